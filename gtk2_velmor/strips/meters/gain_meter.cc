/*
 * Joins a fader, a typed gain field, a peak readout and a level meter to one gain control and one
 * peak meter. A user's move goes from the adjustment through fader_moved to the control; a change
 * of the control comes back through move_fader_to_control, which raises _ignore_toggle so that the
 * echo is not written again. set_controls swaps the whole binding and drops the old connections
 * first. A peak reset is only requested at the click and completed by later update_meters calls.
 * GainMeter lays the widgets out and picks the names and types the scales are drawn with.
 */
#include "strips/meters/gain_meter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/control_group.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "text/control_names.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"
#include "strips/route/route_ui_support.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

sigc::signal<void, AutoState> GainMeterBase::ChangeGainAutomationState;

namespace {

double
max_gain ()
{
	// Without a configuration the limit is a factor of 2.0, about +6 dB.
	return Config ? Config->get_max_gain () : 2.0;
}

float
max_gain_db ()
{
	double const mg = max_gain ();
	// The floor keeps the logarithm away from zero; a factor of 2.0 gives about 6.02 dB.
	return mg < 1e-15 ? -INFINITY : 20.f * log10f ((float) mg);
}

} // namespace

// Connections made here last as long as the object. Those that depend on the bound strip are made
// in set_controls, which can run many times.
GainMeterBase::GainMeterBase (Session* s, bool horizontal, int fader_length, int fader_girth)
	: _ignore_toggle (false)
	, gain_slider (0)
	, _gain_adjustment (gain_to_slider_position_with_max (1.0, max_gain ()), 0.0, 1.0, 0.01, 0.1)
	, level_meter (0)
	, _gain_astate_propagate (false)
	, _width (Wide)
	, _max_peak (-INFINITY)
	, _meter_point_change (0)
	, _data_type (0)
	, _previous_amp_output_streams (ChanCount (DataType::AUDIO, 0))
	, _peak_reset_pending (true)
	, _peak_lit (false)
	, _fader_length (fader_length)
	, _fader_girth (fader_girth)
{
	set_session (s);

	/* steps of the construction range: N is the dB range above unity */
	double const mg = max_gain ();
	// The maximum in whole dB: a factor of 2.0 gives 6.02, rounded to 6, so one step is 2.0 * 0.01
	// / 6, about 0.0033 of the fader's 0 to 1 travel.
	float const n = mg < 1e-15 ? 0 : rintf (20.f * log10f ((float) mg));
	// A maximum close to unity or below it rounds to zero or less and cannot divide the steps; the
	// 0.01 and 0.1 given to the adjustment then stay.
	if (n > 0) {
		_gain_adjustment.set_step_increment (mg * 0.01 / n);
		_gain_adjustment.set_page_increment (mg * 0.1 / n);
	}
	// GTK limits the value to the upper bound less the page size, so a page above zero would cut
	// off the top of the travel.
	_gain_adjustment.set_page_size (0);

	float const scale = UIConfiguration::instance ().get_ui_scale ();
	int const len = (int) rintf (fader_length * scale);
	int const girth = (int) rintf (fader_girth * scale);
	if (horizontal) {
		gain_slider = Gtk::manage (new VelmorWidgets::HSliderController (&_gain_adjustment, std::shared_ptr<ZELT::Controllable> (), len, girth));
		gain_slider->set_tweaks (VelmorWidgets::FaderWidget::Tweaks (6));
	} else {
		gain_slider = Gtk::manage (new VelmorWidgets::VSliderController (&_gain_adjustment, std::shared_ptr<ZELT::Controllable> (), len, girth));
		gain_slider->set_tweaks (VelmorWidgets::FaderWidget::Tweaks (2));
	}
	// The default is a position on the travel, not a gain, so unity goes through the same mapping
	// as the values do.
	gain_slider->set_default_value (gain_to_slider_position_with_max (1.0, mg));

	// Not given to Gtk::manage as the slider is: the destructor deletes it, so a derived class has
	// to take it out of its container before that.
	level_meter = new LevelMeterHBox (s);
	level_meter->ButtonPress.connect_same_thread (_level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	meter_metric_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::level_meter_button_press));
	// GTK delivers presses only to a widget whose event mask asks for them.
	meter_metric_area.add_events (Gdk::BUTTON_PRESS_MASK);

	// These two signals bracket a drag, so that the control knows from when to when it is being
	// touched.
	gain_slider->StartGesture.connect (sigc::mem_fun (*this, &GainMeterBase::amp_start_touch));
	gain_slider->StopGesture.connect (sigc::mem_fun (*this, &GainMeterBase::amp_stop_touch));

	gain_slider->set_name ("GainFader");
	gain_display.set_name ("MixerStripGainDisplay");
	peak_display.set_name ("MixerStripPeakDisplay");
	Zedor2ezu::set_size_request_to_display_given_text (gain_display, "-80.g", 2, 6);
	Zedor2ezu::set_size_request_to_display_given_text (peak_display, "-80.g", 2, 6);
	gain_display.set_alignment (0.5);
	peak_display.set_alignment (0.5);

	gain_display.signal_activate ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_activated));
	gain_display.signal_focus_in_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_focused), false);
	gain_display.signal_focus_out_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_focused), false);
	// The false connects ahead of the entry's own handler, which lets gain_key_press stop a key
	// before it becomes text.
	gain_display.signal_key_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_key_press), false);

	_max_peak = -INFINITY;
	peak_display.set_text (_("-inf"));
	peak_display.unset_flags (Gtk::CAN_FOCUS);
	peak_display.set_editable (false);
	// The text window exists only once the entry is realised, and a change of state can bring the
	// cursor back, so it is cleared on both occasions.
	peak_display.signal_map ().connect (sigc::mem_fun (*this, &GainMeterBase::no_text_cursor));
	peak_display.signal_state_changed ().connect ([this] (Gtk::StateType) { no_text_cursor (); });
	peak_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::peak_button_press), false);
	peak_display.signal_button_release_event ().connect (sigc::mem_fun (*this, &GainMeterBase::peak_button_release), false);
	VelmorWidgets::set_tooltip (peak_display, _("dBFS - Digital Peak Hold. Click to reset."));

	gain_automation_state_button.set_name ("mixer strip button");
	VelmorWidgets::set_tooltip (gain_automation_state_button, _("Fader automation mode"));
	gain_automation_state_button.unset_flags (Gtk::CAN_FOCUS);
	gain_astate_menu.set_name ("VelmorContextMenu");
	gain_astate_menu.set_reserve_toggle_size (false);

	meter_point_button.set_text (_("pre"));
	meter_point_button.set_name ("mixer strip button");
	VelmorWidgets::set_tooltip (meter_point_button, _("Metering point"));
	meter_point_button.unset_flags (Gtk::CAN_FOCUS);
	meter_point_button.set_size_request (15, 15);
	meter_point_menu.set_name ("VelmorContextMenu");
	meter_point_menu.set_reserve_toggle_size (false);
	for (int p = 0; p < 5; ++p) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (meterpt_string (MeterPoint (p))));
		// p is captured by value, because the loop is long over when an item is chosen.
		i->signal_activate ().connect ([this, p] () { meter_point_clicked (MeterPoint (p)); });
		meter_point_menu.append (*i);
	}
	meter_point_menu.show_all ();
	meter_point_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::meter_press), false);

	// This fires for the user's moves and for those made by the code alike; fader_moved tells them
	// apart by _ignore_toggle.
	_gain_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &GainMeterBase::fader_moved));

	// The reset signals are shared by all meter blocks, so a click on one block can clear others;
	// the route and group handlers sort out whether they are meant.
	VelmorMeter::ResetAllPeakDisplays.connect_same_thread (_class_connections, [this] () { reset_peak_display (); });
	VelmorMeter::ResetRoutePeakDisplays.connect_same_thread (_class_connections, [this] (Route* r) { reset_route_peak_display (r); });
	VelmorMeter::ResetGroupPeakDisplays.connect_same_thread (_class_connections, [this] (RouteGroup* g) { reset_group_peak_display (g); });
	VelmorMeter::RedrawMetrics.connect_same_thread (_class_connections, [this] () { redraw_metrics (); });
	_ui_connections.push_back (UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &GainMeterBase::color_handler)));
	_ui_connections.push_back (UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &GainMeterBase::reset_dpi)));
}

