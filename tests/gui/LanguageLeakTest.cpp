// Every text the program shows, in each of its six languages: the windows and
// pages of the demo tour (the walk --screenshots draws), the dialogs the
// prompt service shows on the way, and the refusals and questions the tour
// does not meet, provoked on machines made for them. A text that is still
// the English one (or, in English, the German one) where the language has
// its own is a leak: the table cell behind it is empty or the text is built
// by code that does not ask the catalogue.
//
// Each language walks the same way, so a place (the stop, the control's path
// of object names, the line of a multi-line text, the order of a dialog)
// shows the same text's translation in every language. A language leaks
// where a part of its line (between semicolons, with names and numbers taken
// out) equals a part of the English or German line of the same place, unless
// the word is rightly the same in that language (SameInLanguage). English
// that C++ code still builds is listed in KnownCodeBuiltLeaks until it comes
// from the catalogue.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>
#include <set>

#include "desktop/application/DemoTour.h"
#include "desktop/application/DesktopWindows.h"
#include "desktop/main_window/MainWindow.h"
#include "desktop/main_window/MainWindowLists.h"
#include "desktop/operations/CreateImageWindow.h"
#include "desktop/operations/RestoreImageWindow.h"
#include "desktop/shared/FileDialogSettings.h"
#include "desktop/shared/MessageDialog.h"
#include "desktop/shared/UnattendedPromptService.h"
#include "desktop/widgets/CheckListView.h"
#include "platform/KindTags.h"
#include "platform/sim/SimulatedMachine.h"

using namespace drivecopy;

namespace {

constexpr int German = 1;
constexpr int English = 2;

QString LanguageName(int language) {
  static const char* const names[] = {"Deutsch", "English", "Japanese", "Francaise", "Italiano", "Espanol"};
  return QStringLiteral("%1 (%2)").arg(language).arg(QLatin1String(names[language - 1]));
}

// place -> one line of text shown there
using Sightings = std::map<QString, QString>;

// What one language's walk saw.
struct Walk {
  Sightings texts;
  QStringList stops;  // the tour's stops and the provoked steps, in order
  int dialogs = 0;
};

// Collects the texts of windows and dialogs, one entry per line.
class TextCollector {
 public:
  explicit TextCollector(Walk& walk) : walk_(walk) {}

  void Add(const QString& place, const QString& text) {
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
      if (lines[line].trimmed().isEmpty()) continue;
      walk_.texts[lines.size() == 1 ? place : QStringLiteral("%1 line %2").arg(place).arg(line)] =
          lines[line];
    }
  }

  // Every text of `window` and of the controls and dialog settings on it.
  void AddWindow(const QString& stop, QWidget& window) {
    Add(stop + QStringLiteral(": title"), window.windowTitle());
    for (QObject* object : window.findChildren<QObject*>()) {
      const QString place = stop + QStringLiteral(": ") + PathOf(*object, window);
      if (auto* label = qobject_cast<QLabel*>(object)) {
        Add(place, label->text());
      } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        Add(place, button->text());
      } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        Add(place, group->title());
      } else if (auto* pages = qobject_cast<QTabWidget*>(object)) {
        for (int tab = 0; tab < pages->count(); ++tab)
          Add(QStringLiteral("%1 tab %2").arg(place).arg(tab), pages->tabText(tab));
      } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        for (int row = 0; row < list->count(); ++row)
          Add(QStringLiteral("%1 item %2").arg(place).arg(row), list->item(row)->text());
        if (auto* checkList = qobject_cast<CheckListView*>(list))
          Add(place + QStringLiteral(" column 0"), checkList->ColumnCaption(0));
      } else if (auto* memo = qobject_cast<QPlainTextEdit*>(object)) {
        Add(place, memo->toPlainText());
      } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        Add(place, edit->text());
      } else if (auto* chooser = qobject_cast<FileDialogSettings*>(object)) {
        Add(place + QStringLiteral(" title"), chooser->Choice().Title);
        Add(place + QStringLiteral(" filter"), chooser->Choice().Filter);
      }
    }
  }

  // A dialog's place: its number in the walk, the same in every language
  // as long as the walks meet the same dialogs.
  QString NextDialog() { return QStringLiteral("dialog %1").arg(++walk_.dialogs); }

 private:
  // The control's object names from the window down; an unnamed part is its
  // class and its index among its siblings.
  static QString PathOf(const QObject& object, const QObject& window) {
    QStringList parts;
    for (const QObject* part = &object; part != nullptr && part != &window; part = part->parent()) {
      QString name = part->objectName();
      if (name.isEmpty()) {
        const QObject* parent = part->parent();
        const qsizetype index = parent ? parent->children().indexOf(const_cast<QObject*>(part)) : 0;
        name = QStringLiteral("%1#%2").arg(QLatin1String(part->metaObject()->className())).arg(index);
      }
      parts.prepend(name);
    }
    return parts.join('/');
  }

  Walk& walk_;
};

