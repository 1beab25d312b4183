/* The transport masters on the dummy backend: signals we make (LTC on a capture
 * channel, MTC and MIDI clock on a MIDI capture port) move the session's
 * transport, which must stay within one timecode frame of them. */

#include <cmath>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "temporal/timecode.h"
#include "zelt/xml.h"

#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/ltc_decoder.h"
#include "velmor/transport/ltc_encoder.h"
#include "velmor/transport/ltc_transport_master.h"
#include "velmor/transport/midi_clock_transport_master.h"
#include "velmor/transport/mtc_transport_master.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "../fixture.h"

using namespace VELMOR;

namespace {

const double rate = 48000.0;

Timecode::Time
make_tc (int h, int m, int s, int f, double fps, bool drop)
{
	return Timecode::Time (false, h, m, s, f, 0, fps, drop);
}

samplepos_t
tc_samples (int h, int m, int s, int f, double fps, bool drop)
{
	int64_t smp = 0;
	Timecode::timecode_to_sample (make_tc (h, m, s, f, fps, drop), smp, false, false, rate, 0, false, 0);
	return smp;
}

} // namespace

/* ---- the LTC codec alone */

struct LTCCase {
	Timecode::TimecodeFormat format;
	int h, m, s, f;           ///< first frame
	int nh, nm, ns, nf;       ///< the frame after it
};

