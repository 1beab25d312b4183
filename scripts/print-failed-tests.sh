#!/usr/bin/env bash
# Prints what each failed test of the last ctest run said about its failure:
# the assertion lines and the lines that follow them, a few tests at most, so
# that the end of a long log still tells why the run failed.
set -euo pipefail
build="${1:-build}"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0

awk -v max_tests=5 -v max_lines=40 '
	/^[0-9]+\/[0-9]+ Test: / { name = $3; n = 0; inout = 0; next }
	/^Output:$/ { inout = 1; next }
	/^<end of output>$/ { inout = 0; next }
	inout { buf[n++] = $0; next }
	/^Test (Failed|Timeout)|^Test Failed/ || /^Test .*(Failed|Timeout|Exception|SEGFAULT)/ {
		if (shown >= max_tests) { more++; next }
		shown++
		print "---- " name " (" $0 ")"
		printed = 0; after = 0
		for (i = 0; i < n && printed < max_lines; i++) {
			line = buf[i]
			hit = line ~ /Failure|FAILED|waited [0-9.]+ s for|[Tt]imed? ?out|Segmentation|Abort|terminate called|[Ee]xception|Expected|Actual:|Which is:|Value of:/
			if (hit || after > 0) {
				print "  " line; printed++
				after = hit ? 4 : after - 1
			}
		}
		if (printed == 0) {
			for (i = (n > 15 ? n - 15 : 0); i < n; i++) print "  " buf[i]
		}
	}
	END { if (more > 0) print "---- and " more " more failed tests" }
' "$log"
