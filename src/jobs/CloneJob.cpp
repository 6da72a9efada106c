#include "jobs/CloneJob.h"

#include <optional>
#include <span>
#include <string>

#include "jobs/AfterWritingNotes.h"
#include "jobs/BackupTableMoveNotes.h"
#include "jobs/BadSectorLines.h"
#include "jobs/CopyExtents.h"
#include "jobs/DestinationChecks.h"
#include "jobs/DestinationGuard.h"
#include "jobs/DestinationTooSmallText.h"
#include "jobs/JobLog.h"
#include "jobs/JobReport.h"
#include "jobs/LogFileNames.h"
#include "jobs/OutcomeLines.h"
#include "jobs/OverwriteQuestion.h"
#include "jobs/RescueCopy.h"
#include "jobs/RescueMapSession.h"
#include "jobs/RescueReport.h"
#include "jobs/RunClock.h"
#include "jobs/SectorSizeRefusal.h"
#include "jobs/SourceGuard.h"
#include "jobs/UsedSpaceReport.h"
#include "jobs/VerifyPass.h"
#include "platform/SectorRange.h"
#include "platform/SectorRangeText.h"
#include "platform/SectorRanges.h"
#include "platform/Units.h"
#include "text/FailureCause.h"
#include "text/FillPlaceholders.h"
#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {

namespace {

SectorRange RangeOf(const CloneEndpoint& endpoint) { return {endpoint.FirstSector, endpoint.EndSector}; }

// The closing step of every run that started copying, stopped and failed
// ones included: the destination is flushed and the system made to show it;
// only a copy that neither failed nor failed to flush earns the closing
// line. Then the outcome: a failure's line, or after the closing line the
// finished or stopped one. A copy that got to its end is verified when
// asked, while the destination is still claimed; one that did not says that
// the verification asked for did not run. Then the memo is saved as the log
// when asked, so that it holds all of it. `unreadable` are the source
// sectors the copy wrote as zeros; `extents` what it copied and what it
// left free; `clock` has run since the copy began.
JobOutcome CloseRun(Platform& platform, const MessageTexts& texts, const CloneParameters& parameters,
                    JobLog& log, JobReport& report, JobObserver& observer,
                    std::unique_ptr<DeviceHandle> destination, WriteClaim& claim, JobOutcome outcome,
                    const std::optional<std::string>& failure, const SectorRanges& unreadable,
                    const CopyExtents& extents, const RunClock& clock) {
  auto flushed = destination->Flush();
  destination.reset();
  // The copy's time includes bringing it to stable storage.
  const RunClock::Duration elapsed = clock.Elapsed();
  const AfterWritingReport afterWriting = claim.AfterWriting();
  AddAfterWritingNotes(texts, parameters.Destination.DevicePath, afterWriting, report);
  const SectorRange source = RangeOf(parameters.Source);
  const std::string place =
      WrittenPlaceText(parameters.Destination.DevicePath,
                       SectorRange{parameters.Destination.FirstSector,
                                   parameters.Destination.FirstSector + source.SectorCount()});
  // A verification asked for is never skipped unsaid.
  auto sayVerifyNotRun = [&](const std::string& why) {
    if (parameters.Verify) report.Line(VerifyNotRunLine(texts, why));
  };
  if (failure || !flushed) {
    // One failure line and one box, a failed flush after what ended the copy.
    std::string text;
    if (failure) {
      text = *failure;
      if (!flushed) text += FillPlaceholders(texts.Details.strSNotFlushedEither, {flushed.error().text});
    } else {
      text = FillPlaceholders(texts.Details.strSNotFlushed,
                              {parameters.Destination.DevicePath, flushed.error().text});
    }
    outcome = report.Fail(outcome, texts.strSTitleERROR, text);
    sayVerifyNotRun(texts.Checks.strSWhyRunFailed);
  } else {
    report.Line(CloneClosingLine(texts, afterWriting));
    const bool copiedAll =
        outcome.Status == JobStatus::Finished || outcome.Status == JobStatus::FinishedWithProblems;
    if (copiedAll) {
      report.Line(FinishedLine(texts, extents.CopiedSectors() * BytesPerSector, place, elapsed,
                               parameters.DecimalSeparator));
      // The free space was not written: what it holds now is not the source's.
      if (extents.HasFree()) report.Line(texts.Checks.strSFreeSpaceKeepsOldContents);
      if (parameters.Verify) {
        TakeVerification(
            outcome, VerifyCopiedRange(platform, texts, parameters.Source.DevicePath, source,
                                       parameters.Destination.DevicePath, parameters.Destination.FirstSector,
                                       unreadable, report, observer, &extents));
      }
      MoveBackupTableOfLargerDisk(platform, texts, parameters.Destination.DevicePath,
                                  RangeOf(parameters.Destination), source.SectorCount(), claim, report);
    } else {
      report.Line(StoppedLine(texts, outcome.SectorsDone, source.SectorCount(), place));
      sayVerifyNotRun(texts.Checks.strSWhyRunStopped);
    }
  }
  if (parameters.WriteLog) {
    const std::string command =
        LogCommand(parameters.LogCommand, "clone", PathWithSectors(parameters.Source.DevicePath, source),
                   PathWithSectors(parameters.Destination.DevicePath, RangeOf(parameters.Destination)));
    if (auto saved = log.Save(platform, texts, report, command); !saved) {
      // The copy itself is done; the log's failure is reported beside its result.
      outcome.ErrorText += (outcome.ErrorText.empty() ? "" : " ") + saved.error().text;
      outcome.LogNotWritten = true;
    }
  }
  return outcome;
}

}  // namespace

