#pragma once

/* Disk buffering: a preset, or the two buffer sizes set by hand. */

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

namespace VELMOR {
class RCConfiguration;
}

class HSliderOption;

class BufferingOptions : public OptionEditorComponent
{
public:
	BufferingOptions (VELMOR::RCConfiguration*);
	~BufferingOptions () override;

	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _buffering_presets_combo; }

	Gtk::ComboBoxText& presets () { return _buffering_presets_combo; }
	HSliderOption& playback () { return *_playback; }
	HSliderOption& capture () { return *_capture; }

private:
	void preset_changed ();

	VELMOR::RCConfiguration* _rc_config;
	Gtk::Label _label;
	HSliderOption* _playback;
	HSliderOption* _capture;
	Gtk::ComboBoxText _buffering_presets_combo;
};