GainMeterBase::~GainMeterBase ()
{
	// One of these hangs on the static ChangeGainAutomationState, which outlives the object and
	// must not keep a slot into it.
	for (auto& c : _connections) {
		c.disconnect ();
	}
	for (auto& c : _ui_connections) {
		c.disconnect ();
	}
	_level_meter_connection.disconnect ();
	delete level_meter;
}

void
GainMeterBase::no_text_cursor ()
{
	/* the peak display is read-only: no text cursor over it */
	if (Glib::RefPtr<Gdk::Window> w = peak_display.get_text_window ()) {
		w->set_cursor ();
	}
}

std::shared_ptr<Route>
GainMeterBase::route () const
{
	// Null when nothing is bound and also when the stripable is not a Route, so the result has to
	// be tested before use.
	return std::dynamic_pointer_cast<Route> (_stripable);
}

// Binds the block to another strip. The members are assigned before the setup calls further down,
// because those read _control, _amp and route () instead of taking arguments.
void
GainMeterBase::set_controls (std::shared_ptr<Stripable> s, std::shared_ptr<PeakMeter> pm, std::shared_ptr<Amp> amp, std::shared_ptr<GainControl> control)
{
	// The old connections go first; otherwise the previous strip's control would go on moving this
	// fader, and repeated calls would stack up handlers.
	for (auto& c : _connections) {
		c.disconnect ();
	}
	_connections.clear ();
	_model_connections.drop_connections ();

	// With neither a meter nor a control the block is unbound: it gives up its shares, so it no
	// longer keeps the old strip alive.
	if (!pm && !control) {
		level_meter->set_meter (0);
		gain_slider->set_controllable (std::shared_ptr<ZELT::Controllable> ());
		_meter.reset ();
		_amp.reset ();
		_control.reset ();
		_stripable.reset ();
		return;
	}

	_stripable = s;
	_meter = pm;
	_amp = amp;
	_control = control;

	// The level meter gets a bare pointer; the share in _meter keeps the object alive behind it.
	level_meter->set_meter (pm.get ());
	gain_slider->set_controllable (_control);

	// A change of the amp's outputs can turn an audio fader into a MIDI one, which needs another
	// range.
	if (amp) {
		amp->ConfigurationChanged.connect (_model_connections, ZELT::invalidator (*this),
		                                   [this] (ChanCount, ChanCount) { setup_gain_adjustment (); }, gui_loop ());
	}
	setup_gain_adjustment ();

	std::shared_ptr<Route> r = route ();
	// The auditioner gets no automation menu. A stripable that is not a Route does get one, since
	// the null route passes this test.
	if (!r || !(r->presentation_info ().flags () & PresentationInfo::Auditioner)) {
		// The items are rebuilt at each binding, so the old ones go first. They are copied into a
		// vector because removing one changes the child list being walked, and deleted by hand
		// because they are not managed.
		for (Gtk::Widget* w : std::vector<Gtk::Widget*> (gain_astate_menu.get_children ())) {
			gain_astate_menu.remove (*w);
			delete w;
		}
		struct {
			std::string label;
			AutoState state;
		} const items[] = {
			{ ControlNames::strip_context (_("Automation|Manual")), Off },
			{ _("Play"), Play },
			{ _("Write"), Write },
			{ _("Touch"), Touch },
			{ _("Latch"), Latch },
		};
		for (auto const& it : items) {
			Gtk::MenuItem* mi = new Gtk::MenuItem (it.label);
			AutoState const st = it.state;
			mi->signal_activate ().connect ([this, st] () { set_gain_astate (st); });
			gain_astate_menu.append (*mi);
		}
		gain_astate_menu.show_all ();

		// Kept in _connections although the button is the block's own: the next set_controls drops
		// it, so one press is not handled twice.
		_connections.push_back (gain_automation_state_button.signal_button_press_event ().connect (
		        sigc::mem_fun (*this, &GainMeterBase::gain_automation_state_button_event), false));
		_connections.push_back (ChangeGainAutomationState.connect (sigc::mem_fun (*this, &GainMeterBase::set_gain_astate)));

		if (_control && _control->alist ()) {
			_control->alist ()->automation_state_changed.connect (_model_connections, ZELT::invalidator (*this),
			                                                      [this] (AutoState) { gain_automation_state_changed (); }, gui_loop ());
		}
		// The signal reports only later changes, so the present state is fetched by hand.
		gain_automation_state_changed ();
	}

	if (_control) {
		_control->Changed.connect (_model_connections, ZELT::invalidator (*this),
		                           [this] (bool, ZELT::Controllable::GroupControlDisposition) { gain_changed (); }, gui_loop ());
	}
	gain_changed ();
	// gain_changed leaves an equal position alone and then no text is written, so the display is
	// refreshed here in any case.
	show_gain ();
	// The automation branch has done this already, but the auditioner skips that branch and still
	// needs it.
	update_gain_sensitive ();

	if (_meter) {
		peak_display.show ();
	} else {
		peak_display.hide ();
	}
}

