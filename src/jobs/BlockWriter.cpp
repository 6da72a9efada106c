#include "jobs/BlockWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/BlockRule.h"
#include "jobs/SectorWriteRetry.h"
#include "platform/Units.h"

namespace drivecopy {

namespace {

constexpr auto RetryPieceBytes = static_cast<std::size_t>(BlockBytes);

std::size_t LimitFor(const DeviceHandle& device) {
  return device.PreferredAlignment() > 1 ? BlockWriter::GatherBytes : 0;
}

// Zeros to write where a device has no zero-out of its own: one gather's worth,
// aligned for direct I/O.
const AlignedBuffer& ZeroBuffer() {
  static const AlignedBuffer zeros = [] {
    AlignedBuffer buffer(BlockWriter::GatherBytes, 4096);
    std::memset(buffer.data(), 0, buffer.size());
    return buffer;
  }();
  return zeros;
}

}  // namespace

BlockWriter::BlockWriter(DeviceHandle& device, std::int64_t origin)
    : BlockWriter(device, origin, LimitFor(device)) {}

BlockWriter::BlockWriter(DeviceHandle& device, std::int64_t origin, std::size_t requestLimitBytes)
    : device_(device), origin_(origin), requestLimitBytes_(requestLimitBytes) {
  if (requestLimitBytes_ >= 2 * static_cast<std::size_t>(BlockBytes)) {
    gather_ = AlignedBuffer(requestLimitBytes_, std::max<std::size_t>(device.PreferredAlignment(), 1));
  }
}

WriteReport BlockWriter::Add(std::int64_t sector, std::span<const std::byte> block) {
  if (gather_.size() == 0 || block.size() > gather_.size()) {
    WriteReport report = Write();
    if (report.Stopped()) return report;
    report.Take(WriteRun(sector, block));
    return report;
  }
  WriteReport report;
  const bool follows = sector == gatheredSector_ + static_cast<std::int64_t>(gatheredBytes_) / BytesPerSector;
  if (gatheredBytes_ > 0 && (!follows || gatheredBytes_ + block.size() > gather_.size())) {
    report = Write();
    if (report.Stopped()) return report;
  }
  if (gatheredBytes_ == 0) gatheredSector_ = sector;
  std::memcpy(gather_.data() + gatheredBytes_, block.data(), block.size());
  gatheredBytes_ += block.size();
  if (gatheredBytes_ == gather_.size()) report.Take(Write());
  return report;
}

WriteReport BlockWriter::AddZeros(std::int64_t sector, std::int64_t sectors) {
  WriteReport report = Write();
  if (report.Stopped() || sectors <= 0) return report;
  if (device_.WriteZeros((origin_ + sector) * BytesPerSector, sectors * BytesPerSector)) {
    report.CoveredEnd = std::max(report.CoveredEnd, sector + sectors);
    return report;
  }
  // No zero-out here (or it was refused): the zeros are written.
  const std::span<const std::byte> zeros = ZeroBuffer().Span();
  const auto zeroSectors = static_cast<std::int64_t>(zeros.size()) / BytesPerSector;
  for (std::int64_t done = 0; done < sectors && !report.Stopped(); done += zeroSectors) {
    const std::int64_t count = std::min(zeroSectors, sectors - done);
    report.Take(WriteRun(sector + done, zeros.first(static_cast<std::size_t>(count * BytesPerSector))));
  }
  return report;
}

WriteReport BlockWriter::Write() {
  if (gatheredBytes_ == 0) return {};
  const std::size_t bytes = gatheredBytes_;
  gatheredBytes_ = 0;
  return WriteRun(gatheredSector_, gather_.Span().first(bytes));
}

WriteReport BlockWriter::WriteRun(std::int64_t sector, std::span<const std::byte> data) {
  WriteReport report;
  report.CoveredEnd = sector + static_cast<std::int64_t>(data.size()) / BytesPerSector;
  // Takes a piece's report, whose sectors count from the piece's start.
  auto take = [&](std::size_t pieceOffset, WriteReport piece) {
    piece.Shift(sector + static_cast<std::int64_t>(pieceOffset) / BytesPerSector);
    report.Take(piece);
  };
  if (data.size() <= RetryPieceBytes) {
    take(0, WriteSectorsWithRetry(device_, origin_ + sector, data));
    return report;
  }
  auto failure = WriteRequest(device_, origin_ + sector, data);
  if (!failure) return report;
  if (!CostsOnlyTheseSectors(*failure)) {
    report.Stop = std::move(failure);
    report.StopSector = sector;
    return report;
  }
  for (std::size_t offset = 0; offset < data.size() && !report.Stopped(); offset += RetryPieceBytes) {
    const auto piece = data.subspan(offset, std::min(RetryPieceBytes, data.size() - offset));
    take(offset, WriteSectorsWithRetry(
                     device_, origin_ + sector + static_cast<std::int64_t>(offset) / BytesPerSector, piece));
  }
  return report;
}

}  // namespace drivecopy
