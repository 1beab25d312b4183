/* Note and automation editing in the editor on a session of the dummy
 * backend: a freehand line merged into a gain lane's list as one undo step
 * with the drawn points selected; notes auditioned on a MIDI track. */

#include <functional>

#include <gtest/gtest.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "widgets/tabbable.h"

#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/midi/mergeable_line.h"
#include "editing/notes/note_player.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;

namespace {

// The tests share one program, one session and one editor, started once for the suite. Tracks made
// by one test are still there in the next, so each uses its own track name and puts back what it
// switched.
class NoteGuiTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-notes", "praxel-notes-test", tmpdir, app, session, 1200, 900));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	// Brings zoom, origin and selection back to the same state before each test, then waits for
	// the editor to settle, so that nothing pending from the test before runs into this one.
	void SetUp () override
	{
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
	}
};

} // namespace

TEST_F (NoteGuiTest, DrawnLineMergesAsOneStepAndSelectsItsPoints)
{
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, "Drawn", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, tl.size ());
	RouteTimeAxisView* rtv = nullptr;
	// The row is made some time after the track, so the lookup is repeated while the program runs.
	// The lambda stores what it finds, and rtv is not null once this has passed.
	ASSERT_TRUE (program_fixture::wait_for ([&rtv] { return (rtv = row_of ("Drawn")) != nullptr; }, 5000));
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv && atv->line ());
	std::shared_ptr<VELMOR::AutomationControl> gain = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> list = gain->alist ();
	list->clear ();
	// Off is the state from which a draw switches the control to play; the check in the loop needs
	// this start.
	gain->set_automation_state (VELMOR::Off);
	const double h = atv->line ()->height ();

	/* two lines over the same range, one drawn left to right, one right to left */
	struct Stroke { bool backwards; };
	// Both rounds expect the same result, so the order of the points must not reach the list or
	// the selection.
	for (Stroke s : { Stroke { false }, Stroke { true } }) {
		SCOPED_TRACE (s.backwards ? "right to left" : "left to right");
		list->clear ();
		const uint32_t depth = session->undo_depth ();
		// Pairs of a time and a height in the lane, measured from the top: 0 is the control's
		// upper value and h its lower.
		Noktal::ControlList::OrderedPoints pts;
		/* top of the lane at 10000, the bottom at 30000, the middle between */
		pts.emplace_back (timepos_t ((samplepos_t) 10000), 0.0);
		pts.emplace_back (timepos_t ((samplepos_t) 20000), h / 2);
		pts.emplace_back (timepos_t ((samplepos_t) 30000), h);
		if (s.backwards) {
			std::reverse (pts.begin (), pts.end ());
		}
		VELMOR::AutoState set_to = VELMOR::Off;
		int converted = 0;
		// The converter counts its calls and returns the time unchanged. The setter only notes the
		// state and leaves the control off, which is why the second round can expect the switch
		// again.
		MergeableLine ml (atv->line (), gain, [&converted] (timepos_t const& t) { ++converted; return t; },
		                  [&set_to] (VELMOR::AutoState st) { set_to = st; });
		ml.merge_drawn_line (*editor (), *session, pts, false);

		EXPECT_EQ (3, converted);
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("draw automation", session->next_undo ());
		/* the control was off: the draw switches it to play */
		EXPECT_EQ (VELMOR::Play, set_to);

		// Exactly the three drawn points, with no extra ones at the ends, and in order of time
		// even when drawn right to left.
		ASSERT_EQ (3u, list->events ().size ());
		auto ev = list->events ().begin ();
		EXPECT_EQ (10000, (*ev)->when.samples ());
		EXPECT_NEAR (gain->upper (), (*ev)->value, 1e-6);
		++ev;
		// Compared as a height in the lane, since the middle of the lane need not be the middle of
		// the gain's range of values.
		EXPECT_NEAR (0.5, atv->line ()->model_to_view_fraction ((*ev)->value), 1e-6);
		++ev;
		EXPECT_EQ (30000, (*ev)->when.samples ());
		EXPECT_NEAR (gain->lower (), (*ev)->value, 1e-6);

		/* the drawn points are the selection, whichever way they were drawn */
		PointSelection const& sel = editor ()->get_selection ().points;
		ASSERT_EQ (3u, sel.size ());
		for (ControlPoint* cp : sel) {
			EXPECT_EQ (atv->line ().get (), cp->line ());
			EXPECT_TRUE (cp->selected ());
		}

		// One undo takes away the whole line, which leaves the list as empty as it was before the
		// stroke.
		editor ()->undo ();
		EXPECT_TRUE (list->events ().empty ());
		EXPECT_EQ (depth, session->undo_depth ());
	}

	/* nothing is merged while the list records */
	list->set_in_write_pass (true);
	Noktal::ControlList::OrderedPoints pts { { timepos_t ((samplepos_t) 500), 0.0 } };
	const uint32_t depth = session->undo_depth ();
	MergeableLine (atv->line (), gain).merge_drawn_line (*editor (), *session, pts, false);
	// Reset before the checks, so a failure there cannot leave the list in its write pass for the
	// rest of the test.
	list->set_in_write_pass (false);
	EXPECT_TRUE (list->events ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* a control already in play is left as it is */
	gain->set_automation_state (VELMOR::Play);
	bool called = false;
	Noktal::ControlList::OrderedPoints one { { timepos_t ((samplepos_t) 500), h / 2 } };
	// An empty time converter is allowed: the point still reaches the list, as the count below
	// shows.
	MergeableLine (atv->line (), gain, MergeableLine::TimeConverter (), [&called] (VELMOR::AutoState) { called = true; })
		.merge_drawn_line (*editor (), *session, one, true);
	EXPECT_FALSE (called);
	EXPECT_EQ (1u, list->events ().size ());
	gain->set_automation_state (VELMOR::Off);
	rtv->show_gain_automation (false);
}

