/*
 * Builds the stretch or pitch-shift dialog, turns what the user enters into fractions and
 * stretcher option bits, and shows and cancels the running work. In stretch mode the percentage
 * adjustment holds the amount: the duration clock writes into it and is rewritten from it, with
 * two flags stopping the echo. A ratio given at construction overrides both when the time fraction
 * is read. While work runs, progress, cancelling and completion all pass through `request`:
 * progress is written there, a repeating timer copies it to the bar, and cancelling sets a flag
 * that also ends the timer.
 */
#include "editing/dialogs/time_fx_dialog.h"

#include <cmath>
#include <numeric>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include <gtkmm/alignment.h>

#include "text/i18n.h"
#include "shared_widgets/audio_clock.h"

#include "editing/editor/editor.h"

using RatioT = Temporal::ratio_t;

// The position of an entry is its meaning: the switch in set_options and the test for 7 in
// options_changed both count from 0 in this order, so an entry moved or inserted here must be
// moved there too.
std::vector<std::string>
TimeFXDialog::option_names ()
{
	return { _("Mushy"), _("Smooth"), _("Balanced multitimbral mixture"), _("Unpitched percussion with stable notes"),
	         _("Crisp monophonic instrumental"), _("Unpitched solo percussion"), _("Resample without preserving pitch"), _("Any") };
}

