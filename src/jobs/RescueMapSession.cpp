#include "jobs/RescueMapSession.h"

#include <cstdio>
#include <utility>

#include "platform/SectorRangeText.h"
#include "text/FillPlaceholders.h"

namespace drivecopy {

RescueMapSession::RescueMapSession(Platform& platform, std::string path, RescueMapIdentity identity,
                                   std::string commandLine, RescueMap map, bool continued)
    : platform_(platform),
      path_(std::move(path)),
      identity_(std::move(identity)),
      commandLine_(std::move(commandLine)),
      startTime_(TimeNow()),
      map_(std::move(map)),
      continued_(continued) {}

std::string RescueMapSession::TimeNow() const {
  const LocalTime now = platform_.Now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.Date.Year, now.Date.Month,
                now.Date.Day, now.Hour, now.Minute, now.Second);
  return text;
}

std::unique_ptr<RescueMapSession> RescueMapSession::Open(Platform& platform, const MessageTexts& texts,
                                                         const std::string& path,
                                                         const RescueMapIdentity& identity,
                                                         const std::string& commandLine,
                                                         std::string& refusal) {
  const std::int64_t sectors = identity.SourceSectors.SectorCount();
  auto loaded = LoadRescueMap(platform, path);
  if (!loaded) {
    refusal = FillPlaceholders(texts.Checks.strSRescueMapUnusable, {path, loaded.error().text});
    return nullptr;
  }
  std::unique_ptr<RescueMapSession> session;
  if (*loaded) {
    LoadedRescueMap& found = **loaded;
    const bool otherCopy = found.Identity ? *found.Identity != identity : found.Map.Sectors() != sectors;
    if (otherCopy) {
      const std::string madeFor =
          found.Identity ? PathWithSectors(found.Identity->SourcePath, found.Identity->SourceSectors) +
                               " → " + found.Identity->DestinationPath
                         : std::to_string(found.Map.Sectors()) + " sectors";
      refusal = FillPlaceholders(
          texts.Checks.strSRescueMapOtherCopy,
          {path, madeFor,
           PathWithSectors(identity.SourcePath, identity.SourceSectors) + " → " + identity.DestinationPath});
      return nullptr;
    }
    const bool continued = found.Map.SectorsIn(AreaState::NotTried) < found.Map.Sectors();
    session.reset(
        new RescueMapSession(platform, path, identity, commandLine, std::move(found.Map), continued));
    return session;
  }
  session.reset(new RescueMapSession(platform, path, identity, commandLine, RescueMap(sectors), false));
  return session;
}

Outcome<void> RescueMapSession::Save(const RescueMap& map) {
  return SaveRescueMap(platform_, path_, RescueMapText(map, identity_, commandLine_, startTime_, TimeNow()));
}

}  // namespace drivecopy
