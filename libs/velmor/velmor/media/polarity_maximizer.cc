/*
 * Searches for the set of channel inversions that gives a sum with the most energy. A run reads
 * the channels in blocks through per-channel filters and adds the products of each pair of
 * channels into a packed triangular matrix. The search then needs that matrix alone: the energy of
 * the sum for given signs is a signed total of its entries, so no audio is read twice. The raw
 * matrix and the frame count stay behind after the run, and calc_gain works from them, so it has
 * to follow a run and be given one entry per channel of that run.
 */
#include <algorithm>
#include <cmath>

#include "velmor/media/audio_playlist.h"
#include "velmor/media/polarity_maximizer.h"
#include "velmor/mixer/route.h"

using namespace VELMOR;

namespace {

/* a biquad of the usual cookbook forms, direct form I */
struct Biquad {
	// The defaults pass the input through unchanged (b0 is 1, the rest 0), so a filter that is
	// never set up does nothing.
	double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
	// The last two inputs and outputs. They carry over from block to block, so block edges leave
	// no step in the filtered signal.
	double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

	void highpass (double f, double q, double rate)
	{
		// The corner as an angle per sample; q divides below, so it must not be zero.
		const double w = 2 * M_PI * f / rate;
		const double alpha = std::sin (w) / (2 * q);
		const double c = std::cos (w);
		const double a0 = 1 + alpha;
		// All coefficients are divided by a0 here, which lets process leave a0 out.
		b0 = (1 + c) / 2 / a0;
		b1 = -(1 + c) / a0;
		b2 = (1 + c) / 2 / a0;
		a1 = -2 * c / a0;
		a2 = (1 - alpha) / a0;
	}

	void lowshelf (double f, double q, double db, double rate)
	{
		// The square root of the linear gain: +12 dB gives about 2, and the b terms bring in the
		// other factor so that the bass rises about fourfold.
		const double A = std::pow (10.0, db / 40.0);
		const double w = 2 * M_PI * f / rate;
		const double c = std::cos (w);
		const double alpha = std::sin (w) / (2 * q);
		const double sa = 2 * std::sqrt (A) * alpha;
		const double a0 = (A + 1) + (A - 1) * c + sa;
		b0 = A * ((A + 1) - (A - 1) * c + sa) / a0;
		b1 = 2 * A * ((A - 1) - (A + 1) * c) / a0;
		b2 = A * ((A + 1) - (A - 1) * c - sa) / a0;
		a1 = -2 * ((A - 1) + (A + 1) * c) / a0;
		a2 = ((A + 1) + (A - 1) * c - sa) / a0;
	}

	double process (double x)
	{
		const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
		// The older value is shifted first; the other way round x2 would receive the new input.
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return y;
	}
};

} // namespace

PolarityMaximizer::PolarityMaximizer (double sample_rate)
	: _rate (sample_rate)
	, _cancel (false)
	, _total (0)
	, _n (0)
	, _frames (0)
{
}

PolarityMaximizer::~PolarityMaximizer ()
{
}

double
PolarityMaximizer::at (std::vector<double> const& m, size_t i, size_t j) const
{
	// Only j <= i is stored, row after row: (2, 1) is at 2 * 3 / 2 + 1 = 4, and (1, 2) is looked
	// up at the same place.
	return j <= i ? m[i * (i + 1) / 2 + j] : m[j * (j + 1) / 2 + i];
}

// The energy of the sum of the channels with signs s. Each pair is counted twice, as in a squared
// sum: with own energies 4 and 4 and a cross product of -3, equal signs give 8 - 6 = 2 and
// opposite signs 8 + 6 = 14.
double
PolarityMaximizer::energy (std::vector<double> const& m, std::vector<int> const& s) const
{
	double e = 0;
	for (size_t i = 0; i < _n; ++i) {
		for (size_t j = 0; j < _n; ++j) {
			e += s[i] * s[j] * at (m, i, j);
		}
	}
	return e;
}

