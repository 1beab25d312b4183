/* Preference rows a user changes with the mouse, kept across a restart: the
 * undo-history limit (General), an action-button column (Application Bar)
 * and the custom disk buffering preset (Performance). Quitting saves them to
 * the option files; the next start shows them again. The add-track dialog
 * opens on "Mono", and a double click on a kind's row adds that kind and
 * closes the dialog, with strict I/O. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "dialogs/routes/add_route_dialog.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/hslider_option.h"
#include "preferences/rc/buffering_options.h"
#include "preferences/rc/colum_visibility_option.h"
#include "preferences/rc/rc_option_editor.h"
#include "preferences/rc/undo_options.h"

using namespace journey;

namespace {

/* GUI thread: the first row of a kind on a page of the preferences (null
 * before they are built) */
template <typename T>
T*
pref_row (std::string const& page)
{
	RCOptionEditor* e = VELMOR_UI::theVelmorUI ? dynamic_cast<RCOptionEditor*> (VELMOR_UI::theVelmorUI->tabbable_by_name ("preferences")) : nullptr;
	if (!e) {
		return nullptr;
	}
	auto p = e->pages ().find (page);
	if (p == e->pages ().end ()) {
		return nullptr;
	}
	for (OptionEditorComponent* c : p->second->components) {
		if (T* t = dynamic_cast<T*> (c)) {
			return t;
		}
	}
	return nullptr;
}

/* GUI thread: the add-track dialog while it is shown */
AddRouteDialog*
add_route_dialog ()
{
	for (GtkWidget* t : shown_toplevels ()) {
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (Glib::wrap (t, false));
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

/* what the three rows show, as one text */
std::string
rows_shown ()
{
	UndoOptions* undo = pref_row<UndoOptions> ("General");
	ColumVisibilityOption* cols = pref_row<ColumVisibilityOption> ("Appearance/Application Bar");
	BufferingOptions* buf = pref_row<BufferingOptions> ("Performance");
	if (!undo || !cols || !buf || cols->buttons ().size () < 2) {
		return "no rows";
	}
	return std::string ("limit ") + (undo->limit_undo_button ().get_active () ? "on " : "off ") + std::to_string (undo->limit_undo_spin ().get_value_as_int ())
	       + ", column 2 " + (cols->buttons ()[1]->get_active () ? "on" : "off") + ", preset " + std::to_string (buf->presets ().get_active_row_number ())
	       + (buf->playback ().tip_widget ().is_sensitive () ? " with sliders" : " without sliders");
}

/* Window > Preferences, the page of that name chosen in the page tree */
::testing::AssertionResult
preferences_page (User& u, std::string const& page)
{
	::testing::AssertionResult r = u.open_menu ("Window");
	if (r) {
		r = u.click (Look::action ("Common/menu-show-preferences"));
	}
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), page);
	}
	return r;
}

} // namespace

