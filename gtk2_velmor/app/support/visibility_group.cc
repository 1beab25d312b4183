/*
 * Keeps a list of widgets that can be shown or hidden from a right-click menu or a list view, and
 * turns their flags into a comma-separated string and back. Toggles and set_state change the
 * stored flags and then call update, which shows or hides the widgets, refills the list model if
 * there is one and emits VisibilityUpdated. An override can outvote the flag for the widget
 * itself, but the menu, the list and the state string use the flag.
 */
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/menu.h>

#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "utils/utils.h"
#include "app/support/visibility_group.h"

using std::string;

VisibilityGroup::VisibilityGroup (std::string const& name)
	: _state_name (name)
	, _ignore_list_view_change (false)
{
}

void
VisibilityGroup::add (Gtk::Widget* widget, string const& id, string const& name, bool visible, std::function<std::optional<bool> ()> override)
{
	// Adding neither shows nor hides the widget: the flag takes effect at the next update, which
	// skips a null widget.
	Member m;
	m.widget = widget;
	m.id = id;
	m.name = name;
	m.visible = visible;
	m.override = override;

	_members.push_back (m);
}

bool
VisibilityGroup::button_press_event (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}

	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	using namespace Gtk::Menu_Helpers;
	MenuList& items = m->items ();

	/* the items name their members by position: members added while the
	 * menu is up may move the vector, and an iterator into it would go stale */
	for (size_t n = 0; n < _members.size (); ++n) {
		items.push_back (CheckMenuElem (_members[n].name));
		Gtk::CheckMenuItem* j = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before the handler is connected, as changing the tick emits activate, which would
		// toggle the member.
		j->set_active (_members[n].visible);
		j->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &VisibilityGroup::toggle_nth), n));
	}

	m->popup (ev->button, ev->time);
	return true;
}

void
VisibilityGroup::toggle (std::vector<Member>::iterator m)
{
	m->visible = !m->visible;
	update ();
}

void
VisibilityGroup::toggle_nth (size_t n)
{
	if (n < _members.size ()) {
		toggle (_members.begin () + n);
	}
}

bool
VisibilityGroup::should_actually_be_visible (Member const& m) const
{
	// An override that returns no value leaves the decision to the stored flag.
	if (m.override) {
		std::optional<bool> o = m.override ();
		if (o) {
			return *o;
		}
	}
	return m.visible;
}

void
VisibilityGroup::update ()
{
	for (auto const& m : _members) {
		if (m.widget) {
			if (should_actually_be_visible (m)) {
				m.widget->show ();
			} else {
				m.widget->hide ();
			}
		}
	}

	update_list_view ();

	VisibilityUpdated (); /* EMIT SIGNAL */
}

void
VisibilityGroup::update_list_view ()
{
	if (!_model) {
		return;
	}

	// While this is set list_view_visible_changed returns at once, so refilling the model cannot
	// flip a member.
	_ignore_list_view_change = true;

	_model->clear ();

	for (size_t n = 0; n < _members.size (); ++n) {
		Gtk::TreeModel::iterator j = _model->append ();
		Gtk::TreeModel::Row row = *j;
		row[_model_columns.visible] = _members[n].visible;
		row[_model_columns.name] = _members[n].name;
		row[_model_columns.member] = n;
	}

	_ignore_list_view_change = false;
}

Gtk::TreeView*
VisibilityGroup::list_view ()
{
	_model = Gtk::ListStore::create (_model_columns);

	update_list_view ();

	Gtk::TreeView* v = Gtk::manage (new Gtk::TreeView (_model));
	v->set_headers_visible (false);
	v->append_column ("", _model_columns.visible);
	v->append_column ("", _model_columns.name);

	Gtk::CellRendererToggle* visible_cell = dynamic_cast<Gtk::CellRendererToggle*> (v->get_column_cell_renderer (0));
	visible_cell->property_activatable () = true;
	visible_cell->signal_toggled ().connect (sigc::mem_fun (*this, &VisibilityGroup::list_view_visible_changed));
	return v;
}

void
VisibilityGroup::list_view_visible_changed (string const& path)
{
	if (_ignore_list_view_change) {
		return;
	}

	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}

	size_t const n = (*i)[_model_columns.member];
	if (n >= _members.size ()) {
		return;
	}

	// The row has to be written before update, which clears the model and so invalidates the
	// iterator.
	_members[n].visible = !_members[n].visible;
	(*i)[_model_columns.visible] = _members[n].visible;

	update ();
}

string
VisibilityGroup::get_state_name () const
{
	return _state_name;
}

string
VisibilityGroup::get_state_value () const
{
	string result;
	for (auto const& m : _members) {
		if (m.visible) {
			if (!result.empty ()) {
				result += ',';
			}
			result += m.id;
		}
	}
	return result;
}

void
VisibilityGroup::set_state (XMLNode const& node)
{
	XMLProperty const* p = node.property (_state_name);
	// Without the property the flags stay as they are and no update runs.
	if (p) {
		set_state (p->value ());
	}
}

void
VisibilityGroup::set_state (string v)
{
	// Starts with every flag off, so a member whose id is not in the string ends up off; an
	// unknown id matches nothing.
	for (auto& m : _members) {
		m.visible = false;
	}

	while (true) {
		string::size_type const comma = v.find_first_of (',');
		string segment = v.substr (0, comma);

		for (auto& m : _members) {
			if (segment == m.id) {
				m.visible = true;
			}
		}

		if (comma == string::npos) {
			break;
		}

		// With "a,b" the first pass takes "a" and leaves "b"; the second finds no comma, takes "b"
		// whole and ends.
		v = v.substr (comma + 1);
	}

	update ();
}

string
VisibilityGroup::remove_element (string const& from, string const& element)
{
	std::vector<string> s;
	ZELT::split (from, s, ',');

	string result;
	// Drops every match, not just the first: "a" taken from "a,b,a" leaves "b".
	for (auto const& i : s) {
		if (i == element) {
			continue;
		}
		if (!result.empty ()) {
			result += ',';
		}
		result += i;
	}
	return result;
}

string
VisibilityGroup::add_element (string const& from, string const& element)
{
	std::vector<string> s;
	ZELT::split (from, s, ',');

	// An element already present is not added twice: adding "b" to "a,b" returns it unchanged,
	// adding "c" gives "a,b,c".
	for (auto const& i : s) {
		if (i == element) {
			return from;
		}
	}

	string result = from;
	if (!result.empty ()) {
		result += ',';
	}
	result += element;
	return result;
}
