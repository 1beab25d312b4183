/* Whether a dropout stopped a recording. The session stops a recording at a
 * dropout in the engine's thread, long before the GUI hears of the dropout,
 * so the engine's thread notes it when the dropout comes and the GUI tells
 * the user once for each recording so stopped. */

#pragma once

namespace VELMOR {
class Session;
}

namespace XrunStopNotice {

/* the engine's thread, at a dropout: the session records and stops recording at a dropout */
void heard (VELMOR::Session const&);

/* the GUI thread: true once after a dropout stopped a recording */
bool take ();

} // namespace XrunStopNotice
