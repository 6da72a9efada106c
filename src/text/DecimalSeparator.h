#pragma once

#include "text/MessageTexts.h"

namespace drivecopy {

// The decimal point of the texts' language, for every size the program writes
// in a list, label or memo line ("254,00 GBytes " in German, French, Italian
// and Spanish, "254.00 GBytes " in English and Japanese). It belongs to the
// language, like the thousands separator beside it in the catalogue, so that
// a text never mixes the conventions of two languages. Texts not loaded yet
// (or a cell that is not one character) give the point.
char DecimalSeparatorOf(const MessageTexts& texts);

}  // namespace drivecopy
