/*
 * Builds the panel of a port insert and keeps it in step with the insert, which holds the
 * polarity, gain, latency and measured values. Clicks write to the insert or its controls, and
 * signals coming back through the GUI loop refresh the button face, meters and latency text. The
 * measure button's active state drives a measurement: switching it on starts detection and a timer
 * that polls for a result, switching it off stops both. Code that ends a measurement therefore
 * works through that button, and writes its final status text afterwards.
 */
#include "routing/port_insert_ui.h"

#include <cmath>
#include <cstdio>

#include <gtkmm/menu.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/mtdm.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/session/session.h"

#include "widgets/binding_proxy.h"
#include "widgets/velmor_icon.h"
#include "zedor2ezu/keyboard.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "utils/utils.h"
#include "windows/velmor_window.h"
#include "plugins/windows/time_ctl_gui.h"

using namespace VELMOR;

PortInsertUI::PortInsertUI (Gtk::Window* parent, Session* sess, std::shared_ptr<PortInsert> pi)
	: Gtk::VBox (false, 12)
	, _insert (pi)
	, _session (sess)
	, _latency_button (_("Measure Latency"))
	, _invert_button (VelmorWidgets::VelmorButton::default_elements, true)
	, _edit_latency_button (VelmorWidgets::VelmorButton::default_elements)
	, _input_selector (parent, sess, pi->input ())
	, _output_selector (parent, sess, pi->output ())
	, _return_meter (sess, 250)
	, _send_meter (sess, 250)
	, _input_vbox (false, 4)
	, _output_vbox (false, 4)
	, _latency_hbox (false, 4)
	, _parent (parent)
	, _latency_gui (0)
	, _latency_dialog (0)
{
	_output_selector.set_min_height_divisor (2);
	_input_selector.set_min_height_divisor (2);

	_latency_button.set_name (X_("MeasureLatencyButton"));
	_latency_hbox.pack_start (_latency_button, false, false);
	_latency_hbox.pack_start (_edit_latency_button, false, false);
	_latency_hbox.pack_start (_latency_display, false, false);

	_input_vbox.set_border_width (4);
	_input_vbox.pack_start (_return_meter, false, false);
	_input_hbox.pack_start (_input_vbox, false, false);
	_input_hbox.pack_start (_input_selector, true, true);

	_output_vbox.set_border_width (4);
	_output_vbox.pack_start (_send_meter, false, false);
	_output_vbox.pack_start (_invert_button, false, false);
	_output_hbox.pack_start (_output_vbox, false, false);
	_output_hbox.pack_start (_output_selector, true, true);

	_notebook.append_page (_output_hbox, _("Send/Output"));
	_notebook.append_page (_input_hbox, _("Return/Input"));
	_notebook.set_current_page (0);
	pack_start (_notebook, true, true);
	pack_start (_latency_hbox, false, false);

	/* the polarity of what is sent */
	_invert_button.set_text (X_("Ø"));
	_invert_button.set_name (X_("invert button"));
	_invert_button.set_controllable (_insert->send_polarity_control ());
	// The click is handled by invert_press and invert_release instead, which wrap the change in a
	// touch of the control.
	_invert_button.set_click_sets_controllable (false);
	_invert_button.watch ();
	// Connected ahead of the button's own handler (the false argument), so a true return keeps
	// that handler from acting on the click as well.
	_invert_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &PortInsertUI::invert_press), false);
	_invert_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &PortInsertUI::invert_release), false);
	// The button face follows the control's signal rather than the click, so a change made by
	// other means shows too.
	_insert->send_polarity_control ()->Changed.connect (_connections, ZELT::invalidator (*this),
	                                                   [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_invert_display (); }, gui_loop ());
	update_invert_display ();

	_edit_latency_button.set_icon (VelmorWidgets::VelmorIcon::Latency);
	_edit_latency_button.add_elements (VelmorWidgets::VelmorButton::Text);
	_edit_latency_button.signal_clicked.connect (sigc::mem_fun (*this, &PortInsertUI::edit_latency_button_clicked));

	_latency_button.signal_toggled ().connect (sigc::mem_fun (*this, &PortInsertUI::latency_button_toggled));
	_latency_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &PortInsertUI::measure_latency_press), false);

	_send_meter.setup_meters (0);
	_send_meter.set_fader_name (X_("SendUIFader"));
	// The meter is given no stripable and no amp, just the insert's own send meter and gain
	// control; the return side below is set up the same way.
	_send_meter.set_controls (std::shared_ptr<Stripable> (), _insert->send_meter (), std::shared_ptr<Amp> (), _insert->send_gain_control ());
	_return_meter.setup_meters (0);
	_return_meter.set_fader_name (X_("SendUIFader"));
	_return_meter.set_controls (std::shared_ptr<Stripable> (), _insert->return_meter (), std::shared_ptr<Amp> (), _insert->return_gain_control ());

	VelmorWidgets::set_tooltip (_invert_button, _("Click to invert polarity of all send channels"));
	VelmorWidgets::set_tooltip (_edit_latency_button, _("Edit Latency, manually override measured or I/O reported latency"));
	VelmorWidgets::set_tooltip (_latency_button, _("Measure Latency using the first port of each direction\n(note that gain is not applied during measurement).\nRight-click to forget previous measurements,\nand revert to use default port latency."));

	// Paired with the set_metering (false) in the destructor.
	_insert->set_metering (true);

	_insert->input ()->changed.connect (_connections, ZELT::invalidator (*this), [this] (IOChange c, void*) {
		ensure_gui_thread ("PortInsertUI::return_changed");
		// The change type is a bit mask, so this also catches a configuration change reported
		// together with others.
		if (c.type & IOChange::ConfigurationChanged) {
			_return_meter.setup_meters (0);
		}
	}, gui_loop ());
	_insert->output ()->changed.connect (_connections, ZELT::invalidator (*this), [this] (IOChange c, void*) {
		ensure_gui_thread ("PortInsertUI::send_changed");
		if (c.type & IOChange::ConfigurationChanged) {
			_send_meter.setup_meters (0);
		}
	}, gui_loop ());
	_insert->LatencyChanged.connect (_connections, ZELT::invalidator (*this), [this] () { set_latency_label (); }, gui_loop ());
	_fast_screen_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &PortInsertUI::fast_update));

	// The signals above tell of later changes alone, so the texts are filled once here; a null
	// record shows a measurement the insert already holds.
	set_latency_label ();
	set_measured_status (0);
	show_all ();
}

