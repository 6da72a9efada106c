#!/usr/bin/env bash
# Copying only the used space, side by side with what users of partclone do
# for the same disk, in one run (ratios of medians):
#   used-space create, medium   drivecopy create --used-only --compression medium
#                               vs  partclone.<fs> -c | pigz -6 -p 2, per partition, plus dd of the
#                                   first and the last MiB (the partition table and its backup)
#   used-space create, low      the same with --compression low  vs  partclone | zstd -3 -T2
#   restore of it               drivecopy restore  vs  zcat | partclone.restore per partition, plus dd
#   used-space clone            drivecopy clone --used-only  vs  partclone.<fs> -b per partition, plus dd
#   full create, medium         drivecopy create --compression medium (every sector), to show the gain
# The source is a 4 GiB GPT disk with a FAT32, an ext4 and an NTFS partition,
# each about a third full of this machine's files, with deleted random data in
# the rest of each (what a used disk holds in its free space). It is built once
# and kept in BENCH_CACHE (default /var/tmp/drivecopy-bench). Both disks are
# loop devices this script attaches; it writes to none but its own second one.
# Page caches are dropped before every timed run; each job runs BENCH_REPEAT
# times (default 3), alternating with what it is compared with. Every restore
# and clone is checked with each file system's own checker, and once with the
# files themselves. Needs root.
# Usage: bench/used-space.sh [PATH-TO-DRIVECOPY]   (default build/src/drivecopy)
# BENCH_PREPARE_ONLY=1 builds the source disk and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/drivecopy}")
cache=${BENCH_CACHE:-/var/tmp/drivecopy-bench}
repeat=${BENCH_REPEAT:-3}
disk_bytes=$((4 * 1024 * 1024 * 1024))

[ "$(id -u)" -eq 0 ] || { echo "bench: needs root (loop devices, dropping caches)" >&2; exit 1; }
for tool in losetup sfdisk partx mkfs.vfat mkfs.ext4 mkfs.ntfs ntfs-3g mcopy partclone.ext4 partclone.fat32 \
  partclone.ntfs partclone.restore pigz zstd dd /usr/bin/time e2fsck fsck.vfat ntfsfix; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "bench: no program at $program" >&2; exit 1; }

