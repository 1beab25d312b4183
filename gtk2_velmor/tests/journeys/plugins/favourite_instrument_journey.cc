/* A favourite instrument with one of the user's presets, as a user adds it:
 * the mixer's favourite plug-ins list shows the instrument with its preset
 * below it; the preset's row dragged onto the empty area after the strips
 * makes a new MIDI track whose instrument starts with the preset's values,
 * and the saved session holds them. With no strip selected, the context
 * menu of the preset's row says so in place of the places to add it, and
 * its "Remove from favorites" takes the instrument off the favourites. */

#include <glib/gstdio.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_ui.h"
#include "widgets/velmor_dropdown.h"

using namespace journey;

namespace {

std::string const synth = "urn:praxel:test:tone-synth";

/* GUI thread: the new MIDI track's instrument, if there is one */
std::shared_ptr<VELMOR::PluginInsert>
synth_on_a_midi_track ()
{
	if (!program_session ()) {
		return std::shared_ptr<VELMOR::PluginInsert> ();
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		if (!std::dynamic_pointer_cast<VELMOR::MidiTrack> (r)) {
			continue;
		}
		for (uint32_t n = 0; r->nth_plugin (n); ++n) {
			std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (n));
			if (pi && pi->plugin () && pi->plugin ()->unique_id () == synth) {
				return pi;
			}
		}
	}
	return std::shared_ptr<VELMOR::PluginInsert> ();
}

/* GUI thread: a row of the favourites list on the screen ("0:0": the
 * first plug-in's first preset) */
Area
favourite_row (char const* path)
{
	Mixer_UI* m = Mixer_UI::instance ();
	if (!m || !m->plugin_list ().get_mapped () || !m->plugin_list ().get_model ()) {
		return Area ();
	}
	Gtk::TreeView& v = m->plugin_list ();
	Gtk::TreePath const p (path);
	if (!v.get_model ()->get_iter (p)) {
		return Area ();
	}
	Gtk::TreePath up (p);
	if (up.size () > 1 && up.up () && !v.row_expanded (up)) {
		return Area (); /* not shown */
	}
	Gdk::Rectangle cell;
	v.get_cell_area (p, *v.get_column (0), cell);
	int wx = 0, wy = 0;
	v.convert_bin_window_to_widget_coords (cell.get_x (), cell.get_y (), wx, wy);
	return on_screen (GTK_WIDGET (v.gobj ()), Area { wx + 4, wy, std::max (1, cell.get_width () - 8), std::max (1, cell.get_height ()) });
}

/* GUI thread: the expander of a row of the favourites list on the screen */
Area
favourite_expander (char const* path)
{
	Mixer_UI* m = Mixer_UI::instance ();
	if (!m || !m->plugin_list ().get_mapped ()) {
		return Area ();
	}
	Gtk::TreeView& v = m->plugin_list ();
	Gdk::Rectangle bg;
	v.get_background_area (Gtk::TreePath (path), *v.get_column (0), bg);
	int wx = 0, wy = 0;
	v.convert_bin_window_to_widget_coords (bg.get_x (), bg.get_y (), wx, wy);
	int expander = 16;
	gtk_widget_style_get (GTK_WIDGET (v.gobj ()), "expander-size", &expander, NULL);
	return on_screen (GTK_WIDGET (v.gobj ()), Area { wx, wy, expander + 4, std::max (1, bg.get_height ()) });
}

std::string
row_text (char const* path)
{
	Mixer_UI* m = Mixer_UI::instance ();
	if (!m || !m->plugin_list ().get_model ()) {
		return std::string ();
	}
	Gtk::TreeModel::iterator i = m->plugin_list ().get_model ()->get_iter (Gtk::TreePath (path));
	if (!i) {
		return std::string ();
	}
	std::string t;
	i->get_value (0, t);
	return t;
}

/* the user's machine: the instrument a favourite, shown opened, with a
 * preset "Soft" of its own that sets its level to 0.125 */
