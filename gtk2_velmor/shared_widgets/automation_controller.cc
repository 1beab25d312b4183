/*
 * Builds a widget for one automatable control (toggle button, knob or slider) and keeps the two in
 * step. A Gtk::Adjustment holds the value as an interface position from 0 to 1, while the control
 * holds it in internal units. User changes reach the control through value_adjusted or
 * button_press, and engine changes return through display_effective_value. Two flags stop
 * feedback: _ignore_change marks updates made by the code itself, and _grabbed holds engine
 * updates back during a gesture. Menu actions bypass the adjustment and write clamped internal
 * values.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/menu.h>

#include "zelt/event_loop.h"

#include "temporal/types.h"
#include "temporal/tempo_map.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "shared_widgets/automation_controller.h"
#include "shared_widgets/note_select_dialog.h"

using namespace VelmorWidgets;

AutomationBarController::AutomationBarController (std::shared_ptr<VELMOR::AutomationControl> c, Gtk::Adjustment* adj)
	: BarController (*adj, c)
	, _controllable (c)
{
}

AutomationBarController::~AutomationBarController ()
{
}

std::string
AutomationBarController::get_label (double& xpos)
{
	// xpos is an output as well as the return value. The text is asked of the control on each
	// call, not derived from the adjustment's 0 to 1 position.
	xpos = 0.5;
	return _controllable->get_user_string ();
}

/* ---------------------------------------------------------------------- */

std::shared_ptr<AutomationController>
AutomationController::create (Noktal::Parameter const&, VELMOR::ParameterDescriptor const& desc,
                              std::shared_ptr<VELMOR::AutomationControl> ac, bool use_knob)
{
	// The descriptor speaks internal units and the adjustment interface units, so every number is
	// converted first. A step is the distance between the converted lower bound and the converted
	// lower bound plus step; fabs keeps it positive. Where the mapping is not linear, that
	// distance is exact only at the bottom of the range.
	const double lo = ac->internal_to_interface (desc.lower, true);
	const double normal = ac->internal_to_interface (desc.normal, true);
	const double smallstep = std::fabs (ac->internal_to_interface ((float) (desc.lower + desc.smallstep), true) - lo);
	const double largestep = std::fabs (ac->internal_to_interface ((float) (desc.lower + desc.largestep), true) - lo);
	// The page size is 0 because GTK limits the value to upper minus page size; anything larger
	// would keep the control from reaching 1.0. The normal value is just a starting point, which
	// the constructor replaces with the control's current one.
	Gtk::Adjustment* adj = Gtk::manage (new Gtk::Adjustment (normal, 0.0, 1.0, smallstep, largestep, 0.0));
	return std::shared_ptr<AutomationController> (new AutomationController (ac, adj, use_knob));
}

AutomationController::AutomationController (std::shared_ptr<VELMOR::AutomationControl> ac, Gtk::Adjustment* adj, bool use_knob)
	: Gtk::Alignment (0.5, 0.5, 1.0, 1.0)
	, _widget (0)
	, _controllable (ac)
	, _adjustment (adj)
	, _ignore_change (false)
	, _grabbed (false)
{
	VELMOR::ParameterDescriptor const& desc = ac->desc ();
	// A toggled parameter gets a button even when use_knob is set.
	if (desc.toggled) {
		VelmorButton* but = Gtk::manage (new VelmorButton (VelmorButton::default_elements));
		if (ac->parameter ().type () == VELMOR::SoloAutomation) {
			but->set_name ("solo button");
		} else if (ac->parameter ().type () == VELMOR::MuteAutomation) {
			but->set_name ("mute button");
		} else {
			but->set_name ("generic button");
		}
		/* the press below writes the value (with the group following) and
		 * brackets it with a touch; the button's own click must not flip it again */
		but->set_click_sets_controllable (false);
		but->set_controllable (ac);
		// Passing false connects these handlers ahead of the widget's default handler, so the
		// touch is open and the value written before the button reacts to the press.
		but->signal_button_press_event ().connect (sigc::mem_fun (*this, &AutomationController::button_press), false);
		but->signal_button_release_event ().connect (sigc::mem_fun (*this, &AutomationController::button_release), false);
		const bool on = _adjustment->get_value () >= 0.5;
		if ((but->get_active ()) != on) {
			but->set_active (on);
		}
		_widget = but;
	} else if (use_knob) {
		VelmorKnob* knob = Gtk::manage (new VelmorKnob (VelmorKnob::default_elements, VelmorCtrlBase::Detent));
		// The knob is tied to the control itself and is never handed the adjustment, unlike the
		// slider below, which works through both.
		knob->set_controllable (ac);
		knob->set_name ("processor control knob");
		knob->StartGesture.connect ([this] () { start_touch (0); });
		knob->StopGesture.connect ([this] () { end_touch (0); });
		_widget = knob;
	} else {
		AutomationBarController* bar = Gtk::manage (new AutomationBarController (ac, adj));
		bar->set_name ("ProcessorControlSlider");
		bar->StartGesture.connect (sigc::mem_fun (*this, &AutomationController::start_touch));
		bar->StopGesture.connect (sigc::mem_fun (*this, &AutomationController::end_touch));
		bar->signal_button_release_event ().connect (sigc::mem_fun (*this, &AutomationController::on_button_release), false);
		_widget = bar;
	}

	// This must be connected before the first display_effective_value below: a button has no link
	// to the adjustment, so value_adjusted is what corrects its lit state if the control is not at
	// its normal value.
	_adjustment->signal_value_changed ().connect (sigc::mem_fun (*this, &AutomationController::value_adjusted));

	// The handlers touch widgets, and the event loop given here is that of the constructing
	// thread, so construct this object on the GUI thread.
	ac->Changed.connect (_engine_connections, ZELT::invalidator (*this),
	                     [this] (bool, ZELT::Controllable::GroupControlDisposition) { display_effective_value (); },
	                     ZELT::EventLoop::get_event_loop_for_thread ());
	display_effective_value ();

	if (std::shared_ptr<VELMOR::AutomationList> l = ac->alist ()) {
		l->automation_state_changed.connect (_engine_connections, ZELT::invalidator (*this),
		                                     [this] (VELMOR::AutoState) { automation_state_changed (); },
		                                     ZELT::EventLoop::get_event_loop_for_thread ());
		automation_state_changed ();
	}

	add (*_widget);
	show_all ();
}