mkdir -p "$cache"
work=$(mktemp -d "$cache/used.XXXXXX")
# shellcheck source=bench/timing.sh
source bench/timing.sh
attached=()
mounted=()
cleanup() {
  local m d
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
  for d in "${attached[@]}"; do losetup -d "$d" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# attach FILE [--read-only]: a new loop device over FILE with its partitions; path in $device.
attach() {
  device=$(losetup --find --show --partscan ${2:-} "$1")
  attached+=("$device")
  wait_for_partitions "$device"
}
wait_for_partitions() {
  for _ in $(seq 50); do
    [ -b "${1}p3" ] && return
    partx -u "$1" 2>/dev/null || partx -a "$1" 2>/dev/null || true
    sleep 0.1
  done
}
require_own_loop() {
  local backing
  backing=$(losetup --noheadings --output BACK-FILE "$1" 2>/dev/null | sed 's/ *$//')
  [ "$backing" = "$(realpath "$2")" ] || { echo "bench: $1 is not our loop device over $2" >&2; exit 1; }
}

# fill_then_delete DIR MEGABYTES: writes MEGABYTES of random data into DIR's
# file system, brings it to the disk and deletes it again.
fill_then_delete() {
  local dir=$1 megabytes=$2
  head -c "${megabytes}M" /dev/urandom >"$dir/deleted.bin"
  sync
  rm "$dir/deleted.bin"
  sync
}

source_disk=$cache/used-space-disk.img
files=$cache/used-space-files
if [ ! -f "$cache/used-space-disk.ready" ]; then
  echo "bench: building the source disk in $source_disk (once)"
  rm -f "$source_disk"
  truncate -s "$disk_bytes" "$source_disk"
  sfdisk --quiet "$source_disk" <<'EOF'
label: gpt
start=2048, size=1GiB, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name=fat
size=1536MiB, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, name=ext4
type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name=ntfs
EOF
  attach "$source_disk"
  require_own_loop "$device" "$source_disk"
  mkfs.vfat -F 32 -n BENCHFAT "${device}p1" >/dev/null
  mkfs.ext4 -q -L benchext "${device}p2"
  mkfs.ntfs -Q -q -L benchntfs "${device}p3" 2>/dev/null

  # The files: a fixed mixed order of this machine's files, renamed to short
  # unique names in folders of 100 (FAT takes any of them then), about a
  # third of each partition.
  rm -rf "$files"
  mkdir -p "$files"
  { find /usr/lib /usr/share -xdev -type f -size +0 -printf '%s\t%p\n' 2>/dev/null || true; } |
    sort -R --random-source=<(yes) >"$work/all-files"
  stage() {  # stage NAME MEGABYTES: the next files up to MEGABYTES into $files/NAME
    local name=$1 limit=$(($2 * 1000 * 1000)) used=0 n=0 size path
    mkdir -p "$files/$name"
    while IFS=$'\t' read -r size path; do
      used=$((used + (size + 4095) / 4096 * 4096))
      ((used > limit)) && break
      mkdir -p "$files/$name/d$((n / 100))"
      cp "$path" "$files/$name/d$((n / 100))/f$n.dat" 2>/dev/null || continue
      n=$((n + 1))
    done
  }
  stage fat 340 <"$work/all-files"
  tail -n +"$(($(find "$files/fat" -type f | wc -l) + 1))" "$work/all-files" >"$work/rest-1"
  stage ext4 510 <"$work/rest-1"
  tail -n +"$(($(find "$files/ext4" -type f | wc -l) + 1))" "$work/rest-1" >"$work/rest-2"
  stage ntfs 510 <"$work/rest-2"

  mkdir -p "$work/m"
  # FAT: through mtools, as on a machine without the vfat driver.
  head -c 600M /dev/urandom >"$work/deleted.bin"
  mcopy -i "${device}p1" "$work/deleted.bin" ::/deleted.bin
  mdel -i "${device}p1" ::/deleted.bin
  rm "$work/deleted.bin"
  mcopy -s -i "${device}p1" "$files/fat"/* ::/
  mount "${device}p2" "$work/m" && mounted=("$work/m")
  fill_then_delete "$work/m" 900
  cp -r "$files/ext4"/. "$work/m"/
  umount "$work/m" && mounted=()
  ntfs-3g "${device}p3" "$work/m" && mounted=("$work/m")
  fill_then_delete "$work/m" 900
  cp -r "$files/ntfs"/. "$work/m"/
  umount "$work/m" && mounted=()
  sync
  losetup -d "$device" && attached=()
  touch "$cache/used-space-disk.ready"
fi
[ "${BENCH_PREPARE_ONLY:-0}" = 1 ] && exit 0

destination_file=$work/destination-disk.img
truncate -s "$disk_bytes" "$destination_file"
attach "$source_disk" --read-only
source=$device
attach "$destination_file"
destination=$device
require_own_loop "$source" "$source_disk"
require_own_loop "$destination" "$destination_file"
echo "bench: source $source (read-only), destination $destination; $repeat runs each"
tail_skip=$((disk_bytes / 1048576 - 1))
fs_of() { case $1 in 1) echo fat32 ;; 2) echo ext4 ;; 3) echo ntfs ;; esac; }


ours_medium=$work/ours-medium.dcimg
ours_low=$work/ours-low.dcimg
ours_full=$work/ours-full.dcimg
peers=$work/peers
mkdir -p "$peers"

ours_used_medium_create() { "$program" create "$source" "$ours_medium" --used-only --compression medium --yes; }
ours_used_low_create() { "$program" create "$source" "$ours_low" --used-only --compression low --yes; }
ours_full_medium_create() { "$program" create "$source" "$ours_full" --compression medium --yes; }
# peer_create COMPRESSOR SUFFIX: what a partclone user scripts for the whole disk.
peer_create() {
  local n
  dd if="$source" of="$peers/head" bs=1M count=1 status=none
  dd if="$source" of="$peers/tail" bs=1M skip="$tail_skip" status=none
  for n in 1 2 3; do
    "partclone.$(fs_of $n)" -c -q -s "${source}p$n" -o - 2>/dev/null | $1 >"$peers/p$n.$2"
  done
  sync "$peers"/*
}
partclone_pigz_create() { peer_create "pigz -6 -p 2" gz; }
partclone_zstd_create() { peer_create "zstd -3 -T2 -q" zst; }

prepare_ours_restore() { wipe_destination; }
ours_restore() { "$program" restore "$ours_medium" "$destination" --yes; }
check_ours_restore() { check_destination "our restore"; }
prepare_partclone_restore() { wipe_destination; }
partclone_restore() {
  local n
  dd if="$peers/head" of="$destination" bs=1M conv=fsync status=none
  dd if="$peers/tail" of="$destination" bs=1M seek="$tail_skip" conv=fsync status=none
  blockdev --rereadpt "$destination" 2>/dev/null || partx -u "$destination"
  wait_for_partitions "$destination"
  for n in 1 2 3; do zcat "$peers/p$n.gz" | partclone.restore -q -s - -o "${destination}p$n" 2>/dev/null; done
  sync
}
check_partclone_restore() { check_destination "partclone's restore"; }

prepare_ours_used_clone() { wipe_destination; }
ours_used_clone() { "$program" clone "$source" "$destination" --used-only --yes; }
check_ours_used_clone() { check_destination "our clone"; }
prepare_partclone_clone() { wipe_destination; }
partclone_clone() {
  local n
  dd if="$source" of="$destination" bs=1M count=1 conv=fsync status=none
  dd if="$source" of="$destination" bs=1M skip="$tail_skip" seek="$tail_skip" conv=fsync status=none
  blockdev --rereadpt "$destination" 2>/dev/null || partx -u "$destination"
  wait_for_partitions "$destination"
  for n in 1 2 3; do "partclone.$(fs_of $n)" -b -q -s "${source}p$n" -o "${destination}p$n" 2>/dev/null; done
  sync
}
check_partclone_clone() { check_destination "partclone's clone"; }

export program source destination ours_medium ours_low ours_full peers tail_skip
export -f ours_used_medium_create ours_used_low_create ours_full_medium_create peer_create \
  partclone_pigz_create partclone_zstd_create ours_restore partclone_restore ours_used_clone partclone_clone \
  fs_of wait_for_partitions

wipe_destination() {
  require_own_loop "$destination" "$destination_file"
  blkdiscard "$destination" 2>/dev/null || dd if=/dev/zero of="$destination" bs=1M conv=fsync status=none
  partx -d "$destination" 2>/dev/null || true
}

# check_destination WHAT: each file system checks clean; the first time for
# each job, the files are compared with those put there. A fault of ours
# ends the run; one of a peer's copy is noted and reported at the end.
declare -A compared
peer_faults=()
fault() {  # fault WHAT TEXT
  case $1 in
    our*) cat "$work/fsck" >&2; echo "bench: $2 after $1" >&2; exit 1 ;;
    *) [[ " ${peer_faults[*]} " == *" $2 after $1;"* ]] || peer_faults+=("$2 after $1;") ;;
  esac
}
check_destination() {
  blockdev --rereadpt "$destination" 2>/dev/null || partx -u "$destination" 2>/dev/null || true
  wait_for_partitions "$destination"
  fsck.vfat -n "${destination}p1" >"$work/fsck" 2>&1 || fault "$1" "fsck.vfat -n fails"
  e2fsck -fn "${destination}p2" >"$work/fsck" 2>&1 || fault "$1" "e2fsck -fn fails"
  ntfsfix -n "${destination}p3" >"$work/fsck" 2>&1 ||
    fault "$1" "ntfsfix -n fails ($(grep -m1 'BAD\|rror' "$work/fsck" | tr -d '\n'))"
  [ -n "${compared[$1]:-}" ] && return
  compared[$1]=1
  rm -rf "$work/fat-files" && mkdir -p "$work/fat-files"
  mcopy -s -n -i "${destination}p1" '::*' "$work/fat-files/"
  diff -r "$files/fat" "$work/fat-files" >/dev/null || fault "$1" "FAT files differ"
  mkdir -p "$work/m"
  mount -o ro "${destination}p2" "$work/m" && mounted=("$work/m")
  diff -r --exclude=lost+found "$files/ext4" "$work/m" >/dev/null || fault "$1" "ext4 files differ"
  umount "$work/m" && mounted=()
  ntfs-3g -o ro "${destination}p3" "$work/m" 2>/dev/null && mounted=("$work/m")
  diff -r --exclude='System Volume Information' "$files/ntfs" "$work/m" >/dev/null || fault "$1" "NTFS files differ"
  umount "$work/m" && mounted=()
}


alternate ours_used_medium_create partclone_pigz_create
"$program" info "$ours_medium" --verify >"$work/info" 2>&1 || { cat "$work/info"; echo "bench: our image does not verify" >&2; exit 1; }
alternate ours_used_low_create partclone_zstd_create
alternate ours_restore partclone_restore
alternate ours_used_clone partclone_clone
alternate ours_full_medium_create

bytes() { stat -c %s "$@" | awk '{ s += $1 } END { printf "%d", s }'; }
mb_of() { echo $(($(bytes "$@") / 1000000)); }
size_ratio=$(awk -v a="$(bytes "$ours_medium")" -v b="$(bytes "$peers"/p?.gz "$peers/head" "$peers/tail")" 'BEGIN { printf "%.3f", a / b }')

echo
echo "Source: 4 GiB GPT disk, FAT32 1 GiB + ext4 1.5 GiB + NTFS 1.5 GiB, each about a third full" \
  "with deleted random data in its free space; median of $repeat alternating runs from cold caches;" \
  "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
echo "Images: ours medium $(mb_of "$ours_medium") MB, low $(mb_of "$ours_low") MB, every sector medium" \
  "$(mb_of "$ours_full") MB; partclone + pigz -6 $(mb_of "$peers"/p?.gz "$peers/head" "$peers/tail") MB," \
  "partclone + zstd -3 $(mb_of "$peers"/p?.zst "$peers/head" "$peers/tail") MB;" \
  "ours medium / partclone + pigz = $size_ratio (goal ≤ 1.05: $(verdict "$size_ratio" 1.05))."
echo
echo "| Job | drivecopy | compared with | ratio | peak memory (ours / theirs) | goal |"
echo "|---|---:|---|---:|---:|---|"
row "used-space create, medium" ours_used_medium_create partclone_pigz_create "partclone + pigz -6 -p 2" 0.30
row "used-space create, low" ours_used_low_create partclone_zstd_create "partclone + zstd -3 -T2" 1.00
row "restore of the medium image" ours_restore partclone_restore "zcat + partclone.restore" 1.00
row "used-space clone" ours_used_clone partclone_clone "partclone -b" 1.00
echo
echo "Every sector, medium: $(printf %.2f "${seconds[ours_full_medium_create]}") s and $(mb_of "$ours_full") MB," \
  "$(ratio ours_full_medium_create ours_used_medium_create) × the time of the used-space create."
[ ${#peer_faults[@]} -gt 0 ] && { echo; echo "Found in the peers' copies: ${peer_faults[*]}"; }
echo
peak_memory_line
