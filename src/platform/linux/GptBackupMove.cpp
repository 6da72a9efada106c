#include "platform/linux/GptBackupMove.h"

#include <fcntl.h>
#include <libfdisk/libfdisk.h>

#include <cerrno>
#include <memory>

#include "platform/linux/ErrnoError.h"
#include "platform/linux/UniqueFd.h"

namespace drivecopy::linux_backend {

namespace {

struct ContextRelease {
  void operator()(fdisk_context* context) const { fdisk_unref_context(context); }
};
using FdiskContext = std::unique_ptr<fdisk_context, ContextRelease>;

// libfdisk returns a negative errno; a few of its calls return -1 alone.
Failure FdiskError(int result, const char* step) {
  const int error = result < -1 ? -result : (errno != 0 ? errno : EIO);
  Failure failure = ErrnoError(error);
  return failure.Reworded(std::string(step) + ": " + failure.text);
}

BackupTableMove Failed(Failure failure) {
  BackupTableMove move;
  move.Outcome = BackupTableMove::Result::Failed;
  move.Error = std::move(failure);
  return move;
}

}  // namespace

BackupTableMove MoveGptBackupToEnd(const std::string& devicePath) {
  // Our own descriptor, not libfdisk's, so that the device is opened
  // without following a link it was not named by and closed by us.
  UniqueFd fd(::open(devicePath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.Valid()) return Failed(ErrnoError(errno));
  FdiskContext context(fdisk_new_context());
  if (!context) return Failed(ErrnoError(ENOMEM));
  // Probing the GPT sees a backup that is not at the end and, with
  // relocation left on (libfdisk's default), moves it in memory and marks
  // the label changed; warnings go nowhere, since no ask callback is set.
  if (const int assigned = fdisk_assign_device_by_fd(context.get(), fd.Get(), devicePath.c_str(), 0);
      assigned != 0) {
    return Failed(FdiskError(assigned, "reading the partition table"));
  }
  BackupTableMove move;
  fdisk_label* label = fdisk_get_label(context.get(), nullptr);
  if (fdisk_is_labeltype(context.get(), FDISK_DISKLABEL_GPT) == 1 && label != nullptr &&
      fdisk_label_is_changed(label) != 0) {
    if (const int written = fdisk_write_disklabel(context.get()); written != 0) {
      (void)fdisk_deassign_device(context.get(), 1);
      return Failed(FdiskError(written, "writing the partition table"));
    }
    move.Outcome = BackupTableMove::Result::Moved;
  }
  // Flushes what was written (the descriptor stays ours to close).
  if (const int released = fdisk_deassign_device(context.get(), 0);
      released != 0 && move.Outcome == BackupTableMove::Result::Moved) {
    return Failed(FdiskError(released, "flushing the partition table"));
  }
  return move;
}

}  // namespace drivecopy::linux_backend
