#ifndef __zedor2ezu_menu_groups_h__
#define __zedor2ezu_menu_groups_h__

#include <gtkmm/actiongroup.h>

namespace ActionManager {

/** Takes a group out of the menu builder for good: menus name actions without
 *  their group, so the newest group holding a name serves every menu item of
 *  that name. A window's private copy of shared actions (bound to its own keys
 *  only) stays out this way, and the menus keep serving the group they served;
 *  an older group of the same name takes its place there. The group's actions
 *  and keys work as before. */
void keep_out_of_menus(Glib::RefPtr<Gtk::ActionGroup> group);

} // namespace ActionManager

#endif
