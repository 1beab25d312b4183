#pragma once

/* An item of a drop-down chosen as a click on it in its menu chooses it
 * (header only). */

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "widgets/velmor_dropdown.h"

namespace test_support {

/* the n-th item of the drop-down's menu (a failure when it has fewer) */
inline void
choose_item (VelmorWidgets::VelmorDropdown& d, size_t n)
{
	std::vector<Gtk::Widget*> const items = d.menu ().get_children ();
	ASSERT_LT (n, items.size ());
	Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (items[n]);
	ASSERT_TRUE (mi);
	mi->activate ();
}

/* the item at `path`: a label, or a sub-menu's label and one of its
 * items'; false when there is none such */
inline bool
choose_item (VelmorWidgets::VelmorDropdown& d, std::vector<std::string> const& path)
{
	Gtk::Menu* menu = &d.menu ();
	for (size_t k = 0; k < path.size (); ++k) {
		Gtk::MenuItem* found = nullptr;
		for (Gtk::MenuItem& i : menu->items ()) {
			if (i.get_label () == path[k]) {
				found = &i;
			}
		}
		if (!found) {
			return false;
		}
		if (k + 1 == path.size ()) {
			found->activate ();
			return true;
		}
		menu = found->get_submenu ();
		if (!menu) {
			return false;
		}
	}
	return false;
}

} // namespace test_support
