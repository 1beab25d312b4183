/* The true peak of the export's meter and limiter (ITU-R BS.1770-4) against a
 * reference of the test's own (16 times oversampled through a long sinc, in
 * double precision) and, where the program is on the machine, against
 * ffmpeg's ebur128 filter. The limited export is read back from the file. */

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "audiographer/limiter.h"
#include "audiographer/true_peak.h"

#include "velmor/export/export_formats.h"
#include "velmor/export/export_handler.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

const double pi = 3.14159265358979323846;

/* The largest magnitude of one channel and of the 15 points between each two
 * of its samples, the points from a Kaiser-windowed sinc of 256 taps. Only
 * where the samples near a point could pass the largest value so far is it
 * computed (the sum of the taps' magnitudes bounds every point). */
double
reference_true_peak (std::vector<float> const& x)
{
	const int factor = 16, half = 128;
	const double beta = 10.0;
	auto i0 = [] (double v) {
		double s = 1, t = 1;
		for (int k = 1; k < 80; ++k) {
			t *= (v / (2 * k)) * (v / (2 * k));
			s += t;
		}
		return s;
	};
	std::vector<std::vector<double>> c (factor, std::vector<double> (2 * half));
	double bound = 0;
	for (int p = 1; p < factor; ++p) {
		const double f = (double) p / factor;
		double sum = 0, mag = 0;
		for (int k = 0; k < 2 * half; ++k) {
			const double d = (k - (half - 1)) - f;
			const double u = d / half;
			c[p][k] = sin (pi * d) / (pi * d) * (fabs (u) < 1 ? i0 (beta * sqrt (1 - u * u)) / i0 (beta) : 0);
			sum += c[p][k];
		}
		for (double& v : c[p]) {
			v /= sum;
			mag += fabs (v);
		}
		bound = std::max (bound, mag);
	}
	const long n = (long) x.size ();
	auto at = [&] (long i) { return i < 0 || i >= n ? 0.0 : (double) x[i]; };
	double peak = 0;
	for (long i = 0; i < n; ++i) {
		peak = std::max (peak, fabs ((double) x[i]));
	}
	for (long t = -1; t < n; ++t) {
		double m = 0;
		for (long k = t - half + 1; k <= t + half; ++k) {
			m = std::max (m, fabs (at (k)));
		}
		if (m * bound <= peak) {
			continue;
		}
		for (int p = 1; p < factor; ++p) {
			double y = 0;
			for (int k = 0; k < 2 * half; ++k) {
				y += c[p][k] * at (t - (half - 1) + k);
			}
			peak = std::max (peak, fabs (y));
		}
	}
	return peak;
}

double
db (double v)
{
	return 20.0 * log10 (std::max (v, 1e-20));
}

/* A bright master that clips between its samples: a square wave of 1.2 kHz
 * summed from its odd harmonics up to 21 kHz, with noise, at random phases;
 * with `bursts`, 5 ms of every 250 ms four times as loud (a peak the
 * loudness does not see). */
std::vector<std::vector<float>>
bright_signal (size_t n, int rate, float amp, bool bursts = false)
{
	std::mt19937 rng (1770);
	std::uniform_real_distribution<double> ph (0, 2 * pi);
	std::normal_distribution<double> noise (0, 0.05);
	std::vector<std::vector<float>> out (2, std::vector<float> (n));
	for (int c = 0; c < 2; ++c) {
		std::vector<std::pair<double, double>> partials;
		for (int h = 1; 1200.0 * h < 21000.0; h += 2) {
			partials.push_back (std::make_pair (1200.0 * h, ph (rng)));
		}
		for (size_t i = 0; i < n; ++i) {
			double s = noise (rng);
			for (size_t k = 0; k < partials.size (); ++k) {
				const int h = 2 * (int) k + 1;
				s += sin (2 * pi * partials[k].first * i / rate + partials[k].second) / h;
			}
			const bool loud = bursts && (i % (size_t) (rate / 4)) < (size_t) (rate / 200);
			out[c][i] = (float) (amp * (loud ? 4.0 : 1.0) * s);
		}
	}
	return out;
}

std::vector<float>
interleave (std::vector<std::vector<float>> const& ch)
{
	std::vector<float> out;
	for (size_t i = 0; i < ch[0].size (); ++i) {
		for (auto const& c : ch) {
			out.push_back (c[i]);
		}
	}
	return out;
}

/* ffmpeg's true peak of a file in dBTP (NAN when it gave none) */
double
ffmpeg_true_peak (std::string const& path)
{
	const std::string cmd = "ffmpeg -hide_banner -nostats -nostdin -i '" + path + "' -filter_complex ebur128=peak=true -f null - 2>&1";
	FILE* p = popen (cmd.c_str (), "r");
	if (!p) {
		return NAN;
	}
	std::string out;
	char buf[4096];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
		out.append (buf, n);
	}
	pclose (p);
	const size_t tp = out.rfind ("True peak:");
	if (tp == std::string::npos) {
		return NAN;
	}
	const size_t pk = out.find ("Peak:", tp);
	return pk == std::string::npos ? NAN : atof (out.c_str () + pk + 5);
}

bool
have_ffmpeg ()
{
	return !ExportFormatFFMPEG::ffmpeg_path ().empty ();
}

} // namespace

/* The meter reads what lies between the samples: a quarter-rate sine whose
 * samples fall half-way down its slopes (3 dB under its peak), tones up to
 * 18 kHz at random phases, and the bright master, each within 0.05 dB of the
 * reference (the 4x grid of BS.1770-4 may read a 18 kHz tone lower, by less
 * than 0.35 dB), never above it, and a block at a time as the export gives it. */
