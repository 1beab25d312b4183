/* Drawing a MIDI region as a user does: a MIDI track added, the draw tool
 * taken with "d", a drag along the track's empty row makes a MIDI region
 * as long as the drag; the row's header menu "Color..." gives the track a
 * colour from the palette. Ctrl+S: the saved session holds the region with
 * that length and the track's colour. */

#include <functional>
#include <regex>
#include <sstream>

#include <gtkmm/colorselection.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/table.h>

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "zedor2ezu/colors.h"
#include "canvas/canvas.h"
#include "canvas/container.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

RouteTimeAxisView*
keys_row ()
{
	return editor_row ("Keys");
}

Point
on_keys_row (long long sample)
{
	return on_editor_row ("Keys", sample);
}

uint32_t
keys_color ()
{
	RouteTimeAxisView* rtv = keys_row ();
	return rtv ? rtv->route ()->presentation_info ().color () : 0;
}

} // namespace

TEST (Journeys, DrawAMidiRegion)
{
	JourneyHome home ("drawregion");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the steps run in the program's process: what they read is told through a file */
	std::string const told = home.path ("drawn");
	Steps const steps = [&] (User& u) {
		std::string saved_length;
		long long drawn_samples = 0;
		long long spp = 0;
		uint32_t picked = 0;
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* (a MIDI track, as the add-track dialog makes one) */
		ASSERT_TRUE (u.gui ([] { return make_midi_track ("Keys") != nullptr; }));
		ASSERT_TRUE (u.wait_until ("the track's row", [&] { return u.gui ([] { return keys_row () != nullptr; }); }));

		/* the draw tool, from the keyboard over the canvas */
		Point const from = u.gui ([] { return on_keys_row (editor ()->leftmost_sample () + 100 * (long long) editor ()->get_current_zoom ()); });
		ASSERT_GE (from.x, 0);
		u.move_pointer (from);
		ASSERT_TRUE (u.key ("d"));
		ASSERT_TRUE (u.wait_until ("the draw tool", [&] { return u.gui ([] { return editor ()->current_mouse_mode () == Editing::MouseDraw; }); }));

		spp = u.gui ([] { return (long long) editor ()->get_current_zoom (); });
		u.drag_points (from, Point { from.x + 150, from.y });
		ASSERT_TRUE (u.wait_until ("a MIDI region drawn", [&] { return u.gui ([] { return midi_regions_on ("Keys").size (); }) == 1; }, 5000));
		u.gui ([&] {
			std::shared_ptr<VELMOR::Region> r = midi_regions_on ("Keys").front ();
			drawn_samples = r->length ().samples ();
			saved_length = r->length ().str ();
			return true;
		});
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/draw-midi-region.png");

		/* the row's header menu: a colour from the palette */
		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Color...")));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/row-header-menu.png");
		ASSERT_TRUE (u.popup_entry ({ "Color..." }));
		std::string const dialog = "Color Selection: Keys";
		ASSERT_TRUE (u.wait_for_window (dialog));
		std::vector<Gdk::Color> const palette = Gtk::ColorSelection::palette_from_string (
		        u.gui ([] { return UIConfiguration::instance ().get_stripable_color_palette (); }));
		ASSERT_GE (palette.size (), 3u);
		picked = Zedor2ezu::gdk_color_to_rgba (palette[2]);
		Area const swatch = u.gui ([&] {
			std::vector<GtkWidget*> sw = palette_swatches (dialog);
			return sw.size () >= 3 ? on_screen (sw[2]) : Area ();
		});
		ASSERT_FALSE (swatch.empty ()) << "the dialog shows no palette";
		u.click_point (swatch.centre ());
		ASSERT_TRUE (u.wait_until ("the track in the swatch's colour", [&] { return (u.gui ([] { return keys_color (); }) & 0xffffff00) == (picked & 0xffffff00); }));
		ASSERT_TRUE (u.click (Look::text ("OK").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		test_support::write_file (told, std::to_string (spp) + " " + std::to_string (drawn_samples) + " " + std::to_string (picked) + " " + saved_length);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long spp = 0, drawn_samples = 0;
	unsigned long picked = 0;
	std::string saved_length;
	std::istringstream (test_support::read_file (told)) >> spp >> drawn_samples >> picked >> saved_length;
	ASSERT_GT (spp, 0) << "the steps did not get to the drawn region";
	/* as long as the drag, give or take the pointer's last pixel */
	EXPECT_NEAR (150.0 * spp, (double) drawn_samples, 2.0 * spp);
	const std::string session_file = test_support::read_file (home.home () + "/song/song.praxel");
	ASSERT_FALSE (saved_length.empty ());
	EXPECT_NE (std::string::npos, session_file.find ("length=\"" + saved_length + "\"")) << "the drawn region's length is not in the saved session";
	bool saved_colour = false;
	std::regex const colour_property ("color=\"([0-9]+)\"");
	for (std::sregex_iterator i (session_file.begin (), session_file.end (), colour_property), e; i != e; ++i) {
		saved_colour |= (std::stoul ((*i)[1].str ()) & 0xffffff00) == (picked & 0xffffff00);
	}
	EXPECT_TRUE (saved_colour) << "the saved session does not hold the track's colour";
}
