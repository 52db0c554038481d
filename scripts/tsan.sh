#!/usr/bin/env bash
# Builds the scheduler and job-system tests, the render tests whose models generate on worker
# threads (shape tessellation jobs) and the image tests whose pyramids are built by several threads,
# with ThreadSanitizer into build/tsan and runs them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/tsan"
TALVO_TARGETS="talvo_foundation_jobs_tests talvo_render_tests talvo_image_tests" \
  "$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=thread -DTALVO_BUILD_BENCHMARKS=OFF

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L jobs "$@"
# The render suites that start a job system and hand tessellation to its workers.
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L '^render$' -R '^ShapeModelTest\.' "$@"
# The tile pyramids built with helper workers and a decoding thread.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L '^image$' -R '^(MipmapTest|DecodeAheadTest)\.' "$@"
