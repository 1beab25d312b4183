/*
 * Lists the notes of a MIDI region, one row per note, and turns edits of the rows into undoable
 * changes of the region's model. Cell edits, wheel steps, insertion and deletion each build a note
 * diff command and commit it; they do not write to the list store. The model's change signal then
 * runs redisplay_model, which builds a new store from the notes. A rebuild thus falls in the
 * middle of an edit, and whatever is needed after the commit, such as row numbers, column or note
 * handles, has to be copied beforehand. The cell being edited is tracked from editing_started to
 * clear_edit_state.
 */
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/entry.h>

#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"

#include "temporal/tempo_map.h"

#include "velmor/control/automation_types.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/midi_tools/midi_list_editor.h"
#include "editing/notes/note_player.h"

using namespace Temporal;
using VELMOR::MidiModel;
typedef MidiModel::NoteDiffCommand NDC;

// Shared by all windows of this class and filled by the first call of note_length_names.
std::map<int, std::string> MidiListEditor::_note_length_map;

namespace {

const char* const colnum_key = "colnum";

/* the leading decimal integer of `text` (a sign allowed, the rest ignored) */
bool
leading_integer (std::string const& text, long& value)
{
	const char* s = text.c_str ();
	char* end = nullptr;
	value = std::strtol (s, &end, 10);
	// strtol leaves end at the start when it finds no digits, which tells "abc" from a real 0.
	// "12abc" gives 12.
	return end != s;
}

uint8_t
clamp_to (long v, long hi)
{
	// The value arrives as a long so that a step below 0 is still negative here and does not wrap:
	// -1 becomes 0, and 130 with hi 127 becomes 127.
	return (uint8_t) std::max (0L, std::min (hi, v));
}

} // namespace

std::map<int, std::string> const&
MidiListEditor::note_length_names ()
{
	// Filled on first use, not at program start, so that _() runs when the names are needed. The
	// map is ordered by ticks, which is also the order of the names in the length combo.
	if (_note_length_map.empty ()) {
		_note_length_map.insert (std::make_pair (Beats::PPQN / 16, _("Sixty-fourth")));
		_note_length_map.insert (std::make_pair (Beats::PPQN / 8, _("Thirty-second")));
		_note_length_map.insert (std::make_pair (Beats::PPQN / 4, _("Sixteenth")));
		_note_length_map.insert (std::make_pair (Beats::PPQN / 2, _("Eighth")));
		// Multiplied before the division, because 2 / 3 on its own is 0 in integers.
		_note_length_map.insert (std::make_pair (Beats::PPQN * 2 / 3, _("Triplet")));
		_note_length_map.insert (std::make_pair (Beats::PPQN, _("Quarter")));
		_note_length_map.insert (std::make_pair (Beats::PPQN * 2, _("Half")));
		_note_length_map.insert (std::make_pair (Beats::PPQN * 4, _("Whole")));
	}
	return _note_length_map;
}

