/*
 * Turns a Lua script, held as text or read from a file, into what the plug-in list shows and into
 * LuaProc instances; both paths begin with text () and treat an empty result as failure.
 */
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"

#include "velmor/plugins/lua_plugin_info.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_load_failure.h"

using namespace VELMOR;

namespace {
/* larger than any script a person writes */
const size_t script_max_size = 4 << 20;
}

std::string
LuaPluginInfo::text () const
{
	// Text held here wins over the file. With neither text nor path the result is empty, which
	// callers take as unreadable.
	if (!script.empty () || path.empty ()) {
		return script;
	}
	std::string t;
	if (!ZELT::read_file (path, t, script_max_size)) {
		return std::string ();
	}
	return t;
}

bool
LuaPluginInfo::read_script ()
{
	const std::string t = text ();
	if (t.empty ()) {
		PluginLoadFailure::note ("the script \"" + path + "\" cannot be read");
		return false;
	}
	LuaProc::Description d;
	std::string why;
	if (!LuaProc::describe (t, d, why)) {
		PluginLoadFailure::note (why);
		return false;
	}
	name = d.name;
	creator = d.author;
	category = d.category;
	unique_id = d.unique_id;
	n_inputs = ChanCount (DataType::AUDIO, d.n_in);
	n_inputs.set (DataType::MIDI, d.n_midi_in);
	n_outputs = ChanCount (DataType::AUDIO, d.n_out);
	return true;
}

std::shared_ptr<Plugin>
LuaPluginInfo::load (Session& s) const
{
	const std::string t = text ();
	if (t.empty ()) {
		PluginLoadFailure::note ("the script \"" + path + "\" cannot be read");
		return std::shared_ptr<Plugin> ();
	}
	try {
		// The instance gets its own copy of this info, so it does not depend on this object's
		// life.
		std::shared_ptr<PluginInfo const> self (new LuaPluginInfo (*this));
		return std::shared_ptr<Plugin> (new LuaProc (s, self, t));
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}
