#include "jobs/RestoreImageJob.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/BlockRule.h"
#include "image/ImageCompleteness.h"
#include "image/ImageFileNames.h"
#include "image/ImageReader.h"
#include "jobs/AfterWritingNotes.h"
#include "jobs/BackupTableMoveNotes.h"
#include "jobs/BadSectorLines.h"
#include "jobs/CopyBlocks.h"
#include "jobs/CopyExtents.h"
#include "jobs/DestinationChecks.h"
#include "jobs/DestinationGuard.h"
#include "jobs/DestinationTooSmallText.h"
#include "jobs/DeviceRangeSink.h"
#include "jobs/ImageBlockFeed.h"
#include "jobs/JobLog.h"
#include "jobs/JobReport.h"
#include "jobs/LogFileNames.h"
#include "jobs/OutcomeLines.h"
#include "jobs/OverwriteQuestion.h"
#include "jobs/RunClock.h"
#include "jobs/SectorSizeRefusal.h"
#include "jobs/SourceGuard.h"
#include "jobs/VerifyPass.h"
#include "platform/SectorRange.h"
#include "platform/SectorRangeText.h"
#include "platform/Units.h"
#include "text/FailureCause.h"
#include "text/FillPlaceholders.h"
#include "text/GroupedNumber.h"

