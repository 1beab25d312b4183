/*
 * Builds one text line for one raw MIDI message by appending printf pieces to the caller's buffer
 * through a small bounded writer. The time goes first, then the status byte and length pick a
 * branch: unknown, channel message, lone system byte, recognised system message, or a dump of the
 * bytes. The order of the tests matters, since the first branch that matches returns. Between
 * calls the formatter keeps the two display flags and the previous timestamp.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "pages/midi_trace_formatter.h"

namespace {

/* bounded appending to a line buffer */
struct Out {
	char* buf;
	size_t cap;
	size_t len;

	void add (char const* fmt, ...) __attribute__ ((format (printf, 2, 3)))
	{
		if (len + 1 >= cap) {
			return;
		}
		va_list ap;
		va_start (ap, fmt);
		const int n = vsnprintf (buf + len, cap - len, fmt, ap);
		va_end (ap);
		// vsnprintf returns the length the uncut text would have had, so len is clamped to leave
		// room for the NUL: with cap 20, len 15 and n 10 it becomes 19, and later calls append
		// nothing.
		if (n > 0) {
			len = std::min (cap - 1, len + (size_t) n);
		}
	}
	size_t room () const { return cap - len; }
};

char const*
mmc_command_name (uint8_t c)
{
	switch (c) {
	case 0x01: return "Stop";
	case 0x02: return "Play";
	case 0x03: return "Deferred Play";
	case 0x04: return "Fast Forward";
	case 0x05: return "Rewind";
	case 0x06: return "Record Strobe";
	case 0x07: return "Record Exit";
	case 0x08: return "Record Pause";
	case 0x09: return "Pause";
	case 0x0A: return "Eject";
	case 0x0B: return "Chase";
	case 0x0D: return "MMC Reset";
	case 0x40: return "Write (ARM Tracks)";
	default: return nullptr;
	}
}

} // namespace

MidiTraceFormatter::MidiTraceFormatter ()
	: _hex (true)
	, _delta (false)
	, _last_timestamp (0)
{
}

