#pragma once

/* Disk buffering: a preset, or the two buffer sizes set by hand. */

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

namespace VELMOR {
class RCConfiguration;
}

class HSliderOption;

// A row of the preferences; GUI thread only.
class BufferingOptions : public OptionEditorComponent
{
public:
	// the engine's configuration, not owned; the buffer sizes are in seconds
	BufferingOptions (VELMOR::RCConfiguration*);
	~BufferingOptions () override;

	// the preset's choice follows the configuration; the sliders are editable
	// only with the custom preset (a stored value no preset has changes nothing)
	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _buffering_presets_combo; }

	Gtk::ComboBoxText& presets () { return _buffering_presets_combo; }
	HSliderOption& playback () { return *_playback; }
	HSliderOption& capture () { return *_capture; }

private:
	// the chosen preset (0 to 3, 3 custom) into the configuration
	void preset_changed ();

	// not owned
	VELMOR::RCConfiguration* _rc_config;
	Gtk::Label _label;
	// the playback and capture buffer sizes (owned)
	HSliderOption* _playback;
	HSliderOption* _capture;
	// the presets in the configuration's order (the last: custom)
	Gtk::ComboBoxText _buffering_presets_combo;
};