// Chooses what the adjustment's number means. With _data_type 1 it is the gain itself, from 0 to
// 2; with 0 it is a position from 0 to 1 that the slider mapping turns into a gain.
void
GainMeterBase::setup_gain_adjustment ()
{
	if (!_amp) {
		return;
	}
	ChanCount const out = _amp->output_streams ();
	// Equal channel counts mean an unchanged range, so nothing is rebuilt. When this happens
	// during a binding, set_controls still places the fader through gain_changed.
	if (out == _previous_amp_output_streams) {
		return;
	}
	// Should the new limits move the value, that move must not reach the control as if the user
	// had made it.
	_ignore_toggle = true;
	// MIDI has to outnumber audio: one MIDI and no audio stream selects the MIDI range, while one
	// of each stays with the audio range.
	if (out.n_midi () > out.n_audio ()) {
		_data_type = 1;
		_gain_adjustment.set_lower (0.0);
		_gain_adjustment.set_upper (2.0);
		_gain_adjustment.set_step_increment (1.0 / 128.0);
		_gain_adjustment.set_page_increment (10.0 / 128.0);
		// The value is the gain here, so unity is plainly 1.0, halfway up the range.
		gain_slider->set_default_value (1.0);
	} else {
		_data_type = 0;
		double const mg = max_gain ();
		float const n = mg < 1e-15 ? 0 : rintf (20.f * log10f ((float) mg));
		_gain_adjustment.set_lower (0.0);
		_gain_adjustment.set_upper (1.0);
		if (n > 0) {
			_gain_adjustment.set_step_increment (mg * 0.01 / n);
			_gain_adjustment.set_page_increment (mg * 0.1 / n);
		}
		gain_slider->set_default_value (gain_to_slider_position_with_max (1.0, mg));
	}
	_ignore_toggle = false;
	// The same gain is a different number on the new range, so the fader is placed again; this
	// needs _data_type to be set already.
	move_fader_to_control ();
	_previous_amp_output_streams = out;
}

// The way from the control to the fader. It writes only to the adjustment, so it can be called at
// any time without changing the gain.
void
GainMeterBase::move_fader_to_control ()
{
	if (!_control) {
		return;
	}
	float const value = _data_type == 1 ? (float) _control->get_value ()
	                                    : (float) gain_to_slider_position_with_max (_control->get_value (), max_gain ());
	// An equal position is not set again. The value is narrowed to float before it is compared and
	// stored, so a second call with the same gain finds the same number.
	if (_gain_adjustment.get_value () != value) {
		// set_value emits its signal at once, so fader_moved runs between these two lines: it
		// updates the text and skips the write to the control.
		_ignore_toggle = true;
		_gain_adjustment.set_value (value);
		_ignore_toggle = false;
	}
}

