/* The preferences as a user reaches them from the Window menu, a keyword
 * typed into the search box finds the waveform row, which is switched off:
 * the imported region loses its waveform on the screen, and the choice is in
 * the option file after quitting. Session > "Properties" sets the session's
 * timecode format, which the TC indicator then shows. */

#include <cstdlib>
#include <map>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"
#include "preferences/session/session_option_editor.h"
#include "canvas/canvas.h"
#include "waveview/wave_view.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: where the first region view of the first track is on the screen */
Area
first_region_on_screen ()
{
	PublicEditor* e = PublicEditor::instance ();
	GtkWidget* canvas = e && e->get_canvas () ? GTK_WIDGET (e->get_canvas ()->gobj ()) : nullptr;
	if (!canvas) {
		return Area ();
	}
	for (TimeAxisView* tv : e->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view ()) {
			continue;
		}
		for (RegionView* rv : rtv->view ()->region_views ()) {
			VelmorCanvas::Item* g = rv->get_canvas_group ();
			VelmorCanvas::Rect const r = g->item_to_window (g->bounding_box ());
			return on_screen (canvas, Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
		}
	}
	return Area ();
}

/* GUI thread: the first region's waves have their pictures */
bool
first_region_waves_drawn ()
{
	PublicEditor* e = PublicEditor::instance ();
	for (TimeAxisView* tv : e ? e->get_track_views () : TrackViewList ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view ()) {
			continue;
		}
		for (RegionView* rv : rtv->view ()->region_views ()) {
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
			if (!arv || arv->waveviews ().empty ()) {
				return false;
			}
			for (VelmorWaveView::WaveView* w : arv->waveviews ()) {
				if (!w->image_ready ()) {
					return false;
				}
			}
			return true;
		}
	}
	return false;
}

/* the share of the pixels of two pictures of one size that differ */
double
share_changed (GdkPixbuf* a, GdkPixbuf* b)
{
	if (!a || !b || gdk_pixbuf_get_width (a) != gdk_pixbuf_get_width (b) || gdk_pixbuf_get_height (a) != gdk_pixbuf_get_height (b)) {
		return 0;
	}
	int const w = gdk_pixbuf_get_width (a);
	int const h = gdk_pixbuf_get_height (a);
	int const na = gdk_pixbuf_get_n_channels (a);
	int const nb = gdk_pixbuf_get_n_channels (b);
	long differ = 0;
	for (int y = 0; y < h; ++y) {
		guchar const* pa = gdk_pixbuf_get_pixels (a) + y * gdk_pixbuf_get_rowstride (a);
		guchar const* pb = gdk_pixbuf_get_pixels (b) + y * gdk_pixbuf_get_rowstride (b);
		for (int x = 0; x < w; ++x) {
			for (int c = 0; c < 3; ++c) {
				if (std::abs (int (pa[x * na + c]) - int (pb[x * nb + c])) > 24) {
					++differ;
					break;
				}
			}
		}
	}
	return double (differ) / (double (w) * h);
}

/* The share of the pixels that differ from the most common colour of their
 * own row by more than 24 in a channel: what is drawn over a region's fill,
 * which is even across (a flat colour, or darkening from top to bottom). */
double
drawn_across_rows (GdkPixbuf* pb)
{
	if (!pb) {
		return 1;
	}
	int const w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb);
	int const n = gdk_pixbuf_get_n_channels (pb);
	long differing = 0;
	for (int y = 0; y < h; ++y) {
		guchar const* row = gdk_pixbuf_get_pixels (pb) + y * gdk_pixbuf_get_rowstride (pb);
		std::map<unsigned, int> counts;
		for (int x = 0; x < w; ++x) {
			++counts[(row[x * n] << 16) | (row[x * n + 1] << 8) | row[x * n + 2]];
		}
		unsigned common = 0;
		int most = 0;
		for (auto const& c : counts) {
			if (c.second > most) {
				most = c.second;
				common = c.first;
			}
		}
		for (int x = 0; x < w; ++x) {
			guchar const* px = row + x * n;
			if (std::abs (px[0] - (int) (common >> 16)) > 24 || std::abs (px[1] - (int) ((common >> 8) & 0xff)) > 24 || std::abs (px[2] - (int) (common & 0xff)) > 24) {
				++differing;
			}
		}
	}
	return w * h ? differing / (double) (w * h) : 1;
}

} // namespace

