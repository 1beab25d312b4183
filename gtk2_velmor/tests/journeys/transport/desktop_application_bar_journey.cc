/* The application bar on a 1600x1000 desktop (these journeys run under a
 * window manager too, as "<journey>.Openbox"), with the cue controls shown
 * ("show-toolbar-cuectrl"): on the Edit and Mix pages the bar ends within
 * the main window, every one of its controls at its whole width (the
 * "Monitor:" caption gives way); without them the caption is back. The bar
 * asked for more than the window kept within the screen could give, and its
 * right end (the "Edges" switches) was cut at the window's edge. */

#include <string>
#include <vector>

#include "common_steps.h"
#include "journey.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "transport/application_bar.h"
#include "widgets/tabbable.h"

#include "../../common/test_support.h"

using namespace journey;

namespace {

/* GUI thread: whether the shown application bar lies whole in the main
 * window, each of its shown controls given the width it asks for */
bool
bar_whole (std::string& why)
{
	Gtk::Window& w = VELMOR_UI::theVelmorUI->main_window_ref ();
	ApplicationBar* bar = nullptr;
	for (ApplicationBar* b : test_support::find_descendants<ApplicationBar> (w)) {
		if (b->get_mapped ()) {
			bar = b;
		}
	}
	if (!bar) {
		why = "no application bar shown";
		return false;
	}
	Gtk::Table& t = bar->transport_table ();
	int x = 0, y = 0;
	t.translate_coordinates (w, 0, 0, x, y);
	int const right = x + t.get_allocation ().get_width ();
	why = "the bar's table asks for " + std::to_string (t.size_request ().width) + " pixels, has " + std::to_string (t.get_allocation ().get_width ()) +
	      " and ends at " + std::to_string (right) + " in a window " + std::to_string (w.get_allocation ().get_width ()) + " pixels wide";
	bool ok = right <= w.get_allocation ().get_width () && t.get_allocation ().get_width () >= t.size_request ().width;
	for (Gtk::Widget* c : t.get_children ()) {
		if (!c->get_visible () || !c->get_mapped ()) {
			continue;
		}
		int cx = 0, cy = 0;
		c->translate_coordinates (w, 0, 0, cx, cy);
		if (c->get_allocation ().get_width () < c->size_request ().width || cx + c->get_allocation ().get_width () > w.get_allocation ().get_width ()) {
			why += std::string ("; a ") + G_OBJECT_TYPE_NAME (c->gobj ()) + " at " + std::to_string (cx) + " has " + std::to_string (c->get_allocation ().get_width ()) +
			       " of " + std::to_string (c->size_request ().width);
			ok = false;
		}
	}
	return ok;
}

} // namespace

TEST (Journeys, DesktopTheApplicationBarWithItsCueControlsEndsWithinTheWindow)
{
	JourneyHome home ("desktop-application-bar");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		u.gui ([] { UIConfiguration::instance ().set_show_toolbar_cuectrl (true); });
		struct Page {
			char const* name;
			char const* action;
		} const pages[] = { { "editor", "Common/show-editor" }, { "mixer", "Common/show-mixer" } };
		for (Page const& p : pages) {
			SCOPED_TRACE (p.name);
			ASSERT_TRUE (u.click (Look::action (p.action).in_main_window ()));
			ASSERT_TRUE (u.wait_until ("the page shown", [&] { return u.gui ([&] { return VELMOR_UI::theVelmorUI->current_tab_name () == p.name; }); }));
			std::string why;
			EXPECT_TRUE (u.wait_until ("the bar whole in the window", [&] { return u.gui ([&] { return bar_whole (why); }); }, 3000)) << why;
			u.save_screen (std::string (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-application-bar-") + p.name + ".png");
		}
		/* without the cue controls the bar has the room for all it shows again */
		u.gui ([] { UIConfiguration::instance ().set_show_toolbar_cuectrl (false); });
		EXPECT_TRUE (u.wait_for (Look::text ("Monitor:").in_main_window ()));
		std::string why;
		EXPECT_TRUE (u.wait_until ("the bar whole in the window", [&] { return u.gui ([&] { return bar_whole (why); }); }, 3000)) << why;
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