PortInsertUI::~PortInsertUI ()
{
	_insert->set_metering (false);
	// The timers call into this object, so both are cut before anything is torn down.
	_latency_timeout.disconnect ();
	_fast_screen_update_connection.disconnect ();
	if (_latency_button.get_active ()) {
		_insert->stop_latency_detection ();
	}
	// The editor was added to its window without Gtk::manage, so both are deleted here; if the
	// editor was never opened both pointers are null and delete does nothing.
	delete _latency_gui;
	delete _latency_dialog;
}

void
PortInsertUI::update_invert_display ()
{
	// One inverted channel is enough to light the button.
	const bool inverted = !_insert->send_polarity_control ()->none ();
	_invert_button.set_active_state (inverted ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

bool
PortInsertUI::invert_press (GdkEventButton* ev)
{
	// Returning false leaves a binding click to the button's own handling.
	if (VelmorWidgets::BindingProxy::is_bind_action (ev)) {
		return false;
	}
	// A double click also delivers a GDK_2BUTTON_PRESS; testing the type keeps it from starting a
	// second touch for the same release.
	if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS) {
		_insert->send_polarity_control ()->start_touch (Temporal::timepos_t (_session->audible_sample ()));
	}
	return true;
}

bool
PortInsertUI::invert_release (GdkEventButton* ev)
{
	if (ev->button != 1 || ev->type != GDK_BUTTON_RELEASE) {
		return true;
	}
	std::shared_ptr<PhaseControl> c = _insert->send_polarity_control ();
	// The new value is the opposite of what the button shows: Off sends 1.0 and inverts, lit sends
	// 0.0 and clears. The button itself changes when the control reports back.
	c->set_value (_invert_button.active_state () == Zedor2ezu::Off ? 1.0 : 0.0, ZELT::Controllable::UseGroup);
	c->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	return true;
}

void
PortInsertUI::set_latency_label ()
{
	const samplecnt_t l = Latent::zero_latency () ? 0 : _insert->effective_latency ();
	_edit_latency_button.set_text (VELMOR_UI_UTILS::samples_as_time_string (l, _session->sample_rate (), true));
	// An editor that has been built is refreshed too, so it agrees with the button.
	if (_latency_gui) {
		_latency_gui->refresh ();
	}
}

void
PortInsertUI::edit_latency_button_clicked ()
{
	if (!_latency_gui) {
		_latency_gui = new TimeCtlGUI (*_insert, _session->sample_rate (), _session->get_block_size ());
		_latency_dialog = new VelmorWindow (_("Edit Latency"));
		_latency_dialog->set_keep_above (true);
		_latency_dialog->add (*_latency_gui);
		if (_parent) {
			_latency_dialog->set_transient_for (*_parent);
		}
	}
	_latency_gui->refresh ();
	_latency_dialog->show_all ();
}

void
PortInsertUI::latency_button_toggled ()
{
	if (_latency_button.get_active ()) {
		_insert->start_latency_detection ();
		_latency_display.set_text (_("Detecting ..."));
		// Runs check_latency_measurement until it returns false or the connection is cut.
		_latency_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PortInsertUI::check_latency_measurement), 250);
	} else {
		_insert->stop_latency_detection ();
		_latency_timeout.disconnect ();
		// Replaces "Detecting ..." with the stored measurement, or with nothing if there is none.
		set_measured_status (0);
	}
}

