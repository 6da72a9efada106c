// `drivecopy clone` of a whole loop disk onto a larger one, and a clone
// stopped halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "FaultyDisk.h"
#include "JobTestSupport.h"
#include "LoopDevice.h"

namespace drivecopy {
namespace {

using test_support::Ext4SourceDisk;
using test_support::FileBytes;
using test_support::LoopDevice;
using test_support::RunDrivecopy;

TEST(CloneCommand, DiskCloneOntoALargerDiskCopiesTheSourceLengthAndNothingMore) {
  SKIP_WITHOUT_LOOP_DEVICES();
  Ext4SourceDisk source;
  constexpr std::int64_t kDestinationBytes = Ext4SourceDisk::kDiskBytes + (16LL << 20);
  // Other bytes everywhere, so that every byte the clone must write shows.
  LoopDevice destination(kDestinationBytes, test_support::PseudoRandomBytes(kDestinationBytes, 9));
  const auto before = FileBytes(destination.BackingFile(), 0, kDestinationBytes);

  auto run = RunDrivecopy(
      {"clone", source.Loop().DevicePath(), destination.WritablePath(destination.DevicePath()), "--yes"});
  ASSERT_EQ(run.ExitCode, 0) << run;

  const auto after = FileBytes(destination.BackingFile(), 0, kDestinationBytes);
  const auto sourceBytes = FileBytes(source.Loop().BackingFile(), 0, Ext4SourceDisk::kDiskBytes);
  ASSERT_EQ(after.size(), before.size());
  const auto copiedEnd = after.begin() + Ext4SourceDisk::kDiskBytes;
  EXPECT_TRUE(std::equal(after.begin(), copiedEnd, sourceBytes.begin(), sourceBytes.end()));
  EXPECT_TRUE(std::equal(copiedEnd, after.end(), before.begin() + Ext4SourceDisk::kDiskBytes))
      << "bytes past the source's length changed";
}

// A clone stopped halfway says so in its output and its log, after the
// closing line, and names the destination as incomplete.
TEST(CloneCommand, AStoppedCloneSaysItStoppedAndTheDestinationIsIncomplete) {
  SKIP_WITHOUT_FAULTY_DEVICES();
  test_support::ScratchDirectory scratch;
  constexpr std::int64_t kBytes = 8LL << 20;
  // Every read takes 100 ms, so the copy is still running when the stop comes.
  test_support::FaultyDisk source(test_support::PseudoRandomBytes(kBytes, 41), test_support::DiskFaults{{}, -1, 100});
  LoopDevice destination(kBytes);
  std::optional<test_support::BackgroundRun> clone;
  {
    // The clone's log goes to the current folder: the scratch folder, for this run only.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.File(""));
    clone.emplace(std::vector<std::string>{"clone", source.DevicePath(), destination.DevicePath(), "--yes", "--log"});
    std::filesystem::current_path(before);
  }
  ASSERT_TRUE(clone->WaitForOutput("Creating a log file"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  clone->Signal(SIGINT);
  const auto run = clone->Wait();
  ASSERT_EQ(run.ExitCode, 3) << run;
  const std::string stopped = " of 16,384: " + destination.DevicePath() + " is incomplete.";
  EXPECT_NE(run.Out.find(stopped), std::string::npos) << run;

  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.File(""))) {
    if (entry.path().filename().string().starts_with("TALVO_Cloning_Log ")) {
      std::ostringstream text;
      text << std::ifstream(entry.path()).rdbuf();
      log = text.str();
    }
  }
  ASSERT_FALSE(log.empty()) << "no clone log in " << scratch.File("");
  const std::size_t closing = log.find("the cloning result");
  const std::size_t stop = log.find("Stopped at sector ");
  ASSERT_NE(stop, std::string::npos) << log;
  EXPECT_LT(closing, stop) << "the stated stop comes after the closing line\n" << log;
  EXPECT_NE(log.find(stopped), std::string::npos) << log;
}

}  // namespace
}  // namespace drivecopy