// The unattended answers of the tour (default buttons, the file set
// beforehand), with every dialog's texts collected as the program's own
// dialogs show them.
class RecordingPromptService : public UnattendedPromptService {
 public:
  RecordingPromptService(TextCollector& collector, const MessageTexts& texts)
      : collector_(collector), texts_(texts) {}

  DialogButton AskMessage(QWidget* parent, DialogType type, const QString& text,
                          const std::vector<DialogButton>& buttons,
                          std::optional<DialogButton> defaultButton = std::nullopt) override {
    MessageDialog dialog(nullptr, texts_, type, text, buttons, defaultButton);
    collector_.AddWindow(collector_.NextDialog(), dialog);
    return UnattendedPromptService::AskMessage(parent, type, text, buttons, defaultButton);
  }
  void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                      MessageBoxIcon icon) override {
    const QString place = collector_.NextDialog();
    collector_.Add(place + QStringLiteral(": title"), title);
    collector_.Add(place + QStringLiteral(": text"), text);
    collector_.Add(place + QStringLiteral(": OK"), MessageDialog::CaptionFor(texts_, DialogButton::OK));
    UnattendedPromptService::ShowMessageBox(parent, title, text, icon);
  }
  std::optional<QString> ChooseSaveFile(QWidget* parent, const FileChoice& choice) override {
    AddChooser(choice);
    return UnattendedPromptService::ChooseSaveFile(parent, choice);
  }
  std::optional<QString> ChooseOpenFile(QWidget* parent, const FileChoice& choice) override {
    AddChooser(choice);
    return UnattendedPromptService::ChooseOpenFile(parent, choice);
  }

 private:
  void AddChooser(const FileChoice& choice) {
    const QString place = collector_.NextDialog();
    collector_.Add(place + QStringLiteral(": title"), choice.Title);
    collector_.Add(place + QStringLiteral(": filter"), choice.Filter);
  }

  TextCollector& collector_;
  const MessageTexts& texts_;
};

// `machine` with `language` stored, as --language stores it.
std::unique_ptr<Platform> InLanguage(std::unique_ptr<Platform> machine, int language) {
  if (!machine->WriteSettingNumber("Language", static_cast<std::uint32_t>(language)))
    qFatal("the machine's settings store is not writable");
  return machine;
}

// The program's windows on a machine whose stored language is set, with the
// recording prompt service.
struct LanguageDesktop {
  LanguageDesktop(std::unique_ptr<Platform> machine, TextCollector& collector)
      : platform(std::move(machine)),
        session(*platform, prompts),
        prompts(collector, session.texts),
        windows(session) {}

  std::unique_ptr<Platform> platform;
  DesktopSession session;  // holds a reference to `prompts`, used only after construction
  RecordingPromptService prompts;
  DesktopWindows windows;
};

std::unique_ptr<Platform> Machine(const char* json) {
  auto machine = MakeSimulatedMachine(json, ".");
  if (!machine) qFatal("simulated machine does not build: %s", machine.error().text.c_str());
  return std::move(machine.value());
}

std::unique_ptr<Platform> DemoMachine() {
  auto machine = MakeDemoMachine();
  if (!machine) qFatal("demo machine does not build: %s", machine.error().text.c_str());
  return std::move(machine.value());
}

