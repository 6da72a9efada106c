#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "jobs/WriteReport.h"
#include "platform/AlignedBuffer.h"
#include "platform/DeviceHandle.h"

namespace drivecopy {

// Writes blocks to a device in the order they come. Blocks that follow one
// another on the device are gathered (copied into one aligned buffer) and go
// out as one request of up to `requestLimitBytes`; a limit below two blocks
// writes each block as it comes. Gathering pays on a device written with
// direct I/O, where each request is a synchronous transfer of its own;
// elsewhere the system merges writes itself.
//
// A request that fails with a medium error or stores fewer bytes than asked
// is written again in pieces of one block (65,536 bytes), and a piece that
// fails in turn sector by sector (WriteSectorsWithRetry), so that one bad
// sector costs only itself and exactly the sectors that cannot be written
// are reported. Any other failure is reported as the report's Stop and
// nothing more is written by that call.
//
// Runs of zeros are handed over as a count (AddZeros) and stored with the
// device's own zero-out where it has one (DeviceHandle::WriteZeros), by
// writing zeros where it refuses.
class BlockWriter {
 public:
  static constexpr std::size_t GatherBytes = std::size_t{2} << 20;

  // Sector k of the caller's numbering goes to device sector `origin` + k,
  // and every report counts in the caller's numbering. Gathers up to
  // GatherBytes on a device with direct I/O (PreferredAlignment() above 1).
  BlockWriter(DeviceHandle& device, std::int64_t origin);
  BlockWriter(DeviceHandle& device, std::int64_t origin, std::size_t requestLimitBytes);

  // Takes the block (a whole number of sectors) that begins at `sector`; its
  // bytes are copied or written before the call returns. When it cannot
  // join the gathered blocks, or makes them reach the limit, they are written.
  WriteReport Add(std::int64_t sector, std::span<const std::byte> block);

  // Takes `sectors` zero sectors from `sector` on: what is gathered is
  // written first, then the zeros.
  WriteReport AddZeros(std::int64_t sector, std::int64_t sectors);

  // Writes what is gathered.
  WriteReport Write();

 private:
  // Writes `data` at `sector` (caller's numbering): one request, then
  // pieces, then sectors where a medium error strikes.
  WriteReport WriteRun(std::int64_t sector, std::span<const std::byte> data);

  DeviceHandle& device_;
  std::int64_t origin_;
  std::size_t requestLimitBytes_;
  AlignedBuffer gather_;  // empty when blocks are not gathered
  std::int64_t gatheredSector_ = 0;
  std::size_t gatheredBytes_ = 0;
};

}  // namespace drivecopy
