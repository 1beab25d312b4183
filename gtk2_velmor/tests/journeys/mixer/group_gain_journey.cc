/* A route group's gain in the mixer, as an engineer balances two tracks of
 * a group: a drag across the group tabs over both strips makes the group,
 * and once the two faders stand apart (the first moved alone, the group
 * switched off by a click on its tab and the first strip selected), a drag of the second fader moves the first as the
 * group's "Relative" says: unticked in "Edit Group...", the first takes the
 * second's level (it kept its distance, the drag moving both by one
 * ratio whatever the option); ticked, the two keep their distance in dB.
 * The saved session holds the group as it was left. */

#include <cmath>
#include <string>

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_spill_slate.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

std::string const group_dialog = "Track/bus Group";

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

VELMOR::RouteGroup*
pair ()
{
	return program_session () ? program_session ()->route_group_by_name ("Pair") : nullptr;
}

double
db (double g)
{
	return g > 0 ? 20.0 * log10 (g) : -200.0;
}

} // namespace

TEST (Journeys, AGroupsFaderDragFollowsItsRelativeOption)
{
	JourneyHome home ("group-gain");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pair"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the two faders", [&] { return u.gui ([] { return !fader_of ("Audio 1").empty () && !fader_of ("Audio 2").empty (); }); }));

		/* both strips selected, the group made of them from the tabs' menu */
		u.click_point (u.gui ([] { return on_screen (GTK_WIDGET (mixer_strip_of ("Audio 1")->slate_canvas ()->gobj ())); }).centre ());
		u.click_point (u.gui ([] { return on_screen (GTK_WIDGET (mixer_strip_of ("Audio 2")->slate_canvas ()->gobj ())); }).centre (), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("both strips selected", [&] {
			return u.gui ([] { return program_session ()->route_by_name ("Audio 1")->is_selected () && program_session ()->route_by_name ("Audio 2")->is_selected (); });
		}, 5000));
		u.click_point (u.gui ([] { return tab_above ("Audio 1"); }), 3);
		ASSERT_TRUE (u.popup_entry ({ "Create New Group From...", "Selection..." }));
		ASSERT_TRUE (name_the_new_group (u, "Pair"));
		ASSERT_TRUE (u.wait_until ("the group of both tracks", [&] { return u.gui ([] { return group_members ("Pair"); }) == "Audio 1,Audio 2"; }, 5000))
		        << "the group holds " << u.gui ([] { return group_members ("Pair"); });
		ASSERT_TRUE (u.gui ([] { return pair ()->is_gain () && pair ()->is_relative (); })) << "a new group shares gain, relatively";

		struct Case {
			bool relative;
		} const cases[] = { { false }, { true } };
		for (Case const& c : cases) {
			SCOPED_TRACE (c.relative ? "relative" : "absolute");
			/* "Relative" as the case wants, in "Edit Group..." */
			if (u.gui ([] { return pair ()->is_relative (); }) != c.relative) {
				u.click_point (u.gui ([] { return tab_above ("Audio 1"); }), 3);
				ASSERT_TRUE (u.popup_entry ({ "Edit Group..." }));
				ASSERT_TRUE (u.click (Look::text ("Relative").in (group_dialog)));
				ASSERT_TRUE (u.wait_until ("the group's Relative", [&] { return u.gui ([] { return pair ()->is_relative (); }) == c.relative; }, 5000));
				ASSERT_TRUE (u.key ("Escape", group_dialog));
				ASSERT_TRUE (u.wait_for_window_gone (group_dialog));
			}

			/* the group off (a click on its tab), the first fader down alone, the group on */
			u.click_point (u.gui ([] { return tab_above ("Audio 1"); }));
			ASSERT_TRUE (u.wait_until ("the group off", [&] { return u.gui ([] { return !pair ()->is_active (); }); }, 5000));
			/* the first strip the only one selected (the selected strips' faders move together) */
			u.click_point (u.gui ([] { return on_screen (GTK_WIDGET (mixer_strip_of ("Audio 1")->slate_canvas ()->gobj ())); }).centre ());
			ASSERT_TRUE (u.wait_until ("the first strip alone selected", [&] {
				return u.gui ([] { return program_session ()->route_by_name ("Audio 1")->is_selected () && !program_session ()->route_by_name ("Audio 2")->is_selected (); });
			}, 5000));
			ASSERT_TRUE (drag_fader (u, "Audio 1", 40));
			u.click_point (u.gui ([] { return tab_above ("Audio 1"); }));
			ASSERT_TRUE (u.wait_until ("the group on", [&] { return u.gui ([] { return pair ()->is_active (); }); }, 5000));
			double const first = u.gui ([] { return gain_of ("Audio 1"); });
			double const second = u.gui ([] { return gain_of ("Audio 2"); });
			ASSERT_GT (db (second) - db (first), 1.0) << "the two faders apart";

			/* the second fader up, with the group on */
			ASSERT_TRUE (drag_fader (u, "Audio 2", -30));
			double const moved = u.gui ([] { return gain_of ("Audio 2"); });
			double const followed = u.gui ([] { return gain_of ("Audio 1"); });
			ASSERT_GT (moved, second);
			if (c.relative) {
				EXPECT_NEAR (db (moved) - db (followed), db (second) - db (first), 0.05) << "the first keeps its distance";
			} else {
				EXPECT_NEAR (followed, moved, 1e-4) << "the first takes the second's level";
			}
		}

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "pair" }, steps));

	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/pair/pair.praxel"));
	XMLNode const* groups = tree.root () ? tree.root ()->child ("RouteGroups") : nullptr;
	XMLNode const* saved = groups && !groups->children ().empty () ? groups->children ().front () : nullptr;
	ASSERT_NE (saved, nullptr) << "the group saved";
	std::string name, relative, active;
	EXPECT_TRUE (saved->get_property ("name", name) && name == "Pair");
	EXPECT_TRUE (saved->get_property ("relative", relative) && relative == "1");
	EXPECT_TRUE (saved->get_property ("active", active) && active == "1");
}
