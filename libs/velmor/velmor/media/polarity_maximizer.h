#pragma once

/* Which audio channels of a set of tracks to invert so that their sum is
 * loudest: the channels of the tracks' playlists over time ranges are
 * filtered (a high-pass, optionally a low shelf that weighs the bass), their
 * levels evened out as the mode asks, their correlations gathered, and the
 * sign of every channel chosen to maximise the energy of the sum. Runs on
 * the calling thread; progress is announced on it. */

#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

namespace VELMOR {

class AudioPlaylist;
class Route;

class PolarityMaximizer
{
public:
	/* One track: its playlist and its route (whose input ports are the
	 * channels analysed). */
	struct Src {
		Src (std::shared_ptr<AudioPlaylist> p, std::shared_ptr<Route> r) : playlist (p), route (r) {}
		std::shared_ptr<AudioPlaylist> playlist;
		std::shared_ptr<Route> route;
	};

	/* How one run analyses, in this order. */
	struct Settings {
		/* the share of the whole progress one run takes, and which run this
		 * is (progress goes from run × share to (run + 1) × share) */
		float progress_share = 1.f;
		int run = 0;
		/* high-pass (DC and rumble) frequency in Hz and its Q */
		float highpass_hz = 10.f;
		float highpass_q = 0.7f;
		/* low shelf weighing the bass: frequency in Hz, Q, gain in dB (0 dB: none) */
		float lowshelf_hz = 0.f;
		float lowshelf_q = 0.7f;
		float lowshelf_db = 0.f;
		/* how the channels are levelled before the search: 0 not, 1 by peak, 2 by RMS */
		int mode = 0;
	};

	explicit PolarityMaximizer (double sample_rate);
	~PolarityMaximizer ();

	Settings settings;

	/* 0 on success; -1 when cancelled or when nothing could be read. The
	 * result has one entry per analysed channel, true where it should be
	 * inverted. */
	int run (std::list<Src> const&, std::list<TimelineRange> const&);
	std::vector<bool> const& result () const { return _result; }

	/* The RMS level (dBFS) of the sum of the channels of the last run with
	 * the polarities given (true: inverted); -200 for an empty or wrong
	 * sized set. */
	float calc_gain (std::vector<bool> const&) const;

	void cancel () { _cancel = true; }
	bool canceled () const { return _cancel.load (); }
	void set_total_samples (samplecnt_t n) { _total = n; }

	/* (done, total) samples */
	ZELT::Signal<void (samplecnt_t, samplecnt_t)> Progress;

private:
	double _rate;
	std::atomic<bool> _cancel;
	samplecnt_t _total;
	size_t _n;
	/* packed lower triangle of the channels' cross products, and frames */
	std::vector<double> _corr;
	std::vector<double> _raw_corr;
	samplecnt_t _frames;
	std::vector<bool> _result;

	double at (std::vector<double> const& m, size_t i, size_t j) const;
	double energy (std::vector<double> const& m, std::vector<int> const& s) const;
};

} /* namespace VELMOR */