namespace drivecopy {

namespace {

// The restore itself; `began` tells whether it got as far as writing.
JobOutcome RestoreRun(Platform& platform, const MessageTexts& texts, const RestoreImageParameters& parameters,
                      OperationMemo& memo, JobObserver& observer, bool& began) {
  JobReport report(texts, memo, observer);
  JobOutcome outcome;
  // Every check that can refuse the restore comes before the question, so
  // that a Yes is never followed by a refusal; the question is asked while
  // the claims are held.
  auto imageFile = platform.Open(parameters.ImagePath, OpenMode::Read);
  if (!imageFile) {
    return report.Fail(outcome, "",
                       FillPlaceholders(texts.Checks.strSCannotOpenToRead,
                                        {parameters.ImagePath, FailureCause(texts, imageFile.error())}));
  }
  // The image is read whole: a job of ours that writes it, under any name,
  // refuses the restore, and no job is let write it while this one reads.
  GuardedSource imageClaim = GuardSource(platform, texts, parameters.ImagePath, SectorRange{0, INT64_MAX});
  if (!imageClaim) return report.Refuse(texts.strSTitleERROR, imageClaim.Refusal);
  auto reader = ImageReader::Open(**imageFile);
  if (!reader) {
    return report.Fail(
        outcome, texts.strSTitleERROR,
        FillPlaceholders(texts.Details.strSCannotRestoreImage, {parameters.ImagePath, reader.error().text}));
  }

  // Refusals come before the destination is opened: nothing is touched. An
  // image that holds nothing, or whose writing never finished, would pass
  // for a restore that did its work.
  if (IsUnfinishedImage(*reader)) {
    return report.Refuse(texts.strSTitleERROR,
                         FillPlaceholders(texts.Checks.strSImageUnfinished, {parameters.ImagePath}));
  }
  // A raw image tells nothing by itself; under a create's temporary name it
  // is what a killed create left.
  if (IsUnfinishedImagePath(parameters.ImagePath)) {
    return report.Refuse(texts.strSTitleERROR,
                         FillPlaceholders(texts.Details.strSCannotRestoreImage,
                                          {parameters.ImagePath, texts.Details.strSLeftoverNeverFinished}));
  }
  const std::int64_t totalSectors = reader->SectorCount();
  if (totalSectors <= 0) {
    return report.Refuse(texts.strSTitleERROR,
                         FillPlaceholders(texts.Checks.strSImageEmpty, {parameters.ImagePath}));
  }
  const SectorRange destinationRange{parameters.FirstSector, parameters.EndSector};
  if (destinationRange.SectorCount() < totalSectors) {
    return report.Refuse(
        texts.strSPARTIONTOSMALLTitle,
        DestinationTooSmallText(texts, parameters.ImagePath, totalSectors, parameters.DevicePath,
                                destinationRange, parameters.DecimalSeparator));
  }
  if (auto refusal = FileInRangeRefusal(platform, texts, parameters.ImagePath, parameters.DevicePath,
                                        destinationRange)) {
    return report.Refuse(texts.strSTitleERROR, *refusal);
  }
  GuardedDestination guarded =
      GuardDestination(platform, texts, parameters.DevicePath, destinationRange, ClaimTarget::Destination);
  if (!guarded) return report.Refuse(texts.strSTitleERROR, guarded.Refusal);
  // Only looked at, never written, while the claim holds the destination.
  if (auto refusal = RestoreSectorSizeRefusal(platform, texts, parameters)) {
    return report.Refuse(texts.strSTitleERROR, *refusal);
  }
  if (!observer.Confirm(
          JobQuestion::OverwriteDestination,
          OverwriteQuestion(texts, parameters.Description,
                            DescribeDestinationLine(platform, texts, parameters.DevicePath, destinationRange,
                                                    parameters.DecimalSeparator)))) {
    return outcome;
  }

  auto destination = platform.Open(parameters.DevicePath, OpenMode::ReadWrite);
  if (!destination) {
    return report.Fail(outcome, "",
                       FillPlaceholders(texts.Checks.strSCannotClaim,
                                        {parameters.DevicePath, FailureCause(texts, destination.error())}));
  }
  DeviceHandle& device = **destination;

  const std::optional<EarlyStop> earlyStop = FindEarlyStop(platform, parameters.ImagePath, *reader);
  if (earlyStop) report.Line(StoppedEarlyLine(texts, parameters.ImagePath, *earlyStop));
  report.Line(texts.Details.strSStarting);
  const RunClock clock;
  began = true;
  // Blocks are read and inflated ahead on threads of their own; this thread
  // writes them, reports and pumps. Image sector k always goes to
  // destination sector FirstSector + k; runs of zero blocks are stored with
  // the destination's zero-out. The stop flag is tested before every block;
  // the block in progress is always finished and written, nothing after it.
  const CopyExtents extents(totalSectors);
  CopyResult copy;
  {
    ImageBlockFeed feed(**imageFile, *reader, device.PreferredAlignment());
    DeviceRangeSink sink(device, parameters.FirstSector, DeviceRangeSink::Numbering::Range,
                         DeviceRangeSink::Zeros::ZeroRuns);
    BadSectorLines unwritableLines(report);
    copy = CopyBlocks(feed, sink, extents, 0, observer, CopyCadence{}, nullptr, &unwritableLines,
                      [&report](std::int64_t copied, std::int64_t total) { report.Progress(total, copied); });
  }
  outcome.SectorsDone = copy.SectorsDone;
  outcome.UnwritableSectors = copy.Written.Unwritable.SectorCount();
  const WriteReport& written = copy.Written;
  const std::string damage = copy.SourceEnded ? copy.SourceEnded->text : "";
  const bool stopped = copy.Stopped;

  // What was written is brought to stable storage whatever ends the run, so
  // that a stopped or broken-off restore leaves exactly what it reports; then
  // the system is made to show it.
  auto flushed = device.Flush();
  destination->reset();
  const std::string flushFailure =
      flushed ? "" : FillPlaceholders(texts.Details.strSNotFlushedEither, {flushed.error().text});
  AddAfterWritingNotes(texts, parameters.DevicePath, guarded.Claim->AfterWriting(), report);
  const RunClock::Duration elapsed = clock.Elapsed();
  // The sectors the image goes to, which may be fewer than the destination holds.
  const std::string place = WrittenPlaceText(
      parameters.DevicePath, SectorRange{parameters.FirstSector, parameters.FirstSector + totalSectors});
  // A verification asked for is never skipped unsaid.
  auto sayVerifyNotRun = [&](const std::string& why) {
    if (parameters.Verify) report.Line(VerifyNotRunLine(texts, why));
  };
  if (written.Stopped()) {
    outcome.SectorsDone = std::min(outcome.SectorsDone, written.StopSector);
    const std::string text =
        FillPlaceholders(texts.Checks.strSWriteEnded,
                         {parameters.DevicePath, std::to_string(parameters.FirstSector + written.StopSector),
                          written.Stop->text});
    outcome = report.Fail(outcome, texts.strSTitleERROR, text + flushFailure);
    sayVerifyNotRun(texts.Checks.strSWhyRunFailed);
    return outcome;
  }
  if (!damage.empty()) {
    const std::string text = FillPlaceholders(
        texts.Checks.strSImageDamaged, {parameters.ImagePath, damage, std::to_string(outcome.SectorsDone)});
    outcome = report.Fail(outcome, texts.strSTitleERROR, text + flushFailure);
    sayVerifyNotRun(texts.Checks.strSWhyRunFailed);
    return outcome;
  }
  if (!flushed) {
    outcome = report.Fail(
        outcome, texts.strSTitleERROR,
        FillPlaceholders(texts.Details.strSNotFlushed, {parameters.DevicePath, flushed.error().text}));
    sayVerifyNotRun(texts.Checks.strSWhyRunFailed);
    return outcome;
  }
  if (stopped) {
    outcome.Status = JobStatus::Stopped;
    report.Line(StoppedLine(texts, outcome.SectorsDone, totalSectors, place));
    sayVerifyNotRun(texts.Checks.strSWhyRunStopped);
    return outcome;
  }
  outcome.Status = outcome.UnwritableSectors > 0 ? JobStatus::FinishedWithProblems : JobStatus::Finished;
  report.Line(
      FinishedLine(texts, totalSectors * BytesPerSector, place, elapsed, parameters.DecimalSeparator));
  if (parameters.Verify) {
    TakeVerification(outcome,
                     VerifyRestoredImage(platform, texts, parameters.ImagePath, parameters.DevicePath,
                                         parameters.FirstSector, report, observer));
    // The pass compares what the image holds; that this is less than its
    // source had must not pass unsaid under "Verification passed".
    if (earlyStop) {
      const std::string& separator = texts.Checks.strSThousandsSeparator;
      report.Line(FillPlaceholders(texts.Checks.strSRestoredShorterThanSource,
                                   {GroupedNumber(earlyStop->SectorsHeld, separator),
                                    GroupedNumber(earlyStop->SectorsOfSource, separator)}));
    }
  }
  MoveBackupTableOfLargerDisk(platform, texts, parameters.DevicePath, destinationRange, totalSectors,
                              *guarded.Claim, report);
  return outcome;
}

}  // namespace

std::string RestoreLogPath(Platform& platform, const RestoreImageParameters& parameters) {
  if (!parameters.LogPath.empty()) return parameters.LogPath;
  return RestoreLogName(platform.CurrentDirectory(), platform.PathSeparator(), platform.ShortDateFormat(),
                        platform.Today());
}

JobOutcome RunRestoreImageJob(Platform& platform, const MessageTexts& texts,
                              const RestoreImageParameters& parameters, OperationMemo& memo,
                              JobObserver& observer) {
  JobReport report(texts, memo, observer);
  JobLog log;
  if (parameters.WriteLog) {
    std::string refusal;
    if (!log.Claim(platform, texts, RestoreLogPath(platform, parameters), report, refusal)) {
      return report.Refuse(texts.strSTitleERROR, refusal);
    }
  }
  bool began = false;
  JobOutcome outcome = RestoreRun(platform, texts, parameters, memo, observer, began);
  if (parameters.WriteLog && began) {
    const std::string command =
        LogCommand(parameters.LogCommand, "restore", parameters.ImagePath,
                   PathWithSectors(parameters.DevicePath, {parameters.FirstSector, parameters.EndSector}));
    if (auto saved = log.Save(platform, texts, report, command); !saved) {
      // The restore itself is done; the log's failure is reported beside its result.
      outcome.ErrorText += (outcome.ErrorText.empty() ? "" : " ") + saved.error().text;
      outcome.LogNotWritten = true;
    }
  }
  return outcome;
}

}  // namespace drivecopy
