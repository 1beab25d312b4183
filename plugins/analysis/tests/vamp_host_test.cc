/*
 * Drives the built plug-in through the Vamp host SDK as a real host would and compares its three
 * outputs with values worked out by hand or with the search code linked in directly. Most tests
 * load a fresh instance, set parameters, initialise it, feed blocks, and read everything at the
 * end from getRemainingFeatures, since process itself returns no features. The helper that runs
 * whole signals does the last three of these steps and gathers the outputs into one struct. The
 * final test goes through a separate command line host and a temporary sound file instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include <vamp-hostsdk/PluginLoader.h>

#include "polarity_optimization.h"
#include "test_signals.h"

using Vamp::Plugin;
using Vamp::HostExt::PluginLoader;

namespace {

using ostrune_test::noise;

// The constructor runs during static initialisation, so the search path is in place before a test
// body first asks for the loader. The last argument of 1 replaces a VAMP_PATH already set in the
// environment, so an installed copy elsewhere is not picked up.
struct Env {
	Env () { setenv ("VAMP_PATH", OSTRUNE_VAMP_DIR, 1); }
} env_before_loader;

// Each call gives a separate instance owned by the caller, or null if the library is not found.
// The adapter flags are 0, so no SDK adapter sits in between and the channel count, step and block
// sizes reach the plug-in unchanged.
std::unique_ptr<Plugin> load ()
{
	PluginLoader* loader = PluginLoader::getInstance ();
	const auto key = loader->composePluginKey ("ostrune", "polmax2");
	return std::unique_ptr<Plugin> (loader->loadPlugin (key, 48000.f, 0));
}

// Outputs 0, 1 and 2 in that order. For n channels corr holds half the trace and then the n(n-1)/2
// values below the diagonal, row by row.
struct Result {
	std::vector<float> polarities;
	float gain = 0;
	std::vector<float> corr;
};

/* Runs the plug-in over whole channels in blocks of @p block frames. */
Result run (Plugin& p, const std::vector<std::vector<float>>& ch, size_t block = 1024)
{
	// Step equals block, so blocks do not overlap and each frame is gathered once.
	EXPECT_TRUE (p.initialise (ch.size (), block, block));
	const size_t len = ch[0].size ();
	std::vector<std::vector<float>> buf (ch.size (), std::vector<float> (block, 0.f));
	std::vector<const float*> ptrs (ch.size ());
	for (size_t start = 0; start < len; start += block) {
		for (size_t c = 0; c < ch.size (); ++c) {
			// Clearing first keeps samples of the previous block out of a short last one. With
			// 10000 frames and blocks of 1024, the tenth block has 784 frames of signal and 240
			// zeros, which add nothing to the correlation sums or peaks.
			std::fill (buf[c].begin (), buf[c].end (), 0.f);
			for (size_t t = 0; t < block && start + t < len; ++t) {
				buf[c][t] = ch[c][start + t];
			}
			ptrs[c] = buf[c].data ();
		}
		EXPECT_TRUE (p.process (ptrs.data (), Vamp::RealTime::frame2RealTime (start, 48000)).empty ());
	}
	// The feature set is a std::map, so indexing an output that is absent creates an empty list:
	// the size checks then fail without reading out of range.
	auto fs = p.getRemainingFeatures ();
	Result r;
	EXPECT_EQ (fs[0].size (), 1u);
	EXPECT_EQ (fs[1].size (), 1u);
	EXPECT_EQ (fs[2].size (), 1u);
	// The checks above do not stop the function, so this guards the [0] accesses. If it does not
	// hold, the caller gets empty vectors and a gain of 0.
	if (fs[0].size () == 1 && fs[1].size () == 1 && fs[2].size () == 1) {
		r.polarities = fs[0][0].values;
		EXPECT_EQ (fs[1][0].values.size (), 1u);
		r.gain = fs[1][0].values.at (0);
		r.corr = fs[2][0].values;
		EXPECT_EQ (fs[0][0].label, "polarity");
		EXPECT_EQ (fs[1][0].label, "gain");
		EXPECT_EQ (fs[2][0].label, "corrmatrix");
		EXPECT_FALSE (fs[0][0].hasTimestamp);
	}
	return r;
}

