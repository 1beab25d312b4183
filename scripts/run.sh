#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PRAXEL_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ ! -x "$build/bin/praxel" ]; then
  echo "The program is not part of this build yet; the libraries and plug-ins are in $build." >&2
  exit 1
fi
exec "$build/bin/praxel" "$@"
