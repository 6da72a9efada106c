#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/RescueMapFile.h"
#include "platform/Failure.h"
#include "platform/SectorRange.h"

namespace drivecopy {

// `text` fit for one comment line of a map: every control character, '%',
// and a blank at either end written as %XX, so that a path with a line break
// or trailing blanks comes back unchanged.
std::string EscapedForMapComment(std::string_view text);

// The comment lines that name a map's source and destination, each ending in '\n'.
std::string IdentityComments(const RescueMapIdentity& identity);

// Collects the identity comments of a map as its lines come.
class IdentityCommentReader {
 public:
  // Takes a comment line (from its '#'): false when it is not one of ours, a
  // failure (without the line number) when it is one of ours but damaged or
  // repeated.
  Outcome<bool> Take(std::string_view comment);
  // The identity once the lines are all read: nullopt when the map has none
  // (a map ddrescue wrote), a failure when only some of its lines are there.
  Outcome<std::optional<RescueMapIdentity>> Identity() const;

 private:
  std::optional<std::string> sourcePath_;
  std::optional<SectorRange> sourceSectors_;
  std::optional<std::string> destinationPath_;
  std::optional<std::int64_t> destinationFirstSector_;
};

}  // namespace drivecopy
