// Stopping a job never ends the program: Abort, or closing the operation
// window, at several moments of a create, a restore and a clone, on a
// simulated machine whose disks (3 and 4 GiB, sparse) make the jobs long
// enough to stop. Runs under a real X server with a window manager, inside the
// application's event loop, with the program's own dialogs (answered by
// clicking their buttons), so that a program that would end when its last
// visible window closes shows here: its loop would end and its questions would
// not come.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "desktop/application/DesktopWindows.h"
#include "desktop/main_window/MainWindow.h"
#include "desktop/main_window/MainWindowLists.h"
#include "desktop/operations/CloneWindow.h"
#include "desktop/operations/CreateImageWindow.h"
#include "desktop/operations/RestoreImageWindow.h"
#include "desktop/shared/MessageDialog.h"
#include "desktop/shared/WidgetPromptService.h"
#include "desktop/widgets/GradientProgressBar.h"
#include "desktop/widgets/LabelButton.h"
#include "platform/sim/SimulatedMachine.h"

using namespace drivecopy;

namespace {

// Source: 3 GiB, a 64 MiB partition 1 and the rest as partition 2. Target:
// 4 GiB with a 128 MiB partition 1. C: holds the images (sparse stand-ins for
// the restores are made by the test).
const char* const kMachine = R"({
  "physicalDrives": [
    { "number": 0, "size": "3 GiB", "model": "Source Disk",
      "layout": [ { "startSector": 2048, "sectorCount": 131072, "number": 1, "type": "0x07" },
                  { "startSector": 133120, "sectorCount": 6158336, "number": 2, "type": "0x07" } ] },
    { "number": 1, "size": "4 GiB", "model": "Target Disk",
      "layout": [ { "startSector": 2048, "sectorCount": 262144, "number": 1, "type": "0x07" } ] }
  ],
  "volumes": [ { "letter": "C", "size": "64 GiB" } ],
  "session": { "currentDirectory": "C:\\", "today": "2026-12-12" }
})";

enum class Job { Create, Restore, Clone };
enum class How { Abort, CloseWindow };
// When the stop comes: before the first block is through, once the job has
// reported progress, a third of the way, or while the written range is read
// back and compared.
enum class Moment { Preparing, Started, AThird, Verifying };

// The program's real dialogs, each answered by clicking the button queued for
// it once the dialog is up; every question is noted with whether it was
// really shown. File choosers answer from a queue without a dialog; a
// message box is noted, not shown (none is expected).
class ClickingPromptService : public WidgetPromptService {
 public:
  struct Question {
    QString Text;
    bool Shown = false;
  };

  explicit ClickingPromptService(const MessageTexts& texts) : WidgetPromptService(texts) {}

  void QueueAnswer(DialogButton answer) { answers_.push_back(answer); }
  void QueueFile(const QString& path) { files_.push_back(path); }
  const std::vector<Question>& Questions() const { return questions_; }
  const QStringList& MessageBoxes() const { return messageBoxes_; }
  // Whether the overwrite question of the run has been answered (the run
  // goes on from there).
  bool Answered() const { return answered_; }

  DialogButton AskMessage(QWidget* parent, DialogType type, const QString& text,
                          const std::vector<DialogButton>& buttons,
                          std::optional<DialogButton> defaultButton = std::nullopt) override {
    Question question{text, false};
    const DialogButton answer = answers_.empty() ? DialogButton::Cancel : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      question.Shown = true;
      clicker.stop();
      if (QPushButton* button = dialog->Button(answer)) button->click();
    });
    clicker.start();
    const DialogButton given = WidgetPromptService::AskMessage(parent, type, text, buttons, defaultButton);
    clicker.stop();
    questions_.push_back(question);
    answered_ = true;
    return given;
  }
  void ShowMessageBox(QWidget*, const QString& title, const QString& text, MessageBoxIcon) override {
    messageBoxes_ << title + ": " + text;
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const FileChoice&) override { return NextFile(); }
  std::optional<QString> ChooseOpenFile(QWidget*, const FileChoice&) override { return NextFile(); }

 private:
  std::optional<QString> NextFile() {
    if (files_.empty()) return std::nullopt;
    const QString path = files_.front();
    files_.pop_front();
    return path;
  }

  std::deque<DialogButton> answers_;
  std::deque<QString> files_;
  std::vector<Question> questions_;
  QStringList messageBoxes_;
  bool answered_ = false;
};

// The machine, the session with the clicking dialogs and the five windows.
struct Program {
  Program()
      : machine(std::move(SimulatedMachine::Build(kMachine, ".").value())),
        session(*machine, prompts),
        prompts(session.texts),
        windows(session) {
    windows.Main().show();
  }

