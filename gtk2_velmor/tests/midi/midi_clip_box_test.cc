/* The MIDI clip box bound to a slot of a MIDI track's trigger box (dummy
 * backend): "Send Patches" shows the slot's setting, a click turns it, and
 * a change made elsewhere reaches the button; "Send CCs" does the same for
 * the clip's controller data, which then leaves the track, or not, while
 * its notes always do. */

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "noktal/control.h"
#include "noktal/control_list.h"
#include "temporal/beats.h"
#include "velmor/control/automation_types.h"
#include "velmor/process/buffer.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "pages/midi_trigger_properties_box.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"
#include "../editing/midi_test_util.h"
#include "output_tap.h"

namespace {

class MidiClipBoxTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-midiclipbox", "praxel-midiclipbox-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

} // namespace

TEST_F (MidiClipBoxTest, SendPatchesShowsAndTurnsTheSlotsSetting)
{
	ASSERT_TRUE (track->triggerbox ());
	std::shared_ptr<VELMOR::MIDITrigger> slot = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (track->triggerbox ()->trigger (2));
	ASSERT_TRUE (slot);
	ASSERT_TRUE (slot->allow_patch_changes ());

	Gtk::Window win;
	MidiTriggerPropertiesBox box;
	win.add (box);
	win.show_all ();
	/* unbound: nothing to turn */
	EXPECT_FALSE (box.patch_button ().get_sensitive ());
	box.patch_button ().signal_clicked ();
	EXPECT_TRUE (slot->allow_patch_changes ());

	box.set_trigger (VELMOR::TriggerReference (track->triggerbox (), 2));
	EXPECT_TRUE (box.patch_button ().get_sensitive ());
	EXPECT_TRUE (box.patch_button ().get_active ());

	struct Step {
		bool click;       /* a click of the button, else a change of the slot */
		bool allowed;     /* the slot's setting after it */
	};
	const Step steps[] = { { true, false }, { true, true }, { false, false }, { false, true } };
	for (Step const& s : steps) {
		SCOPED_TRACE (s.click ? "click" : "slot");
		if (s.click) {
			box.patch_button ().signal_clicked ();
		} else {
			slot->set_allow_patch_changes (s.allowed);
		}
		EXPECT_EQ (s.allowed, slot->allow_patch_changes ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return box.patch_button ().get_active () == s.allowed; }, 3000));
	}
	/* the other slots are left alone */
	std::shared_ptr<VELMOR::MIDITrigger> other = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (track->triggerbox ()->trigger (3));
	ASSERT_TRUE (other);
	EXPECT_TRUE (other->allow_patch_changes ());
}

using clip_test::Bytes;
using clip_test::OutputTap;

/* "Send CCs": lit for a new clip; a click turns it off and the launched
 * clip sends its note without its controller change; on again, both; the
 * setting is kept with the slot. */
TEST_F (MidiClipBoxTest, SendCCsTurnsTheClipsControllerDataOnAndOff)
{
	using Temporal::Beats;
	std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 960), Beats (0, 480), 64, 90 } }, 0, Beats (4, 0));
	ASSERT_TRUE (r);
	std::shared_ptr<Noktal::Control> cc = r->model ()->control (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 74), true);
	ASSERT_TRUE (cc && cc->list ());
	cc->list ()->add (Temporal::timepos_t (Beats (0, 480)), 100, false, false);
	std::shared_ptr<VELMOR::MIDITrigger> slot = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (track->triggerbox ()->trigger (4));
	ASSERT_TRUE (slot);
	ASSERT_EQ (0, slot->set_region (r));
	EXPECT_TRUE (slot->allow_ccs ());

	Gtk::Window win;
	MidiTriggerPropertiesBox box;
	win.add (box);
	win.show_all ();
	EXPECT_FALSE (box.cc_button ().get_sensitive ());
	box.set_trigger (VELMOR::TriggerReference (track->triggerbox (), 4));
	EXPECT_TRUE (box.cc_button ().get_sensitive ());
	EXPECT_TRUE (box.cc_button ().get_active ());

	std::shared_ptr<OutputTap> tap (new OutputTap (*session));
	ASSERT_EQ (0, track->add_processor (tap, VELMOR::PostFader));
	slot->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 5000));

	/* (what one launch sends: until its note has sounded) */
	auto launch = [&] () {
		tap->taken ();
		slot->bang ();
		std::vector<Bytes> got;
		const bool noted = program_fixture::wait_for ([&] {
			for (Bytes const& b : tap->taken ()) {
				got.push_back (b);
			}
			return std::find (got.begin (), got.end (), Bytes { 0x90, 64, 90 }) != got.end ();
		}, 5000);
		slot->stop_immediately ();
		program_fixture::wait_for ([&] { return slot->state () == VELMOR::Trigger::Stopped; }, 3000);
		EXPECT_TRUE (noted) << got.size () << " events, no note";
		return std::count (got.begin (), got.end (), Bytes { 0xb0, 74, 100 });
	};
	struct Step {
		bool click;
		bool sent;
	};
	const Step steps[] = { { false, true }, { true, false }, { true, true } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.sent ? "sending" : "not sending");
		if (st.click) {
			box.cc_button ().signal_clicked ();
		}
		EXPECT_EQ (st.sent, slot->allow_ccs ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return box.cc_button ().get_active () == st.sent; }, 3000));
		EXPECT_EQ (st.sent, launch () > 0);
	}
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	track->remove_processor (tap);

	/* kept with the slot */
	slot->set_allow_ccs (false);
	XMLNode& state = slot->get_state ();
	std::shared_ptr<VELMOR::MIDITrigger> other = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (track->triggerbox ()->trigger (5));
	ASSERT_TRUE (other);
	EXPECT_TRUE (other->allow_ccs ());
	other->set_state (state, 0);
	EXPECT_FALSE (other->allow_ccs ());
	delete &state;
	slot->clear ();
	other->clear ();
}