TEST (LTCCodec, EncodedFramesDecodeToTheirTimecodeAndTiming)
{
	const LTCCase cases[] = {
		{ Timecode::timecode_24, 0, 0, 0, 23, 0, 0, 1, 0 },
		{ Timecode::timecode_25, 1, 0, 0, 0, 1, 0, 0, 1 },
		{ Timecode::timecode_25, 10, 59, 59, 24, 11, 0, 0, 0 },
		{ Timecode::timecode_30, 0, 9, 59, 29, 0, 10, 0, 0 },
		/* drop frame: frames 0 and 1 are skipped at minutes that are not tens */
		{ Timecode::timecode_2997drop, 0, 0, 59, 29, 0, 1, 0, 2 },
		{ Timecode::timecode_2997drop, 0, 9, 59, 29, 0, 10, 0, 0 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (Timecode::timecode_format_name (c.format) + " from " + std::to_string (c.s) + "s" + std::to_string (c.f));
		const double fps = Timecode::timecode_to_frames_per_second (c.format);
		const bool drop = Timecode::timecode_has_drop_frames (c.format);
		LTCEncoder enc (rate, c.format);
		enc.set_timecode (make_tc (c.h, c.m, c.s, c.f, fps, drop));
		/* four frames, fed in blocks of odd sizes */
		std::vector<float> sig ((size_t) (4 * rate / fps) + 64);
		enc.encode (sig.data (), sig.size ());
		LTCDecoder dec (rate);
		std::vector<LTCDecoder::Frame> got;
		for (size_t off = 0; off < sig.size (); off += 333) {
			dec.decode (sig.data () + off, (pframes_t) std::min<size_t> (333, sig.size () - off), 1000 + off);
			LTCDecoder::Frame fr;
			while (dec.pop (fr)) {
				got.push_back (fr);
			}
		}
		ASSERT_GE (got.size (), 3u);
		EXPECT_EQ (got[0].hours, c.h);
		EXPECT_EQ (got[0].minutes, c.m);
		EXPECT_EQ (got[0].seconds, c.s);
		EXPECT_EQ (got[0].frames, c.f);
		EXPECT_EQ (got[0].drop_frame, drop);
		EXPECT_EQ (got[1].hours, c.nh);
		EXPECT_EQ (got[1].minutes, c.nm);
		EXPECT_EQ (got[1].seconds, c.ns);
		EXPECT_EQ (got[1].frames, c.nf);
		/* the first frame starts with the signal and lasts one frame */
		const double len = rate / fps;
		EXPECT_NEAR ((double) got[0].start, 1000.0, 2.0);
		EXPECT_NEAR ((double) (got[0].end - got[0].start), len, 2.0);
		EXPECT_NEAR ((double) (got[2].start - got[1].start), len, 2.0);
	}
}

TEST (LTCCodec, NoiseAndSilenceGiveNoFrames)
{
	LTCDecoder dec (rate);
	std::vector<float> buf (48000);
	uint32_t r = 1;
	for (auto& x : buf) {
		r = r * 1664525u + 1013904223u;
		x = ((r >> 8) / 8388608.f - 1.f) * 0.5f;
	}
	dec.decode (buf.data (), buf.size (), 0);
	std::fill (buf.begin (), buf.end (), 0.f);
	dec.decode (buf.data (), buf.size (), 48000);
	LTCDecoder::Frame f;
	EXPECT_FALSE (dec.pop (f));
}

/* ---- masters through the session */

/* LTC on system:capture_1 at a speed, starting at a timecode when the test starts */
struct LTCSource {
	LTCEncoder enc;
	samplepos_t t0 = -1;
	samplepos_t pos0;
	bool on = true;

	LTCSource (Timecode::TimecodeFormat f, Timecode::Time const& start, double speed)
		: enc (rate, f)
	{
		enc.set_timecode (start);
		enc.set_speed (speed);
		int64_t s;
		Timecode::timecode_to_sample (start, s, false, false, rate, 0, false, 0);
		pos0 = s;
	}

	void feed (Sample* buf, pframes_t n, samplepos_t when)
	{
		if (!on) {
			memset (buf, 0, n * sizeof (Sample));
			return;
		}
		if (t0 < 0) {
			t0 = when;
		}
		enc.encode (buf, n);
	}

	/* where the source is at engine time @p t */
	double position_at (samplepos_t t) const { return pos0 + (t - t0) * enc.speed (); }
};

class TransportMasterTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("sync");
		_tmm = &TransportMasterManager::instance ();
		ASSERT_TRUE (_tmm->initialized ());
		_dummy->set_manual_cycles (true);
	}

	void TearDown () override
	{
		_dummy->set_capture_feed (0, nullptr);
		_dummy->set_manual_cycles (false);
		EngineTest::TearDown ();
	}

	/* engine time of the next cycle's start */
	samplepos_t now () const { return _dummy->sample_time_at_cycle_start (); }
	pframes_t block () const { return _dummy->buffer_size (); }

	/* runs cycles for @p seconds; @p before_cycle is called with the cycle's start first */
	void run_for (double seconds, std::function<void (samplepos_t, pframes_t)> const& before_cycle = nullptr)
	{
		const samplepos_t end = now () + (samplepos_t) (seconds * rate);
		while (now () < end) {
			if (before_cycle) {
				before_cycle (now (), block ());
			}
			ASSERT_TRUE (_dummy->run_cycle ());
		}
	}

	/* runs cycles until @p done (a locate is made off the process thread:
	 * under load it may take more cycles than a time on the timeline says),
	 * for as much as @p wall_ms of the test's time; whether it came */
	bool run_until (std::function<bool ()> const& done, int wall_ms = 10000)
	{
		const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (wall_ms);
		while (!done ()) {
			if (std::chrono::steady_clock::now () > until || !_dummy->run_cycle ()) {
				return done ();
			}
			std::this_thread::yield ();
		}
		return true;
	}

	void follow (std::shared_ptr<TransportMaster> const& tm)
	{
		ASSERT_TRUE (tm);
		_session->request_sync_source (tm);
		ASSERT_EQ (_tmm->current (), tm);
		ASSERT_TRUE (_session->transport_master_is_external ());
	}

	/* the master's input connected to the capture port `from`, and the
	 * master followed (call it in ASSERT_NO_FATAL_FAILURE) */
	void follow_from (std::shared_ptr<TransportMaster> const& tm, char const* from)
	{
		ASSERT_TRUE (tm && tm->port ());
		ASSERT_EQ (tm->port ()->connect (from), 0);
		ASSERT_NO_FATAL_FAILURE (follow (tm));
	}

	/* what the source sends, fed into system:capture_1 from the next cycle on */
	void feed (LTCSource& src)
	{
		_dummy->set_capture_feed (0, [&src] (Sample* b, pframes_t n, samplepos_t w) { src.feed (b, n, w); });
	}

	/* an MTC full frame of 01:02:03:04 at 25 fps (rate bits 01) into
	 * system:midi_capture_1 */
	void send_full_frame ()
	{
		const uint8_t ff[10] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, (uint8_t) (0x20 | 1), 2, 3, 4, 0xF7 };
		_dummy->inject_midi (0, ff, sizeof (ff), 10);
	}

	TransportMasterManager* _tmm = nullptr;
};

