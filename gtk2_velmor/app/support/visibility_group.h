#pragma once

/* A named set of widgets of one view whose visibility the user chooses from a
 * popup menu or a list view; the choice is kept as a comma-separated list of
 * member ids. */

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/liststore.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include "zelt/signals.h"

class XMLNode;

// The main window holds one for the items of its status bar.
class VisibilityGroup
{
public:
	// state_name: the option or GUI state key the choice is kept under.
	// Owned by its view; GUI thread only.
	VisibilityGroup (std::string const& state_name);

	// a member: the widget (not owned), its id in the kept list, its menu name;
	// override, when it gives a value, wins over the user's choice
	void add (Gtk::Widget*, std::string const& id, std::string const& name, bool visible = false,
	          std::function<std::optional<bool> ()> override = std::function<std::optional<bool> ()> ());

	// a new list view of the members (managed: the caller packs it)
	Gtk::TreeView* list_view ();
	// button 3 pops the members' menu; true when it did
	bool button_press_event (GdkEventButton*);
	// every member shown or hidden as chosen (and overridden)
	void update ();
	// the choice from a node's property (named state_name) or from a list
	void set_state (XMLNode const&);
	void set_state (std::string);
	std::string get_state_name () const;
	// the visible members' ids, comma separated
	std::string get_state_value () const;

	static std::string remove_element (std::string const& from, std::string const& element);
	static std::string add_element (std::string const& from, std::string const& element);

	// after a change of the choice
	ZELT::Signal<void ()> VisibilityUpdated;

	// A widget of the group: its id in the kept list and name in the
	// menu, whether the user chose it, and what may override that choice.
	struct Member {
		Gtk::Widget* widget;
		std::string id;
		std::string name;
		bool visible;
		std::function<std::optional<bool> ()> override;
	};

	std::vector<Member> const& members () const { return _members; }

	/* Flips one member (by its position) and applies the result. */
	void toggle (std::vector<Member>::iterator);

private:
	// A member per row of the list view, by its position in the members.
	class ModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		ModelColumns ()
		{
			add (visible);
			add (name);
			add (member);
		}

		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<size_t> member;
	};

	std::vector<Member> _members;
	std::string _state_name;
	ModelColumns _model_columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	bool _ignore_list_view_change;

	void toggle_nth (size_t);
	bool should_actually_be_visible (Member const&) const;
	void update_list_view ();
	void list_view_visible_changed (std::string const&);
};
