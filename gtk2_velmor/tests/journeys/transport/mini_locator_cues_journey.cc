/* A cue marker added from the marker bar's menu over a first import shows
 * on the transport bar's mini locator, its bar running to the right edge;
 * turning "Play Cues" off dims it at once (the session no longer follows
 * cues), turning it on again brings the plain colour back. */

#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "transport/application_bar.h"
#include "transport/mini_locator.h"

using namespace journey;

namespace {

MiniLocator*
locator ()
{
	ShellPage* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->editor_tab () : nullptr;
	return page && page->application_bar () ? &page->application_bar ()->mini_locator () : nullptr;
}

/* GUI thread: where the session's first cue marker is (-1: none) */
VELMOR::samplepos_t
cue_at ()
{
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_cue_marker ()) {
			return l->start_sample ();
		}
	}
	return -1;
}

/* GUI thread: the locator has drawn a mark at p */
bool
drawn_at (VELMOR::samplepos_t p)
{
	MiniLocator* ml = locator ();
	if (!ml) {
		return false;
	}
	for (auto const& t : ml->click_targets ()) {
		if (t.where == p) {
			return true;
		}
	}
	return false;
}

/* how many pixels of column x in a grab have the colour c (0xRRGGBBAA) */
int
pixels_of (GdkPixbuf* g, int x, uint32_t c)
{
	if (!g || x < 0 || x >= gdk_pixbuf_get_width (g)) {
		return 0;
	}
	const int n = gdk_pixbuf_get_n_channels (g);
	int count = 0;
	for (int y = 0; y < gdk_pixbuf_get_height (g); ++y) {
		guchar const* p = gdk_pixbuf_get_pixels (g) + y * gdk_pixbuf_get_rowstride (g) + x * n;
		count += p[0] == ((c >> 24) & 0xff) && p[1] == ((c >> 16) & 0xff) && p[2] == ((c >> 8) & 0xff);
	}
	return count;
}

} // namespace

TEST (Journeys, TheMiniLocatorDimsCueMarksWhileCuesAreNotPlayed)
{
	JourneyHome home ("locator-cues");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_the_tone (u));
		/* the bar's cue buttons, as the preference shows them */
		u.gui ([] { UIConfiguration::instance ().set_show_toolbar_cuectrl (true); });
		Look const play_cues = Look::text ("Play Cues").in_main_window ();
		ASSERT_TRUE (u.wait_until ("the Play Cues button", [&] { return u.shows (play_cues); }));
		ASSERT_TRUE (u.gui ([] { return (bool) (program_session ()->config.get_cue_behavior () & VELMOR::FollowCues); })) << "a new session follows cues";
		Area const strip = u.area_of (Look::named ("MiniLocator").in_main_window ());
		ASSERT_FALSE (strip.empty ()) << "the mini locator is not on the screen";

		/* a cue marker a third into the tone, from the marker bar's menu */
		ASSERT_TRUE (u.wait_until ("the tone's region", [&] { return u.gui ([] { return first_track_regions ().size (); }) == 1u; }, 5000));
		Area const region = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (region.empty ());
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerMarker); });
		ASSERT_FALSE (bar.empty ()) << "no marker bar";
		u.click_point ({ region.at (0.3, 0.5).x, bar.y + bar.height / 2 }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Add...", "Cue Marker...", "Cue A" }));
		ASSERT_TRUE (u.wait_until ("the cue marker", [&] { return u.gui ([] { return cue_at (); }) >= 0; }, 5000));
		VELMOR::samplepos_t const at = u.gui ([] { return cue_at (); });
		ASSERT_TRUE (u.wait_until ("the cue on the mini locator", [&] { return u.gui ([&] { return drawn_at (at); }); }, 5000));

		/* a column on the cue's bar, right of its disc */
		const int x = (int) u.gui ([&] { return locator ()->sample_to_x (at); }) + 40;
		ASSERT_LT (x, strip.width - 6);
		uint32_t const plain = u.gui ([] { return UIConfiguration::instance ().color ("location marker"); });
		uint32_t const dim = Zedor2ezu::HSV (plain).darker (0.5).color ();
		auto count = [&] (uint32_t c) {
			GdkPixbuf* g = u.grab (strip);
			const int n = pixels_of (g, x, c);
			if (g) {
				g_object_unref (g);
			}
			return n;
		};
		ASSERT_TRUE (u.wait_until ("the cue's bar in the marker colour", [&] { return count (plain) > 0; }, 5000));
		EXPECT_EQ (count (dim), 0);
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/mini-locator-cues.png");

		/* Play Cues off: the session stops following cues, the bar dims */
		ASSERT_TRUE (u.click (play_cues));
		ASSERT_TRUE (u.wait_until ("cues not followed", [&] { return u.gui ([] { return !(program_session ()->config.get_cue_behavior () & VELMOR::FollowCues); }); }, 5000));
		EXPECT_TRUE (u.wait_until ("the cue's bar dimmed", [&] { return count (dim) > 0 && count (plain) == 0; }, 5000)) << "the strip kept the plain colour";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/mini-locator-cues-dimmed.png");

		/* and on again */
		ASSERT_TRUE (u.click (play_cues));
		ASSERT_TRUE (u.wait_until ("cues followed", [&] { return u.gui ([] { return (bool) (program_session ()->config.get_cue_behavior () & VELMOR::FollowCues); }); }, 5000));
		EXPECT_TRUE (u.wait_until ("the cue's bar plain again", [&] { return count (plain) > 0 && count (dim) == 0; }, 5000));

		u.gui ([] { UIConfiguration::instance ().set_show_toolbar_cuectrl (false); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
