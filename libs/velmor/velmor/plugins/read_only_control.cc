/*
 * Reads a plug-in's output port on demand, caching nothing.
 */
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/read_only_control.h"

using namespace VELMOR;

ReadOnlyControl::ReadOnlyControl (std::shared_ptr<Plugin> p, ParameterDescriptor const& d, uint32_t port)
	: _plugin (p)
	, _desc (d)
	, _port (port)
{
}

double
ReadOnlyControl::get_parameter () const
{
	// The shared pointer keeps the plug-in alive during the call, even if its last other owner
	// lets go.
	std::shared_ptr<Plugin> p = _plugin.lock ();
	return p ? p->get_parameter (_port) : 0.0;
}

std::string
ReadOnlyControl::describe_parameter () const
{
	std::shared_ptr<Plugin> p = _plugin.lock ();
	return p ? p->parameter_name (_port) : std::string ();
}
