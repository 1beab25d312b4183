/* LV2 plug-ins of the plug-in tests as a user meets them in the mixer, each
 * put on a track from the plug-in selector. A text property: in the generic
 * editor of "Text Props" a title typed into the "Title" row reaches the
 * plug-in; Ctrl+S; opened again, the plug-in has the title and the row
 * shows it. An external GUI: a double click on "Ext Gain" opens the GUI's
 * own window; its "Louder" button sets the plug-in's gain in the engine.
 * A generic editor row: its slider, by the pointer and a key, sets the
 * plug-in's gain, which the saved session keeps. Tags given in the plug-in
 * selector find the plug-in again. A GUI of its own takes the keys the
 * program uses as shortcuts while its window's keyboard box is on. A
 * slider's number entry, from a double click, takes the value typed. A
 * port in decibels reads as decibels on its bar. */

#include <cmath>
#include <cstdlib>

#include <glib/gstdio.h>

#include <gtkmm/entry.h>
#include <gtkmm/separator.h>
#include <gtkmm/treeview.h>

#include "velmor/mixer/route.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/plugin_display.h"
#include "shared_widgets/automation_controller.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "widgets/fastmeter.h"
#include "widgets/velmor_button.h"

using namespace journey;

namespace {

char const* const props = "Text Props";
char const* const ext = "Ext Gain";
std::string const title_uri = "urn:praxel:test:text-props#title";

std::shared_ptr<VELMOR::PluginInsert>
props_on (std::string const& track)
{
	return plugin_on (track, props);
}

std::string
title_of (std::string const& track)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = props_on (track);
	std::shared_ptr<VELMOR::LV2Plugin> lv2 = pi ? std::dynamic_pointer_cast<VELMOR::LV2Plugin> (pi->plugin ()) : std::shared_ptr<VELMOR::LV2Plugin> ();
	return lv2 ? lv2->get_property (VELMOR::URIMap::instance ().uri_to_id (title_uri.c_str ())).get_string () : std::string ("(no plug-in)");
}

Area
props_entry_of (std::string const& track)
{
	return plugin_entry_of (track, props);
}

/* GUI thread: the text of the "Title" row of the generic editor that is up
 * ("(none)" when no editor shows the row) */
std::string
shown_title ()
{
	for (GtkWidget* w : Look::of<Gtk::Entry> ().find_all ()) {
		for (GtkWidget* p = gtk_widget_get_parent (w); p; p = gtk_widget_get_parent (p)) {
			if (GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (Glib::wrap (p))) {
				for (auto const& e : ui->string_entries ()) {
					if (GTK_WIDGET (e.second->gobj ()) == w && e.second->get_mapped ()) {
						return e.second->get_text ();
					}
				}
			}
		}
	}
	return "(none)";
}

/* the plug-in tests' LV2 bundles beside the program's own, for one journey */
class TestLV2Path : public LV2PathAs
{
public:
	TestLV2Path ()
		: LV2PathAs (PRAXEL_TEST_LV2_DIR)
	{
		g_mkdir_with_parents (PRAXEL_BUILD_DIR "/tests/journey-screens", 0755);
	}
};

/* A new user's machine for a journey with the plug-in tests' bundles: a
 * user who has run the program before. */
class LV2Home : public JourneyHome
{
public:
	explicit LV2Home (std::string const& name)
		: JourneyHome (name)
	{
		if (ok ()) {
			mark_not_first_run ();
		}
	}

private:
	TestLV2Path _lv2_path;
};

std::string const selector = "Plugin Selector";

/* the plug-in row `name` double-clicked in the selector's list after
 * `search` was typed into its search entry, then "Insert Plugin(s)"; waits
 * for the plug-in on the track and its entry in the strip */
