#pragma once

/* The notes of one MIDI region as rows of a table, edited without the piano
 * roll: channel, note number, note name, velocity and length typed in place,
 * start, channel, note, velocity and length stepped with the wheel, notes
 * inserted and deleted from the keyboard. Every change is one named note-diff
 * command on the region's model, one undo step; the list rebuilds itself
 * when the model or the region changes. */

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "noktal/note.h"
#include "temporal/beats.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class MidiModel;
class MidiRegion;
class MidiTrack;
class Session;
}

// Made by a MIDI region view on first use (show_list_editor), which keeps it.
// GUI thread only; the model's changes arrive through the GUI event loop, at
// once when made in the GUI thread. A rebuild leaves no row selected.
class MidiListEditor : public VelmorWindow
{
public:
	typedef std::shared_ptr<Noktal::Note<Temporal::Beats>> NotePtr;

	/* throws failed_constructor for a region whose sources hold audio levels */
	MidiListEditor (VELMOR::Session*, std::shared_ptr<VELMOR::MidiRegion>, std::shared_ptr<VELMOR::MidiTrack>);
	~MidiListEditor () override;

	/* the rows again from the region's model */
	void redisplay_model ();
	/* the notes of all selected rows, removed as one command */
	void delete_selected_note ();
	/* ends the cell edit in progress, committing it unless cancelled */
	void stop_editing (bool cancelled);

	/* The view column indices, also their "colnum" data (none on Start). */
	enum Column { StartColumn = 0, ChannelColumn, NumColumn, NameColumn, VelocityColumn, LengthColumn };

	/* One row per note: the values shown and the note itself. */
	struct MidiListModelColumns : public Gtk::TreeModel::ColumnRecord {
		MidiListModelColumns ()
		{
			add (channel);
			add (note);
			add (note_name);
			add (velocity);
			add (start);
			add (length);
			add (_note);
		}
		Gtk::TreeModelColumn<unsigned char> channel; /* shown 1 to 16 */
		// 0..127
		Gtk::TreeModelColumn<unsigned char> note;
		Gtk::TreeModelColumn<std::string> note_name;
		// 0..127
		Gtk::TreeModelColumn<unsigned char> velocity;
		// start (from the source's start) and length, as text
		Gtk::TreeModelColumn<std::string> start;
		Gtk::TreeModelColumn<std::string> length;
		// the note itself in the region's model
		Gtk::TreeModelColumn<NotePtr> _note;
	};

	/* The choices of the length column's combo. */
	struct NoteLengthColumns : public Gtk::TreeModel::ColumnRecord {
		NoteLengthColumns ()
		{
			add (ticks);
			add (name);
		}
		Gtk::TreeModelColumn<int> ticks;
		Gtk::TreeModelColumn<std::string> name;
	};

	// a choice of the length column's combo: ticks and its name
	/* the named note lengths, by ticks */
	// sixty-fourth to whole notes (and a triplet quarter), by length in ticks
	static std::map<int, std::string> const& note_length_names ();

	/* what the window shows and edits, for its callers and tests */
	Gtk::TreeView& view () { return _view; }
	/* the rows shown now: each rebuild makes a new store */
	Glib::RefPtr<Gtk::ListStore> const& note_list () const { return _model; }
	MidiListModelColumns const& columns () const { return _columns; }
	// "Sound Selected MIDI Notes": switches the "sound MIDI notes" option
	Gtk::ToggleButton& sound_notes_button () { return _sound_notes_button; }
	/* the view column of the cell being edited, -1 when none */
	int edit_column () const { return _edit_column; }
	/* the entry or combo box of that cell, null when none */
	GtkCellEditable* edit_widget () const { return _editing_editable; }

private:
	MidiListModelColumns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	NoteLengthColumns _note_length_columns;
	Glib::RefPtr<Gtk::ListStore> _note_length_model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	Gtk::TreeModel::Path _edit_path;
	int _edit_column;
	Gtk::CellRendererText* _editing_renderer;
	// the cell's editable widget, while one is open
	GtkCellEditable* _editing_editable; /* a weak pointer: nulled when the widget goes */
	Gtk::Table _buttons;
	Gtk::VBox _vbox;
	Gtk::ToggleButton _sound_notes_button;

	std::shared_ptr<VELMOR::MidiRegion> _region;
	std::shared_ptr<VELMOR::MidiTrack> _track;
	ZELT::ScopedConnectionList _connections;

	static std::map<int, std::string> _note_length_map;

	// the model of the region's first source, or nullptr
	std::shared_ptr<VELMOR::MidiModel> region_model () const;
	// Up, Down and Tab end the cell edit and move to the cell above, below or to
	// the right (Tab wraps to the next row); Escape cancels. On release: the
	// primary modifier with z undoes and with r redoes (the session's history),
	// Delete removes the selected notes, Insert adds a note.
	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	// over a cell: its value up or down by one (start and length by a beat, or
	// 30 ticks with the fine modifier), one undo step
	bool scroll_event (GdkEventScroll*);
	// sounds the selected rows' notes
	void selection_changed ();
	void ui_parameter_changed (std::string const&);
	void editing_started (GtkCellEditable*, const Glib::ustring& path, int colnum);
	static void editing_started_cb (GtkCellRenderer*, GtkCellEditable*, gchar const* path, gpointer self);
	void set_edit_widget (GtkCellEditable*);
	void editing_canceled ();
	// the typed value into the note (one undo step); an unreadable value, or a
	// channel, number or velocity typed as it is, changes nothing
	void edited (const Glib::ustring& path, const Glib::ustring& text);
	// a copy of the note at the cursor (the next row's note number edited then),
	// or C4 at the region's first beat, velocity 100, a beat long; one undo step
	void insert_note ();
	void clear_edit_state ();
	/* the cursor to `path` in `column`, editing there when the column is
	 * editable; nothing when there is no such row */
	void edit_cell (Gtk::TreeModel::Path const& path, int column);
	int column_number (Gtk::TreeViewColumn*) const;
	/* each column as wide as the widest text it shows, in the view's font */
	void fit_column_widths ();
};
