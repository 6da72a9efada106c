#pragma once
#include <string>

#include "platform/Platform.h"

namespace drivecopy::linux_backend {

// Platform::MoveBackupTableToEnd with libfdisk: the disk (or image file) at
// `devicePath` is opened for reading and writing; when it holds a GPT whose
// backup header is not in its last sector, libfdisk puts the backup header
// and table into the last sectors and sets the primary header's alternate
// LBA and last usable LBA to match (as `sfdisk --relocate gpt-bak-std` does),
// and the result is written and flushed. The kernel's view is left to the
// after-writing step, which reads the table anew.
BackupTableMove MoveGptBackupToEnd(const std::string& devicePath);

}  // namespace drivecopy::linux_backend
