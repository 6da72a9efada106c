#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/Failure.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// One block of a copy's source as the copy step gets it.
struct FedBlock {
  std::span<const std::byte> Bytes;  // the block; unreadable sectors are zeros
  SectorRanges Unreadable;           // its sectors that could not be read (absolute on the source)
  // A stop came while the block was read piece by piece: it is not whole
  // and must not be stored; the copy ends before it.
  bool Stopped = false;
};

// Where a copy step reads its blocks: a device range, or an image's blocks.
// Blocks are numbered by the block rule over the copy's range.
class BlockFeed {
 public:
  virtual ~BlockFeed() = default;

  // Block `index`; blocks are asked for in ascending order, passing over
  // free ones only. The bytes stay valid until the next call. nullptr when
  // the source has ended before this block (Ended says why): nothing of it
  // may be stored.
  virtual const FedBlock* Read(std::int64_t index) = 0;

  // Why the source ended early: the device went away, the image is damaged.
  virtual std::optional<Failure> Ended() const = 0;

  // Block `index` when it is already in memory, read together with the
  // block read last (so that both can be compressed at once); nullopt
  // otherwise. Valid as long as the block read last.
  virtual std::optional<std::span<const std::byte>> ReadAhead(std::int64_t index) const {
    (void)index;
    return std::nullopt;
  }
};

}  // namespace drivecopy
