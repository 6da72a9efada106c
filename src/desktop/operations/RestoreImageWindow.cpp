#include "desktop/operations/RestoreImageWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <algorithm>

#include "desktop/operations/OperationWindowParts.h"
#include "desktop/operations/WindowJobObserver.h"
#include "desktop/shared/DesktopBasics.h"
#include "desktop/widgets/GradientProgressBar.h"
#include "desktop/widgets/LabelButton.h"
#include "text/DecimalSeparator.h"

namespace drivecopy {

RestoreImageWindow::RestoreImageWindow(DesktopSession& session, QWidget& mainWindow)
    : OperationWindow(session, mainWindow, OperationWindowFlags()) {
  setObjectName(QStringLiteral("RestoreImgForm"));
  BuildControls();
  LinkTranslator("TRestoreImgForm", 2);
  progressBar_->SetMaximum(100);
  progressBar_->SetPosition(0);
  const MessageTexts& texts = session_.texts;
  setWindowTitle(Q(texts.strSRestoreImageTitle));
  bytesRemainingCaption_->setText(Q(texts.strSRemainingBytesLabel));
  AlignValueColumn({{bytesRemainingCaption_, bytesRemainingValue_}}, 132);
  startLabel_->setText(Q(texts.strSStart));
  abortLabel_->setText(Q(texts.strSAbort));
}

void RestoreImageWindow::ShowImageName() {
  QString text = imageLabel_->property("ImageText").toString();
  if (!text.contains(QStringLiteral("%s"))) text = QStringLiteral("%s");
  text.replace(QStringLiteral("%s"), imageFileName_);
  // A long path keeps its beginning and its file name.
  imageLabel_->setText(imageLabel_->fontMetrics().elidedText(text, Qt::ElideMiddle, imageLabel_->width()));
  imageLabel_->setToolTip(imageFileName_);
}

void RestoreImageWindow::ShowRunEnded(bool ended) {
  const MessageTexts& texts = session_.texts;
  startLabel_->setEnabled(!ended);
  // The catalogue's close text, as the dialogs' Cancel button reads
  // ("Beenden" in German): nothing is left to abort.
  abortLabel_->setText(Q(ended ? texts.strStrMsgDlgCancel : texts.strSAbort));
  FitCommandLabels(*startLabel_, *abortLabel_);
}

void RestoreImageWindow::BuildControls() {
  QWidget& page = BuildBackground(ClientWidth, ClientHeight, QStringLiteral("Restore disk Image"));

  destinationCaption_ = new QLabel(QStringLiteral("Destination Drive"), &page);
  destinationCaption_->setObjectName(QStringLiteral("TntLabel2"));
  destinationCaption_->setGeometry(25, 16, 376, 16);
  destinationLabel_ = new QLabel(&page);
  destinationLabel_->setObjectName(QStringLiteral("HarddriveLabel"));
  // Two lines for a partition.
  destinationLabel_->setGeometry(25, 35, 376, 34);
  destinationLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // In the gap between the destination's two lines and the bytes remaining.
  verifyBox_ =
      MakeCheckBox(page, "VerifyCheckBox", QStringLiteral("Verify after writing"), QRect(25, 76, 376, 17));
  bytesRemainingCaption_ = new QLabel(QStringLiteral("Bytes Remaining:"), &page);
  bytesRemainingCaption_->setObjectName(QStringLiteral("TntLabel1"));
  bytesRemainingCaption_->setGeometry(25, 100, 105, 16);
  // The count shares its row with the speed, which ends at the memo's right
  // edge, as in the create and clone windows.
  bytesRemainingValue_ = MakeLabel(page, "BytesRemainingLabel2", QString(), QRect(132, 100, 112, 16));
  speedLabel_ =
      MakeLabel(page, "SpeedLabel", QString(), QRect(246, 100, 155, 16), Qt::AlignRight | Qt::AlignVCenter);
  // The wording of the time left in the design language (English); the table translates it.
  speedLabel_->setProperty("TimeLeftText", QStringLiteral("%s left"));

  progressBar_ = new GradientProgressBar(GradientProgressBar::ColourScheme::Sky, &page);
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  progressBar_->setGeometry(25, 120, 376, 140 - 120);

  memo_ = MakeOperationMemoView(page, QStringLiteral("CreateImageMemo"), true);
  memo_->setGeometry(25, 156, 376, 165);

  // Under the memo, above Start and Abort: which image is written.
  imageLabel_ = MakeLabel(page, "ImageFileLabel", QString(), QRect(25, 324, 376, 16));
  // The wording in the design language (English); the table translates it.
  imageLabel_->setProperty("ImageText", QStringLiteral("Image file: %s"));

  BuildCommandLabels(page, 231, 344, QStringLiteral("&Abort"), CommandHover::ColourAndHand);
}

QString RestoreImageWindow::OwnCaption() const { return Q(session_.texts.strSRestoreImageTitle); }

void RestoreImageWindow::SetRestoreParameters(const std::string& devicePath, std::int64_t firstSector,
                                              std::int64_t endSector) {
  devicePath_ = devicePath;
  firstSector_ = firstSector;
  endSector_ = endSector;
}

RestoreImageParameters RestoreImageWindow::JobParameters() const {
  RestoreImageParameters parameters;
  parameters.DevicePath = devicePath_;
  parameters.FirstSector = firstSector_;
  parameters.EndSector = endSector_;
  parameters.ImagePath = imageFileName_.toStdString();
  parameters.Description = destinationLabel_->text().toStdString();
  parameters.DecimalSeparator = DecimalSeparatorOf(session_.texts);
  parameters.Verify = verifyBox_->isChecked();
  return parameters;
}

void RestoreImageWindow::BeginRun() {
  startLabel_->setEnabled(false);
  verifyBox_->setEnabled(false);
  bytesRemainingValue_->clear();
  speedLabel_->clear();
  progressBar_->SetMaximum(100);
  linesBeforeRun_ = memoLines_.Lines().size();
}

JobWindowControls RestoreImageWindow::JobControls() {
  JobWindowControls controls;
  controls.Window = this;
  controls.Memo = memo_;
  controls.MainBar = progressBar_;
  controls.BytesRemaining = bytesRemainingValue_;
  controls.Speed = speedLabel_;
  return controls;
}

JobOutcome RestoreImageWindow::RunJob(WindowJobObserver& observer) {
  return RunRestoreImageJob(session_.platform, session_.texts, JobParameters(), memoLines_, observer);
}

bool RestoreImageWindow::EndRun(const JobOutcome& outcome, const WindowJobObserver&) {
  speedLabel_->clear();
  verifyBox_->setEnabled(true);
  const bool finished =
      outcome.Status == JobStatus::Finished || outcome.Status == JobStatus::FinishedWithProblems;
  if (finished && outcome.Verification == VerifyResult::NotRun) {
    // The job reports no progress after its last block; it got to its end.
    progressBar_->SetPosition(progressBar_->Maximum());
    bytesRemainingValue_->setText(QStringLiteral("0"));
  }
  // A run that wrote to the destination has ended; one refused, or failed
  // before its first block, may be started again.
  const bool wrote = finished || outcome.Status == JobStatus::Stopped ||
                     (outcome.Status == JobStatus::Failed && outcome.SectorsDone > 0);
  ShowRunEnded(wrote);
  if (outcome.Status != JobStatus::NotStarted) {
    QStringList runLines;
    const auto& lines = memoLines_.Lines();
    for (std::size_t line = std::min(linesBeforeRun_, lines.size()); line < lines.size(); ++line)
      runLines << Q(lines[line]);
    emit runEnded(runLines.join(QLatin1Char('\n')), Q(devicePath_));
  }
  // The verification's lines are its only account; they stay in view.
  if (outcome.Verification != VerifyResult::NotRun) return false;
  switch (outcome.Status) {
    case JobStatus::Finished:
    case JobStatus::Stopped:
      return true;
    case JobStatus::FinishedWithProblems:
      // The lines naming the sectors that could not be written are the only
      // account of them; the window stays until the user has seen them.
      return false;
    case JobStatus::Failed:
    case JobStatus::NotStarted:
      break;
  }
  return false;
}

void RestoreImageWindow::PrepareOwnControls() {
  ShowRunEnded(false);
  verifyBox_->setChecked(false);
  verifyBox_->setEnabled(true);
  bytesRemainingValue_->clear();
  speedLabel_->clear();
  progressBar_->SetMaximum(100);
  progressBar_->SetPosition(0);
  ShowImageName();
}

}  // namespace drivecopy
