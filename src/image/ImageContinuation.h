#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/ImageHeader.h"
#include "platform/DeviceHandle.h"

namespace drivecopy {

// What a headed image that a create left behind holds, and where writing
// can go on: after its last complete block. A stopped run kept a finished
// image (its index and final header written); a killed one left the header
// it wrote first, which says nothing is stored, and the blocks it had
// written, the last perhaps cut off.
struct ImageContinuation {
  enum class Found {
    Image,       // a headed image: the fields below say how much of it is whole
    EmptyFile,   // no byte at all
    RawImage,    // no image mark: the sectors back to back, which this cannot continue
    Unreadable,  // its header or list is damaged, or the file cannot be read: Fault says why
    Stopped,     // the walk was stopped before its end
  };
  Found What = Found::Image;
  std::string Fault;

  ImageHeader Header;  // the file's header and partition starts
  std::int64_t FileSize = 0;
  // The header was final and its index sound: its SectorsStored is trusted
  // and the blocks were not inflated again.
  bool FinalHeader = false;
  // Sectors held by the complete blocks, from the range's start.
  std::int64_t Sectors = 0;
  // Where each complete block begins, then where the next one goes: the
  // file is whole up to BlockOffsets.back().
  std::vector<std::int64_t> BlockOffsets;
  // Why the walk ended before the range's end with bytes still after the
  // last complete block: the block there, cut off or unsound, worded as a
  // reader words it ("block 17 (at byte 1114185): truncated: ..."). Empty
  // otherwise.
  std::string TornBlock;

  std::int64_t Blocks() const { return static_cast<std::int64_t>(BlockOffsets.size()) - 1; }
  std::int64_t End() const { return BlockOffsets.back(); }
  // Bytes after the complete blocks that writing on replaces: a torn block,
  // or a finished image's index.
  std::int64_t BytesAfter() const { return FileSize - End(); }
};

// Looks at the image file `file` as one of a range of `rangeSectors`
// sectors, cut into blocks by the block rule over that range. A final header
// (index where IndexOffset says, of IndexSize = 8 × (blocks + 1) bytes,
// ending the file, its entries rising from the first block to IndexOffset,
// and a SectorsStored that ends on a block of the range) is trusted.
// Otherwise the blocks are walked from the list's end, each a length and one
// complete zlib stream that must inflate, checksum included, to its raw
// size, up to the first block that is cut off, unsound or of the wrong size,
// or the range's end. The streams are inflated on `workers` threads (0: one
// per core), 64 at a time. `keepGoing` is asked between those groups, with
// the bytes of the file walked so far; false stops the walk (Found::Stopped).
// Only reads the file.
ImageContinuation FindContinuation(DeviceHandle& file, std::int64_t rangeSectors, unsigned workers,
                                   const std::function<bool(std::int64_t bytesWalked)>& keepGoing = {});

}  // namespace drivecopy
