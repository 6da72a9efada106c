#include "jobs/CreateImageJob.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/BlockRule.h"
#include "image/ImageContinuation.h"
#include "image/ImageFileNames.h"
#include "image/ImageWriter.h"
#include "jobs/BadSectorLines.h"
#include "jobs/CopyBlocks.h"
#include "jobs/CopyExtents.h"
#include "jobs/DestinationChecks.h"
#include "jobs/DestinationGuard.h"
#include "jobs/DeviceBlockFeed.h"
#include "jobs/ImageFileSink.h"
#include "jobs/JobLog.h"
#include "jobs/JobReport.h"
#include "jobs/LogFileNames.h"
#include "jobs/OutcomeLines.h"
#include "jobs/PendingImageFile.h"
#include "jobs/ProgressPercent.h"
#include "jobs/RescueCopy.h"
#include "jobs/RescueMapSession.h"
#include "jobs/RescueReport.h"
#include "jobs/RunClock.h"
#include "jobs/SourceGuard.h"
#include "jobs/TargetVolumeCheck.h"
#include "jobs/UsedSpaceReport.h"
#include "jobs/VerifyPass.h"
#include "platform/KindTags.h"
#include "platform/SectorRangeText.h"
#include "platform/SectorRanges.h"
#include "platform/Units.h"
#include "text/CountInText.h"
#include "text/FailureCause.h"
#include "text/FillPlaceholders.h"
#include "text/GroupedNumber.h"
#include "text/SizeText.h"
#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {

