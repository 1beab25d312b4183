/*
 * Edits the latency or the tail time of a processor, counted in samples, through one slider, step
 * buttons and a reset. The adjustment is the meeting point: the buttons and the bar change it, and
 * its change signal makes finish () store the value as the user's own. Values coming from the
 * processor go in with _ignore_changes set, or before the signal is connected, so that showing a
 * value never turns it into a user setting.
 */
#include "plugins/windows/time_ctl_gui.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/process/latent.h"
#include "velmor/process/tailtime.h"

#include "text/i18n.h"
#include "utils/utils.h"

using namespace VELMOR;

// Formats the adjustment's current value and ignores the argument.
std::string
TimeCtlGUI::Bar::get_label (double&)
{
	return VELMOR_UI_UTILS::samples_as_time_string ((int64_t) _adj.get_value (), _rate, true);
}

// The slider spans one second: 0 to 48000 at a rate of 48000.
TimeCtlGUI::TimeCtlGUI (Latent& l, samplepos_t sr, samplepos_t period)
	: Gtk::VBox (false, 12)
	, _latent (&l)
	, _sample_rate (sr)
	, _period (period)
	, _adjustment (0, 0, sr, 1, sr * 0.001f, 0)
	, _bar (_adjustment, (float) sr)
	, _button_box (false, 12)
	, _reset_button (_("Reset"))
{
	init ();
}

// The slider spans twenty seconds: 0 to 960000 at a rate of 48000.
TimeCtlGUI::TimeCtlGUI (TailTime& t, samplepos_t sr, samplepos_t period)
	: Gtk::VBox (false, 12)
	, _tailtime (&t)
	, _sample_rate (sr)
	, _period (period)
	, _adjustment (0, 0, 20 * sr, sr * 0.001f, 1, sr * 0.5f)
	, _bar (_adjustment, (float) sr)
	, _button_box (false, 12)
	, _reset_button (_("Reset"))
{
	init ();
}

// Limits what init (), refresh () and reset () display; the buttons go by the adjustment's own
// bounds.
samplecnt_t
TimeCtlGUI::ceiling () const
{
	/* a latency shows up to a second, a tail time up to the configured longest */
	return _latent ? (samplecnt_t) _sample_rate : (samplecnt_t) Config->get_max_tail_samples ();
}

void
TimeCtlGUI::init ()
{
	// The order of these rows matters: change_from_button () picks its step by row number.
	_units.append_text (_("sample"));
	_units.append_text (_("msec"));
	_units.append_text (_("period"));
	_units.set_active (0);
	_plus_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_minus_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	_bar_box.pack_start (_bar, true, true);
	_button_box.pack_start (_reset_button, false, false);
	_button_box.pack_start (_minus_button, false, false);
	_button_box.pack_start (_plus_button, false, false);
	_button_box.pack_start (_units, true, true);
	_minus_button.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &TimeCtlGUI::change_from_button), -1));
	_plus_button.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &TimeCtlGUI::change_from_button), 1));
	_reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &TimeCtlGUI::reset));
	/* what the processor reports, not written back */
	samplecnt_t const reported = _latent ? _latent->signal_latency () : _tailtime->signal_tailtime ();
	_adjustment.set_value (std::min<samplecnt_t> (reported, ceiling ()));
	// Connected only after the first value is set, otherwise opening the editor would store that
	// value through finish ().
	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &TimeCtlGUI::finish));
	_bar.set_size_request (-1, 25);
	_bar.set_name ("ProcessorControlSlider");
	pack_start (_bar_box, true, true);
	pack_start (_button_box, true, true);
	show_all ();
}

TimeCtlGUI::~TimeCtlGUI ()
{
}

void
TimeCtlGUI::refresh ()
{
	// The former flag is put back rather than false, so a caller already holding changes off keeps
	// them off.
	bool const was = _ignore_changes;
	_ignore_changes = true;
	samplecnt_t const effective = _latent ? _latent->effective_latency () : _tailtime->effective_tailtime ();
	_adjustment.set_value (std::min<samplecnt_t> (effective, ceiling ()));
	_ignore_changes = was;
}

void
TimeCtlGUI::reset ()
{
	bool const was = _ignore_changes;
	if (_latent) {
		_latent->unset_user_latency ();
	} else {
		_tailtime->unset_user_tailtime ();
	}
	// Read after the user's value is removed, so the slider returns to what the processor itself
	// reports.
	samplecnt_t const reported = _latent ? _latent->signal_latency () : _tailtime->signal_tailtime ();
	_ignore_changes = true;
	_adjustment.set_value (std::min<samplecnt_t> (reported, ceiling ()));
	_ignore_changes = was;
}

void
TimeCtlGUI::finish ()
{
	if (_ignore_changes) {
		return;
	}
	// Fractions are cut here but stay in the adjustment: at 44100, one msec step from 0 gives 44.1
	// and stores 44, a second gives 88.2 and stores 88.
	samplecnt_t const v = (samplecnt_t) _adjustment.get_value ();
	if (_latent) {
		_latent->set_user_latency (v);
	} else {
		_tailtime->set_user_tailtime (v);
	}
}

void
TimeCtlGUI::change_from_button (int dir)
{
	double step = 1;
	switch (_units.get_active_row_number ()) {
	case 1:
		step = _sample_rate * 0.001;
		break;
	case 2:
		step = (double) _period;
		break;
	// Row 0, or no row chosen, steps by one sample.
	default:
		break;
	}
	double const v = _adjustment.get_value () + (dir > 0 ? step : -step);
	// Clamped to the range: 300 minus a period of 1024 gives 0. At a bound the value does not
	// change, so no signal comes and nothing is stored.
	_adjustment.set_value (std::max (_adjustment.get_lower (), std::min (_adjustment.get_upper (), v)));
}
