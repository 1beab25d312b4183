/* The plug-in tool windows as a user reaches them from the Window menu: the
 * Plugin Manager lists what the scan found, its search narrows the list to
 * one plug-in, whose Fav box marks it a favourite that the next start still
 * knows; Plugin DSP Load lists the plug-ins the session runs, and a plug-in
 * added to a track gets its entry there. */

#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/selector/plugin_manager_ui.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/plugin_dspload_window.h"

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Stereo)";

PluginManagerUI*
manager_window ()
{
	GtkWidget* w = Look ().in ("Plugin Manager").kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginManagerUI*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

PluginDSPLoadWindow*
dsp_load_window ()
{
	GtkWidget* w = Look ().in ("Plugin DSP Load").kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginDSPLoadWindow*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

VELMOR::PluginInfoPtr
eq_info ()
{
	for (VELMOR::PluginInfoPtr const& i : VELMOR::PluginManager::instance ().lv2_plugin_info ()) {
		if (i->name == eq) {
			return i;
		}
	}
	return VELMOR::PluginInfoPtr ();
}

/* the engine's favourite mark of the EQ */
bool
eq_is_favourite ()
{
	VELMOR::PluginInfoPtr const i = eq_info ();
	return i && VELMOR::PluginManager::instance ().get_status (i) == VELMOR::PluginManager::Favorite;
}

/* GUI thread: whether the track runs the EQ */
bool
has_eq (std::string const& track)
{
	for (auto const& r : *program_session ()->get_routes ()) {
		if (r->name () != track) {
			continue;
		}
		for (uint32_t n = 0; r->nth_plugin (n); ++n) {
			if (r->nth_plugin (n)->name ().find ("QAV EQ") == 0) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

TEST (Journeys, ThePluginManagerMarksAFavouriteAndTheDspLoadWindowListsTheSessionsPlugins)
{
	JourneyHome home ("plugwin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));

		std::string const title = "Plugin Manager";
		ASSERT_TRUE (u.menu ({ "Window", "Plugin Manager" }));
		ASSERT_TRUE (u.wait_for_window (title));
		ASSERT_TRUE (u.wait_until ("the scan's rows", [&] {
			return u.gui ([] {
				PluginManagerUI* m = manager_window ();
				if (!m) {
					return false;
				}
				for (PluginManagerUI::Row const& r : m->rows ()) {
					if (r.name == eq && r.type == "LV2") {
						return true;
					}
				}
				return false;
			});
		}));

		/* the search keeps the EQ's row only */
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (title), eq));
		ASSERT_TRUE (u.wait_until ("the list narrowed to the EQ", [&] {
			return u.gui ([] {
				std::vector<PluginManagerUI::Row> const rows = manager_window ()->rows ();
				return rows.size () == 1 && rows[0].name == eq;
			});
		}));
		EXPECT_FALSE (u.gui ([] { return eq_is_favourite (); })) << "the EQ was a favourite before the click";

		/* its Fav box, clicked where it shows */
		auto fav_box = [] {
			GtkWidget* w = Look::of<Gtk::TreeView> ().in ("Plugin Manager").find ();
			Gtk::TreeView* v = Glib::wrap (GTK_TREE_VIEW (w));
			/* the columns show their titles as labels: Status, Ign, Fav, ... */
			Gtk::TreeViewColumn* column = v->get_column (2);
			Gtk::Label* title = column ? dynamic_cast<Gtk::Label*> (column->get_widget ()) : nullptr;
			if (!title || title->get_text () != "Fav") {
				return Area ();
			}
			Gdk::Rectangle cell;
			v->get_cell_area (Gtk::TreePath ("0"), *column, cell);
			int wx = 0, wy = 0;
			v->convert_bin_window_to_widget_coords (cell.get_x (), cell.get_y (), wx, wy);
			return on_screen (w, Area { wx, wy, std::max (1, cell.get_width ()), std::max (1, cell.get_height ()) });
		};
		Area fav;
		ASSERT_TRUE (u.wait_until ("the EQ's Fav box on the screen", [&] { fav = u.gui (fav_box); return !fav.empty (); }));
		u.click_point (fav.centre ());
		ASSERT_TRUE (u.wait_until ("the EQ a favourite", [&] { return u.gui ([] { return eq_is_favourite (); }); }));
		EXPECT_TRUE (u.gui ([] { return manager_window ()->rows ().at (0).favorite; })) << "the row does not show the mark";
		ASSERT_TRUE (u.wait_until ("the favourite stored", [&] {
			return test_support::read_file (home.program_config () + "/plugin_statuses").find ("status=\"1\"") != std::string::npos;
		}));

		/* the DSP load of the session's plug-ins: none added yet */
		std::string const load = "Plugin DSP Load";
		ASSERT_TRUE (u.menu ({ "Window", "Plugin DSP Load" }));
		ASSERT_TRUE (u.wait_for_window (load));
		ASSERT_TRUE (u.wait_for (Look::text ("No Plugins").in (load)));

		/* a track, and the favourite from its strip's menu */
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		Area const list = u.gui ([&] { return processor_list_of (track); });
		u.click_point (list.at (0.5, 0.95), 3);
		std::string const entry = u.gui ([] { return eq_info () ? PluginSelector::menu_label (eq_info ()) : std::string (); });
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Favorites", entry }));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return has_eq (track); }); }));

		ASSERT_TRUE (u.wait_until ("the EQ's entry in the DSP load window", [&] {
			return u.gui ([&] {
				PluginDSPLoadWindow* w = dsp_load_window ();
				return w && w->titles () == std::vector<std::string> { track + " - " + eq };
			});
		}));
		ASSERT_TRUE (u.wait_for_gone (Look::text ("No Plugins").in (load)));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/plugin-dsp-load.png"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, first));

	/* the next start knows the favourite */
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_TRUE (u.gui ([] { return eq_is_favourite (); })) << "the favourite was not kept";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, again));
}
