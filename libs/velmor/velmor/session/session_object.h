#pragma once

#include <string>

#include "zelt/properties.h"
#include "zelt/stateful.h"

namespace VELMOR {

class Session;

namespace Properties {
	/* the id of the name as a property (renames are recorded for undo) */
	extern ZELT::PropertyDescriptor<std::string> name;
}

/* Something that belongs to a session and has a name. */
class SessionObject : public ZELT::StatefulDestructible
{
public:
	SessionObject (Session& s, std::string const& name);
	virtual ~SessionObject () {}

	Session& session () const { return _session; }
	std::string name () const { return _name.val (); }
	/* announces the change of the name; true (subclasses may refuse a name with false) */
	virtual bool set_name (std::string const& str);

	static void make_property_quarks ();

protected:
	Session& _session;
	ZELT::Property<std::string> _name;
};

} /* namespace VELMOR */
