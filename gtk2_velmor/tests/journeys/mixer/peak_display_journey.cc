/* The peak display of a whole strip as a user reads it: a tone at half
 * scale imported onto a track that monitors its disk only, the mixer's
 * strips shown whole (no properties pane below them); while the tone
 * plays the track's peak display reads the tone's peak (-6 dBFS), the one
 * of a bus fed by nothing stays silent, and a click on the display, with
 * the transport stopped, forgets the peak. */

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <gtkmm/entry.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"

#include "mixer/window/mixer_strip.h"
#include "strips/meters/gain_meter.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: what the peak display of the named route's strip reads, when
 * it is on the screen ("?" while it is not) */
std::string
peak_shown (std::string const& name)
{
	MixerStrip* s = mixer_strip_of (name);
	if (!s) {
		return "?";
	}
	Gtk::Entry& e = s->gain_meter ().peak_entry ();
	return e.get_mapped () ? std::string (e.get_text ()) : std::string ("?");
}

/* the number a peak display reads, or nothing for "-inf" and other texts */
bool
reads_level (std::string const& shown, double& db)
{
	char* end = nullptr;
	db = std::strtod (shown.c_str (), &end);
	return !shown.empty () && end && *end == '\0' && std::isfinite (db);
}

/* a display of silence: "-inf", or no more than the processors' noise floor */
bool
reads_silence (std::string const& shown)
{
	double db = 0;
	return shown == "-inf" || (reads_level (shown, db) && db < -90);
}

/* GUI thread: where the named route's peak display is on the screen */
Area
peak_display_of (std::string const& name)
{
	MixerStrip* s = mixer_strip_of (name);
	return s ? on_screen (GTK_WIDGET (s->gain_meter ().peak_entry ().gobj ())) : Area ();
}

} // namespace

TEST (Journeys, AStripsPeakDisplayHoldsThePeakOfWhatPlays)
{
	JourneyHome home ("peaks");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "peaks"));
		ASSERT_TRUE (import_the_tone (u));
		ASSERT_TRUE (u.gui ([] {
			VELMOR::RouteList b = program_session ()->new_audio_route (2, 2, nullptr, 1, "Quiet", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
			return b.size () == 1;
		}));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		/* the whole strips: the properties pane below them goes */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strips' peak displays", [&] {
			return u.gui ([] { return peak_shown ("tone") != "?" && peak_shown ("Quiet") != "?"; });
		}));

		/* the track plays its disk only: stopped, it is silent */
		Area const disk = u.gui ([] {
			VelmorWidgets::VelmorButton* b = mixer_strip_of ("tone")->monitor_disk_button;
			return b && b->get_mapped () ? on_screen (GTK_WIDGET (b->gobj ())) : Area ();
		});
		ASSERT_FALSE (disk.empty ()) << "the track's Disk button is on the screen";
		u.click_point (disk.centre ());
		ASSERT_TRUE (u.wait_until ("the track monitoring its disk", [&] {
			return u.gui ([] { return mixer_strip_of ("tone")->route ()->monitoring_control ()->monitoring_choice () == VELMOR::MonitorDisk; });
		}));
		Area const display = u.gui ([] { return peak_display_of ("tone"); });
		ASSERT_FALSE (display.empty ()) << "the track's peak display is on the screen";
		/* what the track heard before it went over to its disk dies away
		 * through the strip's filters over some cycles: the peak is forgotten
		 * until a display left alone for a while still reads silence */
		bool silent = false;
		for (int i = 0; i < 40 && !silent; ++i) {
			u.click_point (display.centre ());
			std::this_thread::sleep_for (std::chrono::milliseconds (500));
			silent = reads_silence (u.gui ([] { return peak_shown ("tone"); }));
		}
		ASSERT_TRUE (silent) << "a track that plays its disk, stopped, goes silent: the display reads \""
		                     << u.gui ([] { return peak_shown ("tone"); }) << "\"";

		/* the tone plays: its strip holds the tone's peak */
		ASSERT_TRUE (u.key ("space"));
		double db = 0;
		ASSERT_TRUE (u.wait_until ("the track's peak display reading the tone's peak", [&] {
			return reads_level (u.gui ([] { return peak_shown ("tone"); }), db) && std::fabs (db + 6.0) < 0.5;
		}, 5000)) << "the display reads \"" << u.gui ([] { return peak_shown ("tone"); }) << "\"";
		EXPECT_TRUE (reads_silence (u.gui ([] { return peak_shown ("Quiet"); }))) << "a bus that nothing feeds reads \"" << u.gui ([] { return peak_shown ("Quiet"); }) << "\"";
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }));
		EXPECT_TRUE (reads_level (u.gui ([] { return peak_shown ("tone"); }), db) && std::fabs (db + 6.0) < 0.5) << "the peak is held";

		/* a click on the display forgets the peak */
		u.click_point (display.centre ());
		EXPECT_TRUE (u.wait_until ("the peak display reset", [&] { return reads_silence (u.gui ([] { return peak_shown ("tone"); })); }))
		        << "the display reads \"" << u.gui ([] { return peak_shown ("tone"); }) << "\"";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "peaks" }, steps));
}
