#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/SectorRange.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// The stated outcome a run ends with, after its closing lines and before
// its log is saved, so that the memo, the log and the command line's output
// all say how the run ended. Failures get theirs from JobReport::Fail.

// The place a run wrote: the device or file, with the sectors written where
// a part of a device was ("/dev/sdb @:2048-10239").
std::string WrittenPlaceText(const std::string& path, SectorRange range);

// strSOutcomeFinished: "Finished: 4.00 MBytes written to /dev/sdb in 0:02,
// 2.00 MBytes per second." The rate is the bytes over the time measured; a
// run shorter than a millisecond counts as one.
std::string FinishedLine(const MessageTexts& texts, std::int64_t bytes, const std::string& where,
                         std::chrono::steady_clock::duration elapsed, char decimalSeparator);

// strSOutcomeStopped: "Stopped at sector 4,096 of 8,192: /dev/sdb is
// incomplete." Sectors count from the first of the range.
std::string StoppedLine(const MessageTexts& texts, std::int64_t sectorsDone, std::int64_t totalSectors,
                        const std::string& what);

// strSOutcomeStoppedNothingKept: a stopped create whose image was not kept.
std::string StoppedNothingKeptLine(const MessageTexts& texts, std::int64_t sectorsDone,
                                   std::int64_t totalSectors, const std::string& imagePath);

// strSOutcomeFailed: "Failed: " and the reason.
std::string FailedLine(const MessageTexts& texts, const std::string& reason);

// strSVerifyNotRun with why: the run was stopped, failed, or wrote no data.
std::string VerifyNotRunLine(const MessageTexts& texts, const std::string& why);

}  // namespace drivecopy
