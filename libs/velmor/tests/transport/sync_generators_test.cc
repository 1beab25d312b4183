/* What the session sends on its sync ports and what it does with the MMC it
 * hears: MIDI beat clock and MIDI time code read byte by byte at the ports
 * while the transport stands, rolls and jumps; LTC while stopped; MMC
 * commands on "MMC in" for this device, for all, and for another. */

#include <mutex>
#include <vector>

#include "fixture.h"

#include "temporal/tempo_map.h"

#include "velmor/backend/port.h"
#include "velmor/session/location.h"
#include "velmor/transport/ltc_decoder.h"
#include "velmor/transport/ltc_encoder.h"
#include "velmor/transport/midi_clock_generator.h"
#include "velmor/transport/mmc_receiver.h"
#include "velmor/transport/mtc_generator.h"
#include "velmor/transport/sync_ports.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

using namespace VELMOR;

namespace {

// Checks the timecode and clock messages a session sends, and how it answers machine control
// commands. Most of the sending tests run the dummy backend cycle by cycle: a hook on one output
// port records each message with its transport sample, cycles are run until the transport reaches
// a state, and the record is then taken and compared with exact bytes and times. The record is
// emptied at each take, so a test reads as a chain of phases and each phase depends on where the
// last one left the transport. The tests of LTC output and of incoming MMC let the engine run by
// itself and poll instead. A few plain tests call the encoder, the parser and the frame builders
// with no session at all.
typedef std::vector<uint8_t> Bytes;

/* A message that left a port, and the transport sample it was sent at. */
struct Sent {
	samplepos_t at;
	Bytes bytes;
};

// Holds the recorder the tests share: trace () hooks a port, cycle () notes the start sample and
// runs the backend, take () hands over what came out. trace () has to come before the setting that
// starts a generator, or its first message is missed.
class SyncGeneratorsTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ();
		// All senders start switched off, so what a test hears comes from the one it turns on. MMC
		// is accepted for device 0x7f here; the transport test narrows that to 0x10.
		Config->set_send_mmc (false);
		Config->set_send_ltc (false);
		Config->set_send_mtc (false);
		Config->set_send_midi_clock (false);
		Config->set_mmc_control (true);
		Config->set_mmc_receive_device_id (0x7f);
	}

	void TearDown () override
	{
		// The hook captures this fixture, so it is taken off the port before the fixture goes.
		// Tests that never called trace () have no port to clear.
		if (_traced) {
			_traced->set_trace (nullptr);
		}
		_dummy->set_manual_cycles (false);
		EngineTest::TearDown ();
	}

	/* Cycles are run here, one by one: what leaves `port` is stamped with the
	 * transport sample of the cycle's start plus its offset. */
	void trace (std::shared_ptr<MidiPort> const& port)
	{
		// Kept so that TearDown () can remove the hook. Only one port is remembered, so a test
		// traces a single port.
		_traced = port;
		_dummy->set_manual_cycles (true);
		// The offset counts from the start of the cycle: a message at offset 232 of a cycle that
		// began at sample 768 is stored as 1000. The bytes are copied into the record, under the
		// lock that take () also holds.
		port->set_trace ([this] (uint8_t const* b, size_t n, pframes_t t) {
			std::lock_guard<std::mutex> lm (_lock);
			_sent.push_back (Sent { _cycle_start + (samplepos_t) t, Bytes (b, b + n) });
		});
	}

	void cycle (int n = 1)
	{
		for (int i = 0; i < n; ++i) {
			// Read before the cycle runs, because the cycle moves the transport; read afterwards,
			// the stamps would be off by the distance the cycle covered.
			_cycle_start = _session->transport_sample ();
			// A failure here is fatal but returns from this helper only; the calling test goes on
			// to its next statement.
			ASSERT_TRUE (_dummy->run_cycle ());
		}
	}

	/* runs cycles until `cond` holds (at most `most`) */
	bool cycle_until (std::function<bool ()> cond, int most = 400)
	{
		// The condition is tested before each cycle, so nothing runs when it holds already, and
		// once more after the last cycle, so that one counts too.
		for (int i = 0; i < most; ++i) {
			if (cond ()) {
				return true;
			}
			cycle ();
		}
		return cond ();
	}

	std::vector<Sent> take ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		std::vector<Sent> v;
		// Swapping leaves the record empty, so the next take () returns just what was sent since
		// this one.
		v.swap (_sent);
		return v;
	}

	// Splits a record by its first byte and keeps the order. With 0xf1 and true it returns the
	// quarter frames, with false everything else. Messages must not be empty, as the first byte is
	// read unchecked.
	static std::vector<Sent> only (std::vector<Sent> const& v, uint8_t status, bool keep)
	{
		std::vector<Sent> r;
		for (Sent const& s : v) {
			if ((s.bytes[0] == status) == keep) {
				r.push_back (s);
			}
		}
		return r;
	}

	std::mutex _lock;
	std::vector<Sent> _sent;
	samplepos_t _cycle_start = 0;
	std::shared_ptr<MidiPort> _traced;
};

