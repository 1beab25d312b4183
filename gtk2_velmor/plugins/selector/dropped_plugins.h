#pragma once

/* What the plug-in lists send when their rows are dragged out: "type\nunique
 * id" line pairs, one a selected row; the favourites list sends "type\nunique
 * id\npreset" triples, the preset's URI empty for a favourite without one.
 * Read by every plug-in box that takes such a drop. GUI thread only. */

#include <memory>
#include <string>
#include <vector>

#include "velmor/plugins/plugin_info.h"

namespace VELMOR {
class Plugin;
class Session;
}

/* One plug-in read from a drop, with the favourite's preset it carried. */
struct DroppedPlugin {
	VELMOR::PluginInfoPtr info;
	/* the favourite's preset; empty for none and for a plain plug-in row */
	std::string preset_uri;
};

/* The plug-ins of a drop's text that the plug-in manager knows, in the
 * order sent (unknown ones left out); `favorites`: read as triples. */
std::vector<DroppedPlugin> dropped_plugins (std::string const& text, bool favorites);

/* The dropped plug-in loaded for `session`, with its preset when the plug-in
 * has one of that URI; null when it does not load. */
std::shared_ptr<VELMOR::Plugin> load_dropped_plugin (DroppedPlugin const&, VELMOR::Session&);
