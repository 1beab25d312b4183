#pragma once

#include <cstdint>
#include <vector>

typedef struct fftwf_plan_s* fftwf_plan;

namespace VELMOR {
namespace DSP {

/* A live spectrum of one channel on a perceptual frequency scale: 513
 * bands from the lowest audible frequencies up to (nearly) half the sample
 * rate, spaced by the chosen warp, each holding a level that rises at once
 * and falls back at the chosen speed.
 *
 * The caller writes its samples straight into the input buffer, a ring of
 * FFT size samples, at its own write position (advanced by the count it
 * hands to `process`, modulo the FFT size); `process (n)` then takes the
 * newest n samples in and analyses the last FFT size samples (Hann window).
 *
 * Not thread-safe: one thread (the GUI's) writes, processes and reads. */
class PerceptualAnalyzer
{
public:
	enum ProcessMode {
		ProcessFull = 0, /* analyse the newest input */
		ProcessSilence = 1, /* as if the newest n samples were silent */
	};

	/* how fast a band falls back after its level dropped */
	enum Speed {
		Rapid = 0,
		Fast = 1,
		Moderate = 2,
		Slow = 3,
		Noise = 4, /* long-term average, for noise measurements */
	};

	/* how the bands are spread over the frequencies */
	enum Warp {
		Bark = 0, /* equal steps of the Bark scale */
		Medium = 1,
		High = 2, /* nearly logarithmic: the most bands in the low range */
	};

	static const uint32_t n_bins = 513;

	/* fft_size: a power of two, at least 1024 */
	PerceptualAnalyzer (double sample_rate, int fft_size = 8192);
	~PerceptualAnalyzer ();

	PerceptualAnalyzer (PerceptualAnalyzer const&) = delete;
	PerceptualAnalyzer& operator= (PerceptualAnalyzer const&) = delete;

	/* the names the state files use for Speed and Warp */
	static void register_enums ();

	/* the ring the caller writes into (fft_size samples, owned by the analyser) */
	float* input_buffer () { return _ipdata; }
	int fft_size () const { return _fft_size; }
	double sample_rate () const { return _rate; }

	void process (int n, ProcessMode mode = ProcessFull);
	/* silence in the input, every band at its floor */
	void reset ();

	/* true once a `process` call produced a new spectrum; cleared by the next call */
	bool new_output () const { return _new_output; }

	/* the fall-back speed and the band spread; a new spread makes the bands again */
	void set_speed (Speed);
	void set_wfact (Warp);
	Speed speed () const { return _speed; }
	Warp warp () const { return _warp; }

	/* centre frequency of a band, in Hz (0 .. n_bins - 1; other indices read as the last) */
	float freq_at_bin (uint32_t bin) const;
	/* level of a band in dB for a signal scaled by gain: with band_power true
	 * the power of the band (a sine of amplitude 1 reads -3 dB in the band it
	 * falls in), otherwise its power per Hz */
	float power_at_bin (uint32_t bin, float gain = 1.f, bool band_power = true) const;

private:
	void make_bands ();
	float fall_per_second () const;

	double _rate;
	int _fft_size;
	Speed _speed;
	Warp _warp;
	bool _new_output;
	uint32_t _ipoff;

	float* _ipdata;  /* the caller's ring */
	float* _fftin;   /* windowed input */
	float* _fftout;  /* half-complex result */
	fftwf_plan _plan;
	std::vector<float> _window;
	std::vector<float> _power;  /* per FFT bin, this spectrum */

	struct Band {
		float freq;
		float lo;        /* edges in Hz */
		float hi;
		uint32_t first;  /* FFT bins whose centres fall inside */
		uint32_t last;   /* one past; first == last: interpolate at freq */
		float width;     /* in Hz */
	};
	std::vector<Band> _bands;
	std::vector<float> _level;  /* smoothed band powers */
	float _norm;
};

} // namespace DSP
} // namespace VELMOR
