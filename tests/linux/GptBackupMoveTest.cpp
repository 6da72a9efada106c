// A whole GPT disk cloned, or restored from its image, onto a larger disk:
// the backup table goes to the end of the larger disk, the partitions' data
// stays, and the logs are plain text that grep reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "JobTestSupport.h"
#include "LoopDevice.h"

namespace drivecopy {
namespace {

using test_support::FileBytes;
using test_support::LoopDevice;
using test_support::RunCommand;
using test_support::RunDrivecopy;
using test_support::ScratchDirectory;
using test_support::ShellQuoted;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t SourceBytes = 64 * MiB;
constexpr std::int64_t DestinationBytes = 96 * MiB;
// Two partitions, in 512-byte sectors: 2048 + 40960, 43008 up to the table's end.
constexpr std::int64_t FirstStart = 2048, FirstSectors = 40960, SecondStart = 43008, SecondSectors = 86016;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What sfdisk says of the table, warnings included (its exit status is 0
// even when it finds the backup in the wrong place).
std::string TableCheck(const std::string& device) {
  return RunCommand("sfdisk --verify " + ShellQuoted(device) + " 2>&1").Output;
}

void ExpectPartitionsCopied(const LoopDevice& source, const LoopDevice& destination) {
  for (const auto& [start, sectors] : {std::pair{FirstStart, FirstSectors}, std::pair{SecondStart, SecondSectors}}) {
    EXPECT_TRUE(FileBytes(source.BackingFile(), start * 512, sectors * 512) ==
                FileBytes(destination.BackingFile(), start * 512, sectors * 512))
        << "partition at sector " << start << " differs";
  }
}

TEST(GptBackupMove, CloneAndRestoreOntoALargerDiskPutTheBackupTableAtItsEnd) {
  SKIP_WITHOUT_LOOP_DEVICES();
  LoopDevice source(SourceBytes, test_support::PseudoRandomBytes(SourceBytes, 5));
  source.WritePartitionTable("label: gpt\n2048,40960\n43008,\n", {1, 2});
  ScratchDirectory scratch;
  const std::string image = scratch.File("disk.img");
  // The create log, as a second create of the same image finds it.
  const std::string createLog = image + ".log";
  for (int run = 0; run < 2; ++run) {
    const auto created = RunDrivecopy({"create", source.DevicePath(), image, "--yes", "--log"});
    ASSERT_EQ(created.ExitCode, 0) << created;
  }

  struct Case {
    const char* Name;
    std::vector<std::string> Command;  // the destination is added at its place
  } cases[] = {
      {"clone", {"clone", source.DevicePath()}},
      {"restore", {"restore", image}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    LoopDevice destination(DestinationBytes, test_support::PseudoRandomBytes(DestinationBytes, 6));
    std::vector<std::string> command = c.Command;
    command.push_back(destination.WritablePath(destination.DevicePath()));
    const std::string log = scratch.File(std::string(c.Name) + ".log");
    command.insert(command.end(), {"--yes", "--log"});
    // The clone log lies in the current folder; a restore's may be named.
    if (std::string(c.Name) == "restore") command.back() = "--log=" + log;
    const auto run = RunDrivecopy(command, {"env", "--chdir=" + scratch.File("")});
    ASSERT_EQ(run.ExitCode, 0) << run;
    EXPECT_NE(run.Out.find("was moved to the end of the disk"), std::string::npos) << run;

    const std::string check = TableCheck(destination.DevicePath());
    EXPECT_EQ(check.find("backup GPT"), std::string::npos) << check;
    EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    // The primary header's last usable sector follows: the gained space can be used.
    const std::string dump = RunCommand("sfdisk --dump " + ShellQuoted(destination.DevicePath())).Output;
    EXPECT_NE(dump.find("last-lba: " + std::to_string(DestinationBytes / 512 - 34)), std::string::npos) << dump;
    ExpectPartitionsCopied(source, destination);
  }

  // Logs on Linux are UTF-8 with LF: grep finds their lines.
  std::string cloneLog;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.File(""))) {
    if (entry.path().filename().string().starts_with("TALVO_Cloning_Log ")) cloneLog = entry.path().string();
  }
  struct LogCase {
    std::string Path;
    const char* Line;
  } logs[] = {
      {createLog, "Ready"},
      {image + ".2.log", "Ready"},
      {cloneLog, "The system has read the destination anew (a whole drive's partition table too): the cloning "
                 "result can be used without restarting the computer."},
      {scratch.File("restore.log"), "Starting..."},
  };
  for (const LogCase& l : logs) {
    const auto found = RunCommand("grep -c -x -F " + ShellQuoted(l.Line) + " " + ShellQuoted(l.Path));
    EXPECT_EQ(found.Output, "1\n") << l.Path;
    // Every run ends with its stated outcome, and grep finds it.
    const auto outcome = RunCommand("grep -c '^Finished: ' " + ShellQuoted(l.Path));
    EXPECT_EQ(outcome.Output, "1\n") << l.Path;
    const std::string text = FileText(l.Path);
    EXPECT_TRUE(text.starts_with("TALVO Drive Cloning 1.1, ")) << l.Path << ":\n" << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << l.Path;
  }
  // The first line gives the command as typed.
  EXPECT_NE(FileText(createLog).find(" create " + source.DevicePath() + " "), std::string::npos);
}

}  // namespace
}  // namespace drivecopy