// A machine for the refusals: a 5 GiB disk whose partition is too large for
// a FAT volume (F:) and for the free space of G:, a small disk whose
// partition takes an image quickly and is too small to restore a larger one
// onto, and a disk of less than one sector (no readable data).
constexpr const char* TroubleMachine = R"({
  "physicalDrives": [
    { "number": 0, "size": "5 GiB", "model": "Large Disk",
      "layout": [ { "startSector": 2048, "sectorCount": 10483712, "number": 1, "type": "0x07" } ] },
    { "number": 1, "size": "64 MiB", "model": "Small Disk",
      "layout": [ { "startSector": 2048, "sectorCount": 32768, "number": 1, "type": "0x07" } ] },
    { "number": 2, "size": 300, "model": "Tiny Disk",
      "geometry": { "cylinders": 2, "tracksPerCylinder": 1, "sectorsPerTrack": 1, "bytesPerSector": 512 } }
  ],
  "volumes": [
    { "letter": "F", "fileSystem": "FAT32", "size": "1 MiB", "totalBytes": "64 GiB", "freeBytes": "60 GiB" },
    { "letter": "G", "size": "1 MiB", "freeBytes": "1 MiB" }
  ]
})";

// Drives are probed and none opens: opening drives needs administrator rights.
constexpr const char* MachineWithoutRights = R"({ "volumes": [ { "letter": "C", "size": "1 MiB" } ] })";

QListWidgetItem* RowOfDrive(const CheckListView& list, int driveNumber) {
  for (int row = 0; row < list.count(); ++row) {
    const std::optional<DriveRow> drive = MainWindowLists::RowOf(*list.item(row));
    if (drive && drive->Record.Kind == KindPhysicalDrive && drive->Record.DriveNumber == driveNumber)
      return list.item(row);
  }
  return nullptr;
}

// Create Image, the partition of drive `driveNumber` ticked, Next with the
// image name `imagePath`: the create window is shown for it.
void ChooseCreateSource(MainWindow& main, RecordingPromptService& prompts, int driveNumber,
                        const QString& imagePath) {
  main.CreateImageClick();
  MainWindowLists& lists = main.Lists();
  if (QListWidgetItem* drive = RowOfDrive(*lists.Controls().CreateDrives, driveNumber)) {
    lists.Controls().CreateDrives->setCurrentItem(drive);
    lists.CreateDrivesClick(drive, CheckListView::HitArea::Row);
  }
  if (lists.Controls().CreatePartitions->count() > 0) {
    lists.CreatePartitionsClick(lists.Controls().CreatePartitions->item(0), CheckListView::HitArea::CheckBox);
  }
  prompts.SetChosenFile(imagePath);
  main.CreatePageNextClick();
}