// Builds the song position message, a 14-bit count sent as two 7-bit halves, low half first. 16
// gives f2 10 00, and 200 gives f2 48 01. The count must stay below 16384 for the high half to fit
// in 7 bits.
Bytes
spp (uint16_t sixteenths)
{
	return Bytes { 0xf2, (uint8_t) (sixteenths & 0x7f), (uint8_t) (sixteenths >> 7) };
}

} // namespace

TEST_F (SyncGeneratorsTest, MIDIClockTicks24TimesAQuarterWhileRollingWithStartStopContinueAndSongPosition)
{
	/* 120 bpm at 48 kHz: a quarter is 24000 samples, a clock 1000 */
	ASSERT_EQ (_session->sample_rate (), 48000);
	trace (_session->midi_clock_output_port ());
	Config->set_send_midi_clock (true);

	// Three cycles but one message expected: the position must not be repeated on each cycle while
	// the transport stands.
	cycle (3);
	std::vector<Sent> got = take ();
	ASSERT_EQ (got.size (), 1u) << "standing: where it stands, once";
	EXPECT_EQ (got[0].bytes, spp (0));

	/* rolling from zero: Start, then a clock every 1000 samples */
	_session->request_roll ();
	// Past sample 30000 the clocks at 0, 1000 and so on up to 30000 have all come due, which
	// covers the 30 asked for below.
	ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () > 30000; }));
	got = take ();
	ASSERT_FALSE (got.empty ());
	EXPECT_EQ (got[0].bytes, Bytes { MidiClockGenerator::start });
	std::vector<Sent> const clocks = only (got, MidiClockGenerator::clock, true);
	EXPECT_EQ (only (got, MidiClockGenerator::clock, false).size (), 1u) << "nothing but clocks after Start";
	ASSERT_GE (clocks.size (), 30u);
	for (size_t i = 0; i < clocks.size (); ++i) {
		// Measured from zero rather than from the clock before, so a small error in the spacing
		// would add up and show. One sample is allowed for rounding.
		EXPECT_NEAR ((double) clocks[i].at, 1000.0 * i, 1.0) << "clock " << i;
	}

	/* stopped: Stop, and no clock after it */
	_session->request_stop ();
	ASSERT_TRUE (cycle_until ([&] () { return !_session->transport_rolling (); }));
	cycle (4);
	got = take ();
	ASSERT_FALSE (got.empty ());
	std::vector<Sent> const others = only (got, MidiClockGenerator::clock, false);
	ASSERT_EQ (others.size (), 1u);
	EXPECT_EQ (others[0].bytes, Bytes { MidiClockGenerator::stop });
	// One message that is not a clock, and that one last, together prove that no clock followed
	// the Stop.
	EXPECT_EQ (got.back ().bytes, Bytes { MidiClockGenerator::stop });

	/* moved while stopped: the song position (2 s = 4 quarters = 16 sixteenths) */
	_session->request_locate (96000);
	// Being at the sample is not enough; the locate must also be finished before the standing
	// position is counted on.
	ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () == 96000 && !_session->locate_pending (); }));
	cycle (2);
	got = take ();
	ASSERT_EQ (got.size (), 1u);
	EXPECT_EQ (got[0].bytes, spp (16));

	/* rolling from there: the position again, Continue, then the clocks on from 96000 */
	_session->request_roll ();
	ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () > 96000 + 10000; }));
	got = take ();
	ASSERT_GE (got.size (), 3u);
	EXPECT_EQ (got[0].bytes, spp (16));
	EXPECT_EQ (got[1].bytes, Bytes { MidiClockGenerator::continue_ });
	std::vector<Sent> const on = only (got, MidiClockGenerator::clock, true);
	ASSERT_GE (on.size (), 10u);
	EXPECT_NEAR ((double) on[0].at, 96000.0, 1.0);
	EXPECT_NEAR ((double) on[9].at, 96000.0 + 9000.0, 1.0);

	/* a jump while rolling: Stop, the new position, Continue */
	_session->request_locate (48000, false, MustRoll);
	ASSERT_TRUE (cycle_until ([&] () {
		samplepos_t const t = _session->transport_sample ();
		// The transport is already beyond 106000 when the jump is asked for, so the upper bound is
		// what tells having landed at 48000 from not having jumped yet.
		return t >= 48000 && t < 60000 && _session->transport_rolling ();
	}));
	cycle (2);
	got = only (take (), MidiClockGenerator::clock, false);
	ASSERT_EQ (got.size (), 3u);
	EXPECT_EQ (got[0].bytes, Bytes { MidiClockGenerator::stop });
	// 48000 samples are one second, which at 120 bpm is two quarters or 8 sixteenths.
	EXPECT_EQ (got[1].bytes, spp (8));
	EXPECT_EQ (got[2].bytes, Bytes { MidiClockGenerator::continue_ });

	/* turned off while rolling: the followers are stopped, then nothing */
	Config->set_send_midi_clock (false);
	cycle (4);
	got = take ();
	ASSERT_FALSE (got.empty ());
	EXPECT_EQ (got.back ().bytes, Bytes { MidiClockGenerator::stop });
	cycle (8);
	EXPECT_TRUE (take ().empty ());
	_session->request_stop ();
	cycle (4);
}

