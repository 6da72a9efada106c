#!/usr/bin/env bash
# Rescuing a failing disk, side by side with GNU ddrescue, in one run:
#   rescue create        drivecopy create SRC IMAGE --map MAP  vs  ddrescue -d -f -c 128 SRC FILE MAP
#   rescue clone         drivecopy clone SRC DEV --map MAP     vs  ddrescue -d -f -c 128 SRC DEV MAP
#   readable sectors     from the start of our create until its map calls every readable sector
#   saved                finished (polled, then the run is killed)  vs  dd if=CLEAN of=FILE bs=2M
#                        iflag=direct conv=fsync, the plain copy of the same disk with nothing bad
#                        in it, and vs ddrescue -n (its copying and trimming, no scraping)
#   kill -9 at half      our create killed when half the disk has been read, then run again with
#                        the same map: bytes read from the disk by both runs / the disk's size
#   failing everywhere   a 64 MiB disk with no readable sector: our memo's lines, and the time
#                        against ddrescue's
# The source is 1 GiB of random data (built once, kept in BENCH_CACHE, default
# /var/tmp/drivecopy-bench) served by the FUSE fault file (drivecopy_faulty_file)
# and attached as a read-only loop device with direct I/O and 512-byte sectors,
# as the device tests do. Three areas of it fail with EIO, 2 MiB in all: 1 MiB
# near the start, 768 KiB in the middle and 256 KiB near the end, none on a
# 64 KiB boundary; every failed read waits 20 ms, as a failing disk retrying
# inside. The clean disk is the same file through a second fault file with no
# bad sectors. The fault file logs every read the disk serves, which counts
# the failed reads and the bytes read by each job. Every copy is compared
# with the source with zeros at its bad sectors (ddrescue's output file
# starts empty, so its unread sectors are zeros too, and a clone destination
# is discarded before each run). Page caches are dropped before every timed
# run; each job runs BENCH_REPEAT times (default 5), alternating with what it
# is compared with, but the whole rescues BENCH_SLOW_REPEAT times (default 1:
# they take some 90 s each, nearly all of it the failed reads' waits). Needs root.
# Usage: bench/rescue.sh [PATH-TO-DRIVECOPY [PATH-TO-FAULT-FILE]]
#        (default build/src/drivecopy and build/tests/drivecopy_faulty_file)
# BENCH_NO_CLONE=1 leaves the clone rows out.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/drivecopy}")
fault_file=$(realpath "${2:-build/tests/drivecopy_faulty_file}")
cache=${BENCH_CACHE:-/var/tmp/drivecopy-bench}
repeat=${BENCH_REPEAT:-5}
slow_repeat=${BENCH_SLOW_REPEAT:-1}
disk_bytes=$((1024 * 1024 * 1024))
disk_sectors=$((disk_bytes / 512))
dead_bytes=$((64 * 1024 * 1024))
failed_read_ms=20
# The bad areas (first-last sector, inclusive): 1 MiB, 768 KiB, 256 KiB.
bad_areas=("2100-4147" "$((disk_sectors / 2 - 700))-$((disk_sectors / 2 + 835))" \
  "$((disk_sectors - 612))-$((disk_sectors - 101))")
bad_bytes=$((2 * 1024 * 1024))

[ "$(id -u)" -eq 0 ] || { echo "bench: needs root (loop devices, FUSE, dropping caches)" >&2; exit 1; }
for tool in losetup fusermount3 ddrescue dd cmp blkdiscard /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "bench: no program at $program" >&2; exit 1; }
[ -x "$fault_file" ] || { echo "bench: no fault file program at $fault_file" >&2; exit 1; }
[ -e /dev/fuse ] || { echo "bench: no /dev/fuse" >&2; exit 1; }

