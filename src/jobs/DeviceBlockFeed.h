#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/BlockFeed.h"
#include "jobs/BlockSource.h"
#include "jobs/CopyExtents.h"
#include "platform/DeviceHandle.h"

namespace drivecopy {

// A device range as a copy's feed: read by BlockSource (multi-block reads
// ahead of their use, the single-sector fallback), free blocks never read.
// A device that goes away ends the feed.
class DeviceBlockFeed final : public BlockFeed {
 public:
  // `extents` cover [firstSector, endSector) and must outlive the feed.
  DeviceBlockFeed(DeviceHandle& device, std::int64_t firstSector, std::int64_t endSector,
                  const CopyExtents& extents, std::function<void()> pump,
                  std::function<bool()> stopRequested);

  const FedBlock* Read(std::int64_t index) override;
  std::optional<Failure> Ended() const override { return source_.SourceLost(); }
  std::optional<std::span<const std::byte>> ReadAhead(std::int64_t index) const override {
    return source_.ReadAhead(index);
  }

 private:
  BlockSource source_;
  FedBlock block_;
};

}  // namespace drivecopy
