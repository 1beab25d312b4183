/*
 * Implements container and value-entry widgets: a pane split by draggable dividers, a box whose
 * contents can move to their own window, a search field with a placeholder, and a spinner with a
 * text display on top of it. In the pane, adding, dragging and setting dividers change stored
 * positions, and reallocate() turns these into child sizes. The tear-off box moves one widget
 * between two parents and remembers the window's geometry. The search field uses flags to tell its
 * own text changes from the user's. The spinner routes presses, timer ticks and scrolling through
 * adjust_value(), and the display follows the adjustment's change signal.
 */
#include "widgets/containers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/arrow.h>
#include <gtkmm/label.h>
#include <glibmm/main.h>

#include "widgets/theme.h"

using namespace Zedor2ezu;

namespace VelmorWidgets {

/* ---------------------------------------------------------------- Pane */

Pane::Divider::Divider (Pane& p, int i)
	: pane (p), index (i), fract (0.5f), absolute_mode (0), absolute_size (-1), dragging (false)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	set_name ("Divider");
}

bool
Pane::Divider::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	set_source_rgba (cr, theme_color ("neutral:backgroundest", 0x202020ff));
	cr->fill ();
	return true;
}

bool
Pane::Divider::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	// Starts a drag: motion is ignored until this is set, and the release handler clears it.
	dragging = true;
	return true;
}

bool
Pane::Divider::on_button_release_event (GdkEventButton* ev)
{
	if (!dragging) {
		return false;
	}
	dragging = false;
	// Emitted once at the end of a drag, not for each motion, so listeners see only the final
	// position.
	pane.DividerMoved (index);
	return true;
}

bool
Pane::Divider::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!dragging) {
		return false;
	}
	/* pointer position in the pane's coordinates */
	Gtk::Allocation a = get_allocation ();
	Gtk::Allocation pa = pane.get_allocation ();
	// Event coordinates are relative to the divider, so its offset within the pane is added. A
	// divider 200 pixels into the pane with the pointer at 3 gives 203.
	const int pos = pane._horizontal ? (int) (a.get_x () - pa.get_x () + ev->x) : (int) (a.get_y () - pa.get_y () + ev->y);
	pane.divider_dragged (index, pos);
	return true;
}

bool
Pane::Divider::on_enter_notify_event (GdkEventCrossing*)
{
	if (get_window ()) {
		if (pane._have_drag_cursor) {
			get_window ()->set_cursor (pane._drag_cursor);
		} else {
			get_window ()->set_cursor (Gdk::Cursor (pane._horizontal ? Gdk::SB_H_DOUBLE_ARROW : Gdk::SB_V_DOUBLE_ARROW));
		}
	}
	return false;
}

bool
Pane::Divider::on_leave_notify_event (GdkEventCrossing*)
{
	// During a drag the pointer may run ahead of the narrow divider; the resize cursor stays until
	// a leave without a drag.
	if (get_window () && !dragging) {
		get_window ()->set_cursor ();
	}
	return false;
}

Pane::Pane (bool horizontal)
	: _horizontal (horizontal)
	, _divider_width (2)
	, _check_divider_position (false)
	, _have_drag_cursor (false)
{
	set_has_window (false);
	set_redraw_on_allocate (false);
}

static void
unparent_if_ours (Gtk::Widget* w, Gtk::Widget* us)
{
	/* the toolkit may have destroyed it already (window destroyed first) */
	if (w && w->gobj () && GTK_IS_WIDGET (w->gobj ()) && w->get_parent () == us) {
		gtk_widget_unparent (w->gobj ());
	}
}

Pane::~Pane ()
{
	// Dividers are created by the pane and deleted here, whereas children belong to others and are
	// only unparented.
	for (Divider* d : _dividers) {
		unparent_if_ours (d, this);
		delete d;
	}
	_dividers.clear ();
	for (auto& c : _children) {
		unparent_if_ours (c.w, this);
	}
	_children.clear ();
}

GType
Pane::child_type_vfunc () const
{
	return Gtk::Widget::get_base_type ();
}

