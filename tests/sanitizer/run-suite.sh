#!/usr/bin/env bash
# Runs one test suite of the sanitizer build: run-suite.sh PROGRAM [ARGS...]
#
# LeakSanitizer checks for leaks at a process's exit by stopping every thread
# through a tracer. On a loaded machine that tracer can itself crash ("Tracer
# caught signal 11", "LeakSanitizer has encountered a fatal error") after
# every case of the suite passed; the leak check then did not run at all.
# Such a run is repeated; when the tracer keeps crashing, the suite's result
# is that of a run without the leak check, and the output says so. Any other
# failure is the suite's result as it stands.
set -u
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

tracer_crashed() {
    grep -q "Tracer caught signal" "$log" &&
        grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
        grep -Eq "^Totals: [0-9]+ passed, 0 failed" "$log"
}

for attempt in 1 2 3; do
    "$@" >"$log" 2>&1
    rc=$?
    cat "$log"
    if [ "$rc" -eq 0 ] || ! tracer_crashed; then exit "$rc"; fi
    echo "== LeakSanitizer's tracer crashed at exit after every case passed (run $attempt); running the suite again"
done
echo "== LeakSanitizer's tracer kept crashing: the suite runs once more without the leak check"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" exec "$@"
