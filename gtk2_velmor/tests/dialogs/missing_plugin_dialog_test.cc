/* "Missing Plugins": the names as written (markup escaped), and the answers
 * offered with and without a plug-in index. */

#include <gtest/gtest.h>

#include <gtkmm/button.h>

#include "app/ui/velmor_ui.h"
#include "dialogs/session/missing_plugin_dialog.h"

#include "dialogs_test_env.h"

TEST (MissingPlugins, NamesAsWrittenAndTheScanOfferedOnlyWithoutAnIndex)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.app);
	struct Case {
		bool cache_valid;
		std::vector<int> responses;
		int default_response;
		char const* ending;
	} const cases[] = {
		{ true, { Gtk::RESPONSE_OK }, Gtk::RESPONSE_OK, "re-load the session.\n" },
		{ false, { Gtk::RESPONSE_YES, Gtk::RESPONSE_NO }, Gtk::RESPONSE_YES, "Scan AudioUnit and VST plugins now?" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.cache_valid);
		MissingPluginDialog d (p.app->main_window_ref (), p.session, { "a <b>bold</b> & plug", "Second" }, c.cache_valid);
		std::string const t = d.text ().get_text ();
		EXPECT_EQ (t.rfind ("This session contains the following plugins that cannot be found on this system:\n\n"
		                    "a <b>bold</b> & plug\nSecond\n\nThose plugins will be replaced with inactive stubs until the session is reloaded.\n", 0),
		           0u) << t;
		EXPECT_EQ (t.substr (t.size () - std::string (c.ending).size ()), c.ending);
		std::vector<Gtk::Widget*> const buttons = d.get_action_area ()->get_children ();
		EXPECT_EQ (buttons.size (), c.responses.size ());
		for (int r : c.responses) {
			EXPECT_NE (d.get_widget_for_response (r), nullptr) << r;
		}
		EXPECT_TRUE (d.get_modal ());
		EXPECT_EQ (d.get_title (), "Missing Plugins");
		EXPECT_TRUE (d.get_widget_for_response (c.default_response)->has_default ());
	}
}
