#!/usr/bin/env bash
# The program's start against the floor of any OpenGL program, side by side: a bare SDL window with
# an OpenGL 3.3 core context (scripts/startup/bare_gl_context.cpp, built here beside the program),
# `talvo-viewer --info` and `talvo-viewer --screenshot` of the sample grown to 200 objects. Runs
# them in turn RUNS times and prints each one's median and range of wall time and peak RSS
# (/usr/bin/time -v), the screenshot's ratios to the bare context and its memory beyond twice the
# bare context's next to what the document's pictures take decoded (RGBA with mip chains). The
# screenshot runs twice each time with the program's cache and data fresh: once as the very first
# start (the OpenGL driver's shader cache, kept in the same cache folder, empty too) and once as a
# later first open of a document, with the driver's shader cache kept from the runs before.
# For each screenshot it also prints the time to the first complete frame (the log line the viewer
# writes once the capture is read back, stamped as it arrives), apart from the file write and the
# shutdown after it, and for the very first start the entries the driver put into its shader
# cache: compiled programs and the machine code made for each program and state drawn with.
#
#   scripts/startup_bench.sh [BUILD_DIR (build/release)] [RUNS (7)] [OBJECTS (200)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-7}
objects=${3:-200}
viewer=$build/host/talvo-viewer
[ -x "$viewer" ] || { echo "no $viewer: build the talvo-viewer target first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
# A fresh cache and data folder, as on a first start.
export XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data

g++ -O2 -std=c++20 -o "$work/bare_gl_context" "$root/scripts/startup/bare_gl_context.cpp" \
    $(pkg-config --cflags --libs sdl2 opengl)
bundle=$work/bundle
count=$(python3 "$root/scripts/startup/make_document.py" "$root/examples/sample/contents.portable" "$bundle" "$objects")

# Copies standard input to standard output with each line prefixed by the seconds since $1 (a
# time from `date +%s.%N`), stamped by the shell itself as each line arrives.
stamp_lines() {
    local line
    while IFS= read -r line; do
        printf '%s %s\n' "$EPOCHREALTIME" "$line"
    done | awk -v start="$1" '{ $1 = sprintf("%.4f", $1 - start); print }'
}

# One run: "seconds kilobytes first-frame-seconds cpu-seconds" of the command; the third is -1 when
# the run's log has no line saying the screenshot was captured. CPU time (user + system, all threads)
# moves far less than wall time when other work loads the machine. The program keeps its lines in
# its log file, stamped here as they are written there.
measure() {
    local start status pid log=$XDG_DATA_HOME/talvo-viewer/logs/diagnostics.log
    rm -f "$log"
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/terminal.txt" 2>&1 &
    pid=$!
    tail -F -q -n +1 -s 0.05 --pid="$pid" "$log" 2>/dev/null | stamp_lines "$start" >"$work/out.txt"
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || { tail -5 "$work/terminal.txt" "$work/out.txt" "$work/time.txt" >&2; return 1; }
    local wall rss frame cpu
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    frame=$(sed -n 's/^\([0-9.]*\) .*screenshot captured.*/\1/p' "$work/out.txt" | head -1)
    cpu=$(awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ {t += $2} END {print t}' "$work/time.txt")
    python3 -c "import sys; p=sys.argv[1].split(':'); print(sum(float(x)*60**i for i,x in enumerate(reversed(p))), *sys.argv[2:])" "$wall" "$rss" "${frame:--1}" "$cpu"
}

: >"$work/bare" ; : >"$work/info" ; : >"$work/shot" ; : >"$work/warm" ; : >"$work/entries"
for ((i = 0; i < runs; ++i)); do
    measure "$work/bare_gl_context" >>"$work/bare"
    measure "$viewer" --info "$bundle" >>"$work/info"
    rm -rf "$work/cache" "$work/data"
    measure "$viewer" --screenshot "$work/shot.png" --size 1280x720 "$bundle" >>"$work/shot"
    find "$work/cache/mesa_shader_cache" -type f 2>/dev/null | wc -l >>"$work/entries"
    rm -rf "$work/cache" "$work/data"
    MESA_SHADER_CACHE_DIR=$work/driver-cache measure "$viewer" --screenshot "$work/shot.png" --size 1280x720 "$bundle" >>"$work/warm"
done

media_kb=0
for picture in "$bundle"/images/*; do
    size=$(file -b "$picture" | grep -oE '[0-9]{2,} ?x ?[0-9]{2,}' | tail -1 | tr -d ' ')
    [ -n "$size" ] && media_kb=$((media_kb + ${size%x*} * ${size#*x} * 4 * 4 / 3 / 1024))
done

python3 - "$work" "$count" "$media_kb" "$runs" <<'PY'
import statistics, sys
work, count, media_kb, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rows(name):
    return [tuple(map(float, line.split())) for line in open(f"{work}/{name}") if line.strip()]
def load(name):
    return [r[0] for r in rows(name)], [r[1] / 1024 for r in rows(name)]
def first_frames(name):
    return [r[2] for r in rows(name)], [r[0] - r[2] for r in rows(name)]
def cpu(name):
    return [r[3] for r in rows(name)]
bare_s, bare_mb = load("bare"); info_s, info_mb = load("info"); shot_s, shot_mb = load("shot")
warm_s, warm_mb = load("warm")
shot_frame, shot_rest = first_frames("shot"); warm_frame, warm_rest = first_frames("warm")
entries = [float(line) for line in open(f"{work}/entries") if line.strip()]
def show(label, values, unit):
    print(f"  {label:<34} median {statistics.median(values):8.3f} {unit}  range {min(values):.3f} - {max(values):.3f}")
print(f"start-up, {runs} runs each, document of {count} objects, pictures {media_kb / 1024:.1f} MB decoded")
for label, s, mb in (("bare SDL window + GL 3.3 context", bare_s, bare_mb), ("talvo-viewer --info", info_s, info_mb),
                     ("talvo-viewer --screenshot 1280x720", shot_s, shot_mb),
                     ("the same, driver's shader cache warm", warm_s, warm_mb)):
    show(label + " time", s, "s ")
    show(label + " peak RSS", mb, "MB")
if min(shot_frame + warm_frame) < 0:
    print("  (a screenshot run wrote no line saying it was captured: no first-frame times)")
else:
    for label, frame, rest in (("screenshot", shot_frame, shot_rest), ("the same, cache warm", warm_frame, warm_rest)):
        show(label + ": first complete frame", frame, "s ")
        show(label + ": file write + shutdown", rest, "s ")
show("screenshot CPU time (user + system)", cpu("shot"), "s ")
show("the same, cache warm", cpu("warm"), "s ")
show("driver shader cache entries, first start", entries, "  ")
b_s, b_mb = statistics.median(bare_s), statistics.median(bare_mb)
s_s, s_mb = statistics.median(shot_s), statistics.median(shot_mb)
print(f"screenshot / bare context time:       {s_s / b_s:.2f}  (goal <= 2)")
print(f"the same, driver's shader cache warm: {statistics.median(warm_s) / b_s:.2f}")
if min(shot_frame + warm_frame) >= 0:
    print(f"first complete frame / bare context:  {statistics.median(shot_frame) / b_s:.2f}  (goal <= 2)")
    print(f"the same, driver's shader cache warm: {statistics.median(warm_frame) / b_s:.2f}")
print(f"screenshot / --info time:             {s_s / statistics.median(info_s):.2f}")
print(f"screenshot peak RSS / bare context:   {s_mb / b_mb:.2f}")
print(f"screenshot peak RSS - 2 x bare:       {s_mb - 2 * b_mb:.1f} MB against {media_kb / 1024:.1f} MB of pictures (goal: at most that)")
PY
uptime
