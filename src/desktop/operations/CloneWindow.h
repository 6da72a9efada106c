#pragma once
#include <QString>
#include <string>

#include "desktop/operations/OperationWindow.h"
#include "jobs/CloneJob.h"
#include "jobs/CloneSetup.h"

class QCheckBox;
class QGroupBox;
class QLabel;

namespace drivecopy {

class GradientProgressBar;

// The clone window: source and destination descriptions, the log option, one
// progress bar and the memo of every set-up and run since the program
// started (never cleared, so the clone log holds them all). It owns the clone
// selection that the main window's lists consult to leave the source out; the
// clone set-up records the source and the destination in it and shows the
// window once both are chosen. While it is shown the main window is hidden
// and disabled; closing it brings the main window back. Always on top.
//
// Start runs the clone job (it asks the overwrite question first); the boxes
// are disabled meanwhile, and a stopped run's end step (closing line, log)
// still runs. With "Verify after writing" ticked (the box is cleared whenever
// the window is shown) a finished copy is read back and compared with the
// source on the same progress bar, before the log is saved. "Copy used space
// only" keeps its state in the settings, across showings and runs of the
// program. The window stays open afterwards with Start enabled. The memo
// wraps its lines, so that a run's result is read whole in every language.
//
// Every run that went past its question hands the main window the clock time
// it was let go and the lines it added to the memo, its outcome last
// (runEnded), also when the window was closed during the run: the main
// window's page then says what became of the destination.
class CloneWindow : public OperationWindow {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 426;
  static constexpr int ClientHeight = 480;

  CloneWindow(DesktopSession& session, QWidget& mainWindow);

  // --- the clone selection (CloneSource, CloneDestination and their flags) ---
  CloneSelection& Selection() { return selection_; }
  const CloneSelection& Selection() const { return selection_; }
  // Shows what a Next of the set-up recorded: the description in the source
  // or destination label, and the step's lines in the memo.
  void ShowSelectionStep(const CloneSelection::NextResult& step);
  QLabel& SourceLabel() { return *sourceLabel_; }
  QLabel& DestinationLabel() { return *destinationLabel_; }

  // Everything a run needs, as the window holds it now.
  CloneParameters JobParameters() const;

  // --- what a running job uses ---
  GradientProgressBar& ProgressBar() { return *progressBar_; }
  QLabel& BytesRemainingLabel() { return *bytesRemainingValue_; }
  // Speed and time left of a running job, beside the bytes remaining; empty when idle.
  QLabel& SpeedLabel() { return *speedLabel_; }
  QCheckBox& ShadowCopyBox() { return *shadowCopyBox_; }

  // Abort also forgets the selection.
  void AbortClick() override;

 signals:
  // A run that went past its checks ended: the clock time (the system's long
  // time format) at which the user let it go, then the lines the run added to
  // the memo, one per line; and the destination's device path.
  void runEnded(const QString& pageLines, const QString& destinationPath);

 protected:
  void PrepareOwnControls() override;
  // Nothing to copy until the set-up has chosen both ends.
  bool ReadyToStart() const override;
  void BeginRun() override;
  JobWindowControls JobControls() override;
  JobOutcome RunJob(WindowJobObserver& observer) override;
  bool EndRun(const JobOutcome& outcome, const WindowJobObserver& observer) override;
  QString OwnCaption() const override { return ownCaption_; }
  // Unless minimised: the main window's caption as UpdateCaptions sets it,
  // and this window's own caption back.
  void RefreshCaptions() override;

 private:
  void BuildControls();
  void UpdateCaptions();
  void LogFileBoxToggled(bool checked);
  void SetBoxesEnabled(bool enabled);
  QString MainWindowCaption() const;

  CloneSelection selection_;
  QString ownCaption_;
  std::size_t linesBeforeRun_ = 0;
  // Abort forgets the selection while the run still ends.
  QString destinationOfRun_;  // the translated caption, shown again after a minimised run

  QLabel* sourceCaption_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QLabel* destinationCaption_ = nullptr;
  QLabel* destinationLabel_ = nullptr;
  QGroupBox* generalGroup_ = nullptr;
  QCheckBox* logFileBox_ = nullptr;
  QCheckBox* shadowCopyBox_ = nullptr;
  QCheckBox* verifyBox_ = nullptr;
  QCheckBox* usedSpaceBox_ = nullptr;  // "Copy used space only", kept in the settings
  QLabel* bytesRemainingCaption_ = nullptr;
  QLabel* bytesRemainingValue_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  GradientProgressBar* progressBar_ = nullptr;
};

}  // namespace drivecopy
