#pragma once

/* The list of what the add-tracks dialog can add: the built-in kinds, then
 * route set-up scripts and route templates, one row each with its name
 * ("Template/Type") and the program version a template was saved with
 * ("Modified With"). One row is chosen at a time; choosing one, by a click
 * or by `set_active`, emits `signal_changed`. GUI thread only. */

#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

// Owned by the add-tracks dialog (a member).
class RouteKindList : public Gtk::TreeView
{
public:
	RouteKindList ();

	// a row at the end (prepend: at the top)
	void append_text (std::string const& name, std::string const& modified_with = std::string ());
	void prepend_text (std::string const& name, std::string const& modified_with = std::string ());
	/* takes away the row at `row` (nothing for a row that is not there) */
	void remove_row (int row);
	size_t n_rows () const;

	/* chooses the row at `row`; -1 (or a row that is not there) chooses none */
	void set_active (int row);
	/* the chosen row, or -1 */
	int get_active_row_number () const;
	// the chosen row's name (empty when none); text gives any row's
	std::string get_active_text () const;
	std::string text (int row) const;

	sigc::signal<void>& signal_changed () { return _changed; }

private:
	// What the row adds and the program version a template was saved
	// with.
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (name);
			add (modified_with);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> modified_with;
	};

	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _store;
	sigc::signal<void> _changed;
	// the row chosen when changed last fired: a selection that stays there is no change
	int _last;

	void selection_changed ();
	void fill (Gtk::TreeModel::Row, std::string const& name, std::string const& modified_with);
};
