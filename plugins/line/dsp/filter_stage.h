// Second-order filter stage shared by the line's processors: smoothed
// parameters, an on/off cross-fade, two channels of state and the
// matched and bilinear coefficient designs.
#pragma once

namespace line_dsp {

// The response a stage is designed for (FilterStage::type). The numbers
// are the values of the processors' filter-type ports, so they stay.
enum StageType {
	STAGE_FLAT = 0,
	STAGE_LP6 = 1,
	STAGE_HP6 = 2,
	STAGE_LP12 = 3,
	STAGE_HP12 = 4,
	STAGE_LOW_SHELF = 5,
	STAGE_HIGH_SHELF = 6,
	STAGE_LOW_SHELF_ZERO = 7,
	STAGE_HIGH_SHELF_ZERO = 8,
	STAGE_BELL = 9,
	STAGE_BAND_PASS = 10,
	STAGE_SYM_LOW_SHELF = 11,
	STAGE_NOTCH = 12,
};

// One second-order section as a member of a processor record (plain data,
// usable zero-filled until init). Everything past init runs on the
// host's audio thread and is real-time safe: the designs use only maths
// functions, nothing allocates or locks. The owner writes the targets
// (gain in dB, frequency in Hz, Q) and the cross-fade, then calls design()
// or design_bilinear() at its own update rate (every 64 to 256 samples as
// a rule); each call moves the smoothed
// values 5 % of the way to their targets, so how fast a setting glides
// depends on how often the owner designs. A target that is not finite is
// not followed; a design whose coefficients come out not finite is
// replaced by a pass-through (b0 = 1).
struct FilterStage {
	double gain, freq, q;          // smoothed values used by the designs
	double target_gain, target_freq, target_q;   // written by the owner
	int type;
	double damping;                // the pole term m of the 12 dB/oct and shelf designs (sqrt 2: flattest)
	double period;                 // 1 / sample rate
	double wet, dry;               // the owner's cross-fade, filtered and input shares (init: 1 and 0)
	double s[2][2];                // two state variables per channel
	double b0, b1, b2, a1, a2;
	// What the coefficients were last designed from (settings after the
	// glide, and the coefficients that design gave): a design of the same
	// settings is not done again. designed_by: 0 none, 1 matched, 2 bilinear.
	int designed_by;
	double designed_gain, designed_freq, designed_q, designed_damping, designed_period;
	int designed_type;
	double designed_b[5];

	// A clean start: targets and smoothed values equal, memory and
	// coefficients zero (a stage never designed outputs silence when wet),
	// fully wet. Called from the processor's init or activate.
	void init(int type, double gain, double freq, double q, double damping, double period);
	// Silences the stage's memory (both channels); parameters and
	// coefficients stay.
	void clear() { s[0][0] = s[0][1] = s[1][0] = s[1][1] = 0.0; }
	// One glide step, then new coefficients. design(): matched designs for
	// types 1, 3, 4, 9 and 10 (responses that keep their shape near Nyquist),
	// bilinear for the rest; the 12 dB/oct types set q to 0.7071 themselves.
	// design_bilinear(): the bilinear design of every type.
	void design();
	void design_bilinear();

	// One sample of channel ch (0 or 1), with the wet/dry cross-fade.
	inline float process(float x, int ch)
	{
		double* st = s[ch];
		float y = (float)(b0 * x + st[0]);
		st[0] = st[1] + b1 * x + a1 * y;
		st[1] = b2 * x + a2 * y;
		return (float)(wet * y + dry * x);
	}
	// As process, but a stage faded out (wet below 1e-7) gives back its
	// input at no cost and forgets its memory, so it fades in again from
	// rest. For stages whose fade moves sample by sample.
	inline float process_unless_idle(float x, int ch)
	{
		if (wet < 1e-7 && dry > 1.0 - 1e-7) {
			s[ch][0] = s[ch][1] = 0.0;
			return x;
		}
		return process(x, ch);
	}
	// One sample without the cross-fade (the raw filtered value).
	inline float filter(float x, int ch)
	{
		double* st = s[ch];
		float y = (float)(b0 * x + st[0]);
		st[0] = st[1] + b1 * x + a1 * y;
		st[1] = b2 * x + a2 * y;
		return y;
	}

	// The frequency the designs use: the smoothed one held between
	// MIN_FREQ and NYQUIST_SHARE of the sample rate, so no design ever sits
	// at or above Nyquist whatever the owner asks for.
	double design_freq() const;

	static constexpr double MIN_FREQ = 1.0;
	static constexpr double NYQUIST_SHARE = 0.49;
	static constexpr double MIN_Q = 0.001;
	// The lowest corner a shelf's pole or zero term may reach (types 5 to
	// 8), in Hz at whatever rate the stage runs: below every frequency
	// control of the line, so a shelf set within its range is never bent.
	static constexpr double SHELF_MIN_FREQ = 15.0;

private:
	bool same_design(int by) const;
	void keep_design(int by);
	void smooth();
	void design_matched();
	void compute_bilinear();
	void compute_bilinear_unchecked();
};

// Clears every stage of an array (see FilterStage::clear).
template <int N>
void clear_stages(FilterStage (&stages)[N])
{
	for (FilterStage& st : stages)
		st.clear();
}

// What a run reads of a stage besides its memory: its coefficients and its
// cross-fade.
// Plain data, copied by value on the audio thread.
struct StageCoefficients {
	double b0, b1, b2, a1, a2, wet, dry;
	static StageCoefficients of(const FilterStage& st) { return {st.b0, st.b1, st.b2, st.a1, st.a2, st.wet, st.dry}; }
	void give(FilterStage& st) const
	{
		st.b0 = b0;
		st.b1 = b1;
		st.b2 = b2;
		st.a1 = a1;
		st.a2 = a2;
		st.wet = wet;
		st.dry = dry;
	}
	bool operator!=(const StageCoefficients& o) const
	{
		return b0 != o.b0 || b1 != o.b1 || b2 != o.b2 || a1 != o.a1 || a2 != o.a2 || wet != o.wet || dry != o.dry;
	}
};

// An update of stages whose samples run later, some at a time: runs
// update(); when it changed what the stages run with and samples are
// pending, runs them first (run_pending()) with the stages as they were.
// This lets a processor gather samples and filter them in a stretch (see
// run_cascade) and still hear each new setting from the sample it came at.
// No allocation (the copies are on the stack): audio thread.
template <int N, class Update, class RunPending>
void update_stages_after_pending(FilterStage (&stages)[N], bool pending, Update&& update, RunPending&& run_pending)
{
	StageCoefficients before[N];
	for (int k = 0; k < N; ++k)
		before[k] = StageCoefficients::of(stages[k]);
	update();
	StageCoefficients after[N];
	bool changed = false;
	for (int k = 0; k < N; ++k) {
		after[k] = StageCoefficients::of(stages[k]);
		changed = changed || after[k] != before[k];
	}
	if (changed && pending) {
		for (int k = 0; k < N; ++k)
			before[k].give(stages[k]);
		run_pending();
		for (int k = 0; k < N; ++k)
			after[k].give(stages[k]);
	}
}

// Magnitude of the stage's current coefficients at frequency f (Hz) for
// sample rate fs, as a linear factor. Used by tests and displays.
double stage_magnitude(const FilterStage& st, double f, double fs);

// Approximate base-2 logarithm from the bit pattern of a float: the
// detectors' level in octaves of energy, cheap enough for every sample.
// Meant for positive finite values.
float approx_log2(float v);

} // namespace line_dsp
