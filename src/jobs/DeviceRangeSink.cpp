#include "jobs/DeviceRangeSink.h"

#include <cstring>

#include "platform/Units.h"

namespace drivecopy {

namespace {

bool HoldsOnlyZeros(std::span<const std::byte> bytes) {
  return !bytes.empty() && bytes[0] == std::byte{0} &&
         std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0;
}

}  // namespace

DeviceRangeSink::DeviceRangeSink(DeviceHandle& device, std::int64_t origin, Numbering numbering, Zeros zeros)
    : writer_(device, origin), origin_(origin), numbering_(numbering), zeros_(zeros) {}

WriteReport DeviceRangeSink::InNumbering(WriteReport report) const {
  if (numbering_ == Numbering::Device) report.Shift(origin_);
  return report;
}

WriteReport DeviceRangeSink::WriteZeroRun() {
  if (zeroRunEnd_ <= zeroRunFirst_) return {};
  const std::int64_t first = zeroRunFirst_;
  const std::int64_t sectors = zeroRunEnd_ - zeroRunFirst_;
  zeroRunFirst_ = zeroRunEnd_ = 0;
  return writer_.AddZeros(first, sectors);
}

WriteReport DeviceRangeSink::Put(std::int64_t index, std::int64_t sector, std::span<const std::byte> bytes) {
  (void)index;
  const auto sectors = static_cast<std::int64_t>(bytes.size()) / BytesPerSector;
  if (zeros_ == Zeros::ZeroRuns && HoldsOnlyZeros(bytes)) {
    if (zeroRunEnd_ > zeroRunFirst_ && zeroRunEnd_ == sector) {
      zeroRunEnd_ += sectors;
      return {};
    }
    WriteReport report = WriteZeroRun();
    zeroRunFirst_ = sector;
    zeroRunEnd_ = sector + sectors;
    return InNumbering(report);
  }
  WriteReport report = WriteZeroRun();
  if (!report.Stopped()) report.Take(writer_.Add(sector, bytes));
  return InNumbering(report);
}

WriteReport DeviceRangeSink::PutFree(std::int64_t index, std::int64_t sector, std::int64_t sectors) {
  (void)index;
  (void)sector;
  (void)sectors;
  return {};
}

WriteReport DeviceRangeSink::Finish() {
  WriteReport report = WriteZeroRun();
  if (!report.Stopped()) report.Take(writer_.Write());
  return InNumbering(report);
}

}  // namespace drivecopy
