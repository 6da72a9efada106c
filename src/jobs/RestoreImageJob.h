#pragma once
#include <cstdint>
#include <string>

#include "jobs/JobObserver.h"
#include "jobs/JobOutcome.h"
#include "jobs/OperationMemo.h"
#include "platform/Platform.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// A restore run as the restore window holds it.
struct RestoreImageParameters {
  std::string DevicePath;        // destination device (a partition is written through its drive)
  std::int64_t FirstSector = 0;  // where image sector 0 goes
  std::int64_t EndSector = 0;    // first sector after the destination
  std::string ImagePath;
  std::string Description;      // the destination's description, used in the overwrite question
  char DecimalSeparator = '.';  // the user's decimal point, for the sizes in messages
  bool Verify = false;          // read the destination back and compare it with the image at the end
  bool WriteLog = false;        // save the memo as the restore log at the end
  std::string LogPath{};        // the log's name; empty: RestoreLogName in the current directory
  std::string LogCommand{};     // the log's first line names it; empty: the operation, the image and the device
};

// The log a restore with WriteLog saves: LogPath, or RestoreLogName in the
// current directory (before a number is added to keep an earlier log).
std::string RestoreLogPath(Platform& platform, const RestoreImageParameters& parameters);

// Asks the overwrite question, checks the size, refuses a destination that
// holds the image file or a mounted file system, then writes the image's
// sectors from FirstSector on, block by block; a damaged block ends the run
// before anything of it is written. The destination is flushed before the
// run counts as finished. With Verify, a run that finished (with or without
// unwritable sectors) is then read back and compared with the image
// (VerifyRestoredImage), while the destination is still claimed. With
// WriteLog the log's name is claimed before the question, and the memo is
// saved as the log once a run that began writing has ended (stopped and
// failed ones too), after the verification.
JobOutcome RunRestoreImageJob(Platform& platform, const MessageTexts& texts,
                              const RestoreImageParameters& parameters, OperationMemo& memo,
                              JobObserver& observer);

}  // namespace drivecopy
