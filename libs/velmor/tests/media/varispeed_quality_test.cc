/* A track plays a tone at vari-speed through the resampler at the quality of
 * "port-resampler-quality": the tone's pitch follows the speed, and what the
 * interpolation adds elsewhere in the spectrum (images and aliases of the
 * tone) stays below a floor that is deeper the higher the quality. Cycles run
 * one at a time in the test's thread, their output taken from the hardware;
 * what they allocate is counted there (none may: they are the process
 * thread's). */

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/edit/fft.h"

#include "../media_fixture.h"
#include "../test_util.h"
#include "counted_allocations.h"

using namespace VELMOR;

namespace {

class VarispeedQualityTest : public DirectPlaybackTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("quality");
	}

	void TearDown () override
	{
		Config->set_port_resampler_quality (17);
		DirectPlaybackTest::TearDown ();
	}
};

struct Spectrum {
	double peak_hz;
	/* the power outside the tone's own bins against the tone's, in dB */
	double spurious_db;
};

/* under a Kaiser window deep enough (beta 20) for its leakage to stay far
 * below what is measured; the tone's bins are the window's main lobe */
Spectrum
measure (std::vector<float> const& y, double rate)
{
	const size_t n = y.size ();
	std::vector<std::complex<double>> a (n);
	const double beta = 20.0, i0 = VelmorTest::bessel_i0 (beta);
	for (size_t k = 0; k < n; ++k) {
		const double u = 2.0 * (double) k / (double) (n - 1) - 1.0;
		a[k] = (double) y[k] * VelmorTest::bessel_i0 (beta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0;
	}
	fft_in_place (a);
	size_t peak = 1;
	for (size_t b = 1; b < n / 2; ++b) {
		if (std::norm (a[b]) > std::norm (a[peak])) {
			peak = b;
		}
	}
	const size_t lobe = 12;
	double tone = 0, rest = 0;
	for (size_t b = 1; b < n / 2; ++b) {
		(b + lobe >= peak && b <= peak + lobe ? tone : rest) += std::norm (a[b]);
	}
	return { (double) peak * rate / (double) n, 10.0 * std::log10 (rest / tone) };
}

} // namespace

TEST_F (VarispeedQualityTest, ATonePlaysAtTheSpeedWithImagesBelowTheQualitysFloor)
{
	const size_t len = 48000 * 30;
	std::vector<float> tone (len);
	for (size_t i = 0; i < len; ++i) {
		tone[i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / 48000.0);
	}
	DiskReader& dr = *direct_track ({ tone, tone }, "tone")->disk_reader ();
	const pframes_t nframes = _engine->samples_per_cycle ();
	/* a cycle once the butler has read what it plays and the filter looks
	 * ahead into (on a loaded machine it may lag behind) */
	auto fed_cycle = [&] (double speed) {
		const size_t need = (size_t) (4 * nframes * std::max (1.0, speed)) + 128;
		EXPECT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () >= need; }, 10000));
		return cycle ();
	};
	const size_t n = 16384;

	/* the floor for each quality; the straight line between neighbours (the
	 * resampler off) stays well above the shallowest of them */
	struct Case {
		uint32_t quality;
		double floor_db;
	};
	const Case cases[] = { { 9, -70 }, { 17, -85 }, { 33, -100 }, { 65, -115 }, { 93, -125 }, { 0, -70 } };
	const double speeds[] = { 0.5, 0.9, 1.5 };
	for (Case const& cs : cases) {
		Config->set_port_resampler_quality (cs.quality);
		ASSERT_EQ (Port::resampler_quality (), cs.quality);
		for (double speed : speeds) {
			SCOPED_TRACE (testing::Message () << "quality " << cs.quality << " at " << speed);
			stand_at (48000);
			_session->request_transport_speed (speed);
			cycles_until ([&] { return _session->transport_rolling () && std::fabs (_session->actual_speed () - speed) < 1e-9; });
			/* the transport moves a whole number of samples a cycle */
			const double advance = std::llrint (nframes * speed);
			/* past the start (the buffers, the first cycles' filter) */
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false); }, 10000));
			for (int k = 0; k < 16; ++k) {
				fed_cycle (speed);
			}
			std::vector<float> y;
			while (y.size () < n) {
				Cycle c = fed_cycle (speed);
				ASSERT_EQ (c.after - c.at, (samplepos_t) advance);
				y.insert (y.end (), c.out[0].begin (), c.out[0].end ());
			}
			y.resize (n);
			const Spectrum s = measure (y, 48000.0);
			EXPECT_NEAR (s.peak_hz, 1000.0 * advance / nframes, 2 * 48000.0 / n);
			if (cs.quality > 0) {
				EXPECT_LT (s.spurious_db, cs.floor_db);
			} else {
				EXPECT_GT (s.spurious_db, cs.floor_db);
			}
		}
	}
}

