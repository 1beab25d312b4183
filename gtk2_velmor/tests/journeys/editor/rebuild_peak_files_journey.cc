/* Session > Clean-up > Rebuild Peak Files on a session with an imported
 * tone across the screen: the peak files are made again, and the region
 * shows its waveform again from them, drawn as before, with new waves (the
 * old ones are taken down before their files go). */

#include <cmath>

#include <gdk/gdk.h>
#include <glibmm/fileutils.h>

#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "editing/regions/audio_region_view.h"
#include "waveview/wave_view.h"

#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

char made_before;

/* GUI thread: the region's view, when it shows its waves */
AudioRegionView*
view_with_waves ()
{
	AudioRegionView* v = dynamic_cast<AudioRegionView*> (only_region_view ());
	return v && v->waveviews ().size () == 2 ? v : nullptr;
}

/* GUI thread: marks the waves shown now */
void
mark_the_waves ()
{
	if (AudioRegionView* v = view_with_waves ()) {
		for (VelmorWaveView::WaveView* w : v->waveviews ()) {
			w->set_data ("made before", &made_before);
		}
	}
}

/* GUI thread: the view shows both waves, none of them marked */
bool
new_waves ()
{
	AudioRegionView* v = view_with_waves ();
	if (!v) {
		return false;
	}
	for (VelmorWaveView::WaveView* w : v->waveviews ()) {
		if (w->get_data ("made before")) {
			return false;
		}
	}
	return true;
}

/* GUI thread: how many peak files the session's peak folder holds */
int
peak_files ()
{
	VELMOR::SessionDirectory sdir (program_session ()->path ());
	int n = 0;
	if (Glib::file_test (sdir.peak_path (), Glib::FILE_TEST_IS_DIR)) {
		Glib::Dir d (sdir.peak_path ());
		for (auto i = d.begin (); i != d.end (); ++i) {
			++n;
		}
	}
	return n;
}

} // namespace

TEST (Journeys, RebuiltPeakFilesShowTheWaveformAgain)
{
	JourneyHome home ("peaks");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "peaks"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (u.wait_until ("the region's waves", [&] { return u.gui ([] { return view_with_waves () != nullptr; }); }, 10000));
		Area const area = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_TRUE (u.wait_until ("the waveform drawn", [&] { return u.drawn_fraction (area) > 0.05; }, 10000));
		double const drawn = u.drawn_fraction (area);
		ASSERT_TRUE (u.wait_until ("the peak files", [&] { return u.gui ([] { return peak_files (); }) > 0; }, 10000));
		u.gui ([] { mark_the_waves (); });

		ASSERT_TRUE (u.menu ({ "Session", "Clean-up", "Rebuild Peak Files" }));
		EXPECT_TRUE (u.wait_until ("new waves of the rebuilt peaks", [&] { return u.gui ([] { return new_waves (); }); }, 10000))
		        << "the region still shows the waves of the peak files that went";
		EXPECT_TRUE (u.wait_until ("the peak files again", [&] { return u.gui ([] { return peak_files (); }) > 0; }, 10000));
		EXPECT_TRUE (u.wait_until ("the waveform drawn again", [&] { return std::fabs (u.drawn_fraction (area) - drawn) < 0.1 * drawn + 0.02; }, 10000))
		        << "drawn: " << u.drawn_fraction (area) << ", before the rebuild " << drawn;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/rebuilt-peaks.png");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "peaks" }, steps));
}