::testing::AssertionResult
insert_from_selector (User& u, std::string const& track, std::string const& search, std::string const& name)
{
	::testing::AssertionResult r = u.fill (Look::of<Gtk::Entry> ().in (selector), search);
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in (selector), name, 2);
	}
	if (r) {
		r = u.click (Look::text ("Insert Plugin(s)").in (selector));
	}
	if (r) {
		r = u.wait_for_window_gone (selector);
	}
	if (r) {
		r = u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return (bool) plugin_on (track, name); }); }, 5000);
	}
	if (r) {
		r = u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); }, 5000);
	}
	return r;
}

/* the plug-in found by name in the selector and put on the track */
::testing::AssertionResult
add_from_selector (User& u, std::string const& track, std::string const& name)
{
	::testing::AssertionResult r = open_plugin_selector (u, track);
	if (r) {
		r = insert_from_selector (u, track, name, name);
	}
	return r;
}

/* The session `name` up, one audio track added and the mixer shown with
 * the track's strip. */
::testing::AssertionResult
mixer_with_a_track (User& u, std::string const& name)
{
	::testing::AssertionResult r = u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, name.size (), name) == 0; });
	if (r) {
		r = add_audio_tracks (u, 1);
	}
	if (r) {
		r = u.click (Look::action ("Common/show-mixer").in_main_window ());
	}
	if (r) {
		r = u.wait_until ("the track's strip", [&] { return !u.gui ([] { return processor_list_of ("Audio 1"); }).empty (); });
	}
	return r;
}

/* ... and the plug-in `plugin` put on it from the selector */
::testing::AssertionResult
mixer_with_a_plugin (User& u, std::string const& name, std::string const& plugin)
{
	::testing::AssertionResult r = mixer_with_a_track (u, name);
	if (r) {
		r = add_from_selector (u, "Audio 1", plugin);
	}
	return r;
}

/* the generic editor of the plug-in `name` on `track`, from its entry's
 * menu; waits for its window */
::testing::AssertionResult
open_generic_editor (User& u, std::string const& track, std::string const& name)
{
	Area const entry = u.gui ([&] { return plugin_entry_of (track, name); });
	if (entry.empty ()) {
		return ::testing::AssertionFailure () << "the entry of \"" << name << "\" is not on the screen";
	}
	u.click_point (entry.centre ());
	u.click_point (entry.centre (), 3);
	::testing::AssertionResult r = u.popup_entry ({ "Edit with generic controls..." });
	if (r) {
		r = u.wait_for_window (track + ": " + name);
	}
	return r;
}

/* GUI thread: the gain (control port 2) of "Ext Gain" on "Audio 1", -1
 * while there is none */
double
ext_gain ()
{
	std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on ("Audio 1", ext);
	return pi && pi->plugin_control (2) ? pi->plugin_control (2)->get_value () : -1.0;
}

/* The gain of "Ext Gain" in the saved session `saved` (its port 2's value),
 * and the start of that port's element in `port` for a failure's report. */
::testing::AssertionResult
saved_ext_gain (std::string const& saved, double& gain, std::string& port)
{
	std::string::size_type const at = saved.find ("unique-id=\"urn:praxel:test:ext-gain\"");
	if (at == std::string::npos) {
		return ::testing::AssertionFailure () << "no Ext Gain in the saved session";
	}
	std::string::size_type const p = saved.find ("<Port index=\"2\"", at);
	if (p == std::string::npos) {
		return ::testing::AssertionFailure () << "no port 2 in the saved Ext Gain";
	}
	std::string::size_type const value = saved.find ("value=\"", p);
	if (value == std::string::npos) {
		return ::testing::AssertionFailure () << "no value on the saved port 2: " << saved.substr (p, 60);
	}
	gain = atof (saved.c_str () + value + 7);
	port = saved.substr (p, 60);
	return ::testing::AssertionSuccess ();
}

/* a picture of the screen beside the journeys' failure pictures */
void
keep_screen (User& u, std::string const& name)
{
	u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/" + name + ".png");
}

} // namespace

