/* An audio track's automation lanes across a save and a reopen, as a user
 * meets them: a tone imported, its header's automation button "A" and the
 * menu's "Trim" show the trim lane; saved, closed and opened again, the
 * lane is back below the row. The lanes nobody showed are not made at the
 * open; "Mute" picked from the same menu then shows its lane like the first,
 * with its header on the screen and the ghosts of the track's region, and
 * the session saved again keeps both shown. A plug-in's parameter lane,
 * shown from the same menu's "Processor automation", is back below the row
 * too when the session opens again. */

#include <glib/gstdio.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/ghost_region.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

enum Own { Trim, Mute, Pan };

/* GUI thread: the lane of one of the tone's own controls, if made */
std::shared_ptr<AutomationTimeAxisView>
lane (Own which)
{
	RouteTimeAxisView* rtv = editor_row ("tone");
	if (!rtv || !rtv->route ()) {
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
	std::shared_ptr<VELMOR::Route> r = rtv->route ();
	std::shared_ptr<VELMOR::AutomationControl> c = which == Trim ? std::shared_ptr<VELMOR::AutomationControl> (r->trim_control ())
	                                               : which == Mute ? std::shared_ptr<VELMOR::AutomationControl> (r->mute_control ())
	                                                               : r->pan_azimuth_control ();
	return c ? rtv->automation_child (c->id ()) : std::shared_ptr<AutomationTimeAxisView> ();
}

/* GUI thread: shown below the row, its header on the screen */
bool
on_screen (std::shared_ptr<AutomationTimeAxisView> const& l)
{
	return l && l->marked_for_display () && !l->hidden () && l->controls_event_box ().get_mapped ();
}

/* GUI thread: the lane holds a ghost of the track's region */
bool
has_ghost (std::shared_ptr<AutomationTimeAxisView> const& l)
{
	RouteTimeAxisView* rtv = editor_row ("tone");
	if (!l || !rtv || !rtv->view ()) {
		return false;
	}
	for (RegionView* rv : rtv->view ()->region_views ()) {
		for (GhostRegion* g : rv->get_ghosts ()) {
			if (&g->trackview == l.get ()) {
				return true;
			}
		}
	}
	return false;
}

/* GUI thread: the tone's plug-in's first parameter as the automation menu
 * lists it, and its lane, if made */
RouteTimeAxisView::AutomatableParameter
plugin_parameter ()
{
	return first_plugin_parameter ("tone");
}

std::shared_ptr<AutomationTimeAxisView>
plugin_lane ()
{
	RouteTimeAxisView* rtv = editor_row ("tone");
	std::shared_ptr<VELMOR::AutomationControl> c = plugin_parameter ().control;
	return rtv && c ? rtv->automation_child (c->id ()) : std::shared_ptr<AutomationTimeAxisView> ();
}

} // namespace

TEST (Journeys, APluginParametersLaneComesBackWithTheSession)
{
	JourneyHome home ("plugin-lane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.5));
	std::string const told = home.path ("told");

	Steps const showing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "fx"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		/* an EQ on the track (how it gets there is the mixer's journeys') */
		ASSERT_TRUE (u.gui ([] { return put_lv2_plugin_on ("tone", "urn:praxel:lv2/lv2/vq-eq/mono"); })) << "no EQ put on the track";
		ASSERT_TRUE (u.wait_until ("the EQ's parameters in the automation menu", [&] { return u.gui ([] { return (bool) plugin_parameter ().control; }); }));
		RouteTimeAxisView::AutomatableParameter const p = u.gui ([] { return plugin_parameter (); });

		/* its first parameter's lane, from the "A" button's menu, with a
		 * point clicked into it */
		ASSERT_TRUE (click_first_track_automation_button (u));
		ASSERT_TRUE (u.popup_entry ({ "Processor automation" }));
		ASSERT_TRUE (u.popup_entry ({ p.group, p.name }));
		ASSERT_TRUE (u.wait_until ("the EQ's lane below the row", [&] { return u.gui ([] { return on_screen (plugin_lane ()); }); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "fx" }, showing));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		ASSERT_TRUE (u.wait_until ("the EQ back", [&] { return u.gui ([] { return (bool) plugin_parameter ().control; }); }));
		const bool back = u.wait_until ("the EQ's lane back", [&] { return u.gui ([] { return on_screen (plugin_lane ()); }); }, 5000);
		test_support::write_file (told, back ? "shown" : "not shown");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/fx" }, reopening));
	EXPECT_EQ ("shown", test_support::read_file (told)) << "the lane shown when the session was saved";
}

TEST (Journeys, AnAudioTracksLanesComeBackWithTheSessionAndTheOthersComeWhenPicked)
{
	JourneyHome home ("audio-lanes");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));
	std::string const told = home.path ("told");

	Steps const showing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "lanes"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		ASSERT_TRUE (click_first_track_automation_button (u));
		ASSERT_TRUE (u.popup_entry ({ "Trim" }));
		ASSERT_TRUE (u.wait_until ("the trim lane below the row", [&] { return u.gui ([] { return on_screen (lane (Trim)); }); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "lanes" }, showing));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		ASSERT_TRUE (u.wait_until ("the trim lane back", [&] { return u.gui ([] { return on_screen (lane (Trim)); }); }));
		/* the lanes nobody showed wait to be picked */
		EXPECT_FALSE (u.gui ([] { return (bool) lane (Mute); })) << "the mute lane was made at the open";
		EXPECT_FALSE (u.gui ([] { return (bool) lane (Pan); })) << "the pan lane was made at the open";

		ASSERT_TRUE (click_first_track_automation_button (u));
		ASSERT_TRUE (u.popup_entry ({ "Mute" }));
		ASSERT_TRUE (u.wait_until ("the mute lane below the row", [&] { return u.gui ([] { return on_screen (lane (Mute)); }); }));
		EXPECT_TRUE (u.wait_until ("the region's ghost in the mute lane", [&] { return u.gui ([] { return has_ghost (lane (Mute)); }); }));
		EXPECT_TRUE (u.gui ([] { return on_screen (lane (Trim)); })) << "the trim lane stays";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/audio-lanes-picked.png");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/lanes" }, reopening));

	/* opened a third time: both lanes shown */
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		const bool both = u.wait_until ("both lanes back", [&] {
			return u.gui ([] { return on_screen (lane (Trim)) && on_screen (lane (Mute)); });
		});
		test_support::write_file (told, both ? "both" : "not both");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/lanes" }, again));
	EXPECT_EQ ("both", test_support::read_file (told));
}
