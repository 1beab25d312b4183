#include "zedor2ezu/actions.h"
#include "zedor2ezu/group_makers.h"
#include "zedor2ezu/menu_groups.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtkmm/accelkey.h>
#include <gtkmm/accelmap.h>
#include <glibmm/markup.h>
#include <gtkmm/widget.h>

namespace ActionManager {

// Null until init() runs; create_action_group and add_menus call it themselves, while the other
// functions that use the builder test for null first.
Glib::RefPtr<Gtk::UIManager> ui_manager;
std::string const unbound_string = "--";

namespace {

// At most one record of a name has in_menus set, and a kept_out record has it cleared.
// create_action_group, drop_action_group and keep_out_of_menus must preserve both rules, or the
// builder would hold two groups with the same action names.
struct GroupRecord {
	Glib::RefPtr<Gtk::ActionGroup> group;
	void* owner;
	bool in_menus; /* inserted into the menu builder (the newest group of its name) */
	bool kept_out; /* never in the menu builder (keep_out_of_menus) */
};

/* oldest first; a later group with the same name shadows an earlier one */
std::vector<GroupRecord>&
groups()
{
	// A function-local static is built on first use, so a call made during the start-up of another
	// translation unit still finds a constructed list.
	static std::vector<GroupRecord> g;
	return g;
}

std::map<std::string, std::function<void()> >&
group_makers()
{
	static std::map<std::string, std::function<void()> > m;
	return m;
}

bool makers_enabled = true;

/* whether a group has this name: its bytes, as the toolkit names groups and
 * actions (a Glib::ustring comparison collates, which at thousands of look-ups
 * a start was a twentieth of the program's start-up) */
bool
named(Glib::RefPtr<Gtk::ActionGroup> const& group, std::string const& name)
{
	// The C getter takes a non-const pointer, hence the cast. The name may be null, and comparing
	// a std::string with a null pointer is undefined, so it is tested first.
	const char* n = gtk_action_group_get_name(const_cast<GtkActionGroup*>(group->gobj()));
	return n && name == n;
}

Glib::RefPtr<Gtk::ActionGroup>
find_group(std::string const& group_name)
{
	std::vector<GroupRecord> const& g = groups();
	for (auto i = g.rbegin(); i != g.rend(); ++i) {
		if (named(i->group, group_name)) {
			return i->group;
		}
	}
	return Glib::RefPtr<Gtk::ActionGroup>();
}

/* the group, its maker run first when it does not exist yet */
Glib::RefPtr<Gtk::ActionGroup>
find_or_make_group(std::string const& group_name)
{
	Glib::RefPtr<Gtk::ActionGroup> g = find_group(group_name);
	// With makers disabled, a look-up of a group not yet made gives null and leaves its maker in
	// place for later.
	if (g || !makers_enabled) {
		return g;
	}
	auto m = group_makers().find(group_name);
	if (m == group_makers().end() || !m->second) {
		return g;
	}
	/* the maker may look up its own group while it runs: not again */
	std::function<void()> maker = m->second;
	// Erasing destroys the stored function, so the copy must be taken first. It also means a maker
	// runs once: if it creates no group of this name, this look-up and later ones give null until
	// set_group_maker is called again.
	group_makers().erase(m);
	maker();
	return find_group(group_name);
}

Glib::RefPtr<Gtk::Action>
find_action(std::string const& group_name, std::string const& name)
{
	Glib::RefPtr<Gtk::ActionGroup> g = find_or_make_group(group_name);
	return g ? g->get_action(name) : Glib::RefPtr<Gtk::Action>();
}

std::string
join(std::string const& group, std::string const& name)
{
	return group + "/" + name;
}

/* Hidden stand-ins for the actions that the menus name but nobody
 * registered. The menu builder builds an item only after the one before it;
 * without a stand-in, one item without its action would take every item
 * after it in the same menu along. The group is the builder's last: any real
 * action of the same name, registered at any time, comes first. */
Glib::RefPtr<Gtk::ActionGroup>&
stand_ins()
{
	static Glib::RefPtr<Gtk::ActionGroup> g;
	return g;
}

/* The action names a menu definition refers to, in document order. */
class ActionNames : public Glib::Markup::Parser
{
public:
	std::vector<std::string> names;

private:
	void on_start_element(Glib::Markup::ParseContext&, Glib::ustring const&, AttributeMap const& attributes) override
	{
		AttributeMap::const_iterator a = attributes.find("action");
		if (a != attributes.end() && !a->second.empty()) {
			names.push_back(a->second);
		}
	}
};

bool
stood_in_for(std::string const& name)
{
	return stand_ins() && stand_ins()->get_action(name);
}

} // namespace

Gtk::MenuItem*
create_menu_item(Glib::RefPtr<Gtk::Action> const& action)
{
	if (!action) {
		return nullptr;
	}
	GtkAction* a = action->gobj();
	// Without an accel path there is nothing to connect, and without the builder there is no accel
	// group to attach to; the item is then created without its shortcut being connected here.
	if (gtk_action_get_accel_path(a) && ui_manager) {
		/* the group of the menus, as the builder attaches its own items' */
		gtk_action_set_accel_group(a, ui_manager->get_accel_group()->gobj());
		gtk_action_connect_accelerator(a);
	}
	return action->create_menu_item();
}

bool
in_menu_builder(std::string const& name)
{
	if (!ui_manager) {
		return false;
	}
	for (Glib::RefPtr<Gtk::ActionGroup> const& g : ui_manager->get_action_groups()) {
		if (g != stand_ins() && g->get_action(name)) {
			return true;
		}
	}
	return false;
}

MissingActionException::MissingActionException(std::string const& path)
	: _path(path)
	, _msg("missing action: " + path)
{
}

void
init()
{
	if (!ui_manager) {
		ui_manager = Gtk::UIManager::create();
	}
}

bool
split_path(std::string const& path, std::string& group, std::string& name)
{
	// Both "<Actions>/Main/Quit" and "/Main/Quit" become "Main/Quit", giving group "Main" and name
	// "Quit". Accepting the accel prefix lets the paths from get_all_actions be used for look-ups.
	std::string p = path;
	static std::string const accel_prefix = "<Actions>/";
	if (p.compare(0, accel_prefix.size(), accel_prefix) == 0) {
		p = p.substr(accel_prefix.size());
	}
	while (!p.empty() && p[0] == '/') {
		p = p.substr(1);
	}
	std::string::size_type slash = p.find('/');
	// Refuses a path with no slash, an empty group or an empty name: in "Main/" the slash is at 4,
	// and 4 + 1 >= 5. Leading slashes are gone by now, so the test for 0 is a second guard.
	if (slash == std::string::npos || slash == 0 || slash + 1 >= p.size()) {
		return false;
	}
	group = p.substr(0, slash);
	name = p.substr(slash + 1);
	// A second slash, as in "a/b/c", is refused, but by then the outputs hold "a" and "b/c".
	// Callers may use them only when the result is true.
	return name.find('/') == std::string::npos;
}

Glib::RefPtr<Gtk::ActionGroup>
create_action_group(void* owner, std::string const& name)
{
	init();
	Glib::RefPtr<Gtk::ActionGroup> g = Gtk::ActionGroup::create(name);
	std::vector<GroupRecord>& all = groups();
	/* a group of the same name leaves the menu builder: it would shadow the new one there */
	for (GroupRecord& r : all) {
		// The older group stays in the records, so drop_action_group can put it back into the
		// menus later.
		if (r.in_menus && named(r.group, name)) {
			ui_manager->remove_action_group(r.group);
			r.in_menus = false;
		}
	}
	// Appending keeps the list in order of creation, which the reverse searches rely on to find
	// the newest group first.
	all.push_back(GroupRecord{g, owner, true, false});
	ui_manager->insert_action_group(g);
	return g;
}

// The group is taken by value on purpose: erasing its record releases the record's reference, and
// the group is still needed afterwards for the builder and for its name.
void
drop_action_group(Glib::RefPtr<Gtk::ActionGroup> group)
{
	if (!group) {
		return;
	}
	std::vector<GroupRecord>& all = groups();
	for (auto i = all.begin(); i != all.end(); ++i) {
		if (i->group == group) {
			// Read before the erase, which invalidates the iterator. For the same reason the outer
			// loop must end after this record.
			bool const was_in_menus = i->in_menus;
			all.erase(i);
			if (was_in_menus && ui_manager) {
				ui_manager->remove_action_group(group);
				/* an older group of the same name takes its place in the menus again */
				std::string const name = group->get_name();
				for (auto j = all.rbegin(); j != all.rend(); ++j) {
					// Goes from the newest remaining record back, so with groups A1, A2 and A3 of
					// one name, dropping A3 brings back A2, or A1 if A2 is kept out.
					if (!j->kept_out && named(j->group, name)) {
						ui_manager->insert_action_group(j->group);
						j->in_menus = true;
						break;
					}
				}
			}
			break;
		}
	}
}

void
keep_out_of_menus(Glib::RefPtr<Gtk::ActionGroup> group)
{
	if (!group || !ui_manager) {
		return;
	}
	std::vector<GroupRecord>& all = groups();
	for (auto i = all.begin(); i != all.end(); ++i) {
		if (i->group != group) {
			continue;
		}
		// Set even when the group is already out of the builder, so that a shadowed group is not
		// brought back when the one shadowing it goes.
		i->kept_out = true;
		if (!i->in_menus) {
			return;
		}
		ui_manager->remove_action_group(group);
		i->in_menus = false;
		/* an older group of the same name serves the menus again */
		std::string const name = group->get_name();
		for (auto j = all.rbegin(); j != all.rend(); ++j) {
			if (j->group != group && !j->kept_out && named(j->group, name)) {
				if (!j->in_menus) {
					ui_manager->insert_action_group(j->group);
					j->in_menus = true;
				}
				break;
			}
		}
		return;
	}
}

unsigned int
add_menus(std::string const& definition)
{
	init();
	/* the names first: the builder may build the menus as soon as it has them */
	ActionNames parser;
	Glib::Markup::ParseContext context(parser);
	context.parse(definition);
	context.end_parse();
	for (std::string const& name : parser.names) {
		// The menus refer to actions by name alone, so a match in any of the builder's groups will
		// do, whichever group it is.
		if (in_menu_builder(name) || stood_in_for(name)) {
			continue;
		}
		if (!stand_ins()) {
			stand_ins() = Gtk::ActionGroup::create("<menu stand-ins>");
			/* kept out of sight even when a window shows all it holds */
			stand_ins()->signal_connect_proxy().connect([](Glib::RefPtr<Gtk::Action> const&, Gtk::Widget* proxy) {
				proxy->set_no_show_all(true);
				proxy->hide();
			});
			ui_manager->insert_action_group(stand_ins(), -1);
		}
		Glib::RefPtr<Gtk::Action> a = Gtk::Action::create(name, name);
		a->set_visible(false);
		a->set_sensitive(false);
		stand_ins()->add(a);
	}
	return ui_manager->add_ui_from_string(definition);
}

std::set<std::string>
actions_missing_in_menus()
{
	std::set<std::string> names;
	if (stand_ins()) {
		for (Glib::RefPtr<Gtk::Action> const& a : stand_ins()->get_actions()) {
			names.insert(a->get_name());
		}
	}
	return names;
}

Glib::RefPtr<Gtk::ActionGroup>
get_action_group(std::string const& name)
{
	// Not a plain query: it may run the group's maker, and gives null if there is neither group
	// nor maker.
	return find_or_make_group(name);
}

void
set_group_maker(std::string const& group, std::function<void()> maker)
{
	// An empty function takes the maker away. A maker set for a group that already exists waits,
	// since look-ups turn to makers when no group of the name is found.
	if (maker) {
		group_makers()[group] = maker;
	} else {
		group_makers().erase(group);
	}
}

// Returns the previous setting so that a caller can restore it afterwards, which keeps nested uses
// correct.
bool
set_group_makers_enabled(bool yn)
{
	bool const was = makers_enabled;
	makers_enabled = yn;
	return was;
}

void*
get_action_group_owner(Glib::RefPtr<Gtk::ActionGroup> const& group)
{
	for (GroupRecord const& r : groups()) {
		if (r.group == group) {
			return r.owner;
		}
	}
	// Null also results for a group created with a null owner, so it does not prove that the group
	// is unknown.
	return nullptr;
}

// Oldest first, with shadowed and kept-out groups included; groups whose makers have not run yet
// are absent.
std::vector<Glib::RefPtr<Gtk::ActionGroup> >
get_action_groups()
{
	std::vector<Glib::RefPtr<Gtk::ActionGroup> > out;
	for (GroupRecord const& r : groups()) {
		out.push_back(r.group);
	}
	return out;
}

/* ------------------------------------------------------------ registration */

Glib::RefPtr<Gtk::Action>
register_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label)
{
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create(name, label);
	group->add(act);
	return act;
}

