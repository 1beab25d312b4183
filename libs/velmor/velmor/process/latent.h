#pragma once

#include <atomic>
#include "zelt/signals.h"
#include "velmor/util/types.h"

namespace VELMOR {

/* Something that delays its signal. */
class Latent
{
public:
	Latent () : _use_user_latency (false), _user_latency (0) {}
	virtual ~Latent () {}

	/* The delay the object adds to its signal, in samples, by itself. Not the process
	 * thread: read when the session computes latency compensation (after a change of
	 * processors, ports or settings); must be cheap and must not block. An object
	 * whose latency changes says so (the route's signal_latency_changed) so that
	 * compensation is computed again. */
	virtual samplecnt_t signal_latency () const = 0;
	/* The delay in effect: the user's override when set, zero while all latency is switched off. */
	samplecnt_t effective_latency () const
	{
		if (_zero_latency) {
			return 0;
		}
		return _use_user_latency ? _user_latency.load () : signal_latency ();
	}
	/* the user's override of the processor's own latency (0 when none); setting or
	 * unsetting it announces LatencyChanged */
	samplecnt_t user_latency () const { return _use_user_latency ? _user_latency.load () : 0; }
	void set_user_latency (samplecnt_t l)
	{
		_use_user_latency = true;
		_user_latency = l;
		LatencyChanged ();
	}
	void unset_user_latency ()
	{
		_use_user_latency = false;
		_user_latency = 0;
		LatencyChanged ();
	}

	ZELT::Signal<void ()> LatencyChanged;

	/* Latency compensation off for the whole engine (for tests and tracking). */
	static void force_zero_latency (bool yn)
	{
		if (_zero_latency != yn) {
			_zero_latency = yn;
			DisableSwitchChanged ();
		}
	}
	static bool zero_latency () { return _zero_latency; }
	static ZELT::Signal<void ()> DisableSwitchChanged;
	static std::atomic<bool> _zero_latency;

protected:
	std::atomic<bool> _use_user_latency;
	std::atomic<samplecnt_t> _user_latency;
};

} /* namespace VELMOR */
