#pragma once

/* The MIDI ports of the hardware: for each input and output its name as
 * shown (editable) and what it is used for (music, control, following the
 * track selection). Kept by the engine's port manager; the lists follow it
 * while they are shown. */

#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "preferences/options/option_editor_heading.h"
#include "preferences/options/option_editor_mini_page.h"

// A row of the preferences' MIDI page; GUI thread only. The engine's port
// changes reach it through the GUI loop while it is mapped.
class MidiPortOptions : public OptionEditorMiniPage
{
public:
	MidiPortOptions ();

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}

	// One hardware MIDI port per row, keyed by its engine name.
	struct MidiPortColumns : public Gtk::TreeModel::ColumnRecord {
		MidiPortColumns ()
		{
			add (pretty_name);
			add (music_data);
			add (control_data);
			add (selection);
			add (full_name);
			add (short_name);
			add (filler);
		}
		Gtk::TreeModelColumn<std::string> pretty_name;
		// the port's flags: music data, control data, follows the track selection
		Gtk::TreeModelColumn<bool> music_data;
		Gtk::TreeModelColumn<bool> control_data;
		Gtk::TreeModelColumn<bool> selection;
		// the engine's port name (the key), and the short name shown when there is no pretty name
		Gtk::TreeModelColumn<std::string> full_name;
		Gtk::TreeModelColumn<std::string> short_name;
		// an empty last column that takes the spare width
		Gtk::TreeModelColumn<std::string> filler;
	};

	MidiPortColumns const& columns () const { return _midi_port_columns; }
	Gtk::TreeView& inputs_view () { return _inputs_view; }
	Gtk::TreeView& outputs_view () { return _outputs_view; }

	// both lists built anew; a list without ports gives way to a label saying so
	void refill ();
	// the check boxes set the port's flag in the engine (music, control,
	// selection-following)
	void midi_music_column_toggled (std::string const& path, Gtk::TreeView*);
	void midi_control_column_toggled (std::string const& path, Gtk::TreeView*);
	void midi_selection_column_toggled (std::string const& path, Gtk::TreeView*);
	// the port's pretty name set in the engine, then the lists refilled
	void pretty_name_edit (std::string const& path, std::string const& new_text, Gtk::TreeView*);

private:
	// the columns of a list (the selection column for inputs only)
	void setup_midi_port_view (Gtk::TreeView&, bool for_input);
	// false when the engine has no configurable MIDI ports of that direction
	bool refill_midi_ports (bool for_input, Gtk::TreeView&);
	// flips one property flag of the row's port in the engine
	void flag_toggled (std::string const& path, Gtk::TreeView*, Gtk::TreeModelColumn<bool> const&, int flag);
	// the lists follow the engine only while shown
	void on_map ();
	void on_unmap ();

	MidiPortColumns _midi_port_columns;
	Gtk::TreeView _inputs_view;
	Gtk::TreeView _outputs_view;
	Gtk::ScrolledWindow _input_scroller;
	Gtk::ScrolledWindow _output_scroller;
	// "MIDI Inputs" and "MIDI Outputs", page headings over the lists
	OptionEditorHeading _input_heading;
	OptionEditorHeading _output_heading;
	// "no ports" notices shown in place of an empty list
	Gtk::Label _input_label;
	Gtk::Label _output_label;
	// the engine's port signals, held while the page is mapped
	ZELT::ScopedConnectionList _connections;
};
