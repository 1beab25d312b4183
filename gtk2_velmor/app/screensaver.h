#pragma once

/* Keeps the display awake while asked to (the desktop's screen-saver
 * inhibition over the session bus). A call asking for the state already in
 * force does nothing. */

namespace ShellSupport {

void inhibit_screensaver (bool inhibit);
bool screensaver_inhibited ();

}
