#pragma once

#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/uimanager.h>
#include <sigc++/slot.h>

/** The program's actions: named actions in named groups, shared with menus (through one
 *  `Gtk::UIManager`) and with key bindings. An action is addressed by its group's name and
 *  its own name, as the path "Group/name" (the accelerator form "<Actions>/Group/name" is
 *  accepted too).
 *
 *  Named sensitivity lists (session_sensitive_actions and the like) are the program's; this
 *  namespace only switches them, with set_sensitive(). */
namespace ActionManager {

/** Raised by the lookups given `or_die` true when the action does not exist. */
class MissingActionException : public std::exception
{
public:
	explicit MissingActionException(std::string const& path);
	char const* what() const throw() override { return _msg.c_str(); }
	std::string const& path() const { return _path; }

private:
	std::string _path;
	std::string _msg;
};

/** Starts the action manager (creates `ui_manager`). Safe to call more than once. */
void init();

/** The menu builder every group is inserted into; menus files are loaded into it. */
extern Glib::RefPtr<Gtk::UIManager> ui_manager;

/** Adds a menu definition (GTK's UI-manager XML) to `ui_manager` and returns its merge
 *  id; malformed text throws Glib::MarkupError. Every action it names that no group
 *  holds gets a hidden, insensitive stand-in, so that item is left out while the items
 *  after it are still built (the builder places an item after the one before it). A
 *  real action of that name, registered before or after, is used instead. */
unsigned int add_menus(std::string const& definition);
/** Every action name stood in for so far. */
std::set<std::string> actions_missing_in_menus();
/** Whether a group in `ui_manager` other than the stand-ins holds an action called `name`. */
bool in_menu_builder(std::string const& name);

/** A menu item for `action`, for menus built by hand (pop-ups, drop-downs). An action
 *  with an accelerator path first has its accelerator attached to `ui_manager`'s
 *  accelerator group, so that the item shows its key (GTK refuses, with a critical,
 *  an item whose action's accelerator belongs to no group). The caller owns the item. */
Gtk::MenuItem* create_menu_item(Glib::RefPtr<Gtk::Action> const& action);

/** The key text of an action that has no key. */
extern std::string const unbound_string;

/** A new group called `name`, known by that name from now on and tied to `owner` (an
 *  untyped pointer to the key-binding set that binds its actions; may be null). A group
 *  created later with the same name takes the name over (the older one leaves the menus). */
Glib::RefPtr<Gtk::ActionGroup> create_action_group(void* owner, std::string const& name);
/** Forgets a group and takes it out of the menus. */
void drop_action_group(Glib::RefPtr<Gtk::ActionGroup> group);
/** The group called `name`, or an empty reference. */
Glib::RefPtr<Gtk::ActionGroup> get_action_group(std::string const& name);
/** The owner given when the group was created. */
void* get_action_group_owner(Glib::RefPtr<Gtk::ActionGroup> const& group);
/** Every group, oldest first. */
std::vector<Glib::RefPtr<Gtk::ActionGroup> > get_action_groups();

/** A plain action without handler (for example a menu title). */
Glib::RefPtr<Gtk::Action> register_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label);
Glib::RefPtr<Gtk::Action> register_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> sl);
/** A toggle action; the slot runs on every activation, after the state changed. */
Glib::RefPtr<Gtk::ToggleAction> register_toggle_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> sl);
/** A radio action of the radio group `rgroup`; the slot runs for the action that becomes
 *  active and for the one that stops being active (ask get_active()). */
Glib::RefPtr<Gtk::RadioAction> register_radio_action(Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& rgroup, char const* name, char const* label, sigc::slot<void> sl);
/** A radio action carrying an integer value; the slot gets the action and the value. */
Glib::RefPtr<Gtk::RadioAction> register_radio_action(Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& rgroup, char const* name, char const* label, sigc::slot<void, GtkAction*, int> sl, int value);

/* std::string forms of the above */
inline Glib::RefPtr<Gtk::Action> register_action(Glib::RefPtr<Gtk::ActionGroup> g, std::string const& n, std::string const& l) { return register_action(g, n.c_str(), l.c_str()); }
inline Glib::RefPtr<Gtk::Action> register_action(Glib::RefPtr<Gtk::ActionGroup> g, std::string const& n, std::string const& l, sigc::slot<void> s) { return register_action(g, n.c_str(), l.c_str(), s); }
inline Glib::RefPtr<Gtk::ToggleAction> register_toggle_action(Glib::RefPtr<Gtk::ActionGroup> g, std::string const& n, std::string const& l, sigc::slot<void> s) { return register_toggle_action(g, n.c_str(), l.c_str(), s); }

/** Looks an action up by path ("Group/name"). A missing action throws
 *  MissingActionException when `or_die` is true, and gives an empty reference otherwise. */
Glib::RefPtr<Gtk::Action> get_action(std::string const& path, bool or_die = true);
Glib::RefPtr<Gtk::Action> get_action(char const* group, char const* name, bool or_die = true);
Glib::RefPtr<Gtk::Action> get_action(std::string const& group, std::string const& name, bool or_die = true);
/** As get_action; an action of another kind counts as missing. */
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(std::string const& path, bool or_die = true);
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(char const* group, char const* name, bool or_die = true);
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(std::string const& group, std::string const& name, bool or_die = true);
Glib::RefPtr<Gtk::RadioAction> get_radio_action(std::string const& path, bool or_die = true);
Glib::RefPtr<Gtk::RadioAction> get_radio_action(char const* group, char const* name, bool or_die = true);
Glib::RefPtr<Gtk::RadioAction> get_radio_action(std::string const& group, std::string const& name, bool or_die = true);

/** Activates the action if it exists; returns whether it did. */
bool do_action(std::string const& group, std::string const& name);
bool do_action(std::string const& path);
/** Sets a toggle action (which runs its handler when the state changes); returns whether
 *  the toggle action exists. */
bool set_toggleaction_state(std::string const& path, bool state);
bool set_toggleaction_state(std::string const& group, std::string const& name, bool state);
void check_toggleaction(std::string const& path);
void uncheck_toggleaction(std::string const& path);

/** Sensitivity of every action of a list or of a group. */
void set_sensitive(std::vector<Glib::RefPtr<Gtk::Action> >& actions, bool yn);
void set_sensitive(Glib::RefPtr<Gtk::ActionGroup> group, bool yn);

/** The widget that the loaded menus file defines at `path` (for example "/Main"), or null. */
Gtk::Widget* get_widget(char const* path);
inline Gtk::Widget* get_widget(std::string const& path) { return get_widget(path.c_str()); }

/** Every action of every group, as parallel lists: paths ("<Actions>/Group/name"),
 *  labels, tooltips, key texts (the menu accelerator, or unbound_string) and the actions. */
void get_all_actions(std::vector<std::string>& paths,
                     std::vector<std::string>& labels,
                     std::vector<std::string>& tooltips,
                     std::vector<std::string>& keys,
                     std::vector<Glib::RefPtr<Gtk::Action> >& actions);

/** Record of action sensitivities, to put them back later. */
struct ActionState {
	Glib::RefPtr<Gtk::Action> action;
	bool sensitive;
};
typedef std::vector<ActionState> ActionStates;

/** Makes every sensitive action insensitive; returns what it changed. */
std::unique_ptr<ActionStates> disable_active_actions();
/** Gives the recorded actions their recorded sensitivity again. */
void enable_active_actions(ActionStates const& record);

/** Splits "Group/name" or "<Actions>/Group/name" into its group and action names. */
bool split_path(std::string const& path, std::string& group, std::string& name);

} // namespace ActionManager