Glib::RefPtr<Gtk::Action>
register_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> sl)
{
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create(name, label);
	group->add(act, sl);
	return act;
}

Glib::RefPtr<Gtk::ToggleAction>
register_toggle_action(Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> sl)
{
	Glib::RefPtr<Gtk::ToggleAction> act = Gtk::ToggleAction::create(name, label);
	group->add(act, sl);
	return act;
}

Glib::RefPtr<Gtk::RadioAction>
register_radio_action(Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& rgroup, char const* name, char const* label, sigc::slot<void> sl)
{
	// Actions created with the same rgroup exclude one another, so the caller must pass one group
	// object for the whole set.
	Glib::RefPtr<Gtk::RadioAction> act = Gtk::RadioAction::create(rgroup, name, label);
	group->add(act, sl);
	return act;
}

Glib::RefPtr<Gtk::RadioAction>
register_radio_action(Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& rgroup, char const* name, char const* label, sigc::slot<void, GtkAction*, int> sl, int value)
{
	Glib::RefPtr<Gtk::RadioAction> act = Gtk::RadioAction::create(rgroup, name, label);
	act->property_value() = value;
	// The slot receives this action and its own value, so one handler can serve a whole radio
	// group. The pointer is bound raw because a counted reference, held in the action's own
	// signal, would keep the action alive forever.
	group->add(act, sigc::bind(sl, GTK_ACTION(act->gobj()), value));
	return act;
}