void
Pane::on_add (Gtk::Widget* w)
{
	_children.push_back ({ w, 0 });
	gtk_widget_set_parent (w->gobj (), GTK_WIDGET (gobj ()));
	/* a divider shows only with the child after it */
	w->signal_show ().connect (sigc::track_obj ([this] () { sync_dividers (); }, *this));
	w->signal_hide ().connect (sigc::track_obj ([this] () { sync_dividers (); }, *this));
	// Keeps one divider fewer than there are children: divider i lies between child i and child i
	// + 1, an index rule that layout and sync_dividers() depend on.
	if (_children.size () > 1) {
		Divider* d = new Divider (*this, (int) _dividers.size ());
		_dividers.push_back (d);
		gtk_widget_set_parent (GTK_WIDGET (d->gobj ()), GTK_WIDGET (gobj ()));
		if (w->get_visible ()) {
			d->show ();
		}
		/* new dividers split the remaining space evenly */
		const size_t n = _children.size ();
		// Existing dividers are moved too: a third child puts them at 1/3 and 2/3. Fractions set
		// earlier are lost, so positions should be set after the last child is added.
		for (size_t i = 0; i < _dividers.size (); ++i) {
			_dividers[i]->fract = (float) (i + 1) / n;
		}
	}
	queue_resize ();
}

void
Pane::on_remove (Gtk::Widget* w)
{
	for (auto i = _children.begin (); i != _children.end (); ++i) {
		if (i->w == w) {
			// Read before unparenting, because taking the widget out of the pane may change its
			// visibility.
			const bool was_visible = w->get_visible ();
			gtk_widget_unparent (w->gobj ());
			_children.erase (i);
			// The last divider goes whichever child is removed, which restores the count; the
			// remaining ones keep their fractions and now separate different neighbours.
			if (!_dividers.empty ()) {
				Divider* d = _dividers.back ();
				_dividers.pop_back ();
				gtk_widget_unparent (GTK_WIDGET (d->gobj ()));
				delete d;
			}
			if (was_visible) {
				queue_resize ();
			}
			return;
		}
	}
}

void
Pane::forall_vfunc (gboolean include_internals, GtkCallback cb, gpointer data)
{
	/* a callback may take children away, and their dividers with them (the
	 * toolkit destroying the pane destroys each child in turn): each one is
	 * reached only while it is still ours */
	std::vector<Gtk::Widget*> ws;
	for (auto& c : _children) {
		ws.push_back (c.w);
	}
	for (Gtk::Widget* w : ws) {
		if (std::any_of (_children.begin (), _children.end (), [w] (Child const& c) { return c.w == w; })) {
			cb (w->gobj (), data);
		}
	}
	if (include_internals) {
		// Works from a copy, as a callback can shrink the list. A pointer is looked up in the live
		// list before it is used, since its divider may have been deleted.
		const std::vector<Divider*> ds (_dividers);
		for (Divider* d : ds) {
			if (std::find (_dividers.begin (), _dividers.end (), d) != _dividers.end ()) {
				cb (GTK_WIDGET (d->gobj ()), data);
			}
		}
	}
}

void
Pane::on_size_request (Gtk::Requisition* req)
{
	int along = 0, across = 0;
	for (auto& c : _children) {
		if (!c.w->get_visible ()) {
			continue;
		}
		Gtk::Requisition r = c.w->size_request ();
		// Sizes add up along the pane and the largest counts across it. Children asking for 100
		// and 150 with a 2 pixel divider need 252 along.
		along += std::max (_horizontal ? r.width : r.height, c.minsize);
		across = std::max (across, _horizontal ? r.height : r.width);
	}
	along += (int) _dividers.size () * _divider_width;
	req->width = _horizontal ? along : across;
	req->height = _horizontal ? across : along;
}

void
Pane::on_size_allocate (Gtk::Allocation& a)
{
	set_allocation (a);
	reallocate (a);
}

