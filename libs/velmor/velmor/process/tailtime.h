#pragma once

#include <atomic>

#include "zelt/signals.h"
#include "velmor/util/types.h"

namespace VELMOR {

/* Something that keeps sounding after its input stops (a reverb, a delay):
 * how long, as it reports it or as the user overrides it. */
class TailTime
{
public:
	virtual ~TailTime () {}

	/* the tail the object reports by itself, in samples */
	virtual samplecnt_t signal_tailtime () const = 0;
	/* the tail in effect: the user's override when set */
	samplecnt_t effective_tailtime () const { return _use_user_tailtime ? _user_tailtime.load () : signal_tailtime (); }
	bool has_user_tailtime () const { return _use_user_tailtime; }
	samplecnt_t user_tailtime () const { return _use_user_tailtime ? _user_tailtime.load () : 0; }
	/* the user's override (not below 0); set and unset announce TailTimeChanged when it changes */
	void set_user_tailtime (samplecnt_t t)
	{
		t = t < 0 ? 0 : t;
		if (_use_user_tailtime && _user_tailtime == t) {
			return;
		}
		_user_tailtime = t;
		_use_user_tailtime = true;
		TailTimeChanged ();
	}
	void unset_user_tailtime ()
	{
		if (!_use_user_tailtime) {
			return;
		}
		_use_user_tailtime = false;
		_user_tailtime = 0;
		TailTimeChanged ();
	}

	ZELT::Signal<void ()> TailTimeChanged;

protected:
	std::atomic<bool> _use_user_tailtime { false };
	std::atomic<samplecnt_t> _user_tailtime { 0 };
};

} /* namespace VELMOR */
