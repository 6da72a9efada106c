#pragma once
#include <string>

#include "jobs/JobReport.h"
#include "platform/WriteClaim.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// Puts into the memo what the system could not be made to do after `device`
// was written (WriteClaim::AfterWriting): the user must know before using it.
void AddAfterWritingNotes(const MessageTexts& texts, const std::string& device,
                          const AfterWritingReport& afterWriting, JobReport& report);

// The clone's closing line: StrSInitCloneDriveNew, or strSCloneTableNotReread
// when the system could not be made to show the new partition table. Both
// say "restart the computer" as written for Windows; the Linux texts (their
// ".linux" rows) say that the system has read the destination anew, or how
// to make it do so.
const std::string& CloneClosingLine(const MessageTexts& texts, const AfterWritingReport& afterWriting);

}  // namespace drivecopy