TEST (Journeys, PreferenceRowsChangedByTheMouseAreKeptAndTheAddTrackDialogsDefaults)
{
	JourneyHome home ("prefrows");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "songs"));
		std::string const before = u.gui ([] { return rows_shown (); });

		/* General: "Limit undo history to", which makes it 16 commands */
		ASSERT_TRUE (preferences_page (u, "General"));
		ASSERT_TRUE (u.click (Look::text ("Limit undo history to").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("16 commands", [&] { return u.gui ([] { return VELMOR::Config->get_history_depth (); }) == 16; }));
		u.save_screen (shots + "/prefrows-general.png");

		/* Application Bar: the second column of action buttons */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Application Bar"));
		ASSERT_TRUE (u.click (Look::text ("Column 2 (Actions 3 + 4)").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("column 2 shown", [&] { return (u.gui ([] { return UIConfiguration::instance ().get_action_table_columns (); }) & 2) != 0; }));
		u.save_screen (shots + "/prefrows-appbar.png");

		/* Performance: the custom preset, which lets the sliders move */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Performance"));
		Area preset;
		ASSERT_TRUE (u.wait_until ("the preset list on the screen", [&] {
			preset = u.gui ([] {
				BufferingOptions* b = pref_row<BufferingOptions> ("Performance");
				return b ? on_screen (GTK_WIDGET (b->presets ().gobj ())) : Area ();
			});
			return !preset.empty ();
		}));
		u.click_point (preset.centre ());
		/* "Custom (set by sliders below)", the list's fourth row */
		Area custom;
		ASSERT_TRUE (u.wait_until ("the list's fourth row", [&] {
			custom = u.gui ([] { return popup_row (3); });
			return !custom.empty ();
		}));
		u.click_point (custom.centre ());
		ASSERT_TRUE (u.wait_until ("the custom preset", [&] { return u.gui ([] { return (int) VELMOR::Config->get_buffering_preset (); }) == 3; }));
		ASSERT_TRUE (u.wait_until ("the sliders free", [&] { return u.gui ([] { return rows_shown (); }).find ("with sliders") != std::string::npos; }));
		u.save_screen (shots + "/prefrows-performance.png");
		EXPECT_NE (u.gui ([] { return rows_shown (); }), before);

		/* the add-track dialog: "Mono", and a double click on "MIDI Tracks" */
		std::string const dialog = "Add Track/Bus/VCA";
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.wait_for (Look::text ("Input Config:").in (dialog)));
		EXPECT_TRUE (u.gui ([] {
			AddRouteDialog* d = add_route_dialog ();
			return d && d->channel_chooser ().get_active_text () == "Mono" && d->channel_count () == 1 && d->use_strict_io ();
		}));
		u.save_screen (shots + "/prefrows-add-track.png");
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "MIDI Tracks", 2));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("the MIDI track", [&] {
			return u.gui ([] {
				for (auto const& r : *program_session ()->get_routes ()) {
					if (r->name ().find ("MIDI") == 0) {
						return true;
					}
				}
				return false;
			});
		}));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "songs" }, first));

	/* the option files hold the three choices */
	std::string engine_config, ui_config;
	if (GDir* d = g_dir_open (home.config ().c_str (), 0, nullptr)) {
		while (char const* n = g_dir_read_name (d)) {
			std::string const dir = home.config () + "/" + n;
			if (test_support::exists (dir + "/config")) {
				engine_config = test_support::read_file (dir + "/config");
			}
			if (test_support::exists (dir + "/ui_config")) {
				ui_config = test_support::read_file (dir + "/ui_config");
			}
		}
		g_dir_close (d);
	}
	EXPECT_NE (engine_config.find ("name=\"history-depth\" value=\"16\""), std::string::npos) << engine_config.substr (0, 1500);
	EXPECT_NE (engine_config.find ("name=\"buffering-preset\" value=\"Custom\""), std::string::npos);
	EXPECT_NE (ui_config.find ("name=\"action-table-columns\""), std::string::npos);

	/* the new MIDI track keeps its I/O strict, as the dialog offered */
	std::string const saved = test_support::read_file (home.home () + "/songs/songs.praxel");
	std::string node;
	for (size_t at = saved.find ("<Route "); at != std::string::npos && node.empty (); at = saved.find ("<Route ", at + 1)) {
		std::string const n = saved.substr (at, saved.find ('>', at) - at);
		if (n.find ("name=\"MIDI") != std::string::npos) {
			node = n;
		}
	}
	ASSERT_FALSE (node.empty ()) << "no MIDI track in the session";
	EXPECT_NE (node.find ("strict-io=\"1\""), std::string::npos) << node;

	/* the next start shows them */
	Steps const second = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session again", [&] { return u.main_window_title ().find ("songs") != std::string::npos; }));
		ASSERT_TRUE (preferences_page (u, "Performance"));
		EXPECT_TRUE (u.wait_until ("the rows as they were left", [&] {
			return u.gui ([] { return rows_shown (); }) == "limit on 16, column 2 on, preset 3 with sliders";
		})) << u.gui ([] { return rows_shown (); });
		/* pictures of the other pages these rows stand on */
		for (char const* page : { "Video", "Metronome", "VST" }) {
			ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), page));
			u.save_screen (shots + "/prefrows-" + page + ".png");
		}
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/songs" }, second));
}