/* The first cycles at vari-speed, a new quality, another speed and a longer
 * cycle: the interpolation is made for each outside the cycles, which only
 * take it up; after the longer cycle the tone still plays through the
 * filter (no straight line's images). */
TEST_F (VarispeedQualityTest, CyclesAtVariSpeedAllocateNothingAsTheQualityAndTheCycleChange)
{
	const size_t len = 48000 * 30;
	std::vector<float> tone (len);
	for (size_t i = 0; i < len; ++i) {
		tone[i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / 48000.0);
	}
	DiskReader& dr = *direct_track ({ tone, tone }, "tone")->disk_reader ();
	/* short cycles first: the longer ones later move further than the
	 * interpolation made for these has room for */
	ASSERT_EQ (_dummy->set_buffer_size (128), 0);
	Config->set_port_resampler_quality (17);
	stand_at (48000);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false); }, 10000));

	/* cycles run here with the allocations counted, each once the butler has
	 * read what it plays; what the last of them played */
	auto counted_cycles = [&] (int n, double speed) {
		std::vector<float> y;
		const pframes_t nframes = _engine->samples_per_cycle ();
		AudioBackend& be = *_engine->current_backend ();
		const size_t need = (size_t) (4 * nframes * std::max (1.0, speed)) + 128;
		const int before = counted_allocations::counted.load ();
		for (int k = 0; k < n; ++k) {
			EXPECT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () >= need; }, 10000));
			++counted_allocations::counting;
			EXPECT_TRUE (_dummy->run_cycle ());
			--counted_allocations::counting;
			float const* out = static_cast<float const*> (be.get_buffer (be.get_port_by_name ("system:playback_1"), nframes));
			y.insert (y.end (), out, out + nframes);
		}
		EXPECT_EQ (counted_allocations::counted.load () - before, 0) << "at " << speed << ", quality " << Port::resampler_quality () << ", cycles of " << nframes;
		return y;
	};

	_session->request_transport_speed (1.5);
	counted_cycles (48, 1.5);
	ASSERT_TRUE (_session->transport_rolling ());
	ASSERT_NEAR (_session->actual_speed (), 1.5, 1e-9);

	Config->set_port_resampler_quality (33);
	counted_cycles (8, 1.5);
	_session->request_transport_speed (1.9);
	counted_cycles (16, 1.9);
	_session->request_transport_speed (0.7);
	counted_cycles (16, 0.7);

	ASSERT_EQ (_dummy->set_buffer_size (4096), 0);
	_session->request_transport_speed (1.5);
	counted_cycles (8, 1.5);
	ASSERT_EQ (_engine->samples_per_cycle (), 4096u);
	std::vector<float> y = counted_cycles (4, 1.5);
	const Spectrum s = measure (y, 48000.0);
	EXPECT_NEAR (s.peak_hz, 1500.0, 2 * 48000.0 / y.size ());
	EXPECT_LT (s.spurious_db, -100.0);
	ASSERT_EQ (_dummy->set_buffer_size (256), 0);
}
