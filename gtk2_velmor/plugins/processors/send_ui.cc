/*
 * Builds the editing panels of an external send and of a return, and the windows around them. Each
 * panel's constructor turns on metering for its processor, listens for port changes on the GUI
 * loop and joins the super-rapid timer; its destructor undoes these, timer first. A change of the
 * port configuration sets the meters up again, and the timer ticks move them. The send's panel
 * also works the polarity button itself: the press opens a touch on the control, and the release
 * sets the value and closes the touch.
 */
#include "plugins/processors/send_ui.h"

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"

#include "velmor/session/session.h"

#include "widgets/binding_proxy.h"
#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "routing/io_selector.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "routing/io_selector_window.h"
#include "strips/meters/gain_meter.h"

using namespace VELMOR;

SendUI::SendUI (Gtk::Window* parent, Session* s, std::shared_ptr<Send> send)
	: Gtk::HBox (false, 0)
	, _send (send)
	, _session (s)
	, _gain_meter (Gtk::manage (new GainMeter (s, 250)))
	, _panner (s)
	, _column (false, 4)
	, _invert_button (VelmorWidgets::VelmorButton::default_elements, true)
	, _io_selector (Gtk::manage (new IOSelector (parent, s, send->output ())))
{
	/* the send's own panner, drawn as a send's (with its link to the route's panner) */
	_panner.set_width (Wide);
	_panner.set_send_drawing_mode (true);
	_panner.set_available_panners (PannerUI::available_panners (_send->pans_required (), _send->pan_outs ()));
	_panner.set_panner (_send->panner_shell (), _send->panner ());

	_send->set_metering (true);
	_send->output ()->changed.connect (_io_change_connection, ZELT::invalidator (*this), [this] (IOChange c, void*) { outs_changed (c); }, gui_loop ());
	_gain_meter->setup_meters ();
	_gain_meter->set_fader_name ("SendUIFader");
	// No Stripable is passed: the fader and meter work on the send's own amp, gain control and
	// meter.
	_gain_meter->set_controls (std::shared_ptr<Stripable> (), _send->meter (), _send->amp (), _send->gain_control ());

	/* the polarity of everything the send delivers */
	_invert_button.set_text ("Ø");
	_invert_button.set_controllable (_send->polarity_control ());
	// The two handlers below change the control; if the button did so too, one click would flip
	// the polarity twice.
	_invert_button.set_click_sets_controllable (false);
	_invert_button.watch ();
	_invert_button.set_name ("invert button");
	// Connected ahead of the default handler (false), so a handler that returns true keeps the
	// event from the button's own.
	_invert_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &SendUI::invert_press), false);
	_invert_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &SendUI::invert_release), false);
	VelmorWidgets::set_tooltip (_invert_button, _("Click to invert polarity of all send channels"));

	set_name ("SendUIFrame");
	_column.set_border_width (4);
	_column.pack_start (*_gain_meter, false, false);
	_column.pack_start (_invert_button, false, false);
	_column.pack_start (_panner, false, false);
	pack_start (_column, false, false);
	pack_start (*_io_selector, true, true);
	_io_selector->show ();
	_column.show_all ();
	_meter_timer_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &SendUI::fast_update));
}

SendUI::~SendUI ()
{
	// No tick or port change may reach a half destroyed panel, so both connections end before
	// anything else.
	_meter_timer_connection.disconnect ();
	_io_change_connection.disconnect ();
	_send->set_metering (false);
}

void
SendUI::outs_changed (IOChange c)
{
	// The type is a set of flags; a change without the configuration flag needs no new panner or
	// meter layout.
	if (!(c.type & IOChange::ConfigurationChanged)) {
		return;
	}
	uint32_t const in = _send->pans_required ();
	uint32_t const out = _send->pan_outs ();
	// A panner already shown is kept; one is fetched only when the panel has none so far.
	if (!_panner.get_panner ()) {
		_panner.set_panner (_send->panner_shell (), _send->panner ());
	}
	_panner.set_available_panners (PannerUI::available_panners (in, out));
	_panner.setup_pan ();
	_panner.show_all ();
	_gain_meter->setup_meters ();
}

