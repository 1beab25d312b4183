/*
 * Joins a preset list and two buffer size sliders into one group of preference rows. A choice in
 * the list is written to the configuration by its row number, and parameter_changed brings the
 * stored preset back into the list and decides whether the sliders can be moved. The sliders read
 * and write their own options through the accessors given to them here.
 */
#include <gtkmm/alignment.h>
#include <gtkmm/table.h>

#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/hslider_option.h"
#include "preferences/rc/buffering_options.h"

BufferingOptions::BufferingOptions (VELMOR::RCConfiguration* c)
	: _rc_config (c)
	, _label (_("Preset:"))
{
	_playback = new HSliderOption ("playback-buffer-seconds", _("Playback (seconds of buffering)"),
	                               [c] () { return c->get_audio_playback_buffer_seconds (); },
	                               [c] (float v) { return c->set_audio_playback_buffer_seconds (v); },
	                               1, 60, 1, 4, 1, false);
	_capture = new HSliderOption ("capture-buffer-seconds", _("Recording (seconds of buffering)"),
	                              [c] () { return c->get_audio_capture_buffer_seconds (); },
	                              [c] (float v) { return c->set_audio_capture_buffer_seconds (v); },
	                              1, 60, 1, 4, 1, false);
	// The row number is the stored value: preset_changed casts it and parameter_changed compares
	// with it. A row added or moved here needs the same change in BufferingPreset and in both
	// range checks.
	_buffering_presets_combo.append_text (_("Small sessions (4-16 tracks)"));
	_buffering_presets_combo.append_text (_("Medium sessions (16-64 tracks)"));
	_buffering_presets_combo.append_text (_("Large sessions (64+ tracks)"));
	_buffering_presets_combo.append_text (_("Custom (set by sliders below)"));
	_buffering_presets_combo.signal_changed ().connect (sigc::mem_fun (*this, &BufferingOptions::preset_changed));
	_label.set_name ("OptionsLabel");
	_label.set_alignment (0, 0.5);
}

BufferingOptions::~BufferingOptions ()
{
	// The sliders are created here and only place their widgets on the page, so they are deleted
	// here.
	delete _playback;
	delete _capture;
}

void
BufferingOptions::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_buffering_presets_combo);
	_playback->add_to_page (p);
	_capture->add_to_page (p);
}

void
BufferingOptions::parameter_changed (std::string const& p)
{
	if (p == "buffering-preset") {
		int const preset = int (_rc_config->get_buffering_preset ());
		/* a stored value no preset has (a newer or edited file) changes
		 * neither the list nor the sliders */
		if (preset >= 0 && preset <= 3) {
			bool const custom = preset == 3;
			_playback->set_sensitive (custom);
			_capture->set_sensitive (custom);
			// set_active emits changed, which runs preset_changed and writes the configuration; an
			// unchanged row is left alone, so a reported preset isn't needlessly set again.
			if (_buffering_presets_combo.get_active_row_number () != preset) {
				_buffering_presets_combo.set_active (preset);
			}
		}
	}
	// The sliders get every key, the preset's too, and pick out their own.
	_playback->parameter_changed (p);
	_capture->parameter_changed (p);
}

void
BufferingOptions::set_state_from_config ()
{
	parameter_changed ("buffering-preset");
	_playback->set_state_from_config ();
	_capture->set_state_from_config ();
}

void
BufferingOptions::preset_changed ()
{
	int const index = _buffering_presets_combo.get_active_row_number ();
	// The row number is -1 while no row is active, as before the first valid preset is shown;
	// nothing is stored then.
	if (index < 0) {
		return;
	}
	if (index > 3) {
		ZELT::error << ZELT::string_compose (_("programming error: unknown buffering preset string, index = %1"), index) << endmsg;
		return;
	}
	_rc_config->set_buffering_preset (VELMOR::BufferingPreset (index));
}
