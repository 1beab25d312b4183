#pragma once

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <sigc++/signal.h>

class XMLNode;

namespace Gtk {
class Widget;
}

namespace Zedor2ezu {

/** A key with its modifiers, as a binding set matches it.
 *
 *  Made from an event's state and key value: only the relevant modifier bits are kept
 *  (Keyboard::RelevantModifierKeyMask) and letters are taken in lower case, so Shift+A
 *  is (Tertiary, a). */
class KeyboardKey
{
public:
	KeyboardKey() : _state(0), _key(NO_KEY) {}
	KeyboardKey(uint32_t state, uint32_t keyval);

	static KeyboardKey null_key() { return KeyboardKey(); }

	uint32_t state() const { return _state; }
	uint32_t key() const { return _key; }

	bool operator==(KeyboardKey const& o) const { return _state == o._state && _key == o._key; }
	bool operator!=(KeyboardKey const& o) const { return !(*this == o); }
	bool operator<(KeyboardKey const& o) const { return _state < o._state || (_state == o._state && _key < o._key); }

	/** File form: role names joined with '-', then the key name ("Primary-Tertiary-z",
	 *  "space", "Secondary-F3"). */
	std::string name() const;
	/** What a user reads: the toolkit's accelerator label ("Shift+Ctrl+Z"). */
	std::string display_label() const;
	/** Reads the file form; false when it names no key. */
	static bool make_key(std::string const& text, KeyboardKey& key);

private:
	enum { NO_KEY = 0xffffff };
	uint32_t _state;
	uint32_t _key;
};

/** A mouse button with its modifiers. */
class MouseButton
{
public:
	MouseButton() : _state(0), _button(0) {}
	MouseButton(uint32_t state, uint32_t button);

	uint32_t state() const { return _state; }
	uint32_t button() const { return _button; }

	bool operator==(MouseButton const& o) const { return _state == o._state && _button == o._button; }
	bool operator<(MouseButton const& o) const { return _state < o._state || (_state == o._state && _button < o._button); }

	/** File form: role names joined with '-', then "button" and the number ("Primary-button3"). */
	std::string name() const;
	static bool make_button(std::string const& text, MouseButton& b);

private:
	uint32_t _state;
	uint32_t _button;
};

/** A named set of key and mouse-button bindings to actions.
 *
 *  Bindings name actions by path ("Group/name") and are tied to the action objects by
 *  associate(), once the actions exist. A set made as a copy of another (the two-argument
 *  constructor) serves an object that registers its own, prefixed groups: its paths are
 *  resolved with the set's name put before the group name ("Notes/x" in the set
 *  "MyEditor" means the action "MyEditorNotes/x"); such a set has a parent and is not
 *  listed in key editors or saved.
 *
 *  All sets are process-wide: every set made is listed in `bindings` until destroyed. */
class Bindings
{
public:
	enum Operation {
		Press,
		Release
	};

	struct ActionInfo {
		explicit ActionInfo(std::string const& path) : action_name(path) {}
		std::string action_name;
		/** The action once associated (empty while it does not exist). */
		mutable Glib::RefPtr<Gtk::Action> action;
	};

	typedef std::map<KeyboardKey, ActionInfo> KeybindingMap;
	typedef std::map<MouseButton, ActionInfo> MouseButtonBindingMap;

	explicit Bindings(std::string const& name);
	/** A copy of `other`'s bindings, named `name`, with `other` as its parent. */
	Bindings(std::string const& name, Bindings const& other);
	~Bindings();

	std::string const& name() const { return _name; }
	Bindings const* parent() const { return _parent; }

	/** Ties every binding to its action (looked up now). With `report_missing`, paths
	 *  without an action are written to standard error. */
	void associate(bool report_missing = false);
	void dissociate();

	/** Runs the action bound to the key (if it exists and is sensitive); returns whether
	 *  the set has a binding for the key, whether or not its action ran. */
	bool activate(KeyboardKey, Operation);
	/** The same for a mouse button; never while a drag is running (see _drag_active). */
	bool activate(MouseButton, Operation);

