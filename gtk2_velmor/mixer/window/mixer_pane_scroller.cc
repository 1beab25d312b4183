/*
 * Scrolls the mixer's three horizontal panes: strips, VCAs and mix busses. There are two ways of
 * moving: buttons and wheel step by one child through scroll_edge, which adds up the widths of the
 * visible children, while the move functions scroll just far enough to show one given widget. Both
 * work on the pane's own scrollbar adjustment, so the position is always read from there.
 */
#include "mixer/window/mixer_pane_scroller.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/vca.h"

#include "zedor2ezu/keyboard.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

// Returns the position asked of the bar, or -1 when there is nothing to scroll. With children 100
// wide, steps to the right from 0 ask for 99, then 199; steps to the left from 250 ask for 199,
// then 99, then 0.
int
MixerPaneScroller::scroll_edge (Gtk::ScrolledWindow& scroller, Gtk::Container& content, std::vector<Gtk::Widget*> const& children, bool left)
{
	Gtk::HScrollbar* bar = scroller.get_hscrollbar ();
	if (!bar || !bar->get_visible () || scroller.get_width () >= content.get_width ()) {
		return -1;
	}
	Gtk::Adjustment* adj = bar->get_adjustment ();
	// The extra 1 to the right makes up for the 1 taken off the edge below. At 99 the search must
	// start from 100, or it would find the first child's edge again and never move on.
	int const v = (int) adj->get_value () + (left ? 0 : 1);
	int sum = 0;
	int edge = -1;
	for (Gtk::Widget* w : children) {
		int const cw = w->get_width ();
		sum += cw;
		if (left ? sum >= v : sum > v) {
			edge = left ? sum - cw : sum;
			break;
		}
	}
	// No child reaches the position, or the list is empty: the end of the last child is used.
	if (edge < 0) {
		edge = sum;
	}
	double val = std::min ((double) edge - 1, adj->get_upper ());
	val = std::max (val, adj->get_lower ());
	bar->set_value (val);
	return (int) val;
}

std::vector<Gtk::Widget*>
MixerPaneScroller::shown_children (Gtk::Container& box, Gtk::Widget const& filler)
{
	std::vector<Gtk::Widget*> v;
	for (Gtk::Widget* w : box.get_children ()) {
		// Only what takes up room in the row may count, as scroll_edge turns the summed widths
		// into scroll positions; the filler is no strip to stop at.
		if (w != &filler && w->get_visible ()) {
			v.push_back (w);
		}
	}
	return v;
}

std::vector<Gtk::Widget*>
MixerPaneScroller::strip_row_children ()
{
	return shown_children (_mixer._strip_row, _mixer._strip_pane_filler);
}

void
MixerPaneScroller::scroll_left ()
{
	scroll_edge (_mixer._strip_scroller, _mixer._strip_row, strip_row_children (), true);
}

void
MixerPaneScroller::scroll_right ()
{
	scroll_edge (_mixer._strip_scroller, _mixer._strip_row, strip_row_children (), false);
}

std::vector<Gtk::Widget*>
MixerPaneScroller::vca_children ()
{
	return shown_children (_mixer._vca_packer, _mixer._vca_pane_filler);
}

std::vector<Gtk::Widget*>
MixerPaneScroller::praxel_slot_children ()
{
	std::vector<Gtk::Widget*> v;
	// The slots themselves are the children here, and their order in the array has to be their
	// order on screen for the widths to add up.
	for (Gtk::EventBox& slot : _mixer._praxel_slots) {
		if (slot.get_visible ()) {
			v.push_back (&slot);
		}
	}
	return v;
}

void
MixerPaneScroller::vca_scroll_left ()
{
	scroll_edge (_mixer._vca_scroll_area, _mixer._vca_packer, vca_children (), true);
}

void
MixerPaneScroller::vca_scroll_right ()
{
	scroll_edge (_mixer._vca_scroll_area, _mixer._vca_packer, vca_children (), false);
}

void
MixerPaneScroller::zp_scroll_left ()
{
	scroll_edge (_mixer._praxel_scroller, _mixer._praxel_packer, praxel_slot_children (), true);
}

void
MixerPaneScroller::zp_scroll_right ()
{
	scroll_edge (_mixer._praxel_scroller, _mixer._praxel_packer, praxel_slot_children (), false);
}

