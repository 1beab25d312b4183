#pragma once

#include <string>

namespace VELMOR {

/* Why the last plug-in load on this thread failed, in the loader's own words
 * ("the LADSPA plug-in "X" refused to make an instance at 48000 Hz"), so the
 * one that asked can show the user more than "it could not be loaded". Each
 * thread has its own: a load on the GUI thread and one on another never mix. */
class PluginLoadFailure
{
public:
	/* forgets what an earlier load said (before a load whose reason one wants) */
	static void clear ();
	/* the loader says why it gives up (the first reason of a load is kept: later
	 * ones follow from it) */
	static void note (std::string const& why);
	/* what was noted since the last clear, and forgets it; empty when nothing was */
	static std::string take ();
};

} // namespace VELMOR
