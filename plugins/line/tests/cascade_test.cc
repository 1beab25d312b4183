// The block cascade against the stages' own sample steps.
#include "dsp/cascade.h"
#include "dsp/avx_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace line_dsp;

namespace {

const double FS = 48000.0;

// Stage i of a varied chain: bells, shelves and low/high-passes.
void make_stage(FilterStage& st, int i)
{
	const int types[] = {STAGE_BELL, STAGE_LOW_SHELF, STAGE_HP12, STAGE_HIGH_SHELF, STAGE_LP12, STAGE_NOTCH};
	const int type = types[i % 6];
	st.init(type, (i % 5) * 3.0 - 6.0, 80.0 * std::pow(1.6, i % 12), 0.7 + 0.2 * (i % 4),
	        type == STAGE_LP12 || type == STAGE_HP12 ? -1.41213562 : 1.41213562, 1.0 / FS);
	st.design_bilinear();
	st.wet = 0.25 + 0.05 * (i % 10);
	st.dry = 1.0 - st.wet;
}

std::vector<float> noise(size_t n, unsigned seed)
{
	std::vector<float> x(n);
	for (size_t i = 0; i < n; ++i) {
		seed = seed * 1664525u + 1013904223u;
		x[i] = (float)((double)(seed >> 8) / 16777216.0 - 0.5);
	}
	return x;
}

} // namespace

// Any number of stages (groups of eight, four and the rest), one or two
// channels, with and without the cross-fade, over blocks that continue one
// another: the same samples as each stage's own step, to the bit.
TEST(Cascade, SameSamplesAsTheStagesOwnSteps)
{
	for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 31})
		for (bool stereo : {false, true})
			for (bool fade : {false, true}) {
				SCOPED_TRACE(::testing::Message() << count << " stages" << (stereo ? " stereo" : " mono")
				                                  << (fade ? " fade" : ""));
				std::vector<FilterStage> a(count), b(count);
				for (int i = 0; i < count; ++i) {
					make_stage(a[i], i);
					make_stage(b[i], i);
				}
				std::vector<FilterStage*> chain(count);
				for (int i = 0; i < count; ++i)
					chain[i] = &a[i];
				std::vector<float> l = noise(700, 1), r = noise(700, 2), l2 = l, r2 = r;
				for (uint32_t at : {0u, 64u, 65u, 300u}) {
					const uint32_t n = at == 300 ? 400 : (at == 64 ? 1 : (at == 0 ? 64 : 235));
					run_cascade(chain.data(), count, fade, l.data() + at, stereo ? r.data() + at : nullptr, n);
				}
				for (size_t k = 0; k < l2.size(); ++k)
					for (int i = 0; i < count; ++i) {
						l2[k] = fade ? b[i].process(l2[k], 0) : b[i].filter(l2[k], 0);
						if (stereo)
							r2[k] = fade ? b[i].process(r2[k], 1) : b[i].filter(r2[k], 1);
					}
				ASSERT_EQ(l, l2);
				if (stereo) {
					ASSERT_EQ(r, r2);
				}
			}
}

// Stages that give back their input are left out: a flat bell and a
// switched-off stage at rest change nothing and keep no memory, and a stage
// that changes the signal is never left out.
TEST(Cascade, StagesThatPassTheirInputAreLeftOut)
{
	struct Case {
		int type;
		double gain, wet, dry;
		bool fade, left_out;
	};
	const Case CASES[] = {
		{STAGE_BELL, 0.0, 1.0, 0.0, false, true},     // flat coefficients
		{STAGE_BELL, 0.0, 0.6, 0.4, true, true},      // flat, fade adding up to one
		{STAGE_BELL, 6.0, 1e-12, 1.0, true, true},    // switched off, at rest
		{STAGE_BELL, 6.0, 1e-12, 1.0, false, false},  // the same without the fade filters
		{STAGE_BELL, 6.0, 0.01, 0.99, true, false},   // still fading out
		{STAGE_FLAT, 0.0, 1.0, 0.0, false, true},
		{STAGE_LP12, 0.0, 1.0, 0.0, false, false},
	};
	for (const Case& c : CASES) {
		SCOPED_TRACE(::testing::Message() << "type " << c.type << " gain " << c.gain << " wet " << c.wet);
		FilterStage st;
		st.init(c.type, c.gain, 1000.0, 1.0, c.type == STAGE_LP12 ? -1.41213562 : 1.41213562, 1.0 / FS);
		st.design_bilinear();
		st.wet = c.wet;
		st.dry = c.dry;
		EXPECT_EQ(passes_unchanged(st, c.fade), c.left_out);
		st.s[0][0] = 0.125;   // memory from earlier audio
		std::vector<float> x = noise(256, 3), y = x;
		FilterStage* chain[1] = {&st};
		run_cascade(chain, 1, c.fade, y.data(), nullptr, (uint32_t)y.size());
		if (c.left_out) {
			EXPECT_EQ(x, y);
			EXPECT_EQ(st.s[0][0], 0.0);
		} else
			EXPECT_NE(x, y);
	}
}

// Cross-fades come to rest with wet at one and dry a trace above nothing
// (the EQ's glide leaves 5e-19): such stages run without the fade, and give
// what their own faded steps give to within a rounding of the last bit; one
// stage still fading keeps the whole chain on its steps, to the bit.
TEST(Cascade, StagesWhoseFadesRestRunWithoutThem)
{
	for (bool one_fading : {false, true})
		for (int count : {1, 4, 9, 16})
			for (bool stereo : {false, true}) {
				SCOPED_TRACE(::testing::Message() << count << " stages" << (stereo ? " stereo" : " mono")
				                                  << (one_fading ? ", one fading" : ""));
				std::vector<FilterStage> a(count), b(count);
				for (int i = 0; i < count; ++i)
					for (FilterStage* st : {&a[i], &b[i]}) {
						make_stage(*st, i);
						st->wet = 1.0;
						st->dry = 5e-19;
						if (one_fading && i == count / 2) {
							st->wet = 0.9;
							st->dry = 0.1;
						}
					}
				std::vector<FilterStage*> chain(count);
				for (int i = 0; i < count; ++i)
					chain[i] = &a[i];
				std::vector<float> l = noise(600, 4), r = noise(600, 5), l2 = l, r2 = r;
				run_cascade(chain.data(), count, true, l.data(), stereo ? r.data() : nullptr, 600);
				for (size_t k = 0; k < l2.size(); ++k)
					for (int i = 0; i < count; ++i) {
						l2[k] = b[i].process(l2[k], 0);
						if (stereo)
							r2[k] = b[i].process(r2[k], 1);
					}
				for (size_t k = 0; k < l.size(); ++k) {
					const float tol_l = one_fading ? 0.0f : std::fabs(l2[k]) * 1.2e-7f,
					            tol_r = one_fading ? 0.0f : std::fabs(r2[k]) * 1.2e-7f;
					ASSERT_LE(std::fabs(l[k] - l2[k]), tol_l) << "sample " << k;
					if (stereo) {
						ASSERT_LE(std::fabs(r[k] - r2[k]), tol_r) << "sample " << k;
					}
				}
			}
}

// The runs with LINE_NO_AVX set go through the plain loops, the others
// through the AVX ones where the processor has AVX.
TEST(Cascade, PlainLoopsWhenAskedFor)
{
	const char* off = std::getenv("LINE_NO_AVX");
	const bool plain = off && *off && std::strcmp(off, "0") != 0;
	EXPECT_EQ(line_dsp::avx_loops(), !plain && __builtin_cpu_supports("avx"));
	EXPECT_FALSE(plain && line_dsp::avx512_loops());
}
