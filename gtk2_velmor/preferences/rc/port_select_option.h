#pragma once

/* A drop-down of the engine's ports of one type and flags, "Disconnected"
 * first, bound to a text option holding a port name. It follows ports that
 * come and go, and their pretty names, while it is shown. */

#include <functional>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>

#include "zelt/signals.h"

#include "velmor/process/data_type.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "preferences/options/option_editor_component.h"

// The base of the rows that choose one port (the cue boxes' MIDI input);
// owned by the editor, GUI thread. The engine's port list is read on the GUI
// thread; its changes come back through the GUI loop.
class PortSelectOption : public Option, public VELMOR::SessionHandlePtr
{
public:
	// the type and flags choose which engine ports are offered; get and set read
	// and write the option's port name ("" for none)
	PortSelectOption (VELMOR::RCConfiguration*, VELMOR::SessionHandlePtr*, std::string const& id, std::string const& name,
	                  VELMOR::DataType, VELMOR::PortFlags, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::ComboBox& tip_widget () override { return _combo; }

	/* the port names listed, "" for "Disconnected" first */
	std::vector<std::string> port_names () const;
	// the chosen port's full name ("" for "Disconnected"); set_active_port chooses
	// a listed one (an unlisted name changes nothing)
	std::string active_port () const;
	void set_active_port (std::string const&);

protected:
	// the list built anew from the engine's ports, the stored port chosen
	void update_port_combo ();
	// a choice made: the option takes the port's name
	void port_changed ();
	// the list follows the engine's ports (through the GUI loop) once shown
	void on_show ();

	// The name shown (the pretty name when the port has one) and the
	// engine's full name stored.
	struct PortColumns : public Gtk::TreeModel::ColumnRecord {
		PortColumns ()
		{
			add (short_name);
			add (full_name);
		}
		Gtk::TreeModelColumn<std::string> short_name;
		Gtk::TreeModelColumn<std::string> full_name;
	};

	// not owned
	VELMOR::RCConfiguration* _rc_config;
	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	// which engine ports are offered
	VELMOR::DataType _data_type;
	VELMOR::PortFlags _port_flags;
	PortColumns _port_columns;
	Glib::RefPtr<Gtk::ListStore> _store;
	Gtk::Label _label;
	Gtk::ComboBox _combo;
	// set while the list is built: its changes store nothing
	bool _ignore_change = false;
	// the engine's port changes, held once the row was shown
	ZELT::ScopedConnectionList _engine_connections;
};
