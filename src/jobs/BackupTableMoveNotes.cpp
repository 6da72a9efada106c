#include "jobs/BackupTableMoveNotes.h"

#include "jobs/AfterWritingNotes.h"
#include "text/FailureCause.h"
#include "text/FillPlaceholders.h"

namespace drivecopy {

void MoveBackupTableOfLargerDisk(Platform& platform, const MessageTexts& texts, const std::string& device,
                                 SectorRange destination, std::int64_t sourceSectors, WriteClaim& claim,
                                 JobReport& report) {
  if (destination.FirstSector != 0 || destination.SectorCount() <= sourceSectors) return;
  const BackupTableMove move = platform.MoveBackupTableToEnd(device);
  switch (move.Outcome) {
    case BackupTableMove::Result::Moved:
      report.Line(FillPlaceholders(texts.Checks.strSBackupTableMoved, {device}));
      AddAfterWritingNotes(texts, device, claim.AfterWriting(), report);
      break;
    case BackupTableMove::Result::Failed:
      report.Line(FillPlaceholders(texts.Checks.strSBackupTableNotMoved, {device, FailureCause(texts, move.Error)}));
      break;
    case BackupTableMove::Result::NothingToDo:
    case BackupTableMove::Result::NotDone:
      break;
  }
}

}  // namespace drivecopy