TEST_F (SyncGeneratorsTest, MIDIClockFollowsTheTempoMap)
{
	/* 90 bpm: a quarter is 32000 samples, a clock 1333.3 */
	{
		// The map is changed in a writable copy that update () puts in place, before the clock is
		// switched on, so that all clocks follow 90 bpm.
		Temporal::TempoMap::WritableSharedPtr tmap = Temporal::TempoMap::write_copy ();
		tmap->set_tempo (Temporal::Tempo (90, 4), Temporal::timepos_t ());
		Temporal::TempoMap::update (tmap);
	}
	trace (_session->midi_clock_output_port ());
	Config->set_send_midi_clock (true);
	_session->request_roll ();
	// 40000 samples hold 30 clocks at this tempo, so the 25 needed below include clock 24, the one
	// that falls on the second quarter at 32000.
	ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () > 40000; }));
	std::vector<Sent> const clocks = only (take (), MidiClockGenerator::clock, true);
	ASSERT_GE (clocks.size (), 25u);
	for (size_t i = 0; i < clocks.size (); ++i) {
		// Computed from the index each time instead of adding up 1333.3, so the expected value
		// does not drift; clock 3 is due at exactly 4000.
		EXPECT_NEAR ((double) clocks[i].at, 32000.0 * i / 24.0, 1.0) << "clock " << i;
	}
	_session->request_stop ();
	cycle (4);
}

