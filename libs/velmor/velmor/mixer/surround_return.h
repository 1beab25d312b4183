#pragma once

#include <atomic>
#include <vector>

#include "velmor/process/processor.h"

namespace VELMOR {

/* The surround master's measurement of its 7.1.4 bed (the surround sends' sum, which
 * the route's return has gathered): loudness after ITU-R BS.1770 (K-weighted, the
 * LFE left out, the side and rear speakers weighted by 1.41), momentary over the last
 * 400 ms and integrated with the absolute (-70 LUFS) and relative (-10 LU) gates since
 * the last reset, and the true peak from 4-times oversampling. Values at or below -90
 * mean "nothing measured". Passes the signal unchanged.
 *
 * The readings may be taken on any thread; `reset` too (the process thread starts
 * over at its next cycle). */
class SurroundReturn : public Processor
{
public:
	SurroundReturn (Session&);
	~SurroundReturn ();

	float momentary () const { return _momentary.load (std::memory_order_relaxed); }
	float integrated_loudness () const { return _integrated.load (std::memory_order_relaxed); }
	float max_dbtp () const { return _max_dbtp.load (std::memory_order_relaxed); }
	void reset () { _reset_pending.store (true, std::memory_order_release); }

	/* The renderer's inputs in use: the ten bed channels and one per channel of every
	 * surround send that is switched in (each would be an object). GUI thread. */
	uint32_t total_n_inputs () const;

	bool display_to_user () const override { return false; }
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	XMLNode& state () const override;

private:
	struct Biquad {
		double b0, b1, b2, a1, a2;
	};
	struct Channel {
		double s1[2], s2[2]; /* the two filters' states */
		float history[12];   /* for the oversampling */
		float weight;
	};
	void clear ();

	Biquad _shelf, _highpass;
	std::vector<Channel> _channels;
	float _phases[4][12];
	uint32_t _block_len = 4800;  /* 100 ms */
	uint32_t _in_block = 0;
	double _block_energy = 0;     /* this 100 ms so far */
	double _hops[4] = { 0, 0, 0, 0 };
	uint32_t _hop_index = 0;
	uint32_t _hops_filled = 0;
	static const int bins = 800;  /* 0.1 LU from -70 */
	std::vector<uint32_t> _bin_count;
	std::vector<double> _bin_energy;
	float _peak = 0;
	std::atomic<float> _momentary;
	std::atomic<float> _integrated;
	std::atomic<float> _max_dbtp;
	std::atomic<bool> _reset_pending { false };
};

} /* namespace VELMOR */