bool
prepare_favourite (JourneyHome const& home)
{
	std::string const dir = home.program_config ();
	if (g_mkdir_with_parents ((dir + "/plugin_presets").c_str (), 0755) != 0) {
		return false;
	}
	test_support::write_file (dir + "/plugin_statuses",
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginStatuses>\n"
	                          "  <Plugin type=\"LV2\" id=\"" + synth + "\" status=\"1\"/>\n</PluginStatuses>\n");
	test_support::write_file (dir + "/plugin_order",
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginOrder>\n"
	                          "  <PluginInfo sort=\"0\" unique-id=\"" + synth + "\" expanded=\"1\"/>\n</PluginOrder>\n");
	test_support::write_file (dir + "/plugin_presets/LV2-urn_praxel_test_tone-synth.xml",
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginPresets unique-id=\"" + synth + "\" type=\"LV2\">\n"
	                          "  <Preset uri=\"velmor:user-preset:LV2:" + synth + ":Soft\" label=\"Soft\">\n"
	                          "    <Parameter index=\"3\" value=\"0.125\"/>\n  </Preset>\n</PluginPresets>\n");
	return true;
}

/* GUI thread: the texts of the shown context menu of the plug-in list, one
 * per item ("" for a separator); empty while it is not shown */
std::vector<std::string>
plugin_menu_texts ()
{
	std::vector<std::string> v;
	Gtk::Menu* m = Mixer_UI::instance ()->plugin_list_menu ();
	if (!m || !m->get_mapped ()) {
		return v;
	}
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::Bin* item = dynamic_cast<Gtk::Bin*> (w);
		Gtk::Label* l = item ? dynamic_cast<Gtk::Label*> (item->get_child ()) : nullptr;
		v.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	return v;
}

} // namespace

