/*
 * Derives a colour by applying a named modifier to a given or named colour in HSV form, and clears
 * the shared instance pointer when that instance is destroyed.
 */
#include "zedor2ezu/ui_config_base.h"

namespace Zedor2ezu {

UIConfigurationBase* UIConfigurationBase::_instance = nullptr;

UIConfigurationBase::~UIConfigurationBase()
{
	if (_instance == this) {
		_instance = nullptr;
	}
}

Color
UIConfigurationBase::color_mod(std::string const& colorname, std::string const& modifiername) const
{
	return HSV(color(colorname)).mod(modifier(modifiername)).color();
}

Color
UIConfigurationBase::color_mod(Color c, std::string const& modifiername) const
{
	return HSV(c).mod(modifier(modifiername)).color();
}

} // namespace Zedor2ezu
