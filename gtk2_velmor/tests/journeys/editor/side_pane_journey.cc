/* The editor's side pane and the locations window as a user meets them, on
 * three tracks: a WAV imported through the menu shows on the "Regions" page;
 * a page chosen in either of the pane's two page selectors shows in both;
 * on "Tracks & Busses" a click on track 2's mute cell mutes it and dragging
 * track 3 to the top reorders the tracks; Alt+L opens the locations window,
 * whose "New Marker" adds a marker; after Ctrl+S the session file holds the
 * mute, the order 3-1-2 and the marker. */

#include <glib/gstdio.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_routes.h"

using namespace journey;

namespace {


Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

/* GUI thread: where a cell of the tracks list is on the screen */
Area
route_cell (std::string const& name, int column)
{
	EditorRoutes* routes = editor () ? editor ()->routes_page () : nullptr;
	return routes ? cell_of_row_named (routes->view (), routes->store (), routes->columns ().label_text, name, column) : Area ();
}

std::vector<std::string>
track_order ()
{
	std::vector<std::pair<unsigned, std::string>> v;
	std::shared_ptr<VELMOR::RouteList const> const routes = program_session ()->get_routes ();
	for (auto const& r : *routes) {
		if (std::dynamic_pointer_cast<VELMOR::Track> (r) && r->name ().compare (0, 6, "Audio ") == 0) {
			v.push_back (std::make_pair (r->presentation_info ().order (), r->name ()));
		}
	}
	std::sort (v.begin (), v.end ());
	std::vector<std::string> out;
	for (auto const& p : v) {
		out.push_back (p.second);
	}
	return out;
}

} // namespace

TEST (Journeys, SidePaneListsRegionsAndTracksAndTheLocationsWindowAddsAMarker)
{
	JourneyHome home ("sidepane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.25));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "lists"));

		/* three audio tracks */
		ASSERT_TRUE (add_audio_tracks (u, 3));

		/* a WAV through the menu */
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));

		/* the side pane, its Regions page picked in the first selector,
		 * which both selectors then show */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const first = Look::named ("tab button").in_main_window ().nth (0);
		Look const second = Look::named ("tab button").in_main_window ().nth (1);
		ASSERT_TRUE (u.wait_for (first));
		ASSERT_TRUE (u.click (first));
		ASSERT_TRUE (u.popup_entry ({ "Regions" }));
		ASSERT_TRUE (u.wait_until ("the first selector on Regions", [&] { return u.text_of (first) == "Regions"; }));
		EXPECT_EQ ("Regions", u.text_of (second)) << "the second selector shows the page shown too";
		/* the region is listed, as a row a user can click */
		ASSERT_TRUE (u.click_row (Look::named ("RegionList").in_main_window (), "tone"));

		/* the tracks and busses page from the second selector: both show it */
		ASSERT_TRUE (u.click (second));
		ASSERT_TRUE (u.popup_entry ({ "Tracks & Busses" }));
		ASSERT_TRUE (u.wait_until ("the second selector on Tracks & Busses", [&] { return u.text_of (second) == "Tracks & Busses"; }));
		EXPECT_EQ ("Tracks & Busses", u.text_of (first)) << "the first selector shows the page shown too";

		/* track 2's mute cell (the eighth column: name V C A I R RS M) */
		ASSERT_TRUE (u.wait_until ("the list's cells on the screen", [&] { return !u.gui ([] { return route_cell ("Audio 2", 7); }).empty (); }));
		u.click_point (u.gui ([] { return route_cell ("Audio 2", 7); }).centre ());
		ASSERT_TRUE (u.wait_until ("Audio 2 muted", [&] {
			return u.gui ([] { return program_session ()->route_by_name ("Audio 2")->mute_control ()->muted (); });
		}));
		EXPECT_FALSE (u.gui ([] { return program_session ()->route_by_name ("Audio 1")->mute_control ()->muted (); })) << "only its own row";

		/* track 3 dragged by its name to the top of the list */
		Area const three = u.gui ([] { return route_cell ("Audio 3", 0); });
		Area const one = u.gui ([] { return route_cell ("Audio 1", 0); });
		ASSERT_FALSE (three.empty ());
		ASSERT_FALSE (one.empty ());
		u.drag_points (three.centre (), Point { one.x + one.width / 2, one.y + 2 });
		ASSERT_TRUE (u.wait_until ("the tracks in the order 3-1-2", [&] {
			return u.gui ([] { return track_order (); }) == std::vector<std::string> { "Audio 3", "Audio 1", "Audio 2" };
		}));

		/* Alt+L: the locations window; New Marker */
		ASSERT_TRUE (u.key ("<Alt>l"));
		ASSERT_TRUE (u.wait_for_window ("Locations"));
		ASSERT_TRUE (u.click (Look::text ("New Marker").in ("Locations")));
		ASSERT_TRUE (u.wait_until ("a marker", [&] {
			return u.gui ([] {
				for (VELMOR::Location* l : program_session ()->locations ()->list_copy ()) {
					if (l->is_mark () && l->name ().find ("mark") == 0) {
						return true;
					}
				}
				return false;
			});
		}));
		/* its row in the window, with its name to edit */
		ASSERT_TRUE (u.wait_for (Look::named ("LocationEditNameEntry").in ("Locations")));
		EXPECT_EQ ("mark1", u.text_of (Look::named ("LocationEditNameEntry").in ("Locations")));

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	std::string output;
	RunOptions options;
	options.output = &output;
	ASSERT_TRUE (run_program (home, { "-N", "lists" }, steps, options));
	/* the lists filled without the toolkit complaining about their models */
	for (const char* complaint : { "gtk_tree_model", "gtk_list_store", "gtk_tree_store", "GtkTreeModel", "Gtk-CRITICAL" }) {
		EXPECT_EQ (output.find (complaint), std::string::npos) << output.substr (output.find (complaint), 300);
	}

	/* what the file holds */
	std::string const xml = test_support::read_file (home.home () + "/lists/lists.praxel");
	ASSERT_FALSE (xml.empty ());
	EXPECT_NE (std::string::npos, xml.find ("name=\"mark1\"")) << "the marker";
	/* the routes in the file, each with its order and its mute */
	struct Saved {
		long order = -1;
		bool muted = false;
	};
	std::map<std::string, Saved> saved;
	for (std::string::size_type at = xml.find ("<Route "); at != std::string::npos; at = xml.find ("<Route ", at + 1)) {
		std::string::size_type const end = xml.find ("</Route>", at);
		std::string const route = xml.substr (at, end - at);
		std::string::size_type const n = route.find ("name=\"");
		if (n == std::string::npos) {
			continue;
		}
		std::string const name = route.substr (n + 6, route.find ('"', n + 6) - n - 6);
		Saved s;
		std::string::size_type const o = route.find ("order=\"");
		if (o != std::string::npos) {
			s.order = std::stol (route.substr (o + 7));
		}
		std::string::size_type const m = route.find ("name=\"mute\"");
		if (m != std::string::npos) {
			std::string::size_type const v = route.find ("value=\"", m);
			s.muted = v != std::string::npos && route.compare (v + 7, 1, "1") == 0;
		}
		saved[name] = s;
	}
	ASSERT_TRUE (saved.count ("Audio 1") && saved.count ("Audio 2") && saved.count ("Audio 3")) << xml.substr (0, 2000);
	EXPECT_TRUE (saved["Audio 2"].muted);
	EXPECT_FALSE (saved["Audio 1"].muted);
	EXPECT_LT (saved["Audio 3"].order, saved["Audio 1"].order);
	EXPECT_LT (saved["Audio 1"].order, saved["Audio 2"].order);
}
