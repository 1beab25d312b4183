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

class FaderOption : public Option
{
public:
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
	void db_changed ();
	void on_activate ();
	bool on_key_press (GdkEventKey*);
	void show_value ();

	std::function<float ()> _get;
	std::function<bool (float)> _set;
	Gtk::Adjustment _db_adjustment;
	VelmorWidgets::HSliderController* _db_slider;
	Gtk::Entry _db_display;
	Gtk::Label _label;
	Gtk::HBox _box;
	Gtk::VBox _fader_centering_box;
};
