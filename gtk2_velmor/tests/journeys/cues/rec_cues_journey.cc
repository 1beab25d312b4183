/* Rec Cues on a MIDI clip queued from its slot, as engineers play it round
 * after round: a MIDI track for the cue page, a MIDI file of eight notes
 * (two bars) imported and dragged onto slot A, slot A clicked so that its
 * piano roll shows below the grid; "Rec Cues" on the application bar
 * (shown, as this user's preferences say) switched on with a click. Then
 * five times: the clip queued by a click on its slot's launch button with
 * the transport stopped, Space, the clip playing, cue A launched from the
 * cue column (Rec Cues marks it on the timeline), three seconds played
 * (read from the transport's position), Space. One round starts from a
 * playhead put at 15 s with the big clock, half a bar before the clip would
 * start (it waits for the bar line at 16 s); one locates to zero while it
 * plays. The program lives through it all, the clip stops with the
 * transport each time, and the saved session holds the five cue markers
 * Rec Cues left, in their places. On the dummy sound card and on the
 * user's own JACK server. */

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "zelt/xml.h"

#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "midi/cue_box_ui.h"
#include "midi/cue_box_widget.h"
#include "midi/cue_entry.h"
#include "midi/pianoroll.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"
#include "widgets/velmor_button.h"

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

#include "jackd_slot.h"
#include "sound_server.h"

using namespace journey;

