#pragma once
#include <cstdint>
#include <optional>

#include "image/ImageReader.h"
#include "image/ParallelImageDecoder.h"
#include "jobs/BlockFeed.h"
#include "platform/DeviceHandle.h"

namespace drivecopy {

// An image's blocks as a copy's feed, decoded ahead of their use on threads
// of their own (ParallelImageDecoder). A damaged block ends the feed: the
// blocks before it are given, nothing of it.
class ImageBlockFeed final : public BlockFeed {
 public:
  // `reader` has just been opened on `file`; `alignment` is the
  // destination's PreferredAlignment().
  ImageBlockFeed(DeviceHandle& file, const ImageReader& reader, std::size_t alignment);

  const FedBlock* Read(std::int64_t index) override;
  std::optional<Failure> Ended() const override { return damage_; }

 private:
  ParallelImageDecoder decoder_;
  std::int64_t totalSectors_;
  const ParallelImageDecoder::Run* run_ = nullptr;
  std::optional<Failure> damage_;
  FedBlock block_;
};

}  // namespace drivecopy