// Places children and dividers from the stored positions. Positions are counted in the space left
// after the shown dividers' widths are taken off, and those widths are added back on placing. A
// pane 402 wide with a 2 pixel divider at 0.5 has 400 to share: the first child gets 0 to 200, the
// divider starts at 200 and the second child at 202.
void
Pane::reallocate (Gtk::Allocation const& a)
{
	const int total = _horizontal ? a.get_width () : a.get_height ();
	const int across = _horizontal ? a.get_height () : a.get_width ();
	/* hidden children at the end give their room, and their dividers',
	 * to the last one shown */
	size_t shown = _children.size ();
	while (shown > 0 && !_children[shown - 1].w->get_visible ()) {
		--shown;
	}
	// Number of dividers in use. With three children and the last one hidden, shown is 2 and used
	// is 1; with none shown it stays 0 rather than wrapping below zero.
	const size_t used = shown > 0 ? shown - 1 : 0;
	const int space = std::max (0, total - (int) used * _divider_width);
	int pos = 0;
	for (size_t i = 0; i < shown; ++i) {
		int end;
		if (i < used) {
			Divider* d = _dividers[i];
			// Mode 2 fixes the size of the child before the divider, mode 1 the room after it, and
			// otherwise the fraction applies. With a space of 400 and a size of 100, mode 2 on the
			// first divider ends at 100 and mode 1 at 300.
			if (d->absolute_mode == 2 && d->absolute_size >= 0) {
				end = pos + (int) d->absolute_size;
			} else if (d->absolute_mode == 1 && d->absolute_size >= 0) {
				end = space - (int) d->absolute_size;
			} else {
				end = (int) std::lround (d->fract * space);
			}
			if (_check_divider_position && i + 1 == used) {
				/* the last child shown keeps the room it asks for */
				Gtk::Requisition const r = _children[i + 1].w->size_request ();
				end = std::min (end, space - std::max (_horizontal ? r.width : r.height, _children[i + 1].minsize));
			}
			// The child's minimum size is applied last and so wins over the limit of the space.
			end = std::max (pos + _children[i].minsize, std::min (space, end));
		} else {
			end = space;
		}
		// Minimum sizes may already have used up the space, leaving end at or before pos; a child
		// still gets one pixel.
		const int size = std::max (1, end - pos);
		Gtk::Allocation ca = _horizontal ? Gtk::Allocation (a.get_x () + pos + (int) i * _divider_width, a.get_y (), size, across)
		                                 : Gtk::Allocation (a.get_x (), a.get_y () + pos + (int) i * _divider_width, across, size);
		if (_children[i].w->get_visible ()) {
			_children[i].w->size_allocate (ca);
		}
		if (i < used) {
			const int dp = pos + size + (int) i * _divider_width;
			Gtk::Allocation da = _horizontal ? Gtk::Allocation (a.get_x () + dp, a.get_y (), _divider_width, across)
			                                 : Gtk::Allocation (a.get_x (), a.get_y () + dp, across, _divider_width);
			_dividers[i]->size_allocate (da);
		}
		pos += size;
	}
}

void
Pane::sync_dividers ()
{
	for (size_t i = 0; i < _dividers.size (); ++i) {
		// Divider i follows the visibility of child i + 1, and is changed only where it differs.
		const bool yn = i + 1 < _children.size () && _children[i + 1].w->get_visible ();
		if (_dividers[i]->get_visible () != yn) {
			_dividers[i]->set_visible (yn);
		}
	}
	queue_resize ();
}

void
Pane::divider_dragged (int index, int pointer_pos)
{
	Gtk::Allocation a = get_allocation ();
	const int total = _horizontal ? a.get_width () : a.get_height ();
	const int space = std::max (1, total - (int) _dividers.size () * _divider_width);
	Divider* d = _dividers[index];
	// Takes off the dividers before this one, to match positions that leave divider widths out. In
	// a pane 404 wide with two 2 pixel dividers, pointer position 302 on divider 1 becomes 300 of
	// 400, so the fraction is 0.75.
	int p = pointer_pos - index * _divider_width;
	/* keep dividers in order */
	const float lo = index > 0 ? _dividers[index - 1]->fract : 0.f;
	const float hi = index + 1 < (int) _dividers.size () ? _dividers[index + 1]->fract : 1.f;
	float f = std::max (lo, std::min (hi, (float) p / space));
	d->fract = f;
	// The absolute size has to follow the drag, or reallocate() would put the divider back where
	// the old size says.
	if (d->absolute_mode == 2) {
		d->absolute_size = f * space - (index > 0 ? lo * space : 0);
	} else if (d->absolute_mode == 1) {
		d->absolute_size = space - f * space;
	}
	// The pane's own size has not changed, so the children are placed directly without asking the
	// parent for a new layout.
	reallocate (a);
	queue_draw ();
}