bool
PortInsertUI::measure_latency_press (GdkEventButton* ev)
{
	// Other clicks go on to the toggle button, which starts or stops the measurement.
	if (!Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	m->items ().push_back (MenuElem (_("Forget previous measurement"), sigc::mem_fun (*this, &PortInsertUI::forget_measured_latency)));
	m->popup (ev->button, ev->time);
	return true;
}

void
PortInsertUI::forget_measured_latency ()
{
	// This runs latency_button_toggled if the button was on, which may show the old measurement
	// again; the last call below clears it once the stored value is 0.
	_latency_button.set_active (false);
	_insert->stop_latency_detection ();
	_insert->set_measured_latency (0);
	set_measured_status (0);
}

bool
PortInsertUI::check_latency_measurement ()
{
	/* A stopped engine keeps its backend's rate, and what the record holds
	 * then is stale (it reads as "no signal"): ask whether it runs, before
	 * anything is made of the record. Nothing more can be measured; the
	 * measurement ends, and the button with it. */
	if (!AudioEngine::instance ()->running () || AudioEngine::instance ()->sample_rate () == 0) {
		_latency_timeout.disconnect ();
		// Emits toggled, whose handler rewrites the label, so the message has to be set after
		// this.
		_latency_button.set_active (false);
		_insert->stop_latency_detection ();
		_latency_display.set_text (_("Disconnected from audio engine"));
		return false;
	}
	MTDM* mtdm = _insert->mtdm ();
	// No record yet: keep the timer and look again at the next step.
	if (!mtdm) {
		return true;
	}
	if (mtdm->resolve () < 0) {
		_latency_display.set_text (_("No signal detected"));
		return true;
	}
	// A poor fit is resolved once more with the polarity inverted. A result that fits only that
	// way is reported as "(inv)" and not stored.
	if (mtdm->err () > 0.3) {
		mtdm->invert ();
		mtdm->resolve ();
	}
	// An error of 0.1 without inversion is accepted; 0.25 is not retried inverted, yet is too
	// large to store, so polling goes on with "(err)".
	if (mtdm->err () <= 0.2 && !mtdm->inv ()) {
		_insert->unset_user_latency ();
		// Rounded to whole samples, 479.6 becoming 480. Stored before the status is set, because
		// set_measured_status reads the number back from the insert.
		_insert->set_measured_latency ((samplecnt_t) rint (mtdm->del ()));
		_latency_button.set_active (false);
		set_measured_status (mtdm);
		return false;
	}
	set_measured_status (mtdm);
	return true;
}

void
PortInsertUI::set_measured_status (MTDM* mtdm)
{
	const samplecnt_t l = _insert->measured_latency ();
	const samplecnt_t rate = _session->sample_rate ();
	// Without a stored latency there is nothing to show; the rate test also guards the division
	// below.
	if (l < 1 || rate <= 0) {
		_latency_display.set_text ("");
		return;
	}
	char buf[256];
	const bool err = mtdm && mtdm->err () > 0.2;
	const bool inv = mtdm && mtdm->inv ();
	// The number comes from the insert, the record decides the wording. With 480 samples at 48000
	// and an accepted record this reads "Measured: 480spl = 10.00 ms (set)".
	snprintf (buf, sizeof (buf), "%s %lldspl = %.2f ms%s%s%s", mtdm ? _("Measured:") : _("Previously measured:"), (long long) l, (float) l * 1000.f / (float) rate,
	          err ? _(" (err)") : "", inv ? _(" (inv)") : "", (mtdm && !err && !inv) ? _(" (set)") : "");
	_latency_display.set_text (buf);
}

void
PortInsertUI::fast_update ()
{
	// Skips the work while the panel is hidden, for instance in a closed window, or while the
	// configured falloff is zero or less.
	if (!get_mapped () || Config->get_meter_falloff () <= 0.f) {
		return;
	}
	_return_meter.update_meters ();
	_send_meter.update_meters ();
}
