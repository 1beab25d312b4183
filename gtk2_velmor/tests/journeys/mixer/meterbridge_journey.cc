/* The meterbridge as a user meets it: two tracks and a bus, Window >
 * Meterbridge shows a strip for each (the bus by the session's option);
 * Session > Properties > Meterbridge: "Show Busses" off and the bus's strip
 * goes, "Mute Button" on and every strip has its mute button; a click on the
 * first track's mute button mutes it, and Ctrl+S keeps the mute in the
 * session file. The bridge moved keeps its place in the session's window
 * states; opened again, the session brings its meterbridge back up there. */

#include <glib/gstdio.h>

#include "zelt/xml.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include <gtkmm/treeview.h>

#include "app/ui/velmor_ui.h"
#include "pages/meter_strip.h"
#include "pages/meterbridge.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the bridge's shown strip of the route named `name`, or null */
MeterStrip*
shown_strip (std::string const& name)
{
	if (!Meterbridge::exists ()) {
		return nullptr;
	}
	for (MeterStrip* s : Meterbridge::instance ()->shown_strips ()) {
		if (s->route () && s->route ()->name () == name && s->get_mapped ()) {
			return s;
		}
	}
	return nullptr;
}

/* the value the saved state keeps for the control `control` of the route `route` */
std::string
saved_control (std::string const& state_file, std::string const& route, std::string const& control)
{
	XMLTree tree;
	if (!tree.read (state_file)) {
		return "no file";
	}
	std::function<std::string (XMLNode const*)> in_route = [&] (XMLNode const* n) -> std::string {
		for (XMLNode const* c : n->children ()) {
			std::string v;
			if (c->name () == "Controllable" && c->get_property ("name", v) && v == control) {
				return c->get_property ("value", v) ? v : "no value";
			}
			const std::string deeper = in_route (c);
			if (!deeper.empty ()) {
				return deeper;
			}
		}
		return "";
	};
	std::function<std::string (XMLNode const*)> find = [&] (XMLNode const* n) -> std::string {
		for (XMLNode const* c : n->children ()) {
			std::string v;
			if (c->name () == "Route" && c->get_property ("name", v) && v == route) {
				return in_route (c);
			}
			const std::string deeper = find (c);
			if (!deeper.empty ()) {
				return deeper;
			}
		}
		return "";
	};
	return find (tree.root ());
}

/* the saved "Meterbridge" window state's x-pos and y-pos, or (-2, -2) */
std::pair<int, int>
saved_bridge_place (std::string const& instant_file)
{
	XMLTree tree;
	std::pair<int, int> at (-2, -2);
	if (!tree.read (instant_file)) {
		return at;
	}
	for (XMLNode const* c : tree.root ()->children ()) {
		if (c->name () == "Meterbridge") {
			if (XMLNode const* g = c->child ("geometry")) {
				g->get_property ("x-pos", at.first);
				g->get_property ("y-pos", at.second);
			}
		}
	}
	return at;
}

/* GUI thread: where the bridge's window stands on the screen */
std::pair<int, int>
bridge_place ()
{
	int x = -1, y = -1;
	if (Meterbridge::exists () && Meterbridge::instance ()->get_window ()) {
		Meterbridge::instance ()->get_window ()->get_root_origin (x, y);
	}
	return std::make_pair (x, y);
}

} // namespace

