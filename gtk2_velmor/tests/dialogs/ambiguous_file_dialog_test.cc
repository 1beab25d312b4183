/* "Ambiguous File": the places a file was found, the first chosen; "Done"
 * answers with the chosen place, a double click on a place answers with it
 * at once; the file's name is shown as text, whatever marks it holds. */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "dialogs/session/load_questions.h"

#include "dialogs_test_env.h"

using dialogs_test::label_texts;

TEST (AmbiguousFile, TheChosenPlaceIsTheAnswer)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	std::vector<std::string> const places { "/media/a/<b>take</b>.wav", "/media/b/<b>take</b>.wav" };
	{
		AmbiguousFileDialog d ("<b>take</b>.wav", places);
		EXPECT_EQ (d.get_title (), "Ambiguous File");
		std::vector<std::string> const texts = label_texts (d);
		EXPECT_NE (std::find (texts.begin (), texts.end (), "Praxel has found the file <b>take</b>.wav in the following places:\n\n"), texts.end ())
		        << "the file's name is not shown as it is";
		EXPECT_NE (std::find (texts.begin (), texts.end (), "\n\nPlease select the path that you want to get the file from."), texts.end ());
		EXPECT_NE (std::find (texts.begin (), texts.end (), "Done"), texts.end ());
		ASSERT_EQ (d.choices ().size (), 2u);
		EXPECT_EQ (d.choices ()[0]->get_label (), places[0]);
		EXPECT_TRUE (d.choices ()[0]->get_active ()) << "the first place is not chosen at first";
		EXPECT_EQ (d.get_which (), 0);
		d.choices ()[1]->set_active (true);
		EXPECT_EQ (d.get_which (), 1);
	}
	{
		/* a double click on the second place ends the run with it */
		AmbiguousFileDialog d ("<b>take</b>.wav", places);
		d.show ();
		Glib::signal_idle ().connect_once ([&] {
			GdkEventButton ev = {};
			ev.type = GDK_BUTTON_PRESS;
			ev.button = 1;
			ev.window = d.choices ()[1]->get_window ()->gobj ();
			d.choices ()[1]->event ((GdkEvent*) &ev);
			d.choices ()[1]->set_active (true);
			ev.type = GDK_2BUTTON_PRESS;
			d.choices ()[1]->event ((GdkEvent*) &ev);
		});
		EXPECT_EQ (d.run (), Gtk::RESPONSE_OK);
		EXPECT_EQ (d.get_which (), 1);
	}
}