namespace {

// The size of the file at `path`; 0 when there is none, or it cannot be
// opened (another job writing it refuses the run at its claim anyway).
std::int64_t BytesOfFile(Platform& platform, const std::string& path) {
  auto file = platform.Open(path, OpenMode::Read);
  if (!file) return 0;
  auto size = (*file)->Size();
  return size ? *size : 0;
}

// A size text without the blank every size text ends with, for the middle of a sentence.
std::string WithoutEndBlank(std::string text) {
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One run of the create job; lives for one call of RunCreateImageJob.
class CreateImageRun {
 public:
  CreateImageRun(Platform& platform, const MessageTexts& texts, const CreateImageParameters& parameters,
                 OperationMemo& memo, JobObserver& observer)
      : platform_(platform),
        texts_(texts),
        parameters_(parameters),
        observer_(observer),
        report_(texts, memo, observer) {}

  JobOutcome Execute();

 private:
  std::string Size(std::int64_t bytes) const { return SizeText(bytes, parameters_.DecimalSeparator); }
  // The counts of what the run has done so far.
  JobOutcome SoFar() const;
  // Ends a run whose writing had begun: what was written of the image is
  // deleted (and the memo says so), and an image that was there before stays.
  JobOutcome FailWriting(const std::string& text);
  // A stop seen before the first block: no image at all, the old one as it was.
  JobOutcome StoppedBeforeTheFirstBlock();
  // The memo line that an image there before this run is still there, as it was.
  void SayExistingImageKept();
  // Asks whether to delete the image after a stop and, on Yes, deletes it:
  // the line that says what the stop left, or nullopt when it is to be kept.
  std::optional<std::string> DeleteStoppedImageIfAsked(std::int64_t sectorsStored);
  bool ClaimTargets(JobOutcome& refusal);
  bool PrepareTarget(JobOutcome& refusal);
  // Opens a new image: asks before an image there is to be replaced, empties
  // the temporary file and writes the header and list.
  bool StartImage(JobOutcome& refusal);
  // Opens the image a stopped or killed run left, to go on after its last
  // complete block; false with the refusal (or, for an image that is
  // complete already, the outcome) in `ended`.
  bool ContinueImage(JobOutcome& ended);
  bool FindImageToContinue(JobOutcome& ended);
  // The fields of the header found that differ from those the set-up
  // prepared for this source ("SectorCount 131072 in the image, 65536
  // now; ..."); empty when it is an image of this source.
  std::string HeaderDifferences(const ImageHeader& found) const;
  JobOutcome RefuseToContinue(const std::string& why);
  void ReportProgress(std::int64_t copied, std::int64_t total);
  void Verify(JobOutcome& outcome);
  // The line that the verification asked for did not run, and why.
  void SayVerifyNotRun(const std::string& why);
  void SaveLog();
  // A raw image is copied in the rescue's order (the good areas first),
  // with its map when one is named. Refusals of the map come before the
  // question; the rest after it.
  bool PrepareRescue(JobOutcome& outcome);
  JobOutcome RescueRawImage();
  // Ends a rescue that could not go on: with a map, what was read stays for
  // a later run; without one, as any failed run.
  JobOutcome EndRescueEarly(const std::string& text);
  // Closes the files and leaves the temporary image for the next run with
  // the map; the line that says so.
  std::string KeepForTheNextRun();
  // Brings a finished raw image to its full length: free or bad sectors at
  // its end were never written.
  Outcome<void> CompleteLength();

  Platform& platform_;
  const MessageTexts& texts_;
  CreateImageParameters parameters_;
  JobObserver& observer_;
  JobReport report_;

  JobLog log_;
  GuardedSource sourceClaim_;  // held until the run ends, the verification's second read included
  // Declared before the file handle: the handle is closed before the
  // temporary file it writes may be deleted.
  std::optional<PendingImageFile> image_;
  std::unique_ptr<DeviceHandle> source_;
  std::unique_ptr<DeviceHandle> file_;
  std::optional<ImageWriter> writer_;
  // Declared after the writer: it is gone (its write ended) before the writer is.
  std::unique_ptr<ImageFileSink> sink_;
  std::optional<UsedSpacePlan> plan_;  // a used-space run's plan
  std::optional<CopyExtents> extents_;
  std::unique_ptr<DeviceBlockFeed> feed_;
  std::optional<RunClock> clock_;          // runs from the first block on
  std::unique_ptr<RescueMapSession> map_;  // a rescue's map file, when one is named

  std::int64_t totalSectors_ = 0;
  std::int64_t currentSector_ = 0;
  SectorRanges unreadable_;  // source sectors stored as zeros
  BadSectorLines unreadableLines_{report_};
  bool imageExisted_ = false;  // a file of the image's name was there before the run
  bool logNotWritten_ = false;
  // Continuing an image: the block the copy goes on from, and what the file
  // held before it (its length up to there, and the blocks' bytes).
  bool continuing_ = false;
  bool partialHeldData_ = false;  // the temporary file held something when the run began
  std::int64_t startBlock_ = 0;
  std::int64_t keptBytes_ = 0;
  std::int64_t keptBlockBytes_ = 0;
};

JobOutcome CreateImageRun::SoFar() const {
  JobOutcome outcome;
  outcome.UnreadableSectors = unreadable_.SectorCount();
  outcome.SectorsDone = currentSector_ - parameters_.FirstSector;
  return outcome;
}

void CreateImageRun::SayExistingImageKept() {
  if (imageExisted_)
    report_.Line(FillPlaceholders(texts_.Checks.strSExistingImageKept, {parameters_.ImagePath}));
}

std::optional<std::string> CreateImageRun::DeleteStoppedImageIfAsked(std::int64_t sectorsStored) {
  if (!observer_.Confirm(JobQuestion::DeleteImageAfterStop, texts_.StrSDeleteImage)) return std::nullopt;
  file_.reset();
  if (auto deleted = image_->Discard()) {
    report_.Line(texts_.StrSDeleteImageText);
    SayExistingImageKept();
    return StoppedNothingKeptLine(texts_, sectorsStored, totalSectors_, parameters_.ImagePath);
  } else {
    // What the stop left where deleting it failed: its temporary file.
    observer_.ShowError(texts_.strSTitleERROR,
                        image_->TemporaryPath() + ": " + FailureCause(texts_, deleted.error()));
    return StoppedLine(texts_, sectorsStored, totalSectors_, image_->TemporaryPath());
  }
}

JobOutcome CreateImageRun::FailWriting(const std::string& text) {
  unreadableLines_.Close();
  sink_.reset();
  feed_.reset();
  source_.reset();
  file_.reset();
  if (continuing_) {
    // What it held before this run (a stopped or killed run's blocks, hours
    // of reading perhaps) is not thrown away for a failure of this one: the
    // next run with --resume cuts off whatever this one left torn.
    image_->Keep();
    report_.Line(FillPlaceholders(texts_.Checks.strSResumableKept,
                                  {parameters_.ImagePath, text, image_->TemporaryPath()}));
  } else if (image_->Discard()) {
    report_.Line(FillPlaceholders(texts_.Checks.strSUnfinishedImageDeleted, {parameters_.ImagePath, text}));
  }
  SayExistingImageKept();
  JobOutcome outcome = report_.Fail(SoFar(), texts_.strSTitleERROR, text);
  SayVerifyNotRun(texts_.Checks.strSWhyRunFailed);
  return outcome;
}

JobOutcome CreateImageRun::StoppedBeforeTheFirstBlock() {
  sink_.reset();
  feed_.reset();
  source_.reset();
  file_.reset();
  (void)image_->Discard();  // an empty file under the temporary name; the next create takes it over
  JobOutcome outcome = SoFar();
  outcome.Status = JobStatus::Stopped;
  report_.Line(FillPlaceholders(texts_.Checks.strSNothingCopied, {parameters_.ImagePath}));
  SayExistingImageKept();
  report_.Line(texts_.strSFileSizeLabel + Size(0));
  report_.Line(texts_.StrSUserAbort + std::to_string(currentSector_));
  report_.Line(StoppedNothingKeptLine(texts_, 0, totalSectors_, parameters_.ImagePath));
  SayVerifyNotRun(texts_.Checks.strSWhyRunStopped);
  SaveLog();
  outcome.LogNotWritten = logNotWritten_;
  return outcome;
}

// The log and both names of the image file (its own and the temporary one
// it is written under) are claimed before anything is written; the claims
// last until the run ends. Nothing is created when the log is refused.
bool CreateImageRun::ClaimTargets(JobOutcome& refusal) {
  if (parameters_.WriteLog) {
    std::string logRefusal;
    if (!log_.Claim(platform_, texts_, CreateImageLogName(parameters_.ImagePath), report_, logRefusal)) {
      refusal = report_.Refuse(texts_.strSTitleERROR, logRefusal);
      return false;
    }
  }
  image_.emplace(platform_, texts_, parameters_.ImagePath);
  GuardedDestination imageRefusal;
  std::string refusedPath;
  if (!image_->Claim(imageRefusal, refusedPath)) {
    // A file that cannot be made at all gets the window's own message, with
    // the reason on a line of its own.
    const std::string text = imageRefusal.CouldNotOpen
                                 ? texts_.strSCannotopenfile + "\n" + refusedPath + ": " + imageRefusal.Cause
                                 : imageRefusal.Refusal;
    refusal = report_.Refuse(texts_.strSTitleERROR, text, imageRefusal.Refusal);
    return false;
  }
  return true;
}

// The two refusals that can be told before anything is written. The
// window's own message comes first, then the image's path and the sizes
// that decided it.
bool CreateImageRun::PrepareTarget(JobOutcome& refusal) {
  const std::int64_t rangeBytes = totalSectors_ * BytesPerSector;
  // A raw image's free blocks are holes that take no room.
  const std::int64_t holeBytes = extents_->FreeSectors().SectorCount() * BytesPerSector;
  FilesInTheWay inTheWay{BytesOfFile(platform_, UnfinishedImagePath(parameters_.ImagePath)),
                         BytesOfFile(platform_, parameters_.ImagePath)};
  if (parameters_.Resume && inTheWay.LeftoverBytes == 0) {
    // The image there is the one continued: its bytes are part of the new one.
    inTheWay.LeftoverBytes = inTheWay.ReplacedBytes;
    inTheWay.ReplacedBytes = 0;
  }
  const TargetVerdict verdict =
      CheckTargetVolume(platform_, parameters_.ImagePath, rangeBytes, parameters_.Raw, parameters_.Level,
                        parameters_.Virtual, inTheWay, holeBytes);
  const CountInText needed = BytesInText(texts_, parameters_.Raw ? rangeBytes - holeBytes : rangeBytes,
                                         parameters_.DecimalSeparator);
  switch (verdict.Refusal) {
    case TargetRefusal::None:
      return true;
    case TargetRefusal::FileTooLargeForFat: {
      const std::string text = texts_.strSFSTOSMALL + "\n" +
                               FillPlaceholders(texts_.Checks.strSFatFileTooLargeDetail,
                                                {parameters_.ImagePath, needed.Count, needed.Size});
      refusal = report_.Refuse(texts_.strSFSTOSMALLTitle, text);
      return false;
    }
    case TargetRefusal::NotEnoughSpace: {
      const CountInText free = BytesInText(texts_, verdict.FreeBytes, parameters_.DecimalSeparator);
      std::string text =
          texts_.strSNotEnoughSpace + "\n" +
          FillPlaceholders(texts_.Checks.strSNotEnoughSpaceDetail,
                           {parameters_.ImagePath, needed.Count, needed.Size, free.Count, free.Size});
      if (verdict.ReplacedImageWouldMakeRoom) {
        const CountInText kept = BytesInText(texts_, inTheWay.ReplacedBytes, parameters_.DecimalSeparator);
        text += "\n" + FillPlaceholders(texts_.Checks.strSOldImageKeepsItsSpace,
                                        {parameters_.ImagePath, kept.Count, kept.Size});
      }
      refusal = report_.Refuse(texts_.strSNotEnoughSpaceTitle, text);
      return false;
    }
  }
  return true;
}

void CreateImageRun::ReportProgress(std::int64_t copied, std::int64_t total) {
  JobProgress progress = JobReport::ProgressAt(total, copied);
  progress.BufferPercent =
      sink_->JustHanded() ? 0 : ProgressPercent(ImageFileSink::FlushThreshold, sink_->BatchBytes());
  progress.FileSizeText = "< " + Size(ImageFileSink::FlushThreshold + keptBlockBytes_ + sink_->BytesHanded());
  report_.Progress(progress);
}

// A headed image is checked by itself: every block must inflate, with its
// checksum, to its raw size, and the index must match the blocks. A raw
// image holds nothing to check it by, so it is compared with the source range
// read again, the sectors that could not be read with the zeros stored for
// them. A virtual run wrote no blocks and is not verified.
void CreateImageRun::Verify(JobOutcome& outcome) {
  const VerifyTally tally =
      parameters_.Raw
          ? VerifyCopiedRange(platform_, texts_, parameters_.DevicePath,
                              SectorRange{parameters_.FirstSector, parameters_.EndSector},
                              parameters_.ImagePath, 0, unreadable_, report_, observer_, &*extents_)
          : VerifyWrittenImage(platform_, texts_, parameters_.ImagePath, report_, observer_);
  TakeVerification(outcome, tally);
}

void CreateImageRun::SayVerifyNotRun(const std::string& why) {
  if (parameters_.Verify) report_.Line(VerifyNotRunLine(texts_, why));
}

void CreateImageRun::SaveLog() {
  if (!parameters_.WriteLog) return;
  const std::string command =
      LogCommand(parameters_.LogCommand, "create",
                 PathWithSectors(parameters_.DevicePath, {parameters_.FirstSector, parameters_.EndSector}),
                 parameters_.ImagePath);
  if (!log_.Save(platform_, texts_, report_, command)) logNotWritten_ = true;
}

bool CreateImageRun::PrepareRescue(JobOutcome& outcome) {
  if (parameters_.MapPath.empty()) return true;
  const RescueMapIdentity identity{parameters_.DevicePath,
                                   SectorRange{parameters_.FirstSector, parameters_.EndSector},
                                   parameters_.ImagePath, 0};
  std::string refusal;
  map_ = RescueMapSession::Open(platform_, texts_, parameters_.MapPath, identity,
                                parameters_.LogCommand.empty() ? "drivecopy create" : parameters_.LogCommand,
                                refusal);
  if (!map_) {
    outcome = report_.Refuse(texts_.strSTitleERROR, refusal);
    return false;
  }
  if (!map_->Continued() || platform_.FileExists(UnfinishedImagePath(parameters_.ImagePath))) return true;
  // The map says part of the image was read; what was read is gone, unless
  // the run that finished it gave the image its name.
  if (map_->Map().Phase == RescuePhase::Finished && platform_.FileExists(parameters_.ImagePath)) {
    report_.Line(FillPlaceholders(texts_.Checks.strSRescueNothingLeft, {parameters_.MapPath}));
    outcome = SoFar();
    outcome.SectorsDone = totalSectors_;
    outcome.UnreadableSectors = map_->Map().SectorsIn(AreaState::Bad);
    outcome.Status = outcome.UnreadableSectors > 0 ? JobStatus::FinishedWithProblems : JobStatus::Finished;
    return false;
  }
  outcome =
      report_.Refuse(texts_.strSTitleERROR,
                     FillPlaceholders(texts_.Checks.strSRescueImageMissing,
                                      {parameters_.MapPath, UnfinishedImagePath(parameters_.ImagePath)}));
  return false;
}

Outcome<void> CreateImageRun::CompleteLength() {
  const std::int64_t bytes = totalSectors_ * BytesPerSector;
  auto size = file_->Size();
  if (!size) return size.error();
  if (*size >= bytes || bytes == 0) return {};
  static const std::vector<std::byte> zeros(static_cast<std::size_t>(BytesPerSector));
  if (auto positioned = file_->Seek(bytes - BytesPerSector); !positioned) return positioned.error();
  if (auto written = file_->Write(zeros); !written) return written.error();
  return {};
}

std::string CreateImageRun::KeepForTheNextRun() {
  file_.reset();
  source_.reset();
  image_->Keep();
  return FillPlaceholders(texts_.Checks.strSRescueGoOnLater, {image_->TemporaryPath(), parameters_.MapPath});
}

JobOutcome CreateImageRun::EndRescueEarly(const std::string& text) {
  if (!map_) return FailWriting(text);
  const std::string goOnLater = KeepForTheNextRun();
  JobOutcome outcome = report_.Fail(SoFar(), texts_.strSTitleERROR, text);
  report_.Line(goOnLater);
  SayVerifyNotRun(texts_.Checks.strSWhyRunFailed);
  SaveLog();
  outcome.LogNotWritten = logNotWritten_;
  return outcome;
}

JobOutcome CreateImageRun::RescueRawImage() {
  const bool continued = map_ && map_->Continued();
  auto opened = continued ? image_->OpenAsItIs() : image_->OpenEmpty();
  if (!opened) {
    const std::string text = texts_.strSCannotopenfile + "\n" + parameters_.ImagePath + ": " +
                             FailureCause(texts_, opened.error());
    return report_.Refuse(texts_.strSTitleERROR, text);
  }
  file_ = std::move(*opened);
  if (continued) {
    ReportMapContinued(texts_, parameters_.MapPath, map_->Map(), parameters_.DecimalSeparator, report_);
  } else if (map_) {
    if (auto saved = map_->Save(map_->Map()); !saved) {
      return FailWriting(
          FillPlaceholders(texts_.Checks.strSRescueMapNotSaved, {parameters_.MapPath, saved.error().text}));
    }
  }
  if (plan_) {
    ReportUsedSpace(texts_, *plan_, parameters_.DevicePath, totalSectors_, extents_->CopiedSectors(),
                    parameters_.DecimalSeparator, report_);
  }

  RescueMap unsavedMap(totalSectors_);  // the run's own map when no file keeps it
  RescueMap& map = map_ ? map_->Map() : unsavedMap;
  RescueEvents events;
  if (map_) events.SaveMap = [this](const RescueMap& kept) { return map_->Save(kept); };
  events.Progress = [this](const RescueMap& now, std::int64_t settled, std::int64_t total) {
    JobProgress progress = JobReport::ProgressAt(total, settled);
    progress.FileSizeText = Size(now.SectorsIn(AreaState::Finished) * BytesPerSector);
    progress.StageText = RescueStageText(texts_, now, parameters_.DecimalSeparator);
    report_.Progress(progress);
  };
  // A run with a map is a rescue the user asked for: its memo tells each
  // phase's end. Without one, the bad sectors' lines say what was lost.
  if (map_) {
    events.PhaseEnded = [this](RescuePhase ended, const RescueMap& now) {
      ReportRescuePhase(texts_, ended, now, clock_->Elapsed(), parameters_.DecimalSeparator, report_);
    };
  }
  clock_.emplace();
  const RescueResult copy = RescueCopy(*source_, SectorRange{parameters_.FirstSector, parameters_.EndSector},
                                       *file_, 0, *extents_, map, observer_, events);
  unreadable_ = copy.Unreadable;
  unreadableLines_.Take(copy.Unreadable, parameters_.EndSector);
  unreadableLines_.Close();
  currentSector_ = parameters_.FirstSector + copy.LeadingSettled;
  if (copy.SourceEnded) {
    return EndRescueEarly(FillPlaceholders(
        texts_.Checks.strSSourceLost,
        {parameters_.DevicePath, std::to_string(copy.SourceEndedAt), copy.SourceEnded->text}));
  }
  if (copy.Written.Stopped()) return EndRescueEarly(parameters_.ImagePath + ": " + copy.Written.Stop->text);
  if (copy.MapNotSaved) {
    return EndRescueEarly(
        FillPlaceholders(texts_.Checks.strSRescueMapNotSaved, {parameters_.MapPath, copy.MapNotSaved->text}));
  }
  // The image holds what was read and the zeros of the bad sectors; free
  // blocks are holes.
  const std::int64_t imageBytes =
      (map.SectorsIn(AreaState::Finished) + map.SectorsIn(AreaState::Bad)) * BytesPerSector;
  const std::string fileSizeLine = texts_.strSFileSizeLabel + Size(imageBytes);
  const std::int64_t sectorsStored = copy.LeadingSettled;
  JobOutcome outcome = SoFar();
  if (copy.Stopped && map_) {
    // What was read stays for the next run with the map.
    const std::string goOnLater = KeepForTheNextRun();
    outcome.Status = JobStatus::Stopped;
    report_.Line(fileSizeLine);
    report_.Line(texts_.StrSUserAbort + std::to_string(currentSector_));
    report_.Line(StoppedLine(texts_, sectorsStored, totalSectors_, image_->TemporaryPath()));
    report_.Line(goOnLater);
    SayVerifyNotRun(texts_.Checks.strSWhyRunStopped);
    SaveLog();
    outcome.LogNotWritten = logNotWritten_;
    return outcome;
  }
  if (copy.Stopped) {
    if (sectorsStored == 0 && map.SectorsIn(AreaState::Finished) == 0) return StoppedBeforeTheFirstBlock();
    outcome.Status = JobStatus::Stopped;
    std::optional<std::string> stopLine = DeleteStoppedImageIfAsked(sectorsStored);
    if (!stopLine) {
      // Kept: only the sectors before the first one not yet settled count,
      // so the image is cut there and its note says how far it goes.
      if (auto cut = file_->Truncate(sectorsStored * BytesPerSector); !cut) {
        return FailWriting(parameters_.ImagePath + ": " + cut.error().text);
      }
      if (auto flushed = file_->Flush(); !flushed) {
        return FailWriting(parameters_.ImagePath + ": " + flushed.error().text);
      }
      file_.reset();
      if (auto named = image_->TakeImageName(StoppedImageNote{sectorsStored, totalSectors_}); !named) {
        return FailWriting(parameters_.ImagePath + ": " + named.error().text);
      }
      stopLine = StoppedLine(texts_, sectorsStored, totalSectors_, parameters_.ImagePath);
    }
    report_.Line(texts_.strSFileSizeLabel + Size(sectorsStored * BytesPerSector));
    report_.Line(texts_.StrSUserAbort + std::to_string(currentSector_));
    report_.Line(*stopLine);
    SayVerifyNotRun(texts_.Checks.strSWhyRunStopped);
    SaveLog();
    outcome.LogNotWritten = logNotWritten_;
    return outcome;
  }
  if (auto completed = CompleteLength(); !completed) {
    return EndRescueEarly(parameters_.ImagePath + ": " + completed.error().text);
  }
  if (auto flushed = file_->Flush(); !flushed) {
    return EndRescueEarly(parameters_.ImagePath + ": " + flushed.error().text);
  }
  file_.reset();
  source_.reset();
  const RunClock::Duration elapsed = clock_->Elapsed();
  if (auto named = image_->TakeImageName(std::nullopt); !named) {
    return FailWriting(parameters_.ImagePath + ": " + named.error().text);
  }
  outcome.Status = unreadable_.Empty() ? JobStatus::Finished : JobStatus::FinishedWithProblems;
  report_.Line(fileSizeLine);
  report_.Line(texts_.StrSReady);
  report_.Line(FinishedLine(texts_, copy.SectorsRead * BytesPerSector, parameters_.ImagePath, elapsed,
                            parameters_.DecimalSeparator));
  if (parameters_.Verify) Verify(outcome);
  SaveLog();
  outcome.LogNotWritten = logNotWritten_;
  return outcome;
}

bool CreateImageRun::StartImage(JobOutcome& refusal) {
  if (imageExisted_) {
    if (!observer_.Confirm(JobQuestion::OverwriteImageFile,
                           FillPlaceholders(texts_.strSFileExist, {parameters_.ImagePath}))) {
      return false;
    }
    observer_.Pump();
  }
  // The image is written under its temporary name, which the claim holds:
  // emptied in place (a killed run's file too), never deleted first, since a
  // deleted name would let another job take it while this one writes.
  auto created = image_->OpenEmpty();
  if (!created) {
    const std::string text = texts_.strSCannotopenfile + "\n" + parameters_.ImagePath + ": " +
                             FailureCause(texts_, created.error());
    refusal = report_.Refuse(texts_.strSTitleERROR, text);
    return false;
  }
  file_ = std::move(*created);

  const ImageFormat format = parameters_.Raw ? ImageFormat::Raw : ImageFormat::Headed;
  auto started = ImageWriter::Start(*file_, format, parameters_.Header, parameters_.Virtual);
  if (!started) {
    refusal =
        report_.Fail(SoFar(), texts_.strSTitleERROR, parameters_.ImagePath + ": " + started.error().text);
    return false;
  }
  writer_.emplace(std::move(*started));
  return true;
}

std::string CreateImageRun::HeaderDifferences(const ImageHeader& found) const {
  const ImageHeader& now = parameters_.Header;
  std::string differences;
  auto differ = [&](const std::string& field, const std::string& inImage, const std::string& nowText) {
    if (!differences.empty()) differences += "; ";
    differences += FillPlaceholders(texts_.Checks.strSResumeFieldDiffers, {field, inImage, nowText});
  };
  auto number = [](std::int64_t value) { return std::to_string(value); };
  if (found.SectorCount != now.SectorCount)
    differ("SectorCount", number(found.SectorCount), number(now.SectorCount));
  if (found.LastSector != now.LastSector)
    differ("LastSector", number(found.LastSector), number(now.LastSector));
  if (found.FirstSector != now.FirstSector)
    differ("FirstSector", number(found.FirstSector), number(now.FirstSector));
  if (found.SourceKind != now.SourceKind) {
    auto kind = [](std::uint8_t tag) {
      static constexpr char digits[] = "0123456789ABCDEF";
      return std::string("0x") + digits[tag >> 4] + digits[tag & 15];
    };
    differ("SourceKind", kind(found.SourceKind), kind(now.SourceKind));
  }
  auto starts = [](const ImageHeader& header) {
    std::string list;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(header.PartitionCount, 0)),
                                             header.PartitionStarts.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) list += ", ";
      list += std::to_string(header.PartitionStarts[i]);
    }
    return list.empty() ? std::string("-") : list;
  };
  if (starts(found) != starts(now)) differ("PartitionStarts", starts(found), starts(now));
  return differences;
}