void
GainMeterBase::gain_changed ()
{
	move_fader_to_control ();
}

void
GainMeterBase::effective_gain_display ()
{
	move_fader_to_control ();
}

// Works from the fader's position and not from the control, so the text matches what the fader
// shows even when no control is bound.
void
GainMeterBase::show_gain ()
{
	char buf[32];
	float const v = (float) _gain_adjustment.get_value ();
	if (_data_type == 1) {
		snprintf (buf, sizeof (buf), "%.1f", v);
	} else if (v == 0) {
		// The translated text goes through %s, so that a percent sign in it could not be read as a
		// format.
		snprintf (buf, sizeof (buf), "%s", _("-inf"));
	} else {
		double const g = slider_position_to_gain_with_max (v, max_gain ());
		// A position just above zero can still map to practically no gain, which must not reach
		// the logarithm.
		if (g < 1e-15) {
			snprintf (buf, sizeof (buf), "%s", _("-inf"));
		} else {
			// A gain of 0.5 gives -6.02 and prints as -6.0.
			snprintf (buf, sizeof (buf), "%.1f", 20.0 * log10 (g));
		}
	}
	/* the fader's position is a float: unity comes back a hair below 0 dB,
	 * which would print as "-0.0" */
	if (strcmp (buf, "-0.0") == 0) {
		snprintf (buf, sizeof (buf), "0.0");
	}
	gain_display.set_text (buf);
}

// The way from the fader to the control, run at each change of the adjustment. The write is
// skipped for moves the code made; the text is updated for both kinds.
void
GainMeterBase::fader_moved ()
{
	if (!_ignore_toggle && _control) {
		double value = _gain_adjustment.get_value ();
		// An audio fader holds a position, which is turned into a gain first; a MIDI fader's
		// number is written as it is.
		if (_data_type == 0) {
			value = slider_position_to_gain_with_max (value, max_gain ());
		}
		// A move normally takes the group along. With exactly the override modifiers held it
		// leaves the group out or, if so configured, inverts the group's behaviour.
		ZELT::Controllable::GroupControlDisposition gcd = ZELT::Controllable::UseGroup;
		if (Keyboard::modifier_state_equals (Keyboard::current_modifier_state (), Keyboard::group_override_modifiers)) {
			gcd = (Config && Config->get_group_override_inverts ()) ? ZELT::Controllable::InverseGroup : ZELT::Controllable::NoGroup;
		}
		_control->set_value (value, gcd);
	}
	show_gain ();
}

void
GainMeterBase::gain_activated ()
{
	float f;
	// Reads a leading number and ignores what follows, so "-6 dB" counts as -6. Text that does not
	// start with a number leaves the gain as it was.
	if (sscanf (gain_display.get_text ().c_str (), "%f", &f) != 1) {
		return;
	}
	if (!_control) {
		return;
	}
	double value;
	if (_data_type == 1) {
		// A typed MIDI value is a plain factor: the sign is dropped and the maximum applies, so
		// with a limit of 2.0 an entry of -1.5 gives 1.5 and 3 gives 2.0.
		value = std::min ((double) fabsf (f), max_gain ());
	} else {
		// Typed decibels are capped first: with a limit of 2.0 an entry of 12 becomes 6.02 and so
		// a gain of 2.0, while -6 gives about 0.5.
		float const db = std::min (f, max_gain_db ());
		// From -318.8 dB down the gain is exactly zero. That covers "-inf" too, which sscanf reads
		// as minus infinity, so the text show_gain prints untranslated can be entered again.
		value = db > -318.8f ? pow (10.0, db * 0.05) : 0.0;
	}
	_control->set_value (value, ZELT::Controllable::UseGroup);

	// After Enter the focus moves to the window's default widget, so that further keys do not land
	// in the entry. A window without one leaves the focus where it is.
	if (gain_display.has_focus ()) {
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (gain_display.get_toplevel ());
		if (top) {
			GtkWidget* def = top->gobj ()->default_widget;
			if (def) {
				gtk_widget_grab_focus (def);
			}
		}
	}
}

bool
GainMeterBase::gain_focused (GdkEventFocus* ev)
{
	if (ev->in) {
		// The range 0 to -1 selects the whole text, so typing replaces the old value.
		gain_display.select_region (0, -1);
	} else {
		gain_display.select_region (0, 0);
	}
	// False lets the entry's own focus handling run as well.
	return false;
}