MidiListEditor::MidiListEditor (VELMOR::Session* s, std::shared_ptr<VELMOR::MidiRegion> r, std::shared_ptr<VELMOR::MidiTrack> tr)
	: VelmorWindow (r ? r->name () : std::string ())
	, _edit_column (-1)
	, _editing_renderer (nullptr)
	, _editing_editable (nullptr)
	, _buttons (1, 1)
	, _region (r)
	, _track (tr)
{
	// Has to run before the combo model is filled and the column widths are measured, as both read
	// the map directly.
	note_length_names ();

	// The window title above already allows for a null region, so that the constructor gets as far
	// as this test and throws.
	if (!r || r->max_source_level () != 0) {
		throw failed_constructor ();
	}

	set_session (s);

	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);

	_note_length_model = Gtk::ListStore::create (_note_length_columns);
	for (auto const& nl : _note_length_map) {
		Gtk::TreeModel::Row row = *_note_length_model->append ();
		row[_note_length_columns.ticks] = nl.first;
		row[_note_length_columns.name] = nl.second;
	}

	// The false connects the handler ahead of the view's own, so returning true keeps the view
	// from acting on the event as well.
	_view.signal_key_press_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_press), false);
	_view.signal_key_release_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_release), false);
	_view.signal_scroll_event ().connect (sigc::mem_fun (*this, &MidiListEditor::scroll_event), false);

	// The columns are appended in the order of the column constants, because get_column (i) is
	// called with those constants from here on.
	_view.append_column (_("Start"), _columns.start);
	_view.append_column (_("Channel"), _columns.channel);
	_view.append_column (_("Num"), _columns.note);
	_view.append_column (_("Name"), _columns.note_name);
	_view.append_column (_("Vel"), _columns.velocity);

	Gtk::CellRendererCombo* comborender = Gtk::manage (new Gtk::CellRendererCombo);
	Gtk::TreeViewColumn* lencol = Gtk::manage (new Gtk::TreeViewColumn (_("Length"), *comborender));
	lencol->add_attribute (comborender->property_text (), _columns.length);
	comborender->property_model () = _note_length_model;
	comborender->property_text_column () = 1;
	// Without an entry the user can pick a listed length but not type one.
	comborender->property_has_entry () = false;
	lencol->set_expand (true);
	_view.append_column (*lencol);

	/* Every row has one height and every column a width of its own, known
	 * before any row is there: the view lays out only the rows on screen,
	 * never each of a region's thousands of notes. */
	for (int i = StartColumn; i <= LengthColumn; ++i) {
		_view.get_column (i)->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	}
	fit_column_widths ();
	// GTK requires fixed sizing on every column before this mode is switched on, hence the loop
	// above.
	_view.set_fixed_height_mode (true);
	/* the font is known for sure once the view is in the window, and may change */
	_view.signal_style_changed ().connect ([this] (Glib::RefPtr<Gtk::Style> const&) { fit_column_widths (); });

	_view.set_headers_visible (true);
	_view.set_rules_hint (true);
	_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &MidiListEditor::selection_changed));

	// The Start column is left out: it is not editable, and having no number stored it reads as 0
	// in column_number.
	for (int i = ChannelColumn; i <= LengthColumn; ++i) {
		Gtk::TreeViewColumn* col = _view.get_column (i);
		col->set_data (colnum_key, GINT_TO_POINTER (i));
		Gtk::CellRendererText* renderer = dynamic_cast<Gtk::CellRendererText*> (_view.get_column_cell_renderer (i));
		if (!renderer) {
			continue;
		}
		renderer->property_editable () = true;
		/* the toolkit's own signal: a combo box reaches C++ as no cell editable */
		g_object_set_data (G_OBJECT (renderer->gobj ()), colnum_key, GINT_TO_POINTER (i));
		// A plain GObject connection is not undone by sigc when the window goes, so the destructor
		// disconnects it by hand.
		g_signal_connect (renderer->gobj (), "editing-started", G_CALLBACK (&MidiListEditor::editing_started_cb), this);
		renderer->signal_editing_canceled ().connect (sigc::mem_fun (*this, &MidiListEditor::editing_canceled));
		renderer->signal_edited ().connect (sigc::mem_fun (*this, &MidiListEditor::edited));
	}

	_scroller.add (_view);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	redisplay_model ();

	/* A change made in this thread (this window's own commits among them)
	 * is shown before the change's maker goes on: an edit, a wheel step or an
	 * insertion then acts on the rows that show it (selects them again, opens
	 * the next cell). One made in another thread comes through the loop. */
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	// A region whose source has no model gets no contents signal, and redisplay_model then shows
	// an empty list.
	if (std::shared_ptr<MidiModel> m = region_model ()) {
		m->ContentsChanged.connect_direct_in_loop_thread (_connections, ZELT::invalidator (*this), [this] () { redisplay_model (); }, loop);
	}
	_region->PropertyChanged.connect_direct_in_loop_thread (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { redisplay_model (); }, loop);

	_buttons.attach (_sound_notes_button, 0, 1, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0, 0);
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Editor", "sound-midi-notes", false);
	if (act) {
		// As a proxy the button follows the action's state and triggers it, so no handler of its
		// own is needed.
		act->connect_proxy (_sound_notes_button);
	} else {
		/* no such action: the toggle is the option itself, never a blank button */
		UIConfiguration& ui (UIConfiguration::instance ());
		_sound_notes_button.set_label (_("Sound Selected MIDI Notes"));
		_sound_notes_button.set_active (ui.get_sound_midi_notes ());
		_sound_notes_button.signal_toggled ().connect ([this] () { UIConfiguration::instance ().set_sound_midi_notes (_sound_notes_button.get_active ()); });
		ui.ParameterChanged.connect (sigc::mem_fun (*this, &MidiListEditor::ui_parameter_changed));
	}

	_vbox.set_spacing (6);
	_vbox.set_border_width (6);
	_vbox.pack_start (_buttons, false, false);
	_vbox.pack_start (_scroller, true, true);
	add (_vbox);
	/* asked for at its full height before it is first shown, so that it is
	 * placed (at the pointer, kept inside the monitor) at that height: made
	 * shown at its first small height and grown after, it ran off the bottom
	 * of the screen when opened low down, from the region's context menu */
	set_size_request (-1, 400);
	show_all ();
}

