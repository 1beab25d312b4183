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

class PortSelectOption : public Option, public VELMOR::SessionHandlePtr
{
public:
	PortSelectOption (VELMOR::RCConfiguration*, VELMOR::SessionHandlePtr*, std::string const& id, std::string const& name,
	                  VELMOR::DataType, VELMOR::PortFlags, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::ComboBox& tip_widget () override { return _combo; }

	/* the port names listed, "" for "Disconnected" first */
	std::vector<std::string> port_names () const;
	std::string active_port () const;
	void set_active_port (std::string const&);

protected:
	void update_port_combo ();
	void port_changed ();
	void on_show ();

	struct PortColumns : public Gtk::TreeModel::ColumnRecord {
		PortColumns ()
		{
			add (short_name);
			add (full_name);
		}
		Gtk::TreeModelColumn<std::string> short_name;
		Gtk::TreeModelColumn<std::string> full_name;
	};

	VELMOR::RCConfiguration* _rc_config;
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	VELMOR::DataType _data_type;
	VELMOR::PortFlags _port_flags;
	PortColumns _port_columns;
	Glib::RefPtr<Gtk::ListStore> _store;
	Gtk::Label _label;
	Gtk::ComboBox _combo;
	bool _ignore_change = false;
	ZELT::ScopedConnectionList _engine_connections;
};