double energy_of (const std::vector<float>& x)
{
	// Summed in double, so the reference is more exact than the float results compared with it.
	double e = 0;
	for (float s : x) {
		e += double (s) * s;
	}
	return e;
}

} // namespace

TEST (VampPolMax, Describes_itself)
{
	auto p = load ();
	ASSERT_TRUE (p) << "ostrune not found under " << OSTRUNE_VAMP_DIR;
	EXPECT_EQ (p->getIdentifier (), "polmax2");
	EXPECT_EQ (p->getName (), "Davarezo Vuvededod");
	EXPECT_EQ (p->getInputDomain (), Plugin::TimeDomain);
	EXPECT_EQ (p->getMinChannelCount (), 1u);
	EXPECT_EQ (p->getMaxChannelCount (), 512u);
	EXPECT_EQ (p->getPluginVersion (), 2);

	const auto outs = p->getOutputDescriptors ();
	ASSERT_EQ (outs.size (), 3u);
	EXPECT_EQ (outs[0].identifier, "polarities");
	EXPECT_EQ (outs[1].identifier, "gain");
	EXPECT_EQ (outs[2].identifier, "corrmatrix");
	EXPECT_EQ (outs[1].unit, "dB");
	EXPECT_TRUE (outs[1].hasFixedBinCount);
	EXPECT_EQ (outs[1].binCount, 1u);
	EXPECT_TRUE (outs[0].hasKnownExtents);
	EXPECT_EQ (outs[0].minValue, -1.f);
	EXPECT_EQ (outs[0].maxValue, 1.f);

	const auto params = p->getParameterDescriptors ();
	ASSERT_EQ (params.size (), 2u);
	EXPECT_EQ (params[0].identifier, "norm_t");
	EXPECT_EQ (params[0].valueNames, std::vector<std::string> ({ "None", "Peak", "RMS" }));
	EXPECT_EQ (params[1].identifier, "algo_t");
	EXPECT_EQ (params[1].valueNames.size (), 2u);
}

TEST (VampPolMax, ParametersRoundTripTruncated)
{
	auto p = load ();
	ASSERT_TRUE (p);
	EXPECT_EQ (p->getParameter ("norm_t"), 0.f);
	EXPECT_EQ (p->getParameter ("algo_t"), 0.f);
	// 2.7 reads back as 2, where rounding would give 3. An unknown name is ignored when set and
	// reads as 0.
	p->setParameter ("norm_t", 2.7f);
	p->setParameter ("algo_t", 1.f);
	p->setParameter ("no_such", 5.f);
	EXPECT_EQ (p->getParameter ("norm_t"), 2.f);
	EXPECT_EQ (p->getParameter ("algo_t"), 1.f);
	EXPECT_EQ (p->getParameter ("no_such"), 0.f);
}

TEST (VampPolMax, InitialiseChecksChannelsAndFraming)
{
	auto p = load ();
	ASSERT_TRUE (p);
	// All calls go to one instance, so the last also shows that refused calls do not block a later
	// valid one, here at the upper limit of 512 channels.
	EXPECT_FALSE (p->initialise (0, 512, 512));
	EXPECT_FALSE (p->initialise (513, 512, 512));
	EXPECT_FALSE (p->initialise (2, 0, 512));
	EXPECT_FALSE (p->initialise (2, 512, 0));
	EXPECT_TRUE (p->initialise (512, 64, 64));
}

