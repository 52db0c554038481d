#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, checks that
# everything also builds with clang, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/asan"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=address,undefined
# The fuzzers are built with clang, so every source must build with clang as well as with g++: a
# second tree, fuzzers included, without sanitizers or debug information (ccache keeps it cheap after
# the first build). A source clang refuses fails the run here, not first in a fuzz run.
CC=clang CXX=clang++ "$root/scripts/configure.sh" "$root/build/clang" -DCMAKE_BUILD_TYPE=Debug \
  -DTALVO_BUILD_FUZZERS=ON -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0

export SDL_VIDEODRIVER=offscreen
# intercept_tls_get_addr=0: the leak checker misreads the dynamic TLS of dlopen'd libraries (Mesa) on
# this glibc and crashes in its tracer after the tests passed, depending on the binary's layout.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
# With no session bus GTK's accessibility bridge forks a bus launcher from the threaded browser; under
# AddressSanitizer that child can hang in the allocator, and the program's end waits for it. The
# tests' virtual displays have no session bus and no screen reader to serve.
export NO_AT_BRIDGE=1
# A failed test runs once more before the run counts it failed: a few window and video tests time real
# processes (Xvfb, WebKit's web process, a decoder's pace) and can miss under a fully loaded machine.
# A test that fails twice still fails the run; every first failure stays in the output.
ctest --test-dir "$build" --output-on-failure --repeat until-pass:2 -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