size_t
MidiTraceFormatter::format (char* buf, size_t cap, uint8_t const* msg, size_t len, int64_t timestamp)
{
	if (!buf || cap == 0) {
		return 0;
	}
	buf[0] = '\0';
	Out o { buf, cap, 0 };

	// A stored time of 0 counts as none, so a first message shows its absolute time; after one at
	// 1000, a message at 1480 shows a plus sign and 480.
	if (_delta && _last_timestamp != 0) {
		o.add ("+%12lld", (long long) (timestamp - _last_timestamp));
	} else {
		o.add ("%12lld", (long long) timestamp);
	}
	_last_timestamp = timestamp;

	/* every byte read is one the message has: absent ones read as 0 */
	auto b = [msg, len] (size_t i) -> unsigned { return (msg && i < len) ? msg[i] : 0u; };
	// Read once, so a toggle from the GUI cannot mix notations within a line.
	const bool hex = _hex;

	if (!msg || len == 0) {
		o.add ("%16s\n", "Unknown");
		return o.len;
	}
	const unsigned b0 = b (0);
	const int chn = (int) (b0 & 0x0f) + 1;

	if (b0 < 0x80) {
		o.add ("%16s\n", "Unknown");
		return o.len;
	}
	if (b0 < 0xf0) {
		switch (b0 & 0xf0) {
		case 0x80:
		case 0x90:
		case 0xa0:
		case 0xe0: {
			char const* name = (b0 & 0xf0) == 0x80 ? "NoteOff" : (b0 & 0xf0) == 0x90 ? "NoteOn" : (b0 & 0xf0) == 0xa0 ? "PolyPressure" : "Pitch Bend";
			if (hex) {
				o.add ("%16s chn %2d %02x %02x\n", name, chn, b (1), b (2));
			} else {
				o.add ("%16s chn %2d %-3d %-3d\n", name, chn, (int) b (1), (int) b (2));
			}
			break;
		}
		case 0xb0:
			if (hex) {
				o.add ("%16s chn %2d %02x %02x\n", "Controller", chn, b (1), b (2));
			} else {
				o.add ("%16s chn %2d %2d %-3d\n", "Controller", chn, (int) b (1), (int) b (2));
			}
			break;
		// Only 0xc0 and 0xd0 get here, the kinds with a single data byte.
		default: {
			char const* name = (b0 & 0xf0) == 0xc0 ? "Program Change" : "Channel Pressure";
			if (hex) {
				o.add ("%16s chn %2d %02x\n", name, chn, b (1));
			} else {
				o.add ("%16s chn %2d %-3d\n", name, chn, (int) b (1));
			}
			break;
		}
		}
		return o.len;
	}

	/* system messages */
	if (len == 1) {
		switch (b0) {
		case 0xf8: o.add ("%16s\n", "Clock"); break;
		case 0xf9: o.add ("%16s\n", "Tick"); break;
		case 0xfa: o.add ("%16s\n", "Start"); break;
		case 0xfb: o.add ("%16s\n", "Continue"); break;
		case 0xfc: o.add ("%16s\n", "Stop"); break;
		case 0xfe: o.add ("%16s\n", "Active Sense"); break;
		case 0xff: o.add ("%16s\n", "Reset"); break;
		/* a lone status byte: it is the only byte there is to show */
		default: o.add ("%16s %02x\n", "Sysex", b0); break;
		}
		return o.len;
	}
	if (len >= 6 && b0 == 0xf0 && b (1) == 0x7f && b (3) == 0x06) {
		const unsigned cmd = b (4);
		if (cmd == 0x47 && b (5) == 3 && len >= 9) {
			// Bits 3 to 5 are a power-of-two shift and bit 6 the sign: hex 49 40 00 gives s = 1
			// and (16384 + 8192) * 2 / 16384, printed as -3.000000.
			const unsigned s = (b (6) >> 3) & 7;
			const double speed = ((double) ((b (6) & 7) * 16384 + b (7) * 128 + b (8)) * (double) (1u << s)) / 16384.0;
			o.add (" MMC Shuttle %s%f\n", (b (6) & 0x40) ? "-" : "+", speed);
		} else if (cmd == 0x44 && b (5) == 6 && b (6) == 1 && len >= 12) {
			o.add (" MMC locate to %02d:%02d:%02d:%02d.%02d\n", (int) b (7), (int) b (8), (int) b (9), (int) b (10), (int) b (11));
		} else if (char const* name = mmc_command_name ((uint8_t) cmd)) {
			o.add (" MMC command %s\n", name);
		} else {
			o.add (" MMC command %02x\n", cmd);
		}
		return o.len;
	}
	if (len == 2 && b0 == 0xf1) {
		o.add ("%16s %02x\n", "MTC Quarter", b (1));
		return o.len;
	}
	if (len == 3 && b0 == 0xf2) {
		// The low seven bits come first: hex 10 02 gives 16 + 256 = 272.
		o.add ("%16s %d\n", "Position", (int) (b (1) + 128 * b (2)));
		return o.len;
	}
	if (len == 10 && b0 == 0xf0 && b (1) == 0x7f && b (9) == 0xf7) {
		// The mask drops the frame-rate bits that share the hours byte: 0x61 shows as 01.
		o.add (" MTC full sample to %02d:%02d:%02d:%02d\n", (int) (b (5) & 0x1f), (int) b (6), (int) b (7), (int) b (8));
		return o.len;
	}

	/* anything else: the bytes, as many as the line holds */
	o.add ("%16s (%lld) = [", "Sysex", (long long) len);
	// A byte after the first takes three characters; if that leaves space for the bracket alone,
	// the check below turns it into the newline.
	for (size_t i = 0; i < len && o.room () > 4; ++i) {
		o.add (i == 0 ? "%02x" : " %02x", b (i));
	}
	o.add ("]\n");
	if (o.len > 0 && o.len + 1 == cap && buf[o.len - 1] != '\n') {
		/* cut: the line still ends as a line */
		buf[o.len - 1] = '\n';
	}
	return o.len;
}