bool
GainMeterBase::gain_key_press (GdkEventKey* ev)
{
	/* swallow what a number cannot hold */
	return !VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

// Called when a drag begins. It gathers the strips that should move along into a group made for
// this gesture alone, then starts the touch at the transport's present position.
void
GainMeterBase::amp_start_touch (int)
{
	if (_stripable && _session && _control) {
		StripableList sl;
		_session->selection ().get_stripables_for_op (sl, _stripable, &RouteGroup::is_gain);
		// A start that follows another without a stop between them finds the earlier group here;
		// it is emptied before a new one takes its place.
		if (_touch_control_group) {
			_touch_control_group->pop_all ();
			_touch_control_group.reset ();
		}
		_touch_control_group = gesture_touch_group (sl, _stripable, _control, std::make_shared<GainControlGroup> (GainAutomation));
	}
	if (_control && _session) {
		_control->start_touch (Temporal::timepos_t (_session->transport_sample ()));
	}
}

void
GainMeterBase::amp_stop_touch (int)
{
	// The reverse of the start: the touch ends while the group still has its members, and only
	// then is the group broken up.
	if (_control && _session) {
		_control->stop_touch (Temporal::timepos_t (_session->transport_sample ()));
	}
	if (_touch_control_group) {
		_touch_control_group->pop_all ();
		_touch_control_group.reset ();
	}
	// The fader finally takes the control's own value, which need not be the position the drag
	// ended on.
	effective_gain_display ();
}

bool
GainMeterBase::gain_automation_state_button_event (GdkEventButton* ev)
{
	// Ignored events are answered with true as well, so the button does not toggle itself; its lit
	// state is set in gain_automation_state_changed.
	if (ev->type == GDK_BUTTON_RELEASE || ev->button != 1) {
		return true;
	}
	// Remembered now, because the menu item is activated later and its handler is given no
	// modifiers.
	_gain_astate_propagate = Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	AutoState const current = (_control && _control->alist ()) ? _control->alist ()->automation_state () : Off;
	Zedor2ezu::anchored_menu_popup (&gain_astate_menu, &gain_automation_state_button, ControlNames::astate_string (current), 1, ev->time);
	return true;
}

void
GainMeterBase::set_gain_astate (AutoState as)
{
	if (_gain_astate_propagate) {
		// Cleared before the signal goes out: the emission calls this same method on the connected
		// blocks, this one included, and with the flag still set it would emit again without end.
		_gain_astate_propagate = false;
		ChangeGainAutomationState (as);
		return;
	}
	if (_control) {
		_control->set_automation_state (as);
		if (_session) {
			_session->set_dirty ();
		}
	}
}

void
GainMeterBase::gain_automation_state_changed ()
{
	// A missing control or one without an automation list counts as Off.
	AutoState const state = (_control && _control->alist ()) ? _control->alist ()->automation_state () : Off;
	gain_automation_state_button.set_text (ControlNames::short_astate_string (state));
	bool const x = state != Off;
	if (gain_automation_state_button.get_active () != x) {
		_ignore_toggle = true;
		gain_automation_state_button.set_active (x);
		_ignore_toggle = false;
	}
	update_gain_sensitive ();
}

void
GainMeterBase::update_gain_sensitive ()
{
	// A bit test, not a comparison: a state whose value contains the Play bit locks the fader,
	// because automation is then moving it.
	bool const playing = _control && _control->alist () && (_control->alist ()->automation_state () & Play);
	gain_slider->set_sensitive (!playing);
}

// Meant to be called repeatedly. Each call either carries a requested reset further or takes one
// reading and updates the held peak.
void
GainMeterBase::update_meters ()
{
	char buf[32];
	/* a reset asked for is made by the meter's next run: until then its
	 * maxima are still the ones the click meant to forget, so the display
	 * shows the reset and reads nothing until the meter has made it */
	bool const reset_in_engine = level_meter->meter () && level_meter->meter ()->max_reset_pending ();
	// The flag outlasts this block while the meter still owes its reset. Such calls clear the
	// display and leave below; the first call after the meter's reset clears once more, drops the
	// flag and goes on to read.
	if (_peak_reset_pending) {
		_max_peak = -INFINITY;
		level_meter->clear_meters (true);
		peak_display.set_text (_("-inf"));
		peak_display.set_name ("MixerStripPeakDisplay");
		_peak_reset_pending = reset_in_engine;
		_peak_lit = false;
	}
	if (reset_in_engine) {
		return;
	}

	/* without a meter there is no reading: the display must not show a
	 * full-scale peak (or light up) for a signal nobody measured */
	if (!level_meter->meter ()) {
		return;
	}
	float const mpeak = level_meter->update_meters ();

	// Only a higher reading changes the text: after a peak of -3.0 a signal at -20 leaves -3.0
	// standing until a reset.
	if (mpeak > _max_peak) {
		_max_peak = mpeak;
		if (mpeak <= -200.f) {
			peak_display.set_text (_("-inf"));
		} else {
			snprintf (buf, sizeof (buf), "%.1f", mpeak);
			peak_display.set_text (buf);
		}
	}

	/* only an input meter of a track (or a block without a route) lights up:
	 * that is where an overload can still be fixed */
	std::shared_ptr<Route> r = route ();
	bool const may_light = !r || (std::dynamic_pointer_cast<Track> (r) && r->meter_point () == MeterInput);
	// _peak_lit keeps the widget from being renamed at each call. The light stays on when the
	// level falls, and goes out with the reset above.
	if (may_light && mpeak >= UIConfiguration::instance ().get_meter_peak () && !_peak_lit) {
		peak_display.set_name ("MixerStripPeakDisplayPeak");
		_peak_lit = true;
	}
}

// Asks the meter to forget its maximum and leaves the rest to update_meters, which clears the
// readout and waits until the meter has done so.
void
GainMeterBase::reset_peak_display ()
{
	std::shared_ptr<Route> r = route ();
	if (!r) {
		/* a meter of no route (the auditioner's): its own peak */
		if (_meter) {
			_meter->reset_max ();
			_peak_reset_pending = true;
		}
		return;
	}
	r->shared_peak_meter ()->reset_max ();
	_peak_reset_pending = true;
}

void
GainMeterBase::reset_route_peak_display (Route* r)
{
	std::shared_ptr<Route> mine = route ();
	// The signal reaches all blocks, so each compares the route by address and ignores those of
	// others.
	if (mine && mine.get () == r) {
		reset_peak_display ();
	}
}

void
GainMeterBase::reset_group_peak_display (RouteGroup* g)
{
	std::shared_ptr<Route> mine = route ();
	if (mine && mine->route_group () == g) {
		reset_peak_display ();
	}
}

bool
GainMeterBase::peak_button_press (GdkEventButton*)
{
	/* so that the release arrives */
	return true;
}

// Exactly both modifiers reset all displays, the primary one alone those of the route's group, and
// other clicks, whatever the button, just this route's.
bool
GainMeterBase::peak_button_release (GdkEventButton* ev)
{
	std::shared_ptr<Route> r = route ();
	if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		VelmorMeter::ResetAllPeakDisplays ();
	} else if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		if (r) {
			VelmorMeter::ResetGroupPeakDisplays (r->route_group ());
		}
	} else {
		// Sent as a signal and not done directly, so that other blocks showing the same route
		// clear their readouts too.
		VelmorMeter::ResetRoutePeakDisplays (r.get ());
	}
	return true;
}

