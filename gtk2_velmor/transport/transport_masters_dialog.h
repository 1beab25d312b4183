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

#include "config/velmor_dialog.h"
#include "config/velmor_window.h"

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
	TransportMastersWidget ();
	~TransportMastersWidget () override;

	void set_session (VELMOR::Session*) override;

	void set_transport_master (std::shared_ptr<VELMOR::TransportMaster>);
	void clear ();
	void allow_master_select (bool);
	void lost_sync_changed ();

	struct PortColumns : public Gtk::TreeModel::ColumnRecord {
		PortColumns ()
		{
			add (shown_name);
			add (port_name);
		}
		Gtk::TreeModelColumn<std::string> shown_name;
		Gtk::TreeModelColumn<std::string> port_name;
	};

	class Row : public sigc::trackable
	{
	public:
		Row (TransportMastersWidget&);
		~Row ();

		void place (std::shared_ptr<VELMOR::TransportMaster>, Gtk::RadioButtonGroup&, int table_row);
		void update (VELMOR::Session*, VELMOR::samplepos_t now);
		void prop_change (ZELT::PropertyChange);
		void build_port_list (VELMOR::DataType);
		void populate_port_combo ();
		void mod_request_type (VELMOR::TransportRequestType);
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
		VELMOR::samplepos_t last_message_time;
		std::string last_position_text;
		Gdk::Color clock_text_color;
		Gdk::Color stale_text_color;
		bool plain_color_shown;
		ZELT::ScopedConnection property_connection;

	private:
		void use_button_toggled ();
		void port_choice_changed ();
		void sync_button_toggled ();
		void fr2997_button_toggled ();
		void remove_clicked ();
	};

	class AddTransportMasterDialog : public VelmorDialog
	{
	public:
		AddTransportMasterDialog ();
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
	bool models_rebuilding;
	bool idle_remove (Row*);

	std::vector<Row*> const& rows () const { return master_rows; }
	Gtk::CheckButton& lost_sync_button () { return _lost_sync_button; }
	void add_master ();
	void rebuild ();
	void update_ports ();
	void update (Temporal::timepos_t);

protected:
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

	void build_port_model (Glib::RefPtr<Gtk::ListStore>, std::vector<std::string> const&);
	void param_changed (std::string const&);
	void lost_sync_button_toggled ();
	void current_changed (std::shared_ptr<VELMOR::TransportMaster>, std::shared_ptr<VELMOR::TransportMaster>);
	void update_usability ();
	void set_select_sensitivity (bool);
};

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
