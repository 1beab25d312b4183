/* A recording engineer's first take on the recording page: with a sine on
 * capture 1 (the dummy backend's generator), the Recorder tab shows the
 * input's meter moving; the input's "+" makes track 1 fed by it; armed from
 * its row, two seconds are recorded; Ctrl+S keeps the connection in the
 * session file, and the take's file carries the sine (sox). */

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glibmm/fileutils.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "widgets/fastmeter.h"

#include "app/ui/velmor_ui.h"
#include "pages/recorder_input_port.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {


} // namespace

TEST (Journeys, RecordFromTheRecorderTab)
{
	JourneyHome home ("recorder");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the steps run in the program's process: what the checks need afterwards is known here */
	const std::string capture1 = "system:capture_1";
	const std::string sound_dir = home.home () + "/song/interchange/song/audiofiles";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the sine on capture 1: the dummy backend's generator (a cable in the studio) */
		ASSERT_TRUE (u.gui ([&] {
			VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
			VELMOR::DummyBackend* d = e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
			std::vector<std::string> ins;
			if (!d) {
				return false;
			}
			e->get_physical_inputs (VELMOR::DataType::AUDIO, ins);
			if (ins.empty () || ins.front () != capture1) {
				return false;
			}
			d->set_generator (0, VELMOR::DummyBackend::SineWave, 997.f, 0.5f);
			if (program_session ()->session_directory ().sound_path () != sound_dir) {
				return false;
			}
			return true;
		}));

		ASSERT_TRUE (u.menu ({ "Window", "Show Recorder" }));
		/* its meter moves */
		ASSERT_TRUE (u.wait_until ("capture 1's meter moving", [&] {
			return u.gui ([&] {
				RecorderUI* r = recorder_page ();
				auto i = r ? r->input_ports ().find (capture1) : r->input_ports ().end ();
				return r && i != r->input_ports ().end () && i->second->monitor ().audio_bar () && i->second->monitor ().audio_bar ()->get_level () > 0.5f;
			});
		}));
		ASSERT_TRUE (u.wait_for (Look::tooltip ("Set or edit the custom name for input port '" + capture1 + "'").in_main_window ()));

		/* capture 1's "+": a track fed by it */
		const Look plus = Look::tooltip ("Add a track for this input port").in_main_window ();
		int plus_index = -1;
		ASSERT_TRUE (u.gui ([&] {
			RecorderUI* r = recorder_page ();
			auto i = r->input_ports ().find (capture1);
			if (i == r->input_ports ().end ()) {
				return false;
			}
			plus_index = plus.index_of (GTK_WIDGET (i->second->add_button ().gobj ()));
			return plus_index >= 0;
		}));
		ASSERT_TRUE (u.click (plus.nth (plus_index)));
		const std::string dlg = "Create track for input";
		ASSERT_TRUE (u.wait_for_window (dlg));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (dlg), "track 1"));
		ASSERT_TRUE (u.key ("Return", dlg));
		ASSERT_TRUE (u.wait_for_window_gone (dlg));
		ASSERT_TRUE (u.wait_until ("track 1's row", [&] {
			return u.gui ([&] {
				RecorderUI* r = recorder_page ();
				return r->visible_recorders ().size () == 1 && r->visible_recorders ().front ()->name () == "track 1";
			});
		}));

		/* armed there */
		const Look rec = Look::named ("record enable button").in_main_window ();
		int rec_index = -1;
		ASSERT_TRUE (u.gui ([&] {
			TrackRecordAxis* ra = recorder_page ()->visible_recorders ().front ();
			rec_index = rec.index_of (GTK_WIDGET (ra->rec_enable_button->gobj ()));
			return rec_index >= 0;
		}));
		ASSERT_TRUE (u.click (rec.nth (rec_index)));
		ASSERT_TRUE (u.wait_until ("track 1 armed", [&] {
			return u.gui ([&] { return recorder_page ()->visible_recorders ().front ()->route ()->rec_enable_control ()->get_value () != 0; });
		}));

		/* two seconds recorded */
		ASSERT_TRUE (record_and_save (u, 2.0, sound_dir));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* the session file: track 1's input connected to capture 1 */
	const std::string state = test_support::read_file (home.home () + "/song/song.praxel");
	const bool connected = input_connected (state, "track 1", capture1);
	EXPECT_TRUE (connected) << "track 1's input is not connected to " << capture1 << " in the session file";

	/* the take: two seconds or more of the sine at -6 dBFS */
	std::vector<std::string> takes = wav_files_in (sound_dir);
	ASSERT_EQ (takes.size (), 1u);
	const std::string stats = tool ("sox '" + takes.front () + "' -n stat");
	EXPECT_GE (value_after (stats, "Length (seconds):"), 1.9) << stats;
	EXPECT_NEAR (value_after (stats, "Maximum amplitude:"), 0.5, 0.02) << stats;
	EXPECT_NEAR (value_after (stats, "Rough   frequency:"), 997, 30) << stats;
}