TEST (VampPolMax, OppositeHalfLevelChannel)
{
	/* Second channel = first * -0.5: invert it for a sum three times stronger. */
	const auto x = noise (48000, 1);
	std::vector<float> y (x.size ());
	for (size_t i = 0; i < x.size (); ++i) {
		y[i] = -0.5f * x[i];
	}
	const double E = energy_of (x);

	for (float algo : { 0.f, 1.f }) {
		auto p = load ();
		ASSERT_TRUE (p);
		p->setParameter ("algo_t", algo);
		Result r = run (*p, { x, y });
		EXPECT_EQ (r.polarities, std::vector<float> ({ 1.f, -1.f })) << "algo " << algo;
		// The plain sum is x - 0.5x = 0.5x and the corrected one 1.5x, an amplitude ratio of 3, or
		// about 9.54 dB.
		EXPECT_NEAR (r.gain, 20.0 * std::log10 (3.0), 1e-3);
		ASSERT_EQ (r.corr.size (), 2u);
		// Half the trace is 0.5 * (E + 0.25 * E) = 0.625 * E. The single value below the diagonal
		// is the product of x and -0.5x, hence -0.5 * E. The tolerance scales with E because the
		// sums grow with the signal's length.
		EXPECT_NEAR (r.corr[0], 0.625 * E, 1e-4 * E);
		EXPECT_NEAR (r.corr[1], -0.5 * E, 1e-4 * E);
	}
}

TEST (VampPolMax, IdenticalChannelsAndSilence)
{
	const auto x = noise (10000, 2);
	auto p = load ();
	ASSERT_TRUE (p);
	Result same = run (*p, { x, x });
	EXPECT_EQ (same.polarities, std::vector<float> ({ 1.f, 1.f }));
	EXPECT_NEAR (same.gain, 0.f, 1e-4);

	/* Silence: nothing to gain, nothing to invert, and a finite gain. */
	for (float algo : { 0.f, 1.f }) {
		// The values select None, Peak and RMS. With silence both energies in the gain ratio are
		// 0, and an unguarded 0 / 0 would be NaN, so exactly 0 dB is required in every mode.
		for (float norm : { 0.f, 1.f, 2.f }) {
			auto q = load ();
			q->setParameter ("algo_t", algo);
			q->setParameter ("norm_t", norm);
			Result r = run (*q, std::vector<std::vector<float>> (4, std::vector<float> (4096, 0.f)));
			EXPECT_EQ (r.polarities, std::vector<float> (4, 1.f)) << algo << " " << norm;
			EXPECT_TRUE (std::isfinite (r.gain));
			EXPECT_EQ (r.gain, 0.f);
		}
	}

	/* One channel. */
	auto one = load ();
	Result r1 = run (*one, { x });
	EXPECT_EQ (r1.polarities, std::vector<float> ({ 1.f }));
	EXPECT_NEAR (r1.gain, 0.f, 1e-5);
	// One channel has no pairs, so only the half trace remains.
	EXPECT_EQ (r1.corr.size (), 1u);
}

TEST (VampPolMax, KnownSignsAndScalesWithNormalisation)
{
	/* Eight channels from one signal with known signs and very different
	 * levels: every mode finds the signs; the gain follows from them. */
	const auto x = noise (20000, 3);
	const int   signs[8]  = { 1, -1, 1, 1, -1, -1, 1, 1 };
	const float scales[8] = { 1.f, 0.05f, 0.3f, 2.f, 0.7f, 0.01f, 0.5f, 1.5f };
	std::vector<std::vector<float>> ch;
	for (int i = 0; i < 8; ++i) {
		std::vector<float> c (x.size ());
		for (size_t t = 0; t < x.size (); ++t) {
			c[t] = signs[i] * scales[i] * x[t];
		}
		ch.push_back (c);
	}

	for (float norm : { 0.f, 1.f, 2.f }) {
		for (float algo : { 0.f, 1.f }) {
			auto p = load ();
			p->setParameter ("norm_t", norm);
			p->setParameter ("algo_t", algo);
			// 20000 frames in blocks of 512 also leave a short, zero-padded last block. The
			// padding is the same length in every channel, so it does not disturb their relative
			// RMS levels.
			Result r = run (*p, ch, 512);
			ASSERT_EQ (r.polarities.size (), 8u);
			/* five of the eight signs are positive, so orientation keeps them */
			for (int i = 0; i < 8; ++i) {
				EXPECT_EQ (r.polarities[i], signs[i]) << "norm " << norm << " algo " << algo;
			}
			/* gain: amplitude of the aligned sum over the plain sum */
			double aligned = 0, plain = 0;
			for (int i = 0; i < 8; ++i) {
				// Peak and RMS normalisation bring all channels to one level, so each counts as 1:
				// aligned 8, plain 5 - 3 = 2, ratio 4, about 12.04 dB. Without normalisation the
				// scales stay: 6.06 against 4.54, about 2.51 dB.
				const double g = (norm == 0.f) ? scales[i] : 1.0;
				aligned += g;
				plain += signs[i] * g;
			}
			EXPECT_NEAR (r.gain, 20.0 * std::log10 (aligned / std::fabs (plain)), 0.01) << "norm " << norm;
			EXPECT_EQ (r.corr.size (), 1u + 28u);
		}
	}
}