AutomationController::~AutomationController ()
{
	// The connected lambdas capture this, so they are dropped before the members go away.
	_engine_connections.drop_connections ();
	_display_update_connection.disconnect ();
}

void
AutomationController::display_effective_value ()
{
	const double interface_value = _controllable->internal_to_interface (_controllable->get_value (), true);
	if (_grabbed) {
		/* the user holds the widget: the engine's echo must not move it */
		return;
	}
	// Skips the round trip through value_adjusted when nothing moved.
	if (_adjustment->get_value () == interface_value) {
		return;
	}
	// set_value emits value_changed synchronously, so the flag has to surround the call. Without
	// it, value_adjusted would write the displayed value back to the control.
	_ignore_change = true;
	_adjustment->set_value (interface_value);
	_ignore_change = false;
}

void
AutomationController::automation_state_changed ()
{
	std::shared_ptr<VELMOR::AutomationList> l = _controllable->alist ();
	// The state is tested as a bit mask. A control without an automation list counts as not
	// playing and stays editable; during playback the widget is greyed out because the list drives
	// the value.
	const bool playing = l && (l->automation_state () & VELMOR::Play);
	_widget->set_sensitive (!playing);
}

void
AutomationController::value_adjusted ()
{
	if (!_ignore_change) {
		const double v = _controllable->interface_to_internal (_adjustment->get_value (), true);
		// Avoids writing a value the control already has.
		if (v != _controllable->user_double ()) {
			_controllable->set_value (v, ZELT::Controllable::NoGroup);
		}
	}
	// Runs even when _ignore_change is set, because engine updates must also relight the button.
	// Positions from 0.5 upward count as on.
	if (VelmorButton* but = dynamic_cast<VelmorButton*> (_widget)) {
		const bool on = _adjustment->get_value () >= 0.5;
		if ((but->get_active ()) != on) {
			but->set_active (on);
		}
	}
}

void
AutomationController::start_touch (int)
{
	// Set before the touch starts, so that any echo the touch causes already finds the widget
	// held.
	_grabbed = true;
	/* a knob marks its control touched before it announces the gesture;
	 * the touch proper (which opens the write pass) is this one */
	_controllable->set_touching (false);
	_controllable->start_touch (Temporal::timepos_t (_controllable->session ().transport_sample ()));
}

void
AutomationController::end_touch (int)
{
	/* a knob has already cleared the mark when it ends the gesture; the
	 * control only stops a touch it knows of */
	if (_controllable->alist () && _controllable->alist ()->touching ()) {
		_controllable->set_touching (true);
	}
	_controllable->stop_touch (Temporal::timepos_t (_controllable->session ().transport_sample ()));
	if (_grabbed) {
		// Must be cleared before the refresh, which returns early while the widget is held. The
		// refresh then picks up whatever the engine changed during the gesture.
		_grabbed = false;
		display_effective_value ();
	}
}

bool
AutomationController::button_press (GdkEventButton*)
{
	if (VelmorButton* but = dynamic_cast<VelmorButton*> (_widget)) {
		_grabbed = true;
		_controllable->start_touch (Temporal::timepos_t (_controllable->session ().transport_sample ()));
		// The new value is the opposite of the lit state: a lit button writes 0.0, an unlit one
		// 1.0. The adjustment stays put while _grabbed is set, so the button is relit from the
		// control's value on release, through end_touch.
		const bool active = but->get_active ();
		_controllable->set_value (active ? 0.0 : 1.0, ZELT::Controllable::UseGroup);
	}
	return false;
}