MidiListEditor::~MidiListEditor ()
{
	// The model and the region can outlive the window, so their signals are cut off before
	// anything they would touch is taken apart.
	_connections.drop_connections ();
	// Also removes the weak pointer; otherwise GObject would later write a null into this window's
	// freed memory.
	set_edit_widget (nullptr);
	for (int i = ChannelColumn; i <= LengthColumn; ++i) {
		if (Gtk::CellRenderer* r = _view.get_column_cell_renderer (i)) {
			g_signal_handlers_disconnect_by_data (r->gobj (), this);
		}
	}
}

// Remembers the widget of the cell being edited through a weak pointer, so that GObject sets
// _editing_editable to null when the widget is destroyed. The old registration has to be removed
// before the member is overwritten, because removal needs both the old object and the member's
// address.
void
MidiListEditor::set_edit_widget (GtkCellEditable* w)
{
	if (_editing_editable) {
		g_object_remove_weak_pointer (G_OBJECT (_editing_editable), (gpointer*) &_editing_editable);
	}
	_editing_editable = w;
	if (_editing_editable) {
		g_object_add_weak_pointer (G_OBJECT (_editing_editable), (gpointer*) &_editing_editable);
	}
}

// The result is null when the region has no first source or that source has no model; callers test
// for it before they build a command.
std::shared_ptr<MidiModel>
MidiListEditor::region_model () const
{
	std::shared_ptr<VELMOR::MidiSource> src = _region->midi_source (0);
	return src ? src->model () : std::shared_ptr<MidiModel> ();
}

// Puts the window back to "no cell is being edited". The -1 is what key_press and key_release test
// for, and calling this twice does no harm.
void
MidiListEditor::clear_edit_state ()
{
	_edit_path.clear ();
	_edit_column = -1;
	_editing_renderer = nullptr;
	set_edit_widget (nullptr);
}

int
MidiListEditor::column_number (Gtk::TreeViewColumn* col) const
{
	return col ? GPOINTER_TO_INT (col->get_data (colnum_key)) : 0;
}

void
MidiListEditor::fit_column_widths ()
{
	/* the widest text each column can show, in the view's font */
	std::vector<std::string> widest[LengthColumn + 1];
	widest[StartColumn] = { "8888|88|8888" };
	widest[ChannelColumn] = { "16" };
	widest[NumColumn] = { "127" };
	// Every name is measured, since in a proportional font the longest text need not be the
	// widest.
	for (int n = 0; n < 128; ++n) {
		widest[NameColumn].push_back (VELMOR::ParameterDescriptor::midi_note_name (n, true, true, false));
	}
	widest[VelocityColumn] = { "127" };
	widest[LengthColumn] = { "88888888" };
	for (auto const& nl : _note_length_map) {
		widest[LengthColumn].push_back (nl.second);
	}

	int separator = 0;
	int focus = 0;
	gtk_widget_style_get (GTK_WIDGET (_view.gobj ()), "horizontal-separator", &separator, "focus-line-width", &focus, NULL);
	Glib::RefPtr<Pango::Layout> layout = _view.create_pango_layout ("");
	for (int i = StartColumn; i <= LengthColumn; ++i) {
		Gtk::TreeViewColumn* col = _view.get_column (i);
		int text = 0;
		for (std::string const& t : widest[i]) {
			int w, h;
			layout->set_text (t);
			layout->get_pixel_size (w, h);
			text = std::max (text, w);
		}
		int xpad = 0;
		if (Gtk::CellRenderer* r = _view.get_column_cell_renderer (i)) {
			xpad = r->property_xpad ();
		}
		/* the title on its button: the label, the button's frame and focus */
		int title, h;
		layout->set_text (col->get_title ());
		layout->get_pixel_size (title, h);
		col->set_fixed_width (std::max (text + 2 * xpad + separator + 2 * focus + 8, title + 16));
	}
}

