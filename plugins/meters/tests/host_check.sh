#!/bin/bash
# The bundles in standard LV2 hosts.
#   host_check.sh LV2_DIR COUNT        lv2ls lists COUNT meter and tuner
#       plug-ins; lv2info describes each with its GUI; lv2apply runs every
#       plug-in without atom ports and its audio passes through unchanged.
#   host_check.sh LV2_DIR COUNT jack   also runs each plug-in in jalv and,
#       with its GUI, in jalv.gtk3 on a private "jackd -d dummy" server
#       (needs an X display; by hand, not under ctest).
set -u
dir=$(cd "$1" && pwd)
count=$2
mode=${3:-}
export LV2_PATH=$dir
work=$(mktemp -d)
jack_pid=
cleanup() {
	[ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
	rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() {
	echo "FAIL: $*"
	fail=1
}

lv2ls | grep -E '/oss/lv2/(meters|tuner)#' >"$work/uris"
n=$(wc -l <"$work/uris")
[ "$n" -eq "$count" ] || bad "lv2ls lists $n meter and tuner plug-ins, not $count"

# N-channel 16-bit test files: a different sine on each channel.
python3 - "$work" <<'EOF' || bad "cannot write the test files"
import math, struct, sys, wave
for ch in range(1, 9):
    w = wave.open('%s/in%d.wav' % (sys.argv[1], ch), 'wb')
    w.setnchannels(ch)
    w.setsampwidth(2)
    w.setframerate(48000)
    s = [int(12000 * math.sin(2 * math.pi * (300 + 70 * c) * n / 48000)) for n in range(24000) for c in range(ch)]
    w.writeframes(struct.pack('<%dh' % len(s), *s))
    w.close()
EOF

applied=0
while read -r u; do
	if ! lv2info "$u" >"$work/info" 2>&1; then
		bad "lv2info $u"
		continue
	fi
	grep -q 'ui#X11UI' "$work/info" || bad "$u has no X11 GUI in lv2info"
	grep -q 'Binary:.*_dsp.so' "$work/info" || bad "$u: no DSP binary in lv2info"
	grep -q AtomPort "$work/info" && continue
	# lv2info lists a port's classes in no fixed order: count the ports whose
	# block names both AudioPort and InputPort
	nin=$(awk '/^\tPort [0-9]+:/ { if (p && a && i) n++; p = 1; a = i = 0 } /#AudioPort/ { a = 1 } /#InputPort/ { i = 1 } END { if (p && a && i) n++; print n + 0 }' "$work/info")
	rm -f "$work/out.wav"
	if ! lv2apply -i "$work/in$nin.wav" -o "$work/out.wav" "$u" >"$work/apply" 2>&1; then
		bad "lv2apply $u: $(head -c 300 "$work/apply")"
		continue
	fi
	python3 - "$work/in$nin.wav" "$work/out.wav" <<'EOF' || bad "$u: lv2apply output differs from its input"
import struct, sys, wave
a, b = wave.open(sys.argv[1]), wave.open(sys.argv[2])
assert a.getnchannels() == b.getnchannels() and a.getnframes() == b.getnframes()
assert b.getsampwidth() == 2
A = a.readframes(a.getnframes())
B = b.readframes(b.getnframes())
assert A == B
EOF
	applied=$((applied + 1))
done <"$work/uris"
[ "$applied" -gt 0 ] || bad "no plug-in went through lv2apply"
echo "lv2ls: $n plug-ins; lv2info: all; lv2apply: $applied pass audio through unchanged"

if [ "$mode" = jack ]; then
	server=meters_check_$$
	jackd -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd" 2>&1 &
	jack_pid=$!
	export JACK_DEFAULT_SERVER=$server
	sleep 2
	while read -r u; do
		# jalv reads commands from its input; it runs until that closes.
		(sleep 1) | timeout 10 jalv -p "$u" >"$work/jalv" 2>&1 || bad "jalv $u: $(tail -c 300 "$work/jalv")"
		grep -q "^Block length" "$work/jalv" || bad "jalv $u did not start: $(tail -c 300 "$work/jalv")"
		# jalv.gtk3 runs until stopped; a GUI that fails ends it early.
		timeout -s TERM 4 jalv.gtk3 "$u" >"$work/jalvg" 2>&1
		rc=$?
		[ $rc -eq 124 ] || bad "jalv.gtk3 $u ended with $rc: $(tail -c 300 "$work/jalvg")"
		grep -qE '^UI: +[a-z]+:' "$work/jalvg" || bad "jalv.gtk3 $u: no GUI"
	done <"$work/uris"
	echo "jalv and jalv.gtk3: $n plug-ins run"
fi
exit $fail
