#!/usr/bin/env bash
# One start of `talvo-viewer --screenshot` of the sample grown to OBJECTS objects, as a timeline:
# the viewer's log lines and, on Mesa's software rasteriser, each shader module it compiles (the
# machine code made per program, state and stage), all stamped in seconds from the start and each
# compile marked with the thread that ran it (main: the viewer's own thread, which then waits for
# it; other: the driver's thread), and each OpenGL call that held the viewer's thread 1 ms or more
# while the driver caught up (WAIT), with the sum of such calls at the end. Run it once with the
# driver's shader cache empty ("cold", the very first start) and once with it filled by that run
# ("warm", any later start), or give MODE to run one of them. What the first frames wait for shows
# in the gaps between the lines.
#
#   scripts/startup/startup_timeline.sh [BUILD_DIR (build/release)] [OBJECTS (200)] [MODE (both|cold|warm)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
objects=${2:-200}
mode=${3:-both}
viewer=$build/host/talvo-viewer
[ -x "$viewer" ] || { echo "no $viewer: build the talvo-viewer target first" >&2; exit 2; }
llvm=$(ldconfig -p | sed -n 's/.*\(libLLVM-[0-9]*\.so\.[0-9]*\) .*/\1/p' | head -1)
[ -n "$llvm" ] || { echo "no libLLVM found: the driver does not compile with LLVM here" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-timeline-XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

gcc -O2 -shared -fPIC -o "$work/jit_events.so" "$root/scripts/startup/jit_events.c" -ldl -l:"$llvm"
gcc -O2 -shared -fPIC -o "$work/gl_waits.so" "$root/scripts/startup/gl_waits.c" -ldl
python3 "$root/scripts/startup/make_document.py" "$root/examples/sample/contents.portable" "$work/bundle" "$objects" >/dev/null

# One screenshot with a fresh cache and data folder; the driver's shader cache in $1.
run() {
    local label=$1 driverCache=$2 start pid
    rm -rf "$work/cache" "$work/data"
    echo "== $label"
    start=$(date +%s.%N)
    XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data MESA_SHADER_CACHE_DIR=$driverCache \
        LD_PRELOAD="$work/jit_events.so $work/gl_waits.so" "$viewer" --screenshot "$work/shot.png" --size 1280x720 "$work/bundle" \
        >"$work/out.txt" 2>&1 &
    pid=$!
    # Log lines (the program's log file) are stamped as they arrive; compiles carry their own time.
    tail -F -q -n +1 -s 0.05 --pid=$pid "$work/out.txt" "$work/data/talvo-viewer/logs/diagnostics.log" 2>/dev/null |
        while IFS= read -r line; do
            printf '%s %s\n' "$EPOCHREALTIME" "$line"
        done | awk -v start="$start" -v pid="$pid" '
        $2 == "JIT" { printf "%8.4f JIT %-5s %6.1f ms %s\n", $3 - start, ($5 == pid ? "main" : "other"), $4 * 1000, $6; next }
        $2 == "GLWAIT" { printf "%8.4f WAIT       %6.1f ms %s\n", $3 - start, $4 * 1000, $5; next }
        $2 == "GLWAITS" { waits = waits sprintf("         %-26s %6d calls %8.1f ms\n", $3, $4, $5 * 1000); next }
        END { if (waits != "") printf "OpenGL calls on the viewer'"'"'s thread that may wait for the driver:\n%s", waits }
        { t = $1; $1 = ""; printf "%8.4f%s\n", t - start, $0 }'
    wait "$pid" || echo "(the viewer failed)"
}

[ "$mode" = warm ] || run "cold: the driver's shader cache empty" "$work/driver-cache"
if [ "$mode" != cold ]; then
    # A warm run needs the cache a cold run filled.
    [ "$mode" = warm ] && run "filling the driver's shader cache" "$work/driver-cache" >/dev/null
    run "warm: the driver's shader cache filled" "$work/driver-cache"
fi