TEST_F (TransportMasterTest, TransportFollowsLTCWithinOneFrameAtEachSpeed)
{
	struct Case {
		Timecode::TimecodeFormat format;
		double speed;
	};
	const Case cases[] = {
		{ Timecode::timecode_25, 1.0 },
		{ Timecode::timecode_25, 1.05 },
		{ Timecode::timecode_30, 0.93 },
		{ Timecode::timecode_2997drop, 1.0 },
		{ Timecode::timecode_24, 1.02 },
	};
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (ltc, "system:capture_1"));

	for (auto const& c : cases) {
		SCOPED_TRACE (Timecode::timecode_format_name (c.format) + " at speed " + std::to_string (c.speed));
		const double fps = Timecode::timecode_to_frames_per_second (c.format);
		const bool drop = Timecode::timecode_has_drop_frames (c.format);
		LTCSource src (c.format, make_tc (1, 0, 0, 0, fps, drop), c.speed);
		feed (src);
		run_for (1.5);
		ASSERT_TRUE (_session->transport_rolling ());
		const double frame = rate / fps;
		/* checked over another half second, every cycle */
		double worst = 0;
		run_for (0.5, [&] (samplepos_t, pframes_t) {
			worst = std::max (worst, std::fabs ((double) _session->transport_sample () - src.position_at (now ())));
		});
		EXPECT_LT (worst, frame);
		EXPECT_NEAR (_session->actual_speed (), c.speed, 0.01 * c.speed);
		auto tcm = std::dynamic_pointer_cast<TimecodeTransportMaster> (ltc);
		EXPECT_EQ (tcm->apparent_timecode_format (), c.format);

		/* the signal stops: so does the transport */
		src.on = false;
		run_for (0.5);
		EXPECT_FALSE (_session->transport_rolling ());
		EXPECT_FALSE (ltc->locked ());
	}
}

TEST_F (TransportMasterTest, LostLTCKeepsRollingWhenAsked)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (ltc, "system:capture_1"));
	LTCSource src (Timecode::timecode_25, make_tc (0, 10, 0, 0, 25, false), 1.0);
	feed (src);
	Config->set_transport_masters_just_roll_when_sync_lost (true);
	run_for (1.0);
	ASSERT_TRUE (_session->transport_rolling ());
	src.on = false;
	run_for (0.5);
	EXPECT_TRUE (_session->transport_rolling ());
	Config->set_transport_masters_just_roll_when_sync_lost (false);
}

/* A freewheeling export's cycles keep no clock's pace: a followed master
 * neither hears its input nor moves the transport during them (the timecode
 * going silent then stops nothing), and follows again afresh afterwards. */
TEST_F (TransportMasterTest, FreewheelingCyclesAreNeitherHeardNorLedByTheMaster)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (ltc, "system:capture_1"));
	LTCSource src (Timecode::timecode_25, make_tc (0, 10, 0, 0, 25, false), 1.0);
	feed (src);
	run_for (1.5);
	ASSERT_TRUE (_session->transport_rolling ());
	ASSERT_TRUE (ltc->locked ());

	ASSERT_EQ (_engine->freewheel (true), 0);
	src.on = false;
	const samplepos_t from = _session->transport_sample ();
	run_for (0.5);
	EXPECT_TRUE (_session->transport_rolling ());
	/* the transport ran on by the cycles, not by the silent timecode */
	EXPECT_GE (_session->transport_sample () - from, (samplepos_t) (0.45 * rate));
	ASSERT_EQ (_engine->freewheel (false), 0);

	/* in time again: the timecode where it is now, followed within a frame */
	LTCSource again (Timecode::timecode_25, make_tc (0, 20, 0, 0, 25, false), 1.0);
	feed (again);
	run_for (1.5);
	ASSERT_TRUE (_session->transport_rolling ());
	EXPECT_TRUE (ltc->locked ());
	EXPECT_LT (std::fabs ((double) _session->transport_sample () - again.position_at (now ())), rate / 25.0);
}

/* A master is started over when the user's thread asks (a new session, the
 * master chosen again, its input switched off) while its input comes in. The
 * cycle decoding that input may be inside the master at that moment: the
 * reset is the process thread's, done before it next reads the input, and
 * nothing of the decoder is touched on the asking thread. */
TEST_F (TransportMasterTest, AResetAskedByTheUserIsDoneInTheNextCycle)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (ltc, "system:capture_1"));
	LTCSource src (Timecode::timecode_25, make_tc (0, 10, 0, 0, 25, false), 1.0);
	feed (src);

	struct Case {
		const char* asker;
		std::function<void ()> ask;
	};
	const Case cases[] = {
		{ "a new session", [&] () { _tmm->set_session (_session.get ()); } },
		{ "the master chosen again", [&] () { _session->request_sync_source (ltc); } },
		{ "its input switched off", [&] () { ltc->set_collect (false); } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.asker);
		ltc->set_collect (true);
		run_for (1.5);
		ASSERT_TRUE (ltc->locked ());
		ASSERT_TRUE (_session->transport_rolling ());
		c.ask ();
		/* between two cycles: as the last cycle left it */
		EXPECT_TRUE (ltc->locked ());
		/* the next one starts it over (a frame of LTC is longer than a cycle) */
		ASSERT_TRUE (_dummy->run_cycle ());
		EXPECT_FALSE (ltc->locked ());
	}
	/* and heard afresh, it leads the transport again */
	ltc->set_collect (true);
	run_for (1.5);
	EXPECT_TRUE (ltc->locked ());
	EXPECT_TRUE (_session->transport_rolling ());
	EXPECT_LT (std::fabs ((double) _session->transport_sample () - src.position_at (now ())), rate / 25.0);
}

