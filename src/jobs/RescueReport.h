#pragma once
#include <string>

#include "jobs/JobReport.h"
#include "jobs/RescueMap.h"
#include "jobs/RunClock.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// The progress line's addition during a rescue that has met an unreadable
// sector (or goes on from an earlier run): the phase, what is still unknown
// and what is bad. Empty while everything read so far read well, so that a
// healthy disk's progress looks as any copy's.
std::string RescueStageText(const MessageTexts& texts, const RescueMap& map, char decimalSeparator);

// The memo line for the end of a phase that had work: the time since the
// run began and what the next phases still have to do.
void ReportRescuePhase(const MessageTexts& texts, RescuePhase ended, const RescueMap& map,
                       RunClock::Duration elapsed, char decimalSeparator, JobReport& report);

// The memo line of a run that goes on from a map: what was read, found bad
// and is left.
void ReportMapContinued(const MessageTexts& texts, const std::string& mapPath, const RescueMap& map,
                        char decimalSeparator, JobReport& report);

}  // namespace drivecopy