TEST (Journeys, PluginTextPropertySetInTheGenericEditorSurvivesReload)
{
	LV2Home home ("props");
	ASSERT_TRUE (home.ok ());

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "props", props));

		/* its generic editor: a title typed into the "Title" row */
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", props));
		ASSERT_TRUE (u.wait_until ("the Title row", [&] { return u.gui ([] { return shown_title (); }) == ""; }));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (props), "Verse two"));
		ASSERT_TRUE (u.wait_until ("the plug-in has the title", [&] { return u.gui ([] { return title_of ("Audio 1"); }) == "Verse two"; }, 5000))
		        << "the plug-in has \"" << u.gui ([] { return title_of ("Audio 1"); }) << "\"";
		keep_screen (u, "lv2-text-property");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "props" }, first));
	ASSERT_FALSE (::testing::Test::HasFailure ());
	std::string const saved = test_support::read_file (home.home () + "/props/props.praxel");
	EXPECT_NE (std::string::npos, saved.find ("key=\"" + title_uri + "\"")) << "the plug-in's state has no title";

	Steps const second = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "props"));
		ASSERT_TRUE (u.wait_until ("the plug-in with its title", [&] { return u.gui ([] { return title_of ("Audio 1"); }) == "Verse two"; }))
		        << "the plug-in has \"" << u.gui ([] { return title_of ("Audio 1"); }) << "\"";
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("its entry in the strip", [&] { return !u.gui ([] { return props_entry_of ("Audio 1"); }).empty (); }, 5000));
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", props));
		ASSERT_TRUE (u.wait_until ("the Title row shows it", [&] { return u.gui ([] { return shown_title (); }) == "Verse two"; }))
		        << "the row shows \"" << u.gui ([] { return shown_title (); }) << "\"";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/props" }, second));
}

TEST (Journeys, ExternalLV2GuiOpensAndItsChangeReachesTheEngine)
{
	LV2Home home ("extgui");
	ASSERT_TRUE (home.ok ());
	auto gain = [] () {
		std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on ("Audio 1", ext);
		return pi ? pi->plugin ()->get_parameter (2) : -1.f;
	};

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "ext", ext));
		ASSERT_EQ (u.gui (gain), 1.f);

		/* a double click on its entry: the GUI's own window */
		Area const entry = u.gui ([&] { return plugin_entry_of ("Audio 1", ext); });
		u.click_point (entry.centre (), 1, 2);
		ASSERT_TRUE (u.wait_for_window (ext));
		ASSERT_TRUE (u.wait_for (Look::text ("gain 1.00").in (ext)));
		ASSERT_TRUE (u.click (Look::text ("Louder").in (ext)));
		ASSERT_TRUE (u.wait_until ("the plug-in's gain raised", [&] { return u.gui (gain) == 1.5f; }, 5000)) << "the gain is " << u.gui (gain);
		/* the GUI hears it back */
		ASSERT_TRUE (u.wait_for (Look::text ("gain 1.50").in (ext)));
		keep_screen (u, "lv2-external-gui");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "ext" }, steps));
}

/* "Key Counter", whose own GUI (an X11 window inside the plug-in window, as
 * most GUIs of other makers are) counts the keys that reach it, opened with
 * a double click on its entry. Space, the program's key for starting and
 * stopping the transport, typed into the window starts the transport and
 * does not reach the GUI; with the keyboard box of the window's tool bar
 * clicked on (the pointer stays on it, off the GUI), Space and a letter reach the GUI and the transport stays as it
 * is; clicked off again, Space starts the transport once more. */