void
Pane::set_divider (std::vector<float>::size_type div, float fraction)
{
	if (div >= _dividers.size ()) {
		return;
	}
	fraction = std::max (0.f, std::min (1.f, fraction));
	// The order of neighbouring dividers is enforced only with this check on; otherwise the
	// fraction is just held within 0 to 1.
	if (_check_divider_position) {
		const float lo = div > 0 ? _dividers[div - 1]->fract : 0.f;
		const float hi = div + 1 < _dividers.size () ? _dividers[div + 1]->fract : 1.f;
		fraction = std::max (lo, std::min (hi, fraction));
	}
	_dividers[div]->fract = fraction;
	if (get_realized ()) {
		reallocate (get_allocation ());
	} else {
		/* not shown yet, but maybe laid out already: the next layout
		 * places the children anew, even at the same size */
		queue_resize ();
	}
}

float
Pane::get_divider (std::vector<float>::size_type div) const
{
	if (div >= _dividers.size ()) {
		// Marks an index without a divider, as real fractions are never negative.
		return -1;
	}
	return _dividers[div]->fract;
}

void
Pane::set_absolute_divider (std::vector<float>::size_type div, int mode, float size)
{
	if (div >= _dividers.size ()) {
		return;
	}
	// A negative size cancels absolute placement, and the divider goes back to its fraction.
	_dividers[div]->absolute_mode = size < 0 ? 0 : mode;
	_dividers[div]->absolute_size = size;
	if (get_realized ()) {
		reallocate (get_allocation ());
	} else {
		queue_resize ();
	}
}

void
Pane::set_drag_cursor (Gdk::Cursor c)
{
	_drag_cursor = c;
	_have_drag_cursor = true;
}

void
Pane::set_check_divider_position (bool yn)
{
	_check_divider_position = yn;
}

void
Pane::set_child_minsize (Gtk::Widget const& w, int m)
{
	for (auto& c : _children) {
		if (c.w == &w) {
			c.minsize = std::max (0, m);
		}
	}
	queue_resize ();
}

/* ---------------------------------------------------------------- TearOff */

TearOff::TearOff (Gtk::Widget& c, bool allow_resize)
	: _contents (c)
	, _own_window (Gtk::WINDOW_TOPLEVEL)
	, _visible (true)
	, _torn (false)
	, _can_be_torn_off (true)
	, _own_x (-1), _own_y (-1), _own_w (-1), _own_h (-1)
{
	Gtk::Arrow* arrow = Gtk::manage (new Gtk::Arrow (Gtk::ARROW_UP, Gtk::SHADOW_OUT));
	_tearoff_arrow.add (*arrow);
	_tearoff_arrow.set_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_tearoff_arrow.signal_button_release_event ().connect (sigc::mem_fun (*this, &TearOff::tearoff_click));
	_tearoff_arrow.set_tooltip_text ("Click to tear this into its own window");
	Gtk::Label* x = Gtk::manage (new Gtk::Label ("x"));
	_close_button.add (*x);
	_close_button.set_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_close_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &TearOff::close_click));
	_close_button.set_tooltip_text ("Click to hide");
	_button_box.pack_start (_close_button, false, false);
	_button_box.pack_start (_tearoff_arrow, false, false);
	pack_start (_contents, true, true);
	pack_start (_button_box, false, false);
	_own_window.set_resizable (allow_resize);
	_own_window.set_type_hint (Gdk::WINDOW_TYPE_HINT_UTILITY);
	// Closing the window is caught so that the contents return to the box; see window_delete().
	_own_window.signal_delete_event ().connect (sigc::mem_fun (*this, &TearOff::window_delete));
	show_all ();
}

TearOff::~TearOff ()
{
}

void
TearOff::set_visible (bool yn, bool force)
{
	// With force, the showing or hiding and its signal are repeated even if the state is
	// unchanged.
	if (yn == _visible && !force) {
		return;
	}
	_visible = yn;
	if (yn) {
		// While torn off, the contents live in the separate window, so that is what gets shown or
		// hidden instead of the box.
		if (_torn) {
			_own_window.show_all ();
		} else {
			show_all ();
		}
		Visible ();
	} else {
		if (_torn) {
			_own_window.hide ();
		} else {
			hide ();
		}
		Hidden ();
	}
}

