#include <cmath>

#include "fixture.h"
#include "velmor/mixer/meter.h"
#include "velmor/process/buffer.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;

namespace {

/* Feeds a sine of the given amplitude through a meter for `seconds`, in 256-sample cycles. */
void
feed_sine (PeakMeter& m, float amplitude, double seconds, double& phase, float freq = 1000.f, float rate = 48000.f)
{
	BufferSet bufs;
	bufs.ensure_buffers (ChanCount (DataType::AUDIO, 1), 256);
	bufs.set_count (ChanCount (DataType::AUDIO, 1));
	int64_t left = (int64_t) llrint (seconds * rate);
	while (left > 0) {
		const pframes_t n = (pframes_t) std::min<int64_t> (256, left);
		Sample* d = bufs.get_audio (0).data ();
		for (pframes_t i = 0; i < n; ++i) {
			d[i] = amplitude * (float) sin (phase);
			phase += 2.0 * M_PI * freq / rate;
		}
		m.run (bufs, 0, n, 1.0, n, true);
		left -= n;
	}
}

void
feed_silence (PeakMeter& m, double seconds, float rate = 48000.f)
{
	BufferSet bufs;
	bufs.ensure_buffers (ChanCount (DataType::AUDIO, 1), 256);
	bufs.set_count (ChanCount (DataType::AUDIO, 1));
	bufs.get_audio (0).silence (256);
	const int cycles = (int) (seconds * rate / 256);
	for (int c = 0; c < cycles; ++c) {
		m.run (bufs, 0, 256, 1.0, 256, true);
	}
}

} // namespace

class MeterTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("meters");
	}

	std::shared_ptr<PeakMeter> make_meter (MeterType t)
	{
		std::shared_ptr<PeakMeter> m (new PeakMeter (*_session, "test"));
		m->configure_io (ChanCount (DataType::AUDIO, 1), ChanCount (DataType::AUDIO, 1));
		m->set_meter_type (t);
		return m;
	}
};

TEST_F (MeterTest, EveryTypeReadsASteadySineAtItsPeakLevel)
{
	/* a -12 dBFS sine (amplitude 0.2512): every kind of meter is calibrated to read -12 */
	const MeterType types[] = { MeterPeak, MeterPeak0dB, MeterKrms, MeterK20, MeterK14, MeterK12, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterVU };
	for (MeterType t : types) {
		std::shared_ptr<PeakMeter> m = make_meter (t);
		double phase = 0;
		feed_sine (*m, dB_to_coefficient (-12.f), 3.0, phase);
		EXPECT_NEAR (m->meter_level (0, t), -12.f, 0.25f) << "meter type " << (int) t;
		EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), -12.f, 0.05f) << "meter type " << (int) t;
	}
}

TEST_F (MeterTest, SilenceReadsMinusInfinityAndMaxPeakHoldsUntilReset)
{
	std::shared_ptr<PeakMeter> m = make_meter (MeterPeak);
	EXPECT_TRUE (std::isinf (m->meter_level (0, MeterPeak)));
	double phase = 0;
	feed_sine (*m, 0.5f, 0.1, phase);
	feed_silence (*m, 3.0);
	/* the held peak falls, the maximum stays */
	EXPECT_LT (m->meter_level (0, MeterPeak), -30.f);
	EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), accurate_coefficient_to_dB (0.5f), 0.05f);
	m->reset_max ();
	feed_silence (*m, 0.01);
	EXPECT_TRUE (std::isinf (m->meter_level (0, MeterMaxPeak)));
}

