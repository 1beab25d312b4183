/* The bar and beat of a music-time point: a new one at bar 1, beat 1; an
 * edited one at the beat its time rounds to in the tempo map, with its
 * name; the spinners keep to 1..9999, Enter in the name answers as the
 * accept button does. */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "temporal/bbt_time.h"
#include "temporal/tempo_map.h"

#include "editing/tempo/bbt_marker_dialog.h"

#include "dialogs_test_env.h"
#include "../common/widget_events.h"

using namespace Temporal;

namespace {

using dialogs_test::label_texts;

/* the buttons' labels from left to right, as the shown dialog lays them out */
std::vector<std::string>
button_labels (Gtk::Dialog& d)
{
	d.show ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	std::vector<Gtk::Button*> buttons;
	for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
			buttons.push_back (b);
		}
	}
	std::sort (buttons.begin (), buttons.end (), [] (Gtk::Button* a, Gtk::Button* b) { return a->get_allocation ().get_x () < b->get_allocation ().get_x (); });
	std::vector<std::string> out;
	for (Gtk::Button* b : buttons) {
		out.push_back (b->get_label ());
	}
	d.hide ();
	return out;
}

/* a key press and release as the server sends them to a focused entry */
void
press_key (Gtk::Widget& w, guint keyval)
{
	guint16 const code = test_support::keycode_of (keyval);
	for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEvent* ev = gdk_event_new (t);
		ev->key.window = GDK_WINDOW (g_object_ref (w.get_toplevel ()->get_window ()->gobj ()));
		ev->key.send_event = TRUE;
		ev->key.keyval = keyval;
		ev->key.hardware_keycode = code;
		ev->key.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (w.gobj ()), ev);
		gdk_event_free (ev);
	}
}

MusicTimePoint
point_at (Beats const& q, BBT_Time const& stored, std::string const& name)
{
	TempoMap::SharedPtr map (TempoMap::use ());
	Tempo const& t (map->tempo_at (timepos_t (q)));
	Meter const& m (map->meter_at (timepos_t (q)));
	return MusicTimePoint (map->superclock_at (q), q, stored, t, m, name);
}

} // namespace

TEST (BBTMarkerDialog, NewAndEditedPointsShowTheirTextsValuesAndButtons)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	ASSERT_EQ (4, TempoMap::use ()->meter_at (timepos_t ()).divisions_per_bar ());
	{
		BBTMarkerDialog d (timepos_t (Beats (6, 0)), BBT_Time (1, 1, 0));
		EXPECT_EQ (d.get_title (), "New Music Time");
		EXPECT_FALSE (d.get_modal ());
		EXPECT_EQ (d.bar_spinner ().get_value_as_int (), 1);
		EXPECT_EQ (d.beat_spinner ().get_value_as_int (), 1);
		EXPECT_EQ (d.name (), "");
		EXPECT_EQ (button_labels (d), (std::vector<std::string> { "gtk-cancel", "Add Marker" }));
		EXPECT_NE (d.get_widget_for_response (Gtk::RESPONSE_CANCEL), nullptr);
		/* the name above the bar and the beat */
		std::vector<std::string> texts = label_texts (*d.get_vbox ());
		texts.resize (std::min<size_t> (texts.size (), 3));
		EXPECT_EQ (texts, (std::vector<std::string> { "Name", "Bar", "Beat" }));
		EXPECT_EQ (d.position (), timepos_t (Beats (6, 0))) << "the position is not the dialog's to change";
		EXPECT_EQ (d.bbt_value (), BBT_Time (1, 1, 0));
	}

	/* an edited point shows the beat its time rounds to in 4/4, whatever
	 * bar and beat it holds itself */
	struct Case {
		Beats at;
		BBT_Time shown;
	} const cases[] = {
		{ Beats (0, 0), BBT_Time (1, 1, 0) },
		{ Beats (2, 500), BBT_Time (1, 3, 0) },
		{ Beats (2, 960), BBT_Time (1, 4, 0) },
		{ Beats (3, 1919), BBT_Time (2, 1, 0) },
		{ Beats (13, 1000), BBT_Time (4, 3, 0) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.at.str ());
		MusicTimePoint const p (point_at (c.at, BBT_Time (40, 2, 0), "Verse <b>"));
		BBTMarkerDialog d (p);
		EXPECT_EQ (d.get_title (), "Edit Music Time");
		EXPECT_EQ (button_labels (d), (std::vector<std::string> { "gtk-cancel", "Save Changes" }));
		EXPECT_EQ (d.name (), "Verse <b>");
		EXPECT_EQ (d.bbt_value (), c.shown);
		EXPECT_EQ (d.position (), p.time ());
	}
}

TEST (BBTMarkerDialog, SpinnersKeepToTheirRangeAndEnterAnswers)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	BBTMarkerDialog d (timepos_t (), BBT_Time (1, 1, 0));

	/* typed values are clamped to 1..9999 when read */
	struct Typed {
		char const* text;
		int value;
	} const typed[] = { { "0", 1 }, { "10000", 9999 }, { "9999", 9999 }, { "17", 17 } };
	for (Typed const& t : typed) {
		SCOPED_TRACE (t.text);
		d.bar_spinner ().set_text (t.text);
		d.beat_spinner ().set_text (t.text);
		BBT_Time const v = d.bbt_value ();
		EXPECT_EQ (v.bars, t.value);
		EXPECT_EQ (v.beats, t.value);
		EXPECT_EQ (v.ticks, 0);
	}
	EXPECT_EQ (d.bar_spinner ().get_digits (), 0u);
	d.set_bbt (BBT_Time (0, 3, 0));
	EXPECT_EQ (d.bbt_value (), BBT_Time (1, 3, 0)) << "a bar of 0 is not kept to the range";

	/* Enter in the name gives the accept answer */
	d.set_bbt (BBT_Time (5, 2, 0));
	d.show ();
	d.name_field ().grab_focus ();
	Glib::signal_idle ().connect_once ([&] {
		d.name_field ().set_text ("Chorus");
		press_key (d.name_field (), GDK_KEY_Return);
	});
	EXPECT_EQ (d.run (), Gtk::RESPONSE_OK);
	EXPECT_EQ (d.name (), "Chorus");
	EXPECT_EQ (d.bbt_value (), BBT_Time (5, 2, 0));

}