void
GainMeterBase::redraw_metrics ()
{
	meter_metric_area.queue_draw ();
	meter_ticks1_area.queue_draw ();
	meter_ticks2_area.queue_draw ();
}

void
GainMeterBase::color_handler ()
{
	// Zero tells setup_meters to take the length from the slider.
	setup_meters (0);
}

std::string
GainMeterBase::meterpt_string (MeterPoint mp)
{
	switch (mp) {
	case MeterInput: return _("Input");
	case MeterPreFader: return _("Pre Fader");
	case MeterPostFader: return _("Post Fader");
	case MeterOutput: return _("Output");
	case MeterCustom: return _("Custom");
	default: return X_("???");
	}
}

// Opens the metering point menu and notes how far the choice will reach; meter_point_clicked reads
// that note when an item is picked.
bool
GainMeterBase::meter_press (GdkEventButton* ev)
{
	std::shared_ptr<Route> r = route ();
	if (!r) {
		return false;
	}
	if (_ignore_toggle || ev->button != 1) {
		return true;
	}
	// The modifiers have to match exactly: 0 stands for all routes, 1 for the route's group and 2
	// for this route alone.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		_meter_point_change = 0;
	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		_meter_point_change = 1;
	} else {
		_meter_point_change = 2;
	}
	Zedor2ezu::anchored_menu_popup (&meter_point_menu, &meter_point_button, meterpt_string (r->meter_point ()), 1, ev->time);
	return true;
}

void
GainMeterBase::meter_point_clicked (MeterPoint mp)
{
	std::shared_ptr<Route> r = route ();
	if (!r) {
		return;
	}
	switch (_meter_point_change) {
	case 2:
		set_meter_point (*r, mp);
		break;
	case 1:
		set_route_group_meter_point (*r, mp);
		break;
	default:
		if (_session) {
			std::shared_ptr<RouteList const> all = _session->get_routes ();
			// The session's list is shared and const, so a copy is sorted.
			RouteList sorted (all->begin (), all->end ());
			sorted.sort (Stripable::Sorter ());
			for (auto const& x : sorted) {
				set_meter_point (*x, mp);
			}
		}
		break;
	}
}

void
GainMeterBase::set_meter_point (Route& r, MeterPoint mp)
{
	r.set_meter_point (mp);
}

void
GainMeterBase::set_route_group_meter_point (Route& r, MeterPoint mp)
{
	RouteGroup* g = r.route_group ();
	// A route outside a group is changed alone, so the group choice still has an effect there.
	if (!g) {
		r.set_meter_point (mp);
		return;
	}
	std::shared_ptr<RouteList> rl = g->route_list ();
	for (auto const& x : *rl) {
		x->set_meter_point (mp);
	}
}

bool
GainMeterBase::level_meter_button_press (GdkEventButton* ev)
{
	std::optional<bool> r = MeterButtonPress (ev);
	return (bool) r;
}

// The bound meter's inputs count first, then those of the route's shared meter. With neither the
// count is empty, which setup_meters takes as no channels.
VELMOR::ChanCount
GainMeterBase::meter_channels () const
{
	if (_meter) {
		return _meter->input_streams ();
	}
	if (std::shared_ptr<Route> r = route ()) {
		return r->shared_peak_meter ()->input_streams ();
	}
	return ChanCount ();
}

// Works out the length and width of the bars and shows or hides the scale beside them. It has to
// run again when the channel count, the block's width or the UI scale changes.
void
GainMeterBase::setup_meters (int len)
{
	uint32_t const n = meter_channels ().n_total ();
	// No length given: the slider's own size is used, its height for orientation 1 and its width
	// otherwise, so that the bars match the fader.
	if (len == 0) {
		Gtk::Requisition const req = gain_slider->size_request ();
		len = gain_slider->orientation () == 1 ? req.height : req.width;
	}
	int width;
	if (_width == Narrow) {
		meter_metric_area.hide ();
		// In a narrow block a single bar is 5 wide and several are 4 each; in a wide one a single
		// bar gets 10 and other counts get 5.
		width = n <= 1 ? 5 : 4;
	} else {
		meter_metric_area.show ();
		width = n == 1 ? 10 : 5;
	}
	level_meter->setup_meters (len, width, 2);
}

void
GainMeterBase::hide_all_meters ()
{
	level_meter->hide_meters ();
}

