/*
 * Shows the engine's configurable MIDI ports in two editable lists, one for inputs and one for
 * outputs, and writes edits back to the engine. The constructor builds the columns and handlers
 * once; the rows come later, from refill, which runs when the table is mapped, on the engine's
 * port signals and after an edit. An edit finds its row, takes the port's full name from it,
 * changes the engine and refills, so the lists show what the engine holds and not what was typed
 * or clicked. The signal connections last from map to unmap.
 */
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "velmor/backend/audioengine.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "preferences/options/option_editor_heading.h"
#include "preferences/rc/midi_port_options.h"

namespace {

// Cuts at the first colon only: "system:midi_capture_1" gives "midi_capture_1", "a:b:c" gives
// "b:c", and a name without a colon comes back whole.
std::string
short_name_of (std::string const& port)
{
	std::string::size_type const c = port.find (':');
	return c == std::string::npos ? port : port.substr (c + 1);
}

} // namespace

MidiPortOptions::MidiPortOptions ()
	: _input_heading (_("MIDI Inputs"))
	, _output_heading (_("MIDI Outputs"))
	, _input_label (_("No MIDI Input (capture) devices found."))
	, _output_label (_("No MIDI Output (playback) devices found."))
{
	setup_midi_port_view (_outputs_view, false);
	setup_midi_port_view (_inputs_view, true);

	_input_scroller.add (_inputs_view);
	_input_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_input_scroller.set_size_request (-1, 300);
	_output_scroller.add (_outputs_view);
	_output_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_output_scroller.set_size_request (-1, 300);
	_input_label.set_alignment (0, 0.5);
	_output_label.set_alignment (0, 0.5);

	// Reads the table's row count when called, so each heading must be added before its list. With
	// n = 1 the table grows to 3 rows: the scroller takes row 1 across all three columns, the
	// notice row 2 from column 1. Both stay attached; refill shows one and hides the other.
	auto list = [this] (Gtk::ScrolledWindow& w, Gtk::Label& none) {
		int const n = table.property_n_rows ();
		table.resize (n + 2, 3);
		table.attach (w, 0, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
		table.attach (none, 1, 3, n + 1, n + 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	};
	_input_heading.add_to_page (this);
	list (_input_scroller, _input_label);
	_output_heading.add_to_page (this);
	list (_output_scroller, _output_label);

	table.signal_map ().connect (sigc::mem_fun (*this, &MidiPortOptions::on_map));
	table.signal_unmap ().connect (sigc::mem_fun (*this, &MidiPortOptions::on_unmap));
}

void
MidiPortOptions::setup_midi_port_view (Gtk::TreeView& view, bool for_input)
{
	int pretty_name_column;
	int music_column;
	int control_column;
	int selection_column = -1;

	// append_column_editable and append_column return the new number of columns, so one less is
	// the index of the column just added.
	pretty_name_column = view.append_column_editable (_("Name (click twice to edit)"), _midi_port_columns.pretty_name) - 1;

	auto header = [&view] (int col, std::string const& text, std::string const& tip) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		VelmorWidgets::set_tooltip (*l, tip);
		l->show ();
		view.get_column (col)->set_widget (*l);
		view.get_column (col)->set_alignment (0.5);
	};

	music_column = view.append_column ("", _midi_port_columns.music_data) - 1;
	header (music_column, _("Music Data"), ZELT::string_compose (_("If ticked, %1 will consider this port to be a source of music performance data."), PROGRAM_NAME));
	control_column = view.append_column ("", _midi_port_columns.control_data) - 1;
	header (control_column, _("Control Data"), ZELT::string_compose (_("If ticked, %1 will consider this port to be a source of control data."), PROGRAM_NAME));
	if (for_input) {
		selection_column = view.append_column (_("Follow Selection"), _midi_port_columns.selection) - 1;
		header (selection_column, _("Follow Selection"),
		        ZELT::string_compose (_("If ticked, and \"MIDI input follows selection\" is enabled,\n%1 will automatically connect the first selected MIDI track to this port.\n"), PROGRAM_NAME));
	}
	view.append_column ("", _midi_port_columns.filler);

	if (Gtk::CellRendererText* t = dynamic_cast<Gtk::CellRendererText*> (view.get_column_cell_renderer (pretty_name_column))) {
		t->property_editable () = true;
		t->signal_edited ().connect ([this, &view] (Glib::ustring const& path, Glib::ustring const& text) { pretty_name_edit (path, text, &view); });
	}
	// The bool columns are appended as plain ones, whose check boxes ignore clicks until made
	// activatable. A click then only emits the signal and leaves the model's value alone;
	// flag_toggled relies on this when it reads the old state from the row.
	auto toggle = [&view] (int col, std::function<void (std::string const&)> f) {
		if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (view.get_column_cell_renderer (col))) {
			t->set_activatable (true);
			t->signal_toggled ().connect ([f] (Glib::ustring const& path) { f (path); });
		}
	};
	toggle (music_column, [this, &view] (std::string const& p) { midi_music_column_toggled (p, &view); });
	toggle (control_column, [this, &view] (std::string const& p) { midi_control_column_toggled (p, &view); });
	if (for_input) {
		toggle (selection_column, [this, &view] (std::string const& p) { midi_selection_column_toggled (p, &view); });
	}

	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	// Counts the model's columns from 0 in the order MidiPortColumns adds them, so 5 is
	// short_name; a column added before it there shifts this number.
	view.set_tooltip_column (5);
	view.get_column (0)->set_resizable (true);
	view.get_column (0)->set_expand (true);
}

