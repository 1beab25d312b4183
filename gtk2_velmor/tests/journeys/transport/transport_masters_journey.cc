/* The transport masters as a user opens them, Window > Transport Masters:
 * each master's position and last-message columns stand on the clocks'
 * own ground, in the clocks' text colour, as the clocks do; the names
 * beside them keep the window's. */

#include "journey.h"

#include "config/ui_config.h"

using namespace journey;

namespace {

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

TEST (Journeys, TheTransportMastersPositionsStandOnTheClocksGround)
{
	JourneyHome home ("masters");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "masters"));
		ASSERT_TRUE (u.menu ({ "Window", "Transport Masters" }));
		std::string const masters = "Transport Masters";
		ASSERT_TRUE (u.wait_for_window (masters));

		long const ground = u.gui ([] { return (long) (UIConfiguration::instance ().color ("clock: background") >> 8); });
		/* a master never heard: its position and its last message are placeholders */
		/* (written at the first clock tick the window sees) */
		Area position, last, name;
		ASSERT_TRUE (u.wait_until ("the masters' rows written", [&] {
			position = u.area_of (Look::text (" --:--:--:--  \u0394  ----  ").in (masters));
			last = u.area_of (Look::text (" --:--:--:--          ").in (masters));
			name = u.area_of (Look::text ("MIDI Clock").in (masters));
			return !position.empty () && !last.empty () && !name.empty ();
		}));
		/* (the top left corner lies clear of the text) */
		EXPECT_EQ (ground, pixel_at (u, Point { position.x + 1, position.y + 1 })) << std::hex << ground;
		EXPECT_EQ (ground, pixel_at (u, Point { last.x + 1, last.y + 1 })) << std::hex << ground;
		EXPECT_NE (ground, pixel_at (u, Point { name.x + 1, name.y + 1 }));
		ASSERT_TRUE (u.key ("<Control>w", masters));
		ASSERT_TRUE (u.wait_for_window_gone (masters));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "masters" }, steps));
}