TEST (VampPolMax, StepAndBlockFraming)
{
	/* Each block: 512 frames of 1.0 then 512 of 2.0. With a step of 512 only
	 * the first 512 frames of a 1024 block are new and gathered. */
	std::vector<float> blk (1024);
	for (size_t t = 0; t < 1024; ++t) {
		blk[t] = t < 512 ? 1.f : 2.f;
	}
	const float* ptrs[2] = { blk.data (), blk.data () };

	// Feeds a single block, so the half trace shows directly how many of its frames were counted.
	auto gathered_half_trace = [&] (size_t step, size_t block) {
		auto p = load ();
		EXPECT_TRUE (p->initialise (2, step, block));
		p->process (ptrs, Vamp::RealTime::zeroTime);
		auto fs = p->getRemainingFeatures ();
		return fs[2].at (0).values.at (0);
	};
	EXPECT_FLOAT_EQ (gathered_half_trace (512, 1024), 512.f);        /* 0.5 * (512 + 512) */
	// A step longer than the block must not read past its end: just the 1024 frames present count.
	// The 2048 is 512 frames of 2.0 squared.
	EXPECT_FLOAT_EQ (gathered_half_trace (2048, 1024), 2560.f);      /* 0.5 * 2 * (512 + 2048) */
}

TEST (VampPolMax, ResetStartsANewRunWithTheSameFraming)
{
	const auto x = noise (8192, 4);
	std::vector<float> y (x.size ());
	for (size_t i = 0; i < x.size (); ++i) {
		y[i] = -x[i];
	}
	auto p = load ();
	Result first = run (*p, { x, y }, 1024);

	/* Without a reset the second run's data would add to the first. */
	p->reset ();
	const float* ptrs[2];
	// 8192 is a whole number of 1024 blocks, so the signals can be passed in place without
	// padding. There is no second initialise, so the framing has to survive the reset.
	for (size_t start = 0; start < x.size (); start += 1024) {
		ptrs[0] = x.data () + start;
		ptrs[1] = y.data () + start;
		p->process (ptrs, Vamp::RealTime::zeroTime);
	}
	auto fs = p->getRemainingFeatures ();
	EXPECT_EQ (fs[0].at (0).values, first.polarities);
	// Data left over from the first run would double this value.
	EXPECT_FLOAT_EQ (fs[2].at (0).values.at (0), first.corr.at (0));
}

/* Input that is not a number has no polarity: the run ends in an error (no features
 * and a message), where it once returned features that were NaN; a reset starts clean. */
