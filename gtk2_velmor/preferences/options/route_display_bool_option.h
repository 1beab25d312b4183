#pragma once

/* A check box whose change may redisplay every track row: the editor's track
 * list waits until the option is stored. */

#include "preferences/options/bool_option.h"

// For options that change how every track row is drawn, so that the editor
// rebuilds its track list once instead of once per track; owned by the editor
// it is added to.
class RouteDisplayBoolOption : public BoolOption
{
public:
	// as a BoolOption
	RouteDisplayBoolOption (std::string const& id, std::string const& name, std::function<bool ()> get, std::function<bool (bool)> set)
		: BoolOption (id, name, get, set)
	{}

protected:
	// the editor's track list is suspended around the change
	void toggled () override;
};
