/*
 * Keeps an object's name as a registered property and announces renames.
 */
#include "velmor/session/session_object.h"

#include "velmor/session/session.h"

using namespace VELMOR;

SessionObject::SessionObject (Session& s, std::string const& name)
	: _session (s)
	, _name (Properties::name, name)
{
	add_property (_name);
}

void
SessionObject::make_property_quarks ()
{
}

bool
SessionObject::set_name (std::string const& str)
{
	// Setting the same name again succeeds but announces nothing.
	if (_name.val () != str) {
		_name = str;
		send_change (ZELT::PropertyChange (Properties::name));
	}
	return true;
}
