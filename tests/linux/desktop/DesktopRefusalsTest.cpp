// The desktop windows on the real Linux backend refuse a destination too
// small for what would go there before they ask whether to overwrite it:
// a Yes must never be followed by a refusal, and nothing is written.
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest>
#include <fstream>
#include <memory>

#include "../JobTestSupport.h"
#include "../LoopDevice.h"
#include "OffscreenApplication.h"
#include "desktop/application/DesktopWindows.h"
#include "desktop/operations/CloneWindow.h"
#include "desktop/operations/RestoreImageWindow.h"
#include "desktop/shared/DesktopSession.h"
#include "desktop/widgets/LabelButton.h"
#include "disk/DriveLists.h"
#include "gui/support/ScriptedPromptService.h"
#include "jobs/RestoreSetup.h"
#include "platform/linux/LinuxPlatform.h"

namespace drivecopy {
namespace {

using test_support::LoopDevice;
using test_support::PseudoRandomBytes;
using test_support::ScratchDirectory;
using Request = test_support::ScriptedPromptService::Request;

// The physical-drive row of the loop disk `device`.
DriveRow DriveRowOf(Platform& platform, const LoopDevice& device) {
  for (const DriveRow& row : DriveLists(platform).PhysicalDriveRows({}).Rows) {
    if (row.Record.DevicePath == device.DevicePath()) return row;
  }
  ADD_FAILURE() << device.DevicePath() << " is not listed";
  return {};
}

// The one request the run made must be the refusal's error box: no question came first.
void ExpectRefusedWithoutQuestion(const test_support::ScriptedPromptService& prompts) {
  ASSERT_EQ(prompts.Requests().size(), 1u);
  const Request& box = prompts.Requests().front();
  EXPECT_EQ(box.What, Request::Kind::MessageBox) << box.Text.toStdString();
  EXPECT_EQ(box.Title.toStdString(), "Partition to small");
  EXPECT_TRUE(prompts.Unanswered().empty());
}

TEST(DesktopOnLinux, ATooSmallDestinationIsRefusedBeforeAnyQuestion) {
  SKIP_WITHOUT_LOOP_DEVICES();
  test_support::OffscreenApplication();
  ScratchDirectory scratch;
  const auto content = PseudoRandomBytes(8LL << 20, 31);
  LoopDevice source(8LL << 20, content);
  LoopDevice small(4LL << 20);
  const auto smallBefore = test_support::FileBytes(small.BackingFile(), 0, (4LL << 20) + 1);
  const std::string image = scratch.File("eight.raw");
  {
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }

  auto platform = MakeLinuxPlatform();
  {
    SCOPED_TRACE("restore window");
    test_support::ScriptedPromptService prompts;
    DesktopSession session(*platform, prompts);
    DesktopWindows windows(session);
    RestoreImageWindow& restore = windows.RestoreImage();
    auto destination = RestoreDestinationFromRecord(*platform, session.texts, DriveRowOf(*platform, small).Record);
    ASSERT_TRUE(destination.ok());
    restore.DestinationLabel().setText(QString::fromStdString(destination->Description));
    restore.SetRestoreParameters(destination->DevicePath, destination->Range.FirstSector,
                                 destination->Range.EndSector);
    restore.SetImageFileName(QString::fromStdString(image));
    restore.show();
    restore.StartClick();
    ExpectRefusedWithoutQuestion(prompts);
    EXPECT_TRUE(restore.StartLabel().isEnabled());
  }
  {
    SCOPED_TRACE("clone window");
    test_support::ScriptedPromptService prompts;
    DesktopSession session(*platform, prompts);
    DesktopWindows windows(session);
    CloneWindow& clone = windows.Clone();
    for (const LoopDevice* device : {&source, &small}) {
      auto step = clone.Selection().Next(*platform, session.texts, DriveRowOf(*platform, *device));
      ASSERT_TRUE(step.ok());
      clone.ShowSelectionStep(*step);
    }
    clone.show();
    clone.StartClick();
    ExpectRefusedWithoutQuestion(prompts);
  }
  EXPECT_TRUE(test_support::FileBytes(small.BackingFile(), 0, (4LL << 20) + 1) == smallBefore);
}

}  // namespace
}  // namespace drivecopy
