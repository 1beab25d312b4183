/*
 * Feeds hand-written and pseudo-random byte streams to MIDI::Parser and checks what it announces
 * through its signals. In the hand-written tests a Recorder is attached before the first byte is
 * fed, so its vectors hold every announcement of the signals it subscribes to, in order. The `any`
 * signal supplies raw bytes and timestamps, while the typed signals supply short strings that show
 * how a message was classified. The random test subscribes to `any` directly and checks the shape
 * of each message instead of comparing against a fixed list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midipp/parser.h"

using MIDI::byte;
using MIDI::Parser;

namespace {

/* Records what a parser announces. */
struct Recorder {
	// The lambdas capture `this`, so a Recorder has to stay at one address while connected. Each
	// test declares it after its parser, so it is destroyed first.
	explicit Recorder(Parser& p)
	{
		// The bytes are copied out, so the record does not depend on the parser's pointer after
		// the callback returns.
		p.any.connect_same_thread(c, [this](Parser&, byte* b, size_t n, MIDI::samplecnt_t t) {
			messages.emplace_back(b, b + n);
			stamps.push_back(t);
		});
		p.note_on.connect_same_thread(c, [this](Parser&, MIDI::channel_t ch, MIDI::EventTwoBytes* tb) {
			kinds.push_back("on " + std::to_string(ch) + " " + std::to_string(tb->note_number) + " " + std::to_string(tb->velocity));
		});
		p.note_off.connect_same_thread(c, [this](Parser&, MIDI::channel_t ch, MIDI::EventTwoBytes* tb) {
			kinds.push_back("off " + std::to_string(ch) + " " + std::to_string(tb->note_number));
		});
		p.controller.connect_same_thread(c, [this](Parser&, MIDI::channel_t ch, MIDI::EventTwoBytes* tb) {
			kinds.push_back("cc " + std::to_string(ch) + " " + std::to_string(tb->controller_number) + " " + std::to_string(tb->value));
		});
		p.program_change.connect_same_thread(c, [this](Parser&, MIDI::channel_t ch, byte pgm) {
			kinds.push_back("pgm " + std::to_string(ch) + " " + std::to_string(pgm));
		});
		p.pitchbend.connect_same_thread(c, [this](Parser&, MIDI::channel_t ch, MIDI::pitchbend_t v) {
			kinds.push_back("bend " + std::to_string(ch) + " " + std::to_string(v));
		});
		p.sysex.connect_same_thread(c, [this](Parser&, byte*, size_t n) { kinds.push_back("sysex " + std::to_string(n)); });
		// The index counts from the leading 0xF0, so in F0 7F 7F 01 01 21 it picks 0x21, recorded
		// as 33.
		p.mtc_full_frame.connect_same_thread(c, [this](Parser&, byte* b, size_t) { kinds.push_back("mtc full " + std::to_string(b[5])); });
		p.mtc_quarter_frame.connect_same_thread(c, [this](Parser&, int v) { kinds.push_back("qf " + std::to_string(v)); });
		p.position.connect_same_thread(c, [this](Parser&, int v) { kinds.push_back("spp " + std::to_string(v)); });
		p.timing.connect_same_thread(c, [this](Parser&, MIDI::samplecnt_t) { kinds.push_back("clock"); });
		p.start.connect_same_thread(c, [this](Parser&, MIDI::samplecnt_t) { kinds.push_back("start"); });
		p.tune_request.connect_same_thread(c, [this](Parser&) { kinds.push_back("tune"); });
	}
	ZELT::ScopedConnectionList c;
	std::vector<std::vector<byte>> messages;
	std::vector<MIDI::samplecnt_t> stamps;
	// Not parallel to `messages`: one full frame adds both an "mtc full" and a "sysex" entry here.
	std::vector<std::string> kinds;
};

} // namespace

