/* The piano-roll window of a region later on the timeline, with Follow
 * Playhead on (as a new editor has it), while the transport plays from the
 * session's start: a MIDI track, a region drawn on its row some way right
 * of the start, a double click with the grab tool opens it in the piano
 * roll; Escape lets the region go, a click on the ruler near the start,
 * Space: the program plays from there with the window open (its view waits at the region's start while
 * the playhead comes, for the view cannot go left of it; reaching for the
 * playhead there once ended the program; the window's play button lit
 * meanwhile), Space stops it (the button dark again), "+" zooms in at each of two presses, Ctrl+S saves and the region is in
 * the saved session where it was drawn (its length counted from there). */

#include <regex>
#include <sstream>

#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_window.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

TEST (Journeys, APianorollFollowingThePlayheadWaitsAtItsRegionWhileThePlayheadComes)
{
	JourneyHome home ("pianoroll-follow");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.gui ([] { return make_midi_track ("Keys") != nullptr; }));
		ASSERT_TRUE (u.wait_until ("the track's row", [&] { return u.gui ([] { return editor_row ("Keys") != nullptr; }); }));
		/* drawn from 300 pixels right of the session's start */
		Point const zero = u.gui ([] { return on_editor_row ("Keys", program_editor ()->leftmost_sample ()); });
		ASSERT_GE (zero.x, 0) << "the row is not on the screen";
		u.move_pointer (Point { zero.x + 305, zero.y });
		ASSERT_TRUE (u.key ("d"));
		ASSERT_TRUE (u.wait_until ("the draw tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseDraw; }); }));
		u.drag_points (Point { zero.x + 300, zero.y }, Point { zero.x + 700, zero.y });
		ASSERT_TRUE (u.wait_until ("a MIDI region drawn", [&] { return u.gui ([] { return (bool) midi_region_on ("Keys"); }); }, 5000));
		VELMOR::samplepos_t const at = u.gui ([] { return midi_region_on ("Keys")->position ().samples (); });
		ASSERT_GT (at, 48000) << "the region starts too near the session's start for the playhead to come to it";

		ASSERT_TRUE (open_in_the_pianoroll (u, Point { zero.x + 500, zero.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		auto view_at_region = [] {
			Pianoroll& p = program_editor ()->pianoroll_window ()->pianoroll ();
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			return p.follow_playhead () && p.horizontal_adjustment.get_value () == r->position ().samples () / (double) p.samples_per_pixel ();
		};
		ASSERT_TRUE (u.wait_until ("the piano roll following the playhead, its view at the region's start", [&] { return u.gui (view_at_region); }));

		/* the region let go (Space plays a selected region alone), the
		 * playhead put near the session's start with a click on the
		 * editor's Mins:Secs ruler (the session's start is the region's),
		 * Space; the keys pressed in the main window */
		ASSERT_TRUE (u.key ("Escape", "song - Praxel"));
		ASSERT_TRUE (u.wait_until ("no region selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().regions.empty (); }); }));
		Area const minsec = u.gui ([] { return ruler_bar (Editor::RulerMinsec); });
		ASSERT_FALSE (minsec.empty ()) << "no Mins:Secs ruler";
		u.click_point (Point { zero.x + 3, minsec.y + minsec.height / 2 });
		ASSERT_TRUE (u.wait_until ("the playhead near the start", [&] { return u.gui ([&] { return program_session ()->transport_sample () < at / 4; }); }));
		ASSERT_TRUE (u.key ("space", "song - Praxel"));
		ASSERT_TRUE (u.wait_until ("playing from the start, before the region", [&] {
			return u.gui ([&] { return program_session ()->transport_rolling () && program_session ()->audible_sample () < at / 2; });
		}, 10000));
		/* some redraws of the piano roll's playhead while the playhead comes */
		VELMOR::samplepos_t const then = u.gui ([] { return program_session ()->audible_sample (); });
		ASSERT_TRUE (u.wait_until ("playing on", [&] { return u.gui ([&] { return program_session ()->audible_sample () > then + 4800; }); }, 10000));
		/* (the window brought up for the picture: the keys raised the main window) */
		u.gui ([] { program_editor ()->pianoroll_window ()->present (); return 0; });
		ASSERT_TRUE (u.wait_until ("the piano roll's window up", [&] { return u.gui ([] { return program_editor ()->pianoroll_window ()->get_mapped (); }); }));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/pianoroll-follow-before.png"));
		EXPECT_TRUE (u.gui (view_at_region)) << "the view left the region's start for a playhead before it";
		/* the window's play button lit while the transport plays, loop not */
		auto buttons = [] {
			Pianoroll& p = program_editor ()->pianoroll_window ()->pianoroll ();
			return std::make_pair (p.play_button ().active_state (), p.loop_button ().active_state ());
		};
		EXPECT_TRUE (u.wait_until ("the window's play button lit", [&] {
			return u.gui (buttons) == std::make_pair (Zedor2ezu::ExplicitActive, Zedor2ezu::Off);
		}));
		ASSERT_TRUE (u.key ("space", "song - Praxel"));
		ASSERT_TRUE (u.wait_until ("stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }));
		EXPECT_TRUE (u.wait_until ("the window's play button dark once stopped", [&] {
			return u.gui (buttons) == std::make_pair (Zedor2ezu::Off, Zedor2ezu::Off);
		}));

		/* "+" twice: each press zooms in (a press after the first once stayed queued) */
		auto spp = [] { return program_editor ()->pianoroll_window ()->pianoroll ().samples_per_pixel (); };
		/* (the window brought up again: the keys raised the main window) */
		u.gui ([] { program_editor ()->pianoroll_window ()->present (); return 0; });
		for (int press = 1; press <= 2; ++press) {
			VELMOR::samplecnt_t const before = u.gui (spp);
			ASSERT_TRUE (u.click (Look::tooltip ("Zoom In").in ("Pianoroll: ")));
			EXPECT_TRUE (u.wait_until ("the piano roll zoomed in", [&] { return u.gui (spp) < before; })) << "press " << press;
		}

		std::ostringstream o;
		o << u.gui ([] { return midi_region_on ("Keys")->name (); }) << "\n" << u.gui ([] { return midi_region_on ("Keys")->position ().str (); });
		test_support::write_file (told, o.str ());
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	std::istringstream said (test_support::read_file (told));
	std::string name, position;
	std::getline (said, name);
	std::getline (said, position);
	ASSERT_FALSE (position.empty ()) << "the steps did not get to the save";
	bool found = false;
	std::string const saved = test_support::read_file (home.home () + "/song/song.praxel");
	std::regex const region ("<Region [^>]*>");
	for (auto i = std::sregex_iterator (saved.begin (), saved.end (), region); i != std::sregex_iterator (); ++i) {
		std::string const r = i->str ();
		found = found || (r.find (" name=\"" + name + "\"") != std::string::npos && std::regex_search (r, std::regex (" length=\"[ab][0-9]+@" + position + "\"")));
	}
	EXPECT_TRUE (found) << "no region \"" << name << "\" at " << position << " in the saved session";
}
