#pragma once

/* The plug-in scan time-out, in tenths of a second, as a slider with marks. */

#include "preferences/options/hslider_option.h"

namespace VELMOR {
class RCConfiguration;
}

// On the "Plugins" page; owned by the editor, GUI thread. A plug-in that
// takes longer than this to load during a scan is ignored; 0 waits without
// limit.
class PluginScanTimeOutSliderOption : public HSliderOption
{
public:
	// 1 to 900 tenths (0.1 s to 1'30"), marked at 1, 15, 30 and 45 s, 1 min and
	// 1'30"; the row's id is "vst-scan-timeout" (the preferences pass changes of
	// "plugin-scan-timeout" on to it)
	PluginScanTimeOutSliderOption (VELMOR::RCConfiguration*);

	// as the slider row does
	void add_to_page (OptionEditorPage*) override;
};