TEST(Parser, ChannelMessagesAndRunningStatus)
{
	Parser p;
	Recorder r(p);
	const byte in[] = {0x91, 60, 100, 62, 90,   // note on, then running status
	                   0x91, 60, 0,             // note-on velocity 0: a note-off
	                   0xB2, 7, 127, 10, 64,    // two controllers under running status
	                   0xC3, 5, 6,              // program changes under running status
	                   0xE0, 0x00, 0x40};       // pitch bend centre
	p.set_timestamp(42);
	p.feed(in, sizeof(in));
	const std::vector<std::vector<byte>> expected = {
		{0x91, 60, 100}, {0x91, 62, 90}, {0x91, 60, 0}, {0xB2, 7, 127}, {0xB2, 10, 64}, {0xC3, 5}, {0xC3, 6}, {0xE0, 0x00, 0x40}};
	// Running status is expanded: the bare pair 62, 90 is announced with 0x91 in front. The
	// velocity-0 note keeps its 0x91 byte here, although it is classified as "off" below.
	EXPECT_EQ(r.messages, expected);
	// The bend value puts the second data byte above the seven bits of the first: 0x40 * 128 + 0 =
	// 8192.
	EXPECT_EQ(r.kinds, (std::vector<std::string>{"on 1 60 100", "on 1 62 90", "off 1 60", "cc 2 7 127", "cc 2 10 64", "pgm 3 5",
	                                             "pgm 3 6", "bend 0 8192"}));
	for (auto t : r.stamps) {
		EXPECT_EQ(t, 42);
	}
	EXPECT_EQ(p.message_count(), 8u);
}

TEST(Parser, RealTimeBytesAnywhere)
{
	Parser p;
	Recorder r(p);
	// a clock between status and data, and inside a system-exclusive message
	const byte in[] = {0x90, 0xF8, 60, 0xFA, 100, 0xF0, 0x7D, 0xF8, 0x01, 0xF7};
	p.feed(in, sizeof(in));
	// The second clock precedes "sysex 4" because the dump is announced only once 0xF7 arrives.
	// Its length excludes the interleaved clock byte.
	EXPECT_EQ(r.kinds, (std::vector<std::string>{"clock", "start", "on 0 60 100", "clock", "sysex 4"}));
	EXPECT_EQ(r.messages[2], (std::vector<byte>{0x90, 60, 100}));
	EXPECT_EQ(r.messages[4], (std::vector<byte>{0xF0, 0x7D, 0x01, 0xF7}));
}

TEST(Parser, SystemMessages)
{
	Parser p;
	Recorder r(p);
	const byte in[] = {0x90, 60, 100,
	                   0xF1, 0x25,                 // quarter frame: cancels running status
	                   61, 100,                    // data without status: dropped
	                   0xF2, 0x10, 0x01,           // song position 16 + 128
	                   0xF6,                       // tune request
	                   0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7,  // full frame
	                   0xF7};                      // stray end of exclusive: ignored
	p.feed(in, sizeof(in));
	// The quarter frame's 0x25 is 37, and the full frame's ten bytes include both 0xF0 and 0xF7.
	EXPECT_EQ(r.kinds, (std::vector<std::string>{"on 0 60 100", "qf 37", "spp 144", "tune", "mtc full 33", "sysex 10"}));
	EXPECT_EQ(p.running_status(), 0);
}

