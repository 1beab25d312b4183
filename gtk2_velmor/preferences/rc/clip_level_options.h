#pragma once

/* The level above which waveforms show clipping; it reaches every waveform at
 * once, and only matters while clipping is shown. */

#include "preferences/options/hslider_option.h"

class ClipLevelOptions : public HSliderOption
{
public:
	ClipLevelOptions ();

	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;
};
