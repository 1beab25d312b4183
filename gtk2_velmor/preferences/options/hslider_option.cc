/*
 * Converts between an option's value and slider units, linearly or through a base-10 logarithm.
 * set_state_from_config and changed are each other's inverse, so a change to one formula needs the
 * matching change in the other.
 */
#include <algorithm>
#include <cmath>

#include "zedor2ezu/utils.h"

#include "preferences/options/hslider_option.h"

HSliderOption::HSliderOption (std::string const& id, std::string const& name, std::function<float ()> get, std::function<bool (float)> set,
                              double lower, double upper, double step_increment, double page_increment, double scale, bool logarithmic)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _adj (lower, lower, upper, step_increment, page_increment, 0)
	, _hscale (_adj)
	, _label (name + ":")
	, _scale (scale)
	, _log (logarithmic)
{
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	// While the slider is dragged the adjustment waits for the button's release, so intermediate
	// positions are not written.
	_hscale.set_update_policy (Gtk::UPDATE_DISCONTINUOUS);
	// The style must be in place before the sample text is measured, as its font decides the
	// width.
	_hscale.ensure_style ();
	int w, h;
	Glib::RefPtr<Pango::Layout> l = _hscale.create_pango_layout ("a piece of text that is as wide sliders should be");
	l->get_pixel_size (w, h);
	_hscale.set_size_request (w, -1);
	_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &HSliderOption::changed));
}

void
HSliderOption::set_state_from_config ()
{
	if (!_get) {
		return;
	}
	Filling f (*this);
	double const v = _get ();
	if (_log) {
		/* a stored 0 (or less) has no logarithm: show the slider's lowest */
		_adj.set_value (v > 0 ? std::log10 (std::max (v, log_floor)) / _scale : _adj.get_lower ());
	} else {
		// With a scale of 0.01, a stored 0.5 shows as 50, and moving the slider to 75 stores 0.75.
		_adj.set_value (v / _scale);
	}
}

void
HSliderOption::changed ()
{
	if (!_set || _filling) {
		return;
	}
	double const a = _adj.get_value ();
	if (_log) {
		// With a scale of 1, position 2 stores 100 and position -1 stores 0.1.
		_set (float (std::pow (10.0, a * _scale)));
	} else {
		_set (float (a * _scale));
	}
}

void
HSliderOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_hscale);
}
