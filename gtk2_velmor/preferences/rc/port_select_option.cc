/*
 * Keeps a drop-down of engine ports in step with both the engine and a stored port name.
 * update_port_combo rebuilds the rows and chooses the stored port; it runs at construction, on
 * each map, on the engine's port signals and when the state is set from the configuration. A
 * user's choice goes the other way, through port_changed to the setter. _ignore_change keeps the
 * two directions apart.
 */
#include <gtkmm/table.h>

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/rc/port_select_option.h"

PortSelectOption::PortSelectOption (VELMOR::RCConfiguration* c, VELMOR::SessionHandlePtr* s, std::string const& id, std::string const& name,
                                    VELMOR::DataType dt, VELMOR::PortFlags pf, std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _rc_config (c)
	, _get (get)
	, _set (set)
	, _data_type (dt)
	, _port_flags (pf)
	, _label (name)
{
	(void) s;
	_store = Gtk::ListStore::create (_port_columns);
	_combo.set_model (_store);
	_combo.pack_start (_port_columns.short_name);
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	_combo.signal_map ().connect (sigc::mem_fun (*this, &PortSelectOption::on_show));
	_combo.signal_unmap ().connect ([this] () { _engine_connections.drop_connections (); });
	_combo.signal_changed ().connect (sigc::mem_fun (*this, &PortSelectOption::port_changed));
	update_port_combo ();
}

// Dropping the old connections before making new ones keeps it to one rebuild per signal, even if
// this runs twice without an unmap between.
void
PortSelectOption::on_show ()
{
	update_port_combo ();
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	if (!e) {
		return;
	}
	_engine_connections.drop_connections ();
	e->PortRegisteredOrUnregistered.connect (_engine_connections, ZELT::invalidator (*this), [this] () { update_port_combo (); }, gui_loop ());
	e->PortPrettyNameChanged.connect (_engine_connections, ZELT::invalidator (*this), [this] (std::string) { update_port_combo (); }, gui_loop ());
}

std::vector<std::string>
PortSelectOption::port_names () const
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::Row r : _store->children ()) {
		v.push_back (r[_port_columns.full_name]);
	}
	return v;
}

// No active row reads as "", the same as "Disconnected".
std::string
PortSelectOption::active_port () const
{
	Gtk::TreeModel::iterator i = const_cast<Gtk::ComboBox&> (_combo).get_active ();
	return i ? std::string ((*i)[_port_columns.full_name]) : std::string ();
}

// Choosing a different row here emits the combo's changed signal as a user's choice does, so the
// name also reaches the setter.
void
PortSelectOption::set_active_port (std::string const& name)
{
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		if (std::string ((*i)[_port_columns.full_name]) == name) {
			_combo.set_active (i);
			return;
		}
	}
}

namespace {

std::string
after_colon (std::string const& s)
{
	std::string::size_type const c = s.find (':');
	return c == std::string::npos ? s : s.substr (c + 1);
}

} // namespace

void
PortSelectOption::update_port_combo ()
{
	// clear and set_active emit the combo's changed signal. Without this flag the emptied list
	// would make port_changed store "" over the saved port before it is read below.
	_ignore_change = true;
	_store->clear ();

	// Must stay row 0, which set_active (0) below relies on.
	Gtk::TreeModel::Row r = *_store->append ();
	r[_port_columns.short_name] = _("Disconnected");
	r[_port_columns.full_name] = "";

	std::vector<std::string> ports;
	if (VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ()) {
		e->get_ports ("", _data_type, _port_flags, ports);
		for (std::string const& p : ports) {
			Gtk::TreeModel::Row row = *_store->append ();
			std::string const pn = e->get_pretty_name_by_name (p);
			row[_port_columns.short_name] = pn.empty () ? after_colon (p) : pn;
			row[_port_columns.full_name] = p;
		}
	}

	std::string const stored = _get ? _get () : std::string ();
	if (stored.empty ()) {
		_combo.set_active (0);
	} else {
		bool found = false;
		for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
			if (std::string ((*i)[_port_columns.full_name]) == stored) {
				_combo.set_active (i);
				found = true;
				break;
			}
		}
		// A stored port the engine does not list at present, such as an unplugged device, gets its
		// own row: "hw:pad" is shown as "pad" and stays chosen, instead of the combo showing no
		// choice.
		if (!found) {
			Gtk::TreeModel::iterator i = _store->append ();
			(*i)[_port_columns.short_name] = after_colon (stored);
			(*i)[_port_columns.full_name] = stored;
			_combo.set_active (i);
		}
	}
	_ignore_change = false;
}

void
PortSelectOption::set_state_from_config ()
{
	update_port_combo ();
}

void
PortSelectOption::port_changed ()
{
	if (_ignore_change || !_set) {
		return;
	}
	_set (active_port ());
}

void
PortSelectOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_combo);
}
