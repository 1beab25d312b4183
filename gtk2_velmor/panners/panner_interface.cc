/*
 * Handles the pointer, keys, focus, tooltip and editor for the panner widgets derived from it,
 * which supply values and drawing through virtual methods. A derived constructor has to call
 * `follow_pannable` before any input arrives, because the wheel and arrow handlers use
 * `_position_control` unchecked. Input only sets the control; its `Changed` signal then comes back
 * through `watch` to `value_change`, which renews the tooltip and queues the redraw. A derived
 * destructor calls `stop_following` first.
 */
#include "panners/panner_interface.h"

#include <cmath>

#include <gdk/gdkkeysyms.h>

#include "zelt/controllable.h"
#include "zelt/i18n.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "panners/panner_editor.h"

using Zedor2ezu::Keyboard;

// The shell must not be null, as the initialiser list already asks it for its panner. The virtual
// `take_controls` cannot be called from here, since the derived part does not exist yet.
PannerInterface::PannerInterface (std::shared_ptr<VELMOR::PannerShell> shell)
	: _panner_shell (shell)
	, _panner (shell->panner ())
	, _tooltip (this)
	, _send_mode (false)
	, _sensitive (true)
	, _editor (nullptr)
{
	set_can_focus (true);
	// A drawing area receives pointer and key events only if it asks for them, and keys only if it
	// can also take the focus.
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK
	            | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);

	_panner_shell->Changed.connect (_shell_connections, ZELT::invalidator (*this), [this] () { bypass_handler (); }, gui_loop ());
	_color_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &PannerInterface::color_handler));
}

PannerInterface::~PannerInterface ()
{
	_color_connection.disconnect ();
	delete _editor;
	/* the editor (if the user keeps one) and other listeners let go of us now */
	drop_references ();
}

bool
PannerInterface::ends_with (std::string const& s, std::string const& tail)
{
	// The size test comes first because the unsigned subtraction would wrap for a tail longer than
	// `s`. For "a/mono" and "mono" the comparison starts at 6 - 4 = 2.
	return s.size () >= tail.size () && s.compare (s.size () - tail.size (), tail.size (), tail) == 0;
}

bool
PannerInterface::bypassed () const
{
	return _panner_shell->bypassed ();
}

void
PannerInterface::start_drag ()
{
	_drag_active = true;
	_tooltip.target_start_drag ();
}

void
PannerInterface::end_drag ()
{
	_drag_active = false;
	_tooltip.target_stop_drag ();
	// Travel left over from this drag would otherwise count towards leaving a detent in the next
	// one.
	_detent_travel = 0;
	_in_detent = false;
}

double
PannerInterface::step_for (guint state)
{
	// From 0 to 1 takes 36 coarse or 180 fine steps, so five fine steps make a coarse one.
	return Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::PrimaryModifier) ? 1.0 / 180.0 : 1.0 / 36.0;
}

bool
PannerInterface::linked () const
{
	return _panner_shell->is_send () && _panner_shell->is_linked_to_route ();
}

void
PannerInterface::bypass_handler ()
{
	/* bypassing changes what the tooltip says as well as the drawing */
	set_tooltip ();
	queue_draw ();
}

void
PannerInterface::color_handler ()
{
	reload_colors ();
	queue_draw ();
}

bool
PannerInterface::on_enter_notify_event (GdkEventCrossing*)
{
	grab_focus ();
	Keyboard::magic_widget_grab_focus ();
	std::weak_ptr<ZELT::Controllable> c = get_controllable ();
	if (c.lock ()) {
		ZELT::Controllable::GUIFocusChanged (c);
	}
	return false;
}

bool
PannerInterface::on_leave_notify_event (GdkEventCrossing*)
{
	Keyboard::magic_widget_drop_focus ();
	if (get_controllable ().lock ()) {
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> ());
	}
	return false;
}

bool
PannerInterface::on_key_release_event (GdkEventKey*)
{
	return false;
}

bool
PannerInterface::on_button_press_event (GdkEventButton* ev)
{
	if (Keyboard::is_edit_event (ev)) {
		edit ();
		return true;
	}
	return false;
}

bool
PannerInterface::on_button_release_event (GdkEventButton* ev)
{
	// The press of an edit click opened the editor and began no drag, so its release must not
	// reach `gesture_ended`.
	if (Keyboard::is_edit_event (ev)) {
		return true;
	}
	if (ev->button != 1 || bypassed ()) {
		return false;
	}
	end_drag ();
	bool const reset = Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier);
	gesture_ended (reset);
	if (reset) {
		_panner->reset ();
	}
	return true;
}

std::weak_ptr<ZELT::Controllable>
PannerInterface::get_controllable ()
{
	return _position_binding.get_controllable ();
}

void
PannerInterface::follow_pannable ()
{
	// The controls come before the tooltip, whose text is made from their values. When the
	// pannable changes, the old connections go first, or the former controls would still redraw
	// the widget.
	take_controls ();
	set_tooltip ();
	_panner_shell->PannableChanged.connect (_shell_connections, ZELT::invalidator (*this),
	                                        [this] () {
		                                        _control_connections.drop_connections ();
		                                        take_controls ();
		                                        queue_draw ();
	                                        },
	                                        gui_loop ());
}

void
PannerInterface::stop_following ()
{
	// Once the derived destructor has finished, a late change would reach `tooltip_text` when it
	// is pure virtual again, which ends the program.
	_shell_connections.drop_connections ();
	_control_connections.drop_connections ();
}

void
PannerInterface::take_position_control ()
{
	_position_control = _panner->pannable ()->pan_azimuth_control;
	_position_binding.set_controllable (_position_control);
	watch (_position_control);
}

