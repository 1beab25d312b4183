#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Each GUI test program starts an X server of its own (Xvfb), so the run needs
# no display; under xvfb-run or on a desktop it works the same.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PRAXEL_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

t0=$(date +%s)
"$root/scripts/build.sh"
t1=$(date +%s)

status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@" || status=$?
if [ "$status" -ne 0 ]; then
	echo "What the failed tests said:"
	"$root/scripts/print-failed-tests.sh" "$build" || true
fi
t2=$(date +%s)

echo "build: $((t1 - t0)) s, tests: $((t2 - t1)) s"
exit $status
