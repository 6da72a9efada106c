#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/RescueMapFile.h"
#include "support/EnglishTexts.h"
#include "support/RegularFilePlatform.h"
#include "support/RescueMapPicture.h"
#include "text/ProgramVersion.h"

#ifdef __linux__
#include "platform/linux/LinuxPlatform.h"
#endif

namespace drivecopy {
namespace {

using test_support::RescueMapPicture;

// 0-100+ 100-103- 103-400+ 400-410* 410-420/ 420-500- 500-1000?
RescueMap SampleMap() {
  RescueMap map(1000);
  map.Mark({0, 400}, AreaState::Finished);
  map.Mark({100, 103}, AreaState::Bad);
  map.Mark({400, 410}, AreaState::NotTrimmed);
  map.Mark({410, 420}, AreaState::NotScraped);
  map.Mark({420, 500}, AreaState::Bad);
  map.Phase = RescuePhase::Scraping;
  map.Pass = 1;
  map.CurrentSector = 412;
  return map;
}

RescueMapIdentity SampleIdentity() {
  return RescueMapIdentity{"/dev/sdb", {2048, 3048}, "/media/backup/disk.img", 0};
}

std::string SampleText() {
  return RescueMapText(SampleMap(), SampleIdentity(), "drivecopy create --map disk.map",
                       "2024-03-01 10:00:00", "2024-03-01 10:05:00");
}

// The text as ddrescue writes it, with our identity, and read back to the
// same map and identity; names with blanks, line breaks and '%' survive.
TEST(RescueMapFile, TextReadsBackAsTheSameMapAndIdentity) {
  const std::string text = SampleText();
  const std::string version = ProgramVersion(test_support::EnglishTexts());
  EXPECT_EQ(text.substr(0, text.find('\n', text.find("# Current time"))),
            "# Mapfile. Created by drivecopy " + version +
                "\n"
                "# Command line: drivecopy create --map disk.map\n"
                "# Start time:   2024-03-01 10:00:00\n"
                "# Current time: 2024-03-01 10:05:00");
  EXPECT_NE(text.find("\n# current_pos  current_status  current_pass\n"
                      "0x00033800     /               1\n"
                      "#      pos        size  status\n"
                      "0x00000000  0x0000C800  +\n"
                      "0x0000C800  0x00000600  -\n"),
            std::string::npos)
      << text;

  struct Case {
    RescuePhase phase;
    int pass;
    std::int64_t currentSector;
    RescueMapIdentity identity;
  };
  const std::vector<Case> cases = {
      {RescuePhase::Copying, 3, 0, SampleIdentity()},
      {RescuePhase::Trimming, 1, 999, {" lead and trail ", {0, 1000}, "C:\\images\\100% disk.img", 5}},
      {RescuePhase::Scraping, 1, 500, {"/mnt/a\nb\r\tc", {1, 1001}, "/tmp/é ü", 4096}},
      {RescuePhase::Finished, 2, 1000, {"%41", {10, 1010}, "", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity.SourcePath);
    RescueMap map = SampleMap();
    map.Phase = c.phase;
    map.Pass = c.pass;
    map.CurrentSector = c.currentSector;
    auto parsed = ParseRescueMap(RescueMapText(map, c.identity, "drivecopy clone\n--map x", "start", "now"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(parsed->Map, map);
    EXPECT_EQ(parsed->Identity, c.identity);
  }
}

// A map in the middle of its scraping pass, as ddrescue 1.27 writes it.
TEST(RescueMapFile, ReadsAMapDdrescueWrote) {
  const char* text =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -d /dev/sdb disk.img disk.map\n"
      "# Start time:   2023-05-02 10:14:31\n"
      "# Current time: 2023-05-02 10:20:07\n"
      "# Scraping failed blocks... (forwards)\n"
      "# current_pos  current_status  current_pass\n"
      "0x00013600     /               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00010000  +\n"
      "0x00010000  0x00003000  -\n"
      "0x00013000  0x00000600  +\n"
      "0x00013600  0x00000A00  /\n"
      "0x00014000  0x00002000  *\n"
      "0x00016000  0x0000A000  ?\n";
  auto parsed = ParseRescueMap(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  EXPECT_EQ(RescueMapPicture(parsed->Map), "0-128+ 128-152- 152-155+ 155-160/ 160-176* 176-256?");
  EXPECT_EQ(parsed->Map.Phase, RescuePhase::Scraping);
  EXPECT_EQ(parsed->Map.Pass, 1);
  EXPECT_EQ(parsed->Map.CurrentSector, 155);
  EXPECT_EQ(parsed->Identity, std::nullopt);
}

// What ddrescue reads, we read: line ends, blanks, numbers in its forms, a
// status line without pass, and the statuses of its modes we have no pass for.
TEST(RescueMapFile, ReadsTheFormsDdrescueAccepts) {
  struct Case {
    const char* name;
    const char* text;
    const char* picture;
    RescuePhase phase;
    int pass;
    std::int64_t currentSector;
  };
  const std::vector<Case> cases = {
      {"Windows line ends, blanks, empty lines",
       "# header\r\n  0x400 ? 2 \r\n\r\n\t0x0\t0x400  +\r\n0x400 0x200 -", "0-2+ 2-3-", RescuePhase::Copying,
       2, 2},
      {"decimal, octal and small hex digits", "0 * 1\n0 1024 +\n1024 01000 -\n0x600 0xa00 ?\n",
       "0-2+ 2-3- 3-8?", RescuePhase::Trimming, 1, 0},
      {"no pass, comments between areas", "0x0 +\n0x0 0x200 +\n# note\n0x200 0x200 -\n", "0-1+ 1-2-",
       RescuePhase::Finished, 1, 0},
      {"neighbours of one state", "0x0 ? 1\n0x0 0x200 +\n0x200 0x200 +\n0x400 0x200 ?\n", "0-2+ 2-3?",
       RescuePhase::Copying, 1, 0},
      {"a position inside a sector", "0x3FF ? 1\n0x0 0x400 ?\n", "0-2?", RescuePhase::Copying, 1, 1},
      {"past the end", "0x10000 / 1\n0x0 0x400 ?\n", "0-2?", RescuePhase::Scraping, 1, 2},
      {"retrying bad sectors starts over", "0x200 - 3\n0x0 0x400 -\n", "0-2-", RescuePhase::Copying, 1, 0},
      {"filling starts over", "0x200 F 1\n0x0 0x400 +\n", "0-2+", RescuePhase::Copying, 1, 0},
      {"generating starts over", "0x200 G 1\n0x0 0x400 ?\n", "0-2?", RescuePhase::Copying, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseRescueMap(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(RescueMapPicture(parsed->Map), c.picture);
    EXPECT_EQ(parsed->Map.Phase, c.phase);
    EXPECT_EQ(parsed->Map.Pass, c.pass);
    EXPECT_EQ(parsed->Map.CurrentSector, c.currentSector);
  }
}

TEST(RescueMapFile, RefusesABrokenMapNamingTheLineAndTheFault) {
  const std::string identity =
      "# drivecopy source: /dev/sdb\n# drivecopy source sectors: first 0, count 1\n"
      "# drivecopy destination: /x.img\n# drivecopy destination first sector: 0\n";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"only comments", "# Mapfile\n\n", "the map has no status line"},
      {"no areas", "0x0 ? 1\n# pos size status\n", "the map lists no areas"},
      {"not a map at all",
       "\x7F"
       "ELF\x02\x01\x01\n",
       "line 1: expected the status line"},
      {"unknown rescue status", "0x0 X 1\n0x0 0x200 +\n", "line 1: \"X\" is not a status of a rescue"},
      {"pass 0", "0x0 ? 0\n0x0 0x200 +\n", "line 1: the pass \"0\" is not a number from 1 up"},
      {"pass not a number", "0x0 ? one\n0x0 0x200 +\n", "line 1: the pass \"one\""},
      {"unknown area status", "0x0 ? 1\n0x0 0x200 F\n", "line 2: \"F\" is not the status of an area"},
      {"a field too many", "0x0 ? 1\n0x0 0x200 + x\n",
       "line 2: expected an area \"pos size status\", found 4"},
      {"part of a sector", "0x0 ? 1\n0x0 0x1388 +\n",
       "line 2: the area at byte 0x0 of 0x1388 bytes is not a whole number of 512-byte sectors"},
      {"not starting at 0", "0x0 ? 1\n0x200 0x200 +\n",
       "line 2: the first area begins at byte 0x200, not at 0: the map does not cover the start of the copy"},
      {"a gap", "0x0 ? 1\n0x0 0x200 +\n0x400 0x200 -\n",
       "line 3: the area begins at byte 0x400 but the one before ends at byte 0x200"},
      {"an overlap", "0x0 ? 1\n0x0 0x400 +\n0x200 0x200 -\n",
       "line 3: the area begins at byte 0x200 but the one before ends at byte 0x400"},
      {"size 0", "0x0 ? 1\n0x0 0x200 +\n0x200 0x0 -\n", "line 3: the area at byte 0x200 is empty (size 0)"},
      {"not a number", "0x0 ? 1\n0x0 0xZZ +\n", "line 2: the area's size \"0xZZ\" is not a number"},
      {"a sign", "0x0 ? 1\n0x0 -512 +\n", "line 2: the area's size \"-512\" is not a number"},
      {"a position beyond 64 bits", "0x10000000000000000 ? 1\n0x0 0x200 +\n",
       "line 1: the current position \"0x10000000000000000\" is too large"},
      {"an end beyond 64 bits", "0x0 ? 1\n0x0 0x7FFFFFFFFFFFFE00 +\n0x7FFFFFFFFFFFFE00 0x200 -\n",
       "line 3: the area at byte 0x7FFFFFFFFFFFFE00 ends beyond the largest position"},
      {"a line without end", "0x0 ? 1\n" + std::string(70000, 'x'),
       "line 2: the line is longer than 65536 bytes"},
      {"half an identity", "# drivecopy source: /dev/sdb\n0x0 ? 1\n0x0 0x200 +\n",
       "the map names only part of its source and destination"},
      {"an identity twice", identity + "# drivecopy source: /dev/sdc\n0x0 ? 1\n0x0 0x200 +\n",
       "line 5: the map names its source twice"},
      {"a damaged name", "# drivecopy source: /dev/sd%G1\n", "line 1: the source's name is damaged"},
      {"damaged source sectors", "# drivecopy source sectors: first 0 count 1\n",
       "line 1: the source's sectors are not \"first N, count N\""},
      {"a source of another size", identity + "0x0 ? 1\n0x0 0x400 +\n",
       "the map covers 2 sectors but names a source of 1 sectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseRescueMap(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().text.find(c.reason), std::string::npos) << parsed.error().text;
  }
}

// A platform on ordinary files whose new files or renames can be made to fail.
class FailingFilePlatform : public test_support::RegularFilePlatform {
 public:
  bool failWrites = false;
  bool failRename = false;

  Outcome<std::unique_ptr<DeviceHandle>> Open(const std::string& path, OpenMode mode) override {
    auto opened = RegularFilePlatform::Open(path, mode);
    if (!opened || !failWrites || mode != OpenMode::CreateAlways) return opened;
    return std::unique_ptr<DeviceHandle>(std::make_unique<FullDisk>(std::move(*opened)));
  }
  Outcome<void> RenameOver(const std::string& from, const std::string& to) override {
    if (failRename) return Failure::OfSystemCall(5, "Input/output error");
    return RegularFilePlatform::RenameOver(from, to);
  }

 private:
  // Takes the first bytes, then runs out of room.
  struct FullDisk : DeviceHandle {
    explicit FullDisk(std::unique_ptr<DeviceHandle> file) : file(std::move(file)) {}
    Outcome<void> Seek(std::int64_t offset) override { return file->Seek(offset); }
    Outcome<std::size_t> Read(std::span<std::byte> buffer) override { return file->Read(buffer); }
    Outcome<std::size_t> Write(std::span<const std::byte> data) override {
      (void)file->Write(data.first(data.size() / 2));
      return Failure::OfSystemCall(28, "No space left on device", FailureKind::NoSpace);
    }
    Outcome<void> Flush() override { return file->Flush(); }
    Outcome<std::int64_t> Size() override { return file->Size(); }
    std::optional<PARTITION_INFORMATION> QueryPartitionInfo() override { return std::nullopt; }
    std::optional<DISK_GEOMETRY> QueryGeometry() override { return std::nullopt; }
    std::optional<DRIVE_LAYOUT_INFORMATION> QueryLayout() override { return std::nullopt; }
    std::unique_ptr<DeviceHandle> file;
  };
};

class RescueMapFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("drivecopy-map-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory_);
    path_ = (directory_ / "disk.map").string();
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Contents(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
  }
  void Store(const std::string& path, const std::string& contents) const {
    std::ofstream(path, std::ios::binary) << contents;
  }

  std::filesystem::path directory_;
  std::string path_;
  FailingFilePlatform platform_;
};

TEST_F(RescueMapFileOnDisk, SavedMapLoadsBackAndReplacesTheOldOne) {
  auto missing = LoadRescueMap(platform_, path_);
  ASSERT_TRUE(missing.ok()) << missing.error().text;
  EXPECT_EQ(*missing, std::nullopt);

  ASSERT_TRUE(SaveRescueMap(platform_, path_, "0x0 ? 1\n0x0 0x200 ?\n").ok());
  ASSERT_TRUE(SaveRescueMap(platform_, path_, SampleText()).ok());
  EXPECT_EQ(Contents(path_), SampleText());
  EXPECT_FALSE(std::filesystem::exists(path_ + ".drivecopy-new"));

  auto loaded = LoadRescueMap(platform_, path_);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  ASSERT_TRUE(loaded->has_value());
  EXPECT_EQ((*loaded)->Map, SampleMap());
  EXPECT_EQ((*loaded)->Identity, SampleIdentity());
}

// A save that fails part way leaves the old map as it was and says why.
TEST_F(RescueMapFileOnDisk, FailedSaveLeavesTheOldMapWhole) {
  const std::string old = "0x0 ? 1\n0x0 0x200 ?\n";
  Store(path_, old);

  platform_.failWrites = true;
  auto full = SaveRescueMap(platform_, path_, SampleText());
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error().kind, FailureKind::NoSpace);
  EXPECT_NE(full.error().text.find(path_ + ".drivecopy-new: No space left on device"), std::string::npos)
      << full.error().text;
  EXPECT_EQ(Contents(path_), old);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".drivecopy-new"));

  platform_.failWrites = false;
  platform_.failRename = true;
  auto notRenamed = SaveRescueMap(platform_, path_, SampleText());
  ASSERT_FALSE(notRenamed.ok());
  EXPECT_NE(notRenamed.error().text.find("Cannot replace the map file " + path_), std::string::npos);
  EXPECT_EQ(Contents(path_), old);
}

TEST_F(RescueMapFileOnDisk, ReadsLargeMapsAndRefusesFilesThatAreNoMap) {
  Store(path_, "0x0 ? 1\n0x0 0x200 +\n0x400 0x200 -\n");
  auto gap = LoadRescueMap(platform_, path_);
  ASSERT_FALSE(gap.ok());
  EXPECT_EQ(gap.error().text.find("Cannot use the map file " + path_ + ": line 3: the area begins"), 0u)
      << gap.error().text;

  // A disk image given as the map by mistake: refused by its size, unread.
  std::ofstream(path_, std::ios::binary | std::ios::trunc).put('x');
  std::filesystem::resize_file(path_, MaxRescueMapFileBytes + 1);
  auto large = LoadRescueMap(platform_, path_);
  ASSERT_FALSE(large.ok());
  EXPECT_NE(large.error().text.find("larger than 1024 MiB"), std::string::npos) << large.error().text;

  // Lines split across the reads of a large file are read whole.
  RescueMap many(120'000);
  for (std::int64_t sector = 0; sector < many.Sectors(); sector += 2)
    many.Mark({sector, sector + 1}, AreaState::Bad);
  Store(path_, RescueMapText(many, {"/dev/sdb", {0, 120'000}, "/x.img", 0}, "", "", ""));
  ASSERT_GT(std::filesystem::file_size(path_), 2u << 20);
  auto loaded = LoadRescueMap(platform_, path_);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ((*loaded)->Map, many);
}

// ddrescue's own tool reads our map with the same totals: the map is one a
// user can look at with the tools made for it.
TEST_F(RescueMapFileOnDisk, DdrescuelogReadsTheSameTotals) {
#ifndef __linux__
  GTEST_SKIP() << "ddrescuelog is run on Linux only";
#else
  if (std::system("ddrescuelog --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ddrescuelog is not installed";
  const std::unique_ptr<Platform> linuxPlatform = MakeLinuxPlatform();
  const RescueMap map = SampleMap();
  ASSERT_TRUE(SaveRescueMap(*linuxPlatform, path_, SampleText()).ok());

  const auto run = [](const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    for (std::size_t count; (count = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, count);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
  };
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  // -l lists the number of each sector of the given states, one a line.
  EXPECT_EQ(lines(run("ddrescuelog -l+ '" + path_ + "'")), map.SectorsIn(AreaState::Finished));
  EXPECT_EQ(lines(run("ddrescuelog -l- '" + path_ + "'")), map.SectorsIn(AreaState::Bad));
  EXPECT_EQ(lines(run("ddrescuelog '-l?*/' '" + path_ + "'")), map.SectorsIn(AreaState::NotTried) +
                                                                   map.SectorsIn(AreaState::NotTrimmed) +
                                                                   map.SectorsIn(AreaState::NotScraped));

  const std::string status = run("ddrescuelog -t '" + path_ + "'");
  const auto areasOf = [&](const std::string& label) {
    const std::size_t at = status.find(label);
    if (at == std::string::npos) return -1;
    return std::stoi(status.substr(status.find(" in ", at) + 4));
  };
  EXPECT_EQ(areasOf("rescued:"), static_cast<int>(map.InState(AreaState::Finished).Ranges().size()))
      << status;
  EXPECT_EQ(areasOf("bad-sector:"), static_cast<int>(map.InState(AreaState::Bad).Ranges().size())) << status;
  EXPECT_NE(status.find("current status: scraping"), std::string::npos) << status;
#endif
}

}  // namespace
}  // namespace drivecopy
