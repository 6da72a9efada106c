#include "desktop/shared/DesktopBasics.h"

#include "desktop/shared/WindowTranslator.h"

namespace drivecopy {

QFont TahomaFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(FontFamiliesFor(QStringLiteral("Tahoma"), QStringLiteral("DEFAULT_CHARSET")));
  font.setPixelSize(pixelSize);
  if (bold) font.setBold(true);
  return font;
}

}  // namespace drivecopy
