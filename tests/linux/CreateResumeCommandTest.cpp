// `drivecopy create … --resume` on a slow loop disk: a headed image that a
// kill or a Ctrl-C cut short is continued from its last complete block, and
// ends byte for byte as the image one uninterrupted run writes.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FaultyDisk.h"
#include "JobTestSupport.h"
#include "LoopDevice.h"

namespace drivecopy {
namespace {

namespace fs = std::filesystem;
using test_support::BackgroundRun;
using test_support::FaultyDisk;
using test_support::FileBytes;
using test_support::ProgramRun;
using test_support::RunDrivecopy;
using test_support::ScratchDirectory;

// More than two of the create's 32 MB output batches, so that a run cut
// short has written some and left some; a tail of single sectors after the
// whole blocks.
constexpr std::int64_t kDiskBytes = (80LL << 20) + 37 * 512;
constexpr std::int64_t kDiskSectors = kDiskBytes / 512;
static_assert(kDiskSectors == 163877);  // "163,877" in the memo

std::vector<std::byte> DiskContent() {
  auto content = test_support::PseudoRandomBytes(kDiskBytes, 41);
  // Runs of zeros, so that blocks compress to different sizes.
  for (std::int64_t at = 0; at + (1LL << 20) <= kDiskBytes; at += 3LL << 20)
    std::fill_n(content.begin() + at, 1LL << 20, std::byte{0});
  content[510] = content[511] = std::byte{0};  // no partition table: a plain drive
  return content;
}

std::vector<std::byte> WholeFile(const std::string& path) {
  return FileBytes(path, 0, static_cast<std::int64_t>(fs::file_size(path)) + 1);
}

void WriteBytes(const std::string& path, const std::vector<std::byte>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::int64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// Waits until the file at `path` is larger than `bytes` (a batch reached it).
bool GrowsPast(const std::string& path, std::int64_t bytes, int seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (SizeOf(path) > bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<std::string> Create(const FaultyDisk& disk, const std::string& image, bool resume) {
  std::vector<std::string> words{"create", disk.DevicePath(), image, "--compression", "low", "--yes"};
  if (resume) words.push_back("--resume");
  return words;
}

// The sector a resumed run went on from, as its memo says.
std::int64_t ContinuedFrom(const ProgramRun& run, const std::string& image) {
  const std::string mark = "Continuing " + image + " from sector ";
  const auto at = run.Out.find(mark);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (auto c = run.Out.begin() + static_cast<std::ptrdiff_t>(at + mark.size()); c != run.Out.end(); ++c) {
    if (*c == ',') continue;
    if (*c < '0' || *c > '9') break;
    digits += *c;
  }
  return digits.empty() ? -1 : std::stoll(digits);
}

class CreateResume : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = test_support::FaultyDevicesUnavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    content_ = DiskContent();
    // Each read of the disk waits, so that a run can be cut short half-way.
    test_support::DiskFaults faults;
    faults.ReadDelayMs = 60;
    disk_ = std::make_unique<FaultyDisk>(content_, faults);
    reference_ = scratch_.File("uninterrupted.img");
    const ProgramRun made = RunDrivecopy(Create(*disk_, reference_, false));
    ASSERT_EQ(made.ExitCode, 0) << made;
  }

  // The image is the uninterrupted one, byte for byte, and sound.
  void ExpectTheUninterruptedImage(const std::string& image) {
    EXPECT_TRUE(WholeFile(image) == WholeFile(reference_)) << image << " differs from " << reference_;
    EXPECT_FALSE(fs::exists(image + ".drivecopy-partial"));
    const ProgramRun verified = RunDrivecopy({"info", image, "--verify"});
    EXPECT_EQ(verified.ExitCode, 0) << verified;
  }

  std::vector<std::byte> content_;
  ScratchDirectory scratch_;
  std::unique_ptr<FaultyDisk> disk_;
  std::string reference_;
};

// A kill part way leaves the temporary file with the blocks written so far,
// the last perhaps cut off. Resumed as it is, with its last block torn, or
// with garbage after it, the image ends as the uninterrupted one, and a
// restore of it gives back the disk.
TEST_F(CreateResume, AKilledRunIsContinuedFromItsLastCompleteBlock) {
  const std::string killed = scratch_.File("killed.img");
  {
    BackgroundRun create(Create(*disk_, killed, false));
    ASSERT_TRUE(GrowsPast(killed + ".drivecopy-partial", 1LL << 20)) << create.Wait();
    create.Signal(SIGKILL);
    create.Wait();
  }
  ASSERT_FALSE(fs::exists(killed));
  const auto left = WholeFile(killed + ".drivecopy-partial");
  ASSERT_LT(left.size(), fs::file_size(reference_)) << "the kill came too late";
  // Block offsets are those of the uninterrupted image up to where the kill
  // came; block 20 lies well before it.
  const std::int64_t block20 = test_support::HeadedImageBlockOffset(reference_, 20);
  ASSERT_LT(block20 + 300, static_cast<std::int64_t>(left.size())) << "the kill came too early";
  std::vector<std::byte> cutShort(left.begin(), left.begin() + block20 - 5);
  std::vector<std::byte> garbage(left.begin(), left.begin() + block20);
  const auto noise = test_support::PseudoRandomBytes(300, 42);
  garbage.insert(garbage.end(), noise.begin(), noise.end());
  struct Case {
    const char* Name;
    std::vector<std::byte> Partial;
    std::int64_t ContinuedFrom;  // -1: wherever the kill left the last complete block
    const char* CutOff;          // the memo's words for what was removed; "" for nothing
  };
  const Case cases[] = {
      {"as-killed.img", left, -1, ""},
      {"last-block-cut-short.img", cutShort, 19 * 128, "held no complete block and were removed (block 19 "},
      {"garbage-after-last-block.img", garbage, 20 * 128, "The last 300 bytes of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string image = scratch_.File(c.Name);
    WriteBytes(image + ".drivecopy-partial", c.Partial);
    const ProgramRun resumed = RunDrivecopy(Create(*disk_, image, true));
    ASSERT_EQ(resumed.ExitCode, 0) << resumed;
    const std::int64_t from = ContinuedFrom(resumed, image);
    if (c.ContinuedFrom >= 0) {
      EXPECT_EQ(from, c.ContinuedFrom) << resumed;
    } else {
      EXPECT_GE(from, 20 * 128) << resumed;
      EXPECT_LT(from, kDiskSectors) << resumed;
    }
    EXPECT_NE(resumed.Out.find(c.CutOff), std::string::npos) << resumed;
    ExpectTheUninterruptedImage(image);
  }

  test_support::LoopDevice destination(kDiskBytes);
  const ProgramRun restored =
      RunDrivecopy({"restore", scratch_.File("as-killed.img"),
                    destination.WritablePath(destination.DevicePath()), "--verify", "--yes"});
  ASSERT_EQ(restored.ExitCode, 0) << restored;
  EXPECT_TRUE(FileBytes(destination.DevicePath(), 0, kDiskBytes + 1) == content_);
}

// Ctrl-C keeps a complete, shorter image. Resuming it moves it to the
// temporary name while it is written: a second resume meanwhile is refused,
// a kill then leaves it resumable there, and the next resume completes it.
TEST_F(CreateResume, AStoppedImageIsContinuedAndStaysResumableWhenKilledAgain) {
  const std::string image = scratch_.File("stopped.img");
  const std::string partial = image + ".drivecopy-partial";
  {
    BackgroundRun create(Create(*disk_, image, false));
    ASSERT_TRUE(GrowsPast(partial, 1LL << 20)) << create.Wait();
    create.Signal(SIGINT);
    const ProgramRun stopped = create.Wait();
    ASSERT_EQ(stopped.ExitCode, 3) << stopped;
  }
  ASSERT_TRUE(fs::exists(image));
  const std::int64_t stoppedBytes = SizeOf(image);
  ASSERT_LT(stoppedBytes, SizeOf(reference_)) << "the stop came too late";
  {
    BackgroundRun resume(Create(*disk_, image, true));
    ASSERT_TRUE(resume.WaitForOutput("Continuing " + image + " from sector ")) << resume.Wait();
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(fs::exists(partial));

    const ProgramRun second = RunDrivecopy(Create(*disk_, image, true));
    EXPECT_EQ(second.ExitCode, 1) << second;
    EXPECT_NE(second.Err.find("in use"), std::string::npos) << second;

    if (GrowsPast(partial, stoppedBytes + (1LL << 20), 30)) {
      resume.Signal(SIGKILL);
      resume.Wait();
      EXPECT_FALSE(fs::exists(image));
      ASSERT_TRUE(fs::exists(partial));
    } else {
      ADD_FAILURE() << "the resumed run wrote nothing more before its end\n" << resume.Wait();
    }
  }
  const ProgramRun resumed = RunDrivecopy(Create(*disk_, image, true));
  ASSERT_EQ(resumed.ExitCode, 0) << resumed;
  EXPECT_GT(ContinuedFrom(resumed, image), 0) << resumed;
  ExpectTheUninterruptedImage(image);
}

// What cannot be continued is refused before anything is written, saying
// why, and every file there stays as it was; a complete image is left alone.
TEST_F(CreateResume, WhatCannotBeContinuedIsRefusedAndLeftAsItWas) {
  test_support::LoopDevice otherDisk(4LL << 20, test_support::PseudoRandomBytes(4LL << 20, 43));
  const std::string other = scratch_.File("other.img");
  ASSERT_EQ(RunDrivecopy({"create", otherDisk.DevicePath(), other, "--compression", "low", "--yes"}).ExitCode,
            0);
  const std::string raw = scratch_.File("raw.img");
  WriteBytes(raw, test_support::PseudoRandomBytes(1LL << 20, 44));
  const std::string otherPartial = scratch_.File("otherpartial.img");
  fs::copy_file(other, otherPartial + ".drivecopy-partial");

  struct Case {
    std::string Image;
    int ExitCode;
    std::string Says;
  };
  const Case cases[] = {
      {scratch_.File("none.img"), 1, "There is no image to continue"},
      {raw, 1, "is a raw image"},
      {other, 1,
       "is not an image of " + disk_->DevicePath() + " as chosen now: SectorCount 8192 in the image, " +
           std::to_string(kDiskSectors) + " now"},
      {otherPartial, 1, "otherpartial.img.drivecopy-partial is not an image of"},
      {reference_, 0, "is complete already: it holds all 163,877 sectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Image);
    const std::string partial = c.Image + ".drivecopy-partial";
    const bool hadImage = fs::exists(c.Image);
    const bool hadPartial = fs::exists(partial);
    const auto imageBefore = hadImage ? WholeFile(c.Image) : std::vector<std::byte>{};
    const auto partialBefore = hadPartial ? WholeFile(partial) : std::vector<std::byte>{};
    const ProgramRun run = RunDrivecopy(Create(*disk_, c.Image, true));
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run;
    EXPECT_NE((run.Err + run.Out).find(c.Says), std::string::npos) << run;
    if (c.ExitCode != 0) EXPECT_NE(run.Err.find("without --resume"), std::string::npos) << run;
    EXPECT_EQ(fs::exists(c.Image), hadImage);
    if (hadImage) EXPECT_TRUE(WholeFile(c.Image) == imageBefore);
    EXPECT_EQ(fs::exists(partial), hadPartial);
    if (hadPartial) EXPECT_TRUE(WholeFile(partial) == partialBefore);
  }

  // Wrong usage: a raw image and a run that writes nothing cannot go on.
  const std::vector<std::vector<std::string>> usages = {
      {"create", disk_->DevicePath(), raw, "--resume", "--yes"},
      {"create", disk_->DevicePath(), other, "--compression", "low", "--resume", "--virtual"},
  };
  for (const auto& words : usages) EXPECT_EQ(RunDrivecopy(words).ExitCode, 2) << words.back();
}

// A write that fails while an image is continued (its file system runs
// full) keeps what the file held, for a later --resume where there is room;
// a new image's failed write deletes what it wrote, but here that would
// throw away the earlier run's blocks too.
TEST(CreateResumeOnAFullVolume, AFailedWriteKeepsTheImageToBeContinuedElsewhere) {
  SKIP_WITHOUT_LOOP_DEVICES();
  test_support::LoopDevice target(8LL << 20);
  target.WritePartitionTable(test_support::OnePartitionTable(2048, 12288), {1});
  target.MakeFileSystem(1, "mkfs.ext2 -q -F -b 1024 -m 0");
  const std::string mountPoint = target.Mount(1, "ext2");
  test_support::LoopDevice source(16LL << 20, test_support::PseudoRandomBytes(16LL << 20, 45));
  ScratchDirectory scratch;
  const std::string whole = scratch.File("whole.img");
  ASSERT_EQ(RunDrivecopy({"create", source.DevicePath(), whole, "--compression", "low", "--yes"}).ExitCode,
            0);
  // What a killed run left: the header, the list and 16 blocks.
  const auto kept = FileBytes(whole, 0, test_support::HeadedImageBlockOffset(whole, 16));
  const std::string image = mountPoint + "/x.img";
  const std::string partial = image + ".drivecopy-partial";
  WriteBytes(partial, kept);

  const ProgramRun full =
      RunDrivecopy({"create", source.DevicePath(), image, "--compression", "low", "--resume", "--yes"});
  EXPECT_EQ(full.ExitCode, 1) << full;
  EXPECT_NE(full.Err.find("No space left on device"), std::string::npos) << full;
  EXPECT_NE(full.Out.find("is kept as " + partial + ", to be continued with --resume"), std::string::npos)
      << full;
  EXPECT_FALSE(fs::exists(image));
  ASSERT_TRUE(fs::exists(partial));
  // Its blocks are there as before (the header now says it is being written).
  const auto left = WholeFile(partial);
  ASSERT_GE(left.size(), kept.size());
  EXPECT_TRUE(std::equal(kept.begin() + 65, kept.end(), left.begin() + 65));

  const std::string moved = scratch.File("x.img");
  fs::copy_file(partial, moved + ".drivecopy-partial");
  const ProgramRun resumed =
      RunDrivecopy({"create", source.DevicePath(), moved, "--compression", "low", "--resume", "--yes"});
  ASSERT_EQ(resumed.ExitCode, 0) << resumed;
  // The blocks the failed run wrote whole before the volume was full count too.
  EXPECT_GE(ContinuedFrom(resumed, moved), 2048) << resumed;
  EXPECT_TRUE(WholeFile(moved) == WholeFile(whole));
}

}  // namespace
}  // namespace drivecopy
