#include "jobs/UsedSpaceReport.h"

#include "platform/Units.h"
#include "text/FillPlaceholders.h"
#include "text/SizeText.h"

namespace drivecopy {

namespace {

// "Partition 2 (ext4)"; a range that is one file system is named by its path.
std::string PartitionName(const MessageTexts& texts, const PartitionUse& partition, const std::string& path) {
  const std::string fileSystem = partition.FileSystem.empty() ? "?" : partition.FileSystem;
  if (partition.Number == 0) return path + " (" + fileSystem + ")";
  return FillPlaceholders(texts.Checks.strSPartitionNumbered, {std::to_string(partition.Number), fileSystem});
}

}  // namespace

std::optional<std::string> UsedSpaceRefusal(const MessageTexts& texts, const UsedSpacePlan& plan,
                                            const std::string& path) {
  for (const PartitionUse& partition : plan.Partitions) {
    const std::string name = PartitionName(texts, partition, path);
    switch (partition.Result) {
      case PartitionUse::Finding::MountedReadWrite:
        return FillPlaceholders(texts.Checks.strSUsedSpaceMountedReadWrite, {name, partition.Detail});
      case PartitionUse::Finding::NeedsRecovery:
        return FillPlaceholders(texts.Checks.strSUsedSpaceNeedsRecovery, {name, partition.Detail});
      default:
        break;
    }
  }
  return std::nullopt;
}

void ReportUsedSpace(const MessageTexts& texts, const UsedSpacePlan& plan, const std::string& path,
                     std::int64_t rangeSectors, std::int64_t copiedSectors, char decimalSeparator,
                     JobReport& report) {
  auto size = [&](std::int64_t sectors) { return SizeText(sectors * BytesPerSector, decimalSeparator); };
  for (const PartitionUse& partition : plan.Partitions) {
    const std::string name = PartitionName(texts, partition, path);
    switch (partition.Result) {
      case PartitionUse::Finding::Mapped:
        report.Line(FillPlaceholders(texts.Checks.strSUsedSpaceFound, {name, size(partition.UsedSectors),
                                                                       size(partition.Range.SectorCount())}));
        break;
      case PartitionUse::Finding::NotMapped:
        report.Line(FillPlaceholders(texts.Checks.strSCopiedInFull, {name, texts.Checks.strSWhyNoMapRead}));
        break;
      case PartitionUse::Finding::MapFailed:
        report.Line(FillPlaceholders(
            texts.Checks.strSCopiedInFull,
            {name, FillPlaceholders(texts.Checks.strSWhyMapUnreadable, {partition.Detail})}));
        break;
      case PartitionUse::Finding::MountedReadWrite:
      case PartitionUse::Finding::NeedsRecovery:
        break;  // refused before this is asked
    }
  }
  report.Line(FillPlaceholders(texts.Checks.strSUsedSpaceTotal, {size(copiedSectors), size(rangeSectors)}));
}

}  // namespace drivecopy
