/* The plug-in tool windows as a user reaches them from the Window menu: the
 * Plugin Manager lists what the scan found, its search narrows the list to
 * one plug-in, whose Fav box marks it a favourite that the next start still
 * knows; Plugin DSP Load lists the plug-ins the session runs, and a plug-in
 * added to a track gets its entry there. The plug-in's generic editor shows
 * its latency as a duration, and its "Plugin analysis" section closed gives
 * the window back the room it took. At the next start the manager shows
 * what the first one found as found again, not new and not gone. */

#include <algorithm>
#include <map>

#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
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
#include "plugins/windows/plugin_eq_gui.h"
#include "plugins/windows/plugin_load_stats_gui.h"
#include "plugins/windows/plugin_ui.h"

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

/* GUI thread: what the manager's Status column says of the rows of each
 * standard's plug-ins ("LADSPA: New" -> count), once its list holds the EQ */
std::map<std::string, int>
manager_statuses ()
{
	std::map<std::string, int> out;
	PluginManagerUI* m = manager_window ();
	if (!m) {
		return out;
	}
	std::vector<PluginManagerUI::Row> const rows = m->rows ();
	if (std::none_of (rows.begin (), rows.end (), [] (PluginManagerUI::Row const& r) { return r.name == eq; })) {
		return out;
	}
	for (PluginManagerUI::Row const& r : rows) {
		if (r.name != "-") {
			++out[r.type + ": " + r.status];
		}
	}
	return out;
}

/* GUI thread: the manager's "Mis" and "New" counts over every standard */
std::pair<int, int>
stale_and_new ()
{
	std::pair<int, int> n (0, 0);
	if (PluginManagerUI* m = manager_window ()) {
		for (auto const& c : m->counts ()) {
			n.first += c.second.n_stale;
			n.second += c.second.n_new;
		}
	}
	return n;
}

/* GUI thread: the plug-in window whose title starts so, and its height (0 while none shows) */
PluginUIWindow*
plugin_window (std::string const& title)
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginUIWindow*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

