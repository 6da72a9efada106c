#pragma once
#include <string>

#include "platform/DestinationContents.h"
#include "platform/Platform.h"
#include "platform/SectorRange.h"
#include "text/MessageTexts.h"

namespace drivecopy {

// The question asked before a restore or clone writes: StrSOverwrite ("All
// data will be overwritten on %s. Are you sure?") with the destination's
// description in place of "%s". A translation without "%s" gets the
// description after a blank, so the question always names the destination.
// A non-empty `destinationLine` follows on a line of its own.
std::string OverwriteQuestion(const MessageTexts& texts, const std::string& destinationDescription,
                              const std::string& destinationLine = {});

// What the destination is, for that line: its path (with the sectors where
// a part of a device is written), the drive's model, the size of the range
// and what lives on it, joined by dashes:
// /dev/sdb — SanDisk Ultra — 28.64 GBytes — ext4 "data", vfat "BOOT" mounted on /boot/efi
// A model or contents the platform cannot tell are left out; contents it
// looked at and found nothing in read strSNoFileSystemFound.
std::string DestinationLine(const MessageTexts& texts, const std::string& path, SectorRange range,
                            const DestinationContents& contents, char decimalSeparator);

// DestinationLine with the contents the platform finds there now.
std::string DescribeDestinationLine(Platform& platform, const MessageTexts& texts, const std::string& path,
                                    SectorRange range, char decimalSeparator);

}  // namespace drivecopy