void
PannerInterface::watch (std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	c->Changed.connect (_control_connections, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { value_change (); }, gui_loop ());
}

bool
PannerInterface::drag_continues ()
{
	// Bypass can be switched on in mid-drag. Clearing the flag keeps the drag from resuming by
	// itself when bypass is lifted.
	if (bypassed ()) {
		_drag_active = false;
		return false;
	}
	return _drag_active;
}

bool
PannerInterface::on_scroll_event (GdkEventScroll* ev)
{
	if (bypassed ()) {
		return false;
	}
	double const step = step_for (ev->state);
	double const p = _position_control->get_value ();
	// Up lowers the position and down raises it; sideways turns are left to the derived widget.
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		_position_control->set_value (p - step, ZELT::Controllable::NoGroup);
		break;
	case GDK_SCROLL_DOWN:
		_position_control->set_value (p + step, ZELT::Controllable::NoGroup);
		break;
	case GDK_SCROLL_LEFT:
	case GDK_SCROLL_RIGHT:
		scroll_sideways (ev->direction == GDK_SCROLL_LEFT, step);
		break;
	default:
		break;
	}
	return true;
}

bool
PannerInterface::on_key_press_event (GdkEventKey* ev)
{
	if (bypassed ()) {
		return false;
	}
	double const step = step_for (ev->state);
	double const p = _position_control->get_value ();
	switch (ev->keyval) {
	case GDK_KEY_Left:
		_position_control->set_value (p - step, ZELT::Controllable::NoGroup);
		return true;
	case GDK_KEY_Right:
		_position_control->set_value (p + step, ZELT::Controllable::NoGroup);
		return true;
	default:
		// The derived widget's answer is returned as it is, so a key it does not take goes on to
		// other handlers.
		return key_pressed (ev, step);
	}
}

void
PannerInterface::set_tooltip ()
{
	_tooltip.set_tip (bypassed () ? std::string (_("bypassed")) : tooltip_text ());
}

int
PannerInterface::third_of (double x) const
{
	int const t1 = get_width () / 3;
	// Multiplying before dividing keeps the split even: a width of 101 gives 33 and 67, where
	// twice 33 would give 66. A point on a boundary belongs to the third on its left.
	int const t2 = 2 * get_width () / 3;
	return x <= t1 ? 0 : (x <= t2 ? 1 : 2);
}

PannerInterface::Drawing
PannerInterface::begin_drawing ()
{
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_attributes (value_font_attributes ());
	// The widget must be realised, as `get_window` is null before that; call this from an expose.
	return Drawing { get_window ()->create_cairo_context (), layout, get_width (), get_height (),
		             UIConfiguration::instance ().get_ui_scale () };
}

void
PannerInterface::draw_label (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Pango::Layout> const& layout,
                             char const* text, double centre, int top, int box, uint32_t colour)
{
	layout->set_text (ZELT::sgettext (text));
	int tw, th;
	layout->get_pixel_size (tw, th);
	// The text is centred vertically on `top + box`: with top 10, box 12 and a height of 14 it
	// starts at 15 and ends at 29, around 22. `rint` puts its left edge on a whole pixel.
	cr->move_to (rint (centre - tw / 2), top + box - th / 2);
	Zedor2ezu::set_source_rgba (cr, colour);
	layout->show_in_cairo_context (cr);
}

void
PannerInterface::draw_position_arrow (Cairo::RefPtr<Cairo::Context> const& cr, double x, int top, int arrow, double tip,
                                      uint32_t outline, uint32_t fill)
{
	cr->set_line_width (2);
	// With x 50, top 20, arrow 10 and tip 5 the path runs (55,10), (55,20), (50,25), (45,20),
	// (45,10) and closes. The stroke keeps the path for the fill, which then covers the inner half
	// of the outline.
	cr->move_to (x + arrow / 2, top - arrow);
	cr->rel_line_to (0, arrow);
	cr->line_to (x, top + tip);
	cr->line_to (x - arrow / 2, top);
	cr->rel_line_to (0, -arrow);
	cr->close_path ();
	Zedor2ezu::set_source_rgba (cr, outline);
	cr->stroke_preserve ();
	Zedor2ezu::set_source_rgba (cr, fill);
	cr->fill ();
}

void
PannerInterface::edit ()
{
	// Deleting null does nothing, so the first edit needs no test.
	delete _editor;
	_editor = editor ();
	_editor->show ();
}

void
PannerInterface::end_edit ()
{
	delete _editor;
	// Left set, the pointer would be deleted again by the next `edit` or by the destructor.
	_editor = nullptr;
}

void
PannerInterface::value_change ()
{
	set_tooltip ();
	queue_draw ();
}

void
PannerInterface::set_sensitive (bool yn)
{
	if (yn == _sensitive) {
		return;
	}
	_sensitive = yn;
	// An editor left open could still change a panner that is shown as insensitive.
	if (!yn) {
		end_edit ();
	}
	queue_draw ();
}

void
PannerInterface::set_send_drawing_mode (bool yn)
{
	if (yn != _send_mode) {
		_send_mode = yn;
		queue_draw ();
	}
}

Pango::AttrList&
PannerInterface::value_font_attributes ()
{
	// Built on the first call and shared by the widgets from then on, so the font name is read
	// just once.
	static Pango::AttrList attrs = [] () {
		Pango::AttrList a;
		Pango::FontDescription font = VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_small_bold_monospace_font_name ());
		Pango::Attribute fa = Pango::Attribute::create_attr_font_desc (font);
		a.insert (fa);
		return a;
	}();
	return attrs;
}
