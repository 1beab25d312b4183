#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "polarity_optimization.h"
#include "test_signals.h"

using namespace PolarityOptimization;

namespace {

using ostrune_test::noise;

/* A correlation gathered from explicit channel signals. */
CorrSimple gather (const std::vector<std::vector<float>>& ch)
{
	CorrSimple c;
	c.init (ch.size ());
	std::vector<const float*> ptrs;
	for (auto& x : ch) {
		ptrs.push_back (x.data ());
	}
	c.process (ch.empty () ? 0 : ch[0].size (), ptrs.data ());
	return c;
}

std::vector<float> scaled (const std::vector<float>& x, float g)
{
	std::vector<float> y (x);
	for (auto& s : y) {
		s *= g;
	}
	return y;
}

template <typename Search>
std::vector<int32_t> run_search (const Correlation::Algorithm& c)
{
	Search s;
	s.init (c);
	s.compute (c);
	return s.polarities ();
}

/* Energy of the channel sum computed directly from the signals. */
double sum_energy (const std::vector<std::vector<float>>& ch, const std::vector<int32_t>& s)
{
	double e = 0;
	for (size_t t = 0; t < ch[0].size (); ++t) {
		double v = 0;
		for (size_t i = 0; i < ch.size (); ++i) {
			v += s[i] * ch[i][t];
		}
		e += v * v;
	}
	return e;
}

} // namespace

TEST (Correlation, GathersPackedLowerTriangleAndPeaks)
{
	std::vector<std::vector<float>> ch = { { 1, 2, -3 }, { 0.5f, -1, 1 }, { 0, 0, 0.25f } };
	CorrSimple c = gather (ch);

	ASSERT_EQ (c.matrix ().size (), 6u);
	EXPECT_EQ (c.frames (), 3u);
	for (size_t i = 0; i < 3; ++i) {
		for (size_t j = 0; j < 3; ++j) {
			float want = 0;
			for (size_t t = 0; t < 3; ++t) {
				want += ch[i][t] * ch[j][t];
			}
			EXPECT_FLOAT_EQ (c.at (i, j), want) << i << "," << j;
		}
	}
	EXPECT_FLOAT_EQ (c.peaks ()[0], 3.f);
	EXPECT_FLOAT_EQ (c.peaks ()[1], 1.f);
	EXPECT_FLOAT_EQ (c.peaks ()[2], 0.25f);

	/* Blocks accumulate: a second identical block doubles every sum. */
	std::vector<const float*> ptrs = { ch[0].data (), ch[1].data (), ch[2].data () };
	c.process (3, ptrs.data ());
	EXPECT_FLOAT_EQ (c.at (0, 0), 28.f);
	EXPECT_EQ (c.frames (), 6u);

	/* A zero-length block changes nothing. */
	c.process (0, ptrs.data ());
	EXPECT_EQ (c.frames (), 6u);
	EXPECT_FLOAT_EQ (c.at (0, 0), 28.f);

	/* init starts a new run from zero. */
	c.init (3);
	EXPECT_EQ (c.frames (), 0u);
	for (float v : c.matrix ()) {
		EXPECT_EQ (v, 0.f);
	}
	for (float v : c.peaks ()) {
		EXPECT_EQ (v, 0.f);
	}
}

TEST (Correlation, NormalisationLevelsChannelsAndSparesSilentOnes)
{
	const auto x = noise (4096, 1);
	std::vector<std::vector<float>> ch = { scaled (x, 0.1f), scaled (x, 0.8f), std::vector<float> (4096, 0.f) };

	CorrSimple peak = gather (ch);
	peak.normalize (1);
	EXPECT_NEAR (peak.peaks ()[0], 1.f, 1e-6);
	EXPECT_NEAR (peak.peaks ()[1], 1.f, 1e-6);
	EXPECT_EQ (peak.peaks ()[2], 0.f); /* gain 1 for a silent channel */
	EXPECT_NEAR (peak.at (0, 0), peak.at (1, 1), 1e-3 * peak.at (1, 1));
	EXPECT_EQ (peak.at (2, 2), 0.f);

	CorrSimple rms = gather (ch);
	rms.normalize (2);
	EXPECT_NEAR (rms.rms (0), 1.f, 1e-4);
	EXPECT_NEAR (rms.rms (1), 1.f, 1e-4);
	EXPECT_EQ (rms.at (2, 2), 0.f);

	CorrSimple none = gather (ch);
	const std::vector<float> before = none.matrix ();
	none.normalize (0);
	EXPECT_EQ (none.matrix (), before);

	/* Nothing gathered: normalising must not divide by the zero frame count. */
	CorrSimple empty;
	empty.init (2);
	empty.normalize (2);
	for (float v : empty.matrix ()) {
		EXPECT_EQ (v, 0.f);
	}
}

