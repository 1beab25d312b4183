/* "Tracks and Busses" as a user reaches it from the Window menu: a track
 * picked in its list shows its name and its pages; on the processors' page
 * the processor list's "New Plugin" menu adds an EQ to the track, and the
 * EQ picked in that list shows its controls beside it; saved, the session
 * holds the EQ on the track. */

#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/windows/generic_pluginui.h"
#include "routing/route_params_ui.h"

using namespace journey;

namespace {

char const* const title = "Tracks and Busses";
char const* const eq = "QAV EQ (Stereo)";

RouteParams_UI*
inspector ()
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<RouteParams_UI*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

std::shared_ptr<VELMOR::PluginInsert>
eq_on (std::string const& track)
{
	for (auto const& r : *program_session ()->get_routes ()) {
		for (uint32_t n = 0; r->name () == track && r->nth_plugin (n); ++n) {
			std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (n));
			if (pi && pi->name ().find ("QAV EQ") == 0) {
				return pi;
			}
		}
	}
	return std::shared_ptr<VELMOR::PluginInsert> ();
}

/* the creator the EQ is listed under in the "By Creator" menu */
std::string
eq_creator ()
{
	for (VELMOR::PluginInfoPtr const& p : VELMOR::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->name == eq) {
			return p->creator.size () < 2 ? std::string ("Unknown") : p->creator;
		}
	}
	return std::string ();
}

} // namespace

TEST (Journeys, TracksAndBussesShowsATracksPagesAndAddsAPluginToIt)
{
	JourneyHome home ("inspector");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));

		ASSERT_TRUE (u.menu ({ "Window", "Tracks and Busses" }));
		ASSERT_TRUE (u.wait_for_window (title));
		EXPECT_EQ (u.gui ([] { return inspector ()->title_text (); }), "No Track or Bus Selected");

		/* the track's row */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (title), track));
		ASSERT_TRUE (u.wait_until ("the track shown", [&] { return u.gui ([&] { return inspector ()->title_text () == track; }); }));
		ASSERT_TRUE (u.wait_for_window (std::string (title) + " - " + track));

		/* its processors, and the EQ from the list's menu */
		ASSERT_TRUE (u.click (Look::text ("Plugins, Inserts & Sends").in (title)));
		Area list;
		ASSERT_TRUE (u.wait_until ("the processor list", [&] {
			list = u.gui ([] {
				ProcessorBox* b = inspector ()->processor_box ();
				return b ? on_screen (GTK_WIDGET (b->display ().gobj ())) : Area ();
			});
			return !list.empty ();
		}));
		/* a first start: the plug-in menus are whole once its scan is over */
		ASSERT_TRUE (the_plugin_scan_over (u));
		std::string const creator = u.gui ([] { return eq_creator (); });
		ASSERT_FALSE (creator.empty ()) << "the EQ is not among the plug-ins found";
		u.click_point (list.at (0.5, 0.95), 3);
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "By Creator", creator, std::string (eq) + " (LV2)" }));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return (bool) u.gui ([&] { return eq_on (track); }); }));

		/* picked in the list: its controls beside it */
		Area entry;
		ASSERT_TRUE (u.wait_until ("the EQ's entry", [&] {
			entry = u.gui ([&] {
				ProcessorBox* b = inspector ()->processor_box ();
				ProcessorEntry* e = b ? b->entry_of (eq_on (track)) : nullptr;
				return e ? on_screen (GTK_WIDGET (e->action_widget ().gobj ())) : Area ();
			});
			return !entry.empty ();
		}));
		/* two single clicks, apart enough not to make a double click: the
		 * first picks the entry, the second on the picked one shows it */
		u.click_point (entry.at (0.25, 0.5));
		u.click_point (entry.at (0.75, 0.5));
		ASSERT_TRUE (u.wait_until ("the EQ's controls shown", [&] {
			return u.gui ([] {
				GenericPluginUI* g = dynamic_cast<GenericPluginUI*> (inspector ()->processor_view ());
				return g && g->get_mapped ();
			});
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/tracks-and-busses.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* the saved session holds the EQ on the new track (the steps ran in the
	 * program's process: the track is found again by what it holds) */
	std::string const saved = test_support::read_file (home.home () + "/song/song.praxel");
	size_t const plugin = saved.find ("<Processor id=\"");
	size_t const at = saved.find (std::string ("name=\"") + eq + "\"", plugin == std::string::npos ? 0 : plugin);
	ASSERT_NE (at, std::string::npos) << "the EQ is not in the saved session";
	size_t const route = saved.rfind ("<Route id=\"", at);
	ASSERT_NE (route, std::string::npos);
	std::string const head = saved.substr (route, saved.find ('>', route) - route);
	EXPECT_NE (head.find ("audio-playlist="), std::string::npos) << "the EQ is not on a track: " << head;
	EXPECT_EQ (head.find ("praxel-bus-number"), std::string::npos) << "the EQ is on a console bus: " << head;
}