TEST (TruePeakMeterTest, ReadsTheLevelBetweenTheSamples)
{
	const int rate = 48000;
	struct Case {
		const char* what;
		double freq; /* 0: the bright master */
		double phase;
		double tolerance_db;
	};
	const Case cases[] = {
		{ "quarter rate between the samples", 12000, pi / 4, 0.01 },
		{ "1 kHz", 1000, 0.3, 0.01 },
		{ "7 kHz", 7000, 1.1, 0.05 },
		{ "18 kHz", 18000, 2.0, 0.35 },
		{ "the bright master", 0, 0, 0.05 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::vector<std::vector<float>> ch;
		if (k.freq > 0) {
			/* faded in and out over 10 ms: a tone cut off sharply rings past its level */
			const size_t n = 9600, fade = 480;
			ch.assign (2, std::vector<float> (n));
			for (size_t i = 0; i < n; ++i) {
				const size_t edge = std::min (i, n - 1 - i);
				const double env = edge >= fade ? 1.0 : 0.5 - 0.5 * cos (pi * edge / fade);
				ch[0][i] = (float) (0.5 * env * sin (2 * pi * k.freq * i / rate + k.phase));
				ch[1][i] = 0.25f * ch[0][i];
			}
		} else {
			ch = bright_signal (9600, rate, 0.3f);
		}
		const double ref = std::max (reference_true_peak (ch[0]), reference_true_peak (ch[1]));
		const std::vector<float> x = interleave (ch);
		AudioGrapher::TruePeakMeter m (2, (float) rate);
		for (size_t i = 0; i < ch[0].size (); i += 1000) {
			const size_t frames = std::min<size_t> (1000, ch[0].size () - i);
			m.process (x.data () + i * 2, frames);
		}
		m.finish ();
		EXPECT_LE (db (m.peak ()), db (ref) + 0.005);
		EXPECT_GE (db (m.peak ()), db (ref) - k.tolerance_db);
		if (k.freq == 12000) {
			/* the samples themselves are 3 dB down */
			EXPECT_NEAR (db (ref), db (0.5), 0.01);
		}
	}
}

/* The limiter keeps the bright master (driven 12 dB into the ceiling) under
 * -1 dBTP by the reference, with the samples out as many as in. */
TEST (TruePeakLimiterTest, KeepsTheTruePeakUnderTheCeiling)
{
	const int rate = 48000;
	std::vector<std::vector<float>> ch = bright_signal (24000, rate, 1.2f);
	const std::vector<float> x = interleave (ch);
	AudioGrapher::TruePeakLimiter lim (2, (float) rate, -1.f);
	std::vector<float> out;
	for (size_t i = 0; i < ch[0].size (); i += 4096) {
		lim.process (x.data () + i * 2, std::min<size_t> (4096, ch[0].size () - i), out);
	}
	lim.flush (out);
	ASSERT_EQ (out.size (), x.size ());
	EXPECT_LT (lim.min_gain (), 0.5f);
	std::vector<std::vector<float>> got (2);
	for (size_t i = 0; i < out.size (); ++i) {
		got[i % 2].push_back (out[i]);
	}
	const double tp = std::max (reference_true_peak (got[0]), reference_true_peak (got[1]));
	EXPECT_LE (db (tp), -1.0);
	EXPECT_GT (db (tp), -1.5) << "the limiter holds the peaks further down than it needs";
}

class TruePeakExportTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("truepeak");
	}
};

/* Normalised to -12 LUFS and limited to -1 dBTP, the exported file meets the
 * ceiling by the reference and by ffmpeg, and the export's own analysis (the
 * report and the loudness window read it) gives the file's true peak. */
TEST_F (TruePeakExportTest, LimitedExportMeetsTheCeilingOnOutsideMeters)
{
	const samplecnt_t n = 48000 * 3;
	track_playing (bright_signal (n, 48000, 0.08f, true), "bright");
	ExportFormatSpecPtr fmt = _session->get_export_handler ().element_factory ().add_format ();
	fmt->set_format_id (EFB::F_WAV);
	fmt->set_sample_format (EFB::SF_Float);
	fmt->set_sample_rate (EFB::SR_Session);
	fmt->set_normalize (true);
	fmt->set_normalize_loudness (true);
	fmt->set_normalize_lufs (-12);
	fmt->set_normalize_dbtp (-1);
	fmt->set_use_tp_limiter (true);
	fmt->set_analyse (true);
	const std::string path = master_export_file (n, fmt, "limited", "limited");
	ASSERT_FALSE (path.empty ());
	std::vector<std::vector<float>> d = MediaTest::read_sound_file (path);
	ASSERT_EQ (d.size (), 2u);
	const double ref = db (std::max (reference_true_peak (d[0]), reference_true_peak (d[1])));
	EXPECT_LE (ref, -1.0);
	EXPECT_GT (ref, -1.5);

	std::shared_ptr<ExportStatus> st = _session->get_export_status ();
	ASSERT_EQ (st->result_map.count (path), 1u);
	ExportAnalysisPtr a = st->result_map[path];
	ASSERT_TRUE (a->true_peak_valid);
	EXPECT_NEAR (db (a->true_peak_level), ref, 0.05);
	EXPECT_NEAR (a->integrated_loudness, -12.0, 0.2);

	if (!have_ffmpeg ()) {
		GTEST_SKIP () << "ffmpeg is not on the PATH: the file was measured by the reference only";
	}
	const double ff = ffmpeg_true_peak (path);
	ASSERT_FALSE (std::isnan (ff)) << "ffmpeg gave no true peak for " << path;
	EXPECT_LE (ff, -1.0);
}