TEST (Energy, MatchesTheSumOfTheFullMatrixAndIsSignSymmetric)
{
	std::vector<std::vector<float>> ch = { noise (512, 2), noise (512, 3), noise (512, 4), noise (512, 5) };
	CorrSimple c = gather (ch);

	float full = 0;
	for (size_t i = 0; i < 4; ++i) {
		for (size_t j = 0; j < 4; ++j) {
			full += c.at (i, j);
		}
	}
	const int32_t plus[4] = { 1, 1, 1, 1 };
	EXPECT_NEAR (energy (c, plus), full, 1e-3 * std::fabs (full));

	const int32_t s[4]  = { 1, -1, -1, 1 };
	const int32_t ns[4] = { -1, 1, 1, -1 };
	EXPECT_FLOAT_EQ (energy (c, s), energy (c, ns));
	EXPECT_NEAR (energy (c, s), sum_energy (ch, { 1, -1, -1, 1 }), 1e-3 * energy (c, s));

	CorrSimple none;
	EXPECT_EQ (energy (none, nullptr), 0.f);
}

TEST (Searches, OneChannel)
{
	CorrSimple c = gather ({ noise (64, 6) });
	EXPECT_EQ (run_search<FlipSimple> (c), std::vector<int32_t> ({ 1 }));
	EXPECT_EQ (run_search<FlipFast> (c), std::vector<int32_t> ({ 1 }));
	std::vector<float> flat;
	flattenMatrix (c, flat);
	ASSERT_EQ (flat.size (), 1u);
	EXPECT_FLOAT_EQ (flat[0], 0.5f * c.at (0, 0));
}

TEST (Searches, TwoChannelsInOppositePolarity)
{
	const auto x = noise (1024, 7);
	CorrSimple c = gather ({ x, scaled (x, -0.5f) });
	ASSERT_LT (c.at (1, 0), 0.f);

	EXPECT_EQ (run_search<FlipFast> (c), std::vector<int32_t> ({ 1, -1 }));
	const auto full = run_search<FlipSimple> (c);
	EXPECT_EQ (full, std::vector<int32_t> ({ -1, 1 }));

	/* Orientation makes the louder first channel positive. */
	std::vector<float> p = { float (full[0]), float (full[1]) };
	std::vector<float> peak = { c.peaks ()[0], c.peaks ()[1] };
	std::vector<float> rms = { c.rms (0), c.rms (1) };
	orientSigns (p.data (), 2, peak.data (), rms.data ());
	EXPECT_EQ (p, std::vector<float> ({ 1.f, -1.f }));
}

TEST (Searches, SilenceAndUncorrelatedChannelsInvertNothing)
{
	/* Four silent channels. */
	CorrSimple silent;
	silent.init (4);
	EXPECT_EQ (run_search<FlipSimple> (silent), std::vector<int32_t> ({ 1, 1, 1, 1 }));
	EXPECT_EQ (run_search<FlipFast> (silent), std::vector<int32_t> ({ 1, 1, 1, 1 }));

	/* Channel 2 silent, channels 0 and 1 positively correlated. */
	const auto x = noise (1024, 8);
	CorrSimple c = gather ({ x, scaled (x, 0.3f), std::vector<float> (1024, 0.f) });
	EXPECT_EQ (run_search<FlipFast> (c), std::vector<int32_t> ({ 1, 1, 1 }));
	EXPECT_EQ (run_search<FlipSimple> (c), std::vector<int32_t> ({ 1, 1, 1 }));
}

