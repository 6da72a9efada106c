#include "desktop/widgets/WordBreaks.h"

#include <QTextBoundaryFinder>

namespace drivecopy {

QString KeepWordsWhole(const QString& text) {
  constexpr char16_t wordJoiner = u'\u2060';
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  QString joined;
  joined.reserve(text.size() * 2);
  for (qsizetype at = 0; at < text.size(); ++at) {
    // Between two characters of one word (not between surrogate halves).
    if (at > 0 && !text[at].isLowSurrogate()) {
      words.setPosition(at);
      if (!words.isAtBoundary()) joined += QChar(wordJoiner);
    }
    joined += text[at];
  }
  return joined;
}

}  // namespace drivecopy