void
TearOff::tear_it_off ()
{
	if (!_can_be_torn_off || _torn) {
		return;
	}
	// A widget can have only one parent, so it must leave the box before the window can take it.
	remove (_contents);
	_own_window.add (_contents);
	// Size and position start at -1, meaning not known yet; in that case the choice is left to the
	// toolkit and window manager.
	if (_own_w > 0 && _own_h > 0) {
		_own_window.resize (_own_w, _own_h);
	}
	if (_own_x >= 0 && _own_y >= 0) {
		_own_window.move (_own_x, _own_y);
	}
	_own_window.show_all ();
	hide ();
	_torn = true;
	Detach ();
}

void
TearOff::put_it_back ()
{
	if (!_torn) {
		return;
	}
	// Geometry is read while the window is still up, so that the next tear-off can reopen it in
	// the same place.
	_own_window.get_position (_own_x, _own_y);
	_own_window.get_size (_own_w, _own_h);
	_own_window.remove ();
	pack_start (_contents, true, true);
	// Packing appends the contents behind the button box; moving them to index 0 restores the
	// constructor's order.
	reorder_child (_contents, 0);
	_own_window.hide ();
	show_all ();
	_torn = false;
	Attach ();
}

void
TearOff::hide_visible ()
{
	if (_torn && _own_window.get_visible ()) {
		// Keeps the geometry but leaves _torn and _visible as they are and emits no signal, so
		// this is not the same as set_visible (false).
		_own_window.get_position (_own_x, _own_y);
		_own_window.get_size (_own_w, _own_h);
		_own_window.hide ();
	}
}

bool
TearOff::window_delete (GdkEventAny*)
{
	put_it_back ();
	// Returning true stops the toolkit from destroying the window, which is a member and is used
	// again.
	return true;
}

bool
TearOff::tearoff_click (GdkEventButton* ev)
{
	if (ev->button == 1) {
		tear_it_off ();
	}
	return true;
}

bool
TearOff::close_click (GdkEventButton* ev)
{
	if (ev->button == 1) {
		set_visible (false);
	}
	return true;
}

void
TearOff::add_state (XMLNode& node) const
{
	node.set_property ("tornoff", _torn);
	if (_own_w > 0) {
		node.set_property ("width", _own_w);
		node.set_property ("height", _own_h);
	}
	if (_own_x >= 0) {
		node.set_property ("xpos", _own_x);
		node.set_property ("ypos", _own_y);
	}
}

void
TearOff::set_state (XMLNode const& node)
{
	bool torn = false;
	// Without this property nothing is restored, not even the geometry.
	if (!node.get_property ("tornoff", torn)) {
		return;
	}
	// Read before the tear-off below, which applies these values to the window.
	node.get_property ("width", _own_w);
	node.get_property ("height", _own_h);
	node.get_property ("xpos", _own_x);
	node.get_property ("ypos", _own_y);
	if (torn) {
		tear_it_off ();
	} else {
		put_it_back ();
	}
}

/* ---------------------------------------------------------------- SearchBar */

SearchBar::SearchBar (std::string const& placeholder, bool icon_click_resets)
	: _placeholder (placeholder), _placeholder_shown (false), _setting (false)
{
	show_placeholder ();
	if (icon_click_resets) {
		/* the owner puts an icon into the field; clicking it clears the search */
		signal_icon_release ().connect ([this] (Gtk::EntryIconPosition, GdkEventButton const*) { reset (); });
	}
}

void
SearchBar::show_placeholder ()
{
	// While _setting is on, on_changed() ignores the edit, so the placeholder is never reported as
	// a search.
	_setting = true;
	set_text (_placeholder);
	_placeholder_shown = true;
	modify_text (Gtk::STATE_NORMAL, Gdk::Color ("gray50"));
	_setting = false;
}

std::string
SearchBar::search_string () const
{
	// The flag decides, not the text, so a user may search for the very words of the placeholder.
	return _placeholder_shown ? std::string () : std::string (get_text ());
}

