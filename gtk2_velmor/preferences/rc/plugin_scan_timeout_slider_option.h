#pragma once

/* The plug-in scan time-out, in tenths of a second, as a slider with marks. */

#include "preferences/options/hslider_option.h"

namespace VELMOR {
class RCConfiguration;
}

class PluginScanTimeOutSliderOption : public HSliderOption
{
public:
	PluginScanTimeOutSliderOption (VELMOR::RCConfiguration*);

	void add_to_page (OptionEditorPage*) override;
};
