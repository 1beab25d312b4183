/* A track's header as an engineer meets it: the tone imported with a
 * second track beside it; the playlist button's tip names the playlist,
 * the record button's says "Record";
 * "Active" unticked in the header's menu leaves only "(tone)" in the
 * header, and the saved session holds the track inactive; from the same
 * header's menu it is active again with its buttons back. Ctrl+Shift on the
 * selected header selects no row, and again every row. A meter with
 * more than 37 parameters on the track lists them in pages in the "A"
 * button's "Processor automation": a parameter of the last page shows its
 * lane below the row, headed by the meter's name above the parameter's. */

#include <string>

#include "velmor/mixer/route.h"
#include "velmor/media/playlist.h"
#include "velmor/plugins/plugin_insert.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

const char* const meter = "urn:praxel:lv2/lv2/ZAVU/stereo";

/* GUI thread: a widget of the tone's header on the screen */
Area
header_part (Gtk::Widget& (*part) (RouteTimeAxisView&))
{
	RouteTimeAxisView* row = editor_row ("tone");
	return row ? on_screen (GTK_WIDGET (part (*row).gobj ())) : Area ();
}

Gtk::Widget&
name_of (RouteTimeAxisView& r)
{
	return r.name_label;
}

Gtk::Widget&
inactive_name_of (RouteTimeAxisView& r)
{
	return r.inactive_label;
}

Gtk::Widget&
playlist_button_of (RouteTimeAxisView& r)
{
	return r.playlist_button;
}

Gtk::Widget&
record_button_of (RouteTimeAxisView& r)
{
	return *r.rec_enable_button;
}

Gtk::Widget&
automation_button_of (RouteTimeAxisView& r)
{
	return r.automation_button;
}

size_t
selected_rows ()
{
	return program_editor () ? program_editor ()->get_selection ().tracks.size () : 0;
}

/* GUI thread: the rows shown */
size_t
shown_rows ()
{
	size_t n = 0;
	if (program_editor ()) {
		for (TimeAxisView* tv : program_editor ()->get_track_views ()) {
			n += (tv->marked_for_display () && !tv->hidden ()) ? 1 : 0;
		}
	}
	return n;
}

/* GUI thread: the meter's parameters on the tone (its menu name, their
 * names in order) */
std::vector<RouteTimeAxisView::AutomatableParameter>
meter_parameters ()
{
	std::vector<RouteTimeAxisView::AutomatableParameter> out;
	if (RouteTimeAxisView* row = editor_row ("tone")) {
		for (RouteTimeAxisView::AutomatableParameter const& p : row->automatable_parameters ()) {
			if (p.processor) {
				out.push_back (p);
			}
		}
	}
	return out;
}

bool
lane_on_screen (std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	RouteTimeAxisView* row = editor_row ("tone");
	std::shared_ptr<AutomationTimeAxisView> l = row && c ? row->automation_child (c->id ()) : nullptr;
	return l && l->marked_for_display () && !l->hidden () && l->controls_event_box ().get_mapped ();
}

} // namespace