TEST_F (TransportMasterTest, UnconnectedOrUnchosenMasterLeavesTheTransportAlone)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	LTCSource src (Timecode::timecode_25, make_tc (1, 0, 0, 0, 25, false), 1.0);
	feed (src);
	/* connected, heard, but not followed */
	ASSERT_EQ (ltc->port ()->connect ("system:capture_1"), 0);
	run_for (0.5);
	EXPECT_TRUE (ltc->locked ());
	EXPECT_FALSE (_session->transport_rolling ());
	EXPECT_EQ (_session->transport_sample (), 0);
	/* followed, but its input taken away */
	follow (ltc);
	ltc->port ()->disconnect_all ();
	run_for (0.5);
	EXPECT_FALSE (_session->transport_rolling ());
	EXPECT_EQ (_session->transport_sample (), 0);
}

/* ---- MTC */

/* Quarter frames for one cycle: piece k of the message for frame pair F goes at
 * t(F) + k quarter frames, F counting even frames from the start. */
struct MTCSource {
	double fps;
	int rate_code;
	samplepos_t t0 = -1;
	int64_t start_frame; ///< frames from midnight at t0
	double speed = 1.0;
	int64_t next_qf = 0;  ///< quarter frames sent

	MTCSource (double f, int code, int64_t first) : fps (f), rate_code (code), start_frame (first) {}

	void fields (int64_t frame, int& h, int& m, int& s, int& fr) const
	{
		const int n = (int) lrint (fps);
		fr = frame % n;
		s = (frame / n) % 60;
		m = (frame / (n * 60)) % 60;
		h = (int) (frame / (n * 3600));
	}

	void run (DummyBackend* d, samplepos_t now, pframes_t n)
	{
		if (t0 < 0) {
			t0 = now;
		}
		const double qf = rate / (fps * 4) / speed;
		for (;;) {
			const samplepos_t t = t0 + (samplepos_t) llrint (next_qf * qf);
			if (t >= now + n) {
				break;
			}
			const int piece = next_qf % 8;
			const int64_t frame = start_frame + (next_qf / 8) * 2;
			int h, m, s, f;
			fields (frame, h, m, s, f);
			int v = 0;
			switch (piece) {
			case 0: v = f & 0xF; break;
			case 1: v = f >> 4; break;
			case 2: v = s & 0xF; break;
			case 3: v = s >> 4; break;
			case 4: v = m & 0xF; break;
			case 5: v = m >> 4; break;
			case 6: v = h & 0xF; break;
			case 7: v = (h >> 4) | (rate_code << 1); break;
			}
			uint8_t msg[2] = { 0xF1, (uint8_t) ((piece << 4) | v) };
			d->inject_midi (0, msg, 2, (pframes_t) (t - now));
			++next_qf;
		}
	}

	double position_at (samplepos_t t) const { return start_frame * rate / fps + (t - t0) * speed; }
};

TEST_F (TransportMasterTest, TransportFollowsMTCWithinOneFrame)
{
	struct Case {
		double fps;
		int code;
		double speed;
	};
	const Case cases[] = { { 25, 1, 1.0 }, { 24, 0, 1.0 }, { 30, 3, 1.0 }, { 25, 1, 1.04 } };
	std::shared_ptr<TransportMaster> mtc = _tmm->master_by_type (MTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (mtc, "system:midi_capture_1"));

	for (auto const& c : cases) {
		SCOPED_TRACE (std::to_string (c.fps) + " fps at speed " + std::to_string (c.speed));
		/* 00:10:00:00 */
		MTCSource src (c.fps, c.code, (int64_t) (600 * c.fps));
		src.speed = c.speed;
		run_for (1.0, [&] (samplepos_t t, pframes_t n) { src.run (_dummy, t, n); });
		ASSERT_TRUE (_session->transport_rolling ());
		double worst = 0;
		run_for (0.5, [&] (samplepos_t t, pframes_t n) {
			src.run (_dummy, t, n);
			/* the cycle about to run starts where the source is now */
			worst = std::max (worst, std::fabs ((double) _session->transport_sample () - src.position_at (t)));
		});
		EXPECT_LT (worst, rate / c.fps);
		EXPECT_NEAR (_session->actual_speed (), c.speed, 0.01);

		/* the quarter frames stop: the transport stops near where the source stood */
		const samplepos_t stopped_at = now ();
		run_for (0.3);
		EXPECT_FALSE (_session->transport_rolling ());
		EXPECT_NEAR ((double) _session->transport_sample (), src.position_at (stopped_at), 2 * rate / c.fps);
	}
}

