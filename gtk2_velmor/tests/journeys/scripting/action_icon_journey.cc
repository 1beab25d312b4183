/* An action script with an icon, as a user binds it: a new user's first
 * shortcut slot holds a default script; a right click on its button of the
 * application bar re-assigns it to a script of the user's script folder
 * whose icon painter draws a red square and whose action adds a marker
 * through the editor. The button shows the icon, a click adds the marker,
 * and both the marker (in the session) and the bound slot (in the user's
 * "ui_scripts") are there when the session is opened again. */

#include <gtkmm/combobox.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "scripting/luainstance.h"

using namespace journey;

namespace {


/* the share of an area's pixels that are plainly red */
double
red_share (User& u, Area const& a)
{
	GdkPixbuf* pb = u.grab (a);
	if (!pb) {
		return 0;
	}
	const int w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb);
	const int n = gdk_pixbuf_get_n_channels (pb), stride = gdk_pixbuf_get_rowstride (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	int red = 0;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			guchar const* p = px + y * stride + x * n;
			red += p[0] > 200 && p[1] < 60 && p[2] < 60;
		}
	}
	g_object_unref (pb);
	return w * h ? (double) red / (w * h) : 0;
}

std::string
slot_name (User& u, int slot)
{
	return u.gui ([slot] {
		std::string n;
		LuaInstance::instance ()->lua_action_name (slot, n);
		return n;
	});
}

bool
mark_at_one_second (User& u)
{
	return u.gui ([] { return program_session () && program_session ()->locations ()->mark_at (Temporal::timepos_t ((VELMOR::samplepos_t) 48000), Temporal::timecnt_t (1)); });
}

} // namespace

TEST (Journeys, AnActionSlotShowsItsScriptsIconAndItsClickAddsAMarker)
{
	JourneyHome home ("action-icon");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (0, g_mkdir_with_parents ((home.program_config () + "/scripts").c_str (), 0755));
	ASSERT_TRUE (g_file_set_contents ((home.program_config () + "/scripts/marker.lua").c_str (),
	                                  "velmor { [\"type\"] = \"EditorAction\", name = \"Journey Marker\", description = \"marks one second\" }\n"
	                                  "function factory () return function ()\n"
	                                  "  Editor:add_location_mark (Temporal.timepos_t (48000), VELMOR.LocationFlags.IsMark, 0)\n"
	                                  "end end\n"
	                                  "function icon () return function (ctx, w, h, fg)\n"
	                                  "  ctx:set_source_rgb (1, 0, 0) ctx:rectangle (0, 0, w, h) ctx:fill ()\n"
	                                  "end end\n",
	                                  -1, nullptr));
	Look const slot = Look::action ("LuaAction/script-1").in_main_window ();

	Steps const binding = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* a new user's first slot holds the default screenshot script */
		EXPECT_EQ (slot_name (u, 0), "Mixer Screenshot");
		u.gui ([] { UIConfiguration::instance ().set_action_table_columns (1); });
		ASSERT_TRUE (u.wait_until ("the first shortcut button", [&] { return u.shows (slot); }));

		/* a right click re-assigns the slot */
		ASSERT_TRUE (u.click (slot, 3));
		std::string const chooser = "Add Shortcut or Lua Script";
		/* "Shortcut", the separator, then the scripts by name: the user's first */
		ASSERT_TRUE (pick_script (u, chooser, 2, "marks one second"));
		ASSERT_TRUE (add_the_script (u, chooser));
		ASSERT_TRUE (u.wait_until ("the slot bound", [&] { return slot_name (u, 0) == "Journey Marker"; }));

		/* the button shows the painter's red square */
		ASSERT_TRUE (u.wait_until ("the icon on the button", [&] { return red_share (u, u.area_of (slot)) > 0.2; }))
		        << "red share " << red_share (u, u.area_of (slot));
		u.save_screen (home.path ("icon.png"));

		/* a click runs the action: the editor adds the marker */
		ASSERT_FALSE (mark_at_one_second (u));
		ASSERT_TRUE (u.click (slot));
		ASSERT_TRUE (u.wait_until ("the marker the action added", [&] { return mark_at_one_second (u); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, binding));
	EXPECT_NE (std::string::npos, test_support::read_file (home.program_config () + "/ui_scripts").find ("<ActionScript"));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the marker, kept", [&] { return mark_at_one_second (u); }));
		EXPECT_EQ (slot_name (u, 0), "Journey Marker");
		u.gui ([] { UIConfiguration::instance ().set_action_table_columns (1); });
		ASSERT_TRUE (u.wait_until ("the first shortcut button", [&] { return u.shows (slot); }));
		ASSERT_TRUE (u.wait_until ("the icon, kept", [&] { return red_share (u, u.area_of (slot)) > 0.2; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
}
