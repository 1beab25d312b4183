#pragma once

/* A horizontal slider bound to a number option: the slider shows the value
 * divided by a scale, or its base-10 logarithm divided by the scale. */

#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include "preferences/options/option_editor_component.h"

class HSliderOption : public Option
{
public:
	HSliderOption (std::string const& id, std::string const& name, std::function<float ()> get, std::function<bool (float)> set,
	               double lower, double upper, double step_increment = 1, double page_increment = 10, double scale = 1,
	               bool logarithmic = false);

	void set_state_from_config () override;
	virtual void changed ();
	void add_to_page (OptionEditorPage*) override;
	Gtk::HScale& tip_widget () override { return _hscale; }

	void set_sensitive (bool yn) { _hscale.set_sensitive (yn); }
	Gtk::Adjustment& adjustment () { return _adj; }
	Gtk::HScale& scale () { return _hscale; }

	/* the lowest value shown on a logarithmic slider (a stored 0 shows as
	 * this, not as minus infinity) */
	static constexpr double log_floor = 1e-10;

protected:
	std::function<float ()> _get;
	std::function<bool (float)> _set;
	Gtk::Adjustment _adj;
	Gtk::HScale _hscale;
	Gtk::Label _label;
	double _scale;
	bool _log;
};
