/* The MIDI tracer window's queue and list: a burst larger than the queue
 * keeps the first lines whole and in order and counts the rest, which the
 * list then reports; the list keeps to its line history; wherever the user
 * scrolls, the rows in view show their lines. */

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/textview.h>

#include "pages/midi_tracer.h"

namespace {

int
lines_in (std::string const& s)
{
	int n = 0;
	for (char c : s) {
		n += c == '\n';
	}
	return n;
}

void
settle ()
{
	for (int i = 0; i < 10; ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
}

std::vector<std::string>
lines_of (std::string const& s)
{
	std::vector<std::string> v;
	std::istringstream in (s);
	for (std::string l; std::getline (in, l);) {
		v.push_back (l);
	}
	return v;
}

/* what a row of the window shows, left to right: a label's text, "check:"
 * or "button:" and its label for a check button or a push button, "list"
 * for the scrolled list, "spin" for a spin button, "combo" for the port
 * chooser, "[...]" for a box within */
std::string
describe_widget (Gtk::Widget* w)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
		return l->get_text ();
	}
	if (Gtk::CheckButton* b = dynamic_cast<Gtk::CheckButton*> (w)) {
		return "check:" + b->get_label ();
	}
	if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
		return "button:" + b->get_label ();
	}
	if (dynamic_cast<Gtk::ScrolledWindow*> (w)) {
		return "list";
	}
	if (dynamic_cast<Gtk::SpinButton*> (w)) {
		return "spin";
	}
	if (dynamic_cast<Gtk::ComboBox*> (w)) {
		return "combo";
	}
	if (Gtk::Box* box = dynamic_cast<Gtk::Box*> (w)) {
		std::string s = "[";
		for (Gtk::Widget* c : box->get_children ()) {
			s += (s.size () > 1 ? "|" : "") + describe_widget (c);
		}
		return s + "]";
	}
	return "?";
}

} // namespace

/* Top to bottom: the port chooser, the list, the options that say how the
 * list is kept and filled, and "Clear" under them all; the list asks for
 * room of its own, 400 pixels square. */
TEST (MidiTracer, PortListOptionsAndClearStandInTheirRows)
{
	MidiTracer t;
	Gtk::Box* top = dynamic_cast<Gtk::Box*> (t.get_child ());
	ASSERT_TRUE (top);
	EXPECT_EQ (12u, top->get_border_width ());
	EXPECT_EQ (12, top->get_spacing ());
	const std::vector<std::string> rows = { "[Port:|combo]", "list", "[[Line history: |spin]|check:Delta times|check:Decimal|check:Enabled|check:Auto-Scroll]", "button:Clear" };
	const std::vector<Gtk::Widget*> children = top->get_children ();
	ASSERT_EQ (rows.size (), children.size ()) << describe_widget (top);
	for (size_t i = 0; i < rows.size (); ++i) {
		EXPECT_EQ (rows[i], describe_widget (children[i])) << "row " << i;
	}
	int w = 0, h = 0;
	t.scroller ().get_size_request (w, h);
	EXPECT_EQ (400, w);
	EXPECT_EQ (400, h);
}

TEST (MidiTracer, BurstOverTheQueueKeepsWholeLinesAndCountsTheRest)
{
	MidiTracer::Shared sh;
	const int burst = 5000;
	for (int i = 0; i < burst; ++i) {
		const uint8_t on[3] = { (uint8_t) 0x90, (uint8_t) (i & 0x7f), (uint8_t) ((i >> 7) & 0x7f) };
		sh.trace (on, 3, i + 1);
	}
	EXPECT_EQ ((size_t) burst - MidiTracer::queue_size, sh.dropped.load ());
	MidiTracer::Line line;
	int i = 0;
	while (sh.queue.read (&line, 1) == 1) {
		char want[64];
		snprintf (want, sizeof (want), "%12d          NoteOn chn  1 %02x %02x\n", i + 1, i & 0x7f, (i >> 7) & 0x7f);
		ASSERT_EQ (std::string (want), std::string (line.text)) << "line " << i;
		++i;
	}
	EXPECT_EQ ((int) MidiTracer::queue_size, i);
}

