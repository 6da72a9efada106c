#pragma once
#include <memory>
#include <optional>
#include <string>

#include "jobs/RescueMap.h"
#include "jobs/RescueMapFile.h"
#include "platform/Failure.h"
#include "platform/Platform.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// The map file of one rescue run: the map it continues (or a new one), and
// its saving. A map belongs to one copy: the source range and the
// destination written in its own comment lines must be this run's; a map
// that GNU ddrescue wrote (without them) is taken when it is as large as the
// range.
class RescueMapSession {
 public:
  // Loads the map at `path`, or starts a new one of `identity`'s range (not
  // saved yet: the job saves it before it copies anything, once it is sure to
  // run). On a refusal, `refusal` holds the memo text.
  static std::unique_ptr<RescueMapSession> Open(Platform& platform, const MessageTexts& texts,
                                                const std::string& path, const RescueMapIdentity& identity,
                                                const std::string& commandLine, std::string& refusal);

  RescueMap& Map() { return map_; }
  const std::string& Path() const { return path_; }
  // True when the map holds work of an earlier run.
  bool Continued() const { return continued_; }
  // Writes the map to its file, whole (see SaveRescueMap).
  Outcome<void> Save(const RescueMap& map);

 private:
  RescueMapSession(Platform& platform, std::string path, RescueMapIdentity identity, std::string commandLine,
                   RescueMap map, bool continued);
  std::string TimeNow() const;

  Platform& platform_;
  std::string path_;
  RescueMapIdentity identity_;
  std::string commandLine_;
  std::string startTime_;
  RescueMap map_;
  bool continued_;
};

}  // namespace drivecopy
