#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the viewer.
# Arguments are passed to the viewer (default: the bundled sample presentation).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/bootstrap.sh"
TALVO_TARGETS=talvo-viewer "$root/scripts/configure.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
exec "$root/build/release/host/talvo-viewer" "$@"
