#pragma once
#include <ostream>

#include "platform/SectorRange.h"

namespace drivecopy {

// How a failed expectation shows a range: "[2048, 4096)".
inline void PrintTo(const SectorRange& range, std::ostream* out) {
  *out << "[" << range.FirstSector << ", " << range.EndSector << ")";
}

}  // namespace drivecopy
