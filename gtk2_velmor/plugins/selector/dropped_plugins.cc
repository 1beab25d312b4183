/*
 * Splits a drag's text into lines, looks each type and id up in the plug-in manager, and loads a
 * found plug-in with its preset.
 */
#include <cstdlib>

#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_manager.h"

#include "plugins/selector/dropped_plugins.h"

std::vector<DroppedPlugin>
dropped_plugins (std::string const& text, bool favorites)
{
	std::vector<std::string> lines;
	std::string::size_type s = 0;
	while (s <= text.size ()) {
		std::string::size_type const e = text.find ('\n', s);
		lines.push_back (text.substr (s, e == std::string::npos ? std::string::npos : e - s));
		if (e == std::string::npos) {
			break;
		}
		s = e + 1;
	}
	size_t const step = favorites ? 3 : 2;
	std::vector<DroppedPlugin> out;
	// An incomplete last record is skipped: "1\nabc\n" gives three lines, and the empty third has
	// no id after it.
	for (size_t i = 0; i + 1 < lines.size (); i += step) {
		if (lines[i].empty ()) {
			continue;
		}
		VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin ((VELMOR::PluginType) atoi (lines[i].c_str ()), lines[i + 1]);
		if (!info) {
			continue;
		}
		out.push_back (DroppedPlugin { info, favorites && i + 2 < lines.size () ? lines[i + 2] : std::string () });
	}
	return out;
}

std::shared_ptr<VELMOR::Plugin>
load_dropped_plugin (DroppedPlugin const& d, VELMOR::Session& session)
{
	std::shared_ptr<VELMOR::Plugin> p = d.info->load (session);
	if (!p || d.preset_uri.empty ()) {
		return p;
	}
	// Without a matching preset the loop runs out and the plug-in is returned as loaded.
	for (VELMOR::Plugin::PresetRecord const& r : p->get_presets ()) {
		if (r.uri == d.preset_uri) {
			p->load_preset (r);
			break;
		}
	}
	return p;
}