// Runs the same round for each rate: locate, roll, too fast, back at speed, stop. Each round ends
// stopped and with the record emptied, which the next one relies on.
TEST_F (SyncGeneratorsTest, MTCSendsFullFramesOnLocateAndQuarterFramesWhileRolling)
{
	struct Case {
		Timecode::TimecodeFormat format;
		double fps;
		uint8_t rate_code;
	} const cases[] = {
		{ Timecode::timecode_24, 24, 0 },
		{ Timecode::timecode_25, 25, 1 },
		{ Timecode::timecode_30, 30, 3 },
	};
	trace (_session->mtc_output_port ());
	Config->set_send_mtc (true);
	Config->set_mtc_qf_speed_tolerance (5);

	for (Case const& c : cases) {
		SCOPED_TRACE (Timecode::timecode_format_name (c.format));
		_session->config.set_timecode_format (c.format);
		/* one hour, two seconds and three frames in */
		samplepos_t const at = (samplepos_t) llrint ((3602.0 + 3.0 / c.fps) * 48000.0);
		_session->request_locate (at);
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () == at && !_session->locate_pending (); }));
		cycle (2);
		std::vector<Sent> got = take ();
		ASSERT_FALSE (got.empty ());
		// The hours byte also carries the rate, above the five bits of the hour: at 25 fps it is
		// (1 << 5) | 1 = 0x21, at 30 fps 0x61.
		Bytes const full = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (uint8_t) ((c.rate_code << 5) | 1), 0, 2, 3, 0xf7 };
		EXPECT_EQ (got.back ().bytes, full) << "standing after the locate: the full frame";
		EXPECT_TRUE (only (got, 0xf1, true).empty ());

		/* rolling: the full frame, then quarter frames four to a frame */
		_session->request_roll ();
		samplecnt_t const frame = (samplecnt_t) llrint (48000.0 / c.fps);
		// Ten frames give about 40 quarter frames. The 32 asked for leave room to skip a partial
		// run and still find a whole one.
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () > at + 10 * frame; }));
		got = take ();
		ASSERT_FALSE (got.empty ());
		EXPECT_EQ (got[0].bytes, full);
		std::vector<Sent> const qf = only (got, 0xf1, true);
		ASSERT_GE (qf.size (), 32u);
		double const quarter = 48000.0 / (4 * c.fps);
		for (size_t i = 1; i < qf.size (); ++i) {
			// The spacing is 500 samples at 24 fps, 480 at 25 and 400 at 30.
			EXPECT_NEAR ((double) (qf[i].at - qf[i - 1].at), quarter, 1.0) << "quarter frame " << i;
			// The high half of the data byte is the piece number, which goes from 7 back to 0.
			EXPECT_EQ (qf[i].bytes[1] >> 4, ((qf[i - 1].bytes[1] >> 4) + 1) & 7) << "the pieces in turn";
		}
		/* the first whole run of eight: the time of the frame its first piece fell on */
		size_t first = 0;
		// The record need not begin with piece 0, so earlier pieces are skipped. The check after
		// the loop keeps the eight reads that follow inside the vector.
		while (first < qf.size () && (qf[first].bytes[1] >> 4) != 0) {
			++first;
		}
		ASSERT_LE (first + 8, qf.size ());
		uint8_t n[8];
		for (int p = 0; p < 8; ++p) {
			n[p] = qf[first + p].bytes[1] & 0x0f;
		}
		Timecode::Time want;
		// Half a frame is added so that a stamp rounded to just before a frame boundary still
		// converts to the frame that was meant, not the one before.
		_session->sample_to_timecode (qf[first].at + frame / 2, want, true, false);
		// Each number comes in two halves, the low four bits first: 21 frames arrive as 5 and then
		// 1, and 5 | (1 << 4) is 21.
		EXPECT_EQ (n[0] | (n[1] << 4), (int) want.frames);
		EXPECT_EQ (n[2] | (n[3] << 4), (int) want.seconds);
		EXPECT_EQ (n[4] | (n[5] << 4), (int) want.minutes);
		// Piece 7 is shared: its lowest bit is the top bit of the hour and the next two are the
		// rate. For hour 1 at 25 fps it holds 2, so the hour bit is 0 and the rate 1.
		EXPECT_EQ (n[6] | ((n[7] & 1) << 4), (int) want.hours);
		EXPECT_EQ ((n[7] >> 1) & 3, c.rate_code);
		// Eight pieces at four to a frame span two frames, so a new run starts on every second
		// frame.
		EXPECT_EQ (want.frames % 2, 0u) << "runs start on even frames";

		/* too fast for the followers: no quarter frames; back at speed: a full frame first */
		_session->request_transport_speed (1.5);
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_speed () == 1.5; }));
		// Drops what went out while the speed was still changing, so the silence is judged at 1.5
		// alone.
		take ();
		cycle (20);
		EXPECT_TRUE (take ().empty ());
		_session->request_transport_speed (1.0);
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_speed () == 1.0; }));
		cycle (2);
		got = take ();
		ASSERT_FALSE (got.empty ());
		EXPECT_EQ (got[0].bytes[0], 0xf0);
		EXPECT_FALSE (only (got, 0xf1, true).empty ());

		_session->request_stop ();
		ASSERT_TRUE (cycle_until ([&] () { return !_session->transport_rolling (); }));
		cycle (2);
		take ();
	}

	/* off: nothing, whatever the transport does */
	Config->set_send_mtc (false);
	// With the generator on, a locate produces a full frame, so this one would show if the setting
	// were ignored.
	_session->request_locate (0);
	cycle (10);
	EXPECT_TRUE (take ().empty ());
}