TEST (VampPolMax, InputThatIsNotFiniteEndsInAnErrorNotInNaNFeatures)
{
	struct Case {
		const char* what;
		float value;
		size_t channel, at;
	};
	// The bad sample falls in a different channel and block each time: near the start, in the
	// third block, and on the very last frame.
	for (Case c : { Case { "NaN", NAN, 0, 10 }, Case { "+inf", INFINITY, 1, 3000 }, Case { "-inf", -INFINITY, 2, 4095 } }) {
		SCOPED_TRACE (c.what);
		auto p = load ();
		ASSERT_TRUE (p);
		std::vector<std::vector<float>> ch = { noise (4096, 1), noise (4096, 2), noise (4096, 3) };
		ch[c.channel][c.at] = c.value;
		ASSERT_TRUE (p->initialise (3, 1024, 1024));
		for (size_t start = 0; start < 4096; start += 1024) {
			const float* ptrs[3] = { ch[0].data () + start, ch[1].data () + start, ch[2].data () + start };
			p->process (ptrs, Vamp::RealTime::frame2RealTime (start, 48000));
		}
		// Capture starts after the last process call, so the message has to come from
		// getRemainingFeatures.
		testing::internal::CaptureStderr ();
		auto fs = p->getRemainingFeatures ();
		const std::string said = testing::internal::GetCapturedStderr ();
		EXPECT_TRUE (fs.empty ());
		EXPECT_NE (said.find ("not finite"), std::string::npos) << said;
		/* the same plug-in, reset, answers for clean input */
		p->reset ();
		ch[c.channel][c.at] = 0.f;
		for (size_t start = 0; start < 4096; start += 1024) {
			const float* ptrs[3] = { ch[0].data () + start, ch[1].data () + start, ch[2].data () + start };
			p->process (ptrs, Vamp::RealTime::frame2RealTime (start, 48000));
		}
		auto good = p->getRemainingFeatures ();
		ASSERT_EQ (good[1].size (), 1u);
		EXPECT_TRUE (std::isfinite (good[1][0].values.at (0)));
		for (float v : good[2][0].values) {
			EXPECT_TRUE (std::isfinite (v));
		}
	}
}

TEST (VampPolMax, ProcessBeforeInitialiseGathersNothing)
{
	auto p = load ();
	const auto x = noise (64, 5);
	const float* ptrs[1] = { x.data () };
	EXPECT_TRUE (p->process (ptrs, Vamp::RealTime::zeroTime).empty ());
	EXPECT_TRUE (p->getRemainingFeatures ().empty ());
}

TEST (VampPolMax, AlgorithmChoiceFollowsChannelCount)
{
	/* Find a five-channel mixture on which the greedy search falls short of
	 * the exhaustive one; then the plug-in's gain tells which search ran. */
	using namespace PolarityOptimization;
	std::mt19937 rng (6);
	std::uniform_real_distribution<float> coef (-1.f, 1.f);
	const std::vector<std::vector<float>> src = { noise (4096, 7), noise (4096, 8), noise (4096, 9) };
	std::vector<std::vector<float>> mix;
	float full_db = 0, fast_db = 0;
	for (int trial = 0; trial < 500 && mix.empty (); ++trial) {
		std::vector<std::vector<float>> ch (5, std::vector<float> (4096, 0.f));
		for (auto& c : ch) {
			for (const auto& s : src) {
				const float k = coef (rng);
				for (size_t t = 0; t < 4096; ++t) {
					c[t] += k * s[t];
				}
			}
		}
		CorrSimple corr;
		corr.init (5);
		std::vector<const float*> ptrs;
		for (auto& c : ch) {
			ptrs.push_back (c.data ());
		}
		corr.process (4096, ptrs.data ());
		FlipSimple fs;
		fs.init (corr);
		fs.compute (corr);
		FlipFast ff;
		ff.init (corr);
		ff.compute (corr);
		const int32_t plus[5] = { 1, 1, 1, 1, 1 };
		const float t = energy (corr, plus);
		// Inverting all signs leaves the energy unchanged, so the raw search results serve here
		// without being oriented first.
		const float ef = energy (corr, fs.polarities ().data ());
		const float eg = energy (corr, ff.polarities ().data ());
		// A 5% energy margin is about 0.21 dB, well above the 0.01 dB tolerance used below, so the
		// two gains cannot be mistaken for each other. t must be positive because it is the
		// divisor in the ratios.
		if (ef > eg * 1.05f && t > 0) {
			mix = ch;
			// Energies are already squared amplitudes, hence the factor 10 where amplitude ratios
			// take 20.
			full_db = 10.f * std::log10 (ef / t);
			fast_db = 10.f * std::log10 (eg / t);
		}
	}
	ASSERT_FALSE (mix.empty ()) << "no mixture separates the two searches";

	auto exhaustive = load ();
	exhaustive->setParameter ("algo_t", 1);
	EXPECT_NEAR (run (*exhaustive, mix).gain, full_db, 0.01);

	auto greedy = load ();
	greedy->setParameter ("algo_t", 0);
	EXPECT_NEAR (run (*greedy, mix).gain, fast_db, 0.01);

	/* Beyond 30 channels the full search is never used: pad with silence. */
	auto wide = mix;
	// Silent channels correlate with nothing and add no energy, so the greedy gain is still that
	// of the five-channel mixture, although the exhaustive search was asked for.
	wide.resize (31, std::vector<float> (4096, 0.f));
	auto big = load ();
	big->setParameter ("algo_t", 1);
	Result r = run (*big, wide);
	EXPECT_NEAR (r.gain, fast_db, 0.01);
	EXPECT_EQ (r.polarities.size (), 31u);
	EXPECT_EQ (r.corr.size (), 1u + 31u * 30u / 2u);
}

