/* A group that shares its colour, as a user sees it on the mixer's strips:
 * a track put into its own group is drawn in that group's colour on its
 * console strip (a second group first takes the palette colour the tracks
 * start with), while the route keeps its own colour; with the group removed
 * from its tab's menu, its strip has its own colour again. */

#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_spill_slate.h"

using namespace journey;

namespace {

/* GUI thread: a point on the mixer's group tabs above a track's strip */
Point
tab_above (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	MixerGroupTabs* t = Mixer_UI::instance () ? Mixer_UI::instance ()->group_tabs () : nullptr;
	if (!ms || !t || !t->get_mapped ()) {
		return Point { -1, -1 };
	}
	Area const s = on_screen (GTK_WIDGET (ms->gobj ()));
	Area const a = on_screen (GTK_WIDGET (t->gobj ()));
	return Point { s.x + s.width / 2, a.y + a.height / 2 };
}

/* GUI thread: the colour a track's slate is drawn in (0 without the strip) */
uint32_t
slate_colour (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	return ms && ms->slate_canvas () ? ms->slate_canvas ()->section ()->slate ()->slate_color : 0;
}

/* GUI thread: the route's own colour, and its group's */
uint32_t
own_colour (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = program_session () ? program_session ()->route_by_name (track) : nullptr;
	return r ? r->presentation_info ().color () : 0;
}

uint32_t
group_colour (std::string const& group)
{
	VELMOR::RouteGroup* g = program_session () ? program_session ()->route_group_by_name (group) : nullptr;
	return g ? g->rgba () : 0;
}

/* the track alone selected, a new group made of it from the tabs' menu */
::testing::AssertionResult
group_alone (User& u, std::string const& track, std::string const& group)
{
	u.click_point (u.gui ([&] { return on_screen (GTK_WIDGET (mixer_strip_of (track)->slate_canvas ()->gobj ())); }).centre ());
	if (!u.wait_until (track + " alone selected", [&] {
		    return u.gui ([&] {
			    std::shared_ptr<VELMOR::Route> r = program_session ()->route_by_name (track);
			    return r->is_selected () && program_session ()->selection ().selected () == 1;
		    });
	    }, 5000)) {
		return ::testing::AssertionFailure () << track << " not selected";
	}
	u.click_point (u.gui ([&] { return tab_above (track); }), 3);
	::testing::AssertionResult r = u.popup_entry ({ "Create New Group From...", "Selection..." });
	if (r) {
		r = name_the_new_group (u, group);
	}
	if (r && !u.wait_until (track + " in " + group, [&] { return u.gui ([&] { return group_members (group); }) == track; }, 5000)) {
		r = ::testing::AssertionFailure () << group << " holds " << u.gui ([&] { return group_members (group); });
	}
	return r;
}

} // namespace

TEST (Journeys, AColourSharingGroupsMemberIsDrawnInItsColourUntilItLeaves)
{
	JourneyHome home ("group-colour");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "colours"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the two strips", [&] { return u.gui ([] { return slate_colour ("Audio 1") != 0 && slate_colour ("Audio 2") != 0; }); }));
		uint32_t const own = u.gui ([] { return own_colour ("Audio 1"); });
		ASSERT_EQ (u.gui ([] { return slate_colour ("Audio 1"); }), own);

		ASSERT_TRUE (group_alone (u, "Audio 2", "First"));
		ASSERT_TRUE (group_alone (u, "Audio 1", "Shared"));
		ASSERT_TRUE (u.gui ([] { return program_session ()->route_group_by_name ("Shared")->is_color (); })) << "a new group shares its colour";
		ASSERT_TRUE (u.wait_until ("the group's colour", [&] { return u.gui ([] { return group_colour ("Shared"); }) != 0; }, 5000));
		uint32_t const shared = u.gui ([] { return group_colour ("Shared"); });
		ASSERT_NE (shared, own) << "the second group's palette colour differs from the tracks' own";

		EXPECT_TRUE (u.wait_until ("Audio 1 drawn in its group's colour", [&] { return u.gui ([] { return slate_colour ("Audio 1"); }) == shared; }, 5000))
		        << std::hex << u.gui ([] { return slate_colour ("Audio 1"); });
		EXPECT_EQ (u.gui ([] { return own_colour ("Audio 1"); }), own) << "the route keeps its own colour";

		/* out of the group again: the group removed from its tab's menu */
		u.click_point (u.gui ([] { return tab_above ("Audio 1"); }), 3);
		ASSERT_TRUE (u.popup_entry ({ "Remove Group" }));
		ASSERT_TRUE (u.wait_until ("Audio 1 in no group", [&] { return u.gui ([] { return program_session ()->route_by_name ("Audio 1")->route_group () == nullptr; }); }, 5000));
		EXPECT_TRUE (u.wait_until ("Audio 1 in its own colour again", [&] { return u.gui ([] { return slate_colour ("Audio 1"); }) == own; }, 5000))
		        << std::hex << u.gui ([] { return slate_colour ("Audio 1"); });
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "colours" }, steps));
}
