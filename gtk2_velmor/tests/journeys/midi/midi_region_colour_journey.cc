/* A MIDI region's colour as a user sets it: a region drawn on a new MIDI
 * track shows in the track's colour; Preferences > Appearance > Editor,
 * "Region color follows track color" unticked, and the region's frame takes
 * the theme's item base instead, on the screen as well. The preference is
 * kept in the GUI's option file. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

#include "velmor/media/midi_region.h"

#include "canvas/rectangle.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: the view of the region on "Keys", or null */
MidiRegionView*
keys_region_view ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	MidiTimeAxisView* row = first_midi_row ();
	return r && row && row->midi_view () ? dynamic_cast<MidiRegionView*> (row->midi_view ()->find_view (r)) : nullptr;
}

/* GUI thread: the fill of the region's frame (0 while there is none) */
uint32_t
frame_fill ()
{
	MidiRegionView* v = keys_region_view ();
	return v && v->get_canvas_frame () ? v->get_canvas_frame ()->fill_color () : 0;
}

/* the screen's colour at a point, as 0xRRGGBB (-1 when it cannot be read) */
long
pixel_at (User& u, Point p)
{
	GdkPixbuf* pb = u.grab (Area { p.x, p.y, 1, 1 });
	if (!pb) {
		return -1;
	}
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	const long c = ((long) px[0] << 16) | ((long) px[1] << 8) | px[2];
	g_object_unref (pb);
	return c;
}

} // namespace

TEST (Journeys, AMidiRegionTakesItsTracksColourOnlyWhileThePreferenceSaysSo)
{
	JourneyHome home ("regioncolour");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "colours"));
		ASSERT_TRUE (u.gui ([] { return UIConfiguration::instance ().get_color_regions_using_track_color (); })) << "the default is the track's colour";
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (u.wait_until ("the region's view", [&] { return u.gui ([] { return keys_region_view () != nullptr; }); }));
		/* the grab tool, so that the region is shown as a region, not for note editing */
		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));

		uint32_t const theme = u.gui ([] { return UIConfiguration::instance ().color ("time axis view item base"); });
		uint32_t const own = u.gui ([] { return keys_region_view ()->get_fill_color_value (); });
		ASSERT_NE (own, theme);
		ASSERT_TRUE (u.wait_until ("the frame in the track's colour", [&] { return u.gui ([] { return frame_fill (); }) == own; }));
		/* inside the region, clear of its name bar and edges */
		Point const inside { from.x + 200, from.y - 6 };
		long const before = pixel_at (u, inside);
		ASSERT_GE (before, 0);

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		/* (Appearance's "Editor" page is listed before the top-level one) */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Editor"));
		ASSERT_TRUE (u.click (Look::text ("Region color follows track color").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the option off", [&] { return !u.gui ([] { return UIConfiguration::instance ().get_color_regions_using_track_color (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));

		EXPECT_TRUE (u.wait_until ("the frame in the theme's base", [&] { return u.gui ([] { return frame_fill (); }) == theme; }))
		        << std::hex << u.gui ([] { return frame_fill (); }) << " not " << theme;
		EXPECT_TRUE (u.wait_until ("the region drawn anew", [&] { return pixel_at (u, inside) != before; }));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "colours" }, steps));

	EXPECT_EQ ("0", saved_option (test_support::read_file (home.program_config () + "/ui_config"), "color-regions-using-track-color"));
}
