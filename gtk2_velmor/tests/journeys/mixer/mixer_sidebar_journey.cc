/* The mixer's scenes, strip templates and selections as a user meets them,
 * on one track: a scene stored from its button's menu is renamed by a
 * double click on its name, and the saved session holds the new name; a
 * template saved from the menu of the strip's name is listed on the sidebar's
 * "Strip FX" page, whose context menu opens the template manager on its
 * track and bus templates; with the mixer in its own window, a plug-in
 * selected in the strip is no longer selected once Escape is pressed in the
 * main window. */

#include <gtkmm/eventbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "dialogs/session/template_dialog.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_spill_slate.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "widgets/velmor_dropdown.h"
#include "widgets/velmor_button.h"

using namespace journey;

namespace {

/* GUI thread: the shown template manager's current page's tab text */
std::string
template_manager_page ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		TemplateDialog* d = dynamic_cast<TemplateDialog*> (w);
		if (d && d->get_mapped ()) {
			Gtk::Notebook& nb = d->notebook ();
			Gtk::Widget* page = nb.get_nth_page (nb.get_current_page ());
			return page ? std::string (nb.get_tab_label_text (*page)) : std::string ();
		}
	}
	return std::string ();
}

/* GUI thread: how many processors of the track's mixer strip are selected */
size_t
selected_processors_of (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	if (!ms || !ms->processor_box ()) {
		return 0;
	}
	std::vector<std::shared_ptr<VELMOR::Processor>> v;
	ms->processor_box ()->get_selected_processors (v);
	return v.size ();
}

/* GUI thread: where the first row of the sidebar's template list is */
Area
first_template_row ()
{
	Gtk::TreeView& v = Mixer_UI::instance ()->template_list ();
	if (!v.get_mapped () || v.get_model ()->children ().empty ()) {
		return Area ();
	}
	Gdk::Rectangle r;
	v.get_cell_area (Gtk::TreePath ("0"), *v.get_column (0), r);
	int bx = 0, by = 0;
	v.convert_bin_window_to_widget_coords (r.get_x (), r.get_y (), bx, by);
	return on_screen (GTK_WIDGET (v.gobj ()), Area { bx, by, r.get_width (), r.get_height () });
}

} // namespace

TEST (Journeys, MixerScenesRenameByTheirNameTemplatesOpenTheManagerAndEscapeClearsTheStripsSelection)
{
	/* only the test plug-ins: the EQ to select in the strip */
	LADSPAPathAs ladspa (PRAXEL_TEST_LADSPA_DIR);
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR);
	std::string const eq = "QAV EQ (Mono)";
	JourneyHome home ("mixside");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const session_file = home.home () + "/mixside/mixside.praxel";
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mixside"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return mixer_strip_of (track) != nullptr; }); }));
		if (!u.gui ([] { return Mixer_UI::instance ()->sidebar ().get_mapped (); })) {
			ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerList").in_main_window ()));
		}

		/* scene 3 stored as "verse" from its button's menu */
		Area button;
		ASSERT_TRUE (u.wait_until ("scene button 3 on the screen", [&] {
			button = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->scene_button (2)->gobj ())); });
			return !button.empty ();
		}));
		u.click_point (button.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Store" }));
		ASSERT_TRUE (u.wait_for_window ("Store Scene"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Store Scene"), "verse"));
		ASSERT_TRUE (u.click (Look::text ("Store").in ("Store Scene")));
		ASSERT_TRUE (u.wait_until ("the scene named", [&] { return u.gui ([] { return Mixer_UI::instance ()->scene_label_text (2); }) == "verse"; }));

		/* renamed by a double click on its name */
		Area const name = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->scene_label_box (2)->gobj ())); });
		ASSERT_FALSE (name.empty ());
		u.click_point (Point { name.x + 8, name.centre ().y }, 1, 2);
		ASSERT_TRUE (u.wait_for_window ("Rename Scene"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Rename Scene"), "chorus"));
		ASSERT_TRUE (u.click (Look::text ("Rename").in ("Rename Scene")));
		ASSERT_TRUE (u.wait_until ("the scene renamed", [&] { return u.gui ([] { return Mixer_UI::instance ()->scene_label_text (2); }) == "chorus"; }));

		/* a template of the strip, from its name's menu */
		Area const strip_name = u.gui ([&] {
			MixerStrip* ms = mixer_strip_of (track);
			return ms && ms->slate_canvas () ? on_screen (GTK_WIDGET (ms->slate_canvas ()->gobj ())) : Area ();
		});
		ASSERT_FALSE (strip_name.empty ());
		u.click_point (strip_name.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Save As Template..." }));
		ASSERT_TRUE (u.wait_for_window ("Save as template"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Save as template"), "Keys"));
		ASSERT_TRUE (u.click (Look::text ("Save").in ("Save as template")));
		ASSERT_TRUE (u.wait_for_window_gone ("Save as template"));

		/* the "Strip FX" page lists it; its menu opens the manager */
		Area const pager = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->sidebar_pager (1).gobj ())); });
		ASSERT_FALSE (pager.empty ());
		u.click_point (pager.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Channel Strip / Track Templates" }));
		Area row;
		ASSERT_TRUE (u.wait_until ("the template listed", [&] {
			row = u.gui ([] { return first_template_row (); });
			return !row.empty ();
		}));
		u.click_point (row.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Manage Templates" }));
		ASSERT_TRUE (u.wait_for_window ("Manage Templates"));
		EXPECT_EQ (u.gui ([] { return template_manager_page (); }), "Track/Bus Templates");
		ASSERT_TRUE (u.click (Look::text ("Done").in ("Manage Templates")));
		ASSERT_TRUE (u.wait_for_window_gone ("Manage Templates"));

		/* the mixer in a window of its own; a plug-in of the strip selected
		 * there (the fader is never selectable); Escape pressed in the main
		 * window, the pointer still over the strip, leaves it unselected */
		u.gui ([] { ActionManager::do_action ("Common", "detach-mixer"); return true; });
		ASSERT_TRUE (u.wait_until ("the mixer in its own window", [&] {
			return u.gui ([&] {
				MixerStrip* ms = mixer_strip_of (track);
				GtkWidget* top = ms ? gtk_widget_get_toplevel (GTK_WIDGET (ms->gobj ())) : nullptr;
				return top && top != GTK_WIDGET (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ()) && GTK_WIDGET_MAPPED (top) && !processor_list_of (track).empty ();
			});
		}));
		ASSERT_TRUE (open_plugin_selector (u, track));
		ASSERT_TRUE (insert_from_plugin_selector (u, eq, eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return (bool) plugin_on (track, eq); }); }));
		ASSERT_TRUE (processor_list_menu (u, track, "Select All"));
		ASSERT_TRUE (u.popup_entry ({ "Select All" }));
		ASSERT_TRUE (u.wait_until ("the EQ selected", [&] { return u.gui ([&] { return selected_processors_of (track); }) > 0; }));
		ASSERT_TRUE (u.key ("Escape"));
		ASSERT_TRUE (u.wait_until ("nothing selected in the mixer strip", [&] { return u.gui ([&] { return selected_processors_of (track); }) == 0; }));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mixside" }, steps));
	std::string const saved = test_support::read_file (session_file);
	EXPECT_NE (saved.find ("name=\"chorus\""), std::string::npos) << "the renamed scene is saved";
	EXPECT_EQ (saved.find ("name=\"verse\""), std::string::npos);
}
