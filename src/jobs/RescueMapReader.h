#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "jobs/RescueMap.h"
#include "jobs/RescueMapComments.h"
#include "jobs/RescueMapFile.h"
#include "platform/Failure.h"

namespace drivecopy {

// Reads a map's text line by line, so that a file is parsed as it is read
// and memory grows with the number of areas, not with the file. Failures
// name the line ("line 12: ...").
class RescueMapReader {
 public:
  // A longer line is no line of a map (a file given by mistake, without line breaks).
  static constexpr std::size_t MaxLineBytes = 64 * 1024;

  // Takes the next line, without its '\n' (a '\r' before it is dropped).
  Outcome<void> Take(std::string_view line);
  // The map, once every line was taken.
  Outcome<LoadedRescueMap> Finish();
  // The number of the line taken last.
  int LineNumber() const { return lineNumber_; }

 private:
  struct Block {
    std::int64_t FirstByte;
    std::int64_t EndByte;
    AreaState State;
  };

  Outcome<void> TakeStatusLine(const std::vector<std::string_view>& fields);
  Outcome<void> TakeBlock(const std::vector<std::string_view>& fields);
  Failure AtLine(const std::string& what) const;

  int lineNumber_ = 0;
  bool statusSeen_ = false;
  RescuePhase phase_ = RescuePhase::Copying;
  int pass_ = 1;
  std::int64_t positionByte_ = 0;
  std::vector<Block> blocks_;
  IdentityCommentReader identity_;
};

}  // namespace drivecopy