TEST_F (NoteGuiTest, NotePlayerPlaysThroughTheTrackPlaybackChannels)
{
	VELMOR::MidiTrackList ml = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false, nullptr, nullptr, nullptr, 1,
	                                                   "Channels", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, false);
	ASSERT_EQ (1u, ml.size ());
	std::shared_ptr<VELMOR::MidiTrack> t = ml.front ();
	std::vector<std::vector<uint8_t>> sent;
	// Takes the place of the track's output. The bytes are copied, since only a pointer is handed
	// over.
	NotePlayer::set_writer ([&sent] (uint32_t size, uint8_t const* b) {
		sent.emplace_back (b, b + size);
		return true;
	});
	struct Case {
		VELMOR::ChannelMode mode;
		// One bit for each channel, counted from 0: 1 << 2 is channel 2, the one the note is on.
		// In the forced mode the bit names the channel to send on, so 1 << 5 turns 0x92 into 0x95.
		uint16_t mask;
		uint8_t channel;
		std::vector<std::vector<uint8_t>> heard;
	} const table[] = {
		{ VELMOR::AllChannels, 0xffff, 2, { { 0x92, 60, 90 }, { 0x82, 60, 0x40 } } },
		/* a channel the track does not play is not heard */
		{ VELMOR::FilterChannels, 0xffff & ~(1 << 2), 2, {} },
		{ VELMOR::FilterChannels, 1 << 2, 2, { { 0x92, 60, 90 }, { 0x82, 60, 0x40 } } },
		/* a forced channel takes every note */
		{ VELMOR::ForceChannel, 1 << 5, 2, { { 0x95, 60, 90 }, { 0x85, 60, 0x40 } } },
	};
	for (Case const& c : table) {
		SCOPED_TRACE ((int) c.mode);
		// Set before the player is made, so the player meets the new mode from its first note.
		t->set_playback_channel_mode (c.mode, c.mask);
		sent.clear ();
		NotePlayer* p = new NotePlayer (t);
		p->add (std::make_shared<Noktal::Note<Beats>> (c.channel, Beats (), Beats (1, 0), 60, 90));
		p->on ();
		p->off ();
		// Deleted by hand because on and off were called directly. A player started with play goes
		// by itself, as the next test checks.
		delete p;
		// Must stop the test on a mismatch, as the loop below uses one index for both lists.
		ASSERT_EQ (c.heard.size (), sent.size ());
		for (size_t i = 0; i < sent.size (); ++i) {
			EXPECT_EQ (c.heard[i][0], sent[i][0]);
			EXPECT_EQ (c.heard[i][1], sent[i][1]);
		}
	}
	t->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
	// The writer refers to a local list and must not outlive this test.
	NotePlayer::set_writer (NotePlayer::Writer ());
}

TEST_F (NoteGuiTest, NotePlayerSendsOnsNowAndOffsLaterButNothingWhileRolling)
{
	VELMOR::MidiTrackList ml = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false, nullptr, nullptr, nullptr, 1,
	                                                   "Keys", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, false);
	ASSERT_EQ (1u, ml.size ());
	std::vector<std::vector<uint8_t>> sent;
	NotePlayer::set_writer ([&sent] (uint32_t size, uint8_t const* b) {
		sent.emplace_back (b, b + size);
		return true;
	});
	// Players are counted relative to this, in case others already exist.
	const int before = NotePlayer::instances ();

	/* a chord of three on channel 2 */
	NotePlayer* p = new NotePlayer (ml.front ());
	for (int n : { 60, 64, 67 }) {
		p->add (std::make_shared<Noktal::Note<Beats>> (2, Beats (), Beats (1, 0), n, 90));
	}
	p->play ();
	// All three ons are out by the time play returns, with no turn of the main loop between.
	ASSERT_EQ (3u, sent.size ());
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_EQ ((std::vector<uint8_t> { 0x92, (uint8_t) (i == 0 ? 60 : i == 1 ? 64 : 67), 90 }), sent[i]);
	}
	EXPECT_EQ (before + 1, NotePlayer::instances ());
	// The offs come later and need the main loop to run, which wait_for does.
	ASSERT_TRUE (program_fixture::wait_for ([&sent] { return sent.size () == 6; }, 3000));
	for (size_t i = 3; i < 6; ++i) {
		EXPECT_EQ (0x82, sent[i][0]);
	}
	// The offs follow the order in which the notes were added, so 67 is last.
	EXPECT_EQ ((uint8_t) 67, sent[5][1]);
	// Read without another wait: once the last off is out, the player has to be gone.
	EXPECT_EQ (before, NotePlayer::instances ());

	/* rolling: nothing is sent and the player still goes */
	sent.clear ();
	session->request_roll ();
	// The player has to be started while the transport really rolls, not just after the request.
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 5000));
	p = new NotePlayer (ml.front ());
	p->add (std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 60, 90));
	p->play ();
	ASSERT_TRUE (program_fixture::wait_for ([before] { return NotePlayer::instances () == before; }, 3000));
	// The player is already gone here; the extra time would let a late message show itself.
	program_fixture::iterate_for (200);
	EXPECT_TRUE (sent.empty ());
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	// With the writer taken away, the next player sends through its track.
	NotePlayer::set_writer (NotePlayer::Writer ());

	/* through the track itself: the events are taken for the next cycle */
	p = new NotePlayer (ml.front ());
	p->add (std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 60, 90));
	p->play ();
	// What is checked here is that the player still ends by itself on this path.
	ASSERT_TRUE (program_fixture::wait_for ([before] { return NotePlayer::instances () == before; }, 3000));
}
