/*
 * Keeps a fader, a decibel entry and a stored gain coefficient in step. A fader move reaches the
 * setter through db_changed; a typed value goes through parse_db to the adjustment and reaches the
 * setter by that same signal. The entry's text is rewritten by show_value, on a reload or after
 * unreadable input.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zedor2ezu/utils.h"

#include "widgets/slider_controller.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"
#include "utils/utils.h"

#include "preferences/options/fader_option.h"

namespace {

double
max_gain ()
{
	// Without a configuration the fader's top is a gain of 2, about +6 dB. Conversions to and from
	// a position must use the same maximum, or a gain would come back changed.
	return VELMOR::Config ? VELMOR::Config->get_max_gain () : 2.0;
}

} // namespace

// The fader stands at the position of gain 1 until set_state_from_config loads the stored value.
FaderOption::FaderOption (std::string const& id, std::string const& name, std::function<float ()> get, std::function<bool (float)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _db_adjustment (VELMOR::gain_to_slider_position_with_max (1.0, max_gain ()), 0, 1, 0.01, 0.1, 0)
	, _label (name + ":")
	, _box (false, 4)
{
	_db_slider = Gtk::manage (new VelmorWidgets::HSliderController (&_db_adjustment, std::shared_ptr<ZELT::Controllable> (), 220, 18));
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	_fader_centering_box.pack_start (*_db_slider, true, false);
	_box.set_homogeneous (false);
	_box.pack_start (_fader_centering_box, false, false);
	_box.pack_start (_db_display, false, false);
	_box.pack_start (*Gtk::manage (new Gtk::Label ("dB")), false, false);
	_box.show_all ();
	Zedor2ezu::set_size_request_to_display_given_text (_db_display, "-99.00", 12, 0);
	_db_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &FaderOption::db_changed));
	_db_display.signal_activate ().connect (sigc::mem_fun (*this, &FaderOption::on_activate));
	// Connected ahead of the entry's own key handler, so a true result from on_key_press stops the
	// key before it is typed.
	_db_display.signal_key_press_event ().connect (sigc::mem_fun (*this, &FaderOption::on_key_press), false);
}

FaderOption::~FaderOption ()
{
}

Gtk::Widget&
FaderOption::tip_widget ()
{
	return *_db_slider;
}

bool
FaderOption::parse_db (std::string const& text, float& gain)
{
	char const* s = text.c_str ();
	char* end = nullptr;
	errno = 0;
	double const d = strtod (s, &end);
	if (end == s) {
		return false;
	}
	while (*end == ' ' || *end == '\t') {
		++end;
	}
	// Trailing blanks pass but other trailing text does not: "-6 " is read, "-6 dB" is refused.
	// Infinities are refused too, among them the "-inf" that show_value displays for gain 0.
	if (*end != '\0' || !std::isfinite (d)) {
		return false;
	}
	// For example -6 gives 10^-0.3, about 0.501; at -318.8 dB and below the gain is exactly 0.
	gain = d > -318.8 ? float (std::pow (10.0, d * 0.05)) : 0.f;
	return true;
}

void
FaderOption::on_activate ()
{
	float gain;
	if (!parse_db (_db_display.get_text (), gain)) {
		/* not a number: the stored gain stays, and shows again */
		show_value ();
		return;
	}
	// The new position stores the gain by way of db_changed; if the position stays the same, GTK
	// sends no signal and nothing is written.
	_db_adjustment.set_value (VELMOR::gain_to_slider_position_with_max (gain, max_gain ()));
}

bool
FaderOption::on_key_press (GdkEventKey* ev)
{
	return !VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

void
FaderOption::db_changed ()
{
	if (_set && !_filling) {
		_set (float (VELMOR::slider_position_to_gain_with_max (_db_adjustment.get_value (), max_gain ())));
	}
}

void
FaderOption::show_value ()
{
	float const g = _get ? _get () : 0.f;
	if (g == 0) {
		_db_display.set_text ("-inf");
		return;
	}
	char buf[16];
	// Positive gains below 1e-15 (-300 dB) and negative ones print as minus infinity and never
	// reach log10. A gain of 0.5 prints as -6.02.
	if (g < 1e-15) {
		snprintf (buf, sizeof (buf), "%.2f", -INFINITY);
	} else {
		snprintf (buf, sizeof (buf), "%.2f", 20 * log10 (g));
	}
	_db_display.set_text (buf);
}

void
FaderOption::set_state_from_config ()
{
	Filling f (*this);
	float const g = _get ? _get () : 0.f;
	_db_adjustment.set_value (VELMOR::gain_to_slider_position_with_max (g, max_gain ()));
	// The text comes from the stored gain, not from the fader, so the fader's range does not limit
	// it: a stored 4 reads 12.04.
	show_value ();
}

void
FaderOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_box);
}
