#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drivecopy::test_support {

// The lines of a memo before the "Finished: ..." line a run ends with, which
// holds a measured time and rate and so is checked by its beginning only:
// `place` is what the run wrote to. Fails the test when the lines do not end
// with such a line.
inline std::vector<std::string> LinesBeforeFinished(const std::vector<std::string>& lines,
                                                    const std::string& place) {
  if (lines.empty()) {
    ADD_FAILURE() << "no lines, so no Finished line";
    return {};
  }
  const std::string& last = lines.back();
  EXPECT_TRUE(last.starts_with("Finished: ")) << last;
  EXPECT_NE(last.find(" written to " + place + " in "), std::string::npos) << last;
  return {lines.begin(), lines.end() - 1};
}

}  // namespace drivecopy::test_support