void
MidiListEditor::redisplay_model ()
{
	/* The rows are made anew: no row is selected after a rebuild, and a cell
	 * being edited is closed with its store. */
	_view.unset_model ();
	clear_edit_state ();
	/* the old store is dropped whole: clearing it would remove and announce
	 * its rows one by one */
	_model = Gtk::ListStore::create (_columns);

	std::shared_ptr<MidiModel> m = region_model ();
	// The view still gets the new, empty store, so that later calls find a model in place.
	if (!_session || !m) {
		_view.set_model (_model);
		return;
	}

	/* One pass over the region's notes while the store is away from the
	 * view: each row is made whole in one insertion (one signal, no
	 * per-column changes), its texts formatted once. */
	TempoMap::SharedPtr tmap (TempoMap::use ());
	// The range is in the source's beats and half open: with start 4 and length 8, a note at 4 is
	// listed and one at 12 is not.
	const Beats range_start = _region->start ().beats ();
	const Beats range_end = range_start + _region->length ().beats ();

	enum { n_values = 7 };
	// The order here fixes which entry of values belongs to which column; the numbered g_value_set
	// calls below rely on it.
	gint value_columns[n_values] = {
		_columns.channel.index (), _columns.note.index (), _columns.note_name.index (), _columns.velocity.index (),
		_columns.start.index (),   _columns.length.index (), _columns._note.index (),
	};
	GValue values[n_values] = {};
	for (int c = 0; c < n_values; ++c) {
		g_value_init (&values[c], gtk_tree_model_get_column_type (GTK_TREE_MODEL (_model->gobj ()), value_columns[c]));
	}
	/* the note names of every note number, once per rebuild */
	std::string note_names[128];
	// The array must outlive the insertion loop, because the values below point into these strings
	// without copying them.
	for (int n = 0; n < 128; ++n) {
		note_names[n] = VELMOR::ParameterDescriptor::midi_note_name (n, true, true, false);
	}
	Glib::Value<NotePtr> note_value;
	note_value.init (Glib::Value<NotePtr>::value_type ());
	std::ostringstream start;
	std::string start_text;
	std::string length_text;
	GtkListStore* store = _model->gobj ();
	{
		// Held for the whole walk, so that the notes do not change under the iterator.
		auto lm = m->read_lock ();
		// The notes are in time order, so the walk starts at the first one in range and can stop
		// at the first one past it.
		for (auto i = m->note_lower_bound (range_start); i != m->notes ().end () && (*i)->time () < range_end; ++i) {
			NotePtr const& n = *i;
			start.str (std::string ());
			start << (BBT_Time) tmap->bbt_at (_region->source_beats_to_absolute_time (n->time ()));
			start_text = start.str ();
			const int64_t len = n->length ().to_ticks ();
			auto named = _note_length_map.find ((int) len);
			// The map's key is an int, so a very long note is cut down for the lookup. Comparing
			// the full length again keeps it from being shown under the name of a short one.
			if (named != _note_length_map.end () && (int64_t) named->first == len) {
				length_text = named->second;
			} else {
				length_text = std::to_string (len);
			}
			// Channels are 0 to 15 in the model and 1 to 16 in the list; edited () takes the 1 off
			// again.
			g_value_set_uchar (&values[0], (guchar) (n->channel () + 1));
			g_value_set_uchar (&values[1], (guchar) n->note ());
			g_value_set_static_string (&values[2], note_names[n->note () & 0x7f].c_str ());
			g_value_set_uchar (&values[3], (guchar) n->velocity ());
			g_value_set_static_string (&values[4], start_text.c_str ());
			// The list store copies strings when the row is inserted, so start_text and
			// length_text can be reused for the next note.
			g_value_set_static_string (&values[5], length_text.c_str ());
			/* the handle's type is the C++ binding's own, set through it */
			note_value.set (n);
			g_value_copy (note_value.gobj (), &values[6]);
			GtkTreeIter iter;
			// A position beyond the last row appends.
			gtk_list_store_insert_with_valuesv (store, &iter, G_MAXINT, value_columns, values, n_values);
		}
	}
	// The last value also holds a handle to the last note, which is released here.
	for (int c = 0; c < n_values; ++c) {
		g_value_unset (&values[c]);
	}

	_view.set_model (_model);
}

