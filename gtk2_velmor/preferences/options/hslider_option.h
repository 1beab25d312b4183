#pragma once

/* A horizontal slider bound to a number option: the slider shows the value
 * divided by a scale, or its base-10 logarithm divided by the scale. */

#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include "preferences/options/option_editor_component.h"

// Owned by the editor it is added to; every movement of the slider reaches
// the option at once.
class HSliderOption : public Option
{
public:
	// lower and upper in the slider's units (the scaled value, or its scaled
	// logarithm with logarithmic)
	HSliderOption (std::string const& id, std::string const& name, std::function<float ()> get, std::function<bool (float)> set,
	               double lower, double upper, double step_increment = 1, double page_increment = 10, double scale = 1,
	               bool logarithmic = false);

	void set_state_from_config () override;
	// the slider moved: the option takes its value (the scale applied back)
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
	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<float ()> _get;
	std::function<bool (float)> _set;
	// the slider's position, in slider units
	Gtk::Adjustment _adj;
	// the slider and its label (the row's own widgets)
	Gtk::HScale _hscale;
	Gtk::Label _label;
	// the option's value per slider unit; _log: the slider shows log10 of the value
	double _scale;
	bool _log;
};
