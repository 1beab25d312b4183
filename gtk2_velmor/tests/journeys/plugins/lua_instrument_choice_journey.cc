/* A Lua DSP instrument of the user's own scripts as a user meets it in the
 * add-track dialog: with MIDI Tracks chosen, the instrument choice lists it
 * among the instruments (a Lua effect beside it is not listed), and with no
 * preferred synthesizer installed "-none-" stays the choice. */

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"
#include "midi_steps.h"

#include "dialogs/routes/add_route_dialog.h"

using namespace journey;

namespace {

bool
listed (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

} // namespace

TEST (Journeys, ALuaDspInstrumentOfTheUsersScriptsIsOfferedForANewMidiTrack)
{
	/* only the test plug-ins, none of them a preferred synthesizer */
	LADSPAPathAs ladspa (PRAXEL_TEST_LADSPA_DIR);
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR);
	JourneyHome home ("luainst");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const scripts = home.program_config () + "/scripts";
	ASSERT_EQ (g_mkdir_with_parents (scripts.c_str (), 0755), 0);
	Glib::file_set_contents (scripts + "/b_organ.lua",
	                         "velmor { [\"type\"] = \"DSP\", name = \"0 Lua Organ\" }\n"
	                         "function dsp_ioconfig () return { { audio_in = 0, audio_out = 2, midi_in = 1 } } end\n"
	                         "function dsp_run (ins, outs, n) end\n");
	Glib::file_set_contents (scripts + "/lua_gain.lua",
	                         "velmor { [\"type\"] = \"DSP\", name = \"Lua Gain\" }\n"
	                         "function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end\n"
	                         "function dsp_run (ins, outs, n) end\n");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (midi_tracks_in_the_add_track_dialog (u));
		std::vector<std::string> texts;
		EXPECT_TRUE (u.wait_until ("the Lua instrument offered", [&] {
			texts = u.gui ([] {
				InstrumentSelector* s = instrument_choice ();
				return s && s->is_visible () ? s->texts () : std::vector<std::string> ();
			});
			return listed (texts, "0 Lua Organ");
		})) << ::testing::PrintToString (texts);
		EXPECT_FALSE (listed (texts, "Lua Gain")) << "a Lua effect is no instrument";
		EXPECT_EQ (u.gui ([] {
			InstrumentSelector* s = instrument_choice ();
			return s && s->get_active_row_number () >= 0 ? s->texts ().at (s->get_active_row_number ()) : std::string ();
		}), "-none-");
		ASSERT_TRUE (u.close_window ("Add Track/Bus/VCA"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
