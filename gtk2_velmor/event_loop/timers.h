#pragma once

/* The GUI's shared periodic signals. Every slot is called in the GUI thread. */

#include <sigc++/connection.h>
#include <sigc++/slot.h>

namespace Timers {

// every 240 ms, with the blink phase (true: lit); disconnect the connection
// given back to stop
sigc::connection blink_connect (const sigc::slot<void, bool>&);
// every second; rapid every 100 ms; super-rapid every 40 ms (the meters and
// clocks)
sigc::connection second_connect (const sigc::slot<void>&);
sigc::connection rapid_connect (const sigc::slot<void>&);
sigc::connection super_rapid_connect (const sigc::slot<void>&);
// the frame-rate signal, 40 ms unless set_fps_interval changed it
sigc::connection fps_connect (const sigc::slot<void>&);

// intervals in milliseconds
void set_fps_interval (unsigned int interval);
unsigned int fps_interval ();
unsigned int rapid_interval ();

/* While one of these lives, the rapid, super-rapid and frame-rate signals are
 * paused (blink and second go on). */
class TimerSuspender
{
public:
	TimerSuspender ();
	~TimerSuspender ();

	TimerSuspender (TimerSuspender const&) = delete;
	TimerSuspender& operator= (TimerSuspender const&) = delete;
};

} /* namespace Timers */
