#include "jobs/OutcomeLines.h"

#include <algorithm>

#include "platform/SectorRangeText.h"
#include "text/CountInText.h"
#include "text/DurationText.h"
#include "text/FillPlaceholders.h"
#include "text/GroupedNumber.h"

namespace drivecopy {

std::string WrittenPlaceText(const std::string& path, SectorRange range) {
  return range.FirstSector == 0 ? path : PathWithSectors(path, range);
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
                          {BytesInText(texts, bytes, decimalSeparator).Size, where, DurationText(seconds),
                           BytesInText(texts, rate, decimalSeparator).Size});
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