JobOutcome RunCloneJob(Platform& platform, const MessageTexts& texts, const CloneParameters& parameters,
                       OperationMemo& memo, JobObserver& observer) {
  JobReport report(texts, memo, observer);
  JobOutcome outcome;
  // Every check that can refuse the clone comes before the question, so
  // that a Yes is never followed by a refusal; the question is asked while
  // the claims are held.
  const SectorRange source = RangeOf(parameters.Source);
  const SectorRange target = RangeOf(parameters.Destination);
  if (target.SectorCount() < source.SectorCount()) {
    return report.Refuse(
        texts.strSPARTIONTOSMALLTitle,
        DestinationTooSmallText(texts, parameters.Source.DevicePath, source.SectorCount(),
                                parameters.Destination.DevicePath, target, parameters.DecimalSeparator));
  }
  if (auto refusal = OverlappingRangesRefusal(platform, texts, parameters.Source.DevicePath, source,
                                              parameters.Destination.DevicePath, target)) {
    return report.Refuse(texts.strSTitleERROR, *refusal);
  }
  GuardedSource sourceClaim = GuardSource(platform, texts, parameters.Source.DevicePath, source);
  if (!sourceClaim) return report.Refuse(texts.strSTitleERROR, sourceClaim.Refusal);
  GuardedDestination guarded =
      GuardDestination(platform, texts, parameters.Destination.DevicePath, target, ClaimTarget::Destination);
  if (!guarded) return report.Refuse(texts.strSTitleERROR, guarded.Refusal);
  // The log's name is fixed now, so that a copy that runs past midnight
  // still writes the log it announced.
  JobLog log;
  if (parameters.WriteLog) {
    std::string refusal;
    if (!log.Claim(platform, texts,
                   CloneLogName(platform.CurrentDirectory(), platform.PathSeparator(),
                                platform.ShortDateFormat(), platform.Today()),
                   report, refusal)) {
      return report.Refuse(texts.strSTitleERROR, refusal);
    }
  }
  // Only looked at, never written, while the claim holds the destination.
  if (auto refusal = CloneSectorSizeRefusal(platform, texts, parameters)) {
    return report.Refuse(texts.strSTitleERROR, *refusal);
  }
  // A used-space copy reads the file systems' maps now, so that one that
  // changes while it is read refuses the copy before the question.
  std::optional<UsedSpacePlan> plan;
  if (parameters.UsedSpaceOnly) {
    plan = PlanUsedSpace(platform, parameters.Source.DevicePath, source);
    if (auto refusal = UsedSpaceRefusal(texts, *plan, parameters.Source.DevicePath)) {
      return report.Refuse(texts.strSTitleERROR, *refusal);
    }
  }
  // A map that belongs to another copy refuses the run before the question.
  std::unique_ptr<RescueMapSession> map;
  if (!parameters.MapPath.empty()) {
    std::string refusal;
    map = RescueMapSession::Open(platform, texts, parameters.MapPath,
                                 RescueMapIdentity{parameters.Source.DevicePath, source,
                                                   parameters.Destination.DevicePath, target.FirstSector},
                                 parameters.LogCommand.empty() ? "drivecopy clone" : parameters.LogCommand,
                                 refusal);
    if (!map) return report.Refuse(texts.strSTitleERROR, refusal);
  }
  if (!observer.Confirm(
          JobQuestion::OverwriteDestination,
          OverwriteQuestion(texts, parameters.DestinationDescription,
                            DescribeDestinationLine(platform, texts, parameters.Destination.DevicePath,
                                                    target, parameters.DecimalSeparator)))) {
    return outcome;
  }

  auto destination = platform.Open(parameters.Destination.DevicePath, OpenMode::ReadWrite);
  if (!destination) {
    return report.Fail(
        outcome, "",
        FillPlaceholders(texts.Checks.strSCannotClaim,
                         {parameters.Destination.DevicePath, FailureCause(texts, destination.error())}));
  }
  // The source is only ever read.
  auto sourceDevice = platform.Open(parameters.Source.DevicePath, OpenMode::Read);
  if (!sourceDevice) {
    return report.Fail(
        outcome, "",
        FillPlaceholders(texts.Checks.strSCannotOpenToRead,
                         {parameters.Source.DevicePath, FailureCause(texts, sourceDevice.error())}));
  }

  const CopyExtents extents = plan ? CopyExtents(source, plan->InUse) : CopyExtents(source.SectorCount());
  if (map) {
    if (map->Continued()) {
      ReportMapContinued(texts, parameters.MapPath, map->Map(), parameters.DecimalSeparator, report);
    } else if (auto saved = map->Save(map->Map()); !saved) {
      return report.Fail(
          outcome, texts.strSTitleERROR,
          FillPlaceholders(texts.Checks.strSRescueMapNotSaved, {parameters.MapPath, saved.error().text}));
    }
  }
  if (plan) {
    ReportUsedSpace(texts, *plan, parameters.Source.DevicePath, source.SectorCount(), extents.CopiedSectors(),
                    parameters.DecimalSeparator, report);
  }
  const RunClock clock;
  std::optional<std::string> failure;  // what ended the copy before its end
  SectorRanges unreadable;             // source sectors written as zeros
  // The copy goes in the rescue's order (the good areas first) and keeps
  // its state in the map file when one is named.
  RescueMap unsavedMap(source.SectorCount());  // the run's own map when no file keeps it
  RescueEvents events;
  events.ProgressAfterLastBlock = false;
  if (map) events.SaveMap = [&map](const RescueMap& kept) { return map->Save(kept); };
  events.Progress = [&](const RescueMap& now, std::int64_t settled, std::int64_t total) {
    JobProgress progress = JobReport::ProgressAt(total, settled);
    progress.StageText = RescueStageText(texts, now, parameters.DecimalSeparator);
    report.Progress(progress);
  };
  // A run with a map is a rescue the user asked for: its memo tells each
  // phase's end. Without one, the bad sectors' lines say what was lost.
  if (map) {
    events.PhaseEnded = [&](RescuePhase ended, const RescueMap& now) {
      ReportRescuePhase(texts, ended, now, clock.Elapsed(), parameters.DecimalSeparator, report);
    };
  }
  const RescueResult copy = RescueCopy(**sourceDevice, source, **destination, target.FirstSector, extents,
                                       map ? map->Map() : unsavedMap, observer, events);
  // The sectors are named in ascending order once all are known.
  BadSectorLines unreadableLines(report, texts.Details.strSBadSectorOnSource);
  unreadableLines.Take(copy.Unreadable, source.EndSector);
  unreadableLines.Close();
  SectorRanges unwritable = copy.Written.Unwritable;
  unwritable.Shift(target.FirstSector);
  BadSectorLines unwritableLines(report, texts.Details.strSBadSectorOnDestination);
  unwritableLines.Take(unwritable, target.EndSector);
  unwritableLines.Close();
  outcome.SectorsDone = copy.LeadingSettled;
  outcome.UnreadableSectors = copy.Unreadable.SectorCount();
  outcome.UnwritableSectors = copy.Written.Unwritable.SectorCount();
  if (copy.SourceEnded) {
    failure = FillPlaceholders(
        texts.Checks.strSSourceLost,
        {parameters.Source.DevicePath, std::to_string(copy.SourceEndedAt), copy.SourceEnded->text});
  } else if (copy.Written.Stopped()) {
    failure = FillPlaceholders(
        texts.Checks.strSWriteEnded,
        {parameters.Destination.DevicePath, std::to_string(target.FirstSector + copy.Written.StopSector),
         copy.Written.Stop->text});
  } else if (copy.MapNotSaved) {
    failure =
        FillPlaceholders(texts.Checks.strSRescueMapNotSaved, {parameters.MapPath, copy.MapNotSaved->text});
  }
  if (!copy.Complete && !failure) {
    outcome.Status = JobStatus::Stopped;
  } else {
    const bool problems = outcome.UnreadableSectors > 0 || outcome.UnwritableSectors > 0;
    outcome.Status = problems ? JobStatus::FinishedWithProblems : JobStatus::Finished;
  }
  // A copy that did not get to its end goes on with its map later.
  if (map && !copy.Complete) {
    report.Line(FillPlaceholders(texts.Checks.strSRescueGoOnLater,
                                 {parameters.Destination.DevicePath, parameters.MapPath}));
  }
  unreadable = copy.Unreadable;
  return CloseRun(platform, texts, parameters, log, report, observer, std::move(*destination), *guarded.Claim,
                  outcome, failure, unreadable, extents, clock);
}

}  // namespace drivecopy