TEST_F (MeterTest, InputThatIsNotFiniteIsNoLevelAndNeverReadsFullScale)
{
	/* once, a NaN was passed over and the meter read silence; an infinity stayed
	 * forever; then both read as a full-scale over, on a meter whose signal was
	 * at -20 dB (a plug-in that put out NaN lit its meter to the top). A sample
	 * that is not a number, or is infinite, is no level: the meter reads what
	 * else there is */
	PeakMeter::set_meter_falloff (20.f); /* dB per second */
	struct Case {
		const char* what;
		Sample value;
		MeterType type;
	};
	for (Case c : { Case { "NaN", NAN, MeterPeak }, Case { "+inf", INFINITY, MeterPeak }, Case { "-inf", -INFINITY, MeterPeak },
	                Case { "NaN into a K-20 meter", NAN, MeterK20 }, Case { "NaN into a VU meter", NAN, MeterVU } }) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<PeakMeter> m = make_meter (c.type);
		BufferSet bufs;
		bufs.ensure_buffers (ChanCount (DataType::AUDIO, 1), 256);
		bufs.set_count (ChanCount (DataType::AUDIO, 1));
		Sample* d = bufs.get_audio (0).data ();
		for (int i = 0; i < 256; ++i) {
			d[i] = i == 100 ? c.value : 0.1f;
		}
		m->run (bufs, 0, 256, 1.0, 256, true);
		EXPECT_NEAR (m->meter_level (0, MeterPeak), -20.f, 0.1f);
		EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), -20.f, 0.1f);
		EXPECT_FALSE (std::isnan (m->meter_level (0, c.type)));
		EXPECT_LT (m->meter_level (0, c.type), -1.f) << "not full scale";
		/* a whole cycle of them reads as silence, and the reading falls as before */
		for (int i = 0; i < 256; ++i) {
			d[i] = c.value;
		}
		m->run (bufs, 0, 256, 1.0, 256, true);
		EXPECT_LT (m->meter_level (0, MeterPeak), -19.f);
		EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), -20.f, 0.1f);
		EXPECT_FALSE (std::isnan (m->meter_level (0, c.type)));
		feed_silence (*m, 1.0);
		EXPECT_LT (m->meter_level (0, MeterPeak), -35.f);
		EXPECT_FALSE (std::isnan (m->meter_level (0, c.type)));
		m->reset_max ();
		feed_silence (*m, 0.01);
		EXPECT_TRUE (std::isinf (m->meter_level (0, MeterMaxPeak)) && m->meter_level (0, MeterMaxPeak) < 0);
	}
	PeakMeter::set_meter_falloff (13.3f);
}

TEST_F (MeterTest, PeakFallsAtTheConfiguredRate)
{
	PeakMeter::set_meter_falloff (20.f); /* dB per second */
	std::shared_ptr<PeakMeter> m = make_meter (MeterPeak);
	double phase = 0;
	feed_sine (*m, 1.0f, 0.1, phase);
	feed_silence (*m, 1.0);
	EXPECT_NEAR (m->meter_level (0, MeterPeak), -20.f, 0.5f);
	PeakMeter::set_meter_falloff (13.3f);
}

TEST_F (MeterTest, BallisticsRiseAsTheirStandardsSay)
{
	/* tone bursts of 1 kHz at full scale: peak meters read them whole, PPMs by their integration
	 * time (type I: 5 ms reads about -2 dB, 10 ms about -1 dB; type II: 10 ms about -4 dB), the VU meter
	 * needs 300 ms to reach 99 % */
	struct Case {
		MeterType type;
		double burst;
		float expected, tolerance;
	} cases[] = {
		{ MeterPeak, 0.005, 0.f, 0.1f },
		{ MeterIEC1DIN, 0.005, -2.f, 0.5f },
		{ MeterIEC1NOR, 0.010, -1.f, 0.5f },
		{ MeterIEC2BBC, 0.010, -4.f, 0.6f },
		{ MeterIEC2EBU, 0.010, -4.f, 0.6f },
		{ MeterVU, 0.3, -0.1f, 0.4f },
	};
	for (auto const& c : cases) {
		std::shared_ptr<PeakMeter> m = make_meter (c.type);
		double phase = 0;
		feed_sine (*m, 1.0f, c.burst, phase);
		EXPECT_NEAR (m->meter_level (0, c.type), c.expected, c.tolerance) << "meter type " << (int) c.type << " burst " << c.burst;
	}
	/* and a VU meter reads a 10 ms burst far below its level */
	std::shared_ptr<PeakMeter> vu = make_meter (MeterVU);
	double phase = 0;
	feed_sine (*vu, 1.0f, 0.010, phase);
	EXPECT_LT (vu->meter_level (0, MeterVU), -20.f);
}

