/*
 * Ties a fader to a ZELT::Controllable and lets a double click swap the fader for a number entry.
 * Dragging moves the Gtk::Adjustment, adjustment_changed () passes the value to the control, and a
 * change of the control comes back through controllable_changed (), with _updating breaking the
 * circle. This two-way link exists only when the slider made its own adjustment. BarController
 * holds one slider and shows either it or its spin button: SpinRequested puts the entry in,
 * SpinDone brings the bar back.
 */
#include "widgets/slider_controller.h"

#include <cmath>
#include <cstdio>

#include <glibmm/main.h>

#include "zelt/controllable.h"
#include "zelt/event_loop.h"

namespace VelmorWidgets {

// The adjustment stays the caller's. _own_adjustment is null here, which turns off the link in
// both directions: the control is handed to the binding proxy alone, and moving the slider changes
// only the adjustment.
SliderController::SliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable> c, int orientation, int span, int girth)
	: VelmorFader (*adj, orientation, span, girth)
	, _own_adjustment (nullptr)
	, _binding_proxy (c)
	, _spin_adjustment (0, 0, 1, 0.01, 0.1)
	, _spin (_spin_adjustment, 0, 2)
	, _updating (false)
{
	init ();
}

static Gtk::Adjustment*
interface_adjustment ()
{
	return new Gtk::Adjustment (0, 0, 1, 0.01, 0.1, 0);
}

// The base is constructed before the members, so the new adjustment can be read back from it
// through get_adjustment (). The slider owns it and deletes it in the destructor.
SliderController::SliderController (std::shared_ptr<ZELT::Controllable> c, int orientation, int span, int girth)
	: VelmorFader (*interface_adjustment (), orientation, span, girth)
	, _own_adjustment (&get_adjustment ())
	, _binding_proxy (c)
	, _spin_adjustment (0, 0, 1, 0.01, 0.1)
	, _spin (_spin_adjustment, 0, 2)
	, _updating (false)
{
	init ();
	set_controllable (c);
}

SliderController::~SliderController ()
{
	// The watch goes first, so that no change of the control can reach controllable_changed ()
	// once the adjustment is deleted.
	_watch.disconnect ();
	_adj_connection.disconnect ();
	delete _own_adjustment;
}

void
SliderController::init ()
{
	_spin.set_name ("SliderControllerValue");
	_spin.set_numeric (true);
	_spin.signal_activate ().connect (sigc::mem_fun (*this, &SliderController::spin_activated));
	_spin.signal_focus_out_event ().connect (sigc::mem_fun (*this, &SliderController::spin_focus_out));
}

void
SliderController::set_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// The proxy takes the control in every case, also a null one, which unbinds it. The old watch
	// is dropped before the early return, so a replaced control no longer moves this slider.
	_binding_proxy.set_controllable (c);
	_watch.disconnect ();
	if (!c || !_own_adjustment) {
		return;
	}
	c->Changed.connect (_watch, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { controllable_changed (); },
	                    ZELT::EventLoop::get_event_loop_for_thread ());
	// Takes over the control's present value now instead of waiting for its next change.
	controllable_changed ();
}

void
SliderController::controllable_changed ()
{
	std::shared_ptr<ZELT::Controllable> c = _binding_proxy.get_controllable ();
	if (!c || !_own_adjustment) {
		return;
	}
	// set_value () makes the adjustment report a change. While the flag is up, adjustment_changed
	// () does not write the value back to the control it just came from.
	_updating = true;
	_own_adjustment->set_value (c->get_interface (false));
	_updating = false;
	set_dirty ();
}

void
SliderController::adjustment_changed ()
{
	VelmorFader::adjustment_changed ();
	if (_updating || !_own_adjustment) {
		return;
	}
	if (std::shared_ptr<ZELT::Controllable> c = _binding_proxy.get_controllable ()) {
		c->set_interface ((float) _own_adjustment->get_value (), false, ZELT::Controllable::UseGroup);
	}
}

bool
SliderController::on_button_press_event (GdkEventButton* ev)
{
	// The binding proxy sees each press first; a press it takes starts neither a drag nor the
	// entry.
	if (_binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1 && !(_tweaks & DoubleClickReset)) {
		/* the second press of the double click began a drag that holds the
		 * pointer: let it go before the entry takes the fader's place, or
		 * every later event (keys, wheel, the release) goes to the fader
		 * that is no longer shown and the entry takes nothing */
		end_drag (ev->state);
		/* type a value: the entry edits the adjustment's value */
		Gtk::Adjustment& a = get_adjustment ();
		// The limits go in before the value, because an adjustment clamps its value to the limits
		// it has at that moment. The page size is taken off the top: with upper 10 and page size 1
		// the entry accepts at most 9.
		_spin_adjustment.set_lower (a.get_lower ());
		_spin_adjustment.set_upper (a.get_upper () - a.get_page_size ());
		_spin_adjustment.set_step_increment (a.get_step_increment ());
		_spin_adjustment.set_page_increment (a.get_page_increment ());
		_spin_adjustment.set_value (a.get_value ());
		SpinRequested ();
		return true;
	}
	return VelmorFader::on_button_press_event (ev);
}