/* ------------------------------------------------------------ lookup */

Glib::RefPtr<Gtk::Action>
get_action(std::string const& group, std::string const& name, bool or_die)
{
	Glib::RefPtr<Gtk::Action> act = find_action(group, name);
	if (!act && or_die) {
		throw MissingActionException(join(group, name));
	}
	return act;
}

Glib::RefPtr<Gtk::Action>
get_action(char const* group, char const* name, bool or_die)
{
	// Building a std::string from a null pointer is undefined, so null becomes an empty name.
	return get_action(std::string(group ? group : ""), std::string(name ? name : ""), or_die);
}

Glib::RefPtr<Gtk::Action>
get_action(std::string const& path, bool or_die)
{
	std::string group, name;
	if (!split_path(path, group, name)) {
		if (or_die) {
			throw MissingActionException(path);
		}
		return Glib::RefPtr<Gtk::Action>();
	}
	return get_action(group, name, or_die);
}

namespace {

// A missing action has already thrown in get_action when or_die is set, so a throw from here means
// that the action exists but is of another kind. Without or_die both cases give null.
template <typename T>
Glib::RefPtr<T>
typed(Glib::RefPtr<Gtk::Action> const& act, std::string const& path, bool or_die)
{
	Glib::RefPtr<T> t = Glib::RefPtr<T>::cast_dynamic(act);
	if (!t && or_die) {
		throw MissingActionException(path);
	}
	return t;
}

} // namespace

Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(std::string const& path, bool or_die) { return typed<Gtk::ToggleAction>(get_action(path, or_die), path, or_die); }
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(std::string const& g, std::string const& n, bool or_die) { return typed<Gtk::ToggleAction>(get_action(g, n, or_die), join(g, n), or_die); }
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action(char const* g, char const* n, bool or_die) { return get_toggle_action(std::string(g ? g : ""), std::string(n ? n : ""), or_die); }
Glib::RefPtr<Gtk::RadioAction> get_radio_action(std::string const& path, bool or_die) { return typed<Gtk::RadioAction>(get_action(path, or_die), path, or_die); }
Glib::RefPtr<Gtk::RadioAction> get_radio_action(std::string const& g, std::string const& n, bool or_die) { return typed<Gtk::RadioAction>(get_action(g, n, or_die), join(g, n), or_die); }
Glib::RefPtr<Gtk::RadioAction> get_radio_action(char const* g, char const* n, bool or_die) { return get_radio_action(std::string(g ? g : ""), std::string(n ? n : ""), or_die); }

