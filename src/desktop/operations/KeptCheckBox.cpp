#include "desktop/operations/KeptCheckBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "platform/Platform.h"

namespace drivecopy {

void RestoreKeptState(Platform& platform, QCheckBox& box, const std::string& settingName) {
  const SettingValue kept = platform.ReadSetting(settingName);
  const QSignalBlocker quiet(box);
  box.setChecked(kept.Kind == SettingValue::Type::Number && kept.Number != 0);
}

void KeepStateOnChange(Platform& platform, QCheckBox& box, const std::string& settingName) {
  QObject::connect(&box, &QCheckBox::toggled, &box, [&platform, settingName](bool checked) {
    // Not remembered is all a failed write costs (see the header).
    platform.WriteSettingNumber(settingName, checked ? 1 : 0);
  });
}

}  // namespace drivecopy
