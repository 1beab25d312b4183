/* The MIDI clip box bound to a slot of a MIDI track's trigger box (dummy
 * backend): "Send Patches" shows the slot's setting, a click turns it, and
 * a change made elsewhere reaches the button. */

#include <memory>

#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "pages/midi_trigger_properties_box.h"

#include "../common/program_fixture.h"
#include "../editing/editor_test_util.h"
#include "../editing/midi_test_util.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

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
