# Timing of benchmark jobs, shared by the bench scripts (sourced, not run).
# The caller sets `work` (a scratch folder) and `repeat` (runs per job) and
# defines each job as an exported shell function JOB, with optional
# prepare_JOB (run before each run) and check_JOB (after it); neither is timed.

drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run_once JOB: one timed run from cold caches; keeps its time and peak memory.
declare -A times memory seconds
run_once() {
  local job=$1 elapsed kilobytes
  if declare -F "prepare_$job" >/dev/null; then "prepare_$job"; fi
  drop_caches
  # /usr/bin/time runs programs, not shell functions: the job goes to a child bash.
  if ! /usr/bin/time -f '%e %M' -o "$work/time" bash -c "set -o pipefail; $job" >"$work/output" 2>&1; then
    echo "bench: $job failed:" >&2
    cat "$work/output" >&2
    exit 1
  fi
  read -r elapsed kilobytes <"$work/time"
  times[$job]="${times[$job]:-} $elapsed"
  ((kilobytes > ${memory[$job]:-0})) && memory[$job]=$kilobytes
  if declare -F "check_$job" >/dev/null; then "check_$job"; fi
}

# alternate JOB...: runs the jobs in turn, $repeat times each, so that load
# from elsewhere on the machine falls on all alike; reports the medians. A
# job measured in an earlier round is measured again.
alternate() {
  local run job
  for job in "$@"; do times[$job]=""; done
  for run in $(seq "$repeat"); do
    for job in "$@"; do run_once "$job"; done
  done
  for job in "$@"; do
    # shellcheck disable=SC2086
    seconds[$job]=$(median ${times[$job]})
    printf 'bench: %-28s median %6.2f s  (runs:%s)  peak %d MB\n' "$job" "${seconds[$job]}" "${times[$job]}" \
      $((${memory[$job]} / 1024))
  done
}

ratio() { awk -v a="${seconds[$1]}" -v b="${seconds[$2]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "NOT met") }'; }
mb() { echo $((${memory[$1]:-0} / 1024)); }
row() {  # row JOB OURS THEIRS THEIR-NAME GOAL
  local r
  r=$(ratio "$2" "$3")
  printf '| %s | %.2f s | %s: %.2f s | %s | %s MB / %s MB | ≤ %s×: %s |\n' "$1" "${seconds[$2]}" "$4" \
    "${seconds[$3]}" "$r" "$(mb "$2")" "$(mb "$3")" "$5" "$(verdict "$r" "$5")"
}

# The largest peak of any of our jobs (named ours_*), against the 100 MB goal.
peak_memory_line() {
  local job peak=0
  for job in "${!memory[@]}"; do
    case $job in ours_*) ((memory[$job] > peak)) && peak=${memory[$job]} ;; esac
  done
  echo "Largest peak memory of a drivecopy job: $((peak / 1024)) MB (goal under 100 MB: $( ((peak < 100 * 1024)) && echo met || echo 'NOT met'))."
}