/* Chasing timecode at another frame rate than the session's: the session
 * takes the master's rate when "timecode-sync-frame-rate" is on, and keeps its
 * own (the clock converts) when it is off. */
TEST_F (TransportMasterTest, ChasedTimecodeSetsTheSessionsFrameRateWhenAsked)
{
	std::shared_ptr<TransportMaster> mtc = _tmm->master_by_type (MTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (mtc, "system:midi_capture_1"));
	for (bool follows : { false, true }) {
		SCOPED_TRACE (follows ? "follows" : "keeps its own");
		Config->set_timecode_sync_frame_rate (follows);
		_session->config.set_timecode_format (Timecode::timecode_30);
		MTCSource src (24, 0, 600 * 24);
		run_for (1.0, [&] (samplepos_t t, pframes_t n) { src.run (_dummy, t, n); });
		ASSERT_TRUE (_session->transport_rolling ());
		if (follows) {
			EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->config.get_timecode_format () == Timecode::timecode_24; }));
		} else {
			run_for (0.2, [&] (samplepos_t t, pframes_t n) { src.run (_dummy, t, n); });
			EXPECT_EQ (_session->config.get_timecode_format (), Timecode::timecode_30);
		}
		run_for (0.3);
		EXPECT_FALSE (_session->transport_rolling ());
	}
	Config->set_timecode_sync_frame_rate (true);
}

TEST_F (TransportMasterTest, MTCFullFrameLocatesTheStoppedTransport)
{
	std::shared_ptr<TransportMaster> mtc = _tmm->master_by_type (MTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (mtc, "system:midi_capture_1"));
	send_full_frame ();
	EXPECT_TRUE (run_until ([&] { return _session->transport_sample () == tc_samples (1, 2, 3, 4, 25, false); }))
	    << "at " << _session->transport_sample ();
	run_for (0.1);
	EXPECT_FALSE (_session->transport_rolling ());
	EXPECT_EQ (_session->transport_sample (), tc_samples (1, 2, 3, 4, 25, false));
	/* a malformed one (too short) is ignored */
	const uint8_t bad[8] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 9, 0xF7 };
	_dummy->inject_midi (0, bad, sizeof (bad), 10);
	run_for (0.1);
	EXPECT_EQ (_session->transport_sample (), tc_samples (1, 2, 3, 4, 25, false));
}

/* ---- MIDI clock */

struct ClockSource {
	double bpm;
	samplepos_t t0 = -1;
	int64_t sent = 0;
	bool started = false;
	bool running = true;

	explicit ClockSource (double b) : bpm (b) {}
	double interval () const { return rate * 60.0 / (bpm * 24.0); }

	void run (DummyBackend* d, samplepos_t now, pframes_t n)
	{
		if (!running) {
			return;
		}
		if (t0 < 0) {
			t0 = now;
		}
		if (!started) {
			const uint8_t start = 0xFA;
			d->inject_midi (0, &start, 1, 0);
			started = true;
		}
		for (;;) {
			const samplepos_t t = t0 + (samplepos_t) llrint (sent * interval ());
			if (t >= now + n) {
				break;
			}
			const uint8_t clk = 0xF8;
			d->inject_midi (0, &clk, 1, (pframes_t) (t - now));
			++sent;
		}
	}

	/* a MIDI stop sent, and no clocks after it */
	void stop (DummyBackend* d)
	{
		const uint8_t msg = 0xFC;
		d->inject_midi (0, &msg, 1, 0);
		running = false;
	}

	/* in the session's samples at 120 bpm: one quarter is half a second */
	double position_at (samplepos_t t, double session_bpm = 120.0) const
	{
		const double beats = (t - t0) / interval () / 24.0;
		return beats * rate * 60.0 / session_bpm;
	}
};

