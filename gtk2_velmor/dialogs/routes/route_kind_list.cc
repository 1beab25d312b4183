/*
 * Shows the kinds in a flat list store and reports a choice by row number. GTK's selection signal
 * ends in selection_changed, which compares the row with _last and emits _changed only when the
 * number differs. Methods that shift rows therefore bring _last up to date themselves.
 */
#include "dialogs/routes/route_kind_list.h"

#include "text/i18n.h"

RouteKindList::RouteKindList ()
	: _last (-1)
{
	_store = Gtk::ListStore::create (_columns);
	set_model (_store);
	append_column (_("Template/Type"), _columns.name);
	append_column (_("Modified With"), _columns.modified_with);
	get_column (0)->set_expand (true);
	set_headers_visible (true);
	set_enable_search (false);
	get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &RouteKindList::selection_changed));
}

void
RouteKindList::fill (Gtk::TreeModel::Row row, std::string const& name, std::string const& modified_with)
{
	row[_columns.name] = name;
	row[_columns.modified_with] = modified_with;
}

void
RouteKindList::append_text (std::string const& name, std::string const& modified_with)
{
	fill (*_store->append (), name, modified_with);
}

void
RouteKindList::prepend_text (std::string const& name, std::string const& modified_with)
{
	/* the chosen row moves down with the others */
	fill (*_store->prepend (), name, modified_with);
	// With row 2 chosen, a prepend makes it row 3; without this, the next selection signal would
	// compare 3 with 2 and report a choice nobody made.
	_last = get_active_row_number ();
}

void
RouteKindList::remove_row (int row)
{
	if (row < 0 || (size_t) row >= n_rows ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _store->children ()[row];
	_store->erase (i);
	// The chosen row may have moved up: with row 3 chosen, removing row 0 leaves it at 2.
	_last = get_active_row_number ();
}

size_t
RouteKindList::n_rows () const
{
	return _store->children ().size ();
}

void
RouteKindList::set_active (int row)
{
	if (row < 0 || (size_t) row >= n_rows ()) {
		get_selection ()->unselect_all ();
		return;
	}
	Gtk::TreeModel::iterator i = _store->children ()[row];
	get_selection ()->select (i);
	scroll_to_row (_store->get_path (i));
}

int
RouteKindList::get_active_row_number () const
{
	Gtk::TreeModel::iterator i = const_cast<RouteKindList*> (this)->get_selection ()->get_selected ();
	if (!i) {
		return -1;
	}
	// The list has no child rows, so the first index of the path is the row number.
	return _store->get_path (i)[0];
}

std::string
RouteKindList::text (int row) const
{
	if (row < 0 || (size_t) row >= n_rows ()) {
		return std::string ();
	}
	Gtk::TreeModel::const_iterator i = _store->children ()[row];
	return (*i)[_columns.name];
}

std::string
RouteKindList::get_active_text () const
{
	// With nothing chosen this passes -1, which text answers with an empty string.
	return text (get_active_row_number ());
}

void
RouteKindList::selection_changed ()
{
	int const now = get_active_row_number ();
	/* a click on the chosen row, or the rows moving under it, is no change */
	if (now == _last) {
		return;
	}
	// Stored before the emission, so a handler that calls set_active from inside it is compared
	// with the new row.
	_last = now;
	_changed ();
}
