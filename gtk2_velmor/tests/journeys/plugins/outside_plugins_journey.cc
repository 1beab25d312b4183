/* Plug-ins of other makers, installed on the user's machine as Debian
 * installs them, hosted as a user hosts them: one of each family (Calf, LSP,
 * ZAM) put on a stereo track from the plug-in selector once the scan has
 * listed it, its own GUI opened from its entry and drawn, a control moved in
 * that GUI (the plug-in's value follows), the window closed, the plug-in
 * bypassed with its entry's LED, the session saved; opened again, the
 * plug-in is there with the values it had and still bypassed. LSP's generic
 * editor fits the screen. A family that is not installed is skipped with a
 * message that says so. */

#include <cstdlib>
#include <map>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/lv2_plugin_ui.h"

using namespace journey;

namespace {

/* One plug-in of a family, and how a user moves one of its controls in its
 * own GUI: the pointer put at a point of the GUI (fractions of its area) and
 * the wheel turned up there, or a press there dragged upwards. */
struct Family {
	char const* family;
	char const* package;
	char const* bundle; /* its bundle folder in the standard LV2 folders */
	char const* name;   /* as the selector lists it */
	char const* uri;
	double x, y;        /* where its GUI has a control */
	bool wheel;         /* turned with the wheel (else dragged up) */
	/* the title of a window its GUI opens of its own the first time a user
	 * opens one of its family's GUIs, and which takes the pointer until
	 * closed (null for none) */
	char const* first_use_window;
};

/* the folder of `bundle` in the standard LV2 folders (the user's own among
 * them), "" when it is in none */
std::string
installed_bundle (std::string const& bundle)
{
	std::string path = VELMOR::PluginManager::lv2_search_path ();
	std::istringstream in (path);
	std::string dir;
	while (std::getline (in, dir, ':')) {
		if (dir.compare (0, 2, "~/") == 0 && getenv ("HOME")) {
			dir = std::string (getenv ("HOME")) + dir.substr (1);
		}
		std::string const b = Glib::build_filename (dir, bundle);
		if (Glib::file_test (Glib::build_filename (b, "manifest.ttl"), Glib::FILE_TEST_EXISTS)) {
			return b;
		}
	}
	return std::string ();
}

/* GUI thread: the values of the plug-in's input controls, by port */
std::map<uint32_t, double>
control_values (std::string const& track, std::string const& name)
{
	std::map<uint32_t, double> v;
	std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on (track, name);
	std::shared_ptr<VELMOR::Plugin> p = pi ? pi->plugin () : std::shared_ptr<VELMOR::Plugin> ();
	for (uint32_t i = 0; p && i < p->parameter_count (); ++i) {
		if (p->parameter_is_control (i) && p->parameter_is_input (i)) {
			v[i] = p->get_parameter (i);
		}
	}
	return v;
}

std::string
listed (std::map<uint32_t, double> const& v)
{
	std::string s;
	for (auto const& c : v) {
		s += std::to_string (c.first) + "=" + std::to_string (c.second) + " ";
	}
	return s;
}

/* GUI thread: where the plug-in selector's list shows the row of the LV2
 * plug-in `name` (empty while it lists none: a LADSPA plug-in of the same
 * name is another row) */
Area
selector_row_of (std::string const& name)
{
	for (GtkWidget* w : Look::of<Gtk::TreeView> ().in ("Plugin Selector").find_all ()) {
		Gtk::TreeView* view = dynamic_cast<Gtk::TreeView*> (Glib::wrap (w));
		Glib::RefPtr<Gtk::TreeModel> const m = view ? view->get_model () : Glib::RefPtr<Gtk::TreeModel> ();
		if (!m) {
			continue;
		}
		for (Gtk::TreeModel::iterator it = m->children ().begin (); it != m->children ().end (); ++it) {
			bool named = false, lv2 = false;
			for (int c = 0; c < m->get_n_columns (); ++c) {
				if (m->get_column_type (c) != G_TYPE_STRING) {
					continue;
				}
				Glib::ustring t;
				it->get_value (c, t);
				named = named || t == name;
				lv2 = lv2 || t == "LV2";
			}
			if (named && lv2) {
				return row_on_screen (*view, m->get_path (it));
			}
		}
	}
	return Area ();
}

/* What the saved session holds of the insert of the plug-in `uri`: the
 * track it is on, whether it is active (not bypassed), its controls' values
 * by port */
struct SavedInsert {
	bool found = false;
	std::string track;
	bool active = true;
	std::map<uint32_t, double> values;
};

SavedInsert
saved_insert (std::string const& session_file, std::string const& uri)
{
	SavedInsert s;
	XMLTree tree;
	if (!tree.read (session_file) || !tree.root () || !tree.root ()->child ("Routes")) {
		return s;
	}
	for (XMLNode const* r : tree.root ()->child ("Routes")->children ("Route")) {
		for (XMLNode const* p : r->children ("Processor")) {
			std::string id;
			if (!p->get_property ("unique-id", id) || id != uri) {
				continue;
			}
			s.found = true;
			r->get_property ("name", s.track);
			p->get_property ("active", s.active);
			for (XMLNode const* c : p->children ("Port")) {
				uint32_t index;
				double value;
				if (c->get_property ("index", index) && c->get_property ("value", value)) {
					s.values[index] = value;
				}
			}
			return s;
		}
	}
	return s;
}

/* a picture of the screen beside the journeys' failure pictures, to look at */
void
keep_screen (User& u, std::string const& name)
{
	g_mkdir_with_parents (PRAXEL_BUILD_DIR "/tests/journey-screens", 0755);
	u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/" + name + ".png");
}

void
host_as_a_user_does (Family const& f)
{
	if (installed_bundle (f.bundle).empty ()) {
		GTEST_SKIP () << "the " << f.family << " plug-ins are not installed here (no " << f.bundle << " in " << VELMOR::PluginManager::lv2_search_path ()
		              << "; Debian's package " << f.package << " has them)";
	}
	std::string const session = std::string ("outside-") + f.family;
	JourneyHome home (session);
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const name = f.name;
	std::string const selector = "Plugin Selector";
	std::string const session_file = home.home () + "/" + session + "/" + session + ".praxel";

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, session));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));

		/* the selector, from the strip's menu; the plug-in is listed once the scan found it */
		ASSERT_TRUE (open_plugin_selector (u, track));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (selector), name));
		ASSERT_TRUE (u.wait_until ("\"" + name + "\" listed in the selector", [&] { return !u.gui ([&] { return selector_row_of (name); }).empty (); }, 30000));
		u.click_point (u.gui ([&] { return selector_row_of (name); }).centre (), 1, 2);
		ASSERT_TRUE (u.click (Look::text ("Insert Plugin(s)").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return (bool) plugin_on (track, name); }); }, 10000));
		ASSERT_TRUE (u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); }));

		/* its own GUI, from a double click on its entry */
		std::map<uint32_t, double> const before = u.gui ([&] { return control_values (track, name); });
		u.click_point (u.gui ([&] { return plugin_entry_of (track, name); }).centre (), 1, 2);
		std::string const window = track + ": " + name;
		ASSERT_TRUE (u.wait_for_window (window));
		ASSERT_TRUE (u.wait_until ("its own GUI", [&] { return !u.gui ([] { return own_plugin_gui (); }).empty (); }));
		ASSERT_TRUE (u.wait_until ("its own GUI drawn", [&] { return u.drawn_fraction (u.gui ([] { return own_plugin_gui (); })) > 0.05; }, 10000));
		keep_screen (u, session + "-gui");
		if (f.first_use_window) {
			/* what the plug-in shows at its first use on this machine, closed as the user does */
			ASSERT_TRUE (u.close_window (f.first_use_window));
		}

		/* a control moved in it (again while nothing moves: a GUI still
		 * starting up on a busy machine misses what comes too early) */
		Area const gui = u.gui ([] { return own_plugin_gui (); });
		Point const at = gui.at (f.x, f.y);
		auto move_it = [&] {
			if (f.wheel) {
				u.move_pointer (at);
				for (int i = 0; i < 6; ++i) {
					u.click_point (at, 4);
				}
			} else {
				u.drag_points (at, Point { at.x, at.y - 60 });
			}
		};
		int polls = 0;
		ASSERT_TRUE (u.wait_until ("a control of the plug-in moved", [&] {
			if (u.gui ([&] { return control_values (track, name); }) != before) {
				return true;
			}
			if (polls++ % 50 == 0) {
				move_it ();
			}
			return false;
		}, 20000)) << "before: " << listed (before);

		/* closed with its close button */
		ASSERT_TRUE (u.close_window (window));

		/* bypassed with its LED */
		ASSERT_TRUE (u.wait_until ("its LED", [&] { return !u.gui ([&] { return plugin_led_of (track, name); }).empty (); }));
		u.click_point (u.gui ([&] { return plugin_led_of (track, name); }).centre ());
		ASSERT_TRUE (u.wait_until ("the plug-in bypassed", [&] { return u.gui ([&] { return !plugin_on (track, name)->active (); }); }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		/* what was saved is what the plug-in had */
		std::map<uint32_t, double> const now = u.gui ([&] { return control_values (track, name); });
		SavedInsert const saved = saved_insert (session_file, f.uri);
		EXPECT_EQ (listed (saved.values), listed (now));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", session }, first));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	SavedInsert const saved = saved_insert (session_file, f.uri);
	ASSERT_TRUE (saved.found) << "the saved session has no " << name;
	EXPECT_FALSE (saved.active) << "saved as not bypassed";

	/* opened again: there, bypassed, with the values it was saved with */
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, session));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return (bool) plugin_on (saved.track, name); }); }, 10000));
		EXPECT_EQ (listed (u.gui ([&] { return control_values (saved.track, name); })), listed (saved.values)) << "its values came back otherwise";
		EXPECT_FALSE (u.gui ([&] { return plugin_on (saved.track, name)->active (); })) << "it is no longer bypassed";
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("its LED", [&] { return !u.gui ([&] { return plugin_led_of (saved.track, name); }).empty (); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/" + session }, again));
}

/* the three families, each with a plug-in whose own GUI is embedded */
Family const calf { "Calf", "calf-plugins", "calf.lv2", "Calf Filter", "http://calf.sourceforge.net/plugins/Filter", 0.265, 0.70, false, nullptr };
Family const lsp { "LSP", "lsp-plugins-lv2", "lsp-plugins.lv2", "LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", 0.582, 0.814, false, "Update notification" };
Family const zam { "ZAM", "zam-plugins", "ZamCompX2.lv2", "ZamCompX2", "urn:zamaudio:ZamCompX2", 0.3625, 0.61, true, nullptr };

} // namespace

