#pragma once

/* The "Arrangement" page of the editor's side pane: the session's
 * arrangement sections, each with its name, start and end in the primary
 * clock's format. Picking a row makes the section the editing context's
 * time selection (and locates there when edits are followed); a time
 * selection equal to a section marks its row. A double click renames a
 * section or locates to its start or end, BackSpace or Delete removes a
 * section with its time, and a row dragged to another place moves the
 * section there (copies it, when the drag copies). The engine's section
 * operation does each edit and its undo. The list rebuilds once per idle
 * pass however many locations changed. GUI thread only. */

#include <string>
#include <unordered_map>

#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "temporal/timeline.h"

#include "velmor/session/session_handle.h"

namespace VELMOR {
class Location;
}

class EditingContext;

/* Made by the editor with its side pane and deleted with the editor; it
 * follows each session the editor is given. */
class EditorSections : public VELMOR::SessionHandlePtr, public virtual sigc::trackable
{
public:
	explicit EditorSections (EditingContext&);
	~EditorSections () override;

	void set_session (VELMOR::Session*) override;

	Gtk::Widget& widget () { return _scroller; }
	Gtk::TreeView& view () { return _view; }

	/* One row per section: the texts shown, the section's location and its
	 * two ends as times (for the ordering and the selection). */
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (name);
			add (start);
			add (end);
			add (location);
			add (start_position);
			add (end_position);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> start;
		Gtk::TreeModelColumn<std::string> end;
		Gtk::TreeModelColumn<VELMOR::Location*> location;
		Gtk::TreeModelColumn<Temporal::timepos_t> start_position;
		Gtk::TreeModelColumn<Temporal::timepos_t> end_position;
	};
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _model; }

	/* the rows made again from the session's sections, now */
	void redisplay ();
	/* one redisplay at the next idle pass */
	void queue_redisplay ();
	bool redisplay_pending () const { return _pending_redisplay.connected (); }
	/* how many times the rows were made (for tests) */
	unsigned redisplays () const { return _redisplays; }
	void clock_format_changed ();
	/* picks the row of the section, when it has one */
	void select (VELMOR::Location*);
	bool rename_selected_section ();
	bool delete_selected_section ();

	/* the drag's data: the section's location id as text; what a drop
	 * hands the engine for it (see drop_section) */
	static const char* const drag_target;
	/* moves (`move`) or copies the section of location `id` to the place
	 * of row `row` (none: after the last row), before it or after it; false
	 * when nothing was done */
	bool drop_section (std::string const& id, Gtk::TreeModel::Path const& row, Gtk::TreeViewDropPosition, bool move);

	/* the widgets' handlers */
	void name_edited (std::string const& path, std::string const& new_text);
	bool key_press (GdkEventKey*);
	bool button_press (GdkEventButton*);
	void selection_changed ();
	void update_time_selection ();
	void show_context_menu (int button, int time);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);

	bool scroll_row_timeout ();

private:
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	EditingContext& _editing_context;
	std::unordered_map<VELMOR::Location*, Gtk::TreeModel::iterator> _location_row_map;
	bool _no_redisplay = false;
	/* set while the rows follow the editor's time selection */
	bool _following_selection = false;
	unsigned _redisplays = 0;
	sigc::connection _scroll_timeout;
	sigc::connection _selection_change;
	sigc::connection _pending_redisplay;
	sigc::connection _clock_mode;

	bool idle_redisplay ();
	void location_changed (VELMOR::Location*);
	void locate_to (Temporal::timepos_t const&);
	/* the location is one of the session's now */
	bool listed (VELMOR::Location*) const;

	void drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, unsigned int, unsigned int);
	bool drag_motion (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, unsigned int time);
	void drag_leave (Glib::RefPtr<Gdk::DragContext> const&, unsigned int time);
	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&, unsigned int, unsigned int time);
};