TEST_F (TransportMasterTest, TransportFollowsMIDIClockAtTheClocksTempo)
{
	struct Case {
		double bpm;
	};
	const Case cases[] = { { 120 }, { 132 }, { 90 } };
	std::shared_ptr<TransportMaster> mc = _tmm->master_by_type (MIDIClock);
	ASSERT_NO_FATAL_FAILURE (follow_from (mc, "system:midi_capture_1"));
	const double session_bpm = Temporal::TempoMap::use ()->tempo_at (Temporal::timepos_t (0)).note_types_per_minute ();

	for (auto const& c : cases) {
		SCOPED_TRACE (std::to_string (c.bpm) + " bpm");
		ClockSource src (c.bpm);
		run_for (1.0, [&] (samplepos_t t, pframes_t n) { src.run (_dummy, t, n); });
		ASSERT_TRUE (_session->transport_rolling ());
		double worst = 0;
		run_for (0.5, [&] (samplepos_t t, pframes_t n) {
			src.run (_dummy, t, n);
			worst = std::max (worst, std::fabs ((double) _session->transport_sample () - src.position_at (t, session_bpm)));
		});
		/* within one frame at 25 fps */
		EXPECT_LT (worst, rate / 25.0);
		EXPECT_NEAR (_session->actual_speed (), c.bpm / session_bpm, 0.01);
		auto mcm = std::dynamic_pointer_cast<MIDIClock_TransportMaster> (mc);
		EXPECT_NEAR (mcm->bpm (), c.bpm, 0.5);

		/* stop: the transport stops */
		src.stop (_dummy);
		run_for (0.1);
		EXPECT_FALSE (_session->transport_rolling ());
	}
}

/* The tempo measured from incoming clocks is given to the chosen resolution:
 * whole beats per minute by default, fractions of one, or as measured. */
TEST_F (TransportMasterTest, MIDIClockTempoIsGivenToTheChosenResolution)
{
	struct Case {
		double resolution;
		double want;
		double tolerance;
	};
	const Case cases[] = { { 1.0, 120.0, 1e-9 }, { 0.25, 120.25, 1e-9 }, { 0.5, 120.5, 1e-9 }, { 0.0, 120.3, 0.03 } };
	std::shared_ptr<TransportMaster> mc = _tmm->master_by_type (MIDIClock);
	ASSERT_NO_FATAL_FAILURE (follow_from (mc, "system:midi_capture_1"));
	auto mcm = std::dynamic_pointer_cast<MIDIClock_TransportMaster> (mc);
	ASSERT_TRUE (mcm);
	for (auto const& c : cases) {
		SCOPED_TRACE (c.resolution);
		Config->set_midi_clock_resolution (c.resolution);
		ClockSource src (120.3);
		run_for (1.5, [&] (samplepos_t t, pframes_t n) { src.run (_dummy, t, n); });
		EXPECT_NEAR (mcm->bpm (), c.want, c.tolerance);
		src.stop (_dummy);
		run_for (0.1);
	}
	Config->set_midi_clock_resolution (1.0);
}

TEST_F (TransportMasterTest, MIDIClockSongPositionLocates)
{
	std::shared_ptr<TransportMaster> mc = _tmm->master_by_type (MIDIClock);
	ASSERT_NO_FATAL_FAILURE (follow_from (mc, "system:midi_capture_1"));
	/* sixteenth 20 = bar 2 beat 2 in 4/4: five quarters */
	const uint8_t spp[3] = { 0xF2, 20, 0 };
	_dummy->inject_midi (0, spp, 3, 0);
	run_for (0.1);
	EXPECT_FALSE (_session->transport_rolling ());
	EXPECT_EQ (_session->transport_sample (), Temporal::TempoMap::use ()->sample_at (Temporal::Beats (5, 0)));
}

/* ---- the list and its state */

