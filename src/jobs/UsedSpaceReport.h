#pragma once
#include <optional>
#include <string>

#include "jobs/JobReport.h"
#include "text/MessageTexts.h"
#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {

// Why a used-space copy of the device at `path` cannot be made: the first
// partition that is mounted read-write or needs recovery, with what the user
// can do about it; nullopt when the plan refuses nothing.
std::optional<std::string> UsedSpaceRefusal(const MessageTexts& texts, const UsedSpacePlan& plan,
                                            const std::string& path);

// The memo lines of a used-space copy before it begins: per partition what
// was found in use, or why it is copied in full, then what will be read of
// the range of `rangeSectors` sectors, of which `copiedSectors` are read.
void ReportUsedSpace(const MessageTexts& texts, const UsedSpacePlan& plan, const std::string& path,
                     std::int64_t rangeSectors, std::int64_t copiedSectors, char decimalSeparator,
                     JobReport& report);

}  // namespace drivecopy