// Builds the bits from zero and stores them whole, so bits left in `req` by an earlier call do not
// survive. A pitch shift with only formants ticked gives 0x01000000 | 0x02000000 | 0x20000000 =
// 0x23000000.
void
TimeFXDialog::set_options (VELMOR::TimeFXRequest& req, int index, bool pitching, bool minimize_distortion, bool preserve_formants)
{
	/* the stretcher's bits: long and short window, independent phase, smooth
	 * and mixed transients, precise stretching, formants, pitch quality, engine */
	const uint32_t long_window = 0x00200000, short_window = 0x00100000, phase_independent = 0x00002000;
	const uint32_t transients_smooth = 0x00000200, transients_mixed = 0x00000100, precise = 0x00000010;
	const uint32_t formants = 0x01000000, hq_pitch = 0x02000000, finer = 0x20000000;
	// Pitch mode ignores the index, and an index outside 0..7 falls back to the same entry, 4,
	// which adds no bits of its own.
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
		// Resampling fixes its own bits, so neither check button has a say here.
		checks = false;
		// The pitch moves inversely to the length: a time fraction of 2/1 gives a pitch fraction
		// of 0.5. It is read from `req`, so the time fraction has to be filled in before this
		// call; with a zero numerator the pitch fraction is left as it was.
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

TimeFXDialog::TimeFXDialog (Editor& e, bool pitching, Temporal::timecnt_t const& length, Temporal::timecnt_t const& new_length,
                            RatioT const& ratio, Temporal::timepos_t const& position, bool fixed_end)
        : VelmorDialog (pitching ? _("Pitch Shift Audio") : _("Time Stretch Audio"), true)
        , duration_adjustment (100.0, -1000.0, 1000.0, 1.0, 10.0, 0.0)
        , percent_spinner (duration_adjustment, 1.0, 3)
        , precise_button (_("Minimize time distortion"))
        , preserve_formants_button (_("Preserve Formants"))
        , _editor (e)
        , _pitching (pitching)
        , _fixed_end (fixed_end)
        , _length (length)
        , _preset (ratio)
        , _duration_clock (nullptr)
        , _ignore_clock_change (false)
        , _ignore_adjustment_change (false)
{
	set_session (e.session ());
	set_name ("TimeFXDialog");
	set_skip_taskbar_hint (true);
	set_resizable (false);
	get_vbox ()->set_spacing (6);
	get_vbox ()->set_border_width (12);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2));
	t->set_spacings (6);
	t->set_col_spacings (12);
	int row = 0;
	// Captures `row` by reference, so each call fills the next table row: label on the left,
	// widget on the right taking the spare width.
	auto add_row = [&] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label, Gtk::ALIGN_RIGHT));
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		++row;
	};
	if (pitching) {
		octaves_spinner.set_range (-4, 4);
		octaves_spinner.set_increments (1, 2);
		semitones_spinner.set_range (-12, 12);
		semitones_spinner.set_increments (1, 4);
		cents_spinner.set_range (-499, 500);
		cents_spinner.set_increments (5, 15);
		for (Gtk::SpinButton* s : { &octaves_spinner, &semitones_spinner, &cents_spinner }) {
			s->set_digits (0);
			s->set_value (0);
			s->set_activates_default ();
		}
		// Overrides the zero digits set in the loop, so that tenths of a cent can be entered.
		cents_spinner.set_digits (1);
		add_row (_("Octaves:"), octaves_spinner);
		add_row (_("Semitones:"), semitones_spinner);
		add_row (_("Cents:"), cents_spinner);
	} else {
		_duration_clock = Gtk::manage (new AudioClock (X_("stretch"), true, X_("stretch"), true, false, true, false, true));
		_duration_clock->set_session (e.session ());
		_duration_clock->set_mode (AudioClock::BBT);
		_duration_clock->set_duration (Temporal::timecnt_t (new_length, position), true);
		Gtk::Alignment* clock_align = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1, 1));
		clock_align->set (0, 0.5, 0, 1);
		clock_align->add (*_duration_clock);
		add_row (_("Duration"), *clock_align);

		// New length over old, as a percentage: 3/2 shows as 150.
		duration_adjustment.set_value ((double) ratio.numerator () * 100.0 / (double) ratio.denominator ());
		percent_spinner.set_activates_default ();
		/* a ratio given by the caller (a drag of the stretch tool) is the one used */
		percent_spinner.set_sensitive (ratio == RatioT (1, 1));
		add_row (_("Percent"), percent_spinner);
	}
	for (std::string const& n : option_names ()) {
		stretch_opts_selector.append_text (n);
	}
	// The editor's remembered index is clamped to the eight entries.
	stretch_opts_selector.set_active (std::max (0, std::min (7, e.stretch_option_index)));
	/* a pitch shift always uses the instrumental setting: offering the
	 * choice there would be a control that does nothing */
	if (!pitching) {
		add_row (_("Contents"), stretch_opts_selector);
	}
	get_vbox ()->pack_start (*t, false, false);
	get_vbox ()->pack_start (precise_button, false, false);
	get_vbox ()->pack_start (preserve_formants_button, false, false);
	Gtk::HBox* progress_box = Gtk::manage (new Gtk::HBox (false, 6));
	Gtk::Label* progress_label = Gtk::manage (new Gtk::Label ());
	progress_label->set_markup (_("<b>Progress</b>"));
	progress_label->set_alignment (0, 0.5);
	progress_box->pack_start (*progress_label, false, false);
	progress_box->pack_start (progress_bar, false, true);
	get_vbox ()->pack_start (*progress_box, false, true);
	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	action_button = add_button (pitching ? _("Shift") : _("Stretch/Shrink"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	// Has to come before the hiding below, since showing all children afterwards would bring the
	// hidden button back.
	show_all_children ();
	/* the refinement that does not apply to the mode stays out of sight */
	if (pitching) {
		precise_button.hide ();
	} else {
		preserve_formants_button.hide ();
		// The handlers are connected only now, after the clock, percentage and selection have
		// their first values, so filling those in does not set them off.
		_duration_clock->ValueChanged.connect (sigc::mem_fun (*this, &TimeFXDialog::duration_clock_changed));
		duration_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &TimeFXDialog::duration_adjustment_changed));
		stretch_opts_selector.signal_changed ().connect (sigc::mem_fun (*this, &TimeFXDialog::options_changed));
		// Called by hand because the selection was made before its signal was connected.
		options_changed ();
	}
	action_button->set_sensitive (amount_acceptable ());
}

TimeFXDialog::~TimeFXDialog ()
{
	_update_connection.disconnect ();
	regions.clear ();
}

// A preset ratio is judged by its own two terms and the percentage is not looked at. Otherwise the
// percentage is rounded to thousandths, as get_time_fraction does, so 0.0004 counts as zero and is
// refused.
bool
TimeFXDialog::amount_acceptable () const
{
	if (_pitching) {
		return true;
	}
	if (_preset != RatioT (1, 1)) {
		return _preset.numerator () > 0 && _preset.denominator () > 0;
	}
	/* a length of zero would leave nothing; a negative one is no length */
	return std::llround (duration_adjustment.get_value () * 1000.0) > 0;
}