TEST (Journeys, APluginGuiTakesTheProgramsShortcutKeysWhileItsKeyboardBoxIsOn)
{
	LV2Home home ("keys");
	ASSERT_TRUE (home.ok ());
	char const* const counter = "Key Counter";
	auto control = [&] (uint32_t port) {
		std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on ("Audio 1", counter);
		return pi && pi->plugin_control (port) ? pi->plugin_control (port)->get_value () : -1.0;
	};
	auto keys = [&] { return control (2); };
	auto rolling = [] { return program_session () && program_session ()->transport_rolling (); };
	std::string const off_tip = "Click to allow the plugin to receive keyboard events that Praxel would normally use as a shortcut";
	std::string const on_tip = "Click to allow normal use of Praxel keyboard shortcuts";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "keys", counter));
		u.click_point (u.gui ([&] { return plugin_entry_of ("Audio 1", counter); }).centre (), 1, 2);
		std::string const window = std::string ("Audio 1: ") + counter;
		ASSERT_TRUE (u.wait_for_window (window));
		ASSERT_TRUE (u.wait_for (Look::tooltip (off_tip).in (window)));
		ASSERT_EQ (u.gui (keys), 0.0);
		/* (the pointer off the GUI: an X11 GUI under the pointer has the
		 * keys from the X server itself, whatever the host does) */
		u.move_pointer (u.area_of (Look::tooltip (off_tip).in (window)).centre ());

		/* the program's shortcut first */
		ASSERT_TRUE (u.key ("space", window));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui (rolling); }, 5000));
		ASSERT_TRUE (u.key ("space", window));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return !u.gui (rolling); }, 5000));
		EXPECT_EQ (u.gui (keys), 0.0) << "the GUI saw the program's shortcuts";

		/* the keyboard box on: the GUI gets them */
		ASSERT_TRUE (u.click (Look::tooltip (off_tip).in (window)));
		ASSERT_TRUE (u.wait_for (Look::tooltip (on_tip).in (window)));
		keep_screen (u, "plugin-keyboard-box-on");
		ASSERT_TRUE (u.key ("space", window));
		ASSERT_TRUE (u.wait_until ("Space in the GUI", [&] { return u.gui (keys) == 1.0; }, 5000)) << "the GUI counts " << u.gui (keys);
		EXPECT_EQ (u.gui ([&] { return control (3); }), (double) ' ');
		ASSERT_TRUE (u.key ("a", window));
		ASSERT_TRUE (u.wait_until ("a letter in the GUI", [&] { return u.gui (keys) == 2.0; }, 5000)) << "the GUI counts " << u.gui (keys);
		EXPECT_EQ (u.gui ([&] { return control (3); }), (double) 'a');
		EXPECT_FALSE (u.gui (rolling)) << "Space also started the transport";

		/* and off again: the program's */
		ASSERT_TRUE (u.click (Look::tooltip (on_tip).in (window)));
		ASSERT_TRUE (u.wait_for (Look::tooltip (off_tip).in (window)));
		ASSERT_TRUE (u.key ("space", window));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui (rolling); }, 5000));
		EXPECT_EQ (u.gui (keys), 2.0) << "the GUI saw the program's shortcut";
		ASSERT_TRUE (u.key ("space", window));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return !u.gui (rolling); }, 5000));
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "keys" }, steps));
}

/* The generic editor of "Ext Gain", opened from its strip's entry: its
 * "Gain" row tells what its automation button does, and a click on the
 * button offers the states, of which "Latch" is taken; a click on the row's
 * bar dragged to its right end takes the gain to its top; Ctrl+S; the saved
 * session holds the plug-in at that gain, its automation in Latch. */