	/** Adds a binding; false when the key is already bound. */
	bool add(KeyboardKey, Operation, std::string const& action_path, bool can_save = false);
	/** Binds the key to the action, removing whatever key the action had before and
	 *  whatever the key was bound to; with `can_save` the user's binding file is written. */
	bool replace(KeyboardKey, Operation, std::string const& action_path, bool can_save = true);
	/** Removes the key of the action; false when the action has no key here. */
	bool remove(Operation, std::string const& action_path, bool can_save = true);
	/** Removes the binding of a key; false when it was not bound. */
	bool remove(KeyboardKey, Operation, bool can_save = true);

	bool add(MouseButton, Operation, std::string const& action_path);
	bool remove(MouseButton, Operation);

	/** Whether the key is bound; `path` receives the action's path. */
	bool is_bound(KeyboardKey const&, Operation, std::string* path = nullptr) const;
	/** The label of the action the key is bound to (its path when the action does not
	 *  exist), empty when the key is not bound. */
	std::string bound_name(KeyboardKey const&, Operation) const;
	/** The key bound to the action (null_key() when none). */
	KeyboardKey get_binding_for_action(std::string const& action_path, Operation&) const;

	KeybindingMap const& keys(Operation op) const { return op == Press ? _press_keys : _release_keys; }
	MouseButtonBindingMap const& buttons(Operation op) const { return op == Press ? _press_buttons : _release_buttons; }
	bool empty() const;
	void clear();

	/** Reads a "Bindings" node (its "Press" and "Release" children). */
	bool load(XMLNode const& node);
	/** Reads one "Press" or "Release" node of key and button bindings. */
	void load_operation(XMLNode const& node);
	/** Appends "Press" and "Release" children with every binding to `root`. */
	void save(XMLNode& root) const;

	/** Every action of the groups this set owns (see ActionManager::create_action_group)
	 *  and every action its bindings name, as parallel lists: paths
	 *  ("<Actions>/Group/name"), labels, tooltips, key labels (ActionManager::unbound_string
	 *  when unbound) and the actions. */
	void get_all_actions(std::vector<std::string>& paths,
	                     std::vector<std::string>& labels,
	                     std::vector<std::string>& tooltips,
	                     std::vector<std::string>& keys,
	                     std::vector<Glib::RefPtr<Gtk::Action> >& actions) const;

	/** An HTML section listing this set's key bindings; labels are escaped. */
	void save_as_html(std::ostream&, bool include_unbound) const;

	/** The set called `name`, or null. */
	static Bindings* get_bindings(std::string const& name);
	/** associate() on every set. */
	static void associate_all();
	/** One HTML page with every top-level set; with `include_unbound` also the actions
	 *  that have no key. Texts from actions are escaped. */
	static void save_all_bindings_as_html(std::ostream&, bool include_unbound);

	static std::list<Bindings*> bindings;
	/** Count of mouse drags running (kept by the program's drag code). */
	static int _drag_active;
	/** A set's bindings changed (add, replace, remove, load). */
	static sigc::signal<void, Bindings*> BindingsChanged;

private:
	std::string resolve_path(std::string const& path) const;
	Glib::RefPtr<Gtk::Action> lookup_action(std::string const& path) const;
	void push_to_accel_map(bool clear);
	void clear_accel(std::string const& action_path);
	bool can_save_now(bool can_save);

	std::string _name;
	Bindings const* _parent;
	KeybindingMap _press_keys;
	KeybindingMap _release_keys;
	MouseButtonBindingMap _press_buttons;
	MouseButtonBindingMap _release_buttons;
};

/** The key-binding sets of a widget, in the order they are asked. */
typedef std::vector<Bindings*> BindingSet;

/** Stores a copy of `set` (a pointer to a BindingSet, owned by the widget) under the
 *  object-data key `key`; a key dispatcher reads it back with
 *  `static_cast<BindingSet*>(widget.get_data(key))`. */
void set_widget_bindings(Gtk::Widget& w, BindingSet const& set, std::string const& key);
void set_widget_bindings(Gtk::Widget& w, Bindings& bindings, std::string const& key);
/** The sets stored under `key`, or null. */
BindingSet* get_widget_bindings(Gtk::Widget& w, std::string const& key);

} // namespace Zedor2ezu