// No port is traced here; the engine runs by itself and the level at the output is measured. The
// port goes to playback_3, which is index 2 for settled_peak ().
TEST_F (SyncGeneratorsTest, LTCSendsTheStandingFrameWhileStoppedWhenAskedTo)
{
	std::shared_ptr<AudioPort> ltc = _session->ltc_output_port ();
	ASSERT_TRUE (ltc);
	ASSERT_EQ (ltc->connect ("system:playback_3"), 0);
	float const volume = Config->get_ltc_output_volume ();
	Config->set_send_ltc (true);

	Config->set_ltc_send_continuously (true);
	EXPECT_NEAR (settled_peak (2), volume, 1e-3) << "stopped, \"Send LTC while stopped\": the timecode";
	Config->set_ltc_send_continuously (false);
	EXPECT_EQ (settled_peak (2), 0.f) << "stopped, not sent while stopped";
	// Switched back on first, so that the silence which follows can only be due to the suspension.
	Config->set_ltc_send_continuously (true);
	_session->request_suspend_timecode_transmission ();
	// The suspension is only requested, so the test waits until the session reports it before
	// measuring.
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->timecode_transmission_suspended (); }, 5000));
	EXPECT_EQ (settled_peak (2), 0.f) << "suspended";
	_session->request_resume_timecode_transmission ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->timecode_transmission_suspended (); }, 5000));
	EXPECT_NEAR (settled_peak (2), volume, 1e-3);
	Config->set_send_ltc (false);
	EXPECT_EQ (settled_peak (2), 0.f);
}

// Encodes twelve frames' length of signal and decodes it again. Without the hold the frame number
// would move on from 4 and the checks in the loop would fail.
TEST (LTCEncoderHold, AHeldEncoderRepeatsItsFrame)
{
	const double rate = 48000;
	LTCEncoder enc (rate, Timecode::timecode_25);
	enc.set_timecode (Timecode::Time (false, 1, 2, 3, 4, 0, 25, false));
	enc.set_hold (true);
	// At 25 fps a frame is 1920 samples, so this is 23040. Eight decoded frames are enough, which
	// leaves some for the decoder to find its place in the signal.
	std::vector<float> sig ((size_t) (rate / 25 * 12));
	enc.encode (sig.data (), (pframes_t) sig.size ());

	LTCDecoder dec (rate, 25);
	dec.decode (sig.data (), (pframes_t) sig.size (), 0);
	LTCDecoder::Frame f;
	int frames = 0;
	while (dec.pop (f)) {
		++frames;
		EXPECT_EQ (f.hours, 1);
		EXPECT_EQ (f.minutes, 2);
		EXPECT_EQ (f.seconds, 3);
		EXPECT_EQ (f.frames, 4);
	}
	EXPECT_GE (frames, 8) << "the same frame, again and again";
}

