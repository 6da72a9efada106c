#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "jobs/WriteReport.h"

namespace drivecopy {

// Where a copy step puts its blocks: an image file, or a device range. The
// blocks come in order; sectors count from the start of the copy's range.
// Every call reports what its writes left undone, in the sink's own sector
// numbering (WriteReport): sectors that could not be written, and a failure
// after which nothing more is written, worded for the job's failure line.
class BlockSink {
 public:
  virtual ~BlockSink() = default;

  // Takes block `index`, which begins at `sector` and holds `bytes`.
  virtual WriteReport Put(std::int64_t index, std::int64_t sector, std::span<const std::byte> bytes) = 0;

  // Takes free block `index`: `sectors` sectors from `sector` on that hold
  // nothing a file system uses and were not read.
  virtual WriteReport PutFree(std::int64_t index, std::int64_t sector, std::int64_t sectors) = 0;

  // Writes what the sink still holds, after the last block or when the copy
  // stopped or its source ended. Not called after a failure.
  virtual WriteReport Finish() = 0;
};

}  // namespace drivecopy
