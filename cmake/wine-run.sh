#!/usr/bin/env bash
# Runs a Windows program under wine, in a wine prefix of the build's own.
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# The exit status is the program's.
set -e
prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEARCH=win64            # a 64-bit prefix runs 32-bit programs too
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"  # no Mono/Gecko dialogs, no debugger
unset DISPLAY WAYLAND_DISPLAY    # console programs only: no window ever

# Wine makes the prefix on its first run, which takes several seconds; tests
# may start in parallel, so one of them makes it under a lock and the others
# wait for it. The wine server that made it lingers and then exits: a
# program that connects to it just then fails ("recvmsg: Connection reset
# by peer"), so the prefix is ready only once that server is gone.
if [ ! -f "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.ready" ]; then
            wine wineboot.exe --init >/dev/null 2>&1
            wineserver -w
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix.lock"
fi

# Now and then, under load, wine fails to launch a program at all: it
# prints "Application could not be started, or no application associated
# with the specified file." and "ShellExecuteEx failed: Internal error." on
# standard output and exits with 1 (seen once in some hundred runs of the
# suite). Nothing of the program ran then, so the launch is tried again, up
# to three times, with that text held back; a program that ran and failed
# is never run a second time. Its standard output passes through unchanged,
# the first bytes once the program has written them.
launch_failure="Application could not be started"
failed_launch=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$failed_launch"' EXIT

pass_output() {
    local first
    first=$(head -c ${#launch_failure}; printf x)
    first=${first%x}
    if [ "$first" = "$launch_failure" ]; then
        echo failed >"$failed_launch"
        cat >/dev/null
        return
    fi
    printf '%s' "$first"
    exec cat
}

for attempt in 1 2 3; do
    : >"$failed_launch"
    set +e
    wine "$@" | pass_output
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ] && [ -s "$failed_launch" ] && [ "$attempt" -lt 3 ]; then
        sleep 1
        continue
    fi
    if [ -s "$failed_launch" ]; then
        echo "wine-run.sh: wine could not launch $1 ($attempt tries)" >&2
    fi
    exit "$status"
done
