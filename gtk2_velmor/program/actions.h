#pragma once

/* The program's additions to the action manager: the menus file, the
 * sensitivity lists and the links between toggle actions and boolean
 * options. */

#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <sigc++/slot.h>

#include "zedor2ezu/actions.h"

#include "velmor/config/rc_configuration.h"

class UIConfiguration;

namespace Gtk {
class Widget;
}

namespace ActionManager {

typedef std::vector<Glib::RefPtr<Gtk::Action>> ActionList;

/* Actions that are usable only in some states: whoever makes an action adds it
 * to the list of what it needs (a session, a writable one, a selection of some
 * kind, a running engine or a stopped one, a rolling transport, recording), and
 * the owner of that state switches the whole list with set_sensitive when it
 * changes (the editor for its selections, the application for the session and
 * the engine). GUI thread. */
extern ActionList session_sensitive_actions;
extern ActionList write_sensitive_actions;
extern ActionList region_list_selection_sensitive_actions;
extern ActionList plugin_selection_sensitive_actions;
extern ActionList track_selection_sensitive_actions;
extern ActionList stripable_selection_sensitive_actions;
extern ActionList route_selection_sensitive_actions;
extern ActionList bus_selection_sensitive_actions;
extern ActionList vca_selection_sensitive_actions;
extern ActionList point_selection_sensitive_actions;
extern ActionList time_selection_sensitive_actions;
extern ActionList line_selection_sensitive_actions;
extern ActionList playlist_selection_sensitive_actions;
extern ActionList mouse_edit_point_requires_canvas_actions;
extern ActionList range_sensitive_actions;
extern ActionList engine_sensitive_actions;
extern ActionList engine_opposite_sensitive_actions;
extern ActionList transport_sensitive_actions;
extern ActionList rec_sensitive_actions;

/* Reads the menus file (found on the configuration search path) into the
 * shared UI manager. Without a usable file the program cannot work: the
 * reason is reported and the process ends with status 1. */
void load_menus (std::string const& menus_file);

/* The same without ending the process: 0 loaded; -1 not found or unreadable;
 * -2 malformed. `error` receives the message reported. */
int try_load_menus (std::string const& menus_file, std::string& error);

/* Toggle action -> option (called from the toggle action's handler). A
 * missing action is reported on the error channel. */
void toggle_config_state (const char* group, const char* action,
                          bool (VELMOR::RCConfiguration::*set) (bool const&),
                          bool (VELMOR::RCConfiguration::*get) () const);
void toggle_config_state (const char* group, const char* action,
                          bool (UIConfiguration::*set) (bool),
                          bool (UIConfiguration::*get) () const);
void toggle_config_state_foo (const char* group, const char* action,
                              sigc::slot<bool, bool> set, sigc::slot<bool> get);

/* Option -> toggle action (called when the option changed). A missing
 * action does nothing. */
void map_some_state (const char* group, const char* action, bool (VELMOR::RCConfiguration::*get) () const);
void map_some_state (const char* group, const char* action, bool (UIConfiguration::*get) () const);
void map_some_state (const char* group, const char* action, sigc::slot<bool> get);

/* A widget made by hand for an action's command (a context menu's item)
 * usable as the action is now; a missing group or action leaves it as it is. */
void follow_action_sensitivity (Gtk::Widget& widget, const char* group, const char* action);

} /* namespace ActionManager */
