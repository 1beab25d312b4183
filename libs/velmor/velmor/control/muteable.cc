/*
 * Creates the mute master at construction, for mute_master () to hand out.
 */
#include "velmor/control/muteable.h"

#include "velmor/control/mute_master.h"
#include "velmor/session/session.h"

using namespace VELMOR;

Muteable::Muteable (Session& s, std::string const& name)
	: _mute_master (new MuteMaster (s, name))
{
}
