#include <gtest/gtest.h>

#include "cli/TypedCommandLine.h"

namespace drivecopy {
namespace {

// A log's first line gives the command so that it can be run again as it stands.
TEST(TypedCommandLine, QuotesOnlyWhatAShellWouldSplitOrExpand) {
  EXPECT_EQ(TypedCommandLine({"drivecopy", "clone", "/dev/sdb", "/dev/sdc", "--log", "--yes"}),
            "drivecopy clone /dev/sdb /dev/sdc --log --yes");
  EXPECT_EQ(TypedCommandLine({"drivecopy", "create", "\\\\.\\PhysicalDrive0#1", "/mnt/my images/x.img"}),
            "drivecopy create '\\\\.\\PhysicalDrive0#1' '/mnt/my images/x.img'");
  EXPECT_EQ(TypedCommandLine({"drivecopy", "restore", "it's.img", "", "--log=/tmp/r.log"}),
            "drivecopy restore 'it'\\''s.img' '' --log=/tmp/r.log");
  EXPECT_EQ(TypedCommandLine({"drivecopy", "create", "/dev/sdb", "/tmp/Größe.img"}),
            "drivecopy create /dev/sdb /tmp/Größe.img");
}

}  // namespace
}  // namespace drivecopy
