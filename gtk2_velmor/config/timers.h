#pragma once

/* The GUI's shared periodic signals. Every slot is called in the GUI thread. */

#include <sigc++/connection.h>
#include <sigc++/slot.h>

namespace Timers {

sigc::connection blink_connect (const sigc::slot<void, bool>&);
sigc::connection second_connect (const sigc::slot<void>&);
sigc::connection rapid_connect (const sigc::slot<void>&);
sigc::connection super_rapid_connect (const sigc::slot<void>&);
sigc::connection fps_connect (const sigc::slot<void>&);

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
