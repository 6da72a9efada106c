#include "jobs/JobLog.h"

#include "jobs/LogFileNames.h"
#include "text/FillPlaceholders.h"

namespace drivecopy {

void JobLog::Take(const MessageTexts& texts, const std::string& wanted, const std::string& free,
                  JobReport& report) {
  if (free != wanted) report.Line(FillPlaceholders(texts.Checks.strSLogNameTaken, {wanted, free}));
  path_ = free;
}

bool JobLog::Claim(Platform& platform, const MessageTexts& texts, const std::string& wanted, JobReport& report,
                   std::string& refusal) {
  // What is there under the name itself is judged first: a device, folder
  // or link is refused as the guard refuses it, never taken for an earlier
  // log (which would send the log to "/dev/sdb.2").
  path_ = wanted;
  claim_ = GuardDestination(platform, texts, wanted, SectorRange{}, ClaimTarget::LogFile);
  if (claim_ && platform.FileExists(wanted)) {
    // A regular file: an earlier log, left as it is.
    Take(texts, wanted, FreeLogName(platform, wanted), report);
    claim_ = GuardDestination(platform, texts, path_, SectorRange{}, ClaimTarget::LogFile);
  }
  if (!claim_) refusal = claim_.Refusal;
  return static_cast<bool>(claim_);
}

Outcome<void> JobLog::Save(Platform& platform, const MessageTexts& texts, JobReport& report,
                           const std::string& command) {
  // The name was free when it was claimed; a file another program made
  // there since is left as it is.
  Take(texts, path_, FreeLogName(platform, path_), report);
  return report.SaveLog(platform, path_, LogFirstLine(texts, platform.Now(), command));
}

std::string LogCommand(const std::string& typed, const std::string& operation, const std::string& from,
                       const std::string& to) {
  return !typed.empty() ? typed : operation + " " + from + " -> " + to;
}

}  // namespace drivecopy
