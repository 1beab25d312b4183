#pragma once

/* The "Keyboard Shortcuts" window: one tab per binding set, listing the
 * set's actions by group with their keys; search, bind, unbind, reset and
 * print. */

#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "widgets/containers.h"

#include "config/velmor_window.h"

namespace Zedor2ezu {
class Bindings;
}

// Made on first use by the window proxy "key-editor" of VelmorUI (which keeps
// it), through create_with_tabs. GUI thread only.
class KeyEditor : public VelmorWindow
{
public:
	KeyEditor ();
	~KeyEditor () override;

	/* A key editor with a tab for every top-level binding set. */
	static KeyEditor* create_with_tabs ();

	// Adds a tab listing the set's actions; a set with no groups of actions gets
	// no tab (the tab is deleted at once).
	void add_tab (std::string const& name, Zedor2ezu::Bindings&);
	// Removes and deletes the tab of that name; nothing when there is none.
	void remove_tab (std::string const& name);
	// Reloads every tab from its binding set (and clears the row selections).
	// Runs on UpdateBindings.
	void refresh ();
	// Resets the keyboard's bindings to the defaults, then refreshes.
	void reset ();
	// Stops refreshing on UpdateBindings.
	void disconnect ();

	/* Writes every binding set as a web page into a temporary file and
	 * opens it. */
	static void print ();
	/* The page `print` writes (labels and keys escaped). */
	static std::string bindings_html ();

	/* Emitted when something relabels actions: every key editor refreshes. */
	static sigc::signal<void> UpdateBindings;

	// One binding set's page: a tree of action groups, each with its actions and
	// their keys. Selecting an action and pressing a key binds that key to it.
	class Tab : public Gtk::VBox
	{
	public:
		Tab (KeyEditor&, std::string const& name, Zedor2ezu::Bindings*);

		// Refills the tree from the binding set; returns the number of groups (0 when
		// the set has no bindable actions). Menu entries are left out.
		uint32_t populate ();
		// Removes the key of the selected action (its key press binding); nothing
		// when the selected row is a group or nothing is selected.
		void unbind ();
		// Binds the key pressed (with the modifiers of the release) to the selected
		// action. A key bound elsewhere is moved only after confirm_replace says yes;
		// the other action's row then shows no key.
		void bind (GdkEventKey* release_event, guint pressed_key);
		// Applies the owner's search text: "k:" matches keys, "p:" action paths,
		// anything else the labels. A search expands every group.
		void refilter ();

		std::string const& tab_name () const { return name; }
		Zedor2ezu::Bindings* bindings () const { return _bindings; }
		Gtk::TreeView& view_widget () { return view; }

		/* Selects the row of an action path ("Group/name"); false when absent. */
		bool select_path (std::string const& path);
		/* The key text shown for an action path ("" when unbound or absent). */
		std::string key_text_of (std::string const& path);
		/* How many action rows the filter lets through. */
		int visible_action_rows ();

		// With exactly one row selected, a key press is remembered and its release
		// binds it; otherwise the events go to the tree.
		bool key_press_event (GdkEventKey*);
		bool key_release_event (GdkEventKey*);

		// An action group or an action per row: its name, its key as
		// shown, its path, whether a key can be bound to it (not on a
		// group row), and the action (a group row holds its first
		// action).
		struct KeyEditorColumns : public Gtk::TreeModel::ColumnRecord {
			KeyEditorColumns ()
			{
				add (name);
				add (binding);
				add (path);
				add (bindable);
				add (action);
			}
			Gtk::TreeModelColumn<std::string> name;
			Gtk::TreeModelColumn<std::string> binding;
			Gtk::TreeModelColumn<std::string> path;
			Gtk::TreeModelColumn<bool> bindable;
			Gtk::TreeModelColumn<Glib::RefPtr<Gtk::Action>> action;
		};

	private:
		KeyEditor& owner;
		std::string name;
		Zedor2ezu::Bindings* _bindings;
		Gtk::ScrolledWindow scroller;
		Gtk::TreeView view;
		Glib::RefPtr<Gtk::TreeStore> model;
		Glib::RefPtr<Gtk::TreeModelFilter> filter;
		Glib::RefPtr<Gtk::TreeModelSort> sorted_filter;
		KeyEditorColumns columns;
		// the last non-modifier key pressed, 0 after its release has bound it
		guint last_keyval;

		void action_selected ();
		bool visible_func (Gtk::TreeModel::const_iterator const&) const;
		int name_sorter (Gtk::TreeModel::iterator const&, Gtk::TreeModel::iterator const&, Gtk::TreeModelColumn<std::string> const*);
		// a header click: every tab sorts that way when it is next shown
		void sort_column_changed ();
		void tab_mapped ();
		Gtk::TreeModel::iterator find_action_path (Gtk::TreeModel::Children const&, std::string const& path);
		Gtk::TreeModel::iterator selected_model_row ();
	};

	// The tab on show; nullptr when there are no tabs.
	Tab* current_tab ();
	std::vector<Tab*> const& tab_list () const { return tabs; }
	std::string const& filter_string () const { return _filter_string; }
	// The search text (kept lower case), shown in the entry and applied to the
	// current tab.
	void set_search_text (std::string const&);
	Gtk::Button& unbind_button_ref () { return unbind_button; }
	VelmorWidgets::SearchBar& search_bar () { return filter_entry; }
	// the model column every tab sorts by (0 the action's name, 1 its key) and
	// the order, as the last header click in any tab left them
	int sort_column () const { return _sort_column; }
	Gtk::SortType sort_type () const { return _sort_type; }

	/* Asked before replacing a colliding binding; true replaces. Replaceable
	 * for tests. */
	std::function<bool (std::string const& bound_action_name)> confirm_replace;

private:
	friend class Tab;

	Gtk::VBox vpacker;
	Gtk::Notebook notebook;
	Gtk::Button unbind_button;
	Gtk::HButtonBox unbind_box;
	Gtk::HBox reset_box;
	Gtk::Button reset_button;
	Gtk::Label reset_label;
	VelmorWidgets::SearchBar filter_entry;
	std::string _filter_string;
	Gtk::Button print_button;
	Gtk::Label print_label;
	std::vector<Tab*> tabs;
	int _sort_column;
	Gtk::SortType _sort_type;
	sigc::connection refresh_connection;

	void page_change (GtkNotebookPage*, guint);
	void search_string_updated (std::string const&);
	bool ask_replace (std::string const& bound_action_name);
};