TEST (VampPolMax, RunsInTheStandardCommandLineHost)
{
	if (system ("command -v vamp-simple-host >/dev/null 2>&1") != 0) {
		GTEST_SKIP () << "vamp-simple-host is not installed";
	}

	// mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
	char dir[] = "/tmp/ostrune-test-XXXXXX";
	ASSERT_NE (mkdtemp (dir), nullptr);
	const std::string wav = std::string (dir) + "/two.wav";

	/* A stereo file whose right channel is the left one inverted. */
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels   = 2;
	// Float samples are stored without rounding to integers, which keeps the right channel an
	// exact scaled inverse of the left.
	info.format     = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* f      = sf_open (wav.c_str (), SFM_WRITE, &info);
	ASSERT_NE (f, nullptr);
	const auto x = noise (48000, 10);
	std::vector<float> inter (2 * x.size ());
	for (size_t i = 0; i < x.size (); ++i) {
		inter[2 * i]     = 0.5f * x[i];
		inter[2 * i + 1] = -0.25f * x[i];
	}
	sf_writef_float (f, inter.data (), x.size ());
	sf_close (f);

	// Returns an empty string if the command cannot be started, so the searches for expected text
	// then fail. The commands merge stderr into stdout, which puts the host's own errors into the
	// failure message.
	auto capture = [] (const std::string& cmd) {
		std::string out;
		FILE* p = popen (cmd.c_str (), "r");
		if (!p) {
			return out;
		}
		char buf[4096];
		size_t n;
		while ((n = fread (buf, 1, sizeof buf, p)) > 0) {
			out.append (buf, n);
		}
		pclose (p);
		return out;
	};
	const std::string env = std::string ("VAMP_PATH='") + OSTRUNE_VAMP_DIR + "' ";

	const std::string list = capture (env + "vamp-simple-host --list-outputs 2>&1");
	EXPECT_NE (list.find ("vamp:ostrune:polmax2:polarities"), std::string::npos) << list;
	EXPECT_NE (list.find ("vamp:ostrune:polmax2:gain"), std::string::npos) << list;
	EXPECT_NE (list.find ("vamp:ostrune:polmax2:corrmatrix"), std::string::npos) << list;

	const std::string pol = capture (env + "vamp-simple-host ostrune:polmax2:polarities '" + wav + "' 2>&1");
	// The left channel is the louder, so it keeps its polarity and the right one is inverted.
	EXPECT_NE (pol.find (" 1 -1"), std::string::npos) << pol;

	const std::string gain = capture (env + "vamp-simple-host ostrune:polmax2:gain '" + wav + "' 2>&1");
	/* |0.5 + 0.25| / |0.5 - 0.25| = 3 -> 9.54 dB */
	EXPECT_NE (gain.find ("9.54"), std::string::npos) << gain;

	// The file goes first, since rmdir removes only an empty directory.
	unlink (wav.c_str ());
	rmdir (dir);
}
