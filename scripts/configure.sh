#!/usr/bin/env bash
# Configures and builds one build tree: configure.sh <build-dir> <cmake-args...>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$1; shift

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout and no working directory in the hash, so a fresh clone in another
  # folder (CI, a second worktree) reuses what an earlier build compiled.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # Room for both trees test.sh builds (sanitized g++ and clang) beside a release build.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi

cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
# TALVO_TARGETS (space-separated) limits the build to those targets.
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${TALVO_TARGETS:+--target $TALVO_TARGETS}
