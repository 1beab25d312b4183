#pragma once

/* What receives the plug-ins a person chose in the plug-in selector (a
 * processor box, the instrument selector of the add-track dialog, ...). */

#include <memory>
#include <vector>

namespace VELMOR {
class Plugin;
}

typedef std::vector<std::shared_ptr<VELMOR::Plugin>> SelectedPlugins;

// The plug-in selector calls use_plugins in the GUI thread with plug-ins it
// loaded anew for the hand-over; the receiver keeps those it uses.
class PluginInterestedObject
{
public:
	virtual ~PluginInterestedObject () {}
	/* Takes the chosen plug-ins; true asks the selector's dialog to stay open
	 * for another choice (something went wrong), false lets it close. */
	virtual bool use_plugins (SelectedPlugins const&) = 0;
};