mkdir -p "$cache"
work=$(mktemp -d "$cache/rescue.XXXXXX")
# shellcheck source=bench/timing.sh
source bench/timing.sh
attached=()  # loop devices we attached
mounts=()    # fault file mount points
helpers=()   # their programs
cleanup() {
  local d m p
  for d in "${attached[@]}"; do losetup -d "$d" 2>/dev/null || true; done
  for m in "${mounts[@]}"; do
    for _ in $(seq 50); do fusermount3 -u "$m" 2>/dev/null && break; sleep 0.1; done
  done
  for p in "${helpers[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source_file=$cache/rescue-source.img
expected=$cache/rescue-expected.img  # the source with zeros at its bad sectors
if [ ! -f "$cache/rescue-source.ready" ]; then
  echo "bench: writing 1 GiB of random data to $source_file (once)"
  head -c "$disk_bytes" /dev/urandom >"$source_file"
  rm -f "$cache/rescue-expected.for"
  touch "$cache/rescue-source.ready"
fi
if [ "$(cat "$cache/rescue-expected.for" 2>/dev/null)" != "${bad_areas[*]}" ]; then
  cp "$source_file" "$expected"
  for area in "${bad_areas[@]}"; do
    first=${area%-*} last=${area#*-}
    dd if=/dev/zero of="$expected" bs=512 seek="$first" count=$((last - first + 1)) conv=notrunc status=none
  done
  echo "${bad_areas[*]}" >"$cache/rescue-expected.for"
fi
dead_file=$work/dead-disk.img
truncate -s "$dead_bytes" "$dead_file"

# serve NAME BACKING [FAULT-FILE OPTIONS...]: the fault file over BACKING at
# $work/NAME, attached read-only; the loop device's path in $device.
serve() {
  local name=$1 backing=$2 size
  shift 2
  mkdir -p "$work/$name"
  "$fault_file" --backing "$backing" "$@" "$work/$name" 2>"$work/$name.fuse-log" &
  helpers+=($!)
  mounts+=("$work/$name")
  size=$(stat -c %s "$backing")
  for _ in $(seq 100); do
    [ "$(stat -c %s "$work/$name/disk" 2>/dev/null)" = "$size" ] && break
    sleep 0.05
  done
  [ "$(stat -c %s "$work/$name/disk" 2>/dev/null)" = "$size" ] ||
    { cat "$work/$name.fuse-log" >&2; echo "bench: the fault file $name did not appear" >&2; exit 1; }
  device=$(losetup --find --show --read-only --direct-io=on --sector-size 512 "$work/$name/disk")
  attached+=("$device")
}
bad_list=$(IFS=,; echo "${bad_areas[*]}")
faulty_log=$work/faulty-reads.log
serve faulty "$source_file" --bad "$bad_list" --failed-read-delay-ms "$failed_read_ms" --read-log "$faulty_log"
faulty=$device
# The same failed-read wait, never used, keeps the clean disk's fault file
# multi-threaded as the faulty one is.
serve clean "$source_file" --failed-read-delay-ms "$failed_read_ms"
clean=$device
dead_log=$work/dead-reads.log
serve dead "$dead_file" --bad "0-$((dead_bytes / 512 - 1))" --read-log "$dead_log"
dead=$device
destination_file=$work/destination-disk.img
truncate -s "$disk_bytes" "$destination_file"
destination=$(losetup --find --show "$destination_file")
attached+=("$destination")
[ "$(losetup --noheadings --output BACK-FILE "$destination" | sed 's/ *$//')" = "$destination_file" ] ||
  { echo "bench: $destination is not our loop device" >&2; exit 1; }
echo "bench: faulty disk $faulty, clean disk $clean (the same data), failing everywhere $dead," \
  "clone destination $destination; $repeat runs each"

# The read log between two marks: line counts, taken before and after a job.
declare -A log_from failed_reads log_bytes
log_mark() { log_from[$1]=$(wc -l <"$2"); }
log_take() {  # log_take JOB LOG: the job's failed reads and bytes read (its last run)
  local failed bytes
  read -r failed bytes < <(tail -n +"$((log_from[$1] + 1))" "$2" |
    awk '{ bytes += $2 } $3 != "ok" { failed++ } END { printf "%d %d\n", failed, bytes }')
  failed_reads[$1]=$failed
  log_bytes[$1]=$bytes
}
# same_as_expected WHAT FILE: the copy holds the source with zeros at the bad sectors.
same_as_expected() {
  cmp -n "$disk_bytes" "$2" "$expected" >"$work/cmp" 2>&1 ||
    { cat "$work/cmp" >&2; echo "bench: $1 differs from the source with zeros at its bad sectors" >&2; exit 1; }
}

# finished_bytes MAP: the bytes a mapfile calls finished ('+').
finished_bytes() {
  awk 'function number(text, i, v) {  # mawk has no strtonum; the sizes are hex
         text = tolower(text); sub(/^0x/, "", text)
         for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
         return v
       }
       /^#/ || NF < 3 { next } !position { position = 1; next } $3 == "+" { s += number($2) }
       END { printf "%d", s }' "$1" 2>/dev/null || echo 0
}
export -f finished_bytes

# ours MEMO ARGS...: runs drivecopy with ARGS, its memo into MEMO; a rescue
# of the faulty disks must end with status 4 (finished, sectors unreadable).
ours() {
  local memo=$1 status=0
  shift
  "$program" "$@" >"$memo" || status=$?
  [ "$status" -eq 4 ] || { cat "$memo"; echo "exit status $status, not 4"; exit 1; }
}
export -f ours

ours_image=$work/ours.img
ours_map=$work/ours.map
ddrescue_image=$work/ddrescue.img
good_bytes=$((disk_bytes - bad_bytes))

prepare_plain_copy() { rm -f "$work/plain.img"; }
plain_copy() { dd if="$clean" of="$work/plain.img" bs=2M iflag=direct conv=fsync status=none; }
check_plain_copy() { cmp "$work/plain.img" "$source_file" || { echo "bench: the plain copy differs" >&2; exit 1; }; }

# The time until every readable sector is saved: ours until its map says so
# (it is saved only once what it calls finished is flushed), then killed;
# ddrescue's copying and trimming (-n: no scraping), which read the same
# sectors, then a sync; the plain copy of the clean disk.
prepare_ours_good_areas() { rm -f "$work/good.img" "$work/good.img.drivecopy-partial" "$work/good.map"; }
ours_good_areas() {
  "$program" create "$faulty" "$work/good.img" --map "$work/good.map" --yes >"$work/good.memo" &
  local pid=$!
  while [ "$(finished_bytes "$work/good.map")" -lt "$good_bytes" ]; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/good.memo"; echo "the create ended first"; exit 1; }
    sleep 0.01
  done
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
}
check_ours_good_areas() { same_as_expected "our image of the good areas" "$work/good.img.drivecopy-partial"; }
prepare_ddrescue_good_areas() { rm -f "$work/ddrescue-good.img" "$work/ddrescue-good.map"; }
ddrescue_good_areas() {
  ddrescue -q -d -f -c 128 -n "$faulty" "$work/ddrescue-good.img" "$work/ddrescue-good.map" &&
    sync "$work/ddrescue-good.img"
}
check_ddrescue_good_areas() { same_as_expected "ddrescue's output without scraping" "$work/ddrescue-good.img"; }

prepare_ours_create() {
  rm -f "$ours_image" "$ours_image.drivecopy-partial" "$ours_map"
  log_mark ours_create "$faulty_log"
}
ours_create() { ours "$work/ours-create.memo" create "$faulty" "$ours_image" --map "$ours_map" --yes; }
check_ours_create() {
  log_take ours_create "$faulty_log"
  same_as_expected "our image" "$ours_image"
}

prepare_ddrescue_create() {
  rm -f "$ddrescue_image" "$work/ddrescue.map"
  log_mark ddrescue_create "$faulty_log"
}
# sync: our runs flush what they wrote before they end; so does this one.
ddrescue_create() { ddrescue -q -d -f -c 128 "$faulty" "$ddrescue_image" "$work/ddrescue.map" && sync "$ddrescue_image"; }
check_ddrescue_create() {
  log_take ddrescue_create "$faulty_log"
  same_as_expected "ddrescue's output" "$ddrescue_image"
}

wipe_destination() { blkdiscard "$destination"; }
prepare_ours_clone() {
  wipe_destination
  rm -f "$work/ours-clone.map"
  log_mark ours_clone "$faulty_log"
}
ours_clone() { ours "$work/ours-clone.memo" clone "$faulty" "$destination" --map "$work/ours-clone.map" --yes; }
check_ours_clone() {
  log_take ours_clone "$faulty_log"
  same_as_expected "our clone" "$destination"
}
prepare_ddrescue_clone() {
  wipe_destination
  rm -f "$work/ddrescue-clone.map"
  log_mark ddrescue_clone "$faulty_log"
}
ddrescue_clone() { ddrescue -q -d -f -c 128 "$faulty" "$destination" "$work/ddrescue-clone.map" && sync; }
check_ddrescue_clone() {
  log_take ddrescue_clone "$faulty_log"
  same_as_expected "ddrescue's clone" "$destination"
}

prepare_ours_dead() {
  rm -f "$work/dead.img" "$work/dead.img.drivecopy-partial" "$work/dead.map"
  log_mark ours_dead "$dead_log"
}
ours_dead() { ours "$work/ours-dead.memo" create "$dead" "$work/dead.img" --map "$work/dead.map" --yes; }
check_ours_dead() {
  log_take ours_dead "$dead_log"
  cmp -n "$dead_bytes" "$work/dead.img" /dev/zero >/dev/null 2>&1 ||
    { echo "bench: the image of the dead disk is not all zeros" >&2; exit 1; }
}
prepare_ddrescue_dead() {
  rm -f "$work/ddrescue-dead.img" "$work/ddrescue-dead.map"
  log_mark ddrescue_dead "$dead_log"
}
ddrescue_dead() { ddrescue -q -d -f -c 128 "$dead" "$work/ddrescue-dead.img" "$work/ddrescue-dead.map"; }
check_ddrescue_dead() { log_take ddrescue_dead "$dead_log"; }

export program faulty clean dead destination work ours_image ours_map ddrescue_image good_bytes
export -f plain_copy ours_good_areas ddrescue_good_areas ours_create ddrescue_create ours_clone ddrescue_clone ours_dead ddrescue_dead

# Our create killed with SIGKILL once half the disk has been read, then run
# again with the same map; the bytes both runs read from the disk.
kill_at_half() {
  local image=$work/killed.img map=$work/killed.map pid status=0
  rm -f "$image" "$image.drivecopy-partial" "$map"
  log_mark killed "$faulty_log"
  local from=$((log_from[killed] + 1))
  "$program" create "$faulty" "$image" --map "$map" --yes >"$work/killed-1.memo" 2>&1 &
  pid=$!
  while [ "$(tail -n +"$from" "$faulty_log" | awk '{ s += $2 } END { printf "%d", s }')" -lt $((disk_bytes / 2)) ]; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/killed-1.memo"; echo "bench: the create ended before half" >&2; exit 1; }
    sleep 0.02
  done
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  killed_at=$(finished_bytes "$map")
  "$program" create "$faulty" "$image" --map "$map" --yes >"$work/killed-2.memo" 2>&1 || status=$?
  [ "$status" -eq 4 ] || { cat "$work/killed-2.memo"; echo "bench: the second run ended with $status, not 4" >&2; exit 1; }
  log_take killed "$faulty_log"
  same_as_expected "the image made in two runs" "$image"
}

alternate plain_copy ddrescue_good_areas ours_good_areas
alternate ddrescue_dead ours_dead
repeat=$slow_repeat
alternate ddrescue_create ours_create
[ "${BENCH_NO_CLONE:-0}" = 1 ] || alternate ddrescue_clone ours_clone
kill_at_half

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
dead_lines=$(wc -l <"$work/ours-dead.memo")
read_ratio=$(awk -v a="${log_bytes[killed]}" -v b="$disk_bytes" 'BEGIN { printf "%.2f", a / b }')

echo
echo "Source: 1 GiB of random data behind the FUSE fault file (loop device, direct I/O, 512-byte" \
  "sectors); bad: ${bad_areas[*]} (2 MiB in all), ${failed_read_ms} ms per failed read;" \
  "median of $repeat run(s) from cold caches; $(nproc) cores; load average before:" \
  "$(cut -d' ' -f1-3 /proc/loadavg). ddrescue: $(ddrescue --version | head -1)."
echo
echo "| Job | drivecopy | compared with | ratio | peak memory (ours / theirs) | goal |"
echo "|---|---:|---|---:|---:|---|"
row "rescue create" ours_create ddrescue_create "ddrescue -d -c 128" 1.00
[ "${BENCH_NO_CLONE:-0}" = 1 ] || row "rescue clone" ours_clone ddrescue_clone "ddrescue -d -c 128" 1.00
row "every readable sector saved" ours_good_areas plain_copy "dd of the clean disk" 1.20
row "every readable sector saved" ours_good_areas ddrescue_good_areas "ddrescue -n (no scraping)" 1.00
printf '| kill -9 at half, run again with the map | %s MiB read | the disk: 1024 MiB | %s | | ≤ 1.1×: %s |\n' \
  "$(mib "${log_bytes[killed]}")" "$read_ratio" "$(verdict "$read_ratio" 1.1)"
row "64 MiB failing everywhere, 0 ms per failure" ours_dead ddrescue_dead "ddrescue -d -c 128" 1.00
echo
echo "Reads the faulty disk served (FUSE requests; the kernel splits a large read into several):"
for job in ours_create ddrescue_create ours_clone ddrescue_clone ours_dead ddrescue_dead killed; do
  [ -n "${log_bytes[$job]:-}" ] || continue
  printf '  %-16s %6d failed, %8s MiB read in all\n' "$job" "${failed_reads[$job]}" "$(mib "${log_bytes[$job]}")"
done
per_failure() {  # per_failure JOB: seconds after every readable sector was saved, per failed read
  awk -v t="${seconds[$1]}" -v g="${seconds[$2]}" -v f="${failed_reads[$1]}" 'BEGIN { printf "%.2f", (t - g) * 1000 / f }'
}
echo "After every readable sector is saved, per failed read of the whole rescue: ours" \
  "$(per_failure ours_create ours_good_areas) ms, ddrescue's $(per_failure ddrescue_create ddrescue_good_areas) ms" \
  "(each failed read waits ${failed_read_ms} ms in the fault file)."
echo "Kill at half: the map called $(mib "$killed_at") MiB finished when the first run was killed."
echo "Memo of the disk failing everywhere: $dead_lines lines:"
sed 's/^/  /' "$work/ours-dead.memo"
echo "Memo of the rescue create:"
sed 's/^/  /' "$work/ours-create.memo"
echo
peak_memory_line
if [ -n "${BENCH_KEEP_LOGS:-}" ]; then
  mkdir -p "$BENCH_KEEP_LOGS"
  cp "$faulty_log" "$dead_log" "$work"/*.memo "$BENCH_KEEP_LOGS"/
  echo "bench: read logs and memos kept in $BENCH_KEEP_LOGS"
fi