TEST_F (TransportMasterTest, AddRemoveAndChooseMasters)
{
	const size_t builtin = _tmm->transport_masters ().size ();
	EXPECT_EQ (builtin, 4u);
	for (SyncSource t : { Engine, MTC, LTC, MIDIClock }) {
		ASSERT_TRUE (_tmm->master_by_type (t)) << t;
		EXPECT_FALSE (_tmm->master_by_type (t)->removeable ());
	}
	/* the JACK transport is not there on the dummy backend */
	EXPECT_FALSE (_tmm->master_by_type (Engine)->usable ());

	int added = 0, removed = 0;
	ZELT::ScopedConnectionList c;
	_tmm->Added.connect_same_thread (c, [&] (std::shared_ptr<TransportMaster>) { ++added; });
	_tmm->Removed.connect_same_thread (c, [&] (std::shared_ptr<TransportMaster>) { ++removed; });

	EXPECT_EQ (_tmm->add (LTC, "Deck B"), 0);
	EXPECT_EQ (added, 1);
	ASSERT_TRUE (_tmm->master_by_name ("Deck B"));
	EXPECT_EQ (_tmm->master_by_name ("Deck B")->port ()->name (), "Deck B in");
	/* a name twice, an empty name, and a built-in removal are refused */
	EXPECT_EQ (_tmm->add (MTC, "Deck B"), -1);
	EXPECT_EQ (_tmm->add (MTC, ""), -1);
	EXPECT_EQ (_tmm->remove ("LTC"), -1);
	EXPECT_EQ (_tmm->remove ("nothing"), -1);
	EXPECT_EQ (added, 1);

	/* the engine option chooses too: the first master of that kind */
	Config->set_sync_source (MIDIClock);
	EXPECT_EQ (_tmm->current (), _tmm->master_by_type (MIDIClock));

	/* removing the followed master leaves none current */
	std::shared_ptr<TransportMaster> deck = _tmm->master_by_name ("Deck B");
	_session->request_sync_source (deck);
	EXPECT_EQ (_tmm->current (), deck);
	EXPECT_EQ (Config->get_sync_source (), LTC);
	EXPECT_EQ (_tmm->remove ("Deck B"), 0);
	EXPECT_EQ (removed, 1);
	EXPECT_FALSE (_tmm->current ());
	EXPECT_EQ (_tmm->transport_masters ().size (), builtin);
	EXPECT_FALSE (_engine->get_port_by_name ("Praxel:Deck B in"));
	/* cycles still run with nothing to follow */
	run_for (0.05);
}

TEST_F (TransportMasterTest, MastersAndTheirSettingsSurviveARestart)
{
	ASSERT_EQ (_tmm->add (MTC, "Desk MTC"), 0);
	std::shared_ptr<TransportMaster> desk = _tmm->master_by_name ("Desk MTC");
	ASSERT_EQ (desk->port ()->connect ("system:midi_capture_1"), 0);
	std::dynamic_pointer_cast<TimecodeTransportMaster> (desk)->set_fr2997 (true);
	desk->set_sample_clock_synced (true);
	desk->set_request_mask (TransportRequestType (TR_StartStop | TR_Locate));
	_tmm->master_by_type (LTC)->set_collect (false);
	_session->request_sync_source (desk);

	/* written into the configuration at each change, which is saved and read back */
	ASSERT_EQ (Config->save_state (), 0);
	_session.reset ();
	TransportMasterManager::destroy ();
	delete Config;
	Config = new RCConfiguration;
	ASSERT_EQ (Config->load_state (), 0);
	new_session ("again");
	_tmm = &TransportMasterManager::instance ();

	std::shared_ptr<TransportMaster> back = _tmm->master_by_name ("Desk MTC");
	ASSERT_TRUE (back);
	EXPECT_EQ (back->type (), MTC);
	EXPECT_TRUE (back->removeable ());
	EXPECT_TRUE (std::dynamic_pointer_cast<TimecodeTransportMaster> (back)->fr2997 ());
	EXPECT_TRUE (back->sample_clock_synced ());
	EXPECT_EQ (back->request_mask (), TransportRequestType (TR_StartStop | TR_Locate));
	EXPECT_TRUE (back->port ()->connected_to ("system:midi_capture_1"));
	EXPECT_FALSE (_tmm->master_by_type (LTC)->collect ());
	EXPECT_EQ (_tmm->current (), back);
	/* the built-ins are there once */
	EXPECT_EQ (_tmm->transport_masters ().size (), 5u);
}

TEST_F (TransportMasterTest, RequestMaskWithoutSpeedRollsAtUnitySpeed)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ltc->set_request_mask (TransportRequestType (TR_StartStop | TR_Locate));
	ASSERT_NO_FATAL_FAILURE (follow_from (ltc, "system:capture_1"));
	LTCSource src (Timecode::timecode_25, make_tc (0, 1, 0, 0, 25, false), 1.03);
	feed (src);
	run_for (1.0);
	ASSERT_TRUE (_session->transport_rolling ());
	EXPECT_DOUBLE_EQ (_session->actual_speed (), 1.0);
	ltc->set_request_mask (TransportRequestType (TR_StartStop | TR_Locate | TR_Speed));
}

/* The session's "slave-timecode-offset" is added to the timecode received
 * (taken off with a leading "-"), counted in the session's timecode format;
 * a text that is no timecode offsets nothing. */