void
MidiListEditor::edit_cell (Gtk::TreeModel::Path const& path, int column)
{
	Gtk::TreeViewColumn* col = _view.get_column (column);
	if (!col || path.empty ()) {
		return;
	}
	// Callers may pass a row past the end, for instance after path.next () on the last row;
	// nothing happens then. For the Start column the cursor moves but no editing begins.
	if (_model->get_iter (path)) {
		_view.set_cursor (path, *col, column >= ChannelColumn);
	}
}

void
MidiListEditor::stop_editing (bool cancelled)
{
	if (cancelled) {
		if (_editing_renderer) {
			_editing_renderer->stop_editing (true);
		}
	} else if (_editing_editable) {
		gtk_cell_editable_editing_done (_editing_editable);
	}
}

// Connected both to the view and to the entry of a cell being edited, so the keys that move
// between cells work while the entry has the focus.
bool
MidiListEditor::key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_Up:
	case GDK_KP_Up:
	case GDK_uparrow:
	case GDK_Down:
	case GDK_KP_Down:
	case GDK_downarrow:
	case GDK_Tab: {
		// With no cell being edited, the view handles its own arrow and Tab keys.
		if (_edit_column < ChannelColumn) {
			return false;
		}
		// Copied before the commit, which runs edited () and clears _edit_path and _edit_column.
		Gtk::TreeModel::Path path = _edit_path;
		int colnum = _edit_column;
		/* commits what was typed */
		if (_editing_editable) {
			gtk_cell_editable_editing_done (_editing_editable);
		}
		if (ev->keyval == GDK_Tab) {
			// Tab in Num goes on to Name; Tab in Length goes to the Start column of the next row,
			// where edit_cell sets the cursor without opening a cell.
			if (colnum >= LengthColumn) {
				colnum = StartColumn;
				path.next ();
			} else {
				++colnum;
			}
		} else if (ev->keyval == GDK_Down || ev->keyval == GDK_KP_Down || ev->keyval == GDK_downarrow) {
			path.next ();
		} else {
			path.prev ();
		}
		if (!path.empty ()) {
			edit_cell (path, colnum);
		}
		return true;
	}
	case GDK_Escape:
		if (_editing_renderer) {
			_editing_renderer->stop_editing (true);
		}
		return false;
	default:
		return false;
	}
}

bool
MidiListEditor::key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_z:
		if (_session && Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			_session->undo (1);
			return true;
		}
		return false;
	case GDK_r:
		if (_session && Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			_session->redo (1);
			return true;
		}
		return false;
	case GDK_BackSpace:
	case GDK_Delete:
	case GDK_KP_Delete:
		// While a cell is being edited these keys belong to its text and must not delete notes.
		if (_edit_column < 0) {
			delete_selected_note ();
		}
		return true;
	case GDK_Insert:
	case GDK_KP_Insert:
		insert_note ();
		return false;
	default:
		return false;
	}
}

