#include "zedor2ezu/menu_elems.h"

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>

namespace Zedor2ezu {

MenuElemNoMnemonic::MenuElemNoMnemonic(std::string const& label, sigc::slot<void> const& slot)
{
	Gtk::MenuItem* item = Gtk::manage(new Gtk::MenuItem(label, false));
	if (slot) {
		item->signal_activate().connect(slot);
	}
	/* shown as the toolkit's own elements show theirs: a menu popped up
	 * without show_all () would hold it hidden */
	item->show();
	set_child(item);
}

CheckMenuElemNoMnemonic::CheckMenuElemNoMnemonic(std::string const& label, sigc::slot<void> const& slot)
{
	Gtk::CheckMenuItem* item = Gtk::manage(new Gtk::CheckMenuItem(label, false));
	if (slot) {
		item->signal_toggled().connect(slot);
	}
	item->show();
	set_child(item);
}

} // namespace Zedor2ezu