bool
SendUI::invert_press (GdkEventButton* ev)
{
	if (VelmorWidgets::BindingProxy::is_bind_action (ev)) {
		return false;
	}
	// A double click sends a further press event without a release of its own; starting a touch on
	// it would open two touches for one stop.
	if (ev->button == 1 && ev->type != GDK_2BUTTON_PRESS && ev->type != GDK_3BUTTON_PRESS) {
		_send->polarity_control ()->start_touch (Temporal::timepos_t (_session->audible_sample ()));
	}
	return true;
}

bool
SendUI::invert_release (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return true;
	}
	std::shared_ptr<AutomationControl> c = _send->polarity_control ();
	// The button still shows the state before the click: active gives 0, inactive gives 1.
	c->set_value (_invert_button.get_active () ? 0 : 1, ZELT::Controllable::NoGroup);
	c->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	return true;
}

void
SendUI::fast_update ()
{
	// An unmapped panel skips its meter work, yet the timer keeps running for when it is shown
	// again.
	if (get_mapped () && Config->get_meter_falloff () > 0.f) {
		_gain_meter->update_meters ();
	}
}

SendUIWindow::SendUIWindow (Gtk::Window& parent, Session* s, std::shared_ptr<Send> send)
	: VelmorWindow (parent, ZELT::string_compose (_("Send: %1"), send->name ()))
	, _ui (this, s, send)
{
	set_name ("SendUIWindow");
	add (_ui);
	// The panel's constructor has shown its children, so showing the panel itself is enough.
	_ui.show ();
}

SendUIWindow::SendUIWindow (Session* s, std::shared_ptr<Send> send)
	: VelmorWindow (ZELT::string_compose (_("Send: %1"), send->name ()))
	, _ui (this, s, send)
{
	set_name ("SendUIWindow");
	add (_ui);
	_ui.show ();
}

// _io_selector is declared, and so initialized, before _return; its initializer must use r because
// _return is not set yet.
ReturnUI::ReturnUI (Gtk::Window* parent, std::shared_ptr<Return> r, Session* s)
	: Gtk::HBox (false, 0)
	/* the ports a return brings in are its input's: it has no output of its own */
	, _io_selector (Gtk::manage (new IOSelector (parent, s, r->input ())))
	, _return (r)
	, _session (s)
	, _gain_meter (Gtk::manage (new GainMeter (s, 250)))
	, _column (false, 5)
{
	_gain_meter->set_controls (std::shared_ptr<Stripable> (), _return->meter (), _return->amp (), _return->gain_control ());
	_inner.pack_start (*_gain_meter, true, true);
	set_name ("ReturnUIFrame");
	_column.set_border_width (5);
	_column.pack_start (_inner, false, false);
	pack_start (_column, false, false);
	pack_start (*_io_selector, true, true);
	show_all ();

	_return->set_metering (true);
	_return->input ()->changed.connect (_io_change_connection, ZELT::invalidator (*this), [this] (IOChange c, void*) { ins_changed (c); }, gui_loop ());
	_gain_meter->setup_meters ();
	_gain_meter->set_fader_name ("ReturnUIFader");
	_meter_timer_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &ReturnUI::fast_update));
}

ReturnUI::~ReturnUI ()
{
	_meter_timer_connection.disconnect ();
	_io_change_connection.disconnect ();
	_return->set_metering (false);
}

void
ReturnUI::ins_changed (IOChange c)
{
	if (c.type & IOChange::ConfigurationChanged) {
		_gain_meter->setup_meters ();
	}
}

void
ReturnUI::fast_update ()
{
	/* (also while the panel is not on the screen) */
	if (Config->get_meter_falloff () > 0.f) {
		_gain_meter->update_meters ();
	}
}

ReturnUIWindow::ReturnUIWindow (std::shared_ptr<Return> r, Session* s)
	: VelmorWindow (_("Return ") + r->name ())
	, _ui (new ReturnUI (this, r, s))
{
	_hpacker.pack_start (*_ui, true, true);
	add (_hpacker);
	set_name ("ReturnUIWindow");
	_hpacker.show_all ();
}

ReturnUIWindow::~ReturnUIWindow ()
{
	// The panel is taken out of the box before it is deleted; _hpacker outlives this body and must
	// not keep a deleted child.
	_hpacker.remove (*_ui);
	delete _ui;
}