int
PolarityMaximizer::run (std::list<Src> const& srcs, std::list<TimelineRange> const& ranges)
{
	// Cleared first, so a run that returns -1 leaves an empty result.
	_result.clear ();
	std::vector<std::pair<std::shared_ptr<AudioPlaylist>, uint32_t>> channels;
	for (Src const& s : srcs) {
		// A track lacking its playlist or route adds no channels, and so no entries to the result.
		if (!s.playlist || !s.route) {
			continue;
		}
		const uint32_t n = s.route->n_inputs ().n_audio ();
		for (uint32_t c = 0; c < n; ++c) {
			channels.push_back (std::make_pair (s.playlist, c));
		}
	}
	_n = channels.size ();
	if (_n == 0) {
		return -1;
	}
	// One entry for each pair with j <= i: 3 channels need 6.
	_corr.assign (_n * (_n + 1) / 2, 0.0);
	_raw_corr.assign (_n * (_n + 1) / 2, 0.0);
	_frames = 0;
	std::vector<double> peak (_n, 0.0);
	std::vector<double> sumsq (_n, 0.0);

	std::vector<Biquad> hp (_n), ls (_n);
	for (size_t i = 0; i < _n; ++i) {
		// The floors keep the corner above 0 Hz and the divisor q above zero whatever the settings
		// hold.
		hp[i].highpass (std::max (1.f, settings.highpass_hz), std::max (0.1f, settings.highpass_q), _rate);
		if (settings.lowshelf_db != 0 && settings.lowshelf_hz > 0) {
			ls[i].lowshelf (settings.lowshelf_hz, std::max (0.1f, settings.lowshelf_q), settings.lowshelf_db, _rate);
		}
	}

	const samplecnt_t block = 4096;
	std::vector<std::vector<Sample>> buf (_n, std::vector<Sample> (block));
	std::vector<Sample> mixdown (block);
	std::vector<float> gain (block);
	std::vector<double> f (_n);
	samplecnt_t done = 0;
	const samplecnt_t share_total = _total > 0 ? _total : 0;

	for (TimelineRange const& r : ranges) {
		const samplepos_t start = r.start ().samples ();
		const samplepos_t end = r.end ().samples ();
		for (samplepos_t pos = start; pos < end; pos += block) {
			// A cancel is noticed between blocks, so up to 4096 frames are still worked through
			// after it.
			if (_cancel) {
				return -1;
			}
			const samplecnt_t cnt = std::min<samplecnt_t> (block, end - pos);
			for (size_t i = 0; i < _n; ++i) {
				// Whatever the read leaves unwritten then counts as silence and not as the
				// previous block's samples.
				std::fill (buf[i].begin (), buf[i].begin () + cnt, 0.f);
				channels[i].first->read (buf[i].data (), mixdown.data (), gain.data (), pos, cnt, channels[i].second);
			}
			for (samplecnt_t k = 0; k < cnt; ++k) {
				for (size_t i = 0; i < _n; ++i) {
					double x = hp[i].process (buf[i][k]);
					if (settings.lowshelf_db != 0 && settings.lowshelf_hz > 0) {
						x = ls[i].process (x);
					}
					f[i] = x;
					// Peak and sum of squares are taken after the filters, so levelling goes by
					// the same signal as the correlations.
					peak[i] = std::max (peak[i], std::fabs (x));
					sumsq[i] += x * x;
				}
				for (size_t i = 0; i < _n; ++i) {
					double* row = &_raw_corr[i * (i + 1) / 2];
					for (size_t j = 0; j <= i; ++j) {
						row[j] += f[i] * f[j];
					}
				}
			}
			_frames += cnt;
			done += cnt;
			/* progress of this run within all runs */
			if (share_total > 0) {
				const double base = settings.run * settings.progress_share;
				Progress ((samplecnt_t) (share_total * (base + settings.progress_share * done / (double) std::max<samplecnt_t> (1, end - start))), share_total);
			} else {
				Progress (done, done);
			}
		}
	}
	if (_frames == 0) {
		return -1;
	}

	/* levelling: channel i scaled by g[i] scales (i, j) by g[i] g[j] */
	std::vector<double> g (_n, 1.0);
	// A peak of 0.5 gives a gain of 2. A silent channel keeps 1, which avoids a division by zero.
	for (size_t i = 0; i < _n; ++i) {
		if (settings.mode == 1 && peak[i] > 0) {
			g[i] = 1.0 / peak[i];
		} else if (settings.mode == 2 && sumsq[i] > 0) {
			g[i] = 1.0 / std::sqrt (sumsq[i] / _frames);
		}
	}
	for (size_t i = 0; i < _n; ++i) {
		for (size_t j = 0; j <= i; ++j) {
			_corr[i * (i + 1) / 2 + j] = _raw_corr[i * (i + 1) / 2 + j] * g[i] * g[j];
		}
	}

	/* the signs: every assignment for a few channels (the last one fixed),
	 * else flips of single channels until none improves the sum */
	std::vector<int> best (_n, 1);
	// The signs flipped as a whole give the same energy, so the last channel stays at +1 and half
	// the assignments suffice: 3 channels need 4 trials, 16 need 32768.
	if (_n <= 16) {
		double best_e = -1;
		const uint64_t combos = 1ull << (_n - 1);
		std::vector<int> s (_n, 1);
		for (uint64_t m = 0; m < combos; ++m) {
			for (size_t i = 0; i + 1 < _n; ++i) {
				s[i] = (m >> i) & 1 ? -1 : 1;
			}
			s[_n - 1] = 1;
			const double e = energy (_corr, s);
			// The margin keeps rounding noise from replacing an earlier choice; on a tie the first
			// one found stays, beginning with nothing inverted.
			if (e > best_e + 1e-12) {
				best_e = e;
				best = s;
			}
		}
	} else {
		bool improved = true;
		double e = energy (_corr, best);
		// Each flip that is kept raises the energy by more than the margin, so the loop ends. It
		// can stop at a set that no single flip improves although a better one exists.
		while (improved) {
			improved = false;
			for (size_t i = 0; i < _n; ++i) {
				best[i] = -best[i];
				const double ne = energy (_corr, best);
				if (ne > e + 1e-12) {
					e = ne;
					improved = true;
				} else {
					best[i] = -best[i];
				}
			}
		}
	}
	/* mostly not inverted: the whole set flipped sounds the same */
	size_t inverted = std::count (best.begin (), best.end (), -1);
	// 3 of 4 inverted becomes 1 of 4; exactly half is left as it is.
	if (2 * inverted > _n) {
		for (int& v : best) {
			v = -v;
		}
	}
	for (int v : best) {
		_result.push_back (v < 0);
	}
	return 0;
}

float
PolarityMaximizer::calc_gain (std::vector<bool> const& pol) const
{
	if (_frames == 0 || pol.size () != _n) {
		return -200.f;
	}
	std::vector<int> s (_n);
	for (size_t i = 0; i < _n; ++i) {
		s[i] = pol[i] ? -1 : 1;
	}
	// The mean square of the sum, from the matrix before levelling but after the filters. Two
	// identical channels with a mean square of 0.25 give 1, hence 0 dB; with one of them inverted
	// they cancel and -200 is returned.
	const double e = energy (_raw_corr, s) / _frames;
	if (e <= 1e-20) {
		return -200.f;
	}
	return (float) (10.0 * std::log10 (e));
}
