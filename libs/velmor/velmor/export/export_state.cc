/* Saving and restoring the parts of an export that a profile keeps:
 * file-name rules and channel configurations. */

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

using namespace VELMOR;

// The node is allocated here and this object keeps no pointer to it, so it is the caller's to pass
// on or delete.
XMLNode&
ExportFilename::get_state () const
{
	XMLNode* node = new XMLNode ("ExportFilename");
	// The session's own export folder is left out, so that set_state() fills in the folder of
	// whichever session loads the profile instead of a fixed path.
	if (_folder != _session.session_directory ().export_path ()) {
		node->set_property ("folder", _folder);
	}
	node->set_property ("label", _label);
	node->set_property ("include-label", include_label);
	node->set_property ("include-session", include_session);
	node->set_property ("include-revision", include_revision);
	node->set_property ("include-channel-config", include_channel_config);
	node->set_property ("include-format-name", include_format_name);
	node->set_property ("include-channel", include_channel);
	node->set_property ("include-timespan", include_timespan);
	node->set_property ("include-time", include_time);
	node->set_property ("include-date", include_date);
	node->set_property ("date-format", (int) date_format);
	node->set_property ("time-format", (int) time_format);
	node->set_property ("revision", revision);
	return *node;
}

// A node of another name is refused before anything changes. Otherwise the result is 0 even if
// properties are missing.
int
ExportFilename::set_state (XMLNode const& node)
{
	if (node.name () != "ExportFilename") {
		return -1;
	}
	std::string folder;
	if (node.get_property ("folder", folder) && !folder.empty ()) {
		_folder = folder;
	} else {
		// No stored folder means the session's export folder, which also replaces a folder set
		// earlier on this object.
		_folder = _session.session_directory ().export_path ();
	}
	node.get_property ("label", _label);
	node.get_property ("include-label", include_label);
	node.get_property ("include-session", include_session);
	node.get_property ("include-revision", include_revision);
	node.get_property ("include-channel-config", include_channel_config);
	node.get_property ("include-format-name", include_format_name);
	node.get_property ("include-channel", include_channel);
	node.get_property ("include-timespan", include_timespan);
	node.get_property ("include-time", include_time);
	node.get_property ("include-date", include_date);
	int v;
	// The number comes from a file, so it is checked against the enum's first and last values
	// before the cast; one outside them leaves the current format as it is. The time format is
	// handled alike.
	if (node.get_property ("date-format", v) && v >= D_None && v <= D_BEShortY) {
		date_format = (DateFormat) v;
	}
	if (node.get_property ("time-format", v) && v >= T_None && v <= T_Delim) {
		time_format = (TimeFormat) v;
	}
	node.get_property ("revision", revision);
	return 0;
}

// Loads as much as it can: -1 can mean a wrong node, with nothing changed, or that some channels
// or ports were not found while the rest were loaded. The old channels are dropped in the second
// case, so a caller cannot take -1 as "unchanged".
int
ExportChannelConfiguration::set_state (XMLNode const& node)
{
	if (node.name () != "ExportChannelConfiguration") {
		return -1;
	}
	node.get_property ("name", _name);
	node.get_property ("split", _split);
	_channels.clear ();
	int ret = 0;
	for (XMLNode const* c : node.children ("Channel")) {
		std::string type;
		c->get_property ("type", type);
		if (type == "route") {
			std::string id;
			uint32_t channel = 0;
			std::shared_ptr<Route> r;
			if (c->get_property ("route-id", id) && c->get_property ("channel", channel)) {
				r = _session.route_by_id (ZELT::ID (id));
			}
			// Channels count from 0: a route with two audio outputs has 0 and 1, and 2 is refused.
			// A missing property leaves `r` null and ends here too. The channel is dropped, so
			// those after it move up one place.
			if (!r || channel >= r->n_outputs ().n_audio ()) {
				ret = -1;
				continue;
			}
			_channels.push_back (ExportChannelPtr (new RouteExportChannel (r, channel)));
		} else if (type == "port") {
			std::shared_ptr<PortExportChannel> pc (new PortExportChannel ());
			for (XMLNode const* p : c->children ("Port")) {
				std::string name;
				if (!p->get_property ("name", name)) {
					continue;
				}
				std::shared_ptr<AudioPort> ap = std::dynamic_pointer_cast<AudioPort> (_session.engine ().get_port_by_name (name));
				// Null both for a name the engine does not know and for a port that is not audio.
				if (ap) {
					pc->add_port (ap);
				} else {
					ret = -1;
				}
			}
			/* a channel without ports stays: it keeps its place (silent) in the file */
			_channels.push_back (pc);
		} else {
			ret = -1;
		}
	}
	return ret;
}
