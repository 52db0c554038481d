#!/usr/bin/env bash
# Builds test suites with ThreadSanitizer into build/tsan and runs them:
#   tsan.sh [suite...] [--] [ctest options...]
# Suites (all of them when none is named):
#   jobs           the scheduler and job-system tests
#   render         the render tests whose models generate on worker threads (shape tessellation jobs)
#   image          the tile pyramids built by several threads and the decoding thread
#   media          the whole media suite: the mixer and device threads, the video decoding thread,
#                  FFmpeg's frame threads behind it
#   render_vector  the whole vector-graphics render suite: loader jobs, impostor and bitmap workers
# FFmpeg's and Mesa's own threads are built without ThreadSanitizer; scripts/tsan.supp lists what
# of theirs it cannot follow. A race in the project's code is never suppressed there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

suites=()
while (($#)) && [[ "$1" != -* ]]; do
  suites+=("$1")
  shift
done
[[ "${1:-}" == -- ]] && shift
((${#suites[@]})) || suites=(jobs render image media render_vector)

targets=()
for suite in "${suites[@]}"; do
  case "$suite" in
    jobs) targets+=(talvo_foundation_jobs_tests) ;;
    render) targets+=(talvo_render_tests) ;;
    image) targets+=(talvo_image_tests) ;;
    media) targets+=(talvo_media_tests) ;;
    render_vector) targets+=(talvo_render_vector_tests) ;;
    *)
      echo "tsan.sh: no suite named '$suite' (jobs, render, image, media, render_vector)" >&2
      exit 2
      ;;
  esac
done

"$root/scripts/bootstrap.sh"
build="$root/build/tsan"
TALVO_TARGETS="${targets[*]}" \
  "$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=thread -DTALVO_BUILD_BENCHMARKS=OFF

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
for suite in "${suites[@]}"; do
  case "$suite" in
    jobs) selection=(-L jobs) ;;
    render) selection=(-L '^render$' -R '^ShapeModelTest\.') ;;
    image) selection=(-L '^image$' -R '^(MipmapTest|DecodeAheadTest)\.') ;;
    media) selection=(-L '^media$') ;;
    render_vector) selection=(-L '^render_vector$') ;;
  esac
  echo "tsan.sh: $suite"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "${selection[@]}" "$@" || status=1
done
exit $status
