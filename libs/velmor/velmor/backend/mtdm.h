#pragma once

#include <cstdint>
#include "velmor/util/types.h"

namespace VELMOR {

/* Round-trip delay measurement with a set of tones: the phases of the
 * returning tones, each period twice the last, give the delay sample-exact
 * (and a polarity inversion). */
class MTDM
{
public:
	/* tones fitted to the rate; process thread for process, any thread for the results */
	MTDM (int sample_rate);

	/* Fill out with the test signal and read what came back in in. */
	int process (size_t len, float const* in, float* out);
	/* Work out the delay from what was heard; 0 on success, -1 when the signal
	 * is too weak or inconsistent. */
	int resolve ();
	/* inv: the signal came back inverted; del: the delay in samples; err: how far the
	 * tones disagree (large: not to be trusted) */
	void invert () { _inv ^= 1; }
	int inv () const { return _inv; }
	double del () const { return _del; }
	double err () const { return _err; }
	/* The largest level heard since the last call (resets it). */
	float get_peak ()
	{
		const float p = _peak;
		_peak = 0;
		return p;
	}

	static const int ntones = 10;

private:
	double _del;
	double _err;
	float _wlp;
	int _cnt;
	int _inv;
	float _peak;
	int _rate;
	struct Tone {
		uint32_t period;
		double i, q;
	} _tones[ntones];
};

/* Round-trip delay of MIDI: timestamps sent out and received back. */
class MIDIDM
{
public:
	/* the measurement sends a system-exclusive message with its own time stamp every
	 * so often and times its return; the results are over every message received */
	MIDIDM (int sample_rate);
	int process (pframes_t nframes, void* in_buffer_events, void* out_buffer);
	/* the mean delay in samples, its deviation, and the counts of messages */
	double mean () const { return _avg; }
	double stddev () const;
	uint64_t processed () const { return _cnt_total; }
	uint64_t sent () const { return _sent; }
	uint64_t received () const { return _received; }
	bool ok () const { return _received > 0; }
	int64_t dropped () const { return (int64_t) _sent - (int64_t) _received; }
	double variance () const { return _var_m2 / (_received > 1 ? _received - 1 : 1); }

	/* Used by the engine: the next message to send and what came back. */
	bool due (pframes_t nframes, pframes_t& offset, uint8_t* msg, size_t& len);
	void received_message (uint8_t const* msg, size_t len, pframes_t offset);
	void cycle_done (pframes_t nframes) { _cnt_total += nframes; }

private:
	int _rate;
	uint64_t _cnt_total;
	uint64_t _sent;
	uint64_t _received;
	double _avg;
	double _var_m2;
	uint64_t _next_send;
};

} /* namespace VELMOR */
