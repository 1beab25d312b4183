// A chain of filter stages run over a block at once, the way every
// processor of the line that cascades stages should run them.
//
// Stages that leave the signal as it is (flat coefficients, or switched off
// with their cross-fade at rest) are left out, so they cost nothing. The
// others run in groups, each stage a sample behind the one before it: the
// recurrences are independent, which lets the processor overlap them
// instead of waiting on one stage's result before it starts the next. The
// two channels of a stereo block run side by side in one register pair; a
// stereo chain runs in groups of up to sixteen whose steps at which every
// stage works run two stages at a time in four lanes (in AVX registers where
// the processor has them), an odd last stage paired with one that gives
// back its input exactly.
// The arithmetic of each stage is the stage's own (FilterStage::process or
// FilterStage::filter), sample for sample, but for one thing: when every
// stage's cross-fade is at rest (wet within 1e-12 of one, dry within 1e-12
// of nothing) the stages run without it, their output the filtered value
// that the fade would give back to within a rounding.
#pragma once

#include "dsp/filter_stage.h"

#include <cstdint>

namespace line_dsp {

// FADE: each stage's output is its wet/dry cross-fade (FilterStage::process);
// without, the raw filtered value (FilterStage::filter). r is null for one
// channel. Runs in place on l (and r); at most MAX_CASCADE stages that do
// work (stages past that are not run). Host's audio thread: the list of
// working stages is on the stack, nothing allocates or locks. n may be 0.
// The stages' coefficients are read once for the whole stretch, so an
// owner that changes them mid-block runs the cascade per stretch (see
// update_stages_after_pending).
enum { MAX_CASCADE = 256 };
void run_cascade(FilterStage* const* stages, int count, bool fade, float* l, float* r, uint32_t n);

// The same for an array of stages in their order.
template <int N>
void run_cascade(FilterStage (&stages)[N], bool fade, float* l, float* r, uint32_t n)
{
	FilterStage* list[N];
	for (int i = 0; i < N; ++i)
		list[i] = &stages[i];
	run_cascade(list, N, fade, l, r, n);
}

// True when the stage, run with (fade) or without its cross-fade, would
// give back its input (to within single-precision rounding).
bool passes_unchanged(const FilterStage& st, bool fade);

} // namespace line_dsp
