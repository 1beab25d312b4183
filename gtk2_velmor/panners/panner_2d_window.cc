/*
 * Ties a large circle, a bypass button and a width spinner to one panner shell, in both
 * directions. The user's edits go out through `bypass_toggled` and `width_changed`; engine changes
 * come back on the GUI loop through `set_bypassed` and `set_width`. Both directions compare before
 * they write, which stops a change from echoing between widget and engine. The panner and pannable
 * are fetched from the shell at each use and not stored, as the shell can be given others while
 * the window is open.
 */
#include "panners/panner_2d_window.h"

#include <cmath>

#include <gtkmm/label.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "utils/utils.h"

using namespace VELMOR;

Panner2dWindow::Panner2dWindow (std::shared_ptr<PannerShell> p, int h, uint32_t inputs)
	: VelmorWindow (_("Panner (2D)"))
	, _shell (p)
	, widget (p, h)
	, bypass_button (_("Bypass"))
	, width_adjustment (0, -100, 100, 1, 5, 0)
	, width_spinner (width_adjustment, 0, 0)
{
	widget.set_name ("MixerPanZone");
	set_title (_("Panner"));
	widget.set_size_request (h, h);

	bypass_button.signal_toggled ().connect (sigc::mem_fun (*this, &Panner2dWindow::bypass_toggled));
	width_spinner.signal_changed ().connect (sigc::mem_fun (*this, &Panner2dWindow::width_changed));
	if (_shell) {
		_shell->Changed.connect (connections, ZELT::invalidator (*this), [this] () { set_bypassed (); }, gui_loop ());
		_shell->PannableChanged.connect (connections, ZELT::invalidator (*this), [this] () { pannable_handler (); }, gui_loop ());
		// The width control gets a connection list of its own, so that `pannable_handler` can drop
		// it without losing the two shell connections above.
		if (std::shared_ptr<Pannable> pa = _shell->pannable ()) {
			pa->pan_width_control->Changed.connect (panvalue_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { set_width (); }, gui_loop ());
		}
	}

	button_box.set_spacing (6);
	button_box.pack_start (bypass_button, false, false);
	left_side.set_spacing (6);
	left_side.pack_start (button_box, false, false);
	// The managed label is deleted by its container. Without a shell there is no parameter to
	// describe, so its text is empty.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_shell ? _shell->describe_parameter (Noktal::Parameter (PanWidthAutomation)) : std::string (), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
	spinner_box.pack_start (*l, false, false);
	spinner_box.pack_start (width_spinner, false, false);
	left_side.pack_start (spinner_box, false, false);
	hpacker.set_spacing (6);
	hpacker.set_border_width (12);
	hpacker.pack_start (widget, false, false);
	hpacker.pack_start (left_side, false, false);
	l->show ();
	bypass_button.show ();
	width_spinner.show ();
	button_box.show ();
	spinner_box.show ();
	left_side.show ();
	hpacker.show ();
	add (hpacker);

	// The signals report only later changes, so the present state is shown by hand. The button and
	// spinner handlers are already connected and may run from here; they find equal values and
	// write nothing back.
	reset (inputs);
	set_width ();
	set_bypassed ();
	widget.show ();
}

void
Panner2dWindow::reset (uint32_t n_inputs)
{
	widget.reset (n_inputs);
}

void
Panner2dWindow::set_sensitive (bool yn)
{
	// The circle keeps its own flag for drawing. The explicit `Gtk::Window::` picks the base
	// method; a plain call would recurse into this one.
	widget.set_sensitive (yn);
	Gtk::Window::set_sensitive (yn);
}

void
Panner2dWindow::bypass_toggled ()
{
	// `toggled` also fires when `set_bypassed` moves the button; the values then agree and the
	// shell is left alone.
	if (_shell && bypass_button.get_active () != _shell->bypassed ()) {
		_shell->set_bypassed (bypass_button.get_active ());
	}
}

void
Panner2dWindow::set_bypassed ()
{
	if (!_shell) {
		return;
	}
	if (bypass_button.get_active () != _shell->bypassed ()) {
		bypass_button.set_active (_shell->bypassed ());
	}
	std::shared_ptr<Panner> p = _shell->panner ();
	// The width row is usable only while there is a panner and it lists the width among its
	// automatable parameters.
	spinner_box.set_sensitive (p && p->what_can_be_automated ().count (Noktal::Parameter (PanWidthAutomation)) > 0);
}

void
Panner2dWindow::width_changed ()
{
	std::shared_ptr<Panner> p = _shell ? _shell->panner () : std::shared_ptr<Panner> ();
	if (!p || !p->pannable ()) {
		return;
	}
	// The control holds a fraction and the spinner a percentage, so -50 becomes -0.5. Both are
	// narrowed to float before the comparison, or rounding in double could make equal widths look
	// different.
	const float w = p->pannable ()->pan_width_control->get_value ();
	const float s = width_spinner.get_value () * 0.01;
	if (s == w) {
		return;
	}
	p->set_width (s);
}

void
Panner2dWindow::set_width ()
{
	std::shared_ptr<Pannable> pa = _shell ? _shell->pannable () : std::shared_ptr<Pannable> ();
	if (!pa) {
		return;
	}
	// The reverse conversion: a control at 0.5 shows as 50. The spinner's value is narrowed to
	// float to match `x`.
	const float x = pa->pan_width_control->get_value () * 100.0;
	if (x != (float) width_spinner.get_value ()) {
		width_spinner.set_value (x);
	}
}

void
Panner2dWindow::pannable_handler ()
{
	// The old control is dropped first, so that its changes no longer move the spinner. The new
	// control may already hold another width without signalling it, hence the `set_width` at the
	// end.
	panvalue_connections.drop_connections ();
	if (std::shared_ptr<Pannable> pa = _shell ? _shell->pannable () : std::shared_ptr<Pannable> ()) {
		pa->pan_width_control->Changed.connect (panvalue_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { set_width (); }, gui_loop ());
	}
	set_width ();
}

bool
Panner2dWindow::on_key_press_event (GdkEventKey* ev)
{
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
Panner2dWindow::on_key_release_event (GdkEventKey*)
{
	return true;
}