// With the cursor on a row, that row's note is duplicated and the next row's number opened for
// editing. With no such row, a one-beat note 60 on channel 0 with velocity 100 is added.
void
MidiListEditor::insert_note ()
{
	std::shared_ptr<MidiModel> m = region_model ();
	if (!_session || !m) {
		return;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	_view.get_cursor (path, col);

	NDC* cmd = m->new_note_diff_command (_("insert new note"));
	NotePtr note;
	Gtk::TreeModel::iterator it = path.empty () ? Gtk::TreeModel::iterator () : _model->get_iter (path);
	const bool on_row = it;
	if (on_row) {
		NotePtr c = (*it)[_columns._note];
		/* the same note under an id of its own */
		note.reset (new Noktal::Note<Beats> (c->channel (), c->time (), c->length (), c->note (), c->velocity ()));
	} else {
		/* at the region's first beat, so that the note is listed */
		note.reset (new Noktal::Note<Beats> (0, _region->start ().beats (), Beats (1, 0), 60, 100));
	}
	cmd->add (note);
	/* the rows show the new note before the cursor moves on to it */
	m->apply_diff_command_as_commit (*_session, cmd);

	if (on_row) {
		// The path is a row number and still means something in the rebuilt store, whereas the
		// iterator belonged to the old one.
		path.next ();
		edit_cell (path, NumColumn);
	}
}

void
MidiListEditor::delete_selected_note ()
{
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	std::shared_ptr<MidiModel> m = region_model ();
	if (rows.empty () || !_session || !m) {
		return;
	}
	// The note handles are gathered first; the command works on notes, not on rows.
	std::vector<NotePtr> to_delete;
	for (Gtk::TreeModel::Path const& p : rows) {
		if (Gtk::TreeModel::iterator it = _model->get_iter (p)) {
			to_delete.push_back ((*it)[_columns._note]);
		}
	}
	NDC* cmd = m->new_note_diff_command (_("delete notes (from list)"));
	for (NotePtr const& n : to_delete) {
		cmd->remove (n);
	}
	m->apply_diff_command_as_commit (*_session, cmd);
}

bool
MidiListEditor::scroll_event (GdkEventScroll* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	int cellx, celly;
	// Away from any row the wheel is left to the view, which scrolls as usual.
	if (!_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cellx, celly)) {
		return false;
	}
	Gtk::TreeModel::iterator here = _model->get_iter (path);
	std::shared_ptr<MidiModel> m = region_model ();
	if (!here || !m || !_session) {
		return false;
	}
	const bool up = ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_RIGHT;
	const int colnum = column_number (col);
	if (colnum > LengthColumn) {
		return true;
	}

	// Used for start and length: one quarter note per step, or 30 ticks with the fine modifier
	// held.
	int64_t time_step = Beats::PPQN;
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::GainFineScaleModifier)) {
		time_step = 30;
	}

	NDC::Property prop;
	const char* name;
	switch (colnum) {
	case StartColumn:
		prop = NDC::StartTime;
		name = _("edit note start");
		break;
	case ChannelColumn:
		prop = NDC::Channel;
		name = _("edit note channel");
		break;
	case NumColumn:
	case NameColumn:
		prop = NDC::NoteNumber;
		name = _("edit note number");
		break;
	case VelocityColumn:
		prop = NDC::Velocity;
		name = _("edit note velocity");
		break;
	default:
		prop = NDC::Length;
		name = _("edit note length");
		break;
	}

	std::vector<Gtk::TreeModel::Path> paths;
	Glib::RefPtr<Gtk::TreeSelection> sel = _view.get_selection ();
	// The wheel over a selected row changes the whole selection; over an unselected row it changes
	// that row alone.
	const bool whole_selection = sel->count_selected_rows () > 0 && sel->is_selected (path);
	if (whole_selection) {
		paths = sel->get_selected_rows ();
	} else {
		paths.push_back (path);
	}

	NDC* cmd = m->new_note_diff_command (name);
	for (Gtk::TreeModel::Path const& p : paths) {
		Gtk::TreeModel::iterator it = _model->get_iter (p);
		if (!it) {
			continue;
		}
		NotePtr note = (*it)[_columns._note];
		const int step = up ? 1 : -1;
		switch (prop) {
		case NDC::NoteNumber:
			cmd->change (note, prop, clamp_to ((long) note->note () + step, 127));
			break;
		case NDC::Velocity:
			/* a note-on of velocity 0 would be a note-off */
			cmd->change (note, prop, std::max ((uint8_t) 1, clamp_to ((long) note->velocity () + step, 127)));
			break;
		case NDC::Channel:
			cmd->change (note, prop, clamp_to ((long) note->channel () + step, 15));
			break;
		case NDC::StartTime:
			// A note at 10 ticks moved down by 30 stops at 0 instead of going to -20.
			cmd->change (note, prop, Beats::ticks (std::max ((int64_t) 0, note->time ().to_ticks () + step * time_step)));
			break;
		case NDC::Length: {
			const int64_t old_len = note->length ().to_ticks ();
			int64_t len = std::max ((int64_t) 1, old_len + step * time_step);
			/* a selection of crushed notes comes back to a whole step */
			if (whole_selection && old_len <= 1 && step > 0) {
				// Adding the step to a note of 1 tick would give 31 with the fine step, and the
				// odd tick would stay with it.
				len = time_step;
			}
			cmd->change (note, prop, Beats::ticks (len));
			break;
		}
		}
	}
	/* one step per turn of the wheel, also where a note is at its limit */
	m->apply_diff_command_as_commit (*_session, cmd);

	// The commit rebuilt the rows and dropped the selection, so the same row numbers are selected
	// again and the next turn of the wheel finds them. This also runs selection_changed, which
	// sounds the notes if that option is on.
	for (Gtk::TreeModel::Path const& p : paths) {
		sel->select (p);
	}
	return true;
}