void
GainMeterBase::set_width (Width w, int len)
{
	_width = w;
	int width = 5;
	std::shared_ptr<Route> r = route ();
	// The extra width is for a wide block with exactly one channel; without a route the bars keep
	// 5.
	if (w == Wide && r && r->shared_peak_meter ()->input_streams ().n_total () == 1) {
		width = 10;
	}
	level_meter->setup_meters (len, width, 2);
}

void
GainMeterBase::reset_dpi ()
{
	float const s = UIConfiguration::instance ().get_ui_scale ();
	// Starts from the unscaled sizes kept by the constructor, so changes do not add up: a length
	// of 200 becomes 300 at scale 1.5 and is 200 again at 1.0.
	gain_slider->update_min_size ((int) rintf (s * _fader_length), (int) rintf (s * _fader_girth));
	setup_meters (0);
}

void
GainMeterBase::set_fader_name (std::string const& n)
{
	gain_slider->set_name (n);
}

void
GainMeterBase::set_fader_fg (uint32_t c)
{
	gain_slider->set_fg_color (c);
}

void
GainMeterBase::unset_fader_fg ()
{
	gain_slider->unset_fg_color ();
}

void
GainMeterBase::set_meter_strip_name (std::string const& name)
{
	meter_metric_area.set_name (name);
	// The tick names are built from the scale's: "AudioBusMetrics" gives "MarkAudioBusMetricsLeft"
	// and "MarkAudioBusMetricsRight", so names used for styling have to follow this pattern.
	meter_ticks1_area.set_name ("Mark" + name + "Left");
	meter_ticks2_area.set_name ("Mark" + name + "Right");
}

/* ---------------------------------------------------------------- GainMeter */

GainMeter::GainMeter (Session* s, int fader_length)
	: GainMeterBase (s, false, fader_length, 24)
	, gain_display_box (true, 0)
	, fader_vbox (false, 0)
	, fader_vbox_row (true, 2)
	, meter_hbox (false, 0)
	, fader_alignment (0.5, 0.5, 0, 1)
	, meter_alignment (0.5, 0.5, 0, 1)
{
	gain_display_box.pack_start (gain_display, true, true, 0);
	gain_display_box.pack_start (peak_display, true, true, 0);

	meter_metric_area.set_name ("AudioTrackMetrics");
	gain_automation_state_button.set_name ("mixer strip button");
	VelmorWidgets::set_tooltip (gain_automation_state_button, _("Fader automation mode"));
	gain_automation_state_button.unset_flags (Gtk::CAN_FOCUS);

	fader_vbox.set_spacing (0);
	fader_vbox.pack_start (*gain_slider, true, true);
	fader_alignment.add (fader_vbox);
	fader_vbox_row.pack_start (fader_alignment, true, true);

	pack_start (gain_display_box, Gtk::PACK_SHRINK, 0);
	pack_start (fader_vbox_row, Gtk::PACK_EXPAND_WIDGET);

	meter_window.add (*level_meter);
	meter_window.set_visible_window (true);
	/* the bars paint every pixel they own; the window's own background
	 * fills the gaps between them */
	meter_window.set_double_buffered (false);
	meter_window.set_app_paintable (true);
	meter_alignment.add (meter_window);

	// No route is bound yet, so this sets just the scale and tick widths and the spacing; the base
	// constructor has already scaled the slider.
	reset_dpi ();

	meter_metric_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_metrics_expose));
	meter_ticks1_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_ticks1_expose));
	meter_ticks2_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_ticks2_expose));

	// The box is filled here but not yet put beside the fader; set_controls does that.
	meter_hbox.pack_start (meter_ticks1_area, false, false);
	meter_hbox.pack_start (meter_alignment, false, false);
	meter_hbox.pack_start (meter_ticks2_area, false, false);
	meter_hbox.pack_start (meter_metric_area, false, false);
	// setup_meters hides the scale in a narrow block, and a show_all on a parent must not bring it
	// back.
	meter_metric_area.set_no_show_all ();
}

GainMeter::~GainMeter ()
{
	/* the level meter belongs to the base, which deletes it; take it out of
	 * its window first */
	meter_window.remove ();
}

void
GainMeter::set_controls (std::shared_ptr<Stripable> s, std::shared_ptr<PeakMeter> pm, std::shared_ptr<Amp> amp, std::shared_ptr<GainControl> control)
{
	// The box is packed again further down, and GTK refuses a widget that still has a parent.
	if (meter_hbox.get_parent ()) {
		fader_vbox_row.remove (meter_hbox);
	}

	// Has to come before the connections below: it drops everything in _model_connections and sets
	// _meter and the route they depend on.
	GainMeterBase::set_controls (s, pm, amp, control);

	if (_meter) {
		_meter->ConfigurationChanged.connect (_model_connections, ZELT::invalidator (*this),
		                                      [this] (ChanCount c) { meter_configuration_changed (c); }, gui_loop ());
		_meter->MeterTypeChanged.connect (_model_connections, ZELT::invalidator (*this),
		                                  [this] (MeterType) { redraw_metrics (); }, gui_loop ());
		// Sets names and types for the present channels, since the signal tells only of later
		// changes.
		meter_configuration_changed (_meter->input_streams ());
	}

	if (std::shared_ptr<Route> r = route ()) {
		r->active_changed.connect (_model_connections, ZELT::invalidator (*this), [this] () { route_active_changed (); }, gui_loop ());
	}

	fader_vbox_row.pack_start (meter_hbox, true, true);
	meter_hbox.show ();
	gain_display_box.show ();
	gain_display.show ();
	gain_slider->show ();
	fader_vbox.show ();
	fader_alignment.show ();
	fader_vbox_row.show ();
	meter_ticks1_area.show ();
	meter_ticks2_area.show ();
	meter_alignment.show ();
	meter_window.show ();
	level_meter->show ();

	// Last, as it decides whether the scale is visible; that is why meter_metric_area is not among
	// the widgets shown above.
	setup_meters (0);
}