TEST (Searches, RecoverKnownSignsFromOneSource)
{
	/* Channels made from one signal with known signs and scale factors: both
	 * searches must find those signs (up to the overall sign) for every size
	 * up to where the exhaustive search stays quick. */
	const auto x = noise (2048, 9);
	std::mt19937 rng (10);
	std::uniform_real_distribution<float> gain (0.1f, 2.f);
	for (size_t n = 2; n <= 12; ++n) {
		std::vector<int32_t> signs (n);
		std::vector<std::vector<float>> ch;
		for (size_t i = 0; i < n; ++i) {
			signs[i] = (rng () & 1) ? 1 : -1;
			ch.push_back (scaled (x, signs[i] * gain (rng)));
		}
		CorrSimple c = gather (ch);

		for (const auto& got : { run_search<FlipSimple> (c), run_search<FlipFast> (c) }) {
			const int32_t flip = got[0] * signs[0];
			for (size_t i = 0; i < n; ++i) {
				EXPECT_EQ (got[i], flip * signs[i]) << "n=" << n << " channel " << i;
			}
		}
	}
}

TEST (Searches, ExhaustiveNeverLosesToGreedy)
{
	/* Mixtures of a few independent sources: the exhaustive result is the true
	 * maximum, so the greedy one can only match or fall short of it; and on
	 * some mixtures it does fall short, which makes the choice observable. */
	std::mt19937 rng (11);
	std::uniform_real_distribution<float> coef (-1.f, 1.f);
	const std::vector<std::vector<float>> src = { noise (1024, 12), noise (1024, 13), noise (1024, 14) };
	int greedy_short = 0;
	for (int trial = 0; trial < 200; ++trial) {
		const size_t n = 5;
		std::vector<std::vector<float>> ch (n, std::vector<float> (1024, 0.f));
		for (size_t i = 0; i < n; ++i) {
			for (const auto& s : src) {
				const float k = coef (rng);
				for (size_t t = 0; t < 1024; ++t) {
					ch[i][t] += k * s[t];
				}
			}
		}
		CorrSimple c = gather (ch);
		const auto full   = run_search<FlipSimple> (c);
		const auto greedy = run_search<FlipFast> (c);
		const float ef = energy (c, full.data ());
		const float eg = energy (c, greedy.data ());
		EXPECT_GE (ef, eg * (1.f - 1e-5f));
		if (ef > eg * (1.f + 1e-3f)) {
			++greedy_short;
		}
	}
	EXPECT_GT (greedy_short, 0);
}

TEST (OrientSigns, Cases)
{
	struct Case {
		std::vector<float> p, peak, rms, want;
	};
	const Case cases[] = {
		{ { -1, -1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } },
		{ { 1, 1, -1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } },
		/* sum 0: loudest rms decides */
		{ { 1, -1 }, { 1, 1 }, { 0.2f, 0.7f }, { -1, 1 } },
		/* equal rms: greater peak decides */
		{ { 1, -1 }, { 0.5f, 0.9f }, { 0.3f, 0.3f }, { -1, 1 } },
		/* full tie: the lowest index */
		{ { -1, 1 }, { 0.5f, 0.5f }, { 0.3f, 0.3f }, { 1, -1 } },
	};
	for (const auto& c : cases) {
		auto p = c.p;
		orientSigns (p.data (), p.size (), c.peak.data (), c.rms.data ());
		EXPECT_EQ (p, c.want);
	}
	orientSigns (nullptr, 0, nullptr, nullptr); /* no channels: nothing to touch */
}

TEST (FlattenMatrix, HalfTraceThenLowerTriangleByRows)
{
	std::vector<std::vector<float>> ch = { noise (256, 15), noise (256, 16), noise (256, 17), noise (256, 18) };
	CorrSimple c = gather (ch);
	std::vector<float> flat = { 42.f };
	flattenMatrix (c, flat);
	ASSERT_EQ (flat.size (), 1u + 1u + 6u); /* appends to what is there */
	EXPECT_EQ (flat[0], 42.f);
	EXPECT_FLOAT_EQ (flat[1], 0.5f * (c.at (0, 0) + c.at (1, 1) + c.at (2, 2) + c.at (3, 3)));
	const float want[] = { c.at (1, 0), c.at (2, 0), c.at (2, 1), c.at (3, 0), c.at (3, 1), c.at (3, 2) };
	for (size_t k = 0; k < 6; ++k) {
		EXPECT_EQ (flat[2 + k], want[k]);
	}
}
