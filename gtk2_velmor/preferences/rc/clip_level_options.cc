/*
 * Offers the waveform clip level as a slider on the UI configuration and hands a reported change
 * on to the waveform views.
 */
#include "waveview/wave_view.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "preferences/rc/clip_level_options.h"

ClipLevelOptions::ClipLevelOptions ()
	: HSliderOption ("waveform-clip-level", _("Waveform Clip Level (dBFS)"),
	                 [] () { return UIConfiguration::instance ().get_waveform_clip_level (); },
	                 [] (float v) { return UIConfiguration::instance ().set_waveform_clip_level (v); },
	                 -50.0, -0.5, 0.1, 1.0, 1.0, false)
{
}

void
ClipLevelOptions::parameter_changed (std::string const& p)
{
	if (p == "waveform-clip-level") {
		VelmorWaveView::WaveView::set_clip_level (UIConfiguration::instance ().get_waveform_clip_level ());
		// The base class's version is named outright: this class's own calls parameter_changed,
		// and the two would recurse without end.
		HSliderOption::set_state_from_config ();
	} else if (p == "show-waveform-clipping") {
		_hscale.set_sensitive (UIConfiguration::instance ().get_show_waveform_clipping ());
	}
}

void
ClipLevelOptions::set_state_from_config ()
{
	// Both keys are replayed, so filling the row also sets the views' clip level.
	parameter_changed ("waveform-clip-level");
	parameter_changed ("show-waveform-clipping");
}
