#include "jobs/OverwriteQuestion.h"

#include "jobs/OutcomeLines.h"
#include "platform/Units.h"
#include "text/CountInText.h"
#include "text/FillPlaceholders.h"

namespace drivecopy {

namespace {

constexpr const char* kDash = " \u2014 ";

std::string FileSystemText(const MessageTexts& texts, const FoundFileSystem& fileSystem) {
  std::string text = fileSystem.Type;
  if (!fileSystem.Label.empty()) text += " \"" + fileSystem.Label + "\"";
  if (fileSystem.MountPoint.empty()) return text;
  return FillPlaceholders(texts.Checks.strSMountedOn, {text, fileSystem.MountPoint});
}

}  // namespace

std::string OverwriteQuestion(const MessageTexts& texts, const std::string& destinationDescription,
                              const std::string& destinationLine) {
  std::string question = FillPlaceholders(texts.StrSOverwrite, {destinationDescription});
  if (!destinationLine.empty()) question += "\n" + destinationLine;
  return question;
}

std::string DestinationLine(const MessageTexts& texts, const std::string& path, SectorRange range,
                            const DestinationContents& contents, char decimalSeparator) {
  std::string line = WrittenPlaceText(path, range);
  if (!contents.Model.empty()) line += kDash + contents.Model;
  line += kDash + BytesInText(texts, range.SectorCount() * BytesPerSector, decimalSeparator).Size;
  if (!contents.FileSystems) return line;
  line += kDash;
  if (contents.FileSystems->empty()) return line + texts.Checks.strSNoFileSystemFound;
  for (std::size_t i = 0; i < contents.FileSystems->size(); ++i) {
    if (i > 0) line += ", ";
    line += FileSystemText(texts, (*contents.FileSystems)[i]);
  }
  return line;
}

std::string DescribeDestinationLine(Platform& platform, const MessageTexts& texts, const std::string& path,
                                    SectorRange range, char decimalSeparator) {
  return DestinationLine(texts, path, range, platform.DescribeDestination(path, range), decimalSeparator);
}

}  // namespace drivecopy
