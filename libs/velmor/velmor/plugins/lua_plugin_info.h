#pragma once

#include <memory>
#include <string>

#include "velmor/plugins/plugin_info.h"

namespace VELMOR {

/* A Lua DSP script as the plug-in manager lists it: the script file of the
 * script folders (`path`), or the script's text itself (a plug-in a session
 * brought along). */
class LuaPluginInfo : public PluginInfo
{
public:
	LuaPluginInfo () { type = Lua; }

	/* the text, when the plug-in comes with it; else read from `path` */
	std::string script;

	/* Reads the script (its text, else its file) and takes name, maker,
	 * category, id and pins from what it declares; false (the reason noted
	 * with PluginLoadFailure) when it is no DSP script. */
	bool read_script ();

	std::shared_ptr<Plugin> load (Session&) const override;

	/* the text: `script`, or the file's (empty when it cannot be read) */
	std::string text () const;
};

} /* namespace VELMOR */