// Goes through the ways a message can be refused: wrong device, wrong header, unknown command,
// missing end, and a locate that is too short, of another kind or out of range.
TEST (MMCParse, CommandsForThisDeviceOrAllAreTakenOthersNot)
{
	struct Case {
		char const* what;
		Bytes msg;
		// The receiver's own id, not the one in the message, which is its third byte. In the rows
		// with 0x10, a message to 0x7f is taken as well as one to 0x10, but one to 0x11 is not.
		uint8_t device;
		bool taken;
		uint8_t command;
	} const cases[] = {
		{ "play, all-call", { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 }, 0x10, true, MMCReceiver::Play },
		{ "stop, this device", { 0xf0, 0x7f, 0x10, 0x06, 0x01, 0xf7 }, 0x10, true, MMCReceiver::Stop },
		{ "stop, another device", { 0xf0, 0x7f, 0x11, 0x06, 0x01, 0xf7 }, 0x10, false, 0 },
		{ "record strobe", { 0xf0, 0x7f, 0x7f, 0x06, 0x06, 0xf7 }, 0x7f, true, MMCReceiver::RecordStrobe },
		{ "locate", { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x21, 0x02, 0x03, 0x04, 0x00, 0xf7 }, 0x7f, true, MMCReceiver::Locate },
		{ "locate, cut short", { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x21, 0xf7 }, 0x7f, false, 0 },
		{ "locate, not a target", { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x02, 0x00, 0x01, 0xf7 }, 0x7f, false, 0 },
		{ "locate, 70 minutes", { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x21, 70, 0x03, 0x04, 0x00, 0xf7 }, 0x7f, false, 0 },
		{ "an MMC response, not a command", { 0xf0, 0x7f, 0x7f, 0x07, 0x01, 0xf7 }, 0x7f, false, 0 },
		{ "not real-time sysex", { 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0xf7 }, 0x7f, false, 0 },
		{ "an unknown command", { 0xf0, 0x7f, 0x7f, 0x06, 0x0d, 0xf7 }, 0x7f, false, 0 },
		{ "no end", { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0x00 }, 0x7f, false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MMCReceiver::Message m;
		EXPECT_EQ (MMCReceiver::parse (c.msg.data (), c.msg.size (), c.device, m), c.taken);
		// The command is compared only for accepted messages; the 0 in the refused rows is a
		// filler.
		if (c.taken) {
			EXPECT_EQ (m.command, c.command);
		}
	}
	MMCReceiver::Message m;
	Bytes const loc = { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x21, 0x02, 0x03, 0x04, 0x00, 0xf7 };
	ASSERT_TRUE (MMCReceiver::parse (loc.data (), loc.size (), 0x7f, m));
	EXPECT_EQ (m.time.hours, 1u);
	EXPECT_EQ (m.time.minutes, 2u);
	EXPECT_EQ (m.time.seconds, 3u);
	EXPECT_EQ (m.time.frames, 4u);
	// 0x21 is rate code 1, which is 25 fps, above hour 1.
	EXPECT_DOUBLE_EQ (m.time.rate, 25.0) << "the rate in the hours byte";
}

// The steps are one sequence, not separate cases: a stop proves something only because the step
// before it set the transport rolling.
TEST_F (SyncGeneratorsTest, MMCHeardOnMMCInMovesTheTransport)
{
	std::shared_ptr<MidiPort> in = _session->mmc_input_port ();
	ASSERT_TRUE (in);
	ASSERT_EQ (in->connect ("system:midi_capture_1"), 0);
	Config->set_mmc_receive_device_id (0x10);
	// The marks lie at 5 and 15 seconds, on either side of the locate target at 489600 (10 s and 5
	// frames of 1920). Rewind therefore has to reach 240000, and fast forward from there 720000.
	for (samplepos_t at : { 240000, 720000 }) {
		_session->locations ()->add (new Location (*_session, Temporal::timepos_t (at), Temporal::timepos_t (at), "mark", Location::IsMark, 0));
	}
	_session->config.set_timecode_format (Timecode::timecode_25);

	auto send = [&] (Bytes const& m) { _dummy->inject_midi (0, m.data (), m.size ()); };
	auto rolling = [&] () { return _session->transport_rolling (); };
	auto stopped = [&] () { return !_session->transport_rolling (); };

	struct Case {
		char const* what;
		Bytes msg;
		std::function<bool ()> then;
	} const cases[] = {
		{ "play (all-call)", { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 }, rolling },
		{ "stop (this device)", { 0xf0, 0x7f, 0x10, 0x06, 0x01, 0xf7 }, stopped },
		{ "deferred play", { 0xf0, 0x7f, 0x10, 0x06, 0x03, 0xf7 }, rolling },
		{ "pause", { 0xf0, 0x7f, 0x10, 0x06, 0x09, 0xf7 }, stopped },
		{ "locate to 00:00:10:05 at 25 fps",
		  { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 0x20, 0x00, 0x0a, 0x05, 0x00, 0xf7 },
		  [&] () { return _session->transport_sample () == 10 * 48000 + 5 * 1920; } },
		{ "rewind: the marker before", { 0xf0, 0x7f, 0x7f, 0x06, 0x05, 0xf7 }, [&] () { return _session->transport_sample () == 240000; } },
		{ "fast forward: the next marker", { 0xf0, 0x7f, 0x7f, 0x06, 0x04, 0xf7 }, [&] () { return _session->transport_sample () == 720000; } },
		{ "record pause: armed, standing", { 0xf0, 0x7f, 0x7f, 0x06, 0x08, 0xf7 },
		  [&] () { return _session->record_status () == Session::Enabled && !_session->transport_rolling (); } },
		{ "record exit", { 0xf0, 0x7f, 0x7f, 0x06, 0x07, 0xf7 }, [&] () { return _session->record_status () == Session::Disabled; } },
		{ "record strobe: armed and rolling", { 0xf0, 0x7f, 0x7f, 0x06, 0x06, 0xf7 },
		  [&] () { return _session->record_status () != Session::Disabled && _session->transport_rolling (); } },
		{ "stop again", { 0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7 }, stopped },
	};
	// Makes the two wind commands jump to a mark, which is what their rows wait for.
	Config->set_mmc_fast_wind_op (FastWindLocate);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		send (c.msg);
		// The command takes effect some cycles after it is injected, so its result is polled for.
		// A failed row does not end the test, but the rows after it then start from another state.
		EXPECT_TRUE (VelmorTest::wait_for (c.then, 5000));
	}
	// The record strobe left recording armed, and stopping is not relied on to disarm it.
	_session->disable_record (false);

	/* ignored: another device's play, and any play while "mmc-control" is off */
	Bytes const other = { 0xf0, 0x7f, 0x11, 0x06, 0x02, 0xf7 };
	send (other);
	// There is no event to wait for when a message is ignored, so twenty cycles give a wrong
	// reaction time to appear.
	run_cycles (20);
	EXPECT_FALSE (_session->transport_rolling ()) << "another device's play";
	Config->set_mmc_control (false);
	// Addressed to all devices, so only the switched-off setting can be the reason it is ignored.
	Bytes const play = { 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 };
	send (play);
	run_cycles (20);
	EXPECT_FALSE (_session->transport_rolling ()) << "\"mmc-control\" off";
}

