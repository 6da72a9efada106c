#pragma once
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Platform.h"

namespace drivecopy {

// The bytes of a log file holding `lines` (UTF-8), every line followed by
// a line end (the last one too):
// - Utf16WithMarkCrLf: the byte-order mark FF FE, then UTF-16 little-endian,
//   lines ending in CR LF;
// - Utf8Lf: UTF-8 without a mark, lines ending in LF.
// A line that holds line breaks (CR LF, LF or a lone CR) becomes several
// lines of the file, so a line ending in a break is followed by an empty
// line. Bytes that are not valid UTF-8 are written as U+FFFD.
std::vector<std::byte> OperationLogBytes(LogEncoding encoding, const std::vector<std::string>& lines);

// Saves `memoLines` as the log file `path` in the encoding the platform's
// logs have (Platform::OperationLogEncoding). The file is created (a file of
// that name is emptied: callers pick a name that is free, LogFileNames.h),
// written and flushed. A failure to create, write or flush it comes back as
// an error whose text names the file.
Outcome<void> WriteOperationLog(Platform& platform, const std::string& path,
                                const std::vector<std::string>& memoLines);

}  // namespace drivecopy