bool
MixerPaneScroller::wheel_steps (GdkEventScroll* ev, std::function<void ()> left, std::function<void ()> right)
{
	bool const tertiary = Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::TertiaryModifier);
	if (ev->direction == GDK_SCROLL_LEFT || (ev->direction == GDK_SCROLL_UP && tertiary)) {
		left ();
		return true;
	}
	if (ev->direction == GDK_SCROLL_RIGHT || (ev->direction == GDK_SCROLL_DOWN && tertiary)) {
		right ();
		return true;
	}
	// A plain vertical wheel turn is not used, and false leaves it to other handlers.
	return false;
}

void
MixerPaneScroller::move_into_view (Gtk::ScrolledWindow& scroller, Gtk::Widget& content, Gtk::Widget& w)
{
	Gtk::HScrollbar* bar = scroller.get_hscrollbar ();
	int x = 0, y = 0;
	// The position is needed relative to the content, since the adjustment's value is measured
	// there too; when it cannot be worked out, nothing scrolls.
	if (!bar || !w.get_visible () || !w.translate_coordinates (content, 0, 0, x, y)) {
		return;
	}
	int const width = w.get_width ();
	Gtk::Adjustment* adj = bar->get_adjustment ();
	double const value = adj->get_value ();
	double const page = adj->get_page_size ();
	double target;
	if (value > x) {
		target = x;
	} else if (x + width >= value + page) {
		// Brings the right edges together: in a page of 500 at position 0, a widget at 600 that is
		// 100 wide gives 200. One already flush with the right edge gives the current value, so
		// nothing moves.
		target = (int) (x + width - page);
	} else {
		return;
	}
	adj->set_value (std::max (adj->get_lower (), std::min (target, adj->get_upper ())));
}

void
MixerPaneScroller::move_praxel_into_view (std::shared_ptr<Stripable> s)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	uint32_t const n = r ? r->praxel_bus_number () : 0;
	// Bus numbers start at 1 and the slots at 0. Zero stands for a route that is no mix bus, and
	// the range check keeps the index inside the array.
	if (n < 1 || n > 12) {
		return;
	}
	move_into_view (_mixer._praxel_scroller, _mixer._praxel_packer, _mixer._praxel_slots[n - 1]);
}

void
MixerPaneScroller::move_vca_into_view (std::shared_ptr<Stripable> s)
{
	for (Mixer_UI::VcaColumn const& v : _mixer._vca_columns) {
		if (v.vca == s) {
			move_into_view (_mixer._vca_scroll_area, _mixer._vca_packer, *v.box);
			return;
		}
	}
}

bool
MixerPaneScroller::strip_wheel (GdkEventScroll* ev)
{
	return wheel_steps (ev, [this] () { scroll_left (); }, [this] () { scroll_right (); });
}

bool
MixerPaneScroller::vca_wheel (GdkEventScroll* ev)
{
	return wheel_steps (ev, [this] () { vca_scroll_left (); }, [this] () { vca_scroll_right (); });
}

bool
MixerPaneScroller::praxel_wheel (GdkEventScroll* ev)
{
	return wheel_steps (ev, [this] () { zp_scroll_left (); }, [this] () { zp_scroll_right (); });
}

void
MixerPaneScroller::move_stripable_into_view (std::shared_ptr<Stripable> s)
{
	Gtk::HScrollbar* bar = _mixer._strip_scroller.get_hscrollbar ();
	if (!s || !bar || s->is_master () || s->is_monitor () || s->is_surround_master () || (s->presentation_info ().flags () & PresentationInfo::Auditioner)) {
		return;
	}
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	/* VCAs and the mix busses have panes of their own */
	if (std::dynamic_pointer_cast<VCA> (s)) {
		move_vca_into_view (s);
		return;
	}
	if (!r) {
		return;
	}
	// Has to come before the lookup of the strip, because the position below is worked out
	// relative to the strip row, where a mix bus does not sit.
	if (r->praxel_bus_number () != 0) {
		move_praxel_into_view (s);
		return;
	}
	MixerStrip* ms = _mixer.strip_by_route (r);
	int x = 0, y = 0;
	if (!ms || !ms->translate_coordinates (_mixer._strip_row, 0, 0, x, y)) {
		return;
	}
	int const w = ms->get_width ();
	Gtk::Adjustment* adj = bar->get_adjustment ();
	double const value = adj->get_value ();
	double const page = adj->get_page_size ();
	double target;
	// A strip cut off on the left is aligned to the left edge, one cut off on the right to the
	// right edge, and one wholly inside the page leaves the view alone.
	if (value > x) {
		target = x;
	} else if (value + page > x + w) {
		return;
	} else {
		target = (int) (x + w - page);
	}
	adj->set_value (std::max (adj->get_lower (), std::min (target, adj->get_upper ())));
}
