/*
 * Ties keys and mouse buttons to named actions, and loads, saves and lists these ties. A set keeps
 * four maps, press and release for keys and for buttons; a record holds the action's path and,
 * once found, the action. load() fills in paths, associate() finds the actions and hands press
 * keys to the toolkit's accelerator map, and activate() runs them, looking again for one that was
 * missing. Edits change the map, then emit BindingsChanged, and key edits may then save. A set
 * copied from another has a parent: it prefers actions under its own name and leaves the
 * accelerator map alone.
 */
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/group_makers.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/accelgroup.h>
#include <gtkmm/accelkey.h>
#include <gtkmm/accelmap.h>
#include <gtkmm/widget.h>

#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "i18n.h"

namespace Zedor2ezu {

// The constructors add a set here and the destructor takes it out. The order of creation matters
// to get_bindings(), which returns the first match.
std::list<Bindings*> Bindings::bindings;
// Above zero, activate() refuses mouse buttons and reports them as not handled; keys still work.
int Bindings::_drag_active = 0;
sigc::signal<void, Bindings*> Bindings::BindingsChanged;

/* ------------------------------------------------------------ modifier names in files */

namespace {

struct RoleName {
	char const* name;
	// A pointer, so the mask is read from Keyboard at each use and a role given another modifier
	// needs no change here.
	uint32_t* mask;
};

/* the order in which roles are written */
RoleName const roles[] = {
	{ "Primary", &Keyboard::PrimaryModifier },
	{ "Secondary", &Keyboard::SecondaryModifier },
	{ "Tertiary", &Keyboard::TertiaryModifier },
	{ "Level4", &Keyboard::Level4Modifier },
};

/* names a hand-written file may use besides the role names */
struct Alias {
	char const* name;
	uint32_t mask;
};

// Order matters for writing: the first name whose bit is set takes the bit, so GDK_CONTROL_MASK is
// written "Control" and GDK_MOD4_MASK "Super". For reading, the names are equal.
Alias const aliases[] = {
	{ "Control", GDK_CONTROL_MASK }, { "Ctrl", GDK_CONTROL_MASK }, { "Alt", GDK_MOD1_MASK },
	{ "Mod1", GDK_MOD1_MASK }, { "Shift", GDK_SHIFT_MASK }, { "Super", GDK_MOD4_MASK }, { "Mod4", GDK_MOD4_MASK },
};

std::string
modifier_prefix(uint32_t state)
{
	std::string out;
	// Bits are struck off as they are named, so none is written twice. With Primary on Control and
	// no role on Shift, a state of Control and Shift gives "Primary-Shift-".
	uint32_t left = state;
	for (RoleName const& r : roles) {
		// A role with no mask is skipped, and a role of several bits counts only when they are all
		// held.
		if (*r.mask && (left & *r.mask) == *r.mask) {
			out += r.name;
			out += '-';
			left &= ~*r.mask;
		}
	}
	/* bits that no role stands for (a program may make more modifiers relevant) */
	for (Alias const& a : aliases) {
		if (left & a.mask) {
			out += a.name;
			out += '-';
			left &= ~a.mask;
		}
	}
	return out;
}

/* Splits "Primary-Tertiary-x" into its modifier state and the last part. A trailing
 * '-' is the key itself only when written as the key name "minus". */
bool
split_modifiers(std::string const& text, uint32_t& state, std::string& rest)
{
	state = 0;
	std::string::size_type start = 0;
	while (true) {
		std::string::size_type dash = text.find('-', start);
		// An empty word ends the scan: "Control--" leaves "-" as the rest, while "Control-" leaves
		// nothing and the split fails.
		if (dash == std::string::npos || dash == start) {
			break;
		}
		std::string const word = text.substr(start, dash - start);
		uint32_t mask = 0;
		for (RoleName const& r : roles) {
			if (word == r.name) {
				mask = *r.mask;
			}
		}
		for (Alias const& a : aliases) {
			if (word == a.name) {
				mask = a.mask;
			}
		}
		// An unknown word, or a role whose mask is 0, stays in the rest instead of being dropped.
		// "Foo-x" therefore reaches the caller whole and is refused there as a key name.
		if (!mask) {
			break;
		}
		state |= mask;
		start = dash + 1;
	}
	rest = text.substr(start);
	return !rest.empty();
}

char const*
operation_name(Bindings::Operation op)
{
	return op == Bindings::Press ? "Press" : "Release";
}

/* binding records (Bindings' private ActionInfo) and their action lookup */

/* binds k to the action at path in m; the action is looked up now and, when
 * it does not exist yet, again when the binding is first used */
template <typename Map, typename Key, typename Lookup>
void
bind_action(Map& m, Key const& k, std::string const& path, Lookup lookup)
{
	// insert() leaves a record that is already there as it is, and the next line would then give
	// it the action of a different path. Callers must make sure first that k is free.
	auto r = m.insert(std::make_pair(k, typename Map::mapped_type(path)));
	r.first->second.action = lookup(path);
}

/* runs the binding's action when it is sensitive */
template <typename Info, typename Lookup>
void
run_binding(Info& info, Lookup lookup)
{
	if (!info.action) {
		info.action = lookup(info.action_name);
	}
	// This reference of its own keeps the action alive if a handler run by activate() removes the
	// binding; info is not touched after that.
	Glib::RefPtr<Gtk::Action> act = info.action;
	if (act && act->is_sensitive()) {
		act->activate();
	}
}

} // namespace

/* ------------------------------------------------------------ KeyboardKey */

KeyboardKey::KeyboardKey(uint32_t state, uint32_t keyval)
	: _state(state & Keyboard::RelevantModifierKeyMask)
	, _key(gdk_keyval_to_lower(keyval))
{
}

// Roles are written by name and not by mask, so "Primary-x" in a file follows whatever modifier is
// Primary when it is read back. A key without a name gives an empty string, which save() skips.
std::string
KeyboardKey::name() const
{
	char const* kn = gdk_keyval_name(_key);
	if (!kn) {
		return std::string();
	}
	return modifier_prefix(_state) + kn;
}

std::string
KeyboardKey::display_label() const
{
	if (_key == NO_KEY) {
		return std::string();
	}
	/* the Super key sits on Mod4 here; the toolkit names it only as Super */
	uint32_t state = _state;
	// Only the local copy changes; the key itself keeps GDK_MOD4_MASK, which lookups and files go
	// by.
	if (state & GDK_MOD4_MASK) {
		state = (state & ~GDK_MOD4_MASK) | GDK_SUPER_MASK;
	}
	return Gtk::AccelGroup::get_label(_key, (Gdk::ModifierType) state);
}

// k is written after the whole text has been read, so a false return leaves the caller's key as it
// was.
bool
KeyboardKey::make_key(std::string const& text, KeyboardKey& k)
{
	uint32_t state;
	std::string keyname;
	if (!split_modifiers(text, state, keyname)) {
		return false;
	}
	guint keyval = gdk_keyval_from_name(keyname.c_str());
	if (keyval == GDK_VoidSymbol || keyval == 0) {
		/* a single character, written as itself */
		gunichar const c = g_utf8_get_char_validated(keyname.c_str(), -1);
		// The two casts are GLib's results for invalid and for incomplete UTF-8. The length check
		// turns away longer words that merely start with a valid character. "+" passes, though the
		// toolkit's name for that key is "plus".
		if (c == (gunichar) -1 || c == (gunichar) -2 || g_utf8_strlen(keyname.c_str(), -1) != 1) {
			return false;
		}
		keyval = gdk_unicode_to_keyval(c);
		if (keyval & 0x01000000) {
			/* no key symbol for it: the toolkit gave a made-up one */
			return false;
		}
	}
	k._state = state;
	// Letters are kept in lower case, as in the constructor, so "Primary-X" and "Primary-x" are
	// the same key. Shift has to be written as a modifier.
	k._key = gdk_keyval_to_lower(keyval);
	return true;
}

/* ------------------------------------------------------------ MouseButton */

MouseButton::MouseButton(uint32_t state, uint32_t button)
	: _state(state & Keyboard::RelevantModifierKeyMask)
	, _button(button)
{
}

std::string
MouseButton::name() const
{
	return modifier_prefix(_state) + "button" + std::to_string(_button);
}

bool
MouseButton::make_button(std::string const& text, MouseButton& b)
{
	uint32_t state;
	std::string rest;
	if (!split_modifiers(text, state, rest)) {
		return false;
	}
	// The bare word "button" without a number is refused as well.
	if (rest.compare(0, 6, "button") != 0 || rest.size() == 6) {
		return false;
	}
	uint32_t n = 0;
	for (std::string::size_type i = 6; i < rest.size(); ++i) {
		// The limit is tested before the next digit is added, so n cannot overflow: "button10009"
		// goes through 1, 10, 100, 1000 to 10009, and one more digit is refused.
		if (rest[i] < '0' || rest[i] > '9' || n > 1000) {
			return false;
		}
		n = n * 10 + (rest[i] - '0');
	}
	if (n == 0) {
		return false;
	}
	b._state = state;
	b._button = n;
	return true;
}

/* ------------------------------------------------------------ Bindings */

Bindings::Bindings(std::string const& name)
	: _name(name)
	, _parent(nullptr)
{
	bindings.push_back(this);
}

Bindings::Bindings(std::string const& name, Bindings const& other)
	: _name(name)
	, _parent(&other)
	, _press_keys(other._press_keys)
	, _release_keys(other._release_keys)
	, _press_buttons(other._press_buttons)
	, _release_buttons(other._release_buttons)
{
	// The copied records still hold the other set's actions. Dropping them makes the next lookup
	// start afresh, with this set's own name tried first.
	bindings.push_back(this);
	dissociate();
}

Bindings::~Bindings()
{
	// Copies may outlive their parent. With the pointer cleared they count as sets of their own:
	// paths are no longer rewritten and their press keys go into the accelerator map.
	bindings.remove(this);
	for (Bindings* b : bindings) {
		if (b->_parent == this) {
			b->_parent = nullptr;
		}
	}
}

Bindings*
Bindings::get_bindings(std::string const& name)
{
	/* a set of its own wins over copies made for an editor */
	for (Bindings* b : bindings) {
		if (b->_name == name && !b->_parent) {
			return b;
		}
	}
	for (Bindings* b : bindings) {
		if (b->_name == name) {
			return b;
		}
	}
	return nullptr;
}

void
Bindings::associate_all()
{
	for (Bindings* b : bindings) {
		b->associate();
	}
}

// Puts the set's name directly before the group, with no separator: in a copy named "strip", group
// "Mixer" and name "solo" become "stripMixer/solo". A top-level set, or a path that cannot be
// split, gets the path back unchanged.
std::string
Bindings::resolve_path(std::string const& path) const
{
	if (!_parent) {
		return path;
	}
	std::string group, name;
	if (!ActionManager::split_path(path, group, name)) {
		return path;
	}
	return _name + group + "/" + name;
}

// A copy looks for the action in its own group first and falls back to the plain path, so actions
// it does not have itself are still found. The result is null when neither exists.
Glib::RefPtr<Gtk::Action>
Bindings::lookup_action(std::string const& path) const
{
	Glib::RefPtr<Gtk::Action> act;
	if (_parent) {
		act = ActionManager::get_action(resolve_path(path), false);
	}
	if (!act) {
		act = ActionManager::get_action(path, false);
	}
	return act;
}

void
Bindings::associate(bool report_missing)
{
	/* actions of groups made later (a page not made yet) stay unbound here;
	 * whoever makes the group ties the bindings again */
	bool const makers = ActionManager::set_group_makers_enabled(false);
	for (KeybindingMap* m : { &_press_keys, &_release_keys }) {
		for (auto& kb : *m) {
			// A record without an action keeps its path, and run_binding() tries again when the
			// key is used.
			kb.second.action = lookup_action(kb.second.action_name);
			if (!kb.second.action && report_missing) {
				std::cerr << "key binding " << kb.first.name() << " of " << _name << ": no action " << kb.second.action_name << std::endl;
			}
		}
	}
	for (MouseButtonBindingMap* m : { &_press_buttons, &_release_buttons }) {
		for (auto& mb : *m) {
			mb.second.action = lookup_action(mb.second.action_name);
			if (!mb.second.action && report_missing) {
				std::cerr << "button binding " << mb.first.name() << " of " << _name << ": no action " << mb.second.action_name << std::endl;
			}
		}
	}
	// Puts back the setting found on entry instead of plain true, so a caller that had turned the
	// makers off keeps them off.
	ActionManager::set_group_makers_enabled(makers);
	// Must follow the lookups, since bindings without an action are passed over there.
	push_to_accel_map(false);
}

// Keys and paths stay; just the references to the actions go, so associate() or the next use can
// find them anew.
void
Bindings::dissociate()
{
	for (KeybindingMap* m : { &_press_keys, &_release_keys }) {
		for (auto& kb : *m) {
			kb.second.action.reset();
		}
	}
	for (MouseButtonBindingMap* m : { &_press_buttons, &_release_buttons }) {
		for (auto& mb : *m) {
			mb.second.action.reset();
		}
	}
}

/* Menu items show the keys of their actions: the press keys of top-level sets go into
 * the toolkit's accelerator map (or leave it with `clear`). */
void
Bindings::push_to_accel_map(bool clear)
{
	// The accelerator map is shared by the whole program and its paths do not carry the set's
	// name, so a copy would overwrite the keys of its parent.
	if (_parent) {
		return;
	}
	for (auto const& kb : _press_keys) {
		if (!kb.second.action) {
			continue;
		}
		std::string group, name;
		if (!ActionManager::split_path(kb.second.action_name, group, name)) {
			continue;
		}
		std::string const accel_path = "<Actions>/" + group + "/" + name;
		// Key 0 with no modifiers is the toolkit's way of saying that the path has no accelerator.
		guint key = clear ? 0 : kb.first.key();
		Gdk::ModifierType mods = clear ? (Gdk::ModifierType) 0 : (Gdk::ModifierType) kb.first.state();
		Gtk::AccelKey existing;
		if (Gtk::AccelMap::lookup_entry(accel_path, existing)) {
			// The last argument lets the toolkit take the key away from another path that holds
			// it.
			Gtk::AccelMap::change_entry(accel_path, key, mods, true);
		} else if (!clear) {
			Gtk::AccelMap::add_entry(accel_path, key, mods);
		}
	}
}

// push_to_accel_map() walks the bindings that are still there, so a removed binding needs this
// call or its menu item would go on showing the old key.
void
Bindings::clear_accel(std::string const& action_path)
{
	if (_parent) {
		return;
	}
	std::string group, name;
	if (!ActionManager::split_path(action_path, group, name)) {
		return;
	}
	std::string const accel_path = "<Actions>/" + group + "/" + name;
	Gtk::AccelKey existing;
	if (Gtk::AccelMap::lookup_entry(accel_path, existing) && existing.get_key() != 0) {
		Gtk::AccelMap::change_entry(accel_path, 0, (Gdk::ModifierType) 0, true);
	}
}

bool
Bindings::activate(KeyboardKey k, Operation op)
{
	KeybindingMap& m = (op == Press) ? _press_keys : _release_keys;
	KeybindingMap::iterator i = m.find(k);
	if (i == m.end() && (k.state() & GDK_SHIFT_MASK)) {
		/* Shift makes some keys into others ("=" into "+"): a binding of the shifted
		 * symbol written without Shift matches too */
		if (gdk_keyval_to_upper(k.key()) == k.key()) {
			// For "+" with Shift held, upper case equals the key itself, so plain "+" is tried.
			// For "a" it is "A", so Shift with "a" does not set off a binding of plain "a".
			i = m.find(KeyboardKey(k.state() & ~GDK_SHIFT_MASK, k.key()));
		}
	}
	if (i == m.end()) {
		return false;
	}
	run_binding(i->second, [this](std::string const& path) { return lookup_action(path); });
	// True means that the key is bound, even if its action is missing or insensitive and nothing
	// ran.
	return true;
}

bool
Bindings::activate(MouseButton b, Operation op)
{
	if (_drag_active > 0) {
		return false;
	}
	MouseButtonBindingMap& m = (op == Press) ? _press_buttons : _release_buttons;
	MouseButtonBindingMap::iterator i = m.find(b);
	if (i == m.end()) {
		return false;
	}
	run_binding(i->second, [this](std::string const& path) { return lookup_action(path); });
	return true;
}

// Copies do not save, whatever the caller asks for.
bool
Bindings::can_save_now(bool can_save)
{
	return can_save && !_parent;
}

// Refuses a key that is already taken, unlike replace(). It does not look for other keys of the
// same action, so an action can collect several.
bool
Bindings::add(KeyboardKey k, Operation op, std::string const& action_path, bool can_save)
{
	KeybindingMap& m = (op == Press) ? _press_keys : _release_keys;
	if (m.find(k) != m.end()) {
		return false;
	}
	bind_action(m, k, action_path, [this](std::string const& path) { return lookup_action(path); });
	push_to_accel_map(false);
	BindingsChanged(this);
	if (can_save_now(can_save)) {
		Keyboard::save_keybindings();
	}
	return true;
}

bool
Bindings::replace(KeyboardKey k, Operation op, std::string const& action_path, bool can_save)
{
	KeybindingMap& m = (op == Press) ? _press_keys : _release_keys;
	/* the action's old key goes (an action has one key per operation in a set), and so
	 * does whatever the new key was bound to */
	for (KeybindingMap::iterator i = m.begin(); i != m.end();) {
		// With A on F1 and B on F2, putting A on F2 erases both records; A then gets F2 and B is
		// left without a key.
		if (i->second.action_name == action_path || i->first == k) {
			if (op == Press) {
				clear_accel(i->second.action_name);
			}
			// erase() hands back the next position, as the erased iterator can no longer be
			// stepped.
			i = m.erase(i);
		} else {
			++i;
		}
	}
	bind_action(m, k, action_path, [this](std::string const& path) { return lookup_action(path); });
	push_to_accel_map(false);
	BindingsChanged(this);
	// Saving comes last, so the new binding is in the map by the time the file is written.
	if (can_save_now(can_save)) {
		Keyboard::save_keybindings();
	}
	return true;
}

bool
Bindings::remove(Operation op, std::string const& action_path, bool can_save)
{
	KeybindingMap& m = (op == Press) ? _press_keys : _release_keys;
	bool removed = false;
	for (KeybindingMap::iterator i = m.begin(); i != m.end();) {
		if (i->second.action_name == action_path) {
			if (op == Press) {
				clear_accel(action_path);
			}
			i = m.erase(i);
			removed = true;
		} else {
			++i;
		}
	}
	// When nothing matched, no signal is sent and no file is written.
	if (removed) {
		BindingsChanged(this);
		if (can_save_now(can_save)) {
			Keyboard::save_keybindings();
		}
	}
	return removed;
}

bool
Bindings::remove(KeyboardKey k, Operation op, bool can_save)
{
	KeybindingMap& m = (op == Press) ? _press_keys : _release_keys;
	KeybindingMap::iterator i = m.find(k);
	if (i == m.end()) {
		return false;
	}
	// A copy, because the other remove() erases the record that owns this string while still
	// comparing against it. That call goes by action, so other keys of the same action and
	// operation go too.
	std::string const path = i->second.action_name;
	return remove(op, path, can_save);
}

// Button bindings have no place in the accelerator map, and this call does not save.
bool
Bindings::add(MouseButton b, Operation op, std::string const& action_path)
{
	MouseButtonBindingMap& m = (op == Press) ? _press_buttons : _release_buttons;
	if (m.find(b) != m.end()) {
		return false;
	}
	bind_action(m, b, action_path, [this](std::string const& path) { return lookup_action(path); });
	BindingsChanged(this);
	return true;
}

bool
Bindings::remove(MouseButton b, Operation op)
{
	MouseButtonBindingMap& m = (op == Press) ? _press_buttons : _release_buttons;
	if (m.erase(b) == 0) {
		return false;
	}
	BindingsChanged(this);
	return true;
}

// An exact lookup, without the second try for shifted symbols that activate() makes. path may be
// null when the caller just wants a yes or no.
bool
Bindings::is_bound(KeyboardKey const& k, Operation op, std::string* path) const
{
	KeybindingMap const& m = (op == Press) ? _press_keys : _release_keys;
	KeybindingMap::const_iterator i = m.find(k);
	if (i == m.end()) {
		return false;
	}
	if (path) {
		*path = i->second.action_name;
	}
	return true;
}

std::string
Bindings::bound_name(KeyboardKey const& k, Operation op) const
{
	KeybindingMap const& m = (op == Press) ? _press_keys : _release_keys;
	KeybindingMap::const_iterator i = m.find(k);
	if (i == m.end()) {
		return std::string();
	}
	// The method is const, so an action found here is used for its label but not stored in the
	// record. Without a label the path is returned.
	Glib::RefPtr<Gtk::Action> act = i->second.action ? i->second.action : lookup_action(i->second.action_name);
	if (act) {
		std::string const label = act->property_label().get_value();
		if (!label.empty()) {
			return label;
		}
	}
	return i->second.action_name;
}

// Paths are compared by their split group and name. Press is searched before Release, the first
// match in key order wins, and op is left untouched when the null key is returned.
KeyboardKey
Bindings::get_binding_for_action(std::string const& action_path, Operation& op) const
{
	std::string g1, n1;
	if (!ActionManager::split_path(action_path, g1, n1)) {
		return KeyboardKey::null_key();
	}
	for (Operation o : { Press, Release }) {
		KeybindingMap const& m = (o == Press) ? _press_keys : _release_keys;
		for (auto const& kb : m) {
			std::string g2, n2;
			if (ActionManager::split_path(kb.second.action_name, g2, n2) && g1 == g2 && n1 == n2) {
				op = o;
				return kb.first;
			}
		}
	}
	return KeyboardKey::null_key();
}

bool
Bindings::empty() const
{
	return _press_keys.empty() && _release_keys.empty() && _press_buttons.empty() && _release_buttons.empty();
}

void
Bindings::clear()
{
	// Has to come before the maps are emptied, because it walks _press_keys to know which entries
	// to blank.
	push_to_accel_map(true);
	_press_keys.clear();
	_release_keys.clear();
	_press_buttons.clear();
	_release_buttons.clear();
	BindingsChanged(this);
}

/* ------------------------------------------------------------ XML */

bool
Bindings::load(XMLNode const& node)
{
	// Adds to what the set already holds; call clear() first if the old bindings must go. Children
	// with other names are skipped.
	for (XMLNode const* child : node.children()) {
		if (child->name() == "Press" || child->name() == "Release") {
			load_operation(*child);
		}
	}
	return true;
}

void
Bindings::load_operation(XMLNode const& node)
{
	Operation op;
	if (node.name() == "Press") {
		op = Press;
	} else if (node.name() == "Release") {
		op = Release;
	} else {
		return;
	}
	KeybindingMap& keys = (op == Press) ? _press_keys : _release_keys;
	MouseButtonBindingMap& buttons = (op == Press) ? _press_buttons : _release_buttons;

	for (XMLNode const* child : node.children()) {
		if (child->name() != "Binding") {
			continue;
		}
		std::string action;
		if (!child->get_property("action", action) || action.empty()) {
			continue;
		}
		std::string text;
		// An entry with both properties is read as a key. One that cannot be read is reported and
		// skipped, and the rest still load.
		if (child->get_property("key", text)) {
			KeyboardKey k;
			if (!KeyboardKey::make_key(text, k)) {
				std::cerr << "key bindings " << _name << ": cannot read key \"" << text << "\"" << std::endl;
				continue;
			}
			// insert() alone would keep the earlier record; erasing first lets the last entry for
			// a key win. The new record has no action until associate() or first use.
			keys.erase(k);
			keys.insert(std::make_pair(k, ActionInfo(action)));
		} else if (child->get_property("button", text)) {
			MouseButton b;
			if (!MouseButton::make_button(text, b)) {
				std::cerr << "key bindings " << _name << ": cannot read button \"" << text << "\"" << std::endl;
				continue;
			}
			buttons.erase(b);
			buttons.insert(std::make_pair(b, ActionInfo(action)));
		}
	}
	BindingsChanged(this);
}

void
Bindings::save(XMLNode& root) const
{
	for (Operation op : { Press, Release }) {
		// The node is added even when the set has no bindings for this operation.
		XMLNode* opnode = root.add_child(operation_name(op));
		for (auto const& kb : keys(op)) {
			std::string const text = kb.first.name();
			if (text.empty()) {
				continue;
			}
			XMLNode* b = opnode->add_child("Binding");
			b->set_property("key", text);
			b->set_property("action", kb.second.action_name);
		}
		for (auto const& mb : buttons(op)) {
			XMLNode* b = opnode->add_child("Binding");
			b->set_property("button", mb.first.name());
			b->set_property("action", mb.second.action_name);
		}
	}
}

/* ------------------------------------------------------------ listings */

void
Bindings::get_all_actions(std::vector<std::string>& paths,
                          std::vector<std::string>& labels,
                          std::vector<std::string>& tooltips,
                          std::vector<std::string>& keys_out,
                          std::vector<Glib::RefPtr<Gtk::Action> >& actions) const
{
	/* path -> key label of this set's press bindings */
	std::map<std::string, std::string> key_of;
	// If an action has several press keys, the last one in key order is the one listed.
	for (auto const& kb : _press_keys) {
		std::string group, name;
		if (ActionManager::split_path(kb.second.action_name, group, name)) {
			key_of[group + "/" + name] = kb.first.display_label();
		}
	}

	std::set<std::string> seen;
	auto add = [&](std::string const& group, Glib::RefPtr<Gtk::Action> const& a) {
		std::string const rel = group + "/" + a->get_name();
		// An action can turn up in both passes below; the first time counts. Returning before the
		// five pushes also keeps the vectors the same length, so one index fits all of them.
		if (!seen.insert(rel).second) {
			return;
		}
		paths.push_back("<Actions>/" + rel);
		labels.push_back(a->property_label().get_value());
		tooltips.push_back(a->property_tooltip().get_value());
		auto k = key_of.find(rel);
		keys_out.push_back(k == key_of.end() ? ActionManager::unbound_string : k->second);
		actions.push_back(a);
	};

	for (Glib::RefPtr<Gtk::ActionGroup> const& g : ActionManager::get_action_groups()) {
		if (ActionManager::get_action_group_owner(g) != this) {
			continue;
		}
		std::vector<Glib::RefPtr<Gtk::Action> > acts = g->get_actions();
		// Sorting by name gives the listing an order that does not depend on the group's own.
		std::sort(acts.begin(), acts.end(), [](Glib::RefPtr<Gtk::Action> const& a, Glib::RefPtr<Gtk::Action> const& b) {
			return a->get_name() < b->get_name();
		});
		for (Glib::RefPtr<Gtk::Action> const& a : acts) {
			add(g->get_name(), a);
		}
	}
	/* actions bound here but living in groups of other owners */
	for (auto const& kb : _press_keys) {
		Glib::RefPtr<Gtk::Action> a = kb.second.action ? kb.second.action : lookup_action(kb.second.action_name);
		std::string group, name;
		if (a && ActionManager::split_path(kb.second.action_name, group, name)) {
			add(group, a);
		}
	}
}

void
Bindings::save_as_html(std::ostream& os, bool include_unbound) const
{
	std::vector<std::string> paths, labels, tooltips, keys_text;
	std::vector<Glib::RefPtr<Gtk::Action> > actions;
	get_all_actions(paths, labels, tooltips, keys_text, actions);

	/* group -> rows */
	std::map<std::string, std::vector<std::pair<std::string, std::string> > > by_group;
	for (size_t n = 0; n < paths.size(); ++n) {
		std::string group, name;
		if (!ActionManager::split_path(paths[n], group, name)) {
			continue;
		}
		bool const bound = keys_text[n] != ActionManager::unbound_string;
		if (!bound && !include_unbound) {
			continue;
		}
		std::string label = labels[n].empty() ? name : labels[n];
		by_group[group].push_back(std::make_pair(bound ? keys_text[n] : std::string(), label));
	}
	/* press bindings whose action does not exist (yet) are listed by path */
	for (auto const& kb : _press_keys) {
		// Actions that can be found were already listed by get_all_actions(), so this test avoids
		// double rows. These rows appear even without include_unbound, since they do have a key.
		if (!kb.second.action && !lookup_action(kb.second.action_name)) {
			std::string group, name;
			if (ActionManager::split_path(kb.second.action_name, group, name)) {
				by_group[group].push_back(std::make_pair(kb.first.display_label(), name));
			}
		}
	}
	// Writing nothing at all matters to save_all_bindings_as_html(), which takes an empty body to
	// mean that there is no page to make.
	if (by_group.empty()) {
		return;
	}

	os << "<h2 class=\"binding-set\">" << markup_escape_text(_name) << "</h2>\n";
	for (auto const& g : by_group) {
		os << "<h3>" << markup_escape_text(g.first) << "</h3>\n";
		os << "<table class=\"bindings\">\n";
		for (auto const& row : g.second) {
			os << "  <tr><td class=\"key\">" << markup_escape_text(row.first) << "</td><td class=\"action\">"
			   << markup_escape_text(row.second) << "</td></tr>\n";
		}
		os << "</table>\n";
	}
}

void
Bindings::save_all_bindings_as_html(std::ostream& os, bool include_unbound)
{
	// Collected apart from os, so that the page head is written only once there is something to
	// put under it.
	std::ostringstream body;
	for (Bindings const* b : bindings) {
		if (!b->parent()) {
			b->save_as_html(body, include_unbound);
		}
	}
	if (body.str().empty()) {
		return;
	}
	std::string const title = markup_escape_text(_("Key Bindings"));
	os << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << title << "</title>\n"
	   << "<style>\n"
	   << "body { font-family: sans-serif; }\n"
	   << "table.bindings { border-collapse: collapse; margin-bottom: 1em; }\n"
	   << "table.bindings td { border: 1px solid #ccc; padding: 2px 8px; }\n"
	   << "td.key { font-family: monospace; white-space: nowrap; }\n"
	   << "</style>\n</head>\n<body>\n<h1>" << title << "</h1>\n"
	   << body.str()
	   << "</body>\n</html>\n";
}

/* ------------------------------------------------------------ widgets */

namespace {

// Frees the list; the Bindings it points to belong to others and stay.
void
delete_binding_set(gpointer p)
{
	delete static_cast<BindingSet*>(p);
}

} // namespace

void
set_widget_bindings(Gtk::Widget& w, BindingSet const& set, std::string const& key)
{
	BindingSet* copy = new BindingSet(set);
	// The widget owns the copy from here on. GLib calls delete_binding_set() when the widget goes
	// away or when a new set is stored under the same key.
	g_object_set_data_full(G_OBJECT(w.gobj()), key.c_str(), copy, delete_binding_set);
}

void
set_widget_bindings(Gtk::Widget& w, Bindings& b, std::string const& key)
{
	set_widget_bindings(w, BindingSet(1, &b), key);
}

// Null when nothing was stored under key. The list still belongs to the widget: do not delete it
// or keep it past the next set_widget_bindings() with that key.
BindingSet*
get_widget_bindings(Gtk::Widget& w, std::string const& key)
{
	return static_cast<BindingSet*>(g_object_get_data(G_OBJECT(w.gobj()), key.c_str()));
}

} // namespace Zedor2ezu
