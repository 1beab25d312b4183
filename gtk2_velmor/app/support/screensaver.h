#pragma once

/* Keeps the display awake while asked to (the desktop's screen-saver
 * inhibition over the session bus). A call asking for the state already in
 * force does nothing. The service is told without waiting for it: the
 * answers arrive through the GUI thread's main loop. */

namespace ShellSupport {

void inhibit_screensaver (bool inhibit);
/* the state asked for last */
bool screensaver_inhibited ();
/* the service has granted an inhibition that is still held */
bool screensaver_inhibition_held ();
/* a request to the service is still unanswered */
bool screensaver_request_pending ();

}
