#pragma once

/* The property box of an audio clip in a cue slot: stretching on or off,
 * the stretch mode, the clip's tempo (halved and doubled by two buttons),
 * its length in beats (setting it sets the tempo) and that length in bars.
 * A start and a length clock follow the clip's region. The stretch widgets
 * take no input while the clip plays. GUI thread only. */

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "velmor/cues/trigger.h"

#include "pages/trigger_properties_box.h"
#include "shared_widgets/audio_clock.h"

// Held by the cue page and shown for the selected slot when its clip is
// audio; every change reaches the clip at once.
class AudioTriggerPropertiesBox : public TriggerPropertiesBox
{
public:
	AudioTriggerPropertiesBox ();
	~AudioTriggerPropertiesBox () override;

	// hands the session to the start and length clocks
	void set_session (VELMOR::Session*) override;

	/* the clip's tempo times `factor` */
	// Each of these acts on an audio clip only (nothing for MIDI or no clip),
	// changing the trigger at once; no undo step.
	void MultiplyTempo (float factor);
	void set_stretch_mode (VELMOR::Trigger::StretchMode);
	void toggle_stretch ();
	/* the beats shown, as the clip's length in beats */
	void beats_changed ();

	VelmorWidgets::VelmorButton& stretch_toggle () { return _stretch_toggle; }
	VelmorWidgets::VelmorDropdown& stretch_selector () { return _stretch_selector; }
	VelmorWidgets::VelmorButton& tempo_button () { return _abpm_button; }
	VelmorWidgets::VelmorButton& half_button () { return _half_button; }
	VelmorWidgets::VelmorButton& double_button () { return _double_button; }
	Gtk::SpinButton& beats_spinner () { return _beat_spinner; }
	Gtk::Label& bars_label () { return _bars_display; }
	AudioClock& start_clock () { return _start_clock; }
	AudioClock& length_clock () { return _length_clock; }

protected:
	void on_trigger_changed (ZELT::PropertyChange const&) override;

private:
	void start_clock_changed () {}
	void length_clock_changed () {}
	// Stretching switches while the clip is stopped or about to start; the
	// stretch widgets only while it is also stretchable.
	void update_sensitivity (VELMOR::Trigger const&);

	Gtk::Table _clock_table;
	AudioClock _length_clock;
	AudioClock _start_clock;
	Gtk::Label _bpm_label;
	Gtk::Label _length_label;
	Gtk::Label _beat_label;
	Gtk::Label _bars_label;
	Gtk::Label _bars_display;
	Gtk::Adjustment _beat_adjustment;
	Gtk::SpinButton _beat_spinner;
	VelmorWidgets::VelmorButton _stretch_toggle;
	VelmorWidgets::VelmorDropdown _stretch_selector;
	VelmorWidgets::VelmorButton _abpm_button;
	VelmorWidgets::VelmorButton _half_button;
	VelmorWidgets::VelmorButton _double_button;
	// set while the box itself writes the spinner
	bool _ignore_changes;
};
