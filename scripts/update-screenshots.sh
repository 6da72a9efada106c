#!/usr/bin/env bash
# update-screenshots.sh [BUILD_DIR]: draws the pictures of docs/screenshots
# anew with the program's own picture run (drivecopy --machine demo
# --language N --screenshots DIR, offscreen) and copies the ones the docs
# show into docs/screenshots as <language>-<place>.png. BUILD_DIR defaults to
# build; the program must be built there (cmake --build build --target drivecopy).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="${1:-$root/build}/src/drivecopy"
[ -x "$program" ] || { echo "no $program: build the target drivecopy first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# language number, its short name, and the places (picture-run names) the docs show
take() {
  local number=$1 short=$2
  shift 2
  "$program" --machine demo --language "$number" --screenshots "$work/$short" >/dev/null
  for place in "$@"; do
    local target=$place
    [ "$place" = create-image-physical ] && target=create-image
    cp "$work/$short/$place.png" "$root/docs/screenshots/$short-$target.png"
    echo "docs/screenshots/$short-$target.png"
  done
}

both=(start-screen create-image-physical create-window-running restore-window-running restore-window-done
      clone-window-stopped clone-stopped)
take 2 en "${both[@]}"
take 3 ja "${both[@]}"
take 4 fr create-image-physical
take 6 es create-image-physical
