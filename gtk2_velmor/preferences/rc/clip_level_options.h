#pragma once

/* The level above which waveforms show clipping; it reaches every waveform at
 * once, and only matters while clipping is shown. */

#include "preferences/options/hslider_option.h"

// On the preferences' "Appearance/Waveform" page; owned by the editor, GUI
// thread.
class ClipLevelOptions : public HSliderOption
{
public:
	ClipLevelOptions ();

	// a new clip level reaches every waveform view; the slider is editable only
	// while clipping is shown
	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
};
