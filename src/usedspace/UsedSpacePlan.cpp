#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {

// For now everything is copied: the maps are read by the file system readers.
UsedSpacePlan PlanUsedSpace(Platform& platform, const std::string& path, SectorRange range) {
  (void)platform;
  (void)path;
  UsedSpacePlan plan;
  plan.Used.Add(range);
  return plan;
}

}  // namespace drivecopy
