#pragma once
#include <string>
#include <vector>

namespace drivecopy {

// The command line as it was typed, for the first line of a log: the words
// joined by blanks, a word that a shell would split or expand (a blank, a
// quote, $, *, ...) or an empty one in single quotes, so that the line can be
// run again as it stands.
std::string TypedCommandLine(const std::vector<std::string>& words);

}  // namespace drivecopy