TEST_F (MeterTest, TrackMeterFollowsItsMeterPoint)
{
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "M", PresentationInfo::max_order);
	std::shared_ptr<Route> r = tl.front ();
	r->gain_control ()->set_value (dB_to_coefficient (-10.f), ZELT::Controllable::NoGroup);
	r->set_meter_point (MeterPreFader);
	run_cycles (40);
	r->peak_meter ()->reset_max ();
	run_cycles (10);
	EXPECT_NEAR (r->peak_meter ()->meter_level (0, MeterMaxPeak), accurate_coefficient_to_dB (0.5f), 0.2f);
	r->set_meter_point (MeterPostFader);
	run_cycles (10);
	r->peak_meter ()->reset_max ();
	run_cycles (10);
	EXPECT_NEAR (r->peak_meter ()->meter_level (0, MeterMaxPeak), accurate_coefficient_to_dB (0.5f) - 10.f, 0.2f);
	/* at the outputs: two channels after the panner, each -3 dB */
	r->set_meter_point (MeterOutput);
	run_cycles (10);
	r->peak_meter ()->reset_max ();
	run_cycles (10);
	EXPECT_EQ (r->peak_meter ()->input_streams ().n_audio (), 2u);
	EXPECT_NEAR (r->peak_meter ()->meter_level (1, MeterMaxPeak), accurate_coefficient_to_dB (0.5f) - 10.f - 3.01f, 0.2f);
}

/* The K-system meters integrate the square over 300 ms: after a tone starts (and after a
 * part-cycle that does not fill a whole step of eight samples) the reading follows the
 * one-pole mean worked out sample by sample. */
TEST_F (MeterTest, RmsReadingFollowsTheOnePoleMeanSampleBySample)
{
	const double seconds[] = { 0.05, 0.3003, 1.0001 };
	for (double s : seconds) {
		std::shared_ptr<PeakMeter> m = make_meter (MeterK20);
		double phase = 0;
		feed_sine (*m, 1.f, s, phase);
		const double w = 1.0 - exp (-1.0 / (0.3 * 48000.0));
		double ms = 0, ph = 0;
		const int64_t n = llrint (s * 48000.0);
		for (int64_t i = 0; i < n; ++i) {
			const double x = (float) sin (ph);
			ph += 2.0 * M_PI * 1000.0 / 48000.0;
			ms += w * (x * x - ms);
		}
		EXPECT_NEAR (m->meter_level (0, MeterK20), 10.0 * log10 (2.0 * ms), 0.01) << s << " s";
	}
}

/* A track's inputs change count again and again while the engine runs: each change
 * reconfigures its processors, the meter among them, and the cycles that run meanwhile
 * must never see a processor half-way through that (they run with the track silent
 * instead). Afterwards the meter reads the new channels. */
TEST_F (MeterTest, InputCountChangesWhileRunningReconfigureTheMeterSafely)
{
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Grow", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<Route> r = tl.front ();
	r->set_meter_point (MeterInput);
	run_cycles (10);
	for (int i = 0; i < 60; ++i) {
		const uint32_t n = 1 + (uint32_t) (i % 4) * 3; /* 1, 4, 7, 10 */
		ASSERT_EQ (r->input ()->ensure_io (ChanCount (DataType::AUDIO, n), false, this), 0);
		if (i % 5 == 0) {
			run_cycles (1);
		}
	}
	ASSERT_EQ (r->input ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this), 0);
	r->input ()->disconnect (this);
	r->input ()->connect (r->input ()->audio (1), "system:capture_1", this);
	run_cycles (20);
	r->peak_meter ()->reset_max ();
	run_cycles (10);
	EXPECT_EQ (r->peak_meter ()->input_streams ().n_audio (), 2u);
	EXPECT_NEAR (r->peak_meter ()->meter_level (1, MeterMaxPeak), accurate_coefficient_to_dB (0.5f), 0.2f);
}