TEST (Journeys, AGenericEditorRowSetsThePluginAndTheSessionKeepsIt)
{
	LV2Home home ("rows");
	ASSERT_TRUE (home.ok ());
	auto gain = [] () { return ext_gain (); };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "rows", ext));
		ASSERT_EQ (u.gui (gain), 1.0);

		/* the generic editor from the entry's menu */
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", ext));
		ASSERT_TRUE (u.wait_for (Look::named ("PluginParameterLabel").in (ext)));

		/* the automation button says what it is for */
		Look const astate = Look::named ("plugin automation state button").in (ext);
		ASSERT_TRUE (u.wait_for (astate));
		Area const button = u.gui ([&] {
			std::vector<GtkWidget*> const all = astate.find_all ();
			return all.empty () ? Area () : on_screen (all.front ());
		});
		ASSERT_FALSE (button.empty ());
		u.move_pointer (button.centre ());
		ASSERT_TRUE (u.wait_until ("the button's tooltip", [&] { return shown_tooltip (u) == "Automation control"; }, 5000)) << "the tooltip reads \"" << shown_tooltip (u) << "\"";
		/* and a click on it offers the states: "Latch" becomes the gain's */
		u.click_point (button.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Latch" }));
		ASSERT_TRUE (u.wait_until ("the button reading \"Latch\"", [&] {
			return u.gui ([&] {
				std::vector<GtkWidget*> const all = astate.find_all ();
				VelmorWidgets::VelmorButton* b = all.empty () ? nullptr : dynamic_cast<VelmorWidgets::VelmorButton*> (Glib::wrap (all.front ()));
				return b && b->get_text () == "Latch" && b->get_active ();
			});
		}, 5000));
		ASSERT_TRUE (u.wait_until ("the gain in Latch", [&] {
			return u.gui ([&] {
				std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on ("Audio 1", ext);
				return pi && pi->plugin_control (2) && pi->plugin_control (2)->automation_state () == VELMOR::Latch;
			});
		}, 5000));

		/* the row's bar, dragged all the way right */
		Look const slider = Look::named ("ProcessorControlSlider").in (ext);
		ASSERT_TRUE (u.drag (slider, 0.02, 0.5, 1.0, 0.5));
		ASSERT_TRUE (u.wait_until ("the gain at its top", [&] { return std::fabs (u.gui (gain) - 2.0) < 0.01; }, 5000)) << "the gain is " << u.gui (gain);
		keep_screen (u, "generic-editor-row");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rows" }, steps));
	std::string const saved = test_support::read_file (home.home () + "/rows/rows.praxel");
	double saved_gain = 0;
	std::string port;
	ASSERT_TRUE (saved_ext_gain (saved, saved_gain, port));
	EXPECT_NEAR (saved_gain, 2.0, 0.01) << "the gain at its top: " << port;
	std::string::size_type const at = saved.find ("unique-id=\"urn:praxel:test:ext-gain\"");
	/* the gain's automation list, saved with the plug-in, in Latch */
	std::string::size_type const next = saved.find ("<Processor", at);
	std::string::size_type const latch = saved.find ("state=\"Latch\"", at);
	EXPECT_TRUE (latch != std::string::npos && latch < next) << "no automation list in Latch with the plug-in";
}

/* The number entry of a generic editor's slider: a double click on the
 * "Gain" row's bar of "Ext Gain" puts an entry in its place holding the
 * bar's position (0.50: the gain of 1 in a range of 0 to 2); 0.75 typed
 * over it and Return take the gain to 1.5 and the bar back; Ctrl+S; the
 * saved session holds the plug-in at that gain. */
