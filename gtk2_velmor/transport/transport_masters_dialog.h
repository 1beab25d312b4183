#pragma once

/* The list of the engine's transport masters (MTC, LTC, MIDI clock, JACK
 * transport and the ones people add): the choice of the one followed, each
 * master's input, its format, its live position with the distance to the
 * transport, and the age of its last message. Shown in its own window and in
 * the preferences. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/table.h>
#include <gtkmm/treemodel.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/process/data_type.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_dialog.h"
#include "windows/velmor_window.h"

namespace VELMOR {
class TransportMaster;
}

class FloatingTextEntry;

/* The table of transport masters (one row each: use it, its input port, its state,
 * options), for the transport masters window and the preferences. GUI thread; the
 * masters are the engine's TransportMasterManager's. */
class TransportMastersWidget : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	// Follows the masters being added, removed and chosen, the engine's ports
	// and running state and the engine option
	// "transport-masters-just-roll-when-sync-lost", all in the GUI thread.
	TransportMastersWidget ();
	~TransportMastersWidget () override;

	void set_session (VELMOR::Session*) override;

	// Asks the session to follow `tm` (nothing without a session).
	void set_transport_master (std::shared_ptr<VELMOR::TransportMaster>);
	// Takes every row out of the table and deletes it.
	void clear ();
	// Whether the "Select" buttons can be used (not while external sync is on).
	void allow_master_select (bool);
	// Shows the engine option in the "lost sync" button.
	void lost_sync_changed ();

	// A port a master's input may be connected to: the name shown and the
	// engine's port name.
	struct PortColumns : public Gtk::TreeModel::ColumnRecord {
		PortColumns ()
		{
			add (shown_name);
			add (port_name);
		}
		Gtk::TreeModelColumn<std::string> shown_name;
		Gtk::TreeModelColumn<std::string> port_name;
	};

	// One master's row of the table; owned by the widget, which rebuilds
	// its rows when the engine adds or removes a master.
	class Row : public sigc::trackable
	{
	public:
		Row (TransportMastersWidget&);
		~Row ();

		// Fills table row `table_row` for a master: the sync and 29.97 buttons only
		// for a timecode master, "Remove" only for one that can be removed.
		void place (std::shared_ptr<VELMOR::TransportMaster>, Gtk::RadioButtonGroup&, int table_row);
		// Shows the master's position, delta, format and the age of its last
		// message at engine time `now` (nothing while the engine is stopped); a
		// stale last message is drawn in the stale colour.
		void update (VELMOR::Session*, VELMOR::samplepos_t now);
		void prop_change (ZELT::PropertyChange);
		// The port choice: the shared port list of the type, with the port the
		// master's input is connected to chosen ("Disconnected" otherwise).
		void build_port_list (VELMOR::DataType);
		void populate_port_combo ();
		// Flips one kind of transport request the master may make.
		void mod_request_type (VELMOR::TransportRequestType);
		// A double click on the name edits it in a floating entry.
		bool name_press (GdkEventButton*);
		void name_edited (std::string, int);

		/* The age text of the last message, s seconds ago. */
		static std::string age_text (float s);

		TransportMastersWidget& parent;
		std::shared_ptr<VELMOR::TransportMaster> master;
		Gtk::EventBox name_box;
		Gtk::Label name_label;
		Gtk::Label type_label;
		Gtk::ComboBox port_combo;
		Gtk::Label format_label;
		Gtk::EventBox position_box;
		Gtk::Label position_label;
		Gtk::EventBox last_box;
		Gtk::Label last_label;
		Gtk::RadioButton use_button;
		Gtk::CheckButton sync_button;
		Gtk::CheckButton fr2997_button;
		VelmorWidgets::VelmorButton remove_button;
		FloatingTextEntry* name_editor;
		// when the last message came (engine time) and the position it gave
		VELMOR::samplepos_t last_message_time;
		std::string last_position_text;
		Gdk::Color clock_text_color;
		Gdk::Color stale_text_color;
		bool plain_color_shown;
		ZELT::ScopedConnection property_connection;

	private:
		void use_button_toggled ();
		// Connects the master's input to the chosen port alone (none for
		// "Disconnected"); ignored while the port lists are rebuilt.
		void port_choice_changed ();
		void sync_button_toggled ();
		void fr2997_button_toggled ();
		// Removes the master in an idle call: the removal rebuilds the table,
		// deleting this row.
		void remove_clicked ();
	};

	// Run modally on the stack by the "Add" button; the master is made in
	// the engine only once a name is given.
	class AddTransportMasterDialog : public VelmorDialog
	{
	public:
		AddTransportMasterDialog ();
		// The name typed and the kind of master chosen; `add_master` asks again
		// while the name is empty.
		std::string get_name () const;
		VELMOR::SyncSource get_type () const;
		Gtk::Entry& name_entry () { return _name_entry; }
		Gtk::ComboBoxText& type_combo () { return _type_combo; }

	private:
		Gtk::Label _name_label;
		Gtk::Label _type_label;
		Gtk::HBox _name_hbox;
		Gtk::HBox _type_hbox;
		Gtk::Entry _name_entry;
		Gtk::ComboBoxText _type_combo;
	};

	/* For the rows. */
	PortColumns port_columns;
	Glib::RefPtr<Gtk::ListStore> midi_port_model;
	Glib::RefPtr<Gtk::ListStore> audio_port_model;
	// set while the port lists are refilled
	bool models_rebuilding;
	// Removes the master of that name, once: bound by name, as the row that
	// asked may be gone by then (a rebuild replaces every row).
	bool idle_remove (std::string const& name);

	std::vector<Row*> const& rows () const { return master_rows; }
	Gtk::CheckButton& lost_sync_button () { return _lost_sync_button; }
	// Asks for a new master's name and kind and adds it; a failure is reported
	// in a message.
	void add_master ();
	// One row per master of the engine, in the manager's order.
	void rebuild ();
	// Refills the port lists with the other programs' output ports (only while
	// mapped).
	void update_ports ();
	// The rows' live values, on every tick of the GUI clock while mapped.
	void update (Temporal::timepos_t);

