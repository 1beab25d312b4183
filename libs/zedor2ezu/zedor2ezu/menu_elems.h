#pragma once

#include <string>

#include <gtkmm/menu_elems.h>
#include <sigc++/slot.h>

namespace Zedor2ezu {

/** A menu element whose label is shown as it is: underscores are not mnemonics
 *  (names of tracks, bundles and patches may contain them). */
class MenuElemNoMnemonic : public Gtk::Menu_Helpers::Element
{
public:
	MenuElemNoMnemonic(std::string const& label, sigc::slot<void> const& slot = sigc::slot<void>());
};

/** The same as a check item; `slot` runs on every toggle. */
class CheckMenuElemNoMnemonic : public Gtk::Menu_Helpers::Element
{
public:
	CheckMenuElemNoMnemonic(std::string const& label, sigc::slot<void> const& slot = sigc::slot<void>());
};

} // namespace Zedor2ezu
