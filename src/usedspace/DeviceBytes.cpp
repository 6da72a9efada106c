#include "usedspace/DeviceBytes.h"

#include <algorithm>

namespace drivecopy {

Outcome<std::size_t> ReadBytesAt(DeviceHandle& device, std::int64_t offset, std::span<std::byte> into) {
  std::fill(into.begin(), into.end(), std::byte{0});
  if (auto seek = device.Seek(offset); !seek) return seek.error();
  std::size_t done = 0;
  while (done < into.size()) {
    auto got = device.Read(into.subspan(done));
    if (!got) return got.error();
    if (got.value() == 0) break;
    done += got.value();
  }
  return done;
}

}  // namespace drivecopy