  QString OnC(const QString& name) const {
    return QString::fromStdString(machine->VolumeDirectory('C').value_or("")) + "/" + name;
  }
  // A sparse raw image of `bytes` on C:, for a restore.
  void MakeImage(const QString& name, std::uintmax_t bytes) {
    const std::filesystem::path path = OnC(name).toStdString();
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, bytes);
  }
  QListWidgetItem* Row(CheckListView& list, const QString& text) {
    for (int row = 0; row < list.count(); ++row) {
      if (list.item(row)->text().contains(text)) return list.item(row);
    }
    qWarning() << "no row with" << text << "in" << list.objectName();
    return nullptr;
  }
  QString PageMemo(const char* name) { return windows.Main().findChild<QPlainTextEdit*>(name)->toPlainText(); }

  std::unique_ptr<SimulatedMachine> machine;
  DesktopSession session;  // holds a reference to `prompts`, used only after construction
  ClickingPromptService prompts;
  DesktopWindows windows;
};

// Whether the main window's page `pageMemo`, after a run was stopped while it
// copied, says so: every job ends a stopped run with its stated outcome,
// "Stopped at sector N of M: … is incomplete." (or, for a create whose image
// was deleted, that nothing was saved).
bool StatesTheStop(const QString& pageMemo) { return pageMemo.contains(QStringLiteral("Stopped at sector")); }

// A stop while the written range was read back says where the comparison stopped.
bool StatesTheVerificationStop(const QString& pageMemo) {
  return pageMemo.contains(QStringLiteral("Verification stopped at sector"));
}

}  // namespace

Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(How)
Q_DECLARE_METATYPE(Moment)

class StopReturnsToMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void stopComesBackToTheMainWindow_data() {
    QTest::addColumn<Job>("job");
    QTest::addColumn<How>("how");
    QTest::addColumn<Moment>("moment");
    QTest::newRow("create, Abort while preparing") << Job::Create << How::Abort << Moment::Preparing;
    QTest::newRow("create, Abort once started") << Job::Create << How::Abort << Moment::Started;
    QTest::newRow("create, closed a third of the way") << Job::Create << How::CloseWindow << Moment::AThird;
    QTest::newRow("restore, Abort while preparing") << Job::Restore << How::Abort << Moment::Preparing;
    QTest::newRow("restore, Abort a third of the way") << Job::Restore << How::Abort << Moment::AThird;
    QTest::newRow("restore, closed once started") << Job::Restore << How::CloseWindow << Moment::Started;
    QTest::newRow("restore, Abort while verifying") << Job::Restore << How::Abort << Moment::Verifying;
    QTest::newRow("restore, closed while verifying") << Job::Restore << How::CloseWindow << Moment::Verifying;
    QTest::newRow("clone, Abort once started") << Job::Clone << How::Abort << Moment::Started;
    QTest::newRow("clone, closed while preparing") << Job::Clone << How::CloseWindow << Moment::Preparing;
    QTest::newRow("clone, closed a third of the way") << Job::Clone << How::CloseWindow << Moment::AThird;
    QTest::newRow("clone, Abort while verifying") << Job::Clone << How::Abort << Moment::Verifying;
  }

  void stopComesBackToTheMainWindow() {
    QFETCH(Job, job);
    QFETCH(How, how);
    QFETCH(Moment, moment);
    bool caseDone = false;
    bool loopAlive = false;
    // Inside the application's loop, as the program runs: a quit asked for
    // on the way ends the loop before the check at the end can run.
    QTimer::singleShot(0, [&] {
      RunCase(job, how, moment);
      caseDone = true;
      QTimer::singleShot(0, [&] {
        loopAlive = true;
        QCoreApplication::exit(0);
      });
    });
    QTimer watchdog;  // a hang fails instead of blocking
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(120000);
    QApplication::exec();
    QVERIFY(caseDone);
    QVERIFY2(loopAlive, "the program's event loop ended with the stop");
  }

  // Closing the main window ends the program's loop, also after a stop.
  void closingTheMainWindowEndsTheProgram() {
    Program program;
    bool ended = false;
    QTimer::singleShot(0, &program.windows.Main(), [&] { program.windows.Main().close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    ended = QApplication::exec() == 0;
    QVERIFY(ended);
  }

 private:
  void RunCase(Job job, How how, Moment moment) {
    Program program;
    MainWindow& main = program.windows.Main();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MainWindowLists& lists = main.Lists();
    const bool verify = moment == Moment::Verifying;
    OperationWindow* window = nullptr;
    GradientProgressBar* bar = nullptr;
    QString image;
    switch (job) {
      case Job::Create: {
        main.CreateImageClick();
        lists.CreateDrivesClick(program.Row(*lists.Controls().CreateDrives, "Source Disk"),
                                CheckListView::HitArea::CheckBox);
        image = program.OnC("whole.img");
        program.prompts.QueueFile(image);
        main.CreatePageNextClick();
        window = &program.windows.CreateImage();
        bar = &program.windows.CreateImage().MainBar();
        program.prompts.QueueAnswer(DialogButton::Yes);  // delete the image after the stop
        break;
      }
      case Job::Restore: {
        image = verify ? QStringLiteral("small.img") : QStringLiteral("big.img");
        program.MakeImage(image, verify ? (64ULL << 20) : (3ULL << 30));
        program.prompts.QueueFile(QStringLiteral("C:\\") + image);
        main.RestoreImageClick();
        CheckListView& drives = *lists.Controls().RestoreDrives;
        QListWidgetItem* target = program.Row(drives, "Target Disk");
        drives.setCurrentItem(target);
        lists.RestoreDrivesClick(target, verify ? CheckListView::HitArea::Row : CheckListView::HitArea::CheckBox);
        if (verify) {
          lists.RestorePartitionsClick(program.Row(*lists.Controls().RestorePartitions, "Partition: 1;"),
                                       CheckListView::HitArea::CheckBox);
        }
        main.RestorePageNextClick();
        window = &program.windows.RestoreImage();
        bar = &program.windows.RestoreImage().ProgressBar();
        program.prompts.QueueAnswer(DialogButton::Yes);  // overwrite the destination
        break;
      }
      case Job::Clone: {
        main.CloneDrivesClick();
        CheckListView& drives = *lists.Controls().CreateDrives;
        CheckListView& partitions = *lists.Controls().CreatePartitions;
        for (const char* disk : {"Source Disk", "Target Disk"}) {
          QListWidgetItem* row = program.Row(drives, disk);
          if (verify) {
            drives.setCurrentItem(row);
            lists.CreateDrivesClick(row, CheckListView::HitArea::Row);
            lists.CreatePartitionsClick(program.Row(partitions, "Partition: 1;"), CheckListView::HitArea::CheckBox);
          } else {
            lists.CreateDrivesClick(row, CheckListView::HitArea::CheckBox);
          }
          main.CreatePageNextClick();
        }
        window = &program.windows.Clone();
        bar = &program.windows.Clone().ProgressBar();
        program.prompts.QueueAnswer(DialogButton::Yes);  // overwrite the destination
        break;
      }
    }
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(main.isHidden());
    if (verify) window->findChild<QCheckBox*>(QStringLiteral("VerifyCheckBox"))->setChecked(true);
    auto* memo = window->findChild<QPlainTextEdit*>();
    auto* abortLabel = window->findChild<LabelButton*>(QStringLiteral("RegCancelLabel"));

    // The stop, from inside the job's pumping, once its moment has come and
    // no question is open.
    bool stopped = false;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (stopped || QApplication::activeModalWidget() != nullptr) return;
      if (job != Job::Create && !program.prompts.Answered()) return;
      const bool due = [&] {
        switch (moment) {
          case Moment::Preparing:
            return true;
          case Moment::Started:
            return bar->Position() > 0;
          case Moment::AThird:
            return bar->Position() >= 33;
          case Moment::Verifying:
            return memo->toPlainText().contains(QStringLiteral("Verifying:"));
        }
        return false;
      }();
      if (!due) return;
      stopped = true;
      stopper.stop();
      if (how == How::Abort) {
        QTest::mouseClick(abortLabel, Qt::LeftButton);
      } else {
        window->windowHandle()->close();
      }
    });
    stopper.start();
    QTest::mouseClick(&window->StartLabel(), Qt::LeftButton);  // the job runs inside the click
    stopper.stop();
    QVERIFY2(stopped, "the run ended before its moment to stop came");

    // The main window is back, the operation window gone, and the page says
    // what became of the run.
    QVERIFY(window->isHidden());
    QVERIFY(main.isVisible() && main.isEnabled());
    QVERIFY2(program.prompts.MessageBoxes().isEmpty(), qPrintable(program.prompts.MessageBoxes().join(" | ")));
    for (const auto& question : program.prompts.Questions()) QVERIFY2(question.Shown, qPrintable(question.Text));
    const QString page = program.PageMemo(job == Job::Restore ? "RI_Memo" : "CI_HDDMemo");
    if (verify) {
      QVERIFY2(StatesTheVerificationStop(page), qPrintable(page));
    } else if (job == Job::Create && page.contains(QStringLiteral("Stopped before the first block"))) {
      QCOMPARE(program.prompts.Questions().size(), std::size_t{0});  // nothing to delete
    } else {
      QVERIFY2(StatesTheStop(page), qPrintable(page));
    }
    if (job == Job::Create) {
      if (moment != Moment::Preparing) {
        // Asked whether to delete what was written, and it was deleted.
        QCOMPARE(program.prompts.Questions().size(), std::size_t{1});
        QCOMPARE(program.prompts.Questions().front().Text, QStringLiteral("User abort. Delete image file?"));
      }
      const QStringList left = QDir(QFileInfo(image).path()).entryList({"whole.img*"}, QDir::Files);
      QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }
  }
};

QTEST_MAIN(StopReturnsToMainWindowTest)
#include "StopReturnsToMainWindowTest.moc"