void
SliderController::spin_activated ()
{
	// Parses the typed text into _spin_adjustment first; without this the value read next could
	// still be the one from before typing.
	_spin.update ();
	get_adjustment ().set_value (_spin_adjustment.get_value ());
	SpinDone ();
}

bool
SliderController::spin_focus_out (GdkEventFocus*)
{
	// Without a parent the entry has already been taken out of its container, and there is nothing
	// to commit. Returning false lets the entry's own focus handling run as well.
	if (_spin.get_parent ()) {
		spin_activated ();
	}
	return false;
}

HSliderController::HSliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable> c, int fader_length, int fader_girth)
	: SliderController (adj, c, VelmorFader::HORIZ, fader_length, fader_girth)
{
}

HSliderController::HSliderController (std::shared_ptr<ZELT::Controllable> c, int fader_length, int fader_girth)
	: SliderController (c, VelmorFader::HORIZ, fader_length, fader_girth)
{
}

VSliderController::VSliderController (Gtk::Adjustment* adj, std::shared_ptr<ZELT::Controllable> c, int fader_length, int fader_girth)
	: SliderController (adj, c, VelmorFader::VERT, fader_length, fader_girth)
{
}

VSliderController::VSliderController (std::shared_ptr<ZELT::Controllable> c, int fader_length, int fader_girth)
	: SliderController (c, VelmorFader::VERT, fader_length, fader_girth)
{
}

/* ---------------------------------------------------------------- BarController */

BarController::BarController (Gtk::Adjustment& adj, std::shared_ptr<ZELT::Controllable> c)
	: Gtk::Alignment (0.5, 0.5, 1.0, 1.0)
	, _slider (&adj, c, 60, 16)
	, _showing_spinner (false)
{
	add (_slider);
	_slider.SpinRequested.connect (sigc::mem_fun (*this, &BarController::switch_to_spinner));
	// SpinDone is emitted from inside a signal handler of the entry, so the entry is swapped out
	// only when the main loop is idle. Enter followed by a loss of focus can queue this twice;
	// switch_to_bar () ignores the second call.
	_slider.SpinDone.connect ([this] { Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &BarController::switch_to_bar)); });
	_slider.show ();
	_slider.StartGesture.connect ([this] (int s) { StartGesture (s); });
	_slider.StopGesture.connect ([this] (int s) { StopGesture (s); });
	_slider.OnExpose.connect (sigc::mem_fun (*this, &BarController::before_expose));
	_slider.set_name (get_name ());
}

BarController::~BarController ()
{
}

std::string
BarController::get_label (double& xpos)
{
	xpos = 0.5;
	char buf[64];
	// The precision follows the entry: with 2 digits a value of 0.5 reads "0.50".
	snprintf (buf, sizeof (buf), "%.*f", _slider.get_spin_button ().get_digits (), _slider.get_adjustment ().get_value ());
	return buf;
}

void
BarController::before_expose ()
{
	double xpos = 0.5;
	std::string l = get_label (xpos);
	// Runs at each expose, so the slider's text is touched only when the label differs.
	if (l != _slider.get_text ()) {
		_slider.set_text (l, xpos == 0.5, false);
	}
}

void
BarController::switch_to_spinner ()
{
	if (_showing_spinner) {
		return;
	}
	_showing_spinner = true;
	// remove () only takes the child out; the slider is a member and lives on. The entry must be
	// in place and shown before it can take the focus.
	remove ();
	add (_slider.get_spin_button ());
	_slider.get_spin_button ().show ();
	_slider.get_spin_button ().grab_focus ();
}

void
BarController::switch_to_bar ()
{
	if (!_showing_spinner) {
		return;
	}
	_showing_spinner = false;
	remove ();
	add (_slider);
	_slider.show ();
	refresh_label ();
}

void
BarController::refresh_label ()
{
	before_expose ();
	_slider.set_dirty ();
}

void
BarController::on_size_request (Gtk::Requisition* req)
{
	Gtk::Alignment::on_size_request (req);
}

} // namespace VelmorWidgets