// The refusals and questions the demo tour does not meet. Each step is a
// stop of its own; its dialogs are collected as they come.
void ProvokeTroubles(int language, TextCollector& collector, Walk& walk) {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  auto stop = [&](const QString& name, QWidget& window) {
    walk.stops << name;
    collector.AddWindow(name, window);
  };

  {
    LanguageDesktop desktop(InLanguage(Machine(TroubleMachine), language), collector);
    MainWindow& main = desktop.windows.Main();
    CreateImageWindow& create = desktop.windows.CreateImage();
    main.show();

    // Larger than a FAT volume's files may grow, and than G:'s free space.
    ChooseCreateSource(main, desktop.prompts, 0, QStringLiteral("F:\\large.img"));
    create.StartClick();
    stop(QStringLiteral("file-too-large-for-fat"), create);
    create.close();
    ChooseCreateSource(main, desktop.prompts, 0, QStringLiteral("G:\\large.img"));
    create.StartClick();
    stop(QStringLiteral("not-enough-space"), create);

    // The folder button picks a file that exists: overwrite it?
    const QString existing = folder.filePath(QStringLiteral("existing.img"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();
    desktop.prompts.SetChosenFile(existing);
    create.FolderButtonClick();
    stop(QStringLiteral("image-file-exists"), create);
    create.close();

    // Abort while the image is written: delete the unfinished image?
    ChooseCreateSource(main, desktop.prompts, 1, folder.filePath(QStringLiteral("stopped.img")));
    QTimer::singleShot(0, &create, [&create] { create.AbortClick(); });
    create.StartClick();
    stop(QStringLiteral("create-stopped"), create);
    stop(QStringLiteral("create-stopped-page"), main);

    // A file shorter than an image's header is no image.
    QFile shortFile(folder.filePath(QStringLiteral("short.img")));
    QVERIFY(shortFile.open(QIODevice::WriteOnly) && shortFile.write("not an image") > 0);
    shortFile.close();
    main.Session().jobKind = JobKind::RestoreImage;
    main.OpenImageForRestore(shortFile.fileName());
    stop(QStringLiteral("not-an-image"), main);

    // An image larger than the partition it is to be restored onto.
    QFile large(folder.filePath(QStringLiteral("large.img")));
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(48LL << 20));
    large.close();
    main.OpenImageForRestore(large.fileName());
    MainWindowLists& lists = main.Lists();
    if (QListWidgetItem* drive = RowOfDrive(*lists.Controls().RestoreDrives, 1)) {
      lists.Controls().RestoreDrives->setCurrentItem(drive);
      lists.RestoreDrivesClick(drive, CheckListView::HitArea::Row);
    }
    if (lists.Controls().RestorePartitions->count() > 0) {
      lists.RestorePartitionsClick(lists.Controls().RestorePartitions->item(0),
                                   CheckListView::HitArea::CheckBox);
    }
    main.RestorePageNextClick();
    RestoreImageWindow& restore = desktop.windows.RestoreImage();
    desktop.prompts.AnswerNextQuestion(DialogButton::Yes);  // the overwrite question defaults to No
    restore.StartClick();
    stop(QStringLiteral("destination-too-small"), restore);
    restore.close();

    // A drive of less than one sector holds nothing to copy.
    main.CreateImageClick();
    if (QListWidgetItem* tiny = RowOfDrive(*lists.Controls().CreateDrives, 2)) {
      lists.CreateDrivesClick(tiny, CheckListView::HitArea::CheckBox);
    }
    main.CreatePageNextClick();
    stop(QStringLiteral("no-readable-data"), main);
  }
  {
    LanguageDesktop desktop(InLanguage(Machine(MachineWithoutRights), language), collector);
    desktop.windows.Main().show();
    desktop.windows.Main().CreateImageClick();
    stop(QStringLiteral("no-administrator-rights"), desktop.windows.Main());
  }
  // The program asks nothing when it is closed (strSRealyClose is loaded but
  // never shown), so there is no closing question to provoke.
}

Walk WalkIn(int language) {
  Walk walk;
  TextCollector collector(walk);
  {
    LanguageDesktop desktop(InLanguage(DemoMachine(), language), collector);
    QString error;
    const bool toured = TourDemoMachine(
        desktop.windows, desktop.prompts,
        [&](const QString& name, QWidget& window) {
          walk.stops << name;
          collector.AddWindow(name, window);
          return true;
        },
        error);
    if (!toured)
      qWarning("the tour in %s ended early: %s", qPrintable(LanguageName(language)), qPrintable(error));
  }
  ProvokeTroubles(language, collector, walk);
  return walk;
}

// --- what a leak is ---

// Names of the machines and of the program, which no language translates.
const QStringList& Names() {
  static const QStringList names = {
      // the demo machine and the trouble machines
      "WDC WD800JB-00JJC0", "Kingston DataTraveler 2.0 USB Device", "USBSTICK", "System", "DATA",
      "Large Disk", "Small Disk", "Tiny Disk",
      // the program (its edition's caption begins with "Free"), its maker and the clone log's file name
      "Free TALVO Drive Cloning", "TALVO Drive Cloning", "TALVO Drive Copy", "TALVO Software",
      "TALVO_Cloning_Log", "VRZ",
      // file systems
      "NTFS", "FAT32", "FAT"};
  return names;
}

// `text` with what is the same in every language put as {name} or {n}:
// names, paths, device names, drive letters, numbers and sizes with their
// unit. What is left are the words of the language.
QString Normalised(QString text) {
  const QString name = QStringLiteral("{name}");
  for (const QString& each : Names()) text.replace(each, name);
  static const QRegularExpression temporaryPaths(QRegularExpression::escape(QDir::tempPath()) +
                                                 R"([^\s;,()]*)");
  static const QRegularExpression devicePaths(R"(\\\\\.\\[^\s;,()]+)");
  static const QRegularExpression volumePaths(R"(\b[A-Z]:\\[^\s;,()]*)");
  static const QRegularExpression driveLetters(R"(\b[A-Z]:)");
  static const QRegularExpression numbers(R"(\d+(?:[.,'\s\x{00A0}\x{202F}]\d+)*)");
  static const QRegularExpression sizes(R"(\{n\}\s*(?:bytes|KBytes|MBytes|GBytes|TBytes)\b)");
  static const QRegularExpression blanks(R"(\s+)");
  text.replace(temporaryPaths, name).replace(devicePaths, name).replace(volumePaths, name);
  text.replace(driveLetters, name)
      .replace(numbers, QStringLiteral("{n}"))
      .replace(sizes, QStringLiteral("{n}"));
  return text.replace(blanks, QStringLiteral(" ")).trimmed();
}

bool HasWords(QString normalised) {
  normalised.remove(QStringLiteral("{name}")).remove(QStringLiteral("{n}"));
  return std::any_of(normalised.begin(), normalised.end(), [](QChar c) { return c.isLetter(); });
}

// What is compared: the parts of a line between semicolons, normalised, that
// hold words; so English built into a translated sentence ("Toutes les
// données de Small Disk; Partition: 1;") shows too.
QStringList WordedParts(const QString& line) {
  QStringList parts;
  for (const QString& part : Normalised(line).split(';')) {
    if (HasWords(part)) parts << part.trimmed();
  }
  return parts;
}

// Texts that are rightly the same as the English (or German) one in a
// language: the word is the same there.
bool SameInLanguage(int language, const QString& part) {
  static const std::map<int, QStringList> same = {
      // The German cell of strSBADDisk is the English sentence, kept as the table gives it.
      {German,
       {"Start", "Stop", "Info", "Name", "Information", "OK", "Raw", "Copyright © 2026 TALVO Software",
        "There are no readable data", "Partition: {n}"}},
      {English,
       {"Start", "Stop", "Info", "Name", "Information", "OK", "Raw", "Copyright © 2026 TALVO Software",
        "There are no readable data", "Partition: {n}"}},
      {3, {"OK"}},
      {4, {"Info", "Information", "OK"}},
      {5, {"Info", "OK", "&No"}},
      {6, {"Info", "General", "Error", "&No"}},
  };
  const QStringList& words = same.at(language);
  return std::any_of(words.begin(), words.end(),
                     [&](const QString& word) { return Normalised(word) == part; });
}

// English still built by C++ code rather than taken from the message
// catalogue, as WordedParts gives it; every language but English shows it
// until it comes from the catalogue. Take an entry off once its text is
// translated: the test fails on an entry that no longer leaks.
const QStringList& KnownCodeBuiltLeaks() {
  static const QStringList leaks = {
      // The start screen page's tab text (its name, which never shows: the
      // page control hides its tabs).
      "StartScreen",
  };
  return leaks;
}

// A place as a reader finds it: the stop and the path from the innermost
// named control on (the full path only keeps places apart).
QString ShortPlace(const QString& place) {
  const qsizetype colon = place.indexOf(QStringLiteral(": "));
  if (colon < 0) return place;
  QStringList parts = place.mid(colon + 2).split('/');
  qsizetype named = parts.size() - 1;
  while (named > 0 && (parts[named].contains('#') || parts[named].startsWith(QStringLiteral("qt_")))) --named;
  return place.left(colon + 2) + parts.mid(named).join('/');
}

struct Leak {
  QString place;
  QString part;    // what equals the other language's text, normalised
  QString text;    // the whole line shown
  QString sameAs;  // "English" or "German"
};

// Where `walk` (in `language`) shows a part of the English or German text of
// the same place.
std::vector<Leak> LeaksOf(int language, const Walk& walk, const Walk& english, const Walk& german) {
  std::vector<Leak> leaks;
  for (const auto& [place, text] : walk.texts) {
    const QStringList parts = WordedParts(text);
    std::set<QString> found;
    for (const auto& [other, name] : {std::pair{&english, "English"}, std::pair{&german, "German"}}) {
      if (other == &walk) continue;
      const auto there = other->texts.find(place);
      if (there == other->texts.end()) continue;
      const QStringList otherParts = WordedParts(there->second);
      for (const QString& part : parts) {
        if (!otherParts.contains(part) || SameInLanguage(language, part) || !found.insert(part).second)
          continue;
        leaks.push_back({place, part, text, QLatin1String(name)});
      }
    }
  }
  return leaks;
}

}  // namespace

