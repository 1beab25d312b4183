/* The about box: the three-line version, "Config" first in the action area and
 * opening the one build configuration dialog, which is read-only and wraps. */

#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/compose.h"

#include "velmor/util/revision.h"

#include "../common/program_fixture.h"
#include "program/program.h"
#include "dialogs/about.h"
#include "dialogs/config_info_dialog.h"

#include "dialogs_test_env.h"

TEST (AboutDialog, VersionConfigButtonAndTheBuildConfiguration)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	About a;
	EXPECT_EQ (a.get_name (), "Praxel");
	std::string const v = a.get_version ();
	EXPECT_EQ (v, ZELT::string_compose ("%1\n(rev %2)\n%3", PROGRAM_VERSION, VELMOR::revision, "Intel 64-bit (x86-64)"));
	EXPECT_EQ (std::count (v.begin (), v.end (), '\n'), 2);
	/* (asked of the toolkit itself: the wrapper's get_logo hands back a
	 * reference it never took, and the logo would be freed under the box) */
	EXPECT_NE (gtk_about_dialog_get_logo (a.gobj ()), nullptr) << "the splash image is the logo";

	std::vector<Gtk::Widget*> buttons = a.get_action_area ()->get_children ();
	ASSERT_FALSE (buttons.empty ());
	Gtk::Button* config = dynamic_cast<Gtk::Button*> (buttons.front ());
	ASSERT_NE (config, nullptr);
	EXPECT_EQ (config->get_label (), "Config");

	a.show ();
	ConfigInfoDialog* first = nullptr;
	for (int i = 0; i < 2; ++i) {
		config->clicked ();
		ASSERT_NE (a.config_info (), nullptr);
		if (!first) {
			first = a.config_info ();
		}
		EXPECT_EQ (a.config_info (), first) << "the same dialog both times";
		EXPECT_TRUE (a.config_info ()->is_visible ());
		EXPECT_TRUE (a.config_info ()->get_modal ());
		a.config_info ()->response (Gtk::RESPONSE_ACCEPT);
		EXPECT_FALSE (a.config_info ()->is_visible ());
	}
	EXPECT_TRUE (a.is_visible ()) << "closing it returns to the about box";

	ConfigInfoDialog& c = *a.config_info ();
	EXPECT_FALSE (c.text_view ().get_editable ());
	EXPECT_EQ (c.text_view ().get_wrap_mode (), Gtk::WRAP_WORD);
	EXPECT_FALSE (c.text_view ().get_buffer ()->get_text ().empty ());
	Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (c.text_view ().get_parent ());
	ASSERT_NE (sw, nullptr);
	Gtk::PolicyType h, vp;
	sw->get_policy (h, vp);
	EXPECT_EQ (h, Gtk::POLICY_NEVER);
	EXPECT_EQ (vp, Gtk::POLICY_AUTOMATIC);

	/* the close button hides the box */
	Gtk::Button* close = dynamic_cast<Gtk::Button*> (a.get_widget_for_response (Gtk::RESPONSE_CANCEL));
	ASSERT_NE (close, nullptr);
	close->clicked ();
	EXPECT_FALSE (a.is_visible ());
}