void
MidiListEditor::ui_parameter_changed (std::string const& what)
{
	if (what == "sound-midi-notes") {
		const bool on = UIConfiguration::instance ().get_sound_midi_notes ();
		// Setting the button runs its toggled handler, which writes the option again; the test
		// stops that from going round in circles.
		if (_sound_notes_button.get_active () != on) {
			_sound_notes_button.set_active (on);
		}
	}
}

void
MidiListEditor::selection_changed ()
{
	if (!_track || !UIConfiguration::instance ().get_sound_midi_notes ()) {
		return;
	}
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	NotePlayer* player = new NotePlayer (_track);
	for (Gtk::TreeModel::Path const& p : rows) {
		if (Gtk::TreeModel::iterator it = _model->get_iter (p)) {
			player->add ((*it)[_columns._note]);
		}
	}
	/* the player deletes itself once its notes are off */
	player->play ();
}

void
MidiListEditor::editing_started_cb (GtkCellRenderer* r, GtkCellEditable* ed, gchar const* path, gpointer self)
{
	// The C signal carries the renderer but no column, so the number stored on the renderer in the
	// constructor supplies it.
	const int colnum = GPOINTER_TO_INT (g_object_get_data (G_OBJECT (r), colnum_key));
	static_cast<MidiListEditor*> (self)->editing_started (ed, path, colnum);
}

void
MidiListEditor::editing_started (GtkCellEditable* ed, const Glib::ustring& path, int colnum)
{
	_edit_path = Gtk::TreeModel::Path (path);
	_edit_column = colnum;
	_editing_renderer = dynamic_cast<Gtk::CellRendererText*> (_view.get_column_cell_renderer (colnum));
	set_edit_widget (ed);
	// The Length cell is edited with a combo box, which is no entry, so it does not get these key
	// handlers.
	if (ed && GTK_IS_ENTRY (ed)) {
		Gtk::Entry* e = Glib::wrap (GTK_ENTRY (ed));
		e->signal_key_press_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_press), false);
		e->signal_key_release_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_release), false);
	}
}

void
MidiListEditor::editing_canceled ()
{
	clear_edit_state ();
}