TEST (Journeys, AFavouriteInstrumentsPresetDroppedOnTheStripsMakesATrackThatKeepsIt)
{
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR); /* the plug-in tests' LV2 bundles beside the program's own */
	JourneyHome home ("favourite");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (prepare_favourite (home));
	g_mkdir_with_parents (PRAXEL_BUILD_DIR "/tests/journey-screens", 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "synth"));
		/* a track, after whose strip the empty strip area shows */
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the empty strip area", [&] { return u.gui ([] { return Mixer_UI::instance ()->strip_pane_filler ().get_mapped (); }); }));
		/* the sidebar's first chooser: the favourite plug-ins */
		Area const pager = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->sidebar_pager (1).gobj ())); });
		ASSERT_FALSE (pager.empty ());
		u.click_point (pager.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Favorite Plugins" }));
		ASSERT_TRUE (u.wait_until ("the favourite and its preset in the list", [&] {
			return u.gui ([] { return row_text ("0") == "Tone Synth" && row_text ("0:0") == "Soft" && !favourite_row ("0").empty (); });
		}));
		/* its presets shown below it, as the order file left its row open */
		ASSERT_TRUE (u.wait_until ("the preset's row shown", [&] { return !u.gui ([] { return favourite_row ("0:0"); }).empty (); }));
		Area const row = u.gui ([] { return favourite_row ("0:0"); });
		Area const empty = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->strip_pane_filler ().gobj ())); });
		ASSERT_FALSE (empty.empty ()) << "the empty strip area is not on the screen";
		ASSERT_TRUE (u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/favourite-instrument-before.png"));
		u.drag_points (row.centre (), empty.centre ());

		ASSERT_TRUE (u.wait_until ("a MIDI track with the instrument", [&] { return u.gui ([] { return (bool) synth_on_a_midi_track (); }); }, 10000))
		        << "the drop made no track";
		double const level = u.gui ([] {
			std::shared_ptr<VELMOR::PluginInsert> pi = synth_on_a_midi_track ();
			return pi && pi->plugin_control (3) ? pi->plugin_control (3)->get_value () : -1.0;
		});
		EXPECT_NEAR (level, 0.125, 1e-6) << "the instrument does not have the preset's level";
		ASSERT_TRUE (u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/favourite-instrument-after.png"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "synth" }, steps));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	std::string const saved = test_support::read_file (home.home () + "/synth/synth.praxel");
	std::string::size_type const at = saved.find ("unique-id=\"" + synth + "\"");
	ASSERT_NE (at, std::string::npos) << "the saved session has no instrument";
	std::string::size_type const end = saved.find ("</Processor>", at);
	std::string const insert = saved.substr (at, end == std::string::npos ? std::string::npos : end - at);
	EXPECT_NE (insert.find ("symbol=\"level\" value=\"0.125\""), std::string::npos) << "the saved instrument does not hold the preset's level";
	EXPECT_NE (insert.find ("last-preset-label=\"Soft\""), std::string::npos) << "nor the preset it came with";
}

TEST (Journeys, AFavouritesMenuWithNoStripSelectedSaysSoAndRemovesTheFavouriteFromAPresetsRow)
{
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR);
	JourneyHome home ("favmenu");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (prepare_favourite (home));
	std::string const statuses = home.program_config () + "/plugin_statuses";

	Steps const steps = [&] (User& u) {
		/* a session without tracks: no strip to select */
		ASSERT_TRUE (title_starts_with (u, "empty"));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the mixer shown", [&] { return u.gui ([] { return Mixer_UI::instance ()->contents ().get_mapped (); }); }));
		if (!u.gui ([] { return Mixer_UI::instance ()->sidebar ().get_mapped (); })) {
			ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerList").in_main_window ()));
		}
		Area pager;
		ASSERT_TRUE (u.wait_until ("the sidebar's chooser", [&] {
			pager = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->sidebar_pager (1).gobj ())); });
			return !pager.empty ();
		}));
		u.click_point (pager.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Favorite Plugins" }));
		ASSERT_TRUE (u.wait_until ("the favourite and its preset in the list", [&] {
			return u.gui ([] { return row_text ("0") == "Tone Synth" && row_text ("0:0") == "Soft" && !favourite_row ("0").empty (); });
		}));
		/* the row open as the order file left it; its expander closes it and opens it again */
		ASSERT_TRUE (u.wait_until ("the preset's row shown", [&] { return !u.gui ([] { return favourite_row ("0:0"); }).empty (); }));
		u.click_point (u.gui ([] { return favourite_expander ("0"); }).centre ());
		ASSERT_TRUE (u.wait_until ("the preset's row hidden", [&] { return u.gui ([] { return favourite_row ("0:0"); }).empty (); }));
		u.click_point (u.gui ([] { return favourite_expander ("0"); }).centre ());
		ASSERT_TRUE (u.wait_until ("the preset's row shown again", [&] { return !u.gui ([] { return favourite_row ("0:0"); }).empty (); }));

		u.click_point (u.gui ([] { return favourite_row ("0:0"); }).centre (), 3);
		std::vector<std::string> texts;
		EXPECT_TRUE (u.wait_until ("the row's menu", [&] {
			texts = u.gui ([] { return plugin_menu_texts (); });
			return !texts.empty ();
		}));
		/* (a user preset, so it may be deleted too) */
		std::vector<std::string> const want = { "No Track/Bus is selected.", "", "Remove from favorites", "Delete Preset" };
		EXPECT_EQ (texts, want);
		ASSERT_TRUE (u.popup_entry ({ "Remove from favorites" }));
		EXPECT_TRUE (u.wait_until ("the favourite gone from the list", [&] { return u.gui ([] { return row_text ("0"); }) != "Tone Synth"; }));
		EXPECT_TRUE (u.wait_until ("the status stored", [&] {
			return test_support::read_file (statuses).find ("id=\"" + synth + "\" status=\"1\"") == std::string::npos;
		})) << test_support::read_file (statuses);
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "empty" }, steps));
}