JobOutcome CreateImageRun::RefuseToContinue(const std::string& why) {
  return report_.Refuse(texts_.strSTitleERROR, why + "\n" + texts_.Checks.strSResumeStartAnew);
}

bool CreateImageRun::ContinueImage(JobOutcome& ended) {
  if (FindImageToContinue(ended)) return true;
  // A killed run's file that is not continued now stays as it was: it may
  // be continued by a run that names its source as that one did.
  if (partialHeldData_) image_->Keep();
  return false;
}

// Which file is continued: the temporary one when it holds anything (a
// killed run's), else the image under its own name (a stopped run's). Both
// names are claimed already. The image is looked at before it is moved, so
// that one that is refused stays where and as it was.
bool CreateImageRun::FindImageToContinue(JobOutcome& ended) {
  const std::string& imagePath = parameters_.ImagePath;
  // A platform whose claim does not make the file (the simulated machine)
  // leaves no temporary file where no run left one.
  auto partial = platform_.FileExists(image_->TemporaryPath())
                     ? image_->OpenAsItIs()
                     : Outcome<std::unique_ptr<DeviceHandle>>(std::unique_ptr<DeviceHandle>());
  if (!partial) {
    ended = report_.Refuse(texts_.strSTitleERROR, texts_.strSCannotopenfile + "\n" + image_->TemporaryPath() +
                                                      ": " + FailureCause(texts_, partial.error()));
    return false;
  }
  auto partialSize = *partial ? (*partial)->Size() : Outcome<std::int64_t>(std::int64_t{0});
  const bool fromPartial = partialSize && *partialSize > 0;
  partialHeldData_ = fromPartial;
  if (!fromPartial && !imageExisted_) {
    ended = RefuseToContinue(
        FillPlaceholders(texts_.Checks.strSResumeNoImage, {imagePath, image_->TemporaryPath()}));
    return false;
  }
  const std::string& foundPath = fromPartial ? image_->TemporaryPath() : imagePath;
  std::unique_ptr<DeviceHandle> examined;
  if (fromPartial) {
    examined = std::move(*partial);
  } else {
    // The claim holds the image locked; a read that takes no lock sees it.
    auto opened = platform_.Open(imagePath, OpenMode::ReadUncached);
    if (!opened) {
      ended = report_.Refuse(texts_.strSTitleERROR,
                             FillPlaceholders(texts_.Checks.strSCannotOpenToRead,
                                              {imagePath, FailureCause(texts_, opened.error())}));
      return false;
    }
    examined = std::move(*opened);
  }

  ImageContinuation found =
      FindContinuation(*examined, totalSectors_, parameters_.CompressionThreads, [this](std::int64_t) {
        observer_.Pump();
        return !observer_.StopRequested();
      });
  switch (found.What) {
    case ImageContinuation::Found::Image:
      break;
    case ImageContinuation::Found::EmptyFile:
      ended = RefuseToContinue(FillPlaceholders(texts_.Checks.strSResumeEmptyFile, {foundPath}));
      return false;
    case ImageContinuation::Found::RawImage:
      ended = RefuseToContinue(FillPlaceholders(texts_.Checks.strSResumeRawImage, {foundPath}));
      return false;
    case ImageContinuation::Found::Unreadable:
      ended = RefuseToContinue(
          FillPlaceholders(texts_.Checks.strSResumeNotContinuable, {foundPath, found.Fault}));
      return false;
    case ImageContinuation::Found::Stopped:
      // Nothing was changed; the run ends as one stopped before its first block.
      ended = SoFar();
      ended.Status = JobStatus::Stopped;
      report_.Line(texts_.StrSUserAbort + std::to_string(currentSector_));
      SaveLog();
      ended.LogNotWritten = logNotWritten_;
      return false;
  }
  if (const std::string differences = HeaderDifferences(found.Header); !differences.empty()) {
    ended = RefuseToContinue(FillPlaceholders(texts_.Checks.strSResumeOtherSource,
                                              {foundPath, parameters_.DevicePath, differences}));
    return false;
  }
  const std::string& separator = texts_.Checks.strSThousandsSeparator;
  if (!fromPartial && found.Sectors >= totalSectors_) {
    // A finished image under its own name: nothing to do, and nothing touched.
    ended = SoFar();
    ended.SectorsDone = totalSectors_;
    ended.Status = JobStatus::Finished;
    report_.Line(FillPlaceholders(texts_.Checks.strSResumeNothingLeft,
                                  {imagePath, GroupedNumber(found.Sectors, separator)}));
    SaveLog();
    ended.LogNotWritten = logNotWritten_;
    return false;
  }
  examined.reset();

  if (fromPartial && imageExisted_) {
    // The image there is replaced by the continued one at its end.
    if (!observer_.Confirm(JobQuestion::OverwriteImageFile,
                           FillPlaceholders(texts_.strSFileExist, {imagePath}))) {
      return false;
    }
    observer_.Pump();
  }
  if (!fromPartial) {
    if (auto moved = image_->ContinueImage(); !moved) {
      ended = report_.Refuse(texts_.strSTitleERROR, texts_.strSCannotopenfile + "\n" + imagePath + ": " +
                                                        FailureCause(texts_, moved.error()));
      return false;
    }
    // It is no longer there under its own name: it is the one written.
    imageExisted_ = false;
  }
  auto opened = image_->OpenAsItIs();
  if (!opened) {
    ended = report_.Refuse(texts_.strSTitleERROR, texts_.strSCannotopenfile + "\n" + image_->TemporaryPath() +
                                                      ": " + FailureCause(texts_, opened.error()));
    return false;
  }
  file_ = std::move(*opened);

  continuing_ = true;
  startBlock_ = found.Blocks();
  keptBytes_ = found.End();
  keptBlockBytes_ = found.End() - found.BlockOffsets.front();
  currentSector_ = parameters_.FirstSector + found.Sectors;
  if (!found.TornBlock.empty()) {
    report_.Line(
        FillPlaceholders(texts_.Checks.strSResumeCutTail,
                         {foundPath, GroupedNumber(found.BytesAfter(), separator), found.TornBlock}));
  }
  report_.Line(
      FillPlaceholders(texts_.Checks.strSResumeContinuing,
                       {imagePath, GroupedNumber(found.Sectors, separator),
                        GroupedNumber(totalSectors_, separator), WithoutEndBlank(Size(keptBlockBytes_))}));
  auto continued =
      ImageWriter::Continue(*file_, parameters_.Header, std::move(found.BlockOffsets), found.Sectors);
  if (!continued) {
    ended = FailWriting(parameters_.ImagePath + ": " + continued.error().text);
    return false;
  }
  writer_.emplace(std::move(*continued));
  return true;
}