void
MidiListEditor::edited (const Glib::ustring& path, const Glib::ustring& text)
{
	Gtk::TreeModel::iterator iter = _model->get_iter (Gtk::TreeModel::Path (path));
	std::shared_ptr<MidiModel> m = region_model ();
	// The signal gives a row and a text but no column. It is taken from the edit state now,
	// because the commit below clears that state.
	const int colnum = _edit_column;
	if (!iter || text.empty () || !m || !_session) {
		clear_edit_state ();
		return;
	}
	NotePtr note = (*iter)[_columns._note];

	NDC::Property prop;
	const char* name;
	// The change is kept as a difference from the edited note, so that it can be applied to the
	// other selected notes too.
	long delta = 0;
	long value;
	switch (colnum) {
	case ChannelColumn:
		// Typing 5 means stored channel 4. Text without a number, or the channel the note already
		// has, ends the edit with no commit and so adds no undo step.
		if (!leading_integer (text, value) || value - 1 == note->channel ()) {
			clear_edit_state ();
			return;
		}
		prop = NDC::Channel;
		delta = (value - 1) - note->channel ();
		name = _("change note channel");
		break;
	case NumColumn:
		if (!leading_integer (text, value) || value == note->note ()) {
			clear_edit_state ();
			return;
		}
		prop = NDC::NoteNumber;
		delta = value - note->note ();
		name = _("change note number");
		break;
	case NameColumn: {
		/* a name of the note it is already commits, as a chosen length does */
		const int num = VELMOR::ParameterDescriptor::midi_note_num (text);
		// MIDI note numbers end at 127, so anything higher is no note and leaves the row as it
		// was.
		if (num >= 128) {
			clear_edit_state ();
			return;
		}
		prop = NDC::NoteNumber;
		delta = num - note->note ();
		name = _("change note number");
		break;
	}
	case VelocityColumn:
		if (!leading_integer (text, value) || value == note->velocity ()) {
			clear_edit_state ();
			return;
		}
		prop = NDC::Velocity;
		delta = value - note->velocity ();
		name = _("change note velocity");
		break;
	case LengthColumn: {
		int ticks = -1;
		// The map is keyed by ticks, so the name is searched for from the other side. A length
		// shown as a bare tick number matches no name, and leaving it unchanged alters nothing.
		for (auto const& nl : _note_length_map) {
			if (nl.second == text) {
				ticks = nl.first;
				break;
			}
		}
		if (ticks < 0) {
			clear_edit_state ();
			return;
		}
		prop = NDC::Length;
		delta = ticks - (long) note->length ().to_ticks ();
		name = _("change note length");
		break;
	}
	default:
		clear_edit_state ();
		return;
	}

	/* every selected note moves by the same amount; the edited one always */
	std::vector<NotePtr> notes;
	for (Gtk::TreeModel::Path const& p : _view.get_selection ()->get_selected_rows ()) {
		if (Gtk::TreeModel::iterator it = _model->get_iter (p)) {
			notes.push_back ((*it)[_columns._note]);
		}
	}
	// The edited row need not be selected. The search keeps its note from entering the command
	// twice when it is.
	if (std::find (notes.begin (), notes.end (), note) == notes.end ()) {
		notes.push_back (note);
	}

	NDC* cmd = m->new_note_diff_command (name);
	for (NotePtr const& n : notes) {
		switch (prop) {
		case NDC::Channel:
			cmd->change (n, prop, clamp_to ((long) n->channel () + delta, 15));
			break;
		case NDC::NoteNumber:
			cmd->change (n, prop, clamp_to ((long) n->note () + delta, 127));
			break;
		case NDC::Velocity:
			// Each note is limited by itself: with delta -10 a velocity of 100 becomes 90, while
			// one of 5 goes to -5, is clamped to 0 and raised to 1.
			cmd->change (n, prop, std::max ((uint8_t) 1, clamp_to ((long) n->velocity () + delta, 127)));
			break;
		default:
			// A length never drops below one tick, however large the negative delta is.
			cmd->change (n, prop, Beats::ticks (std::max ((int64_t) 1, n->length ().to_ticks () + delta)));
			break;
		}
	}
	m->apply_diff_command_as_commit (*_session, cmd);

	if (Gtk::TreeViewColumn* col = _view.get_column (colnum)) {
		// The rebuild lost the cursor, so it is put back on the same row number and column without
		// opening the cell again.
		_view.set_cursor (Gtk::TreeModel::Path (path), *col, false);
	}
	clear_edit_state ();
}