TEST (MTCMessages, FullAndQuarterFramesCarryTheTimeAndRate)
{
	struct Case {
		Timecode::TimecodeFormat format;
		uint8_t rate;
	} const cases[] = {
		{ Timecode::timecode_24, 0 }, { Timecode::timecode_25, 1 }, { Timecode::timecode_2997drop, 2 }, { Timecode::timecode_30, 3 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (Timecode::timecode_format_name (c.format));
		Timecode::Time const t (false, 17, 42, 35, 21, 0, Timecode::timecode_to_frames_per_second (c.format), false);
		std::array<uint8_t, 10> const want = { { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (uint8_t) ((c.rate << 5) | 17), 42, 35, 21, 0xf7 } };
		EXPECT_EQ (MTCGenerator::full_frame (t, c.format), want);
		// Each byte is the piece number and four bits of the time, low half first. Frame 21 is
		// 0x15, giving 05 and 11; second 35 is 0x23, giving 23 and 32. The last piece joins the
		// rate with the hour's top bit, so at 25 fps it is 0x73.
		uint8_t const qf[8] = { 0x05, 0x11, 0x23, 0x32, 0x4a, 0x52, 0x61, (uint8_t) (0x70 | (c.rate << 1) | 1) };
		for (int p = 0; p < 8; ++p) {
			EXPECT_EQ (MTCGenerator::quarter_frame (t, c.format, p), qf[p]) << "piece " << p;
		}
	}
	/* before zero: told as zero */
	Timecode::Time neg (true, 0, 0, 1, 0, 0, 25, false);
	// Byte 7 is the seconds: one second before zero must come out as 0, not as 1.
	EXPECT_EQ (MTCGenerator::full_frame (neg, Timecode::timecode_25)[7], 0);
}

/* What the session sends is what its own transport masters read: its MTC
 * out heard by an MTC master, its MIDI clock out by a MIDI clock master,
 * each at the transport's speed and (for MTC) within a frame of its place. */
TEST_F (SyncGeneratorsTest, TheSessionsOwnMastersReadWhatItSends)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	ASSERT_TRUE (tmm.initialized ());
	_session->config.set_timecode_format (Timecode::timecode_25);
	struct Case {
		char const* what;
		SyncSource type;
		std::shared_ptr<MidiPort> out;
		// Whether the place is checked as well as the speed; for MIDI clock only the speed is.
		bool position;
	} const cases[] = {
		{ "MTC", MTC, _session->mtc_output_port (), true },
		{ "MIDI clock", MIDIClock, _session->midi_clock_output_port (), false },
	};
	Config->set_send_mtc (true);
	Config->set_send_midi_clock (true);
	// Set directly, since no port is traced here: the messages go to the masters, not to the
	// record.
	_dummy->set_manual_cycles (true);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<TransportMaster> tm = tmm.master_by_type (c.type);
		ASSERT_TRUE (tm && tm->port () && c.out);
		ASSERT_EQ (tm->port ()->connect (c.out->full_name ()), 0);

		_session->request_locate (0);
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () == 0 && !_session->locate_pending (); }));
		_session->request_roll ();
		// Three seconds of rolling let the master settle before it is measured. At 256 samples a
		// cycle that takes 563 cycles, more than the default limit of 400.
		ASSERT_TRUE (cycle_until ([&] () { return _session->transport_sample () > 3 * 48000; }, 2000));
		// The starting values lie outside the expected range on the far side, so the first reading
		// replaces both speeds.
		double worst = 0, slowest = 2, fastest = 0;
		for (int i = 0; i < 100; ++i) {
			cycle ();
			double speed = 0;
			samplepos_t pos = 0, last = 0, when = 0;
			// Asked after every cycle, so a master that loses the signal even once in the hundred
			// cycles fails the test.
			ASSERT_TRUE (tm->speed_and_position (speed, pos, last, when, _dummy->sample_time_at_cycle_start ())) << "cycle " << i;
			worst = std::max (worst, std::fabs ((double) (pos - _session->transport_sample ())));
			slowest = std::min (slowest, speed);
			fastest = std::max (fastest, speed);
		}
		EXPECT_NEAR (slowest, 1.0, 0.02);
		EXPECT_NEAR (fastest, 1.0, 0.02);
		if (c.position) {
			// 1920 samples for the frame plus 256 for the cycle, so the worst distance must stay
			// below 2176.
			EXPECT_LT (worst, 48000.0 / 25 + 256) << "within a frame (and a cycle)";
		}
		_session->request_stop ();
		ASSERT_TRUE (cycle_until ([&] () { return !_session->transport_rolling (); }));
		tm->port ()->disconnect_all ();
	}
}
