#pragma once

/* SlateTextHold: a short text on a strip's name slate (a section's value
 * while it is touched, say), held for a second at least; after the last
 * text has been up that long the slate shows the route's name again. The
 * owner tells it where its slate and route are now (either may be missing:
 * then nothing shows and nothing comes back). It checks on the rapid timer
 * while it lives. GUI thread only. */

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <sigc++/connection.h>

namespace VELMOR {
class Route;
}

class PraxelStripSlateCanvas;

/* A member of RouteStrip and of the route properties box; the functions it is
 * given must stay callable as long as it lives (they read the owner's
 * members). */
class SlateTextHold
{
public:
	// slate and route are asked anew each time (null: the owner has none now)
	SlateTextHold (std::function<PraxelStripSlateCanvas* ()> slate, std::function<std::shared_ptr<VELMOR::Route> ()> route);
	~SlateTextHold ();

	SlateTextHold (SlateTextHold const&) = delete;
	SlateTextHold& operator= (SlateTextHold const&) = delete;

	/* shows a text (an empty one is ignored) */
	void show (std::string const&);
	/* the name again once the text has been up for a second */
	void reset ();
	/* whether a text is up and the name not back yet */
	bool shown () const { return _shown; }
	/* no more checks (the owner's slate is going) */
	void stop ();

private:
	std::function<PraxelStripSlateCanvas* ()> _slate;
	std::function<std::shared_ptr<VELMOR::Route> ()> _route;
	sigc::connection _timer;
	// when the last text went up (monotonic microseconds)
	int64_t _time = 0;
	bool _shown = false;
};