bool
MidiPortOptions::refill_midi_ports (bool for_input, Gtk::TreeView& view)
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	std::vector<std::string> ports;
	if (e) {
		e->get_configurable_midi_ports (ports, for_input);
	}
	// Without an engine the vector is empty too, so past this return e is not null. The hidden
	// view keeps its old model.
	if (ports.empty ()) {
		view.hide ();
		return false;
	}
	view.unset_model ();
	Glib::RefPtr<Gtk::ListStore> model = Gtk::ListStore::create (_midi_port_columns);
	for (std::string const& p : ports) {
		Gtk::TreeModel::Row row = *model->append ();
		VELMOR::PortManager::MidiPortInformation const mpi = e->midi_port_information (p);
		row[_midi_port_columns.music_data] = (mpi.properties & VELMOR::MidiPortMusic) != 0;
		row[_midi_port_columns.control_data] = (mpi.properties & VELMOR::MidiPortControl) != 0;
		row[_midi_port_columns.selection] = (mpi.properties & VELMOR::MidiPortSelection) != 0;
		row[_midi_port_columns.full_name] = p;
		row[_midi_port_columns.short_name] = short_name_of (p);
		std::string const pretty = e->get_pretty_name_by_name (p);
		row[_midi_port_columns.pretty_name] = pretty.empty () ? short_name_of (p) : pretty;
	}
	view.set_model (model);
	view.show ();
	return true;
}

void
MidiPortOptions::refill ()
{
	if (refill_midi_ports (true, _inputs_view)) {
		_input_label.hide ();
		_input_scroller.show ();
	} else {
		_input_label.show ();
		_input_scroller.hide ();
	}
	if (refill_midi_ports (false, _outputs_view)) {
		_output_label.hide ();
		_output_scroller.show ();
	} else {
		_output_label.show ();
		_output_scroller.hide ();
	}
}

// Fills first, as ports may have changed while nothing was connected; after that each of the three
// signals rebuilds both lists through the GUI loop.
void
MidiPortOptions::on_map ()
{
	refill ();
	if (VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ()) {
		e->PortRegisteredOrUnregistered.connect (_connections, ZELT::invalidator (*this), [this] () { refill (); }, gui_loop ());
		e->MidiPortInfoChanged.connect (_connections, ZELT::invalidator (*this), [this] () { refill (); }, gui_loop ());
		e->MidiSelectionPortsChanged.connect (_connections, ZELT::invalidator (*this), [this] () { refill (); }, gui_loop ());
	}
}

// Stops refills of a hidden page and keeps the next map from connecting a second time.
void
MidiPortOptions::on_unmap ()
{
	_connections.drop_connections ();
}

// Changes a single bit and keeps the others: with music and control both set, a click on music
// leaves control set. The flags are read afresh from the engine, but the direction of the flip
// comes from the row, so the click acts on the state the user saw.
void
MidiPortOptions::flag_toggled (std::string const& path, Gtk::TreeView* view, Gtk::TreeModelColumn<bool> const& col, int flag)
{
	Gtk::TreeModel::iterator i = view->get_model ()->get_iter (path);
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	if (!i || !e) {
		return;
	}
	std::string const port = (*i)[_midi_port_columns.full_name];
	bool const was = (*i)[col];
	VELMOR::PortManager::MidiPortInformation const mpi = e->midi_port_information (port);
	int flags = mpi.properties;
	flags = was ? (flags & ~flag) : (flags | flag);
	e->set_midi_port_flags (port, VELMOR::MidiPortFlags (flags));
	/* the list shows what the engine now holds, at once */
	refill ();
}

void
MidiPortOptions::midi_music_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	flag_toggled (path, view, _midi_port_columns.music_data, VELMOR::MidiPortMusic);
}

void
MidiPortOptions::midi_control_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	flag_toggled (path, view, _midi_port_columns.control_data, VELMOR::MidiPortControl);
}

void
MidiPortOptions::midi_selection_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	flag_toggled (path, view, _midi_port_columns.selection, VELMOR::MidiPortSelection);
}

// The engine is addressed by the row's full_name, as the edited text is only a label. If the
// engine then reports an empty pretty name, the refilled row falls back to the short name.
void
MidiPortOptions::pretty_name_edit (std::string const& path, std::string const& new_text, Gtk::TreeView* view)
{
	Gtk::TreeModel::iterator i = view->get_model ()->get_iter (path);
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	if (!i || !e) {
		return;
	}
	std::string const port = (*i)[_midi_port_columns.full_name];
	e->set_port_pretty_name (port, new_text);
	refill ();
}
