/* Two ranges made with "Range+" from one time selection over a first
 * import, as a user marks takes of one passage: the transport bar's mini
 * locator shows the first range as soon as it is made, and of the two at
 * one place names only the first, the strip reading as with it alone
 * (their names were printed over each other). */

#include <algorithm>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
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

/* GUI thread: the starts of the session's ranges, in time order */
std::vector<VELMOR::samplepos_t>
range_starts ()
{
	std::vector<VELMOR::samplepos_t> out;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_range_marker ()) {
			out.push_back (l->start_sample ());
		}
	}
	std::sort (out.begin (), out.end ());
	return out;
}

/* GUI thread: the locator's marks drawn at p, and how many of them are named
 * (their click target reaching past the flag) */
std::pair<int, int>
drawn_at (VELMOR::samplepos_t p)
{
	std::pair<int, int> n { 0, 0 };
	MiniLocator* ml = locator ();
	if (!ml) {
		return n;
	}
	const double x = ml->sample_to_x (p);
	for (auto const& t : ml->click_targets ()) {
		if (t.where == p) {
			++n.first;
			n.second += t.right > x + 16;
		}
	}
	return n;
}

/* the pixels of an area right of column `from` alike in two grabs */
bool
alike_right_of (GdkPixbuf* a, GdkPixbuf* b, int from)
{
	if (!a || !b || gdk_pixbuf_get_width (a) != gdk_pixbuf_get_width (b) || gdk_pixbuf_get_height (a) != gdk_pixbuf_get_height (b)) {
		return false;
	}
	const int w = gdk_pixbuf_get_width (a), h = gdk_pixbuf_get_height (a);
	for (int y = 0; y < h; ++y) {
		guchar const* ra = gdk_pixbuf_get_pixels (a) + y * gdk_pixbuf_get_rowstride (a);
		guchar const* rb = gdk_pixbuf_get_pixels (b) + y * gdk_pixbuf_get_rowstride (b);
		for (int x = std::max (0, from) * 3; x < w * 3; ++x) {
			if (ra[x] != rb[x]) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

TEST (Journeys, TheMiniLocatorNamesOnlyTheFirstOfTwoRangesAtOnePlace)
{
	JourneyHome home ("locator-labels");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_the_tone (u));
		Area const strip = u.area_of (Look::named ("MiniLocator").in_main_window ());
		ASSERT_FALSE (strip.empty ()) << "the mini locator is not on the screen";

		/* a time selection over the tone with the range tool, a range from it */
		ASSERT_TRUE (u.wait_until ("the tone's region", [&] { return u.gui ([] { return first_track_regions ().size (); }) == 1u; }, 5000));
		Area const region = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (region.empty ());
		ASSERT_TRUE (u.key ("r"));
		u.drag_points (region.at (0.2, 0.5), region.at (0.6, 0.5));
		ASSERT_TRUE (u.wait_until ("the time selection", [&] { return u.gui ([] { return !program_editor ()->get_selection ().time.empty (); }); }, 5000));
		Look const range_plus = Look::text ("Range+").in_main_window ();
		/* one range: on the locator at once, named */
		ASSERT_TRUE (u.click (range_plus));
		ASSERT_TRUE (u.wait_until ("the range", [&] { return u.gui ([] { return range_starts ().size (); }) == 1; }, 5000));
		VELMOR::samplepos_t const at = u.gui ([] { return range_starts ().front (); });
		ASSERT_TRUE (u.wait_until ("the range named on the mini locator", [&] { return u.gui ([&] { return drawn_at (at); }) == std::make_pair (1, 1); }, 5000))
		        << u.gui ([&] { return drawn_at (at).first; }) << " drawn";
		const int x = (int) u.gui ([&] { return locator ()->sample_to_x (at); });
		GdkPixbuf* one = u.grab (strip);

		/* a second from the same selection: drawn, not named */
		ASSERT_TRUE (u.click (range_plus));
		ASSERT_TRUE (u.wait_until ("the second range", [&] { return u.gui ([] { return range_starts (); }) == std::vector<VELMOR::samplepos_t> { at, at }; }, 5000));
		ASSERT_TRUE (u.wait_until ("both on the mini locator", [&] { return u.gui ([&] { return drawn_at (at).first; }) == 2; }, 5000));
		EXPECT_EQ (1, u.gui ([&] { return drawn_at (at).second; })) << "names at one place";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/mini-locator-labels.png");
		/* past the flag, the strip reads as with the first range alone */
		EXPECT_TRUE (u.wait_until ("the strip as with one range", [&] {
			GdkPixbuf* two = u.grab (strip);
			const bool same = alike_right_of (one, two, x + 12);
			if (two) {
				g_object_unref (two);
			}
			return same;
		}, 5000)) << "the two names printed over each other";
		if (one) {
			g_object_unref (one);
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