/* ------------------------------------------------------------ acting on actions */

bool
do_action(std::string const& group, std::string const& name)
{
	Glib::RefPtr<Gtk::Action> act = get_action(group, name, false);
	if (!act) {
		return false;
	}
	// The result tells that the action was found, not that its slot ran: the toolkit ignores
	// activate() on an insensitive action.
	act->activate();
	return true;
}

bool
do_action(std::string const& path)
{
	Glib::RefPtr<Gtk::Action> act = get_action(path, false);
	if (!act) {
		return false;
	}
	act->activate();
	return true;
}

bool
set_toggleaction_state(std::string const& path, bool state)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = get_toggle_action(path, false);
	if (!tact) {
		return false;
	}
	// The toolkit activates the action only if the state changes, so setting the state it already
	// has does not run the slot.
	tact->set_active(state);
	return true;
}

bool
set_toggleaction_state(std::string const& group, std::string const& name, bool state)
{
	// The joined path is split again on the way, so a name that itself contains a slash is refused
	// and gives false.
	return set_toggleaction_state(join(group, name), state);
}

void check_toggleaction(std::string const& path) { set_toggleaction_state(path, true); }
void uncheck_toggleaction(std::string const& path) { set_toggleaction_state(path, false); }

void
set_sensitive(std::vector<Glib::RefPtr<Gtk::Action> >& actions, bool yn)
{
	for (Glib::RefPtr<Gtk::Action>& a : actions) {
		if (a) {
			a->set_sensitive(yn);
		}
	}
}

