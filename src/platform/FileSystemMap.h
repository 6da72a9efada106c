#pragma once
#include <string>

#include "platform/SectorRanges.h"

namespace drivecopy {

// What a file system's own records (its allocation bitmap) say about the
// sectors it uses, as read through the library made for that file system.
struct FileSystemMap {
  enum class Result {
    NotSupported,   // this system reads no map of this file system: it is copied in full
    Mapped,         // Used holds every sector the file system uses
    Unreadable,     // the map could not be read; Detail says why
    Contradictory,  // the map contradicts itself or the partition; Detail says how
    NeedsRecovery,  // a journal to replay, marked dirty or hibernated; Detail says which
  };
  Result Outcome = Result::NotSupported;
  SectorRanges Used;   // absolute sectors of the device the map was read from
  std::string Detail;  // the library's or the reader's own words, for the memo
};

}  // namespace drivecopy