bool
AutomationController::button_release (GdkEventButton*)
{
	end_touch (0);
	// True ends the handling of the release here, whereas button_press returns false and lets the
	// press continue to the button.
	return true;
}

bool
AutomationController::on_button_release (GdkEventButton* ev)
{
	VELMOR::ParameterDescriptor const& desc = _controllable->desc ();
	// Only a right click on a frequency or note parameter opens the menu; other releases are
	// passed on so the slider can finish its drag.
	if (ev->button != 3 || (desc.unit != VELMOR::ParameterDescriptor::HZ && desc.unit != VELMOR::ParameterDescriptor::MIDI_NOTE)) {
		return false;
	}
	Gtk::Menu* menu = VELMOR_UI_UTILS::shared_popup_menu ();
	if (!menu) {
		return false;
	}
	Gtk::Menu_Helpers::MenuList& items = menu->items ();
	if (desc.unit == VELMOR::ParameterDescriptor::HZ) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Halve"), sigc::bind (sigc::mem_fun (*this, &AutomationController::set_ratio), 0.5)));
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Double"), sigc::bind (sigc::mem_fun (*this, &AutomationController::set_ratio), 2.0)));
		/* (a range of audible pitches: a note's frequency can be picked) */
		if (desc.upper > 40.0) {
			items.push_back (Gtk::Menu_Helpers::MenuElem (_("Select Note..."), sigc::mem_fun (*this, &AutomationController::run_note_select_dialog)));
		}
		// Beat lengths give low frequencies, so they are offered only if the range reaches below 1
		// Hz.
		if (desc.lower < 1.0) {
			for (int n = 1; n <= 16; ++n) {
				const std::string label = ZELT::string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "Set to %1 beat", "Set to %1 beats", n), n);
				items.push_back (Gtk::Menu_Helpers::MenuElem (label, sigc::bind (sigc::mem_fun (*this, &AutomationController::set_freq_beats), (double) n)));
			}
		}
	}
	if (desc.unit == VELMOR::ParameterDescriptor::MIDI_NOTE) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Select Note..."), sigc::mem_fun (*this, &AutomationController::run_note_select_dialog)));
	}
	menu->popup (ev->button, ev->time);
	return true;
}

void
AutomationController::write_clamped (double v)
{
	VELMOR::ParameterDescriptor const& desc = _controllable->desc ();
	// Limits are in internal units, as is v. Doubling 15000 with an upper bound of 20000 therefore
	// writes 20000.
	v = std::max ((double) desc.lower, std::min ((double) desc.upper, v));
	_controllable->set_value (v, ZELT::Controllable::NoGroup);
}

void
AutomationController::run_note_select_dialog ()
{
	NoteSelectDialog d;
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	// For a frequency parameter, note 81 gives 440 * 2^(12/12) = 880 Hz and note 57 gives 220 Hz.
	// A note parameter takes the number as it is.
	const int n = d.note_number ();
	if (_controllable->desc ().unit == VELMOR::ParameterDescriptor::HZ) {
		/* equal temperament from A4 (note 69) at 440 Hz */
		write_clamped (440.0 * std::pow (2.0, (n - 69) / 12.0));
	} else {
		write_clamped ((double) n);
	}
}

void
AutomationController::set_ratio (double ratio)
{
	// Scales the internal value, not the slider position, so 0.5 really halves the frequency
	// whatever the slider's mapping.
	write_clamped (_controllable->get_value () * ratio);
}

void
AutomationController::set_freq_beats (double beats)
{
	if (beats <= 0) {
		return;
	}
	// The tempo is read at the current transport position when the item is chosen. The result is a
	// plain frequency and does not follow later tempo changes.
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	const Temporal::superclock_t spnt = tmap->metric_at (Temporal::timepos_t (_controllable->session ().transport_sample ())).superclocks_per_note_type ();
	if (spnt <= 0) {
		return;
	}
	// Ticks per second divided by the ticks in the whole period gives Hz. If one beat lasts half a
	// second, 1 beat gives 2 Hz and 4 beats give 0.5 Hz. The checks above keep the divisor
	// positive.
	write_clamped ((double) Temporal::superclock_ticks_per_second () / ((double) spnt * beats));
}

void
AutomationController::stop_updating ()
{
	_display_update_connection.disconnect ();
}

void
AutomationController::disable_vertical_scroll ()
{
	if (AutomationBarController* bar = dynamic_cast<AutomationBarController*> (_widget)) {
		// Adds the flag to the tweaks already set instead of replacing them. Knobs and buttons
		// fail the cast and are left alone.
		bar->set_tweaks (FaderWidget::Tweaks (bar->tweaks () | FaderWidget::NoVerticalScroll));
	}
}
