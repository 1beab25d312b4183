/* The row of one MIDI controller: its show and edit buttons only say they
 * were clicked, whoever owns the row sets their states; showing lights the
 * show button with the eye, not showing gives it the touched mark; editing
 * lights the edit button; the name stands beside them. */

#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "widgets/velmor_button.h"
#include "widgets/velmor_icon.h"

#include "midi/controller_controls.h"

namespace {

void
settle ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* a click with button 1 in the middle of a button, as the X server delivers one */
void
click (Gtk::Widget& w)
{
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEventButton ev = {};
		ev.type = t;
		ev.button = 1;
		ev.window = w.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = w.get_allocation ().get_width () / 2.0;
		ev.y = w.get_allocation ().get_height () / 2.0;
		gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
	}
	settle ();
}

} // namespace

TEST (ControllerControls, ButtonsReportClicksAndShowTheStatesTheyAreGiven)
{
	Gtk::Window win;
	Gtk::RadioButtonGroup group;
	ControllerControls row (7, "Volume", group);
	win.add (row);
	win.show_all ();
	settle ();
	ASSERT_TRUE (row.show_button ().get_mapped () && row.edit_button ().get_mapped ());
	EXPECT_EQ (row.controller (), 7);
	EXPECT_EQ (row.name (), "Volume");
	EXPECT_EQ (row.get_spacing (), 6);
	/* left to right: show, edit, the name */
	EXPECT_LT (row.show_button ().get_allocation ().get_x (), row.edit_button ().get_allocation ().get_x ());
	EXPECT_EQ (row.show_button ().icon (), VelmorWidgets::VelmorIcon::HideEye);
	EXPECT_EQ (row.edit_button ().icon (), VelmorWidgets::VelmorIcon::ToolContent);
	EXPECT_FALSE (row.showing ());
	EXPECT_FALSE (row.editing ());

	int shows = 0, edits = 0;
	row.ShowClicked.connect ([&] () { ++shows; });
	row.EditClicked.connect ([&] () { ++edits; });
	click (row.show_button ());
	click (row.edit_button ());
	click (row.edit_button ());
	EXPECT_EQ (shows, 1);
	EXPECT_EQ (edits, 2);
	/* a click changes no state by itself */
	EXPECT_FALSE (row.showing ());
	EXPECT_FALSE (row.editing ());

	struct Case { bool showing, editing; VelmorWidgets::VelmorIcon::Icon icon; } const cases[] = {
		{ true, false, VelmorWidgets::VelmorIcon::HideEye },
		{ false, true, VelmorWidgets::VelmorIcon::AutomationTouched },
		{ true, true, VelmorWidgets::VelmorIcon::HideEye },
	};
	for (auto const& c : cases) {
		row.set_showing (c.showing);
		row.set_editing (c.editing);
		EXPECT_EQ (row.showing (), c.showing);
		EXPECT_EQ (row.editing (), c.editing);
		EXPECT_EQ (row.show_button ().icon (), c.icon) << c.showing;
	}
	EXPECT_EQ (shows, 1);
	EXPECT_EQ (edits, 2) << "states set by the owner are no clicks";
}
