#pragma once
#include <QString>

namespace drivecopy {

// `text` with a word joiner (U+2060, drawn as nothing) between the characters
// of each word, so that a wrapped line breaks only between words. The line
// breaking rules of Unicode allow a break between any two kana or ideographs,
// which cuts a Japanese word such as パーティション in two; words as Unicode
// segments them (a run of katakana is one word, so is a run of letters or
// digits) stay whole. A word too long for its line runs on and is elided.
QString KeepWordsWhole(const QString& text);

}  // namespace drivecopy
