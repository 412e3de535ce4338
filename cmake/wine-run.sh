#!/bin/sh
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

exec wine "$@"
