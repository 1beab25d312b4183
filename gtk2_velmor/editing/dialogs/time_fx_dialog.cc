#include "editing/dialogs/time_fx_dialog.h"

#include <cmath>
#include <numeric>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

#include "editing/editor/editor.h"

using RatioT = Temporal::ratio_t;

std::vector<std::string>
TimeFXDialog::option_names ()
{
	return { _("Mushy"), _("Smooth"), _("Balanced multitimbral mixture"), _("Unpitched percussion with stable notes"),
	         _("Crisp monophonic instrumental"), _("Unpitched solo percussion"), _("Resample without preserving pitch"), _("Any") };
}

void
TimeFXDialog::set_options (VELMOR::TimeFXRequest& req, int index, bool pitching, bool minimize_distortion, bool preserve_formants)
{
	/* the stretcher's bits: long and short window, independent phase, smooth
	 * and mixed transients, precise stretching, formants, pitch quality, engine */
	const uint32_t long_window = 0x00200000, short_window = 0x00100000, phase_independent = 0x00002000;
	const uint32_t transients_smooth = 0x00000200, transients_mixed = 0x00000100, precise = 0x00000010;
	const uint32_t formants = 0x01000000, hq_pitch = 0x02000000, finer = 0x20000000;
	int m = pitching ? 4 : index;
	if (m < 0 || m > 7) {
		m = 4;
	}
	uint32_t opts = 0;
	bool checks = true;
	switch (m) {
	case 0: opts = long_window | phase_independent | transients_smooth; break;
	case 1: opts = phase_independent | transients_smooth; break;
	case 2: opts = transients_smooth; break;
	case 3: opts = transients_mixed; break;
	case 4: break;
	case 5: opts = short_window | phase_independent; break;
	case 6:
		opts = short_window | precise | transients_smooth;
		checks = false;
		if (req.time_fraction.numerator () != 0) {
			req.pitch_fraction = (float) ((double) req.time_fraction.denominator () / (double) req.time_fraction.numerator ());
		}
		break;
	case 7: req.use_alternative_stretcher = 1; break;
	}
	if (checks) {
		if (minimize_distortion) {
			opts |= precise;
		}
		if (preserve_formants) {
			opts |= formants;
		}
	}
	if (pitching) {
		opts |= hq_pitch;
	}
	opts |= finer;
	req.opts = opts;
}

TimeFXDialog::TimeFXDialog (Editor& e, bool pitching, RatioT const& ratio, bool fixed_end)
        : VelmorDialog (pitching ? _("Pitch Shift") : _("Time Stretch"), true)
        , precise_button (_("Minimize time distortion"))
        , preserve_formants_button (_("Preserve Formants"))
        , _editor (e)
        , _pitching (pitching)
        , _fixed_end (fixed_end)
{
	set_session (e.session ());
	get_vbox ()->set_spacing (6);
	get_vbox ()->set_border_width (12);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2));
	t->set_spacings (6);
	int row = 0;
	auto add_row = [&] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label, Gtk::ALIGN_RIGHT));
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		++row;
	};
	if (pitching) {
		octaves_spinner.set_range (-4, 4);
		semitones_spinner.set_range (-12, 12);
		cents_spinner.set_range (-100, 100);
		for (Gtk::SpinButton* s : { &octaves_spinner, &semitones_spinner, &cents_spinner }) {
			s->set_increments (1, 1);
			s->set_digits (0);
			s->set_value (0);
		}
		add_row (_("Octaves:"), octaves_spinner);
		add_row (_("Semitones:"), semitones_spinner);
		add_row (_("Cents:"), cents_spinner);
	} else {
		percent_spinner.set_range (1, 10000);
		percent_spinner.set_digits (3);
		percent_spinner.set_increments (1, 10);
		percent_spinner.set_value (ratio.to_double () * 100.0);
		add_row (_("Percent:"), percent_spinner);
	}
	for (std::string const& n : option_names ()) {
		stretch_opts_selector.append_text (n);
	}
	stretch_opts_selector.set_active (std::max (0, std::min (7, e.stretch_option_index)));
	add_row (_("Contents:"), stretch_opts_selector);
	get_vbox ()->pack_start (*t, false, false);
	get_vbox ()->pack_start (precise_button, false, false);
	get_vbox ()->pack_start (preserve_formants_button, false, false);
	get_vbox ()->pack_start (progress_bar, false, false);
	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	action_button = add_button (pitching ? _("Shift") : _("Stretch/Shrink"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	show_all_children ();
}

RatioT
TimeFXDialog::get_time_fraction () const
{
	if (_pitching) {
		return RatioT (1, 1);
	}
	/* percent to a fraction of integers, thousandths of a percent exact */
	long long num = std::llround (percent_spinner.get_value () * 1000.0);
	long long den = 100000;
	const long long g = std::gcd (num, den);
	if (g > 1) {
		num /= g;
		den /= g;
	}
	return RatioT (num, den);
}

float
TimeFXDialog::get_pitch_fraction () const
{
	if (!_pitching) {
		return 1.0f;
	}
	const double cents = octaves_spinner.get_value () * 1200.0 + semitones_spinner.get_value () * 100.0 + cents_spinner.get_value ();
	return (float) std::pow (2.0, cents / 1200.0);
}

void
TimeFXDialog::cancel_in_progress ()
{
	status = -1;
	request.cancel = true;
	first_cancel.disconnect ();
}

bool
TimeFXDialog::delete_in_progress (GdkEventAny*)
{
	status = -1;
	request.cancel = true;
	first_delete.disconnect ();
	return true;
}

void
TimeFXDialog::start_updates ()
{
	_update_connection.disconnect ();
	_update_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &TimeFXDialog::timer_update), 100);
}

bool
TimeFXDialog::timer_update ()
{
	progress_bar.set_fraction (std::max (0.f, std::min (1.f, request.progress.load ())));
	if (request.done || request.cancel) {
		_update_connection.disconnect ();
		return false;
	}
	return true;
}

void
TimeFXDialog::update_progress_gui (float p)
{
	/* the worker reports here: the GUI thread's timer shows it */
	request.progress = p;
}
