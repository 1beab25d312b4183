#include <algorithm>
/* New routes made from a route's saved state: route template files and duplicates of
 * routes of this session. */

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/util/utils.h"
#include "velmor/mixer/send.h"

using namespace VELMOR;

RouteList
Session::new_route_from_template (uint32_t how_many, PresentationInfo::order_t insert_at, std::string const& template_path, std::string const& name, PlaylistDisposition pd)
{
	XMLTree tree;
	if (!tree.read (template_path) || !tree.root ()) {
		ZELT::error << "Could not read route template \"" << template_path << "\"" << ZELT::endmsg;
		return RouteList ();
	}
	if (tree.root ()->name () != "Route") {
		ZELT::error << "Invalid route template file \"" << template_path << "\"" << ZELT::endmsg;
		return RouteList ();
	}
	return new_route_from_template (how_many, insert_at, *tree.root (), name, pd);
}

RouteList
Session::new_route_from_template (uint32_t how_many, PresentationInfo::order_t insert_at, XMLNode& node, std::string const& name, PlaylistDisposition pd)
{
	RouteList ret;
	if (node.name () != "Route" || how_many == 0) {
		return ret;
	}
	/* the master, monitor and other one-of-a-kind busses are never copied */
	if (XMLNode* pi = node.child (PresentationInfo::state_node_name.c_str ())) {
		if (PresentationInfo::get_flags (*pi) & (PresentationInfo::SpecialChannel | PresentationInfo::MonitorOut)) {
			return ret;
		}
	}

	std::string base = name;
	if (base.empty ()) {
		node.get_property ("name", base);
	}
	if (base.empty ()) {
		base = "Route";
	}
	/* a name given by the user is numbered when several are made; a copied route's
	 * name is numbered when it is taken */
	const bool number = !name.empty () && how_many > 1;
	uint32_t nth = 1;

	std::string group_name;
	node.get_property ("route-group", group_name);
	RouteGroup* group = group_name.empty () ? nullptr : route_group_by_name (group_name);

	for (uint32_t i = 0; i < how_many; ++i) {
		std::string route_name;
		if (!name.empty ()) {
			if (!find_route_name (base, nth, route_name, number)) {
				ZELT::error << "Cannot find a free name for \"" << base << "\"" << ZELT::endmsg;
				break;
			}
		} else {
			/* "Audio 1" -> "Audio 2", "Vocals" -> "Vocals 1", skipping names in use */
			route_name = base;
			int tries = 0;
			/* the copies made so far join the session only at the end */
			auto const made_here = [&ret] (std::string const& n) {
				return std::any_of (ret.begin (), ret.end (), [&n] (std::shared_ptr<Route> const& r) { return r->name () == n; });
			};
			while ((route_by_name (route_name) || route_name_internal (route_name) || made_here (route_name)) && ++tries < 100000) {
				route_name = bump_name_once (route_name, ' ');
			}
			if (tries >= 100000) {
				break;
			}
		}

		XMLNode copy (node);
		copy.remove_nodes_and_delete ("description");
		Route::set_name_in_state (copy, route_name, false);

		std::string playlist_id;
		if (!copy.get_property ("audio-playlist", playlist_id)) {
			copy.get_property ("midi-playlist", playlist_id);
		}
		if (pd != SharePlaylist) {
			/* the track keeps the new playlist it makes for itself */
			copy.remove_property ("audio-playlist");
			copy.remove_property ("midi-playlist");
		}

		std::shared_ptr<Route> r;
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
		try {
			r = XMLRouteFactory (copy, ZELT::Stateful::current_state_version);
		} catch (std::exception const& e) {
			ZELT::error << "Cannot make a route from the template: " << e.what () << ZELT::endmsg;
		} catch (...) {
			ZELT::error << "Cannot make a route from the template" << ZELT::endmsg;
		}
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
		if (!r) {
			break;
		}

		if (pd == CopyPlaylist && !playlist_id.empty ()) {
			std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
			std::shared_ptr<Playlist> orig = playlists ()->by_id (ZELT::ID (playlist_id));
			if (t && orig) {
				std::shared_ptr<Playlist> made = t->playlist ();
				const std::string pl_name = made ? made->name () : Playlist::bump_name (orig->name (), *this);
				std::shared_ptr<Playlist> pl = PlaylistFactory::create (std::shared_ptr<const Playlist> (orig), pl_name, false);
				if (pl) {
					pl->set_orig_track_id (t->id ());
					playlists ()->add (pl);
					t->use_playlist (pl->data_type (), pl);
					/* the empty playlist the track made for itself is not wanted */
					if (made && made->empty () && !made->used ()) {
						playlists ()->remove (made);
					}
				}
			}
		}
		ret.push_back (r);
	}

	if (ret.empty ()) {
		return ret;
	}
	add_routes (ret, false, false, insert_at);
	/* sends find their targets now that the routes are in the session */
	for (auto const& r : ret) {
		r->resolve_send_targets ();
	}
	if (group) {
		for (auto const& r : ret) {
			group->add (r);
		}
	}
	return ret;
}