TEST (MidiTracer, ListKeepsToItsHistoryAndReportsDrops)
{
	MidiTracer t;
	t.show_all ();
	t.line_history ().set_value (50);
	const uint8_t clock[1] = { 0xf8 };
	for (int i = 0; i < 1500; ++i) {
		t.feed ().trace (clock, 1, i + 1);
	}
	t.drain ();
	/* no more than the history goes in, however large the batch */
	EXPECT_EQ (t.dropped (), 1500u - MidiTracer::queue_size);
	EXPECT_NE (std::string::npos, t.text ().find ("477 messages")) << "the user is told what was not listed";
	t.feed ().trace (clock, 1, 2000);
	t.drain ();
	EXPECT_LE (lines_in (t.text ()), 52);
	EXPECT_NE (std::string::npos, t.text ().find ("        2000           Clock\n"));

	t.decimal_button ().set_active (true);
	t.delta_button ().set_active (true);
	const uint8_t cc[3] = { 0xb0, 7, 100 };
	t.feed ().trace (cc, 3, 2100);
	t.drain ();
	EXPECT_NE (std::string::npos, t.text ().find ("+         100      Controller chn  1  7 100\n")) << t.text ();
	t.clear ();
	EXPECT_EQ ("", t.text ());
	t.hide ();
}

/* The view scrolls through every line the list keeps, and the rows in view
 * show their lines wherever it is scrolled to, also while new lines push
 * the oldest out; only a screenful of rows is written out at a time, and
 * the place the user scrolled to stays. */
TEST (MidiTracer, RowsInViewShowTheirLinesWhereverTheListIsScrolled)
{
	MidiTracer t;
	t.resize (500, 300);
	t.show_all ();
	settle ();
	Gtk::TextView* view = dynamic_cast<Gtk::TextView*> (t.scroller ().get_child ());
	ASSERT_TRUE (view);
	Gtk::Adjustment* v = t.scroller ().get_vadjustment ();
	int64_t time = 0;
	auto lines_in = [&] (int n) {
		for (int i = 0; i < n; ++i) {
			++time;
			const uint8_t cc[3] = { 0xb0, (uint8_t) (time & 0x7f), (uint8_t) ((time >> 7) & 0x7f) };
			t.feed ().trace (cc, 3, time);
		}
		t.drain ();
		settle ();
	};
	/* the rows the view shows against the list's lines */
	auto check_view = [&] (char const* where) {
		const std::vector<std::string> list = lines_of (t.text ());
		Glib::RefPtr<Gtk::TextBuffer> buf = view->get_buffer ();
		ASSERT_EQ ((int) list.size () + 1, buf->get_line_count ()) << where << ": a row for every line";
		Gdk::Rectangle shown;
		view->get_visible_rect (shown);
		Gtk::TextIter top, bottom;
		int ignore;
		view->get_line_at_y (top, shown.get_y (), ignore);
		view->get_line_at_y (bottom, shown.get_y () + shown.get_height () - 1, ignore);
		ASSERT_LT (top.get_line (), bottom.get_line ()) << where;
		for (int l = top.get_line (); l <= bottom.get_line () && l < (int) list.size (); ++l) {
			Gtk::TextIter a = buf->get_iter_at_line (l);
			Gtk::TextIter b = a;
			if (!b.ends_line ()) {
				b.forward_to_line_end ();
			}
			ASSERT_EQ (list[l], std::string (buf->get_text (a, b))) << where << ", row " << l;
		}
		int written = 0;
		for (std::string const& l : lines_of (buf->get_text ())) {
			written += !l.empty ();
		}
		EXPECT_LE (written, bottom.get_line () - top.get_line () + 4) << where << ": more rows written out than a screenful and its edges";
	};

	lines_in (150);
	lines_in (400);
	ASSERT_TRUE (t.autoscroll_button ().get_active ());
	check_view ("following the newest");
	EXPECT_NE (std::string::npos, t.text ().find ("         550      Controller chn  1 26 04\n"));

	t.autoscroll_button ().set_active (false);
	struct Case {
		char const* where;
		double share; /* of the scrollable range */
	};
	for (Case const& c : { Case { "at the top", 0.0 }, Case { "a third down", 0.33 }, Case { "in the middle", 0.5 }, Case { "at the bottom", 1.0 } }) {
		v->set_value (c.share * (v->get_upper () - v->get_page_size ()));
		settle ();
		check_view (c.where);
		const double at = v->get_value ();
		lines_in (30);
		EXPECT_EQ (at, v->get_value ()) << c.where << ": the list stays where the user scrolled it";
		check_view (c.where);
	}
	t.clear ();
	settle ();
	EXPECT_EQ ("", t.text ());
	EXPECT_EQ ("", view->get_buffer ()->get_text ());
	lines_in (5);
	check_view ("after clearing");
	t.hide ();
}
