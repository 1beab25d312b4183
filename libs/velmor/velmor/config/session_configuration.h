#pragma once

#include <map>
#include <string>

#include "zelt/configuration.h"
#include "temporal/timecode.h"
#include "temporal/types.h"

#include <atomic>
#include "velmor/util/types.h"
#include "velmor/config/rc_configuration.h"

namespace VELMOR {

/* Options saved in a session's state file ("Config" node). */
class SessionConfiguration : public ZELT::Configuration
{
public:
	SessionConfiguration ();

	void map_parameters (std::function<void (std::string)>&) override;
	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () const override;
	XMLNode& get_variables () const;
	XMLNode* get_variables (std::string const& which) const override;
	void set_variables (XMLNode const&) override;

	/* The user's defaults for new sessions ("session.rc" in the configuration folder). */
	bool load_state ();
	bool save_state ();

	bool get_option_as_string (std::string const& key, std::string& value) const;
	bool set_option_from_string (std::string const& key, std::string const& value);
	ZELT::ConfigVariableBase* find_variable (std::string const& key) const;

#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) \
	Type get_##var () const { return var.get (); } \
	bool set_##var (Type const& val) { bool ret = var.set (val); if (ret) { ParameterChanged (name); } return ret; }
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE

private:
	void build_index ();
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) ConfigOption<Type> var;
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
	std::map<std::string, ZELT::ConfigVariableBase*> _index;
	std::map<std::string, std::string> _defaults;
};

} /* namespace VELMOR */
