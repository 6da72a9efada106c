// How restore and clone runs end and begin: every run states its outcome
// (finished with size, time and rate; stopped at a sector of how many;
// failed and why; a verification asked for that did not run), every check
// that can refuse a run comes before the overwrite question, and the
// question names the destination with what lives on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jobs/AfterWritingNotes.h"
#include "jobs/CloneJob.h"
#include "jobs/OutcomeLines.h"
#include "jobs/RestoreImageJob.h"
#include "sim/SimTestSupport.h"
#include "support/EnglishTexts.h"
#include "support/HostFileBytes.h"
#include "support/RecordingObserver.h"
#include "support/TestImages.h"
#include "support/TransferRecordingPlatform.h"
#include "text/MessageCatalogue.h"

namespace drivecopy {
namespace {

using test_support::PatternSectors;
using test_support::RecordingObserver;
using test_support::TransferRecordingPlatform;

const std::string Drive0 = "\\\\.\\PhysicalDrive0";
const std::string Drive1 = "\\\\.\\PhysicalDrive1";

const MessageTexts& Texts() { return test_support::EnglishTexts(); }

// Drive 0 (8,192 sectors) is a clone's source; drive 1 (8,192 sectors, its
// partition at 2,048 holding F:) the destination. C: takes the clone log.
std::string MachineJson(bool destinationMounted = false) {
  return std::string(R"({"physicalDrives": [
      {"number": 0, "size": "4 MiB", "layout": []},
      {"number": 1, "size": "4 MiB", "model": "Test Disk",
       "layout": [{"startSector": 2048, "sectorCount": 4096, "number": 1, "type": 7}]}],
    "volumes": [{"letter": "C", "size": "1 MiB"},
                {"letter": "F", "fileSystem": "NTFS", "volumeName": "Data", "inUse": )") +
         (destinationMounted ? "true" : "false") + R"(, "partition": {"drive": 1, "entry": 0}}],
    "session": {"currentDirectory": "C:\\", "shortDateFormat": "dd.MM.yyyy", "today": "2013-03-15"}})";
}

CloneParameters Clone(std::int64_t sourceFirst, std::int64_t sourceEnd, const std::string& destination,
                      std::int64_t destinationFirst, std::int64_t destinationEnd) {
  return {{Drive0, 0x62, sourceFirst, sourceEnd},
          {destination, 0x62, destinationFirst, destinationEnd},
          "Disk 1",
          false};
}

struct JobRun {
  RecordingObserver observer;
  OperationMemo memo;
  JobOutcome outcome;
};

// --- refusals come before the question ----------------------------------------

TEST(StatedOutcome, EveryRefusalComesBeforeTheQuestionAndIsKeptInTheMemoOnce) {
  struct Case {
    const char* Name;
    bool DestinationMounted;
    std::function<JobOutcome(Platform&, const std::string& image, OperationMemo&, RecordingObserver&)> Job;
    const char* Says;
  };
  auto restore = [](std::int64_t first, std::int64_t end) {
    return [first, end](Platform& platform, const std::string& image, OperationMemo& memo,
                        RecordingObserver& observer) {
      const RestoreImageParameters parameters{Drive1, first, end, image, "Disk 1"};
      return RunRestoreImageJob(platform, Texts(), parameters, memo, observer);
    };
  };
  auto clone = [](CloneParameters parameters) {
    return [parameters](Platform& platform, const std::string&, OperationMemo& memo, RecordingObserver& observer) {
      return RunCloneJob(platform, Texts(), parameters, memo, observer);
    };
  };
  const Case cases[] = {
      {"restore onto a range too small", false, restore(100, 108), "holds only 8 sectors"},
      {"restore onto a mounted partition", true, restore(2048, 6144), "F:"},
      {"restore of an image that holds nothing", false,
       [](Platform& platform, const std::string& image, OperationMemo& memo, RecordingObserver& observer) {
         test_support::WriteHostBytes(image + ".empty", 0, std::vector<std::byte>{});
         const RestoreImageParameters parameters{Drive1, 0, 8192, image + ".empty", "Disk 1"};
         return RunRestoreImageJob(platform, Texts(), parameters, memo, observer);
       },
       ".empty"},
      {"clone onto a range too small", false, clone(Clone(0, 300, Drive1, 0, 299)), "holds only 299 sectors"},
      {"clone onto an overlapping range", false, clone(Clone(100, 400, Drive0, 300, 600)), "overlap"},
      {"clone onto a mounted partition", true, clone(Clone(0, 300, Drive1, 2048, 2348)), "F:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test_support::ScratchFolder folder;
    auto machine = test_support::Machine(MachineJson(c.DestinationMounted));
    ASSERT_TRUE(machine);
    TransferRecordingPlatform platform(*machine);
    const std::string image = folder / "x.img";
    test_support::WriteHostBytes(image, 0, PatternSectors(16));
    JobRun run;
    run.outcome = c.Job(platform, image, run.memo, run.observer);

    EXPECT_EQ(run.outcome.Status, JobStatus::NotStarted);
    EXPECT_NE(run.outcome.ErrorText.find(c.Says), std::string::npos) << run.outcome.ErrorText;
    EXPECT_TRUE(run.observer.Questions.empty()) << "asked before it was refused";
    EXPECT_EQ(run.observer.Errors.size(), 1u);
    EXPECT_EQ(run.memo.Lines(), std::vector<std::string>{run.outcome.ErrorText});
    EXPECT_EQ(run.observer.MemoLines, run.memo.Lines());
    for (const auto& opening : platform.Openings) EXPECT_NE(opening.Mode, OpenMode::ReadWrite) << opening.Path;
  }
}

TEST(StatedOutcome, TheQuestionNamesTheDestinationAndWhatLivesOnIt) {
  const std::string dash = " \u2014 ";
  struct Case {
    const char* Name;
    std::int64_t First, End;
    std::string Line;
  };
  const Case cases[] = {
      {"a partition", 2048, 6144,
       "\\\\.\\PhysicalDrive1 @:2048-6143" + dash + "Test Disk" + dash + "2.00 MBytes" + dash +
           "NTFS \"Data\" mounted on F:"},
      {"the whole drive", 0, 8192,
       "\\\\.\\PhysicalDrive1" + dash + "Test Disk" + dash + "4.00 MBytes" + dash + "NTFS \"Data\" mounted on F:"},
      {"a range without a file system", 100, 200,
       "\\\\.\\PhysicalDrive1 @:100-199" + dash + "Test Disk" + dash + "50.00 KBytes" + dash +
           "no file system found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto machine = test_support::Machine(MachineJson());
    ASSERT_TRUE(machine);
    TransferRecordingPlatform platform(*machine);
    JobRun run;
    run.observer.DefaultAnswer = false;  // No: nothing is written
    run.outcome = RunCloneJob(platform, Texts(), Clone(0, c.End - c.First, Drive1, c.First, c.End), run.memo,
                              run.observer);

    EXPECT_EQ(run.outcome.Status, JobStatus::NotStarted);
    ASSERT_EQ(run.observer.Questions.size(), 1u);
    EXPECT_EQ(run.observer.Questions[0].Text, "All data will be overwritten on Disk 1. Are you sure?\n" + c.Line);
    EXPECT_TRUE(platform.WritesTo(Drive1).empty());
    EXPECT_TRUE(run.memo.Lines().empty());
  }
}

// --- the outcome at the end -------------------------------------------------------

TEST(StatedOutcome, RestoreEndsWithWhatItDidAndWhetherTheVerificationRan) {
  struct Case {
    const char* Name;
    std::optional<int> StopAfterProgressCalls;
    bool FlushFails;
    JobStatus Status;
    std::vector<std::string> LastLines;  // a line ending in "..." is matched by its beginning
  };
  const std::string place = "\\\\.\\PhysicalDrive1 @:2048-2559";
  const Case cases[] = {
      {"finished", std::nullopt, false, JobStatus::Finished,
       {"Finished: 256.00 KBytes written to " + place + " in 0:0...",
        "Verifying: \\\\.\\PhysicalDrive1 is read back and compared with ...",
        "Verification passed: all 512 sectors of \\\\.\\PhysicalDrive1 are identical to ..."}},
      {"stopped", 2, false, JobStatus::Stopped,
       {"Stopped at sector 256 of 512: " + place + " is incomplete.",
        "The verification that was asked for did not run: the run was stopped before its end."}},
      {"failed", std::nullopt, true, JobStatus::Failed,
       {"Failed: The data written to \\\\.\\PhysicalDrive1 could not be brought to stable storage...",
        "The verification that was asked for did not run: the run ended with an error."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test_support::ScratchFolder folder;
    auto machine = test_support::Machine(MachineJson());
    ASSERT_TRUE(machine);
    TransferRecordingPlatform platform(*machine);
    if (c.FlushFails) platform.FailingFlushPaths.insert(Drive1);
    const std::string image = folder / "x.img";
    test_support::WriteHostBytes(image, 0, PatternSectors(512));
    JobRun run;
    run.observer.StopAfterProgressCalls = c.StopAfterProgressCalls;
    RestoreImageParameters parameters{Drive1, 2048, 6144, image, "Disk 1"};
    parameters.Verify = true;
    run.outcome = RunRestoreImageJob(platform, Texts(), parameters, run.memo, run.observer);

    EXPECT_EQ(run.outcome.Status, c.Status);
    const auto& lines = run.memo.Lines();
    ASSERT_GE(lines.size(), c.LastLines.size() + 1);
    EXPECT_EQ(lines.front(), "Starting...");
    for (std::size_t i = 0; i < c.LastLines.size(); ++i) {
      const std::string& expected = c.LastLines[i];
      const std::string& line = lines[lines.size() - c.LastLines.size() + i];
      if (expected.ends_with("...")) {
        EXPECT_TRUE(line.starts_with(expected.substr(0, expected.size() - 3))) << line;
      } else {
        EXPECT_EQ(line, expected);
      }
    }
    EXPECT_EQ(run.observer.MemoLines, lines);
  }
}

TEST(StatedOutcome, AStoppedCloneIsToldApartFromAFinishedOneInItsLog) {
  auto machine = test_support::Machine(MachineJson());
  ASSERT_TRUE(machine);
  JobRun run;
  run.observer.StopAfterProgressCalls = 1;
  CloneParameters parameters = Clone(0, 1024, Drive1, 0, 1024);
  parameters.WriteLog = true;
  parameters.Verify = true;
  run.outcome = RunCloneJob(*machine, Texts(), parameters, run.memo, run.observer);

  EXPECT_EQ(run.outcome.Status, JobStatus::Stopped);
  const std::vector<std::string> expected = {
      Texts().StrSInitCloneDriveNew, "Stopped at sector 128 of 1,024: \\\\.\\PhysicalDrive1 is incomplete.",
      "The verification that was asked for did not run: the run was stopped before its end."};
  EXPECT_EQ(run.memo.Lines(), expected);
  const auto log = test_support::ReadWholeHostFile(*machine->VolumeDirectory('C') + "/TALVO_Cloning_Log 15.03.2013.txt");
  std::string text;  // back from UTF-16LE (the lines are plain ASCII)
  for (std::size_t i = 2; i + 1 < log.size(); i += 2) text.push_back(static_cast<char>(log[i]));
  EXPECT_TRUE(text.ends_with(expected.back() + "\r\n")) << text;
}

// --- the texts ---------------------------------------------------------------------

TEST(StatedOutcome, FinishedLineGivesSizeTimeAndAverageRate) {
  using std::chrono::milliseconds;
  EXPECT_EQ(FinishedLine(Texts(), 4 << 20, "/dev/sdb", milliseconds(2000), '.'),
            "Finished: 4.00 MBytes written to /dev/sdb in 0:02, 2.00 MBytes per second.");
  // Under a millisecond counts as one: no division by zero, no endless rate.
  EXPECT_EQ(FinishedLine(Texts(), 1024, "x.img", milliseconds(0), ','),
            "Finished: 1,00 KBytes written to x.img in 0:00, 1000,00 KBytes per second.");
  EXPECT_EQ(FinishedLine(Texts(), 3LL << 30, "/dev/sdc", milliseconds(3723000), '.'),
            "Finished: 3.00 GBytes written to /dev/sdc in 1:02:03, 844.94 KBytes per second.");
}

// On Linux the clone's closing line says what became of the partition table;
// the texts written for Windows keep telling the user to restart.
TEST(StatedOutcome, CloneClosingLineFollowsThePartitionTable) {
  const MessageTexts linuxTexts = UpdateStrings(MessageCatalogue::Builtin(), LanguageEnglish, "linux");
  AfterWritingReport reread;
  AfterWritingReport notReread;
  notReread.PartitionTableNotReread = Failure{};
  const std::string restart = "To see the cloning result you have to restart the computer.";
  EXPECT_EQ(CloneClosingLine(Texts(), reread), restart);
  EXPECT_EQ(CloneClosingLine(Texts(), notReread), restart);
  EXPECT_NE(CloneClosingLine(linuxTexts, reread).find("without restarting"), std::string::npos);
  EXPECT_NE(CloneClosingLine(linuxTexts, notReread).find("partprobe"), std::string::npos);
}

}  // namespace
}  // namespace drivecopy