TEST (Journeys, TrackHeaderFollowsItsRouteAndPagesALargePlugin)
{
	JourneyHome home ("track-header");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.5));
	std::string const saved_path = home.home () + "/heads/heads.praxel";
	/* the steps run in the program's process: the session saved inactive is kept aside */
	std::string const saved_inactive_copy = home.path ("saved-inactive");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "heads"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (the_splash_gone (u));

		/* the playlist button tells the playlist */
		std::string const playlist = u.gui ([] { return editor_row ("tone")->playlist ()->name (); });
		Area const p_button = u.gui ([] { return header_part (playlist_button_of); });
		ASSERT_FALSE (p_button.empty ());
		u.move_pointer (Point { p_button.centre ().x + 1, p_button.centre ().y });
		u.move_pointer (p_button.centre ());
		ASSERT_TRUE (u.wait_until ("the playlist's tip", [&] { return shown_tooltip (u) == "Playlist: " + playlist; }, 10000))
		        << "the tip reads \"" << shown_tooltip (u) << "\"";
		/* and the record button says what it does */
		Area const r_button = u.gui ([] { return header_part (record_button_of); });
		ASSERT_FALSE (r_button.empty ());
		u.move_pointer (Point { r_button.centre ().x + 1, r_button.centre ().y });
		u.move_pointer (r_button.centre ());
		EXPECT_TRUE (u.wait_until ("the record button's tip", [&] { return shown_tooltip (u) == "Record"; }, 10000))
		        << "the tip reads \"" << shown_tooltip (u) << "\"";

		/* inactive from the header's menu: only its name in brackets */
		Area const name = u.gui ([] { return header_part (name_of); });
		ASSERT_FALSE (name.empty ());
		u.click_point (name.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Active" }));
		ASSERT_TRUE (u.wait_for (Look::text ("(tone)").in_main_window ()));
		EXPECT_TRUE (u.wait_until ("the header's buttons gone", [&] { return u.gui ([] { return header_part (automation_button_of).empty (); }); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/track-header-inactive.png");
		ASSERT_TRUE (save_with_the_keys (u));
		test_support::write_file (saved_inactive_copy, test_support::read_file (saved_path));

		/* and active again from the inactive header */
		Area const inactive = u.gui ([] { return header_part (inactive_name_of); });
		ASSERT_FALSE (inactive.empty ());
		u.click_point (inactive.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Active" }));
		ASSERT_TRUE (u.wait_for_gone (Look::text ("(tone)").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the header's buttons back", [&] { return !u.gui ([] { return header_part (automation_button_of).empty (); }); }));

		/* Ctrl+Shift on a header: on the selected row (its menu selected
		 * it) no row, then on it unselected every row */
		ASSERT_TRUE (u.wait_until ("the tone's row selected", [&] { return u.gui ([] { return selected_rows (); }) == 1; }));
		Area const back = u.gui ([] { return header_part (name_of); });
		Point const beside { back.x + back.width - 4, back.centre ().y };
		u.click_point (beside, 1, 1, "<Control><Shift>");
		ASSERT_TRUE (u.wait_until ("no row selected", [&] { return u.gui ([] { return selected_rows (); }) == 0; }));
		/* (far enough from the first click not to make it a double click) */
		u.click_point (Point { beside.x - 20, beside.y }, 1, 1, "<Control><Shift>");
		/* every shown row: both tracks and the master bus's */
		ASSERT_TRUE (u.wait_until ("every row selected", [&] { return u.gui ([] { return selected_rows (); }) == 3 && u.gui ([] { return shown_rows (); }) == 3; }))
		        << u.gui ([] { return selected_rows (); }) << " of " << u.gui ([] { return shown_rows (); }) << " rows selected";

		/* a meter of many parameters: its automation in pages */
		ASSERT_TRUE (u.gui ([] { return put_lv2_plugin_on ("tone", meter); })) << "no meter put on the track";
		ASSERT_TRUE (u.wait_until ("the meter's parameters", [&] { return u.gui ([] { return meter_parameters ().size (); }) >= 38; }));
		std::vector<RouteTimeAxisView::AutomatableParameter> const ps = u.gui ([] { return meter_parameters (); });
		ASSERT_LE (ps.size (), 64u);
		/* the last of the second page that no entry of the menu's own shares a name with */
		RouteTimeAxisView::AutomatableParameter last;
		for (size_t i = 32; i < ps.size (); ++i) {
			const std::string& n = ps[i].name;
			const bool own = n == "Fader" || n == "Trim" || n == "Mute" || n == "Pan" || n == "Width";
			size_t same = 0;
			for (RouteTimeAxisView::AutomatableParameter const& q : ps) {
				same += q.name == n ? 1 : 0;
			}
			if (!own && same == 1) {
				last = ps[i];
			}
		}
		ASSERT_TRUE (last.control) << "no parameter of the second page has a name of its own";
		u.click_point (u.gui ([] { return header_part (automation_button_of); }).centre ());
		ASSERT_TRUE (u.popup_entry ({ "Processor automation" }));
		ASSERT_TRUE (u.popup_entry ({ last.group, "Parameters 33 - " + std::to_string (ps.size ()), last.name }));
		ASSERT_TRUE (u.wait_until ("the last parameter's lane below the row", [&] { return u.gui ([&] { return lane_on_screen (last.control); }); }));
		/* its header names the meter above the parameter, the tip both on one line */
		EXPECT_TRUE (u.shows (Look::text (last.group + "\n" + last.name))) << last.group << " / " << last.name;
		EXPECT_TRUE (u.shows (Look::tooltip (last.group + ": " + last.name))) << last.group << " / " << last.name;
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "heads" }, steps));

	/* saved inactive, then active again */
	auto active_of_tone = [] (std::string const& s) {
		std::string::size_type const at = s.find ("<Route ");
		for (std::string::size_type r = at; r != std::string::npos; r = s.find ("<Route ", r + 1)) {
			if (attribute_at (s, r, "name") == "tone") {
				return attribute_at (s, r, "active");
			}
		}
		return std::string ();
	};
	EXPECT_EQ ("0", active_of_tone (test_support::read_file (saved_inactive_copy)));
	EXPECT_EQ ("1", active_of_tone (test_support::read_file (saved_path)));
}