protected:
	// The rows are updated only while the widget is mapped.
	void on_map () override;
	void on_unmap () override;

private:
	std::vector<Row*> master_rows;
	Gtk::Table master_table;
	Gtk::Label title_labels[10];
	float title_xalign[10];
	VelmorWidgets::VelmorButton add_button;
	Gtk::CheckButton _lost_sync_button;
	sigc::connection clock_connection;
	ZELT::ScopedConnection current_connection;
	ZELT::ScopedConnection added_connection;
	ZELT::ScopedConnection removed_connection;
	ZELT::ScopedConnection engine_running_connection;
	ZELT::ScopedConnectionList port_connections;
	ZELT::ScopedConnection config_connection;
	ZELT::ScopedConnection session_config_connection;

	// "Disconnected" first, then each port not the program's own, by its
	// pretty name.
	void build_port_model (Glib::RefPtr<Gtk::ListStore>, std::vector<std::string> const&);
	void param_changed (std::string const&);
	void lost_sync_button_toggled ();
	// Selects the row of the newly followed master.
	void current_changed (std::shared_ptr<VELMOR::TransportMaster>, std::shared_ptr<VELMOR::TransportMaster>);
	// A master's "Select" is usable only while it is usable.
	void update_usability ();
	void set_select_sensitivity (bool);
};

// Made on first use by the main window's window list; a choice made here
// reaches the engine at once.
class TransportMastersWindow : public VelmorWindow
{
public:
	TransportMastersWindow ();
	void set_session (VELMOR::Session*) override;
	TransportMastersWidget& widget () { return masters_widget; }

protected:
	void on_realize () override;

private:
	TransportMastersWidget masters_widget;
};
