/* A MIDI user picks a sound: on a MIDI track the header menu's "Patch
 * Selector..." opens the track's patch dialog, which names the General MIDI
 * programs; a click on "Electric Piano 1" sends the program change out of
 * the track. The instrument description the user keeps in the data folder
 * is offered in the MIDNAM window; choosing it renames the patches. Ctrl+S:
 * the session file keeps the track's program and instrument, and the
 * session loaded again shows the program as the active one. */

#include <cstdio>

#include <glib/gstdio.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"

#include "app/ui/velmor_ui.h"

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* the program the track "Keys" holds on channel 1, -1 without one */
int
keys_program ()
{
	VELMOR::Session* s = program_session ();
	if (!s) {
		return -1;
	}
	std::shared_ptr<VELMOR::Route> t = s->route_by_name ("Keys");
	if (!t) {
		return -1;
	}
	std::shared_ptr<VELMOR::AutomationControl> c = t->automation_control (Noktal::Parameter (VELMOR::MidiPgmChangeAutomation, 0, 0), false);
	return c ? (int) c->get_value () : -1;
}

const char* const user_midnam = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <Author>Journey</Author>
  <MasterDeviceNames>
    <Manufacturer>Journeymaker</Manufacturer>
    <Model>Journey Synth</Model>
    <CustomDeviceMode Name="Default">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Sounds"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Sounds">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Factory">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList>
          <Patch Number="1" Name="Glass Keys" ProgramChange="0"/>
          <Patch Number="5" Name="Road Piano" ProgramChange="4"/>
        </PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";

std::string
keys_model ()
{
	VELMOR::Session* s = program_session ();
	std::shared_ptr<VELMOR::Route> t = s ? s->route_by_name ("Keys") : std::shared_ptr<VELMOR::Route> ();
	return t ? t->instrument_info ().model () : std::string ();
}

} // namespace

TEST (Journeys, MidiPatchSelector)
{
	JourneyHome home ("midipatch");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string dialog = "Select Patch for \"Keys\"";
	/* the user's own instrument description */
	const std::string midnam_dir = home.program_data () + "/midnam";
	ASSERT_EQ (0, g_mkdir_with_parents (midnam_dir.c_str (), 0755));
	{
		FILE* f = fopen ((midnam_dir + "/journey.midnam").c_str (), "w");
		ASSERT_TRUE (f);
		fputs (user_midnam, f);
		fclose (f);
	}

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* (a MIDI track, as the add-track dialog makes one) */
		ASSERT_TRUE (u.gui ([] { return make_midi_track ("Keys") != nullptr; }));

		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Patch Selector...")));
		ASSERT_TRUE (u.popup_entry ({ "Patch Selector..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.wait_for (Look::text ("Electric Piano 1").in (dialog)));
		ASSERT_TRUE (u.click (Look::text ("Electric Piano 1").in (dialog)));
		ASSERT_TRUE (u.wait_until ("the track's program set", [&] { return u.gui ([] { return keys_program () == 4; }); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-patch-selector.png");
		ASSERT_TRUE (u.key ("<Control>w", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* the user's instrument: the patches take its names */
		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("MIDNAM Selector...")));
		ASSERT_TRUE (u.popup_entry ({ "MIDNAM Selector..." }));
		const std::string mw = "MIDNAM Selector for Keys";
		ASSERT_TRUE (u.wait_for_window (mw));
		ASSERT_TRUE (u.click (Look::text ("Generic").in (mw)));
		ASSERT_TRUE (u.wait_for (Look::text ("Journeymaker")));
		ASSERT_TRUE (u.popup_entry ({ "Journeymaker", "Journey Synth" }));
		ASSERT_TRUE (u.wait_until ("the track's instrument chosen", [&] { return u.gui ([] { return keys_model () == "Journey Synth"; }); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-midnam-selector.png");
		ASSERT_TRUE (u.key ("<Control>w", mw));
		ASSERT_TRUE (u.wait_for_window_gone (mw));
		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Patch Selector...")));
		ASSERT_TRUE (u.popup_entry ({ "Patch Selector..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Road Piano").in (dialog)));
		ASSERT_TRUE (u.key ("<Control>w", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	const std::string session_file = test_support::read_file (home.home () + "/song/song.praxel");
	EXPECT_NE (std::string::npos, session_file.find ("<MidiControl parameter=\"midi-pgm-change-0\" value=\"4\"")) << "the track's program is saved";
	EXPECT_NE (std::string::npos, session_file.find ("midnam-model-name=\"Journey Synth\"")) << "the row's instrument is saved";

	/* loaded again, the dialog shows the kept program */
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the track's program loaded", [&] { return u.gui ([] { return keys_program () == 4; }); }));
		ASSERT_TRUE (u.wait_until ("the row's instrument loaded", [&] { return u.gui ([] { return keys_model () == "Journey Synth"; }); }));
		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Patch Selector...")));
		ASSERT_TRUE (u.popup_entry ({ "Patch Selector..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.wait_until ("the kept program shown active", [&] {
			return u.gui ([&] {
				GtkWidget* w = Look::text ("Road Piano").in (dialog).find ();
				VelmorWidgets::VelmorButton* b = w ? dynamic_cast<VelmorWidgets::VelmorButton*> (Glib::wrap (w)) : nullptr;
				return b && b->get_active ();
			});
		}));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, again));
}