TEST (Journeys, PreferencesSearchHidesWaveformsAndSessionTimecodeShows)
{
	JourneyHome home ("prefs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 4.0, 440, 0.8, 0.8));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "prefs"));

		/* a region with a waveform */
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		Area region;
		ASSERT_TRUE (u.wait_until ("the imported region drawn with its waveform", [&] {
			region = u.gui ([] { return first_region_on_screen (); });
			/* (its waves' pictures made: the region's fill alone is not even
			 * from top to bottom) */
			return region.width > 40 && u.gui ([] { return first_region_waves_drawn (); }) && u.drawn_fraction (region) > 0.12;
		}));
		GdkPixbuf* const with_waveform = u.grab (region);
		ASSERT_NE (with_waveform, nullptr);

		/* the preferences, searched by keyword */
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click (Look::named ("ShadedEntry").is<Gtk::Entry> ().in_main_window ()));
		ASSERT_TRUE (u.type ("waveform\n"));
		Look const row = Look::text ("Show waveforms in regions").is<Gtk::CheckButton> ();
		ASSERT_TRUE (u.wait_for (row));
		ASSERT_TRUE (u.click (row));
		ASSERT_TRUE (u.wait_until ("the option off", [&] { return !u.gui ([] { return UIConfiguration::instance ().get_show_waveforms (); }); }));

		/* back in the editor, the region shows no waveform */
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		double changed = 0;
		ASSERT_TRUE (u.wait_until ("the region drawn without its waveform", [&] {
			Area const now = u.gui ([] { return first_region_on_screen (); });
			if (now.x != region.x || now.y != region.y || now.width != region.width || now.height != region.height) {
				return false;
			}
			GdkPixbuf* const without = u.grab (now);
			changed = share_changed (with_waveform, without);
			const double drawn = drawn_across_rows (without);
			g_object_unref (without);
			/* most of the region changes, and what is left is its colour and its name */
			return changed > 0.3 && drawn < 0.12;
		})) << changed << " of the region changed";
		g_object_unref (with_waveform);

		/* the session's timecode format, set in its properties */
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		/* the frame-rate list, found by its row */
		Area tc;
		ASSERT_TRUE (u.wait_until ("the frame-rate list on the screen", [&] {
			tc = u.gui ([] { return session_option_on_screen ("timecode-format"); });
			return !tc.empty ();
		}));
		/* the wheel over the list steps through it: three up from "30" is "25" */
		for (int i = 0; i < 3; ++i) {
			u.click_point (tc.centre (), 4);
		}
		ASSERT_TRUE (u.wait_until ("the TC indicator at 25 fps", [&] {
			return u.gui ([] { return std::string (VELMOR_UI::theVelmorUI->status_label ("TCFormat").get_text ()); }).find ("25") != std::string::npos;
		}));

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return u.main_window_title ().compare (0, 1, "*") != 0; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "prefs" }, steps));

	/* the choice is kept in the option file of the user's configuration */
	std::string ui_config;
	if (GDir* d = g_dir_open (home.config ().c_str (), 0, nullptr)) {
		while (char const* n = g_dir_read_name (d)) {
			std::string const f = home.config () + "/" + n + "/ui_config";
			if (g_file_test (f.c_str (), G_FILE_TEST_EXISTS)) {
				ui_config = test_support::read_file (f);
			}
		}
		g_dir_close (d);
	}
	EXPECT_NE (ui_config.find ("name=\"show-waveforms\" value=\"0\""), std::string::npos) << ui_config.substr (0, 2000);
}
