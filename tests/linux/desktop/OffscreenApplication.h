#pragma once
#include <QApplication>

namespace drivecopy::test_support {

// Qt needs one application object for the whole program; the windows are
// drawn offscreen. It is never destroyed: destroying it during the exit of
// the program, after Qt's own statics, crashes.
inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "drivecopy_desktop_device_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

}  // namespace drivecopy::test_support
