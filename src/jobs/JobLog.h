#pragma once
#include <string>

#include "jobs/DestinationGuard.h"
#include "jobs/JobReport.h"
#include "platform/Failure.h"
#include "platform/Platform.h"
#include "platform/SectorRange.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// The log a job was asked to save at its end. It never replaces an earlier
// log: where a file of the name it was given is there, it takes the first
// free numbered name (FreeLogName) and says so in the memo, which is how the
// name the window or command line announced and the file written agree.
class JobLog {
 public:
  // Before the job writes anything: claims `wanted` with the destination
  // guard, which refuses a name that is not a regular file (a device, a
  // folder, a link); where a regular file is there, takes the first free
  // numbered name instead, tells it in the memo (strSLogNameTaken) and claims
  // that. False, with the guard's text in `refusal`, when the name may not be
  // written.
  bool Claim(Platform& platform, const MessageTexts& texts, const std::string& wanted, JobReport& report,
             std::string& refusal);

  // At the job's end: the first line (LogFirstLine with `command`, the time
  // now) and the memo, in the platform's log encoding. A file that appeared
  // under the claimed name since the claim is not replaced either: the next
  // free name is taken and named in the memo first.
  Outcome<void> Save(Platform& platform, const MessageTexts& texts, JobReport& report,
                     const std::string& command);

  const std::string& Path() const { return path_; }

 private:
  void Take(const MessageTexts& texts, const std::string& wanted, const std::string& free, JobReport& report);

  std::string path_;
  GuardedDestination claim_;
};

// What a job ran, for a log's first line: the command line as `typed`, or
// where the front end gives none (the desktop) the operation, then where it
// read and where it wrote, e.g. "clone /dev/sdb @:0-131071 -> /dev/sdc @:0-196607".
std::string LogCommand(const std::string& typed, const std::string& operation, const std::string& from,
                       const std::string& to);

}  // namespace drivecopy