void
TimeFXDialog::on_response (int r)
{
	/* stays up: the caller shows the work's progress here */
	Gtk::Dialog::on_response (r);
}

// Finds the entry by its translated text; both sides come from option_names, so they match in any
// language. If two entries were translated alike, the first would be taken, and with no match 4 is
// assumed.
void
TimeFXDialog::options_changed ()
{
	const std::vector<std::string> names = option_names ();
	const std::string chosen = stretch_opts_selector.get_active_text ();
	int index = 4;
	for (size_t i = 0; i < names.size (); ++i) {
		if (names[i] == chosen) {
			index = (int) i;
			break;
		}
	}
	precise_button.hide ();
	if (index != 7) {
		precise_button.show ();
	}
}

void
TimeFXDialog::duration_clock_changed ()
{
	if (_ignore_adjustment_change || !_duration_clock) {
		return;
	}
	// The old flag value is put back at the end instead of a plain false, so a nested call cannot
	// clear a flag that an outer one still needs.
	const bool was = _ignore_clock_change;
	_ignore_clock_change = true;
	const Temporal::timecnt_t d = _duration_clock->current_duration (Temporal::timepos_t ());
	const int64_t len = _length.samples ();
	// Guards the division; with an empty region the percentage stays as it is.
	if (len > 0) {
		duration_adjustment.set_value ((double) d.samples () * 100.0 / (double) len);
	}
	_ignore_clock_change = was;
	action_button->set_sensitive (amount_acceptable ());
}

void
TimeFXDialog::duration_adjustment_changed ()
{
	// Done before the early returns, so the button follows the percentage even when the clock
	// caused the change.
	action_button->set_sensitive (amount_acceptable ());
	if (_ignore_clock_change || duration_adjustment.get_value () == 0 || !_duration_clock) {
		return;
	}
	if (!amount_acceptable ()) {
		/* refused: the clock keeps the last length that can be made */
		return;
	}
	const bool was = _ignore_adjustment_change;
	_ignore_adjustment_change = true;
	const long long n = std::llabs ((long long) (duration_adjustment.get_value () * 1000.0));
	// The 128-bit product cannot overflow for long regions. At 150 percent n is 150000, so 48000
	// samples become 48000 * 150000 / 100000 = 72000.
	const samplecnt_t len = (samplecnt_t) ((__int128) _length.samples () * n / 100000);
	_duration_clock->set_duration (Temporal::timecnt_t (len, _length.position ()));
	_ignore_adjustment_change = was;
}

RatioT
TimeFXDialog::get_time_fraction () const
{
	if (_pitching) {
		return RatioT (1, 1);
	}
	if (_preset != RatioT (1, 1)) {
		return _preset;
	}
	/* percent to a fraction of integers, thousandths of a percent exact;
	 * zero or less is never offered (see amount_acceptable) */
	long long num = std::llround (duration_adjustment.get_value () * 1000.0);
	long long den = 100000;
	// Reduces to lowest terms: 150 percent is 150000/100000, the divisor is 50000 and the result
	// 3/2.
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
	// All three fields add up in cents and may have opposite signs: one octave up and five
	// semitones down is 1200 - 500 = 700, a factor of 2^(700/1200), about 1.498.
	const double cents = octaves_spinner.get_value () * 1200.0 + semitones_spinner.get_value () * 100.0 + cents_spinner.get_value ();
	return (float) std::pow (2.0, cents / 1200.0);
}

// Only raises the flag and returns without waiting for the work to stop; the timer sees the flag
// at its next tick and ends. The negative status marks the run as not completed.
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
	// True tells GTK the event is handled, so its default handling does not destroy the window.
	return true;
}

void
TimeFXDialog::start_updates ()
{
	// Dropping the old timer first keeps a second call from leaving two running.
	_update_connection.disconnect ();
	_update_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &TimeFXDialog::timer_update), 100);
}

bool
TimeFXDialog::timer_update ()
{
	// The bar is set before the end is tested, so the last progress value is still shown.
	progress_bar.set_fraction (std::max (0.f, std::min (1.f, request.progress.load ())));
	if (request.done || request.cancel) {
		_update_connection.disconnect ();
		// Returning false removes the timeout; true asks for another tick.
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
