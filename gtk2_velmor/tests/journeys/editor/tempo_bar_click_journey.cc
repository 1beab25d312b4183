/* Tempos and time signatures from their bars, as a user adds them: the
 * "Tempo" and "Time Signature" rulers shown from the rulers' window (a right
 * click on the rulers' labels); a plain
 * click on the tempo bar adds nothing, Ctrl+click adds a tempo there; Ctrl+
 * click on the time signature bar asks for the new time signature, which is
 * given as 3 beats per bar and applied. Ctrl+S: the saved session's tempo
 * map holds the second tempo and the 3/4 time signature. */

#include <regex>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "temporal/tempo.h"

#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"

using namespace journey;

namespace {

/* GUI thread: the tempos and time signatures of the session's map */
size_t
tempos ()
{
	return Temporal::TempoMap::use ()->tempos ().size ();
}

size_t
meters ()
{
	return Temporal::TempoMap::use ()->meters ().size ();
}

} // namespace

TEST (Journeys, ControlClicksOnTheTempoAndTimeSignatureBarsAddToTheTempoMap)
{
	JourneyHome home ("tempo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tempo"));
		/* the rulers' window from a right click on the rulers' labels */
		ASSERT_TRUE (u.click (Look::text ("Mins:Secs").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for_window ("Rulers"));
		for (auto const& r : { std::make_pair (Editor::RulerTempo, "Tempo"), std::make_pair (Editor::RulerMeter, "Time Signature") }) {
			const Editor::RulerRow row = r.first;
			if (!u.gui ([row] { return program_editor ()->ruler_visible (row); })) {
				ASSERT_TRUE (u.click (Look::text (r.second).in ("Rulers")));
			}
			ASSERT_TRUE (u.wait_until (std::string ("the ") + r.second + " bar", [&u, row] { return !u.gui ([row] { return ruler_bar (row); }).empty (); }));
		}
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Rulers")));
		ASSERT_EQ (1u, u.gui ([] { return tempos (); }));
		ASSERT_EQ (1u, u.gui ([] { return meters (); }));

		/* a plain click moves the playhead and adds nothing */
		Area const tempo_bar = u.gui ([] { return ruler_bar (Editor::RulerTempo); });
		u.click_point (tempo_bar.at (0.3, 0.5));
		ASSERT_TRUE (u.wait_until ("the playhead there", [&] { return u.gui ([] { return program_editor ()->playhead_cursor () != nullptr; }); }));
		EXPECT_EQ (1u, u.gui ([] { return tempos (); })) << "a plain click added a tempo";

		/* Ctrl+click: a tempo there */
		u.click_point (tempo_bar.at (0.5, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a second tempo", [&] { return u.gui ([] { return tempos (); }) == 2; }, 5000));

		/* Ctrl+click on the time signature bar: the dialog, 3 beats per bar */
		Area const meter_bar = u.gui ([] { return ruler_bar (Editor::RulerMeter); });
		u.click_point (meter_bar.at (0.6, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_for_window ("New Time Signature"));
		/* the beats per bar: the second entry as the window is searched (the
		 * bar it begins at is the first) */
		ASSERT_TRUE (u.fill (Look::of_type (GTK_TYPE_ENTRY).in ("New Time Signature").nth (1), "3"));
		ASSERT_TRUE (u.click (Look::text ("Apply").in ("New Time Signature")));
		ASSERT_TRUE (u.wait_until ("a second time signature", [&] { return u.gui ([] { return meters (); }) == 2; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/tempo-bar-click.png"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tempo" }, steps));

	std::string const saved = test_support::read_file (home.home () + "/tempo/tempo.praxel");
	const size_t map = saved.find ("<TempoMap");
	ASSERT_NE (std::string::npos, map) << "no tempo map saved";
	std::string const tm = saved.substr (map, saved.find ("</TempoMap>", map) - map);
	std::regex const tempo ("<Tempo ");
	std::regex const meter ("<Meter [^>]*divisions-per-bar=\"([0-9.]+)\"");
	EXPECT_EQ (2, std::distance (std::sregex_iterator (tm.begin (), tm.end (), tempo), std::sregex_iterator ())) << tm;
	std::vector<std::string> bpb;
	for (std::sregex_iterator i (tm.begin (), tm.end (), meter), end; i != end; ++i) {
		bpb.push_back ((*i)[1].str ());
	}
	ASSERT_EQ (2u, bpb.size ()) << tm;
	EXPECT_EQ (3, std::atoi (bpb[1].c_str ())) << "the new time signature is not 3 beats per bar";
}
