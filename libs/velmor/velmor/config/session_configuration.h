#pragma once

#include <map>
#include <string>

#include "temporal/timecode.h"
#include "temporal/types.h"

#include <atomic>
#include "velmor/util/types.h"
#include "velmor/config/indexed_configuration.h"

namespace VELMOR {

/* Options saved in a session's state file ("Config" node). */
class SessionConfiguration : public IndexedConfiguration
{
public:
	/* every option at its built-in default; the session reads its own "Config" node over it */
	SessionConfiguration ();

	/* the "Config" node with the options of the vars file */
	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () const override;

	/* The user's defaults for new sessions ("session.rc" in the configuration folder). */
	bool load_state ();
	bool save_state ();

#undef CONFIG_VARIABLE
/* a getter and a setter per option (the setter is true when the value changed,
 * and announces it through ParameterChanged) */
#define CONFIG_VARIABLE(Type, var, name, value) \
	Type get_##var () const { return var.get (); } \
	bool set_##var (Type const& val) { bool ret = var.set (val); if (ret) { user_set (name); } return ret; }
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE

private:
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) ConfigOption<Type> var;
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
};

} /* namespace VELMOR */
