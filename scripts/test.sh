#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# GUI tests need an X display: the whole run happens under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PRAXEL_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

t0=$(date +%s)
"$root/scripts/build.sh"
t1=$(date +%s)

status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@" || status=$?
t2=$(date +%s)

echo "build: $((t1 - t0)) s, tests: $((t2 - t1)) s"
exit $status