namespace {

/* GUI thread: slot A's clip (null while it has none) */
VELMOR::TriggerPtr
slot_a ()
{
	TriggerEntry* e = first_strip_slot (0);
	return e ? e->trigger () : VELMOR::TriggerPtr ();
}

/* GUI thread: slot A's state (Stopped while it has no clip) */
VELMOR::Trigger::State
slot_a_state ()
{
	VELMOR::TriggerPtr t = slot_a ();
	return t ? t->state () : VELMOR::Trigger::Stopped;
}

/* GUI thread: where the button of cue `row` of the cue page's cue column
 * is on the screen (empty while it is not shown) */
Area
cue_button_on_screen (uint32_t row)
{
	TriggerPage* p = cue_page ();
	CueBoxUI* box = p ? p->cue_box ().cue_box () : nullptr;
	if (!box || box->entries ().size () <= row || !p->cue_box ().get_mapped ()) {
		return Area ();
	}
	CueEntry* e = box->entries ()[row];
	VelmorCanvas::Rect const r = e->item_to_window (e->get ());
	return on_screen (GTK_WIDGET (p->cue_box ().gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the session's cue markers of cue A, by where they stand */
std::vector<long long>
cue_a_markers ()
{
	std::vector<long long> at;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_cue_marker () && l->cue_id () == 0) {
			at.push_back ((long long) l->start_sample ());
		}
	}
	std::sort (at.begin (), at.end ());
	return at;
}

/* GUI thread: the "Rec Cues" buttons shown lit (the application bar's) */
bool
rec_cues_lit ()
{
	std::vector<GtkWidget*> const shown = Look::text ("Rec Cues").in_main_window ().find_all ();
	for (GtkWidget* w : shown) {
		VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (Glib::wrap (w));
		if (!b || b->active_state () != Zedor2ezu::ExplicitActive) {
			return false;
		}
	}
	return !shown.empty ();
}

/* The cue markers of cue A a saved session holds, where they stand in
 * samples at `rate` */
std::vector<long long>
saved_cue_a_markers (std::string const& state_file, long long rate)
{
	std::vector<long long> at;
	XMLTree tree;
	if (!tree.read (state_file)) {
		return at;
	}
	for (XMLNode const* n : tree.root ()->children ()) {
		if (n->name () != "Locations") {
			continue;
		}
		for (XMLNode const* l : n->children ("Location")) {
			std::string flags, cue, start;
			if (l->get_property ("flags", flags) && flags.find ("IsCueMarker") != std::string::npos && l->get_property ("cue", cue) && cue == "0"
			    && l->get_property ("start", start)) {
				at.push_back (samples_of (start, rate));
			}
		}
	}
	std::sort (at.begin (), at.end ());
	return at;
}

/* A user's machine for the journey: one who has run the program before,
 * shows the cue controls on the application bar (and said "never ask" to
 * the strip-scale question, as every journey's user), with a MIDI file of
 * eight notes, a beat each (two bars), to import */
::testing::AssertionResult
set_up (JourneyHome& home)
{
	if (!home.ok ()) {
		return ::testing::AssertionFailure () << "no home";
	}
	home.mark_not_first_run ();
	test_support::write_file (home.strip_scale_answer (),
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor>\n  <UI>\n"
	                          "    <Option name=\"praxel-screen-height-warning\" value=\"0\"/>\n"
	                          "    <Option name=\"show-toolbar-cuectrl\" value=\"1\"/>\n  </UI>\n</Velmor>\n");
	if (!write_midi_notes (home.media () + "/riff.mid", 8, 60, 100)) {
		return ::testing::AssertionFailure () << "cannot write the MIDI file";
	}
	return ::testing::AssertionSuccess ();
}

/* Once the session "cues" is up: the clip in slot A, Rec Cues on, the five
 * rounds, saved. The steps run in the program's process: what they saw of
 * the markers goes to the file `seen`, the session's rate first. */
void
rec_cues_rounds (User& u, std::string const& seen)
{
	ASSERT_TRUE (midi_file_in_the_first_cue_slot (u, "riff.mid", 8));
	long long const rate = u.gui ([] { return (long long) program_session ()->nominal_sample_rate (); });
	std::vector<long long> marked; /* the cue markers, in the order of the launches */
	auto playhead = [&u] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }); };
	auto rolling = [&u] { return u.gui ([] { return program_session ()->transport_rolling (); }); };

	ASSERT_TRUE (u.click (Look::text ("Rec Cues").in_main_window ()));
	ASSERT_TRUE (u.wait_until ("cue recording on, its button lit", [&] {
		return u.gui ([] { return VELMOR::TriggerBox::_cue_recording.load () && rec_cues_lit (); });
	}));

	for (int round = 1; round <= 5; ++round) {
		SCOPED_TRACE ("round " + std::to_string (round));
		bool const before_the_clip = round == 2;
		bool const to_zero_while_playing = round == 4;

		if (before_the_clip) {
			/* 15 s typed into the big clock (timecode: its digits fill from
			 * the right), half a bar before the bar line at 16 s */
			ASSERT_TRUE (type_into_the_big_clock (u, "1500"));
			ASSERT_TRUE (u.wait_until ("the playhead at 15 s", [&] { return playhead () == 15 * rate; })) << playhead ();
			ASSERT_TRUE (u.close_window ("Big Clock"));
		}

		/* queued while stopped */
		ASSERT_FALSE (rolling ());
		long long const from = playhead ();
		Area const launch = u.gui ([] { return launch_button_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (launch.empty ());
		u.click_point (launch.centre ());
		ASSERT_TRUE (u.wait_until ("slot A waiting to start", [&] { return u.gui (slot_a_state) == VELMOR::Trigger::WaitingToStart; }));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", rolling));
		ASSERT_TRUE (u.wait_until ("slot A playing", [&] { return u.gui (slot_a_state) == VELMOR::Trigger::Running; }, 30000))
		        << "state " << (int) u.gui (slot_a_state);
		long long const playing_at = playhead ();
		if (before_the_clip) {
			/* it waited for its bar (the slot lights in the cycle it starts
			 * in: the transport may still show that cycle's start) */
			EXPECT_GT (playing_at, 16 * rate - rate / 10) << "the clip started before its bar line";
		}
		EXPECT_GE (playing_at, from);

		/* cue A launched while it plays: Rec Cues marks it */
		Area const cue = u.gui ([] { return cue_button_on_screen (0); });
		ASSERT_FALSE (cue.empty ()) << "cue A's button is not on the screen";
		u.click_point (cue.centre ());
		ASSERT_TRUE (u.wait_until ("a cue marker for the launch", [&] { return u.gui (cue_a_markers).size () == marked.size () + 1; }))
		        << u.gui (cue_a_markers).size () << " cue markers";
		for (long long m : u.gui (cue_a_markers)) {
			if (std::find (marked.begin (), marked.end (), m) == marked.end ()) {
				marked.push_back (m);
			}
		}
		EXPECT_GE (marked.back (), playing_at - rate / 10) << "the marker stands before the clip played";

		long long played_from = from;
		if (to_zero_while_playing) {
			ASSERT_TRUE (u.wait_until ("a second played", [&] { return playhead () > playing_at + rate; }, 20000));
			long long const was = playhead ();
			/* Home: to the session's start, zero here */
			ASSERT_TRUE (u.key ("Home"));
			ASSERT_TRUE (u.wait_until ("the playhead back at the start", [&] { return playhead () < was - rate; }, 20000)) << playhead ();
			ASSERT_TRUE (u.wait_until ("rolling on from zero", rolling));
			played_from = 0;
		}

		/* three seconds played */
		ASSERT_TRUE (u.wait_until ("three seconds played", [&] { return playhead () >= played_from + 3 * rate; }, 30000)) << playhead ();
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 20000));
		ASSERT_TRUE (u.wait_until ("slot A stopped with the transport", [&] { return u.gui (slot_a_state) == VELMOR::Trigger::Stopped; }));
		ASSERT_TRUE (u.program_running ());
	}

	/* still here, the clip in its slot and in the piano roll */
	EXPECT_TRUE (u.gui ([] { return slot_a () && slot_a ()->has_data () && cue_page ()->midi_editor ().midi_region () != nullptr; }));
	ASSERT_TRUE (save_with_the_keys (u));
	std::string told = std::to_string (rate) + "\n";
	for (long long m : marked) {
		told += std::to_string (m) + "\n";
	}
	test_support::write_file (seen, told);
}

