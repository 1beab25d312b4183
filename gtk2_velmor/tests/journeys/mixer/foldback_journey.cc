/* The mixer's foldback strip as a user works with it: a foldback bus added
 * through the add-track dialog shows in its strip, a plug-in put on it from
 * the strip's own processor list runs on the bus, a second foldback bus
 * added while the strip is up leaves it up, and the saved session keeps the
 * plug-in on the first bus. */

#include <gtkmm/treeview.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "strips/buses/foldback_strip.h"

#include "../../common/test_support.h"

using namespace journey;

namespace {

/* GUI thread: the mixer's foldback strip while it is on the screen */
FoldbackStrip*
shown_foldback_strip ()
{
	Mixer_UI* m = Mixer_UI::instance_without_strips ();
	FoldbackStrip* s = m ? m->foldback_strip () : nullptr;
	return s && s->get_mapped () ? s : nullptr;
}

/* GUI thread: where the foldback strip's processor list is on the screen */
Area
foldback_processor_list ()
{
	FoldbackStrip* s = shown_foldback_strip ();
	if (!s || !s->processor_box ().display ().get_mapped ()) {
		return Area ();
	}
	return on_screen (GTK_WIDGET (s->processor_box ().display ().gobj ()));
}

/* GUI thread: the row of the plug-in `name` of the shown foldback bus is
 * drawn in the strip's processor list */
bool
foldback_row_shown (std::string const& bus, std::string const& name)
{
	FoldbackStrip* s = shown_foldback_strip ();
	std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on (bus, name);
	ProcessorEntry* e = s && pi ? s->processor_box ().entry_of (pi) : nullptr;
	return e && GTK_WIDGET_MAPPED (e->widget ().gobj ());
}

} // namespace

TEST (Journeys, AFoldbackBusTakesAPluginFromItsStripsProcessorList)
{
	JourneyHome home ("foldback");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const eq = "QAV EQ (Mono)";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "monitors"));
		ASSERT_TRUE (the_splash_gone (u));

		std::string const dlg = "Add Track/Bus/VCA";
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dlg));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dlg), "Foldback Busses"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dlg)));

		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the foldback strip's processor list", [&] { return !u.gui ([] { return foldback_processor_list (); }).empty (); }));
		std::string const bus = u.gui ([] { return shown_foldback_strip ()->name (); });
		ASSERT_FALSE (bus.empty ());

		Area const list = u.gui ([] { return foldback_processor_list (); });
		u.click_point (list.at (0.5, 0.95), 3);
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the foldback bus", [&] { return u.gui ([&] { return (bool) plugin_on (bus, eq); }); }));
		ASSERT_TRUE (u.wait_until ("the EQ's row in the foldback strip", [&] { return u.gui ([&] { return foldback_row_shown (bus, eq); }); }));
		EXPECT_TRUE (u.gui ([&] { return plugin_on (bus, eq)->active (); })) << "the EQ runs on the bus";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/foldback-processors.png");

		/* a second foldback bus, added while the strip is up: the strip stays
		 * up and shows the new bus */
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dlg));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dlg), "Foldback Busses"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dlg)));
		EXPECT_TRUE (u.wait_until ("the new foldback bus on the strip, still up", [&] {
			return u.gui ([&] {
				FoldbackStrip* s = shown_foldback_strip ();
				return s && s->name () != bus;
			});
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/foldback-second-bus.png");

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "monitors" }, steps));

	/* the saved foldback bus holds the EQ (the steps ran in the program's
	 * process: the bus is found in the file by its foldback flag) */
	std::string const xml = test_support::read_file (home.home () + "/monitors/monitors.praxel");
	std::string foldback;
	for (std::string::size_type at = xml.find ("<Route "); at != std::string::npos; at = xml.find ("<Route ", at + 1)) {
		std::string::size_type const end = xml.find ("</Route>", at);
		std::string const route = xml.substr (at, end == std::string::npos ? std::string::npos : end - at);
		if (route.find ("FoldbackBus") != std::string::npos) {
			foldback = route;
			break;
		}
	}
	ASSERT_FALSE (foldback.empty ()) << "no foldback bus saved";
	EXPECT_NE (foldback.find ("QAV EQ"), std::string::npos) << "the saved foldback bus has no EQ";
}
