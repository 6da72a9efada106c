#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "jobs/BlockSink.h"
#include "jobs/BlockWriter.h"
#include "platform/DeviceHandle.h"

namespace drivecopy {

// A range of a device as a copy's sink (a clone's or a restore's
// destination), written through one BlockWriter. Free blocks are not
// written: that space keeps what it held. With ZeroRuns, runs of blocks
// that hold only zeros are stored with the device's zero-out instead of
// being sent (a restore of an image with empty space).
class DeviceRangeSink final : public BlockSink {
 public:
  enum class Numbering {
    Device,  // reports name device sectors
    Range,   // reports count from the range's start
  };
  enum class Zeros { Written, ZeroRuns };

  // Range sector k goes to device sector `origin` + k.
  DeviceRangeSink(DeviceHandle& device, std::int64_t origin, Numbering numbering, Zeros zeros);

  WriteReport Put(std::int64_t index, std::int64_t sector, std::span<const std::byte> bytes) override;
  WriteReport PutFree(std::int64_t index, std::int64_t sector, std::int64_t sectors) override;
  WriteReport Finish() override;

 private:
  // Stores the run of zero blocks held back; in range numbering.
  WriteReport WriteZeroRun();
  WriteReport InNumbering(WriteReport report) const;

  BlockWriter writer_;
  std::int64_t origin_;
  Numbering numbering_;
  Zeros zeros_;
  std::int64_t zeroRunFirst_ = 0;  // range sectors of zero blocks not yet stored
  std::int64_t zeroRunEnd_ = 0;
};

}  // namespace drivecopy