TEST (Journeys, DesktopAGenericEditorSlidersNumberEntryTakesWhatIsTyped)
{
	LV2Home home ("number-entry");
	ASSERT_TRUE (home.ok ());
	auto gain = [] () { return ext_gain (); };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "entry", ext));
		ASSERT_EQ (u.gui (gain), 1.0);
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", ext));
		Look const slider = Look::named ("ProcessorControlSlider").in (ext);
		ASSERT_TRUE (u.wait_for (slider));

		/* a double click: the entry in the bar's place, the bar's position in it */
		ASSERT_TRUE (u.double_click (slider));
		Look const entry = Look::named ("SliderControllerValue").in (ext);
		ASSERT_TRUE (u.wait_for (entry));
		EXPECT_EQ ("0.50", u.text_of (entry));
		ASSERT_TRUE (u.wait_until ("the entry with the keyboard", [&] {
			return u.gui ([&] {
				GtkWidget* w = entry.find ();
				return w && gtk_widget_has_focus (w);
			});
		}));
		/* what is typed goes into the entry, not to the bar */
		ASSERT_TRUE (u.key ("<Control>a", std::string ("Audio 1: ") + ext));
		ASSERT_TRUE (u.type ("0.75", std::string ("Audio 1: ") + ext));
		ASSERT_TRUE (u.wait_until ("0.75 in the entry", [&] { return u.text_of (entry) == "0.75"; })) << "the entry reads \"" << u.text_of (entry) << "\"";
		ASSERT_TRUE (u.key ("Return", std::string ("Audio 1: ") + ext));
		ASSERT_TRUE (u.wait_until ("the gain at 1.5", [&] { return std::fabs (u.gui (gain) - 1.5) < 1e-4; }, 5000)) << "the gain is " << u.gui (gain);
		ASSERT_TRUE (u.wait_for_gone (entry));
		ASSERT_TRUE (u.wait_for (slider)) << "the bar back in the entry's place";
		keep_screen (u, "generic-editor-number-entry");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "entry" }, steps));
	std::string const saved = test_support::read_file (home.home () + "/entry/entry.praxel");
	double saved_gain = 0;
	std::string port;
	ASSERT_TRUE (saved_ext_gain (saved, saved_gain, port));
	EXPECT_NEAR (saved_gain, 1.5, 1e-4) << "the gain typed: " << port;
}

/* Tags typed for a plug-in in the selector's "Tags for Selected Plugin"
 * frame find it again: the selector opens on effects, "Ext Gain" is
 * selected and tagged (the user's tag file gets the tag when the dialog is
 * closed, not before); closed and opened again, a search by that tag lists
 * it, and "Insert Plugin(s)" puts it on the track. The user's tag file
 * holds the tag. */
