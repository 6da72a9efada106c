#include "jobs/RescueMapReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

namespace drivecopy {

namespace {

std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// A field as a user may see it again: control characters escaped, long ones cut.
std::string Shown(std::string_view field) {
  constexpr std::size_t Longest = 40;
  std::string shown = EscapedForMapComment(field.substr(0, Longest));
  if (field.size() > Longest) shown += "...";
  return "\"" + shown + "\"";
}

// A position or size as ddrescue reads it (strtoll with base 0): "0x" hex,
// a leading 0 octal, otherwise decimal; no sign.
Outcome<std::int64_t> MapNumber(std::string_view field) {
  int base = 10;
  std::string_view digits = field;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.remove_prefix(1);
  }
  std::int64_t value = 0;
  const bool unsignedDigits = !digits.empty() && digits.front() != '-' && digits.front() != '+';
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (!unsignedDigits || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    return Failure::Because(Shown(field) + " is not a number");
  }
  if (error == std::errc::result_out_of_range) return Failure::Because(Shown(field) + " is too large");
  return value;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

std::optional<AreaState> AreaStateOf(std::string_view field) {
  if (field.size() != 1) return std::nullopt;
  switch (field[0]) {
    case '?':
    case '*':
    case '/':
    case '-':
    case '+':
      return static_cast<AreaState>(field[0]);
  }
  return std::nullopt;
}

}  // namespace

Failure RescueMapReader::AtLine(const std::string& what) const {
  return Failure::Because("line " + std::to_string(lineNumber_) + ": " + what);
}

Outcome<void> RescueMapReader::Take(std::string_view line) {
  ++lineNumber_;
  if (line.size() > MaxLineBytes) {
    return AtLine("the line is longer than " + std::to_string(MaxLineBytes) + " bytes, so this is no map");
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line = line.substr(start, line.find_last_not_of(" \t") + 1 - start);
  if (line.front() == '#') {
    const auto ours = identity_.Take(line);
    if (!ours) return AtLine(ours.error().text);
    return {};
  }
  const std::vector<std::string_view> fields = Fields(line);
  return statusSeen_ ? TakeBlock(fields) : TakeStatusLine(fields);
}

Outcome<void> RescueMapReader::TakeStatusLine(const std::vector<std::string_view>& fields) {
  if (fields.size() < 2 || fields.size() > 3) {
    return AtLine("expected the status line \"current_pos current_status current_pass\", found " +
                  std::to_string(fields.size()) + " field(s)");
  }
  auto position = MapNumber(fields[0]);
  if (!position) return AtLine("the current position " + position.error().text);
  int pass = 1;
  if (fields.size() == 3) {
    const std::string_view text = fields[2];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pass);
    if (error != std::errc() || end != text.data() + text.size() || pass < 1) {
      return AtLine("the pass " + Shown(text) + " is not a number from 1 up");
    }
  }
  const std::string_view status = fields[1];
  if (status.size() != 1 || std::string_view("?*/-FG+").find(status[0]) == std::string_view::npos) {
    return AtLine(Shown(status) + " is not a status of a rescue (one of ? * / - F G +)");
  }
  statusSeen_ = true;
  positionByte_ = *position;
  pass_ = pass;
  switch (status[0]) {
    case '?':
    case '*':
    case '/':
    case '+':
      phase_ = static_cast<RescuePhase>(status[0]);
      break;
    default:
      // ddrescue was retrying bad sectors, filling or generating: none of them
      // is a pass of ours. The rescue starts over at its first pass; the areas'
      // states say what is left, so nothing is read twice.
      phase_ = RescuePhase::Copying;
      pass_ = 1;
      positionByte_ = 0;
  }
  return {};
}

Outcome<void> RescueMapReader::TakeBlock(const std::vector<std::string_view>& fields) {
  if (fields.size() != 3) {
    return AtLine("expected an area \"pos size status\", found " + std::to_string(fields.size()) +
                  " field(s)");
  }
  auto first = MapNumber(fields[0]);
  if (!first) return AtLine("the area's position " + first.error().text);
  auto size = MapNumber(fields[1]);
  if (!size) return AtLine("the area's size " + size.error().text);
  const auto state = AreaStateOf(fields[2]);
  if (!state) return AtLine(Shown(fields[2]) + " is not the status of an area (one of ? * / - +)");

  const std::int64_t expected = blocks_.empty() ? 0 : blocks_.back().EndByte;
  if (*first != expected) {
    if (blocks_.empty()) {
      return AtLine("the first area begins at byte " + Hex(*first) +
                    ", not at 0: the map does not cover the start of the copy");
    }
    return AtLine("the area begins at byte " + Hex(*first) + " but the one before ends at byte " +
                  Hex(expected) + ": areas must follow each other without gap or overlap");
  }
  if (*size == 0) return AtLine("the area at byte " + Hex(*first) + " is empty (size 0)");
  if (*first % 512 != 0 || *size % 512 != 0) {
    return AtLine("the area at byte " + Hex(*first) + " of " + Hex(*size) +
                  " bytes is not a whole number of 512-byte sectors");
  }
  if (*size > std::numeric_limits<std::int64_t>::max() - *first) {
    return AtLine("the area at byte " + Hex(*first) + " ends beyond the largest position a map can hold");
  }
  if (!blocks_.empty() && blocks_.back().State == *state) {
    blocks_.back().EndByte = *first + *size;  // ddrescue never writes such neighbours; one area is the same
  } else {
    blocks_.push_back(Block{*first, *first + *size, *state});
  }
  return {};
}

Outcome<LoadedRescueMap> RescueMapReader::Finish() {
  if (!statusSeen_)
    return Failure::Because("the map has no status line (current_pos current_status current_pass)");
  if (blocks_.empty()) return Failure::Because("the map lists no areas");
  auto identity = identity_.Identity();
  if (!identity) return identity.error();

  RescueMap map(blocks_.back().EndByte / 512);
  for (const Block& block : blocks_) {
    map.Mark(SectorRange{block.FirstByte / 512, block.EndByte / 512}, block.State);
  }
  if (*identity && (*identity)->SourceSectors.SectorCount() != map.Sectors()) {
    return Failure::Because("the map covers " + std::to_string(map.Sectors()) +
                            " sectors but names a source of " +
                            std::to_string((*identity)->SourceSectors.SectorCount()) + " sectors");
  }
  map.Phase = phase_;
  map.Pass = pass_;
  // The position is where to go on; ddrescue may have stopped inside a sector
  // or past the end.
  map.CurrentSector = std::min(positionByte_ / 512, map.Sectors());
  return LoadedRescueMap{std::move(map), std::move(*identity)};
}

}  // namespace drivecopy
