#pragma once

/* MixerPaneScroller: the scrolling of the mixer's three panes (the strips,
 * the VCAs, the mix busses' slots). One step of a pane brings the edge of
 * the next or previous strip to the pane's edge; the wheel steps sideways
 * (or up and down with the tertiary modifier); a strip, VCA or mix bus is
 * scrolled just far enough to show whole. It owns nothing: the panes stay
 * the mixer's. Made and used by `Mixer_UI`, GUI thread only. */

#include <functional>
#include <memory>
#include <vector>

#include <gdk/gdk.h>

namespace Gtk {
class Container;
class ScrolledWindow;
class Widget;
}

namespace VELMOR {
class Stripable;
}

class Mixer_UI;

/* One for the mixer's life, made in the Mixer_UI constructor; holds no state
 * between calls. */
class MixerPaneScroller
{
public:
	explicit MixerPaneScroller (Mixer_UI& m) : _mixer (m) {}

	/* one strip step of the strips pane, one VCA step of the VCA pane, one
	 * slot step of the mix busses' pane */
	void scroll_left ();
	void scroll_right ();
	void vca_scroll_left ();
	void vca_scroll_right ();
	void zp_scroll_left ();
	void zp_scroll_right ();
	/* the wheel over the strips, the VCAs or the mix busses */
	bool strip_wheel (GdkEventScroll*);
	bool vca_wheel (GdkEventScroll*);
	bool praxel_wheel (GdkEventScroll*);

	/* the pane of a stripable's strip scrolled so that the strip shows
	 * whole (VCAs and mix busses in their own panes) */
	void move_stripable_into_view (std::shared_ptr<VELMOR::Stripable>);
	void move_vca_into_view (std::shared_ptr<VELMOR::Stripable>);
	void move_praxel_into_view (std::shared_ptr<VELMOR::Stripable>);

private:
	Mixer_UI& _mixer;

	/* one step of a pane: the adjustment goes to the edge of the strip at
	 * or after (right) or before (left) its value, less one pixel */
	static int scroll_edge (Gtk::ScrolledWindow&, Gtk::Container& content, std::vector<Gtk::Widget*> const& children, bool left);
	/* the shown children of a pane's box, leaving out its filler */
	static std::vector<Gtk::Widget*> shown_children (Gtk::Container& box, Gtk::Widget const& filler);
	std::vector<Gtk::Widget*> strip_row_children ();
	std::vector<Gtk::Widget*> vca_children ();
	std::vector<Gtk::Widget*> praxel_slot_children ();
	/* the wheel's left and right steps: a sideways wheel, or up and down
	 * with the tertiary modifier */
	static bool wheel_steps (GdkEventScroll*, std::function<void ()> left, std::function<void ()> right);
	static void move_into_view (Gtk::ScrolledWindow&, Gtk::Widget& content, Gtk::Widget&);
};
