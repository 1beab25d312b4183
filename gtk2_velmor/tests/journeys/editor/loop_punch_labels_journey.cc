/* A loop range and a punch range made from the range bar's menu, then both
 * started at the playhead from the locations window, as a user lines up a
 * punch-in with the loop: the ranges' labels on the range bar stand apart,
 * none drawn over another, and each range still shows its name. */

#include <string>
#include <vector>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"

using namespace journey;

namespace {

VELMOR::Location*
loop ()
{
	return program_session ()->locations ()->auto_loop_location ();
}

VELMOR::Location*
punch ()
{
	return program_session ()->locations ()->auto_punch_location ();
}

/* GUI thread: what is wrong with the loop's and the punch's labels on the
 * range bar: two drawn over each other, or a range whose name shows
 * nowhere ("" when nothing is) */
std::string
labels_at_fault ()
{
	struct Drawn {
		std::string what;
		double x0, x1;
	};
	std::vector<Drawn> drawn;
	std::string out;
	for (VELMOR::Location* l : { loop (), punch () }) {
		LocationMarkers* lam = l ? program_editor ()->find_location_markers (l) : nullptr;
		if (!lam) {
			return "no markers of the loop or the punch range";
		}
		bool named = false;
		for (VelmorMarker* m : { lam->start, lam->end }) {
			const double w = m && m->the_item ().visible () ? m->label_width () : 0;
			if (w <= 0) {
				continue;
			}
			named = true;
			const double x = program_editor ()->time_to_pixel (m->position ());
			/* the label stands 9 pixels (the flag and a gap) beside the mark */
			const Drawn d { l->name () + (m == lam->start ? " start" : " end"), m->label_on_left () ? x - 9 - w : x + 9,
				        m->label_on_left () ? x - 9 : x + 9 + w };
			for (Drawn const& o : drawn) {
				if (d.x0 < o.x1 && o.x0 < d.x1) {
					out += " the label of the " + d.what + " over that of the " + o.what + ";";
				}
			}
			drawn.push_back (d);
		}
		if (!named) {
			out += " the " + l->name () + " range shows its name nowhere;";
		}
	}
	return out;
}

} // namespace

TEST (Journeys, LoopAndPunchRangesStartedTogetherKeepTheirLabelsApart)
{
	JourneyHome home ("loop-punch");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the range bar", [&] { return !u.gui ([] { return ruler_bar (Editor::RulerRange); }).empty (); }));
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerRange); });
		Point const here { bar.x + 200, bar.y + bar.height / 2 };
		Point const there { bar.x + 600, bar.y + bar.height / 2 };

		/* the bar's menu: a loop range here, a punch range there */
		u.click_point (here, 3);
		ASSERT_TRUE (u.popup_entry ({ "Add...", "Loop Range" }));
		ASSERT_TRUE (u.wait_until ("the loop range", [&] { return u.gui ([] { return loop () != nullptr; }); }, 5000));
		u.click_point (there, 3);
		ASSERT_TRUE (u.popup_entry ({ "Add...", "Punch Range" }));
		ASSERT_TRUE (u.wait_until ("the punch range", [&] { return u.gui ([] { return punch () != nullptr; }); }, 5000));
		EXPECT_EQ ("", u.gui ([] { return labels_at_fault (); })) << "apart";

		/* both started at the playhead (at the session's start) from the locations window */
		ASSERT_TRUE (u.key ("<Alt>l"));
		ASSERT_TRUE (u.wait_for_window ("Locations"));
		Look const from_playhead = Look::tooltip ("Set range start from playhead location").in ("Locations");
		ASSERT_TRUE (u.click (from_playhead.nth (0)));
		ASSERT_TRUE (u.wait_until ("the loop from the playhead", [&] { return u.gui ([] { return loop ()->start_sample () == 0; }); }, 5000));
		ASSERT_TRUE (u.click (from_playhead.nth (1)));
		ASSERT_TRUE (u.wait_until ("the punch range from the playhead", [&] { return u.gui ([] { return punch ()->start_sample () == 0; }); }, 5000));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/loop-punch-labels.png");
		EXPECT_TRUE (u.wait_until ("the labels apart", [&] { return u.gui ([] { return labels_at_fault (); }).empty (); }, 5000))
		        << u.gui ([] { return labels_at_fault (); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
