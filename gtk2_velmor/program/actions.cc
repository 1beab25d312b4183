/*
 * Loads the menu definitions and keeps toggle actions in step with the settings they stand for.
 * The toggle_config_state functions carry an action's new state into a setting, and the
 * map_some_state functions carry a setting into its action. Both directions compare first and
 * write only on a difference, so a write that sets off the opposite direction finds the two equal
 * and stops there. Without a matching toggle action neither side is changed.
 */
#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/uimanager.h>
#include <gtkmm/widget.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"

#include "program/actions.h"
#include "program/program.h"
#include "config/ui_config.h"

using namespace std;

namespace ActionManager {

ActionList session_sensitive_actions;
ActionList write_sensitive_actions;
ActionList region_list_selection_sensitive_actions;
ActionList plugin_selection_sensitive_actions;
ActionList track_selection_sensitive_actions;
ActionList stripable_selection_sensitive_actions;
ActionList route_selection_sensitive_actions;
ActionList bus_selection_sensitive_actions;
ActionList vca_selection_sensitive_actions;
ActionList point_selection_sensitive_actions;
ActionList time_selection_sensitive_actions;
ActionList line_selection_sensitive_actions;
ActionList playlist_selection_sensitive_actions;
ActionList mouse_edit_point_requires_canvas_actions;
ActionList range_sensitive_actions;
ActionList engine_sensitive_actions;
ActionList engine_opposite_sensitive_actions;
ActionList transport_sensitive_actions;
ActionList rec_sensitive_actions;

// Returns 0 on success, -2 for markup that does not parse and -1 for anything else thrown here,
// such as a file that is missing or cannot be read. error is set only on failure, which is already
// logged on return.
int
try_load_menus (string const& menus_file, string& error)
{
	string ui_file;
	ZELT::find_file (VELMOR::velmor_config_search_path (), menus_file, ui_file);

	try {
		// An empty path is thrown so that it ends in the catch-all below, like a failed read.
		if (ui_file.empty ()) {
			throw Glib::FileError (Glib::FileError::NO_SUCH_ENTITY, menus_file);
		}
		ActionManager::add_menus (Glib::file_get_contents (ui_file));
		ZELT::info << string_compose (_("Loading menus from %1"), ui_file) << endmsg;
		/* items of actions this build does not register are left out */
		string left_out;
		for (string const& name : ActionManager::actions_missing_in_menus ()) {
			left_out += (left_out.empty () ? "" : ", ") + name;
		}
		if (!left_out.empty ()) {
			ZELT::info << string_compose (_("Menu items without an action, left out: %1"), left_out) << endmsg;
		}
		return 0;
	} catch (Glib::MarkupError& err) {
		error = string_compose (_("badly formatted menu definition file: %1"), err.what ());
		ZELT::error << error << endmsg;
		cerr << error << endl;
		return -2;
	} catch (...) {
		error = string_compose (_("%1 menu definition file not found"), PROGRAM_NAME);
		ZELT::error << error << endmsg;
		return -1;
	}
}

void
load_menus (string const& menus_file)
{
	string error;
	// Either failure code ends the program. The cause has been logged by then, so only the
	// consequence is added.
	if (try_load_menus (menus_file, error) == 0) {
		return;
	}
	string final_words = string_compose (_("%1 will not work without a valid menu definition file"), PROGRAM_NAME);
	cerr << final_words << endl;
	ZELT::error << final_words << endmsg;
	exit (1);
}

namespace {

Glib::RefPtr<Gtk::ToggleAction>
toggle_for_handler (const char* group, const char* action)
{
	/* A handler must not end the program over a name that is wrong: a
	 * missing action is reported and nothing is changed. */
	Glib::RefPtr<Gtk::Action> act;
	try {
		act = get_action (group, action, true);
	} catch (MissingActionException& e) {
		ZELT::error << string_compose (_("Option toggle: no action \"%1\""), e.path ()) << endmsg;
		return Glib::RefPtr<Gtk::ToggleAction> ();
	}
	// An action that exists but is not a toggle gives null without a message.
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
}

// Used when showing a setting: a null result means there is nothing to update, so nothing is
// reported.
Glib::RefPtr<Gtk::ToggleAction>
toggle_for_mapping (const char* group, const char* action)
{
	Glib::RefPtr<Gtk::Action> act = get_action (group, action, false);
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
}

} // namespace

void
toggle_config_state (const char* group, const char* action,
                     bool (VELMOR::RCConfiguration::*set) (bool const&),
                     bool (VELMOR::RCConfiguration::*get) () const)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_handler (group, action);
	if (!tact || !VELMOR::Config) {
		return;
	}
	// The action has already flipped when its toggled handler runs. With the setting off and the
	// action just switched on, x is false and differs, so true is stored; if the two agree,
	// nothing is set.
	bool x = (VELMOR::Config->*get) ();
	if (x != tact->get_active ()) {
		(VELMOR::Config->*set) (!x);
	}
}

void
toggle_config_state (const char* group, const char* action,
                     bool (UIConfiguration::*set) (bool),
                     bool (UIConfiguration::*get) () const)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_handler (group, action);
	if (!tact) {
		return;
	}
	UIConfiguration& cfg (UIConfiguration::instance ());
	bool x = (cfg.*get) ();
	if (x != tact->get_active ()) {
		(cfg.*set) (!x);
	}
}

void
toggle_config_state_foo (const char* group, const char* action, sigc::slot<bool, bool> set, sigc::slot<bool> get)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_handler (group, action);
	if (!tact) {
		return;
	}
	// An empty or blocked getter counts as false, so an active action then leads to set (true) and
	// an inactive one to no call.
	bool x = (get.empty () || get.blocked ()) ? false : get ();
	if (x != tact->get_active ()) {
		if (!set.empty () && !set.blocked ()) {
			set (!x);
		}
	}
}

void
map_some_state (const char* group, const char* action, bool (VELMOR::RCConfiguration::*get) () const)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_mapping (group, action);
	if (!tact || !VELMOR::Config) {
		return;
	}
	bool x = (VELMOR::Config->*get) ();
	if (tact->get_active () != x) {
		// set_active emits the toggled signal, so a handler using toggle_config_state runs from
		// here, finds both equal and sets nothing.
		tact->set_active (x);
	}
}

void
map_some_state (const char* group, const char* action, bool (UIConfiguration::*get) () const)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_mapping (group, action);
	if (!tact) {
		return;
	}
	bool x = (UIConfiguration::instance ().*get) ();
	if (tact->get_active () != x) {
		tact->set_active (x);
	}
}

void
map_some_state (const char* group, const char* action, sigc::slot<bool> get)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle_for_mapping (group, action);
	if (!tact) {
		return;
	}
	// Without a usable getter the action is switched off.
	bool x = (get.empty () || get.blocked ()) ? false : get ();
	if (tact->get_active () != x) {
		tact->set_active (x);
	}
}

// Copies the action's own sensitive flag once and does not follow later changes, so the call has
// to be repeated after them. An unknown group or action leaves the widget as it is.
void
follow_action_sensitivity (Gtk::Widget& widget, const char* group, const char* action)
{
	if (Glib::RefPtr<Gtk::ActionGroup> g = get_action_group (group)) {
		if (Glib::RefPtr<Gtk::Action> act = g->get_action (action)) {
			widget.set_sensitive (act->get_sensitive ());
		}
	}
}

} /* namespace ActionManager */
