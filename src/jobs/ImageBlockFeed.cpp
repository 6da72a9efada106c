#include "jobs/ImageBlockFeed.h"

#include "image/BlockRule.h"
#include "platform/Units.h"

namespace drivecopy {

ImageBlockFeed::ImageBlockFeed(DeviceHandle& file, const ImageReader& reader, std::size_t alignment)
    : decoder_(file, reader, alignment, 0), totalSectors_(reader.SectorCount()) {}

const FedBlock* ImageBlockFeed::Read(std::int64_t index) {
  if (damage_) return nullptr;
  if (run_ == nullptr || index >= run_->FirstBlock + run_->Blocks) {
    // The run in hand ends at a damaged block: nothing follows it.
    if (run_ != nullptr && run_->Damage) {
      damage_ = run_->Damage;
      return nullptr;
    }
    run_ = &decoder_.Next();
    if (run_->Blocks == 0 && run_->Damage) {
      damage_ = run_->Damage;
      return nullptr;
    }
  }
  const std::int64_t imageSector = BlockFirstSector(totalSectors_, index);
  const auto offset = static_cast<std::size_t>((imageSector - run_->FirstSector) * BytesPerSector);
  const auto bytes = static_cast<std::size_t>(BlockRawSize(totalSectors_, index));
  block_.Bytes = run_->Bytes.subspan(offset, bytes);
  return &block_;
}

}  // namespace drivecopy
