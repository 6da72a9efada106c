#include "platform/linux/StaleCache.h"

#include <fcntl.h>

#include "platform/Units.h"
#include "platform/linux/UniqueFd.h"

namespace drivecopy::linux_backend {

void DropCachedPages(const std::string& path, SectorRange range) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return;  // the library's own open then says why
  (void)::posix_fadvise(fd.Get(), range.FirstSector * BytesPerSector, range.SectorCount() * BytesPerSector,
                        POSIX_FADV_DONTNEED);
}

}  // namespace drivecopy::linux_backend
