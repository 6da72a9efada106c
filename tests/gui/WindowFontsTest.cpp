// The faces the windows draw with in each language: bold labels get a real
// bold face, and every list and memo of a page shares one family, so a
// character such as the backslash of "A:\" looks the same everywhere.
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include "desktop/application/DesktopWindows.h"
#include "desktop/main_window/InfoWindow.h"
#include "desktop/main_window/MainWindow.h"
#include "desktop/operations/CloneWindow.h"
#include "desktop/operations/CreateImageWindow.h"
#include "desktop/operations/RestoreImageWindow.h"
#include "desktop/shared/MessageDialog.h"
#include "gui/support/DesktopFixture.h"

using namespace drivecopy;
using drivecopy::test_support::DesktopFixture;

namespace {

std::string MachineWithLanguage(int language) {
  return QString(R"({ "settings": { "writable": true, "values": { "Language": %1 } } })")
      .arg(language)
      .toStdString();
}

bool HasBoldFace(const QString& family) {
  const QStringList styles = QFontDatabase::styles(family);
  for (const QString& style : styles) {
    if (QFontDatabase::weight(family, style) >= QFont::DemiBold) return true;
  }
  return false;
}

// The family the toolkit really draws `widget`'s text with.
QString DrawnFamily(const QWidget& widget) { return QFontInfo(widget.font()).family(); }

// The families whose glyphs draw `text` in `widget`'s font.
QSet<QString> DrawingFamilies(const QWidget& widget, const QString& text) {
  QTextLayout layout(text, widget.font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QSet<QString> families;
  for (const QGlyphRun& run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
  return families;
}

void AddLanguages() {
  QTest::addColumn<int>("language");
  for (int language = 1; language <= 6; ++language) QTest::addRow("language %d", language) << language;
}

}  // namespace

class WindowFontsTest : public QObject {
  Q_OBJECT

 private slots:
  void boldLabelsHaveABoldFace_data() { AddLanguages(); }

  // Next, Cancel, Start, Abort and the info window's labels are bold; a
  // family without a bold face would draw them regular.
  void boldLabelsHaveABoldFace() {
    QFETCH(int, language);
    DesktopFixture fixture(MachineWithLanguage(language));
    DesktopWindows windows(fixture.session);
    const QList<QWidget*> topLevels = {&windows.Main(), &windows.RestoreImage(), &windows.CreateImage(),
                                       &windows.Clone(), &windows.Info()};
    int boldLabels = 0;
    for (QWidget* window : topLevels) {
      for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->font().bold() || label->text().isEmpty()) continue;
        ++boldLabels;
        const QString family = DrawnFamily(*label);
        QVERIFY2(HasBoldFace(family),
                 qPrintable(QString("%1 in %2: %3 has no bold face")
                                .arg(label->objectName(), window->objectName(), family)));
      }
    }
    QVERIFY(boldLabels >= 10);
  }

  void listsAndMemosOfAPageShareOneFamily_data() { AddLanguages(); }
  void listsAndMemosOfAPageShareOneFamily() {
    QFETCH(int, language);
    DesktopFixture fixture(MachineWithLanguage(language));
    DesktopWindows windows(fixture.session);
    const char* pages[] = {"CI_PhysDrivesTntTabSheet", "CI_LogicalDrivesTabSheet", "TntTabSheet2"};
    for (const char* pageName : pages) {
      auto* page = windows.Main().findChild<QWidget*>(pageName);
      QVERIFY(page != nullptr);
      QStringList places;
      QSet<QString> families;
      for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (qobject_cast<QListWidget*>(widget) == nullptr &&
            qobject_cast<QPlainTextEdit*>(widget) == nullptr) {
          continue;
        }
        families.insert(DrawnFamily(*widget));
        places.append(widget->objectName() + ": " + DrawnFamily(*widget));
      }
      QVERIFY2(families.size() == 1, qPrintable(pageName + QString(": ") + places.join(", ")));
    }
  }

  // The program's dialogs have no table of their own; they draw a text with
  // the same faces as the windows of the language (in Japanese not the
  // monospaced face the system would pick for the script).
  void dialogsDrawWithTheWindowsFaces_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("Japanese") << 3 << QStringLiteral("\u3059\u3079\u3066\u306E\u30C7\u30FC\u30BF\u304C A:\\");
    QTest::newRow("English") << 2 << QStringLiteral("All data will be overwritten on A:\\");
  }
  void dialogsDrawWithTheWindowsFaces() {
    QFETCH(int, language);
    QFETCH(QString, text);
    DesktopFixture fixture(MachineWithLanguage(language));
    DesktopWindows windows(fixture.session);
    MessageDialog dialog(nullptr, fixture.session.texts, DialogType::Confirmation, text,
                         {DialogButton::Yes, DialogButton::No});
    const QSet<QString> inDialog = DrawingFamilies(*dialog.findChild<QLabel*>(QStringLiteral("Message")), text);
    const QSet<QString> inWindow = DrawingFamilies(*windows.Main().findChild<QLabel*>(QStringLiteral("HDDNextLabel")), text);
    QCOMPARE(inDialog, inWindow);
    for (const QString& family : inDialog) {
      QVERIFY2(!QFontDatabase::isFixedPitch(family), qPrintable(family));
    }
  }
};

QTEST_MAIN(WindowFontsTest)
#include "WindowFontsTest.moc"
