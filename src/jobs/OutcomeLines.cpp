#include "jobs/OutcomeLines.h"

#include <algorithm>

#include "text/DurationText.h"
#include "text/FillPlaceholders.h"
#include "text/GroupedNumber.h"
#include "text/SizeText.h"

namespace drivecopy {
// SizeText ends every size with a blank, for the lists; in running text the
// blank would stand before the next word twice.
std::string SizeInText(std::int64_t bytes, char decimalSeparator) {
  std::string text = SizeText(bytes, decimalSeparator);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string WrittenPlaceText(const std::string& path, SectorRange range) {
  if (range.FirstSector == 0) return path;
  return path + " @:" + std::to_string(range.FirstSector) + "-" + std::to_string(range.EndSector - 1);
}

std::string FinishedLine(const MessageTexts& texts, std::int64_t bytes, const std::string& where,
                         std::chrono::steady_clock::duration elapsed, char decimalSeparator) {
  const auto milliseconds =
      std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  const auto rate = static_cast<std::int64_t>(static_cast<double>(bytes) * 1000.0 /
                                              static_cast<double>(milliseconds));
  // Rounded to the nearest second, so that a run of 0.6 seconds does not read "0:00".
  const std::int64_t seconds = (milliseconds + 500) / 1000;
  return FillPlaceholders(texts.Checks.strSOutcomeFinished,
                          {SizeInText(bytes, decimalSeparator), where, DurationText(seconds),
                           SizeInText(rate, decimalSeparator)});
}

std::string StoppedLine(const MessageTexts& texts, std::int64_t sectorsDone, std::int64_t totalSectors,
                        const std::string& what) {
  const std::string& separator = texts.Checks.strSThousandsSeparator;
  return FillPlaceholders(texts.Checks.strSOutcomeStopped,
                          {GroupedNumber(sectorsDone, separator), GroupedNumber(totalSectors, separator), what});
}

std::string StoppedNothingKeptLine(const MessageTexts& texts, std::int64_t sectorsDone,
                                   std::int64_t totalSectors, const std::string& imagePath) {
  const std::string& separator = texts.Checks.strSThousandsSeparator;
  return FillPlaceholders(
      texts.Checks.strSOutcomeStoppedNothingKept,
      {GroupedNumber(sectorsDone, separator), GroupedNumber(totalSectors, separator), imagePath});
}

std::string FailedLine(const MessageTexts& texts, const std::string& reason) {
  return FillPlaceholders(texts.Checks.strSOutcomeFailed, {reason});
}

std::string VerifyNotRunLine(const MessageTexts& texts, const std::string& why) {
  return FillPlaceholders(texts.Checks.strSVerifyNotRun, {why});
}

}  // namespace drivecopy
