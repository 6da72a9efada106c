#pragma once
#include <cstdint>
#include <string>

#include "jobs/JobReport.h"
#include "platform/Platform.h"
#include "platform/SectorRange.h"
#include "platform/WriteClaim.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// After a restore or clone wrote all `sourceSectors` sectors from the start
// of `destination` on `device`, brought them to stable storage and, when
// asked, verified them (the verification compares the copy as it was made):
// when that range is the start of a larger whole disk, a GPT among those
// bytes has its backup where the smaller source ended, in the middle of this
// disk. The platform moves it to the end (Platform::MoveBackupTableToEnd)
// and the system is made to show the changed table (`claim`'s after-writing
// step once more); the memo says that it was moved (strSBackupTableMoved) or
// why not (strSBackupTableNotMoved). A failure is only that line: the copy
// itself is complete. Partitions (a destination not starting at sector 0)
// and destinations of the source's size are left alone.
void MoveBackupTableOfLargerDisk(Platform& platform, const MessageTexts& texts, const std::string& device,
                                 SectorRange destination, std::int64_t sourceSectors, WriteClaim& claim,
                                 JobReport& report);

}  // namespace drivecopy