TEST(Parser, SysexEndedByAStatusByteAndOverflow)
{
	Parser p(16);
	Recorder r(p);
	const byte in[] = {0xF0, 0x01, 0x02, 0x90, 60, 100};
	p.feed(in, sizeof(in));
	// the dump ends without 0xF7 and is still announced; the note follows
	EXPECT_EQ(r.messages[0], (std::vector<byte>{0xF0, 0x01, 0x02}));
	EXPECT_EQ(r.messages[1], (std::vector<byte>{0x90, 60, 100}));

	// a dump longer than the buffer is dropped whole, never cut
	std::vector<byte> big{0xF0};
	// Values 0 to 39 stay below 0x80, so none can end the dump early. With its two framing bytes
	// it is 42 bytes long against a limit of 16.
	for (int i = 0; i < 40; ++i) {
		big.push_back((byte)i);
	}
	big.push_back(0xF7);
	big.push_back(0x80);
	big.push_back(60);
	big.push_back(0);
	r.messages.clear();
	p.feed(big.data(), big.size());
	ASSERT_EQ(r.messages.size(), 1u);
	EXPECT_EQ(r.messages[0], (std::vector<byte>{0x80, 60, 0}));
	// Counted once per dump, not once per excess byte.
	EXPECT_EQ(p.dropped_messages(), 1u);

	// a dump that just fits
	std::vector<byte> fits{0xF0};
	// 14 data bytes plus 0xF0 and 0xF7 make exactly 16, the size given to the constructor.
	for (int i = 0; i < 14; ++i) {
		fits.push_back(0x11);
	}
	fits.push_back(0xF7);
	r.messages.clear();
	p.feed(fits.data(), fits.size());
	ASSERT_EQ(r.messages.size(), 1u);
	EXPECT_EQ(r.messages[0].size(), 16u);
}

TEST(Parser, ResetStateForgetsPartialMessages)
{
	Parser p;
	Recorder r(p);
	const byte a[] = {0x90, 60};
	p.feed(a, 2);
	p.reset_state();
	// Without the reset, the leading 100 would complete 0x90, 60 as a note-on. After it, the byte
	// has no status and is dropped.
	const byte b[] = {100, 0x80, 60, 0};
	p.feed(b, sizeof(b));
	ASSERT_EQ(r.messages.size(), 1u);
	EXPECT_EQ(r.messages[0], (std::vector<byte>{0x80, 60, 0}));
	EXPECT_STREQ(Parser::midi_event_type_name(MIDI::controller), "Controller");
}

/* Random bytes: whatever comes in, every announced message is well formed. */
TEST(Parser, RandomInputGivesWellFormedMessages)
{
	Parser p(64);
	size_t count = 0;
	bool all_ok = true;
	ZELT::ScopedConnection c;
	p.any.connect_same_thread(c, [&](Parser&, byte* b, size_t n, MIDI::samplecnt_t) {
		++count;
		// The length is tested first so that `b[0]` is not read from an empty message.
		if (n == 0 || !(b[0] & 0x80)) {
			all_ok = false;
			return;
		}
		if (b[0] == 0xF0) {
			for (size_t i = 1; i < n; ++i) {
				// 0xF7 is accepted only as the last byte, and is not required, since another
				// status byte can also end a dump.
				if ((b[i] & 0x80) && !(i == n - 1 && b[i] == 0xF7)) {
					all_ok = false;
				}
			}
			return;
		}
		// One byte is right for the remaining statuses, such as tune request and the real-time
		// bytes.
		size_t want = 1;
		if (b[0] < 0xF0) {
			// Program change and channel pressure carry one data byte, the other channel messages
			// two.
			want = ((b[0] & 0xF0) == 0xC0 || (b[0] & 0xF0) == 0xD0) ? 2 : 3;
		} else if (b[0] == 0xF1 || b[0] == 0xF3) {
			want = 2;
		} else if (b[0] == 0xF2) {
			want = 3;
		}
		if (n != want) {
			all_ok = false;
		}
		for (size_t i = 1; i < n; ++i) {
			if (b[i] & 0x80) {
				all_ok = false;
			}
		}
	});
	// The fixed seed makes every run feed the same bytes, so a failure can be repeated.
	uint32_t x = 12345;
	for (int i = 0; i < 200000; ++i) {
		x = x * 1664525u + 1013904223u;
		// The top byte is used because the low bits of such a generator repeat quickly; the lowest
		// one merely alternates.
		p.scanner((byte)(x >> 24));
	}
	EXPECT_TRUE(all_ok);
	// `all_ok` starts out true, so without this check a parser that announced nothing would pass.
	EXPECT_GT(count, 1000u);
}
