/*
 * Shows an option's text read-only, in the page's next free row. The text is read again through
 * the getter when built and when the option's own key is reported changed.
 */
#include <algorithm>

#include <gtkmm/table.h>

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/rc_config_display.h"

RcConfigDisplay::RcConfigDisplay (std::string const& id, std::string const& name, std::function<std::string ()> get, char separator)
	: _get (get)
	, _id (id)
	, _sep (separator)
{
	_label = Gtk::manage (new Gtk::Label (name));
	_label->set_alignment (1.0, 0.5);
	_info = Gtk::manage (new Gtk::Label ());
	_info->set_line_wrap (true);
	set_state_from_config ();
}

void
RcConfigDisplay::set_state_from_config ()
{
	std::string p = _get ? _get () : std::string ();
	// With ':' as separator, "/a:/b" is shown as "/a" above "/b"; only the local copy is altered.
	if (_sep) {
		std::replace (p.begin (), p.end (), _sep, '\n');
	}
	_info->set_text (p);
}

void
RcConfigDisplay::parameter_changed (std::string const& key)
{
	if (key == _id) {
		set_state_from_config ();
	}
}

void
RcConfigDisplay::add_to_page (OptionEditorPage* p)
{
	// Rows count from 0, so the old row count is the index of the new row.
	int const n = p->table.property_n_rows ();
	p->table.resize (n + 1, 3);
	p->table.attach (*_label, 1, 2, n, n + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	p->table.attach (*_info, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
}
