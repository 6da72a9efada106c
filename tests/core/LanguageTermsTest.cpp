#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/translation/TranslationTable.h"
#include "text/CountInText.h"
#include "text/DecimalSeparator.h"
#include "text/MessageCatalogue.h"
#include "text/MessageTexts.h"
#include "text/ProgramVersion.h"
#include "text/SizeText.h"

namespace drivecopy {
namespace {

constexpr std::string_view Windows[] = {"TVRZMainForm", "TCreateImgForm", "TRestoreImgForm", "TCloneDriveFrm",
                                        "TInfoFrm"};

struct ShownText {
  std::string Where;
  std::string Text;
};

// Every text a language shows: each catalogue row and each caption, collection
// and other-string row of the five window tables.
std::vector<ShownText> EveryTextOf(int language) {
  std::vector<ShownText> texts;
  const auto index = static_cast<std::size_t>(language - 1);
  for (const MessageRow& row : MessageCatalogue::Builtin().Rows()) texts.push_back({row.Key, row.Texts[index]});
  for (std::string_view window : Windows) {
    for (TableSection section : {TableSection::stCaptions, TableSection::stCollections, TableSection::stOtherStrings}) {
      for (const MessageRow& row : BuiltinWindowTable(window).Rows(section)) {
        texts.push_back({std::string(window) + " " + row.Key, row.Texts[index]});
      }
    }
  }
  return texts;
}

// The text of a catalogue key (window "") or of a window's caption.
std::string TextAt(std::string_view window, std::string_view key, int language) {
  if (window.empty()) return MessageCatalogue::Builtin().Text(key, language);
  return BuiltinWindowTable(window).Text(TableSection::stCaptions, key, language);
}

// One idea has one word in a language, in every window and message: the
// restore's destination is 復元先 and a clone's コピー先 in Japanese, a clone
// is クローン; a drive is a "disque" in French; Abort is "Detener" in Spanish.
TEST(LanguageTerms, EachIdeaHasTheLanguagesOwnWordEverywhere) {
  const struct {
    int Language;
    const char* Window;
    const char* Key;
    const char* Word;
  } uses[] = {
      {LanguageJapanese, "TRestoreImgForm", "TntLabel2", "復元先"},
      {LanguageJapanese, "", "StrSInfoSelectDriveToRestore", "復元先"},
      {LanguageJapanese, "", "strSDestDrive", "コピー先"},
      {LanguageJapanese, "", "strSDestCloneDrivesMemo", "コピー先"},
      {LanguageJapanese, "", "strSScourceCloneDrivesMemo", "コピー元"},
      {LanguageJapanese, "", "strSSourceDrive", "コピー元"},
      {LanguageJapanese, "", "strSDestCloneDrivesMemo", "クローン"},
      {LanguageJapanese, "", "strSVRZCloneImage", "クローン"},
      {LanguageJapanese, "TCloneDriveFrm", "TCloneDriveFrm", "クローン"},
      {LanguageJapanese, "TVRZMainForm", "CloneImageButtom", "クローン"},
      {LanguageJapanese, "", "strSAbort", "中止"},
      {LanguageFrancaise, "", "strSSourceDrive", "Disque source"},
      {LanguageFrancaise, "", "strSDestDrive", "Disque de destination"},
      {LanguageFrancaise, "TRestoreImgForm", "TntLabel2", "Disque de destination"},
      {LanguageFrancaise, "", "strSDestCloneDrivesMemo", "disque de destination"},
      {LanguageFrancaise, "TVRZMainForm", "CI_PhysicalDrivesToolButton", "Disques physiques"},
      {LanguageFrancaise, "TCloneDriveFrm", "TCloneDriveFrm", "disques"},
      {LanguageFrancaise, "TVRZMainForm", "CI_LogicalDrivesToolButton", "Lecteurs logiques"},
      {LanguageItaliano, "", "strSVirtuellCaption", "Virtuale (senza scrivere"},
      {LanguageItaliano, "", "strSVirtualNoWrite", "Virtuale"},
      {LanguageItaliano, "", "strSVRZCloneImage", "unità"},
      {LanguageEspanol, "", "strSAbort", "Detener"},
      {LanguageEspanol, "", "strStrMsgDlgAbort", "Detener"},
      {LanguageEspanol, "", "StrSDeleteImage", "detenida"},
      {LanguageEspanol, "", "strSVRZCloneImage", "unidad"},
  };
  for (const auto& use : uses) {
    const std::string text = TextAt(use.Window, use.Key, use.Language);
    EXPECT_NE(text.find(use.Word), std::string::npos)
        << use.Window << " " << use.Key << " / language " << use.Language << ": \"" << text << "\"";
  }

  // Words that stand for another idea, or a second word for the same one, in
  // no text of the language at all.
  const struct {
    int Language;
    const char* Word;
  } avoided[] = {
      {LanguageJapanese, "複製"},             // clone is クローン
      {LanguageJapanese, "読み取り元"},       // source is コピー元
      {LanguageFrancaise, "ecteur source"},   // a drive is a disque
      {LanguageFrancaise, "ecteur de destination"},
      {LanguageFrancaise, "ecteurs physiques"},
      {LanguageFrancaise, "Cloner des lecteurs"},
      {LanguageFrancaise, "annulée par l'utilisateur"},  // Abort is Abandonner
      {LanguageItaliano, "non scrivere"},     // unclear: what is not written?
      {LanguageEspanol, "nular"},             // Abort is Detener
      {LanguageEspanol, "cancelada por el usuario"},
  };
  for (const auto& avoid : avoided) {
    for (const ShownText& shown : EveryTextOf(avoid.Language)) {
      EXPECT_EQ(shown.Text.find(avoid.Word), std::string::npos)
          << shown.Where << " / language " << avoid.Language << ": \"" << shown.Text << "\"";
    }
  }
}

// Each language writes the numbers the program formats with its own two
// separators, never mixing two languages' conventions ("254.00" beside
// "520 192" in French).
TEST(LanguageNumbers, SizesAndCountsUseTheLanguagesSeparators) {
  constexpr std::int64_t Bytes = 254LL * 1024 * 1024 * 1024;  // 272,730,423,296
  const struct {
    int Language;
    const char* Count;
    const char* Size;
  } cases[] = {
      {LanguageDeutsch, "272.730.423.296", "254,00 GBytes"},
      {LanguageEnglish, "272,730,423,296", "254.00 GBytes"},
      {LanguageJapanese, "272,730,423,296", "254.00 GBytes"},
      {LanguageFrancaise, "272\u202F730\u202F423\u202F296", "254,00 GBytes"},
      {LanguageItaliano, "272.730.423.296", "254,00 GBytes"},
      {LanguageEspanol, "272.730.423.296", "254,00 GBytes"},
  };
  for (const auto& c : cases) {
    const MessageTexts texts = UpdateStrings(MessageCatalogue::Builtin(), c.Language);
    const char point = DecimalSeparatorOf(texts);
    const CountInText counted = BytesInText(texts, Bytes, point);
    EXPECT_EQ(counted.Count, c.Count) << "language " << c.Language;
    EXPECT_EQ(counted.Size, c.Size) << "language " << c.Language;
    EXPECT_EQ(SizeText(Bytes, point), std::string(c.Size) + " ") << "language " << c.Language;
    EXPECT_NE(texts.Checks.strSThousandsSeparator, std::string(1, point)) << "language " << c.Language;
  }
  // Texts not loaded yet write the point.
  EXPECT_EQ(DecimalSeparatorOf(MessageTexts{}), '.');
}

// The version is written once, in the catalogue's strSVRZVersion: the title
// bar and the info window show it in every language, and the build's project
// version is the same.
TEST(OneVersion, IsTheSameInTheTitleTheInfoWindowAndTheBuild) {
  const std::string version = DRIVECOPY_PROJECT_VERSION;
  for (int language = 1; language <= LanguageCount; ++language) {
    const MessageTexts texts = UpdateStrings(MessageCatalogue::Builtin(), language);
    EXPECT_EQ(texts.strSVRZVersion, " " + version) << "language " << language;
    EXPECT_EQ(ProgramVersion(texts), version) << "language " << language;
    // A row here would give the info window's label a version of its own.
    EXPECT_EQ(BuiltinWindowTable("TInfoFrm").Text(TableSection::stCaptions, "Version", language), "")
        << "language " << language;
  }
}

}  // namespace
}  // namespace drivecopy
