#pragma once
#include <string>

class QCheckBox;

namespace drivecopy {

class Platform;

// A check box whose state outlives its window and the program: it is kept in
// the settings store under a name of its own, as a number (1 ticked, 0 clear).

// Ticks or clears `box` as the store keeps it under `settingName`; a name the
// store does not hold, or holds as anything but a number, clears it. The
// box's signals are held back, so that what was kept is not written again
// and no handler takes it for the user's change.
void RestoreKeptState(Platform& platform, QCheckBox& box, const std::string& settingName);

// From now on every change of `box` (a click, or a change from code as a
// click would make it) is written to the store under `settingName`. A store
// that cannot be written leaves the box as the user set it for this run: the
// option still applies, it is only not remembered.
void KeepStateOnChange(Platform& platform, QCheckBox& box, const std::string& settingName);

}  // namespace drivecopy