// Notes which data types the scales have to show, names the scale and tick areas to suit the
// strip, and lays the bars out anew for the channel count.
void
GainMeter::meter_configuration_changed (ChanCount c)
{
	_types.clear ();
	if (c.n_audio () > 0) {
		_types.push_back (DataType::AUDIO);
	}
	if (c.n_midi () > 0) {
		_types.push_back (DataType::MIDI);
	}

	std::shared_ptr<Route> r = route ();
	bool const audio_track = (bool) std::dynamic_pointer_cast<AudioTrack> (r);
	bool const midi_track = (bool) std::dynamic_pointer_cast<MidiTrack> (r);
	// A block without a route counts as active.
	bool const active = !r || r->active ();
	bool const only_midi = c.n_audio () == 0 && c.n_midi () > 0;

	std::string name;
	// Tested first, so a bus with MIDI inputs alone gets the MIDI names although it is no track,
	// while an audio track never gets them.
	if ((only_midi || midi_track) && !audio_track) {
		name = active ? "MidiTrackMetrics" : "MidiTrackMetricsInactive";
	} else if (r && !audio_track && !midi_track) {
		name = active ? "AudioBusMetrics" : "AudioBusMetricsInactive";
	} else if (audio_track) {
		name = active ? "AudioTrackMetrics" : "AudioTrackMetricsInactive";
	} else {
		// Reached without a route, unless the inputs are MIDI alone, which the first case has
		// taken.
		name = "AudioTrackMetrics";
	}
	set_meter_strip_name (name);

	setup_meters (0);
	VelmorMeter::meter_clear_pattern_cache (4);
	// Called for its redraw of the two text fields; it does not look at the style, so an empty one
	// will do.
	on_style_changed (Glib::RefPtr<Gtk::Style> ());
}

// A route decides its own meter type and leaves the list alone. Without one the peak type is used,
// and an empty list gets audio so that there is a scale to draw.
VELMOR::MeterType
GainMeter::scale_type (std::vector<DataType>& types) const
{
	if (std::shared_ptr<Route> r = route ()) {
		return r->meter_type ();
	}
	if (types.empty ()) {
		types.push_back (DataType::AUDIO);
	}
	return MeterPeak;
}

bool
GainMeter::meter_metrics_expose (GdkEventExpose* ev)
{
	// A copy, because scale_type may add an entry and _types must keep what the meter reported.
	std::vector<DataType> types (_types);
	MeterType const t = scale_type (types);
	return VelmorMeter::meter_expose_metrics (ev, t, types, &meter_metric_area);
}

bool
GainMeter::meter_ticks1_expose (GdkEventExpose* ev)
{
	std::vector<DataType> types (_types);
	MeterType const t = scale_type (types);
	return VelmorMeter::meter_expose_ticks (ev, t, types, &meter_ticks1_area);
}

bool
GainMeter::meter_ticks2_expose (GdkEventExpose* ev)
{
	std::vector<DataType> types (_types);
	MeterType const t = scale_type (types);
	return VelmorMeter::meter_expose_ticks (ev, t, types, &meter_ticks2_area);
}

void
GainMeter::setup_meters (int len)
{
	if (_width == Narrow) {
		fader_vbox_row.set_homogeneous (false);
	} else {
		// Up to six channels the fader and the meter share the row equally; from seven on the bars
		// need more than half, so each side takes the room it asks for.
		fader_vbox_row.set_homogeneous (meter_channels ().n_total () < 7);
	}
	GainMeterBase::setup_meters (len);
}

void
GainMeter::hide_all_meters ()
{
	GainMeterBase::hide_all_meters ();
}

void
GainMeter::reset_dpi ()
{
	float const s = UIConfiguration::instance ().get_ui_scale ();
	// The unscaled size is the least allowed: at scale 1.5 the area is 36 wide, at 0.8 it stays at
	// 24 and not 19.
	meter_metric_area.set_size_request ((int) rintf (std::max (24.f * s, 24.f)), -1);
	set_spacing ((int) rintf (std::max (2.f * s, 2.f)));
	meter_ticks1_area.set_size_request ((int) rintf (std::max (3.f * s, 3.f)), -1);
	meter_ticks2_area.set_size_request ((int) rintf (std::max (3.f * s, 3.f)), -1);
	if (route ()) {
		GainMeterBase::reset_dpi ();
	}
}

void
GainMeter::redraw_metrics ()
{
	GainMeterBase::redraw_metrics ();
}

void
GainMeter::route_active_changed ()
{
	// The channels are the same, but the names depend on whether the route is active, so they are
	// chosen again.
	if (_meter) {
		meter_configuration_changed (_meter->input_streams ());
	}
}

void
GainMeter::on_style_changed (Glib::RefPtr<Gtk::Style> const&)
{
	gain_display.queue_draw ();
	peak_display.queue_draw ();
}