void
set_sensitive(Glib::RefPtr<Gtk::ActionGroup> group, bool yn)
{
	if (!group) {
		return;
	}
	for (Glib::RefPtr<Gtk::Action> a : group->get_actions()) {
		// Sets the flag of each action rather than that of the group, so it overwrites whatever
		// individual states the actions had.
		a->set_sensitive(yn);
	}
}

Gtk::Widget*
get_widget(char const* path)
{
	if (!ui_manager || !path) {
		return nullptr;
	}
	return ui_manager->get_widget(path);
}

void
get_all_actions(std::vector<std::string>& paths,
                std::vector<std::string>& labels,
                std::vector<std::string>& tooltips,
                std::vector<std::string>& keys,
                std::vector<Glib::RefPtr<Gtk::Action> >& actions)
{
	// Entries are appended to the five vectors without clearing them, one to each per action, so
	// equal indexes belong together if the caller passes them in equally long. A path can occur
	// twice when one group shadows another.
	for (GroupRecord const& r : groups()) {
		std::vector<Glib::RefPtr<Gtk::Action> > acts = r.group->get_actions();
		std::sort(acts.begin(), acts.end(), [](Glib::RefPtr<Gtk::Action> const& a, Glib::RefPtr<Gtk::Action> const& b) {
			return a->get_name() < b->get_name();
		});
		for (Glib::RefPtr<Gtk::Action> const& a : acts) {
			// Must match the form the toolkit uses for its accel map, or the look-up of the key
			// below would miss.
			std::string const accel_path = "<Actions>/" + r.group->get_name() + "/" + a->get_name();
			paths.push_back(accel_path);
			labels.push_back(a->property_label().get_value());
			tooltips.push_back(a->property_tooltip().get_value());
			Gtk::AccelKey key;
			// An entry can exist with no key assigned, shown by key value 0; it counts as unbound
			// like a missing entry.
			if (Gtk::AccelMap::lookup_entry(accel_path, key) && key.get_key() != 0) {
				keys.push_back(Gtk::AccelGroup::get_label(key.get_key(), key.get_mod()));
			} else {
				keys.push_back(unbound_string);
			}
			actions.push_back(a);
		}
	}
}

std::unique_ptr<ActionStates>
disable_active_actions()
{
	std::unique_ptr<ActionStates> record(new ActionStates);
	for (GroupRecord const& r : groups()) {
		for (Glib::RefPtr<Gtk::Action> a : r.group->get_actions()) {
			if (a->get_sensitive()) {
				// Actions that are already insensitive are left out, so restoring does not switch
				// them on: with three actions of which one is off, the record holds two. The
				// record also keeps its actions alive until it is destroyed.
				record->push_back(ActionState{a, true});
				a->set_sensitive(false);
			}
		}
	}
	return record;
}

void
enable_active_actions(ActionStates const& record)
{
	// Touches just the recorded actions, so one registered after the record was made keeps its own
	// state.
	for (ActionState const& s : record) {
		if (s.action) {
			s.action->set_sensitive(s.sensitive);
		}
	}
}

} // namespace ActionManager
