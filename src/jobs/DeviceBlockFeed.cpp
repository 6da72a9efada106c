#include "jobs/DeviceBlockFeed.h"

#include <utility>

namespace drivecopy {

DeviceBlockFeed::DeviceBlockFeed(DeviceHandle& device, std::int64_t firstSector, std::int64_t endSector,
                                 const CopyExtents& extents, std::function<void()> pump,
                                 std::function<bool()> stopRequested)
    : source_(device, firstSector, endSector, std::move(pump), std::move(stopRequested),
              extents.HasFree() ? &extents : nullptr) {}

const FedBlock* DeviceBlockFeed::Read(std::int64_t index) {
  const SourceBlock& block = source_.ReadBlock(index);
  // The block last returned is not the source's once the device is gone.
  if (source_.SourceLost()) return nullptr;
  block_.Bytes = block.Bytes;
  block_.Unreadable = block.Unreadable;
  block_.Stopped = block.Stopped;
  return &block_;
}

}  // namespace drivecopy