TEST_F (TransportMasterTest, ReceivedTimecodeIsOffsetAsTheSessionSays)
{
	std::shared_ptr<TransportMaster> mtc = _tmm->master_by_type (MTC);
	ASSERT_NO_FATAL_FAILURE (follow_from (mtc, "system:midi_capture_1"));
	/* the session's format stays what it is: following the received 25 fps
	 * (done by the butler, whenever it comes round) would count the frames
	 * of the offsets at that rate from some case on */
	const bool was_sync_rate = Config->get_timecode_sync_frame_rate ();
	Config->set_timecode_sync_frame_rate (false);
	ASSERT_EQ (Timecode::timecode_30, _session->config.get_timecode_format ());
	const samplepos_t at = tc_samples (1, 2, 3, 4, 25, false);
	struct Case {
		const char* offset;
		samplecnt_t delta;
	};
	const Case cases[] = {
		{ " 00:00:02:00", (samplecnt_t) (2 * rate) },
		{ "-00:00:01:00", (samplecnt_t) (-rate) },
		{ " 00:00:00:15", (samplecnt_t) (rate / 2) },
		{ " 00:01:00:00", (samplecnt_t) (60 * rate) },
		{ "no timecode", 0 },
		{ " 00:00:00:00", 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.offset);
		_session->config.set_slave_timecode_offset (c.offset);
		send_full_frame ();
		EXPECT_TRUE (run_until ([&] { return _session->transport_sample () == at + c.delta; })) << "at " << _session->transport_sample ();
	}
	/* a master added later follows the same offset; the session's format
	 * counts the frames */
	_session->config.set_slave_timecode_offset (" 00:00:00:12");
	_session->config.set_timecode_format (Timecode::timecode_24);
	ASSERT_EQ (_tmm->add (MTC, "Second MTC"), 0);
	std::shared_ptr<TimecodeTransportMaster> second = std::dynamic_pointer_cast<TimecodeTransportMaster> (_tmm->master_by_name ("Second MTC"));
	ASSERT_TRUE (second);
	EXPECT_EQ (second->timecode_offset (), (samplecnt_t) (rate / 2));
	EXPECT_EQ (std::dynamic_pointer_cast<TimecodeTransportMaster> (mtc)->timecode_offset (), (samplecnt_t) (rate / 2));
	_tmm->remove ("Second MTC");
	_session->config.set_slave_timecode_offset (" 00:00:00:00");
	_session->config.set_timecode_format (Timecode::timecode_30);
	Config->set_timecode_sync_frame_rate (was_sync_rate);
}

/* The LTC sent carries the transport's place plus the session's
 * "timecode-generator-offset": the session's own LTC, heard by its LTC
 * master, reads that much later (or earlier, with a "-"). */
TEST_F (TransportMasterTest, GeneratedLTCIsOffsetAsTheSessionSays)
{
	std::shared_ptr<TransportMaster> ltc = _tmm->master_by_type (LTC);
	ASSERT_TRUE (ltc && ltc->port ());
	std::shared_ptr<AudioPort> out = _session->ltc_output_port ();
	ASSERT_TRUE (out);
	ASSERT_EQ (out->connect (ltc->port ()->name ()), 0);
	const bool was_send = Config->get_send_ltc ();
	const bool was_continuous = Config->get_ltc_send_continuously ();
	Config->set_send_ltc (true);
	Config->set_ltc_send_continuously (true);
	const samplepos_t here = (samplepos_t) (600 * rate);
	_session->request_locate (here);
	run_for (0.2);
	_session->request_roll ();
	run_for (0.2);
	ASSERT_TRUE (_session->transport_rolling ());
	struct Case {
		const char* offset;
		samplecnt_t delta;
	};
	const Case cases[] = {
		{ " 00:00:00:00", 0 },
		{ " 00:00:05:00", (samplecnt_t) (5 * rate) },
		{ "-00:00:02:00", (samplecnt_t) (-2 * rate) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.offset);
		_session->config.set_timecode_generator_offset (c.offset);
		ltc->reset (false);
		run_for (1.0);
		double speed = 0;
		samplepos_t pos = 0, last = 0, when = 0;
		ASSERT_TRUE (ltc->speed_and_position (speed, pos, last, when, now ()));
		EXPECT_NEAR (speed, 1.0, 0.01);
		/* what is heard is where the rolling transport is, plus the
		 * offset, within two frames */
		EXPECT_NEAR ((double) pos, (double) (_session->transport_sample () + c.delta), 2 * rate / 30.0);
	}
	_session->request_stop ();
	run_for (0.2);
	_session->config.set_timecode_generator_offset (" 00:00:00:00");
	Config->set_send_ltc (was_send);
	Config->set_ltc_send_continuously (was_continuous);
	out->disconnect_all ();
}
