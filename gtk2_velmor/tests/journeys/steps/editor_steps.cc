#include "editor_steps.h"

#include <glib/gstdio.h>

#include "canvas/canvas.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "common_steps.h"
#include "journey_home.h"
#include "sound_file.h"
#include "user.h"

namespace journey {

Editor*
program_editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

GtkWidget*
editor_canvas ()
{
	Editor* e = program_editor ();
	return e && e->get_canvas () ? GTK_WIDGET (e->get_canvas ()->gobj ()) : nullptr;
}

Area
ruler_bar (Editor::RulerRow row)
{
	Editor* e = program_editor ();
	GtkWidget* c = editor_canvas ();
	if (!e || !e->ruler_visible (row) || !c) {
		return Area ();
	}
	const double y = e->ruler_row_y (row);
	if (y < 0) {
		return Area ();
	}
	return on_screen (c, Area { 0, (int) y + 2, c->allocation.width, (int) Editor::timebar_height - 4 });
}

bool
tone_in_media (JourneyHome const& home)
{
	std::string const media = home.home () + "/media";
	g_mkdir_with_parents (media.c_str (), 0755);
	return write_stereo_tone (media + "/tone.wav", 4.0, 440, 0.5, 0.5);
}

::testing::AssertionResult
import_the_tone (User& u)
{
	::testing::AssertionResult r = import_files (u, "media", { "tone.wav" });
	if (r) {
		r = u.wait_until ("the region", [&] {
			return u.gui ([] {
				RouteTimeAxisView* row = editor_row ("tone");
				return row && row->view () && !row->view ()->region_views ().empty ();
			});
		});
	}
	return r;
}

} // namespace journey
