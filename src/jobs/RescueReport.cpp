#include "jobs/RescueReport.h"

#include <chrono>

#include "platform/Units.h"
#include "text/DurationText.h"
#include "text/FillPlaceholders.h"
#include "text/SizeText.h"

namespace drivecopy {

namespace {

std::string SectorsText(std::int64_t sectors, char decimalSeparator) {
  return SizeText(sectors * BytesPerSector, decimalSeparator);
}

std::int64_t Unknown(const RescueMap& map) {
  return map.SectorsIn(AreaState::NotTried) + map.SectorsIn(AreaState::NotTrimmed) +
         map.SectorsIn(AreaState::NotScraped);
}

bool MetTrouble(const RescueMap& map) {
  return map.Phase != RescuePhase::Copying || map.Pass > 1 || map.SectorsIn(AreaState::NotTrimmed) > 0 ||
         map.SectorsIn(AreaState::NotScraped) > 0 || map.SectorsIn(AreaState::Bad) > 0;
}

}  // namespace

std::string RescueStageText(const MessageTexts& texts, const RescueMap& map, char decimalSeparator) {
  if (!MetTrouble(map)) return {};
  std::string stage;
  switch (map.Phase) {
    case RescuePhase::Copying:
      stage = FillPlaceholders(texts.Checks.strSRescueStageCopying, {std::to_string(map.Pass)});
      break;
    case RescuePhase::Trimming:
      stage = texts.Checks.strSRescueStageTrimming;
      break;
    case RescuePhase::Scraping:
    case RescuePhase::Finished:
      stage = texts.Checks.strSRescueStageScraping;
      break;
  }
  return FillPlaceholders(texts.Checks.strSRescueProgress,
                          {stage, SectorsText(Unknown(map), decimalSeparator),
                           SectorsText(map.SectorsIn(AreaState::Bad), decimalSeparator)});
}

void ReportRescuePhase(const MessageTexts& texts, RescuePhase ended, const RescueMap& map,
                       RunClock::Duration elapsed, char decimalSeparator, JobReport& report) {
  const std::string time = DurationText(
      std::chrono::duration_cast<std::chrono::seconds>(elapsed + std::chrono::milliseconds(500)).count());
  switch (ended) {
    case RescuePhase::Copying:
      report.Line(FillPlaceholders(
          texts.Checks.strSRescueCopyPassesDone,
          {time, SectorsText(map.SectorsIn(AreaState::NotTrimmed) + map.SectorsIn(AreaState::NotScraped),
                             decimalSeparator)}));
      break;
    case RescuePhase::Trimming:
      report.Line(
          FillPlaceholders(texts.Checks.strSRescueTrimmingDone,
                           {time, SectorsText(map.SectorsIn(AreaState::NotScraped), decimalSeparator)}));
      break;
    case RescuePhase::Scraping:
    case RescuePhase::Finished:
      report.Line(FillPlaceholders(texts.Checks.strSRescueScrapingDone, {time}));
      break;
  }
}

void ReportMapContinued(const MessageTexts& texts, const std::string& mapPath, const RescueMap& map,
                        char decimalSeparator, JobReport& report) {
  report.Line(FillPlaceholders(texts.Checks.strSRescueMapContinued,
                               {mapPath, SectorsText(map.SectorsIn(AreaState::Finished), decimalSeparator),
                                SectorsText(map.SectorsIn(AreaState::Bad), decimalSeparator),
                                SectorsText(Unknown(map), decimalSeparator)}));
}

}  // namespace drivecopy