void
SearchBar::reset ()
{
	// A focused field is left empty for typing; the placeholder returns only when there is no
	// focus. Either way the text change itself is silent, and one empty search string is emitted
	// at the end.
	if (has_focus ()) {
		_setting = true;
		set_text ("");
		_setting = false;
		_placeholder_shown = false;
	} else {
		show_placeholder ();
	}
	signal_search_string_updated (std::string ());
}

bool
SearchBar::on_focus_in_event (GdkEventFocus* ev)
{
	if (_placeholder_shown) {
		_setting = true;
		set_text ("");
		_setting = false;
		_placeholder_shown = false;
		unset_text (Gtk::STATE_NORMAL);
	}
	return Gtk::Entry::on_focus_in_event (ev);
}

bool
SearchBar::on_focus_out_event (GdkEventFocus* ev)
{
	// No signal is needed here, as emptying the field by editing already reported an empty search.
	if (get_text ().empty ()) {
		show_placeholder ();
	}
	return Gtk::Entry::on_focus_out_event (ev);
}

bool
SearchBar::on_key_press_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_Escape) {
		reset ();
		return true;
	}
	return Gtk::Entry::on_key_press_event (ev);
}

void
SearchBar::on_changed ()
{
	Gtk::Entry::on_changed ();
	if (_setting) {
		return;
	}
	// Text put in from outside without focus replaces the placeholder, so it counts as a real
	// search and gets the normal colour.
	if (_placeholder_shown) {
		_placeholder_shown = false;
		unset_text (Gtk::STATE_NORMAL);
	}
	signal_search_string_updated (search_string ());
}

void
SearchBar::on_activate ()
{
	Gtk::Entry::on_activate ();
	// Enter reports the search again even if the text has not changed.
	signal_search_string_updated (search_string ());
}

/* ---------------------------------------------------------------- AutoSpin */

AutoSpin::AutoSpin (Gtk::Adjustment& adj, double climb_rate, bool round_to_steps)
	: _adjustment (adj)
	, _climb_rate (climb_rate)
	, _step (0)
	, _round (round_to_steps)
	, _wrap (false)
	, _timer_calls (0)
	, _initial (adj.get_value ())
{
}

AutoSpin::~AutoSpin ()
{
	// The timer calls into this object, so it must not outlive it.
	_timer.disconnect ();
}

void
AutoSpin::set_bounds (double initial, double low, double upper, bool with_reset)
{
	// Limits are set before the value, because the adjustment clamps a new value to the limits it
	// has at that time.
	_adjustment.set_lower (low);
	_adjustment.set_upper (upper);
	_initial = initial;
	if (with_reset) {
		_adjustment.set_value (initial);
	}
}

// Returns true when a limit stopped the change, which ends the spinning. With limits 0 to 10,
// adding 2 to 9 gives 10 and true, or with wrapping 0 and false.
bool
AutoSpin::adjust_value (double increment)
{
	double v = _adjustment.get_value () + increment;
	const double lo = _adjustment.get_lower ();
	const double hi = _adjustment.get_upper ();
	bool done = false;
	if (v > hi) {
		v = _wrap ? lo : hi;
		done = !_wrap;
	} else if (v < lo) {
		v = _wrap ? hi : lo;
		done = !_wrap;
	}
	if (_round && _adjustment.get_step_increment () > 0) {
		const double s = _adjustment.get_step_increment ();
		// Rounds to multiples of the step counted from zero, not from the lower limit: with a step
		// of 0.5, 1.3 becomes 1.5.
		v = std::round (v / s) * s;
	}
	_adjustment.set_value (v);
	return done;
}

void
AutoSpin::start_spinning (bool decrement, bool use_page)
{
	_step = use_page ? _adjustment.get_page_increment () : _adjustment.get_step_increment ();
	if (decrement) {
		_step = -_step;
	}
	// The first step is taken at once, so a short click changes the value without waiting for the
	// timer.
	adjust_value (_step);
	_timer_calls = 0;
	// Drops a timer left from an earlier press, so that two cannot run together.
	_timer.disconnect ();
	_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &AutoSpin::timer), 250);
}

