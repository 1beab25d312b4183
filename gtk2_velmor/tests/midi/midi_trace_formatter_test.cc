/* The MIDI tracer's lines, built without the program and run under
 * AddressSanitizer: each kind of message as a user reads it, random and
 * truncated messages (each in a heap block of exactly its length, so that
 * reading one byte past it is caught), lines cut to their buffer, and the
 * time field absolute or as differences. */

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/midi_trace_formatter.h"

namespace {

/* the line for a message, from a block of exactly its size */
std::string
line_of (MidiTraceFormatter& f, std::vector<uint8_t> const& bytes, int64_t time = 0, size_t cap = 256)
{
	std::unique_ptr<uint8_t[]> exact (bytes.empty () ? nullptr : new uint8_t[bytes.size ()]);
	if (!bytes.empty ()) {
		memcpy (exact.get (), bytes.data (), bytes.size ());
	}
	std::unique_ptr<char[]> out (new char[cap]);
	const size_t n = f.format (out.get (), cap, exact.get (), bytes.size (), time);
	EXPECT_LT (n, cap);
	EXPECT_EQ ('\0', out[n]);
	return std::string (out.get (), n);
}

} // namespace

TEST (MidiTraceFormatter, LinesOfEachKindOfMessage)
{
	struct Case {
		std::vector<uint8_t> bytes;
		bool hex;
		const char* line; /* after the 12 columns of the time */
	};
	const Case cases[] = {
		{ { 0x90, 60, 100 }, true, "          NoteOn chn  1 3c 64\n" },
		{ { 0x90, 60, 100 }, false, "          NoteOn chn  1 60  100\n" },
		{ { 0x8f, 61, 0 }, true, "         NoteOff chn 16 3d 00\n" },
		{ { 0xb0, 7, 100 }, true, "      Controller chn  1 07 64\n" },
		{ { 0xb0, 7, 100 }, false, "      Controller chn  1  7 100\n" },
		{ { 0xa2, 64, 5 }, false, "    PolyPressure chn  3 64  5  \n" },
		{ { 0xc5, 9 }, true, "  Program Change chn  6 09\n" },
		{ { 0xd0, 33 }, false, "Channel Pressure chn  1 33 \n" },
		{ { 0xe0, 0, 64 }, true, "      Pitch Bend chn  1 00 40\n" },
		{ { 0xf8 }, true, "           Clock\n" },
		{ { 0xfe }, true, "    Active Sense\n" },
		{ { 0xf6 }, true, "           Sysex f6\n" },
		{ { 0x40, 1 }, true, "         Unknown\n" },
		{ { 0xf1, 0x23 }, true, "     MTC Quarter 23\n" },
		{ { 0xf2, 0x10, 0x02 }, true, "        Position 272\n" },
		{ { 0xf0, 0x7e, 0x00, 0x09, 0xf7 }, true, "           Sysex (5) = [f0 7e 00 09 f7]\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xf7 }, true, " MTC full sample to 01:02:03:04\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 }, true, " MMC command Play\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x7a, 0xf7 }, true, " MMC command 7a\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0xf7 }, true, " MMC locate to 01:02:03:04.05\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x47, 0x03, 0x41, 0x00, 0x00, 0xf7 }, true, " MMC Shuttle -1.000000\n" },
		/* announced longer than they are: the named command, nothing read beyond */
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01 }, true, " MMC command 44\n" },
		{ { 0xf0, 0x7f, 0x7f, 0x06, 0x47, 0x03 }, true, " MMC command 47\n" },
		/* channel messages cut short show zeros for what is missing */
		{ { 0x93 }, true, "          NoteOn chn  4 00 00\n" },
	};
	for (Case const& c : cases) {
		MidiTraceFormatter f;
		f.set_hex (c.hex);
		const std::string l = line_of (f, c.bytes);
		ASSERT_GE (l.size (), 12u);
		EXPECT_EQ (std::string (11, ' ') + "0", l.substr (0, 12));
		EXPECT_EQ (c.line, l.substr (12)) << "message of " << c.bytes.size () << " bytes from " << std::hex << (int) c.bytes[0];
	}
}

TEST (MidiTraceFormatter, DeltaTimesAndCutLines)
{
	MidiTraceFormatter f;
	const std::vector<uint8_t> clock = { 0xf8 };
	EXPECT_EQ ("         100", line_of (f, clock, 100).substr (0, 12));
	f.set_delta (true);
	EXPECT_EQ ("+         150", line_of (f, clock, 250).substr (0, 13)) << "from the message before the switch";
	EXPECT_EQ ("+         -50", line_of (f, clock, 200).substr (0, 13));
	EXPECT_EQ ("+        -200", line_of (f, clock, 0).substr (0, 13));
	EXPECT_EQ ("          30", line_of (f, clock, 30).substr (0, 12)) << "after a time of 0, absolute again";

	/* a long system exclusive message: as many bytes as the line holds, then the end */
	std::vector<uint8_t> big (1000, 0x55);
	big.front () = 0xf0;
	big.back () = 0xf7;
	MidiTraceFormatter g;
	const std::string l = line_of (g, big);
	EXPECT_LE (l.size (), 255u);
	EXPECT_EQ ('\n', l.back ());
	EXPECT_NE (std::string::npos, l.find ("Sysex (1000) = [f0 55 55"));
	/* tiny buffers still end in a NUL */
	for (size_t cap : { 1u, 2u, 5u, 13u, 20u }) {
		line_of (g, big, 0, cap);
		line_of (g, { 0x90, 1, 2 }, 0, cap);
	}
}

/* Random bytes of every length up to 40, and every prefix of real
 * messages: each is read only within its length (AddressSanitizer stops
 * the test otherwise) and gives one line. */
TEST (MidiTraceFormatter, RandomAndTruncatedMessagesStayWithinTheirBytes)
{
	std::mt19937 rng (51);
	MidiTraceFormatter f;
	f.set_delta (true);
	for (int i = 0; i < 20000; ++i) {
		const size_t len = std::uniform_int_distribution<size_t> (0, 40) (rng);
		std::vector<uint8_t> b (len);
		for (uint8_t& x : b) {
			x = (uint8_t) std::uniform_int_distribution<int> (0, 255) (rng);
		}
		/* often a system message, the ones with most fields */
		if (len > 0 && (i & 1)) {
			b[0] = (uint8_t) (0xf0 + (i % 16));
		}
		if (len > 3 && (i % 4) == 1) {
			b[1] = 0x7f;
			b[3] = 0x06;
		}
		f.set_hex (i & 2);
		const std::string l = line_of (f, b, i);
		EXPECT_EQ ('\n', l.back ());
	}
	const std::vector<std::vector<uint8_t>> whole = {
		{ 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0xf7 },
		{ 0xf0, 0x7f, 0x7f, 0x06, 0x47, 0x03, 0x41, 0x00, 0x00, 0xf7 },
		{ 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xf7 },
		{ 0xf2, 0x10, 0x02 },
		{ 0xe0, 0x00, 0x40 },
	};
	for (auto const& w : whole) {
		for (size_t n = 0; n <= w.size (); ++n) {
			line_of (f, std::vector<uint8_t> (w.begin (), w.begin () + n));
		}
	}
}
