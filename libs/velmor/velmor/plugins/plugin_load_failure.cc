/*
 * Keeps one failure text for each thread: the first reason noted stays until clear () or take ()
 * empties it.
 */
#include "velmor/plugins/plugin_load_failure.h"

namespace VELMOR {

namespace {
thread_local std::string last_failure;
}

void
PluginLoadFailure::clear ()
{
	last_failure.clear ();
}

void
PluginLoadFailure::note (std::string const& why)
{
	if (last_failure.empty ()) {
		last_failure = why;
	}
}

std::string
PluginLoadFailure::take ()
{
	std::string r;
	r.swap (last_failure);
	return r;
}

} // namespace VELMOR