JobOutcome CreateImageRun::Execute() {
  JobOutcome outcome;
  if (parameters_.ImagePath.empty()) return outcome;  // nothing to write to: not started, no message

  // A logical drive is read through its own device, so its sectors count
  // from the start of the volume.
  if (parameters_.DeviceKind == KindFixedVolume || parameters_.DeviceKind == KindRemovableVolume) {
    parameters_.EndSector -= parameters_.FirstSector;
    parameters_.FirstSector = 0;
    parameters_.Header.FirstSector = 0;
    parameters_.Header.LastSector = parameters_.EndSector;
  }
  totalSectors_ = std::max<std::int64_t>(0, parameters_.EndSector - parameters_.FirstSector);
  currentSector_ = parameters_.FirstSector;

  // An image inside the range it is made of is refused before anything else
  // about its volume is asked.
  if (auto inside = ImageInsideSourceRefusal(platform_, texts_, parameters_.ImagePath, parameters_.DevicePath,
                                             SectorRange{parameters_.FirstSector, parameters_.EndSector})) {
    return report_.Refuse(texts_.strSTitleERROR, *inside);
  }
  // A used-space run reads the file systems' maps first: what they leave
  // free decides the room the image needs, and a file system that changes
  // while it is read refuses the run before anything else is touched. A
  // virtual run writes no blocks and reads no map.
  const SectorRange range{parameters_.FirstSector, parameters_.EndSector};
  if (parameters_.UsedSpaceOnly && !parameters_.Virtual) {
    plan_ = PlanUsedSpace(platform_, parameters_.DevicePath, range);
    if (auto refusal = UsedSpaceRefusal(texts_, *plan_, parameters_.DevicePath)) {
      return report_.Refuse(texts_.strSTitleERROR, *refusal);
    }
    extents_.emplace(range, plan_->InUse);
  } else {
    extents_.emplace(totalSectors_);
  }
  if (!PrepareTarget(outcome)) return outcome;
  const bool rescue = parameters_.Raw && !parameters_.Virtual;
  if (rescue && !PrepareRescue(outcome)) return outcome;

  // The source is opened before the image file is touched, so that a source
  // that cannot be read never costs the user an existing image.
  auto opened = platform_.Open(parameters_.DevicePath, OpenMode::Read);
  if (!opened) {
    return report_.Fail(SoFar(), "",
                        FillPlaceholders(texts_.Checks.strSCannotOpenToRead,
                                         {parameters_.DevicePath, FailureCause(texts_, opened.error())}));
  }
  source_ = std::move(*opened);
  sourceClaim_ = GuardSource(platform_, texts_, parameters_.DevicePath,
                             SectorRange{parameters_.FirstSector, parameters_.EndSector});
  if (!sourceClaim_) return report_.Refuse(texts_.strSTitleERROR, sourceClaim_.Refusal);

  imageExisted_ = platform_.FileExists(parameters_.ImagePath);
  if (!ClaimTargets(outcome)) return outcome;
  if (rescue) {
    if (imageExisted_) {
      if (!observer_.Confirm(JobQuestion::OverwriteImageFile,
                             FillPlaceholders(texts_.strSFileExist, {parameters_.ImagePath}))) {
        return outcome;
      }
      observer_.Pump();
    }
    return RescueRawImage();
  }
  if (parameters_.Resume ? !ContinueImage(outcome) : !StartImage(outcome)) return outcome;
  auto sink = ImageFileSink::Open(texts_, *writer_, parameters_.Level, parameters_.CompressionThreads,
                                  parameters_.ImagePath, parameters_.FirstSector);
  if (!sink) return report_.Fail(SoFar(), texts_.strSTitleERROR, sink.error().text);
  sink_ = std::move(*sink);
  if (plan_) {
    ReportUsedSpace(texts_, *plan_, parameters_.DevicePath, totalSectors_, extents_->CopiedSectors(),
                    parameters_.DecimalSeparator, report_);
  }
  feed_ = std::make_unique<DeviceBlockFeed>(
      *source_, parameters_.FirstSector, parameters_.EndSector, *extents_, [this] { observer_.Pump(); },
      [this] { return observer_.StopRequested(); });
  sink_->SetFeed(*feed_);

  clock_.emplace();
  const CopyResult copy = CopyBlocks(
      *feed_, *sink_, *extents_, parameters_.FirstSector, observer_,
      CopyCadence{.PumpBeforeEachBlock = true, .ProgressAfterLastBlock = true}, &unreadableLines_, nullptr,
      [this](std::int64_t copied, std::int64_t total) { ReportProgress(copied, total); }, startBlock_);
  unreadable_ = copy.Unreadable;
  currentSector_ = parameters_.FirstSector + copy.SectorsDone;
  if (copy.SourceEnded) {
    return FailWriting(FillPlaceholders(
        texts_.Checks.strSSourceLost,
        {parameters_.DevicePath, std::to_string(copy.SourceEndedAt), copy.SourceEnded->text}));
  }
  if (copy.Written.Stopped()) return FailWriting(copy.Written.Stop->text);
  const bool stopped = copy.Stopped;
  if (stopped && currentSector_ == parameters_.FirstSector) return StoppedBeforeTheFirstBlock();
  if (auto written = sink_->WaitForWrites(); !written) {
    return FailWriting(parameters_.ImagePath + ": " + written.error().text);
  }
  // The blocks' bytes of the whole image, those kept from before included.
  const std::int64_t bytesWritten = keptBlockBytes_ + sink_->BytesHanded();
  sink_.reset();
  if (auto finished = writer_->Finish(); !finished) {
    return FailWriting(parameters_.ImagePath + ": " + finished.error().text);
  }
  // What was written: a headed image's file, with its header, list and
  // index (all a virtual run writes), asked of the handle since the image's
  // name is claimed by this run and cannot be opened a second time; a raw
  // image's blocks, without the holes left for free space.
  auto fileSize = file_->Size();
  // A continued image's finished line counts what this run wrote.
  const std::int64_t imageBytes =
      (parameters_.Raw && !parameters_.Virtual) || !fileSize ? bytesWritten : *fileSize - keptBytes_;
  feed_.reset();
  source_.reset();
  file_.reset();

  // The run's time includes bringing the image to stable storage.
  const RunClock::Duration elapsed = clock_->Elapsed();

  outcome = SoFar();
  const std::int64_t sectorsStored = currentSector_ - parameters_.FirstSector;
  const std::string fileSizeLine = texts_.strSFileSizeLabel + Size(bytesWritten);
  if (stopped) {
    outcome.Status = JobStatus::Stopped;
    // What the stop left: the image, incomplete; its temporary file, where
    // deleting it failed; or nothing.
    std::optional<std::string> stopLine = DeleteStoppedImageIfAsked(sectorsStored);
    if (!stopLine) {
      // Kept: complete up to the stop. A headed image says so in its header,
      // a raw one through the note written beside it.
      std::optional<StoppedImageNote> note;
      if (parameters_.Raw && !parameters_.Virtual) note = StoppedImageNote{sectorsStored, totalSectors_};
      if (auto named = image_->TakeImageName(note); !named) {
        return FailWriting(parameters_.ImagePath + ": " + named.error().text);
      }
      stopLine = StoppedLine(texts_, sectorsStored, totalSectors_, parameters_.ImagePath);
    }
    report_.Line(fileSizeLine);
    report_.Line(texts_.StrSUserAbort + std::to_string(currentSector_));
    report_.Line(*stopLine);
    SayVerifyNotRun(texts_.Checks.strSWhyRunStopped);
  } else {
    if (auto named = image_->TakeImageName(std::nullopt); !named) {
      return FailWriting(parameters_.ImagePath + ": " + named.error().text);
    }
    outcome.Status = unreadable_.Empty() ? JobStatus::Finished : JobStatus::FinishedWithProblems;
    report_.Line(fileSizeLine);
    report_.Line(texts_.StrSReady);
    report_.Line(
        FinishedLine(texts_, imageBytes, parameters_.ImagePath, elapsed, parameters_.DecimalSeparator));
    if (parameters_.Verify) {
      if (parameters_.Virtual) {
        SayVerifyNotRun(texts_.Checks.strSWhyVirtualRun);
      } else {
        Verify(outcome);
      }
    }
  }
  SaveLog();
  outcome.LogNotWritten = logNotWritten_;
  return outcome;
}

}  // namespace

JobOutcome RunCreateImageJob(Platform& platform, const MessageTexts& texts,
                             const CreateImageParameters& parameters, OperationMemo& memo,
                             JobObserver& observer) {
  return CreateImageRun(platform, texts, parameters, memo, observer).Execute();
}

}  // namespace drivecopy
