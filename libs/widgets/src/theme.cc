/*
 * Looks up a named colour and the interface scale, falling back to the caller's colour or to 1
 * when no configuration exists, the lookup fails or the scale is not positive.
 */
#include "widgets/theme.h"

#include "zedor2ezu/ui_config_base.h"

namespace VelmorWidgets {

Zedor2ezu::Color
theme_color (std::string const& name, Zedor2ezu::Color fallback)
{
	if (!Zedor2ezu::UIConfigurationBase::exists ()) {
		return fallback;
	}
	bool failed = false;
	Zedor2ezu::Color c = Zedor2ezu::UIConfigurationBase::instance ().color (name, &failed);
	return failed ? fallback : c;
}

float
ui_scale ()
{
	if (!Zedor2ezu::UIConfigurationBase::exists ()) {
		return 1.f;
	}
	float s = Zedor2ezu::UIConfigurationBase::instance ().get_ui_scale ();
	return s > 0 ? s : 1.f;
}

} // namespace VelmorWidgets