int
window_height (std::string const& title)
{
	PluginUIWindow* w = plugin_window (title);
	return w && w->get_mapped () ? w->get_allocation ().get_height () : 0;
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
		ASSERT_TRUE (open_strip_menu (u, track));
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

		/* "Make new plugins active" off: the favourite added again comes in
		 * switched off, the first keeps running; the window lists both and
		 * offers its sort buttons */
		auto eq_states = [&] {
			return u.gui ([&] {
				std::vector<bool> v;
				std::shared_ptr<VELMOR::Route> r = program_session ()->route_by_name (track);
				for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
					if (r->nth_plugin (n)->name ().find ("QAV EQ") == 0) {
						v.push_back (r->nth_plugin (n)->active ());
					}
				}
				return v;
			});
		};
		EXPECT_EQ (eq_states (), std::vector<bool> { true }) << "the option is on by default";
		u.gui ([] { VELMOR::Config->set_new_plugins_active (false); return true; });
		ASSERT_TRUE (open_strip_menu (u, track));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Favorites", entry }));
		ASSERT_TRUE (u.wait_until ("the second EQ on the track", [&] { return eq_states ().size () == 2; }));
		EXPECT_EQ (eq_states (), (std::vector<bool> { true, false }));
		u.gui ([] { VELMOR::Config->set_new_plugins_active (true); return true; });
		ASSERT_TRUE (u.wait_until ("both entries listed", [&] {
			return u.gui ([&] {
				PluginDSPLoadWindow* w = dsp_load_window ();
				return w && w->titles ().size () == 2;
			});
		}));
		ASSERT_TRUE (u.wait_for (Look::text ("Sort by Worst-Case Load").in (load)));
		/* (in front for the picture: the track's strip was clicked since it opened) */
		u.gui ([] { dsp_load_window ()->present (); return true; });
		ASSERT_TRUE (u.wait_until ("the graphs drawn with their figures", [&] {
			return u.gui ([] {
				std::vector<PluginLoadStatsGui*> const g = dsp_load_window ()->graphs ();
				return g.size () == 2 && g[0]->stats_valid ();
			});
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/plugin-dsp-load.png"));

		/* the first EQ's generic editor, from its entry's menu */
		Area const eq_entry = u.gui ([&] { return plugin_entry_of (track, eq); });
		ASSERT_FALSE (eq_entry.empty ());
		u.click_point (eq_entry.centre ());
		u.click_point (eq_entry.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit with generic controls..." }));
		std::string const editor = track + ": " + eq;
		ASSERT_TRUE (u.wait_for_window (editor));
		ASSERT_TRUE (u.wait_until ("the editor laid out", [&] { return u.gui ([&] { return window_height (editor) > 0; }); }));
		EXPECT_EQ (u.gui ([&] { return plugin_window (editor)->pluginui ()->latency_button ().get_text (); }), "0")
		        << "an EQ without latency";

		/* its analysis section opened takes room, closed gives it back */
		int const closed = u.gui ([&] { return window_height (editor); });
		ASSERT_TRUE (u.click (Look::text ("Plugin analysis").in (editor)));
		int view = 0;
		ASSERT_TRUE (u.wait_until ("the analysis shown", [&] {
			view = u.gui ([&] {
				PluginEqGui* a = plugin_window (editor)->pluginui ()->analysis_view ();
				return a && a->get_mapped () ? a->get_allocation ().get_height () : 0;
			});
			return view > 1;
		}));
		int opened = 0;
		ASSERT_TRUE (u.wait_until ("the window grown", [&] { opened = u.gui ([&] { return window_height (editor); }); return opened > closed; }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/plugin-analysis-open.png"));
		ASSERT_TRUE (u.click (Look::text ("Plugin analysis").in (editor)));
		EXPECT_TRUE (u.wait_until ("the window as high as before", [&] { return u.gui ([&] { return window_height (editor); }) <= opened - view; }))
		        << opened << " high with the analysis " << view << " high, " << u.gui ([&] { return window_height (editor); }) << " after";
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

/* A new user's first start scans the plug-ins and the manager shows them new;
 * at the second start, nothing installed or removed meanwhile, they are all
 * there as found ("OK"): none "Stale" (as if its file had gone), none "New",
 * the counts say so and there is no stale log to clear. */
TEST (Journeys, ThePluginManagerShowsAtTheNextStartThePluginsFoundBeforeAsThere)
{
	JourneyHome home ("plugscan");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const title = "Plugin Manager";
	/* the manager's rows by status, read once its list is filled */
	auto statuses_in_the_manager = [&] (User& u, std::map<std::string, int>& statuses) -> ::testing::AssertionResult {
		::testing::AssertionResult r = u.menu ({ "Window", "Plugin Manager" });
		if (r) {
			r = u.wait_for_window (title);
		}
		if (r) {
			r = u.wait_until ("the scan's rows", [&] {
				statuses = u.gui ([] { return manager_statuses (); });
				return !statuses.empty ();
			});
		}
		return r;
	};
	auto listed = [] (std::map<std::string, int> const& statuses) {
		std::string out;
		for (auto const& s : statuses) {
			out += s.first + " x" + std::to_string (s.second) + "; ";
		}
		return out;
	};

	Steps const scan = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::map<std::string, int> first;
		ASSERT_TRUE (statuses_in_the_manager (u, first));
		EXPECT_GT (first["LADSPA: New"], 0) << listed (first);
		EXPECT_GT (first["LV2: New"], 0) << listed (first);
		/* closed again from the menu */
		ASSERT_TRUE (u.menu ({ "Window", "Plugin Manager" }));
		ASSERT_TRUE (u.wait_for_window_gone (title));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, scan));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::map<std::string, int> now;
		ASSERT_TRUE (statuses_in_the_manager (u, now));
		/* (a LADSPA plug-in that also comes as LV2 reads "Concealed" in place of "OK") */
		for (auto const& st : now) {
			const bool seen = st.first == "LADSPA: OK" || st.first == "LV2: OK" || st.first == "LADSPA: Concealed";
			EXPECT_TRUE (seen) << "rows neither new nor gone should all be OK: " << listed (now);
		}
		EXPECT_GT (now["LADSPA: OK"], 0) << listed (now);
		EXPECT_GT (now["LV2: OK"], 0) << listed (now);
		EXPECT_EQ (u.gui ([] { return stale_and_new (); }), std::make_pair (0, 0)) << "the Mis and New counts";
		EXPECT_FALSE (u.gui ([] { return manager_window ()->clear_log_button ().get_sensitive (); })) << "\"Clear Stale Scan Log\" offered";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, again));
}