TEST (Journeys, TagsGivenInThePluginSelectorFindThePluginAgain)
{
	LV2Home home ("tags");
	ASSERT_TRUE (home.ok ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_track (u, "tags"));
		ASSERT_TRUE (open_plugin_selector (u, "Audio 1"));
		ASSERT_TRUE (u.wait_for (Look::text ("Show Effects Only").in (selector)));
		ASSERT_TRUE (u.wait_for (Look::text ("Tags for Selected Plugin").in (selector)));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (selector), ext));
		/* the second entry: the selected plug-in's tags */
		Look const tags = Look::of<Gtk::Entry> ().in (selector).nth (1);
		ASSERT_TRUE (u.fill (tags, "journeytag"));
		keep_screen (u, "plugin-selector-tags");
		/* the engine has the tag at once, the user's file when the dialog closes */
		ASSERT_TRUE (u.wait_until ("the tag in force", [&] {
			return u.gui ([&] {
				VELMOR::PluginInfoPtr const p = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:test:ext-gain");
				return p && VELMOR::PluginManager::instance ().get_tags_as_string (p) == "journeytag";
			});
		}));
		EXPECT_EQ (test_support::read_file (home.program_config () + "/plugin_tags").find ("journeytag"), std::string::npos) << "saved while the dialog is open";
		ASSERT_TRUE (u.click (Look::text ("Close").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (u.wait_until ("the tag saved", [&] { return test_support::read_file (home.program_config () + "/plugin_tags").find ("journeytag") != std::string::npos; }));

		ASSERT_TRUE (open_plugin_selector (u, "Audio 1"));
		ASSERT_TRUE (insert_from_selector (u, "Audio 1", "journeytag", ext));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tags" }, steps));
	std::string const tag_file = test_support::read_file (home.program_config () + "/plugin_tags");
	EXPECT_NE (tag_file.find ("journeytag"), std::string::npos) << tag_file;
	EXPECT_NE (tag_file.find ("urn:praxel:test:ext-gain"), std::string::npos) << tag_file;
}

/* The generic editors of "Grouped Controls" and "Level Display in Editor"
 * as a user sees them: the band's three controls together, a line before
 * "Mix", which stands lower than the band's last; "Output", which starts a
 * group after twenty rows, at the top of a column of its own right of the
 * others; the level plug-in's picture of itself drawn beside its "Gain". */
TEST (Journeys, AGenericEditorGroupsItsControlsAndShowsThePictureAPluginWants)
{
	LV2Home home ("groups");
	ASSERT_TRUE (home.ok ());
	char const* const grouped = "Grouped Controls";
	char const* const picture = "Level Display in Editor";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "groups", grouped));
		ASSERT_TRUE (add_from_selector (u, "Audio 1", picture));
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", grouped));
		std::string const window = std::string ("Audio 1: ") + grouped;
		Look const rows = Look::of<GenericPluginUI::ControlUI> ().in (window);
		ASSERT_TRUE (u.wait_for (rows));
		/* where the row of a control stands on the screen */
		auto row_named = [&] (std::string const& label) {
			return u.gui ([&] {
				for (GtkWidget* w : rows.find_all ()) {
					GenericPluginUI::ControlUI* row = dynamic_cast<GenericPluginUI::ControlUI*> (Glib::wrap (w));
					if (row && row->label () == label) {
						return on_screen (w);
					}
				}
				return Area ();
			});
		};
		Area const freq = row_named ("Band 1 Freq"), gain = row_named ("Band 1 Gain"), q = row_named ("Band 1 Q");
		Area const mix = row_named ("Mix"), output = row_named ("Output");
		for (Area const& a : { freq, gain, q, mix, output }) {
			ASSERT_FALSE (a.empty ());
		}
		int const band_gap = gain.y - (freq.y + freq.height);
		EXPECT_GT (mix.y - (q.y + q.height), band_gap + 3) << "a line between the band and \"Mix\"";
		Look const line = Look::of<Gtk::HSeparator> ().in (window);
		ASSERT_TRUE (u.wait_for (line));
		Area const l = u.gui ([&] {
			for (GtkWidget* w : line.find_all ()) {
				Area const a = on_screen (w);
				if (a.y >= q.y + q.height && a.y + a.height <= mix.y) {
					return a;
				}
			}
			return Area ();
		});
		EXPECT_FALSE (l.empty ()) << "the line stands between them";
		EXPECT_GE (output.x, mix.x + mix.width) << "\"Output\" in a column of its own";
		EXPECT_LT (std::abs (output.y - freq.y), freq.height) << "at the top of it";
		keep_screen (u, "generic-editor-groups");

		ASSERT_TRUE (open_generic_editor (u, "Audio 1", picture));
		std::string const second = std::string ("Audio 1: ") + picture;
		Look const display = Look::of<PluginDisplay> ().in (second);
		ASSERT_TRUE (u.wait_for (display));
		Area const d = u.area_of (display);
		ASSERT_FALSE (d.empty ());
		ASSERT_TRUE (u.wait_until ("the picture drawn", [&] { return u.drawn_fraction (d, 24) > 0.1; }));
		keep_screen (u, "generic-editor-picture");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "groups" }, steps));
}

/* The generic editor of "Atom Echo", whose one control is an output: the
 * output shows as a vertical level meter beside its name, over its value,
 * and the meter draws on the screen. */
