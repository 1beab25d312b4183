/* Fit 1 Track with the MIDI track selected, as a user meets it: two audio
 * tracks and a MIDI track, the MIDI track's header clicked, Track > Height
 * > Fit 1 Track: every row becomes one screen tall, and the canvas shows
 * the new rows only: no line of the old rows is left painted across the
 * first audio row, nor across the second once the wheel scrolls to it. */

#include <algorithm>
#include <cstdlib>

#include "journey.h"
#include "editor_steps.h"
#include "midi_steps.h"

#include "editing/midi/midi_time_axis_view.h"

using namespace journey;

namespace {

/* The pixel rows of `area` that run across it in another colour than the
 * row's own (nine tenths of the row or more differing): lines left painted
 * across an empty audio row. */
int
lines_across (User& u, Area const& area)
{
	GdkPixbuf* pb = u.grab (area);
	if (!pb) {
		return -1;
	}
	const int n = gdk_pixbuf_get_n_channels (pb), stride = gdk_pixbuf_get_rowstride (pb);
	const int w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb);
	const guchar* p = gdk_pixbuf_get_pixels (pb);
	/* the row's own colour, a quarter in: the pointer (and the snapped
	 * cursor's line under it) stands at the middle */
	const guchar* mid = p + (h / 2) * stride + (w / 4) * n;
	int lines = 0;
	for (int y = 0; y < h; ++y) {
		int other = 0;
		for (int x = 0; x < w; ++x) {
			const guchar* px = p + y * stride + x * n;
			if (std::abs (px[0] - mid[0]) > 12 || std::abs (px[1] - mid[1]) > 12 || std::abs (px[2] - mid[2]) > 12) {
				++other;
			}
		}
		if (other * 10 >= w * 9) {
			++lines;
		}
	}
	g_object_unref (pb);
	return lines;
}

} // namespace

TEST (Journeys, FitOneTrackWithTheMidiTrackSelectedRedrawsTheRows)
{
	JourneyHome home ("fit-one");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "fit"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (add_midi_track (u));
		Look const header = Look::named ("MidiTrackControlsBase*").in_main_window ();
		ASSERT_TRUE (u.wait_for (header));
		ASSERT_TRUE (u.click_at (header, 0.9, 0.8));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.save_screen (shots + "fit-one-before.png"));
		Area const canvas = u.gui ([] { return on_screen (editor_canvas ()); });
		ASSERT_FALSE (canvas.empty ());
		/* the rows below the rulers */
		const int rows_top = u.gui ([&] {
			int top = canvas.y;
			for (int r = Editor::RulerMinsec; r <= Editor::RulerMarker; ++r) {
				Area const bar = ruler_bar ((Editor::RulerRow) r);
				if (!bar.empty ()) {
					top = std::max (top, bar.y + bar.height);
				}
			}
			return top;
		});
		Area const inside { canvas.x + 4, rows_top + 2, canvas.width - 8, canvas.y + canvas.height - rows_top - 6 };
		EXPECT_GT (lines_across (u, inside), 0) << "the three rows before the fit do not show";
		ASSERT_TRUE (u.menu ({ "Track", "Height", "Fit 1 Track" }));
		ASSERT_TRUE (u.wait_until ("the rows one screen tall", [&] {
			return u.gui ([] { MidiTimeAxisView* m = first_midi_row (); return m && m->current_height () > 300; });
		}));
		/* the first audio row fills the canvas: nothing else across it (the
		 * playhead's line at the left and the row's own edge at the foot
		 * left out) */
		EXPECT_TRUE (u.wait_until ("the first audio row alone on the canvas", [&] { return lines_across (u, inside) == 0; }, 5000))
		        << lines_across (u, inside) << " lines of the old rows left painted across the canvas";
		ASSERT_TRUE (u.save_screen (shots + "fit-one-after.png"));
		/* the wheel, one step down: the second audio row, alone too */
		u.click_point (canvas.centre (), 5);
		ASSERT_TRUE (u.wait_until ("the second audio row on the canvas", [&] {
			return u.gui ([] { return program_editor () && program_editor ()->vertical_adjustment.get_value () > 0; });
		}));
		EXPECT_TRUE (u.wait_until ("the second audio row alone on the canvas", [&] { return lines_across (u, inside) == 0; }, 5000))
		        << lines_across (u, inside) << " lines left painted across the second row";
		ASSERT_TRUE (u.save_screen (shots + "fit-one-scrolled.png"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "fit" }, steps));
}
