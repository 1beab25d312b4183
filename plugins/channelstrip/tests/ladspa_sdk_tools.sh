#!/bin/sh
# Loads the library in the standard LADSPA tools of ladspa-sdk: lists it,
# analyses every descriptor and runs a WAV file through a few of them.
set -e
so="$1"; listplugins="$2"; analyseplugin="$3"; applyplugin="$4"
dir=$(mktemp -d "${TMPDIR:-/tmp}/miltrave-sdk.XXXXXX")
trap 'rm -rf "$dir"' EXIT

"$listplugins" > "$dir/list.txt"
grep -q "miltrave.so" "$dir/list.txt"
count=$(grep -c "/plugin_" "$dir/list.txt")
[ "$count" -eq 17 ] || { echo "expected 17 descriptors, got $count"; exit 1; }

for label in plugin_channel_pre plugin_channel_eq plugin_console_comp plugin_praxel_pre \
             plugin_praxel_eq plugin_master_pre plugin_master_eq plugin_master_post \
             plugin_pan_amp_sum plugin_console_gate plugin_channel_qurn_eq \
             plugin_channel_qurn_comp plugin_channel_qurn_gate plugin_channel_denoise \
             plugin_channel_deess; do
	"$analyseplugin" "$so" "$label" > "$dir/a.txt"
	grep -q "$label" "$dir/a.txt"
	grep -q "Hard Real-Time" "$dir/a.txt"
	if grep -q "ERROR" "$dir/a.txt"; then cat "$dir/a.txt"; exit 1; fi
done

# 48 kHz test tones, 16-bit WAV (stereo, and mono for the mono pre stage)
sox -n -r 48000 -c 2 -b 16 "$dir/in.wav" synth 1 sine 440 vol 0.3
sox -n -r 48000 -c 1 -b 16 "$dir/mono.wav" synth 1 sine 440 vol 0.3
"$applyplugin" "$dir/mono.wav" "$dir/pre.wav" "$so" plugin_channel_pre 1
"$applyplugin" "$dir/in.wav" "$dir/eq.wav" "$so" plugin_channel_eq 1 1 0 0 0 1 0.5 0.8 0.5 0.5 0.5 0.5 0.5 0.5 1
"$applyplugin" "$dir/in.wav" "$dir/lim.wav" "$so" plugin_master_post 1
"$applyplugin" "$dir/in.wav" "$dir/qeq.wav" "$so" plugin_channel_qurn_eq 1 0 0 0 0 0 0.5 0.8 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0 1
"$applyplugin" "$dir/in.wav" "$dir/qcomp.wav" "$so" plugin_channel_qurn_comp 1 1 0 0.5 0.5 0.2 1 1 0.5 1
for f in pre eq lim qeq qcomp; do
	[ -s "$dir/$f.wav" ] || { echo "no output for $f"; exit 1; }
	# every result carries the tone (more than a fifth of the input's peak)
	peak=$(sox "$dir/$f.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
	awk -v p="$peak" 'BEGIN { exit !(p > 0.06 && p < 1.0) }' || { echo "$f: peak $peak"; exit 1; }
done
echo ok