class LanguageLeakTest : public QObject {
  Q_OBJECT

 private:
  std::map<int, Walk> walks_;

  std::vector<Leak> Leaks(int language) const {
    return LeaksOf(language, walks_.at(language), walks_.at(English), walks_.at(German));
  }

 private slots:
  void initTestCase() {
    for (int language = 1; language <= 6; ++language) walks_[language] = WalkIn(language);
  }

  // The walks met the same places, so that comparing places compares
  // translations of one text; and they met the windows and dialogs they
  // were meant to (listed by their English texts).
  void everyLanguageWalksTheSameWay() {
    const Walk& english = walks_.at(English);
    for (int language = 1; language <= 6; ++language) {
      QCOMPARE(walks_.at(language).stops, english.stops);
      QCOMPARE(walks_.at(language).dialogs, english.dialogs);
    }
    const std::pair<const char*, const char*> expected[] = {
        {"start-screen: title", "Free TALVO Drive Cloning 1.1"},
        {"create-image-logical: ", "Select drive letter"},
        {"restore-window: ", "Restore disk Image"},
        {"clone-source-chosen: ", "Step 2: Select destination drive for cloning."},
        {"clone-window-done: ", "To see the cloning result you have to restart the computer."},
        {"info-window: ", "Data Recovery Software"},
        {"dialog ", "All data will be overwritten on WDC WD800JB-00JJC0 512.00 MBytes . Are you sure?"},
        {"dialog ", "The disk image file is to large (> 4 Gb) for this file system (FAT). "},
        {"dialog ", "Not enough disk space"},
        {"dialog ", "User abort. Delete image file?"},
        {"dialog ", "Destination partition to small. Select a bigger one."},
        {"dialog ", "There are no readable data"},
        {"dialog ", "You need admin rights for this operation!"},
        {"create-stopped: ", "User abort. Image file deleted"},
    };
    for (const auto& [where, text] : expected) {
      const bool seen = std::any_of(english.texts.begin(), english.texts.end(), [&](const auto& sighting) {
        return sighting.first.startsWith(QLatin1String(where)) && sighting.second == QLatin1String(text);
      });
      QVERIFY2(seen,
               qPrintable(QStringLiteral("no \"%1\" at %2").arg(QLatin1String(text), QLatin1String(where))));
    }
  }

  void normalisingKeepsTheWordsOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("drive row") << "[ C: D:  ] WDC WD800JB-00JJC0 512.00 MBytes " << QStringList();
    QTest::newRow("partition row") << "[ E: ] Small Disk; Partition: 1; Type: NTFS; Size: 256,00 MBytes"
                                   << QStringList{"Partition: {n}", "Type: {name}", "Size: {n}"};
    QTest::newRow("device") << "\\\\.\\PhysicalDrive1" << QStringList();
    QTest::newRow("file on a volume")
        << "Datei E:\\backup.img existiert" << QStringList{"Datei {name} existiert"};
    QTest::newRow("thousands") << "98 304 secteurs (48.00 MBytes)" << QStringList{"{n} secteurs ({n})"};
    QTest::newRow("words only") << "Info: Select a drive." << QStringList{"Info: Select a drive."};
  }

  void normalisingKeepsTheWordsOnly() {
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(WordedParts(text), parts);
  }

  void everyLanguageShowsItsOwnTexts_data() {
    QTest::addColumn<int>("language");
    for (int language = 1; language <= 6; ++language)
      QTest::newRow(qPrintable(LanguageName(language))) << language;
  }

  void everyLanguageShowsItsOwnTexts() {
    QFETCH(int, language);
    int unexpected = 0;
    for (const Leak& leak : Leaks(language)) {
      const QString line =
          QStringLiteral("%1, %2: \"%3\" in \"%4\" (the %5 text)")
              .arg(LanguageName(language), ShortPlace(leak.place), leak.part, leak.text, leak.sameAs);
      if (KnownCodeBuiltLeaks().contains(leak.part)) continue;
      qWarning("leak: %s", qPrintable(line));
      ++unexpected;
    }
    QVERIFY2(unexpected == 0, qPrintable(QStringLiteral("%1 texts leak (listed above)").arg(unexpected)));
  }

  // Each known code-built leak still shows somewhere; one that no longer
  // does has been fixed and comes off the list.
  void knownLeaksAreStillLeaks() {
    std::set<QString> seen;
    for (int language = 1; language <= 6; ++language) {
      for (const Leak& leak : Leaks(language)) seen.insert(leak.part);
    }
    for (const QString& known : KnownCodeBuiltLeaks()) {
      QVERIFY2(
          seen.contains(known),
          qPrintable(QStringLiteral("\"%1\" no longer leaks: take it off KnownCodeBuiltLeaks").arg(known)));
    }
  }
};

QTEST_MAIN(LanguageLeakTest)
#include "LanguageLeakTest.moc"
