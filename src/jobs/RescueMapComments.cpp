#include "jobs/RescueMapComments.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace drivecopy {

namespace {

// The keys of our lines; one blank separates a key from its value. A reader
// of the map drops the blanks at the end of a line, so an empty value may
// come without it.
constexpr std::string_view SourceKey = "# drivecopy source:";
constexpr std::string_view SourceSectorsKey = "# drivecopy source sectors:";
constexpr std::string_view DestinationKey = "# drivecopy destination:";
constexpr std::string_view DestinationFirstKey = "# drivecopy destination first sector:";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    plain += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return plain;
}

// A decimal count without sign, or nullopt (also when it does not fit).
std::optional<std::int64_t> DecimalNumber(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The value of `comment` when it is the line of `key`.
std::optional<std::string_view> ValueOf(std::string_view comment, std::string_view key) {
  if (!StartsWith(comment, key)) return std::nullopt;
  comment.remove_prefix(key.size());
  if (comment.empty()) return comment;
  if (comment.front() != ' ') return std::nullopt;
  return comment.substr(1);
}

}  // namespace

std::string EscapedForMapComment(std::string_view text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool edgeBlank = byte == ' ' && (i == 0 || i + 1 == text.size());
    if (byte < 0x20 || byte == 0x7F || byte == '%' || edgeBlank) {
      escaped += '%';
      escaped += Digits[byte >> 4];
      escaped += Digits[byte & 0xF];
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

std::string IdentityComments(const RescueMapIdentity& identity) {
  std::string lines;
  lines += std::string(SourceKey) + " " + EscapedForMapComment(identity.SourcePath) + "\n";
  lines += std::string(SourceSectorsKey) + " first " + std::to_string(identity.SourceSectors.FirstSector) +
           ", count " + std::to_string(identity.SourceSectors.SectorCount()) + "\n";
  lines += std::string(DestinationKey) + " " + EscapedForMapComment(identity.DestinationPath) + "\n";
  lines += std::string(DestinationFirstKey) + " " + std::to_string(identity.DestinationFirstSector) + "\n";
  return lines;
}

Outcome<bool> IdentityCommentReader::Take(std::string_view comment) {
  const auto once = [](const auto& field, const char* what) -> Outcome<bool> {
    if (field) return Failure::Because(std::string("the map names its ") + what + " twice");
    return true;
  };
  const auto takePath = [&](std::optional<std::string>& field, std::string_view value,
                            const char* what) -> Outcome<bool> {
    if (auto first = once(field, what); !first) return first;
    auto path = Unescaped(value);
    if (!path) return Failure::Because(std::string("the ") + what + "'s name is damaged");
    field = std::move(*path);
    return true;
  };
  if (const auto value = ValueOf(comment, SourceKey)) return takePath(sourcePath_, *value, "source");
  if (const auto value = ValueOf(comment, DestinationKey))
    return takePath(destinationPath_, *value, "destination");
  if (const auto value = ValueOf(comment, SourceSectorsKey)) {
    if (auto first = once(sourceSectors_, "source's sectors"); !first) return first;
    const Failure damaged = Failure::Because("the source's sectors are not \"first N, count N\"");
    const std::size_t comma = value->find(", count ");
    if (!StartsWith(*value, "first ") || comma == std::string_view::npos) return damaged;
    const auto firstSector = DecimalNumber(value->substr(6, comma - 6));
    const auto count = DecimalNumber(value->substr(comma + 8));
    if (!firstSector || !count || *count > std::numeric_limits<std::int64_t>::max() - *firstSector)
      return damaged;
    sourceSectors_ = SectorRange{*firstSector, *firstSector + *count};
    return true;
  }
  if (const auto value = ValueOf(comment, DestinationFirstKey)) {
    if (auto first = once(destinationFirstSector_, "destination's first sector"); !first) return first;
    const auto sector = DecimalNumber(*value);
    if (!sector) return Failure::Because("the destination's first sector is not a number");
    destinationFirstSector_ = *sector;
    return true;
  }
  return false;
}

Outcome<std::optional<RescueMapIdentity>> IdentityCommentReader::Identity() const {
  const int present = int{sourcePath_.has_value()} + int{sourceSectors_.has_value()} +
                      int{destinationPath_.has_value()} + int{destinationFirstSector_.has_value()};
  if (present == 0) return std::optional<RescueMapIdentity>();
  if (present < 4) {
    return Failure::Because(
        "the map names only part of its source and destination (a \"# drivecopy\" line is missing)");
  }
  return std::optional<RescueMapIdentity>(
      RescueMapIdentity{*sourcePath_, *sourceSectors_, *destinationPath_, *destinationFirstSector_});
}

}  // namespace drivecopy
