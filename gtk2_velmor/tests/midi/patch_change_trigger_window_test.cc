/* The clip patch window on a MIDI clip in a cue slot (dummy backend, the
 * real program): only the tabs of the channels the clip uses, the first of
 * them current; the override switch gives the clip a patch of its own, the
 * grid and the bank spins choose it, and the slot, launched, sends it out
 * of the track ahead of its notes; switching the override off takes it
 * away; the window clears itself when the track goes. */

#include <algorithm>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"
#include "velmor/process/buffer.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"

#include "midi/patch_change_tab.h"
#include "midi/patch_change_trigger_window.h"
#include "pages/cues/slot_properties_box.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"
#include "../editing/midi_test_util.h"
#include "output_tap.h"

using Temporal::Beats;
using clip_test::Bytes;
using clip_test::OutputTap;

namespace {

class PatchWindowTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-patchwindow", "praxel-patchwindow-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

} // namespace

TEST_F (PatchWindowTest, OverridesAreWrittenIntoTheClipAndSentWhereItStarts)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Pads", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	std::shared_ptr<VELMOR::MidiTrack> pads = mt.front ();
	/* notes on channels 3 and 10 (2 and 9 inside) */
	std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *pads, { { 2, Beats (0, 0), Beats (1, 0), 60, 100 }, { 9, Beats (1, 0), Beats (1, 0), 38, 90 } },
	                                                                   0, Beats (4, 0), Beats (), "pads");
	ASSERT_TRUE (r);
	ASSERT_EQ (0, pads->triggerbox ()->set_from_selection (0, r));
	std::shared_ptr<VELMOR::MIDITrigger> clip = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (pads->triggerbox ()->trigger (0));
	ASSERT_TRUE (clip);
	ASSERT_EQ ((1u << 2) | (1u << 9), clip->used_channels ());

	/* the slot's properties open it on the slot's track and clip */
	SlotPropertiesBox props;
	props.set_session (session);
	EXPECT_FALSE (props.patches_button ().get_visible ());
	props.set_slot (VELMOR::TriggerReference (pads->triggerbox (), 0));
	EXPECT_TRUE (props.patches_button ().get_visible ());
	props.patches_button ().signal_clicked ();
	PatchChangeTriggerWindow* w = props.patch_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 3000));
	EXPECT_EQ ("Select Patch for \"Pads\" - \"pads\"", w->get_title ());
	for (int c = 0; c < 16; ++c) {
		SCOPED_TRACE (c);
		EXPECT_EQ (c == 2 || c == 9, w->tab (c).get_visible ());
		EXPECT_EQ (w->notebook ().get_tab_label_text (w->tab (c)), "Chn " + std::to_string (c + 1));
	}
	EXPECT_EQ (2, w->notebook ().get_current_page ());

	PatchChangeTab& t = w->tab (2);
	/* bound without an override: the grid is not for choosing */
	EXPECT_TRUE (t.override_button ().get_sensitive ());
	EXPECT_FALSE (t.override_button ().get_active ());
	EXPECT_FALSE (t.program_table ().get_sensitive ());
	EXPECT_FALSE (t.bank_msb_spin ().get_sensitive ());

	/* on: program 0 of bank 0, then program 6 (button 6), then bank 130 */
	t.override_button ().signal_clicked ();
	ASSERT_TRUE (clip->patch_change_set (2));
	EXPECT_EQ (0, clip->patch_change (2).program ());
	EXPECT_EQ (0, clip->patch_change (2).bank ());
	EXPECT_FALSE (clip->patch_change_set (9));
	ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.override_button ().get_active () && t.program_table ().get_sensitive (); }, 3000));
	t.program_button (6).signal_clicked ();
	EXPECT_EQ (6, clip->patch_change (2).program ());
	t.bank_msb_spin ().set_value (1);
	t.bank_lsb_spin ().set_value (2);
	EXPECT_EQ (130, clip->patch_change (2).bank ());
	EXPECT_EQ (6, clip->patch_change (2).program ());
	ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.program_button (6).get_active () && !t.program_button (0).get_active (); }, 3000));

	/* launched, the slot sends the patch on channel 3 ahead of its notes */
	std::shared_ptr<OutputTap> tap (new OutputTap (*session));
	ASSERT_EQ (0, pads->add_processor (tap, VELMOR::PostFader));
	clip->set_quantization (Temporal::BBT_Offset (0, 1, 0));
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 5000));
	tap->taken ();
	clip->bang ();
	/* where the clip starts: its bank select, then its program, then the first note */
	const std::vector<Bytes> lead = { { 0xb2, 0x00, 1 }, { 0xb2, 0x20, 2 }, { 0xc2, 6 }, { 0x92, 60, 100 } };
	std::vector<Bytes> got;
	size_t at = 0;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (Bytes const& b : tap->taken ()) {
			got.push_back (b);
		}
		at = std::find (got.begin (), got.end (), lead[0]) - got.begin ();
		return got.size () >= at + 4;
	}, 5000)) << got.size () << " events";
	session->request_stop ();
	EXPECT_EQ (lead, std::vector<Bytes> (got.begin () + at, got.begin () + at + 4));
	/* nothing on channel 10: it has no patch of its own */
	for (Bytes const& b : got) {
		EXPECT_FALSE ((b[0] & 0xf0) == 0xc0 && (b[0] & 0x0f) == 9);
	}
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	clip->request_stop ();

	/* off: that channel's patch goes, the grid is greyed again */
	t.override_button ().signal_clicked ();
	EXPECT_FALSE (clip->patch_change_set (2));
	ASSERT_TRUE (program_fixture::wait_for ([&t] { return !t.override_button ().get_active () && !t.program_table ().get_sensitive (); }, 3000));

	/* the track removed: the window is cleared */
	pads->remove_processor (tap);
	pads.reset ();
	clip.reset ();
	session->remove_route (session->route_by_name ("Pads"));
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_title () == "Trigger Patch Select"; }, 5000));
	EXPECT_FALSE (w->tab (2).override_button ().get_sensitive ());
	w->hide ();
}