/* LSP's stereo compressor, put on a track from the selector, opened in the
 * generic editor from its entry's menu: the editor is as wide as its
 * controls up to 0.9 of the screen's width (its rows show their automation
 * states in one letter where the controls are wider), and no scroll bar
 * hides part of them. */
TEST (Journeys, AnLspPluginsGenericEditorFitsTheScreen)
{
	if (installed_bundle (lsp.bundle).empty ()) {
		GTEST_SKIP () << "the LSP plug-ins are not installed here (Debian's package " << lsp.package << " has them)";
	}
	JourneyHome home ("lsp-generic");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const name = lsp.name;
	std::string const selector = "Plugin Selector";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "lsp-generic"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		ASSERT_TRUE (open_plugin_selector (u, track));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (selector), name));
		ASSERT_TRUE (u.wait_until ("\"" + name + "\" listed in the selector", [&] { return !u.gui ([&] { return selector_row_of (name); }).empty (); }, 30000));
		u.click_point (u.gui ([&] { return selector_row_of (name); }).centre (), 1, 2);
		ASSERT_TRUE (u.click (Look::text ("Insert Plugin(s)").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); }, 10000));

		Area const entry = u.gui ([&] { return plugin_entry_of (track, name); });
		u.click_point (entry.centre ());
		u.click_point (entry.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit with generic controls..." }));
		std::string const window = track + ": " + name;
		ASSERT_TRUE (u.wait_for_window (window));
		Look const scroller = Look::of<Gtk::ScrolledWindow> ().in (window);
		ASSERT_TRUE (u.wait_for (scroller));
		keep_screen (u, "lsp-generic-editor");

		int const screen = u.gui ([] { return gdk_screen_get_width (gdk_screen_get_default ()); });
		Area const shown = u.area_of (Look ().in (window).kind (GTK_TYPE_WINDOW));
		EXPECT_GT (shown.width, 0);
		EXPECT_LE (shown.width, (int) (0.9 * screen) + 2 * 6) << "the editor is wider than 0.9 of the screen";
		/* the controls whole: nothing scrolls sideways */
		u.gui ([&] {
			for (GtkWidget* w : scroller.find_all ()) {
				Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (Glib::wrap (w));
				Gtk::Adjustment* h = sw ? sw->get_hadjustment () : nullptr;
				ASSERT_TRUE (h);
				EXPECT_LE (h->get_upper () - h->get_lower (), h->get_page_size () + 1) << "a part of the controls is scrolled out of sight";
			}
		});
		/* the one-letter states where the controls were too wide for the screen */
		std::pair<int, int> const rows = u.gui ([&] {
			std::pair<int, int> n { 0, 0 };
			for (GtkWidget* w : Look::of<Gtk::VBox> ().in (window).find_all ()) {
				if (GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (Glib::wrap (w))) {
					for (GenericPluginUI::ControlUI* r : ui->input_rows ()) {
						++n.first;
						n.second += r->short_autostate () ? 1 : 0;
					}
				}
			}
			return n;
		});
		EXPECT_GT (rows.first, 0);
		EXPECT_TRUE (rows.second == 0 || rows.second == rows.first) << rows.second << " of " << rows.first << " rows in one letter";
		if (rows.second == 0) {
			/* the long texts fit: the editor is less wide than the limit */
			EXPECT_LT (shown.width, (int) (0.9 * screen));
		}
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "lsp-generic" }, steps));
}

TEST (Journeys, ACalfPluginFromTheSelectorKeepsWhatItsOwnGuiSetAndItsBypass)
{
	host_as_a_user_does (calf);
}

TEST (Journeys, AnLspPluginFromTheSelectorKeepsWhatItsOwnGuiSetAndItsBypass)
{
	host_as_a_user_does (lsp);
}

TEST (Journeys, AZamPluginFromTheSelectorKeepsWhatItsOwnGuiSetAndItsBypass)
{
	host_as_a_user_does (zam);
}