bool
AutoSpin::timer ()
{
	++_timer_calls;
	/* speed up after a while */
	if (_timer_calls == 4 && _climb_rate > 0) {
		_step *= 1.0 + _climb_rate;
	}
	if (adjust_value (_step)) {
		// Returning false removes the timer, as the limit has been reached.
		return false;
	}
	return true;
}

void
AutoSpin::stop_spinning ()
{
	_timer.disconnect ();
}

bool
AutoSpin::stop_spinning (GdkEventButton*)
{
	stop_spinning ();
	return false;
}

bool
AutoSpin::button_press (GdkEventButton* ev)
{
	// A double click also sends its ordinary presses, so the extra double and triple press events
	// are swallowed to avoid additional steps.
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	const bool page = (ev->state & GDK_SHIFT_MASK) != 0;
	switch (ev->button) {
	case 1:
		// Button 1 counts down and button 3 counts up; Shift makes either use the page increment.
		start_spinning (true, page);
		return true;
	case 3:
		start_spinning (false, page);
		return true;
	case 2:
		// The middle button jumps to the initial value, or with Control to the upper limit,
		// without starting the timer.
		_adjustment.set_value ((ev->state & GDK_CONTROL_MASK) ? _adjustment.get_upper () : _initial);
		return true;
	default:
		return false;
	}
}

bool
AutoSpin::scroll_event (GdkEventScroll* ev)
{
	// Each scroll event makes a single step and its result is ignored, as no timer has to be
	// stopped.
	const double s = (ev->state & GDK_SHIFT_MASK) ? _adjustment.get_page_increment () : _adjustment.get_step_increment ();
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		adjust_value (s);
		return true;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		adjust_value (-s);
		return true;
	default:
		return false;
	}
}

/* ---------------------------------------------------------------- ClickBox */

ClickBox::ClickBox (Gtk::Adjustment* adj, std::string const& name, bool round_to_steps)
	: AutoSpin (*adj, 0, round_to_steps)
{
	set_name (name);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
	// The text follows the adjustment itself, so changes made elsewhere show up as well as those
	// from clicks.
	get_adjustment ().signal_value_changed ().connect (sigc::mem_fun (*this, &ClickBox::set_label));
	set_label ();
}

ClickBox::~ClickBox ()
{
}

void
ClickBox::set_printer (sigc::slot<bool, char*, size_t, Gtk::Adjustment&> p)
{
	_printer = p;
	set_label ();
}

void
ClickBox::set_label ()
{
	char buf[64];
	// The number is printed plainly when there is no printer or it returns false. A printer that
	// returns true must have left a terminated string within the given size.
	if (!_printer || !_printer (buf, sizeof (buf), get_adjustment ())) {
		snprintf (buf, sizeof (buf), "%g", get_adjustment ().get_value ());
	}
	_text = buf;
	if (!_layout) {
		_layout = Pango::Layout::create (get_pango_context ());
	}
	_layout->set_text (_text);
	// New text may need a different width, so a new layout is asked for as well as a redraw.
	queue_resize ();
	set_dirty ();
}

void
ClickBox::on_size_request (Gtk::Requisition* req)
{
	int w = 0, h = 0;
	if (_layout) {
		_layout->get_pixel_size (w, h);
	}
	// Leaves a margin around the text, which render() centres: text of 30 by 12 asks for 38 by 16,
	// giving 4 pixels at each side and 2 above and below.
	req->width = w + 8;
	req->height = h + 4;
}

void
ClickBox::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (!_layout) {
		return;
	}
	int w, h;
	_layout->get_pixel_size (w, h);
	Gdk::Color fg = get_style ()->get_fg (Gtk::STATE_NORMAL);
	cr->set_source_rgb (fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
	cr->move_to ((get_width () - w) / 2, (get_height () - h) / 2);
	_layout->show_in_cairo_context (cr);
}

bool
ClickBox::on_button_press_event (GdkEventButton* ev)
{
	return button_press (ev);
}

bool
ClickBox::on_button_release_event (GdkEventButton* ev)
{
	return AutoSpin::stop_spinning (ev);
}

bool
ClickBox::on_scroll_event (GdkEventScroll* ev)
{
	return scroll_event (ev);
}

} // namespace VelmorWidgets