TEST (Journeys, AGenericEditorShowsAPluginOutputAsALevelMeter)
{
	LV2Home home ("outs");
	ASSERT_TRUE (home.ok ());
	char const* const echo = "Atom Echo";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "outs", echo));
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", echo));
		std::string const window = std::string ("Audio 1: ") + echo;

		Look const meter = Look::of<VelmorWidgets::FastMeter> ().in (window);
		ASSERT_TRUE (u.wait_for (meter));
		/* the output row's meter (not the window's other meters) */
		Area const m = u.gui ([&] {
			for (GtkWidget* w : meter.find_all ()) {
				for (GtkWidget* p = gtk_widget_get_parent (w); p; p = gtk_widget_get_parent (p)) {
					GenericPluginUI::ControlUI* row = dynamic_cast<GenericPluginUI::ControlUI*> (Glib::wrap (p));
					if (row && row->label () == "Last") {
						return on_screen (w);
					}
				}
			}
			return Area ();
		});
		ASSERT_FALSE (m.empty ());
		EXPECT_GT (m.height, m.width) << "the meter stands upright";
		/* its bar stands out from the window around it */
		Area const around { m.x - 4, m.y, m.width + 8, m.height };
		EXPECT_GT (u.drawn_fraction (around, 6), 0.25) << "the meter draws its bar";
		Look const value = Look::named ("ParameterValueDisplay").in (window);
		ASSERT_TRUE (u.wait_for (value));
		Area const v = u.gui ([&] {
			std::vector<GtkWidget*> const all = value.find_all ();
			return all.empty () ? Area () : on_screen (all.front ());
		});
		EXPECT_GT (v.y, m.y) << "the value shows under the meter";
		keep_screen (u, "generic-editor-meter");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "outs" }, steps));
}

/* The generic editor of "Level Display", whose "Gain" port is in decibels:
 * its bar reads the gain as decibels ("0.0 dB" as it starts); dragged all
 * the way right the plug-in's gain is 24 (decibels, the port's top, not a
 * gain factor) and the bar reads "24.0 dB"; Ctrl+S; the saved session holds
 * the port at 24. */
TEST (Journeys, AGenericEditorShowsADecibelPortInDecibels)
{
	LV2Home home ("decibels");
	ASSERT_TRUE (home.ok ());
	char const* const display = "Level Display";
	std::string const window = std::string ("Audio 1: ") + display;
	auto gain = [&] () {
		std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on ("Audio 1", display);
		return pi && pi->plugin_control (2) ? pi->plugin_control (2)->get_value () : -100.0;
	};
	Look const slider = Look::named ("ProcessorControlSlider").in (window);
	/* GUI thread: what the gain's bar reads */
	auto bar_text = [&] () {
		for (GtkWidget* w : slider.find_all ()) {
			if (AutomationBarController* b = dynamic_cast<AutomationBarController*> (Glib::wrap (w))) {
				double x;
				return b->get_label (x);
			}
		}
		return std::string ("(no bar)");
	};

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (mixer_with_a_plugin (u, "decibels", display));
		ASSERT_EQ (u.gui (gain), 0.0);
		ASSERT_TRUE (open_generic_editor (u, "Audio 1", display));
		ASSERT_TRUE (u.wait_for (slider));
		EXPECT_EQ ("0.0 dB", u.gui (bar_text));

		ASSERT_TRUE (u.drag (slider, 0.02, 0.5, 1.0, 0.5));
		ASSERT_TRUE (u.wait_until ("the gain at its top", [&] { return std::fabs (u.gui (gain) - 24.0) < 0.01; }, 5000)) << "the gain is " << u.gui (gain);
		ASSERT_TRUE (u.wait_until ("the bar reading 24.0 dB", [&] { return u.gui (bar_text) == "24.0 dB"; }, 5000)) << "the bar reads \"" << u.gui (bar_text) << "\"";
		keep_screen (u, "generic-editor-decibels");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "decibels" }, steps));
	std::string const saved = test_support::read_file (home.home () + "/decibels/decibels.praxel");
	std::string::size_type const at = saved.find ("unique-id=\"urn:praxel:test:level-display\"");
	ASSERT_NE (std::string::npos, at) << "no Level Display in the saved session";
	std::string::size_type const p = saved.find ("<Port index=\"2\"", at);
	ASSERT_NE (std::string::npos, p) << "no port 2 in the saved Level Display";
	std::string::size_type const value = saved.find ("value=\"", p);
	ASSERT_NE (std::string::npos, value);
	EXPECT_NEAR (24.0, atof (saved.c_str () + value + 7), 0.01) << saved.substr (p, 60);
}
