#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "desktop/operations/OperationWindow.h"
#include "jobs/RestoreImageJob.h"

class QCheckBox;
class QLabel;

namespace drivecopy {

class GradientProgressBar;

// The restore-image window: the destination, one progress bar and the memo
// of the runs. Created once, hidden; the restore set-up writes the
// destination description into DestinationLabel, calls SetRestoreParameters,
// gives it the image file name and shows it. While it is shown the main
// window is hidden and disabled; closing it brings the main window back.
// Its memo is never cleared, so lines of earlier runs stay.
//
// It names the image being restored and shows, while a run goes on, the bytes
// remaining, the speed and the time left, as the create and clone windows do.
//
// Start runs the restore job (it asks the overwrite question first). A
// finished or stopped run closes the window; a run that left unwritable
// sectors keeps it open so that their memo lines stay in view; a run that was
// refused, or failed before writing, keeps it open and usable. With "Verify
// after writing" ticked (the box is cleared whenever the window is shown) a
// finished run is read back and compared with the image on the same progress
// bar, and the window stays open so that the verification's result stays in
// view. A window left open after a run that wrote offers no second Start
// (the destination has been written: the next restore starts from the main
// window), and its Abort label reads as a close label then.
//
// Every run that went past its question hands its memo lines to the main
// window (runEnded), which keeps them on the restore page and lists the drives
// anew, since the destination's content has changed.
class RestoreImageWindow : public OperationWindow {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 425;
  static constexpr int ClientHeight = 393;

  RestoreImageWindow(DesktopSession& session, QWidget& mainWindow);

  // --- job parameters, given by the set-up before the window is shown ---
  void SetRestoreParameters(const std::string& devicePath, std::int64_t firstSector, std::int64_t endSector);
  void SetImageFileName(const QString& imageFileName) { imageFileName_ = imageFileName; }
  const QString& ImageFileName() const { return imageFileName_; }
  const std::string& DevicePath() const { return devicePath_; }
  std::int64_t FirstSector() const { return firstSector_; }
  std::int64_t EndSector() const { return endSector_; }
  // The destination description, also named in the overwrite question.
  QLabel& DestinationLabel() { return *destinationLabel_; }

  // Everything a run needs, as the window holds it now.
  RestoreImageParameters JobParameters() const;

  // --- what a running job uses ---
  GradientProgressBar& ProgressBar() { return *progressBar_; }
  QLabel& BytesRemainingLabel() { return *bytesRemainingValue_; }
  // Speed and time left of a running job, beside the bytes remaining; empty when idle.
  QLabel& SpeedLabel() { return *speedLabel_; }
  // The image being restored ("Image file: <path>", elided in the middle when long).
  QLabel& ImageLabel() { return *imageLabel_; }

 signals:
  // The lines a run that went past its question added to the memo (its
  // outcome last), and the device path it wrote to.
  void runEnded(const QString& runLines, const QString& devicePath);

 protected:
  void PrepareOwnControls() override;
  void BeginRun() override;
  JobWindowControls JobControls() override;
  JobOutcome RunJob(WindowJobObserver& observer) override;
  bool EndRun(const JobOutcome& outcome, const WindowJobObserver& observer) override;
  QString OwnCaption() const override;

 private:
  void BuildControls();
  void ShowImageName();
  // After a run that wrote: Start stays off and Abort reads as a close label.
  void ShowRunEnded(bool ended);

  std::string devicePath_;
  std::int64_t firstSector_ = 0;
  std::int64_t endSector_ = 0;
  QString imageFileName_;

  QLabel* destinationCaption_ = nullptr;
  QLabel* destinationLabel_ = nullptr;
  QCheckBox* verifyBox_ = nullptr;
  QLabel* bytesRemainingCaption_ = nullptr;
  QLabel* bytesRemainingValue_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QLabel* imageLabel_ = nullptr;
  GradientProgressBar* progressBar_ = nullptr;
  std::size_t linesBeforeRun_ = 0;
};

}  // namespace drivecopy
