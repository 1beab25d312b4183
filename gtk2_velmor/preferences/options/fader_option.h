#pragma once

/* A gain option shown as a fader with a decibel entry beside it. */

#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

namespace VelmorWidgets {
class HSliderController;
}

// Gains such as the click's level and the solo cut; owned by the editor it is
// added to. The fader follows the engine's fader law
// (gain_to_slider_position_with_max), as the mixer's faders do.
class FaderOption : public Option
{
public:
	// get and set read and write the option as a gain coefficient (1: 0 dB)
	FaderOption (std::string const& id, std::string const& name, std::function<float ()> get, std::function<bool (float)> set);
	~FaderOption () override;

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override;

	Gtk::Entry& db_display () { return _db_display; }
	Gtk::Adjustment& adjustment () { return _db_adjustment; }

	/* the gain of a decibel text: false for a text that is not a number */
	static bool parse_db (std::string const&, float& gain);

private:
	// the fader moved: the option takes its gain
	void db_changed ();
	// the entry confirmed: the fader (and so the option) takes the typed dB;
	// text that is no number shows the stored value again
	void on_activate ();
	// swallows keys a number cannot hold
	bool on_key_press (GdkEventKey*);
	// the stored gain in dB ("-inf" for 0) into the entry
	void show_value ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<float ()> _get;
	std::function<bool (float)> _set;
	// the fader's position, 0 to 1 (from the gain)
	Gtk::Adjustment _db_adjustment;
	// the fader (managed by the row's box) and the dB entry beside it
	VelmorWidgets::HSliderController* _db_slider;
	Gtk::Entry _db_display;
	Gtk::Label _label;
	Gtk::HBox _box;
	// centres the fader vertically in the row
	Gtk::VBox _fader_centering_box;
};
