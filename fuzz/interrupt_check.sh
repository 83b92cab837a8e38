#!/usr/bin/env bash
# Starts each fuzzer given, lets it run at least 1024 inputs, interrupts it as Ctrl-C does, and
# checks that it ends with libFuzzer's interrupt code and that, traced from its start, it made no
# file or folder anywhere. libFuzzer ends an interrupted or crashed run without running exit
# handlers, so a temporary folder made by a fuzzer would be left behind: none may be made.
#
#   fuzz/interrupt_check.sh build-fuzz/fuzz/fuzz_*
set -euo pipefail

# What libFuzzer exits with when interrupted (its -interrupted_exitcode).
readonly INTERRUPTED_EXIT_CODE=72
readonly RUNS_BEFORE_INTERRUPT=1024
# Seconds allowed to reach those runs, and to end once interrupted (libFuzzer ends at once; the
# room is for a busy machine).
readonly START_LIMIT=300
readonly END_LIMIT=60

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# LeakSanitizer cannot run under a tracer.
export ASAN_OPTIONS=detect_leaks=0

# The calls that make a name on disk; open and openat only when they create.
traced=mkdir,mkdirat,open,openat,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat
traced+=,mknod,mknodat
makes_a_name='^[0-9]+ +(mkdir|mkdirat|creat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|mknod|mknodat)\(|O_CREAT'

failures=0
for fuzzer in "$@"; do
  fuzzer=$(realpath "$fuzzer")
  name=$(basename "$fuzzer")
  log="$work/$name.log"
  calls="$work/$name.calls"
  mkfifo "$work/$name.out"
  # The shell says its process id, then becomes the fuzzer, with Ctrl-C's signal handled by
  # default as in a terminal (not ignored as in a background job); no corpus folder is given,
  # so a fuzzer that behaves writes nothing. Its whole output goes to the log; only the lines
  # this check reads come through, and last the tracer's exit code (the fuzzer's), on a line of
  # its own: an interrupt may cut the fuzzer's last line short.
  (
    cd "$work"
    { strace -f -qq --seccomp-bpf -e trace="$traced" -e status=successful -o "$calls" \
        env --default-signal=INT sh -c 'echo "pid $$"; exec "$0" "$@"' "$fuzzer" \
        -print_final_stats=0 -rss_limit_mb=2048 && printf '\nexit 0\n' || printf '\nexit %d\n' $?; } 2>&1 |
      tee "$log" | grep -a --line-buffered -E '^(pid |#[0-9]|exit )'
  ) >"$work/$name.out" &
  reader=$!
  exec 3<"$work/$name.out"

  pid=""
  started=false
  status=""
  deadline=$((SECONDS + START_LIMIT))
  while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) line <&3; do
    case $line in
      "pid "*) pid=${line#pid } ;;
      "exit "*) status=${line#exit } ;;
      "#"[0-9]*)
        runs=${line%%[!#0-9]*}
        if ((${runs#\#} >= RUNS_BEFORE_INTERRUPT)); then
          started=true
          break
        fi
        ;;
    esac
  done
  if $started; then
    kill -INT "$pid"
    # Up to the end of its output: a fuzzer that goes on after the interrupt fails here.
    deadline=$((SECONDS + END_LIMIT))
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) line <&3; do
      case $line in "exit "*) status=${line#exit } ;; esac
    done
  fi
  if [ -z "$status" ] && [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  exec 3<&-
  wait "$reader" || true

  ok=true
  if ! $started; then
    echo "$name: did not reach $RUNS_BEFORE_INTERRUPT runs in $START_LIMIT s"
    ok=false
  elif [ -z "$status" ]; then
    echo "$name: still running $END_LIMIT s after the interrupt"
    ok=false
  elif [ "$status" -ne "$INTERRUPTED_EXIT_CODE" ] || ! grep -q 'libFuzzer: run interrupted' "$log"
  then
    echo "$name: ended with code $status, not as interrupted ($INTERRUPTED_EXIT_CODE)"
    ok=false
  fi
  if grep -Eq "$makes_a_name" "$calls"; then
    echo "$name: made names on disk:"
    grep -E "$makes_a_name" "$calls" | sort -u | head -5 || true
    ok=false
  fi
  if $ok; then
    echo "$name: interrupted after $RUNS_BEFORE_INTERRUPT runs, ended with code $status, made nothing on disk"
  else
    tail -5 "$log"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