/* The five markers the steps saw are the cue markers of cue A the saved
 * session holds */
void
saved_as_seen (JourneyHome const& home, std::string const& seen)
{
	std::istringstream told (test_support::read_file (seen));
	long long rate = 0;
	told >> rate;
	ASSERT_GT (rate, 0) << "the steps did not get to the end";
	std::vector<long long> marked;
	for (long long m; told >> m;) {
		marked.push_back (m);
	}
	ASSERT_EQ (marked.size (), 5u);
	std::sort (marked.begin (), marked.end ());
	EXPECT_EQ (saved_cue_a_markers (home.home () + "/cues/cues.praxel", rate), marked) << "the saved session does not hold the cue markers left";
}

} // namespace

TEST (Journeys, RecCuesOnAMidiClipQueuedFromItsSlotPlaysRoundAfterRound)
{
	JourneyHome home ("rec-cues");
	ASSERT_TRUE (set_up (home));
	std::string const seen = home.path ("marked");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cues"));
		ASSERT_NO_FATAL_FAILURE (rec_cues_rounds (u, seen));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/rec-cues.png"));
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 100; /* five rounds of play on a busy machine */
	EXPECT_TRUE (run_program (home, { "-N", "cues" }, steps, o));
	saved_as_seen (home, seen);
}

/* The same on the user's own JACK server (jackd2's, started before the
 * program), which the program is switched to in its Audio/MIDI Setup. */
TEST (Journeys, RecCuesOnAMidiClipQueuedFromItsSlotPlaysRoundAfterRoundOnTheUsersJackServer)
{
	std::string const unavailable = VelmorTest::SoundServer::unavailable ();
	if (!unavailable.empty ()) {
		GTEST_SKIP () << unavailable;
	}
	JourneyHome home ("rec-cues-jack");
	ASSERT_TRUE (set_up (home));
	VelmorTest::SoundServer server (home.path ("server"));
	std::string why;
	ASSERT_TRUE (server.start (48000, 256, why)) << why; /* a short period, as users set it for playing live */
	std::string const seen = home.path ("marked");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cues"));
		ASSERT_TRUE (start_the_engine_on_jack (u));
		ASSERT_TRUE (u.close_window ("Audio/MIDI Setup"));
		ASSERT_NO_FATAL_FAILURE (rec_cues_rounds (u, seen));
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 100;
	/* the program's JACK client under a name no other test program's client has */
	EXPECT_TRUE (run_program (home, { "-N", "cues", "-c", jackd_slot::client_name ("praxel") }, steps, o));
	saved_as_seen (home, seen);
	EXPECT_TRUE (server.running ()) << "the server did not live through it";
}