TEST (Journeys, MeterbridgeFollowsItsOptionsAndItsMuteButtonMutes)
{
	JourneyHome home ("bridge");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	/* the add-track dialog's first track */
	const std::string first = "Audio 1";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "bridge"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		/* a bus, and the bridge asked to show busses, as a session made so would */
		ASSERT_TRUE (u.gui ([&] {
			VELMOR::Session* s = program_session ();
			VELMOR::RouteList bl = s->new_audio_route (2, 2, nullptr, 1, "FX Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
			s->config.set_show_busses_on_meterbridge (true);
			s->config.set_show_mute_on_meterbridge (false);
			/* the first of the tracks: the leftmost strip */
			std::string leftmost;
			uint32_t order = UINT32_MAX;
			for (auto const& r : *s->get_routes ()) {
				if (r->is_track () && r->presentation_info ().order () < order) {
					order = r->presentation_info ().order ();
					leftmost = r->name ();
				}
			}
			return bl.size () == 1 && leftmost == first;
		}));

		ASSERT_TRUE (u.menu ({ "Window", "Meterbridge" }));
		ASSERT_TRUE (u.wait_for_window ("Meterbridge"));
		ASSERT_TRUE (u.wait_until ("strips for both tracks and the bus", [&] {
			return u.gui ([&] { return shown_strip (first) && shown_strip ("FX Bus") && Meterbridge::instance ()->shown_strips ().size () >= 4; });
		}));
		ASSERT_TRUE (u.wait_until ("the bus's name drawn on its strip", [&] {
			Area a = u.gui ([] { MeterStrip* s = shown_strip ("FX Bus"); return s ? on_screen (GTK_WIDGET (s->name_button ().gobj ())) : Area (); });
			return !a.empty () && u.drawn_fraction (a) > 0.05;
		}));
		u.save_screen (shots + "/meterbridge-with-bus.png");

		/* moved, as the window manager moves it when the user drags its title */
		ASSERT_TRUE (u.gui ([] { Meterbridge::instance ()->get_window ()->move (260, 140); return true; }));
		ASSERT_TRUE (u.wait_until ("the bridge moved", [&] { return u.gui ([] { return bridge_place () == std::make_pair (260, 140); }); }));

		/* the session's options for the bridge */
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Session Properties"), "Meterbridge"));
		ASSERT_TRUE (u.click (Look::text ("Show Busses").is<Gtk::CheckButton> ().in ("Session Properties")));
		ASSERT_TRUE (u.wait_until ("the bus's strip gone", [&] { return u.gui ([] { return shown_strip ("FX Bus") == nullptr; }); }));
		ASSERT_TRUE (u.gui ([&] { return shown_strip (first) != nullptr; })) << "the tracks stay";
		ASSERT_TRUE (u.click (Look::text ("Mute Button").is<Gtk::CheckButton> ().in ("Session Properties")));

		/* the first track's mute button, on its strip (the strips stand in the mixer's order) */
		ASSERT_TRUE (u.wait_until ("the mute buttons on the strips", [&] {
			return u.gui ([&] { MeterStrip* s = shown_strip (first); return s && s->mute_row ().get_mapped (); });
		}));
		ASSERT_TRUE (u.click (Look::named ("mute button").in ("Meterbridge").nth (0)));
		ASSERT_TRUE (u.wait_until ("the first track muted", [&] {
			return u.gui ([&] {
				for (auto const& r : *program_session ()->get_routes ()) {
					if (r->name () == first) {
						return r->mute_control ()->get_value () > 0;
					}
				}
				return false;
			});
		}));
		u.save_screen (shots + "/meterbridge-muted.png");

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return u.main_window_title ().compare (0, 1, "*") != 0; }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "bridge" }, steps));
	const std::string state = home.home () + "/bridge/bridge.praxel";

	/* the session opened again: the meterbridge comes up as it was left, the
	 * bus still left out */
	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "bridge"));
		ASSERT_TRUE (u.wait_for_window ("Meterbridge"));
		ASSERT_TRUE (u.wait_until ("the first track's strip", [&] { return u.gui ([&] { return shown_strip (first) != nullptr; }); }));
		ASSERT_TRUE (u.gui ([] { return shown_strip ("FX Bus") == nullptr; }));
		EXPECT_TRUE (u.wait_until ("the bridge where it was left", [&] { return u.gui ([] { return bridge_place () == std::make_pair (260, 140); }); }))
		        << u.gui ([] { return bridge_place ().first; }) << "," << u.gui ([] { return bridge_place ().second; });
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_EQ (saved_bridge_place (home.home () + "/bridge/instant.xml"), std::make_pair (260, 140)) << "the place kept with the session";
	EXPECT_TRUE (run_program (home, { home.home () + "/bridge" }, reopening));
	EXPECT_EQ (saved_control (state, first, "mute"), "1") << first;
	EXPECT_EQ (saved_control (state, "FX Bus", "mute"), "0");
}
