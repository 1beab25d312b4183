#pragma once

#include <memory>
#include <string>

#include "velmor/control/automation_types.h"

namespace VELMOR {

class Plugin;

/* One output control port of a plug-in (a meter, a gain reduction, a
 * latency): a value that only the plug-in writes. Any thread may read it;
 * it changes with every process cycle, so readers poll (meters do, on a
 * timer). */
class ReadOnlyControl
{
public:
	/* holds the plug-in weakly: 0 once it is gone */
	ReadOnlyControl (std::shared_ptr<Plugin>, ParameterDescriptor const&, uint32_t port);

	/* the value after the last run */
	double get_parameter () const;
	double get_value () const { return get_parameter (); }
	/* the port's name */
	std::string describe_parameter () const;
	ParameterDescriptor const& desc () const { return _desc; }
	uint32_t port () const { return _port; }

private:
	std::weak_ptr<Plugin> _plugin;
	ParameterDescriptor _desc;
	uint32_t _port;
};

} /* namespace VELMOR */
