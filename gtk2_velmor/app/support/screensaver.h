#pragma once

/* Keeps the display awake while asked to (the desktop's screen-saver
 * inhibition over the session bus, or where no service gives one the X
 * server's own screen saver suspended). A call asking for the state already
 * in force does nothing; asking again for an inhibition that could not be
 * had tries again. The service is told without waiting for it: the answers
 * arrive through the GUI thread's main loop. */

namespace ShellSupport {

void inhibit_screensaver (bool inhibit);
/* the state asked for last */
bool screensaver_inhibited ();
/* an inhibition is held: granted by the service, or the X server's */
bool screensaver_inhibition_held ();
/* the X server's screen saver is suspended by us */
bool screensaver_x_suspended ();
/* a request to the service is still unanswered */
bool screensaver_request_pending ();

}
