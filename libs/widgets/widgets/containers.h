/* Containers of the widget set: panes with dividers, the tear-off and the
 * search field, the value box and its auto-repeat. */
#pragma once

#include <string>
#include <vector>

#include <gdkmm/cursor.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include "widgets/cairo_widget.h"
#include "zelt/xml.h"

namespace VelmorWidgets {

/* Children side by side (horizontal) or stacked (vertical) with a draggable
 * divider between each two. Divider positions are fractions of the pane; a
 * divider may instead keep an absolute size for the child before it
 * (mode 2) or after it (mode 1). */
class Pane : public Gtk::Container
{
public:
	explicit Pane (bool horizontal);
	~Pane () override;

	void set_divider (std::vector<float>::size_type divider, float fraction);
	float get_divider (std::vector<float>::size_type divider = 0) const;
	/* mode 0: fraction; 1: the child after keeps `size` pixels; 2: the
	 * child before keeps `size` pixels. A negative size switches back to
	 * the fraction. */
	void set_absolute_divider (std::vector<float>::size_type divider, int mode, float size);
	void set_drag_cursor (Gdk::Cursor);
	/* Hidden children at the end leave their room to the last one shown.
	 * With the divider position checked, the last child shown keeps at
	 * least the room it asks for, wherever its divider is set. */
	void set_check_divider_position (bool);
	void set_child_minsize (Gtk::Widget const&, int);
	int divider_width () const { return _divider_width; }
	size_t n_children () const { return _children.size (); }

	/* A divider moved (index). */
	sigc::signal<void, int> DividerMoved;

protected:
	void on_add (Gtk::Widget*) override;
	void on_remove (Gtk::Widget*) override;
	void forall_vfunc (gboolean, GtkCallback, gpointer) override;
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	GType child_type_vfunc () const override;

private:
	struct Divider : public Gtk::EventBox {
		Divider (Pane&, int index);
		bool on_expose_event (GdkEventExpose*) override;
		bool on_button_press_event (GdkEventButton*) override;
		bool on_button_release_event (GdkEventButton*) override;
		bool on_motion_notify_event (GdkEventMotion*) override;
		bool on_enter_notify_event (GdkEventCrossing*) override;
		bool on_leave_notify_event (GdkEventCrossing*) override;
		Pane& pane;
		int index;
		float fract;
		int absolute_mode;
		float absolute_size;
		bool dragging;
	};
	struct Child {
		Gtk::Widget* w;
		int minsize;
	};

	void reallocate (Gtk::Allocation const&);
	/* each divider shown while the child after it is */
	void sync_dividers ();
	void divider_dragged (int index, int pointer_pos);

	bool _horizontal;
	std::vector<Child> _children;
	std::vector<Divider*> _dividers;
	int _divider_width;
	bool _check_divider_position;
	Gdk::Cursor _drag_cursor;
	bool _have_drag_cursor;
};

/* A Pane whose children lie side by side (HPane) or one above the other (VPane). */
class HPane : public Pane
{
public:
	HPane () : Pane (true) {}
};

class VPane : public Pane
{
public:
	VPane () : Pane (false) {}
};

/* Contents that can be torn off into a window of their own and put back;
 * the window's place and the torn-off state are saved with add_state. */
class TearOff : public Gtk::HBox
{
public:
	TearOff (Gtk::Widget& contents, bool allow_resize = false);
	~TearOff () override;

	void set_visible (bool yn, bool force = false);
	bool visible () const { return _visible; }
	bool torn_off () const { return _torn; }
	void tear_it_off ();
	void put_it_back ();
	/* Hides the torn-off window if it is shown (for a clean close). */
	void hide_visible ();

	Gtk::Window& tearoff_window () { return _own_window; }

	void add_state (XMLNode&) const;
	void set_state (XMLNode const&);

	sigc::signal<void> Detach;
	sigc::signal<void> Attach;
	sigc::signal<void> Visible;
	sigc::signal<void> Hidden;

private:
	bool window_delete (GdkEventAny*);
	bool tearoff_click (GdkEventButton*);
	bool close_click (GdkEventButton*);

	Gtk::Widget& _contents;
	Gtk::Window _own_window;
	Gtk::EventBox _tearoff_arrow;
	Gtk::EventBox _close_button;
	Gtk::VBox _button_box;
	bool _visible;
	bool _torn;
	bool _can_be_torn_off;
	int _own_x, _own_y, _own_w, _own_h;
};

/* A search field with a placeholder text; the search text is announced as
 * the user types (and on Enter), and Escape clears it. */
class SearchBar : public Gtk::Entry
{
public:
	explicit SearchBar (std::string const& placeholder = "Search...", bool icon_click_resets = true);

	/* The text searched for (empty while the placeholder shows). */
	std::string search_string () const;
	void reset ();

	sigc::signal<void, std::string const&> signal_search_string_updated;

protected:
	bool on_focus_in_event (GdkEventFocus*) override;
	bool on_focus_out_event (GdkEventFocus*) override;
	bool on_key_press_event (GdkEventKey*) override;
	void on_changed () override;
	void on_activate () override;

private:
	void show_placeholder ();
	std::string _placeholder;
	bool _placeholder_shown;
	bool _setting;
};

/* Changes an adjustment repeatedly while a button is held: a first step,
 * then faster steps after a delay. */
class AutoSpin
{
public:
	AutoSpin (Gtk::Adjustment&, double climb_rate = 0, bool round_to_steps = false);
	~AutoSpin ();

	Gtk::Adjustment& get_adjustment () { return _adjustment; }
	/* Starts stepping (down or up, by step or page increment). */
	void start_spinning (bool decrementing, bool use_page);
	void stop_spinning ();
	/* Answers a press/release on the owning widget: button 1 steps down,
	 * button 3 steps up, button 2 jumps to the lower or upper bound. */
	bool button_press (GdkEventButton*);
	bool stop_spinning (GdkEventButton*);
	bool scroll_event (GdkEventScroll*);
	void set_wrap (bool yn) { _wrap = yn; }
	void set_bounds (double initial, double low, double upper, bool with_reset = true);
	bool spinning () const { return _timer.connected (); }
	/* One step, as the timer does (tests call it). */
	bool adjust_value (double increment);

private:
	bool timer ();

	Gtk::Adjustment& _adjustment;
	double _climb_rate;
	double _step;
	bool _round;
	bool _wrap;
	int _timer_calls;
	double _initial;
	sigc::connection _timer;
};

/* A box showing an adjustment's value as text; button 1 steps it down,
 * button 3 up (auto-repeating while held), the wheel steps it. */
class ClickBox : public CairoWidget, public AutoSpin
{
public:
	ClickBox (Gtk::Adjustment* adj, std::string const& name, bool round_to_steps = false);
	~ClickBox () override;

	/* Turns the value into the shown text (default: the number). */
	void set_printer (sigc::slot<bool, char*, size_t, Gtk::Adjustment&>);
	std::string text () const { return _text; }
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	void on_size_request (Gtk::Requisition*) override;

private:
	void set_label ();
	sigc::slot<bool, char*, size_t, Gtk::Adjustment&> _printer;
	std::string _text;
	Glib::RefPtr<Pango::Layout> _layout;
};

} // namespace VelmorWidgets
