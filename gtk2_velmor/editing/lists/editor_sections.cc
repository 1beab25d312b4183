/*
 * Keeps a table of the session's sections in step with its locations and turns edits of the rows
 * into session operations. Location signals queue one idle redisplay, which rebuilds the model and
 * the map from location to row; section edits hold redisplays off with a flag and rebuild when the
 * engine is done. Selection runs both ways between the rows and the editing context: one direction
 * blocks the TimeChanged connection, the other sets _following_selection, so neither echoes back.
 * Rows hold plain Location pointers, which are looked up in the session with listed() before they
 * are dereferenced.
 */
#include "editing/lists/editor_sections.h"

#include <vector>

#include <glibmm/main.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/menu.h>
#include <gtkmm/menu_elems.h>

#include "zelt/event_loop.h"
#include "zelt/id.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/utils.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "zelt/unwinder.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/context/editing_context.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "transport/main_clock.h"

using namespace VELMOR;
using Temporal::timepos_t;

const char* const EditorSections::drag_target = "x-velmor/section";

namespace {

// Serves as both source and destination list. TARGET_SAME_APP confines the drag to this
// application, since its data is an id that is looked up in the current session.
std::vector<Gtk::TargetEntry>
section_targets ()
{
	return { Gtk::TargetEntry (EditorSections::drag_target, Gtk::TARGET_SAME_APP, 0) };
}

/* `f` for each of the session's sections in order, with its start and end */
template <typename F>
void
for_each_section (Locations& locs, F f)
{
	// The cache has to live across the calls of one walk, and a new walk starts with an empty one.
	// Passing null gets the first section, passing the last result gets the next, and a null
	// result ends the loop.
	std::vector<std::pair<timepos_t, Location*>> cache;
	timepos_t start;
	timepos_t end;
	Location* l = nullptr;
	while ((l = locs.next_section_iter (l, start, end, cache)) != nullptr) {
		f (l, start, end);
	}
}

} // namespace

EditorSections::EditorSections (EditingContext& ec)
	: _editing_context (ec)
{
	_location_row_map.max_load_factor (1.0);
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);

	Gtk::CellRendererText* name_cell = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* name_col = Gtk::manage (new Gtk::TreeViewColumn (_("Name"), *name_cell));
	name_col->add_attribute (name_cell->property_text (), _columns.name);
	name_col->set_resizable (true);
	name_col->set_data ("mouse-edits-require-mod1", (gpointer) 0x1);
	name_cell->property_editable () = true;
	name_cell->signal_edited ().connect ([this] (Glib::ustring const& path, Glib::ustring const& text) { name_edited (path, text); });
	// button_press and rename_selected_section address the columns by position: 0 is the name, 1
	// the start, 2 the end. A change of order here has to be made there too.
	_view.append_column (*name_col);
	_view.append_column (_("Start"), _columns.start);
	_view.append_column (_("End"), _columns.end);

	_view.set_enable_search (false);
	_view.set_headers_visible (true);
	// The handlers take the first selected row as the one meant, which relies on there being at
	// most one.
	_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);

	_scroller.add (_view);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	// The false argument runs these handlers before the tree view's own, so a true return keeps
	// the key or press from the view.
	_view.signal_key_press_event ().connect (sigc::mem_fun (*this, &EditorSections::key_press), false);
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorSections::button_press), false);
	/* the name asks for Alt before a click renames it: a click selects, a drag moves */
	Zedor2ezu::require_mod1_for_marked_mouse_edits (_view);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &EditorSections::selection_changed));
	_view.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &EditorSections::enter_notify));
	_view.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &EditorSections::leave_notify));

	/* a row dragged within the list moves (or copies) its section */
	_view.drag_source_set (section_targets (), Gdk::ModifierType (0x5c001fff), Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	// With DEST_DEFAULT_ALL GTK itself requests the data on a drop and finishes the drag, which is
	// why there is no drop handler and no call to finish the drag here.
	_view.drag_dest_set (section_targets (), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	_view.signal_drag_begin ().connect (sigc::mem_fun (*this, &EditorSections::drag_begin));
	_view.signal_drag_data_get ().connect (sigc::mem_fun (*this, &EditorSections::drag_data_get));
	_view.signal_drag_motion ().connect (sigc::mem_fun (*this, &EditorSections::drag_motion));
	_view.signal_drag_leave ().connect (sigc::mem_fun (*this, &EditorSections::drag_leave));
	_view.signal_drag_data_received ().connect (sigc::mem_fun (*this, &EditorSections::drag_data_received));

	// The connection is kept because selection_changed blocks it while it sets the editor's
	// selection.
	_selection_change = _editing_context.get_selection ().TimeChanged.connect (sigc::mem_fun (*this, &EditorSections::update_time_selection));
}

// Cuts the stored connections before the members go, so that no idle pass, timeout or signal
// reaches a view or model that is being destroyed.
EditorSections::~EditorSections ()
{
	_clock_mode.disconnect ();
	_selection_change.disconnect ();
	_pending_redisplay.disconnect ();
	_scroll_timeout.disconnect ();
}

void
EditorSections::set_session (Session* s)
{
	// The base class goes first: the code below reads _session, which must already be the new one.
	SessionHandlePtr::set_session (s);
	/* the primary clock may come after the page */
	if (!_clock_mode.connected () && VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->primary ()) {
		// Made once and kept across sessions; the connected() test above stops a second session
		// from adding a second call per mode change.
		_clock_mode = VELMOR_UI::theVelmorUI->primary ()->ModeChanged.connect (sigc::mem_fun (*this, &EditorSections::clock_format_changed));
	}
	if (_session) {
		Locations* locs = _session->locations ();
		ZELT::EventLoop::InvalidationRecord* ir = ZELT::invalidator (*this);
		/* an added location may be a section; a removed one may have
		 * been: neither can be looked at any more when the news arrives */
		locs->added.connect (_session_connections, ir, [this] (Location*) { queue_redisplay (); }, gui_loop ());
		locs->removed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { queue_redisplay (); }, gui_loop ());
		locs->changed.connect (_session_connections, ZELT::invalidator (*this), [this] () { queue_redisplay (); }, gui_loop ());
		// These signals are static members of Location, so they are not tied to one location or to
		// sections; location_changed does the filtering.
		Location::start_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, gui_loop ());
		Location::end_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, gui_loop ());
		Location::name_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, gui_loop ());
		/* a flag change can make a location a section or end one */
		Location::flags_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { queue_redisplay (); }, gui_loop ());
	}
	// Runs for a null session too, which empties the table and drops the pointers to the old
	// session's locations.
	redisplay ();
}

// Compares addresses only and never reads through the pointer, so it can be asked about a location
// that has been deleted. Null, or no session, gives false.
bool
EditorSections::listed (Location* l) const
{
	if (!_session || !l) {
		return false;
	}
	for (Location* i : _session->locations ()->list_copy ()) {
		if (i == l) {
			return true;
		}
	}
	return false;
}

// The order of the two tests matters: is_section reads the location, so listed must have found it
// first.
void
EditorSections::location_changed (Location* l)
{
	/* the news may come after the location went */
	if (listed (l) && l->is_section ()) {
		queue_redisplay ();
	}
}

void
EditorSections::queue_redisplay ()
{
	// The connection stays up from the queueing until idle_redisplay has returned, so ten changes
	// in one burst give one rebuild.
	if (_pending_redisplay.connected ()) {
		return;
	}
	_pending_redisplay = Glib::signal_idle ().connect (sigc::mem_fun (*this, &EditorSections::idle_redisplay), 110);
}

bool
EditorSections::idle_redisplay ()
{
	redisplay ();
	// False removes the idle source. That disconnects _pending_redisplay, and the next change can
	// queue again.
	return false;
}

void
EditorSections::redisplay ()
{
	// Section edits raise this flag while the engine works and call redisplay themselves
	// afterwards, so the rows are not rebuilt in the middle of an edit.
	if (_no_redisplay) {
		return;
	}
	++_redisplays;
	// With the model detached, the view does not follow each row removed and added; it gets the
	// finished list at the end. The selected row is not kept across this.
	_view.unset_model ();
	_model->clear ();
	_location_row_map.clear ();
	if (_session) {
		for_each_section (*_session->locations (), [this] (Location* l, timepos_t const& start, timepos_t const& end) {
			Gtk::TreeModel::iterator i = _model->append ();
			Gtk::TreeModel::Row row = *i;
			row[_columns.name] = l->name ();
			row[_columns.location] = l;
			row[_columns.start_position] = start;
			row[_columns.end_position] = end;
			// ListStore iterators stay valid as long as their row exists, so they can be stored.
			// Model and map must therefore be cleared together, as above.
			_location_row_map.insert (std::make_pair (l, i));
		});
		// The loop leaves the two text columns blank; they are written here from the stored times.
		clock_format_changed ();
	}
	_view.set_model (_model);
}

// Formats the times already held in the rows, so a change of clock mode needs no walk through the
// session and leaves the selection in place.
void
EditorSections::clock_format_changed ()
{
	if (!_session) {
		return;
	}
	for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
		char buf[16];
		Gtk::TreeModel::Row row = *i;
		VELMOR_UI_UTILS::format_position (_session, row[_columns.start_position], buf, sizeof (buf), true);
		row[_columns.start] = buf;
		// The buffer can be used again because the row has taken its own string copy of the first
		// text.
		VELMOR_UI_UTILS::format_position (_session, row[_columns.end_position], buf, sizeof (buf), true);
		row[_columns.end] = buf;
	}
}

void
EditorSections::locate_to (timepos_t const& p)
{
	if (_session) {
		_session->request_locate (p.samples (), false, RollIfAppropriate, TRS_UI);
	}
}

void
EditorSections::selection_changed ()
{
	/* rows marked to follow the editor's selection give nothing back */
	if (!_session || _editing_context.drag_active () || _following_selection) {
		return;
	}
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	// An emptied row selection leaves the editor's time range as it is.
	if (rows.empty ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
	if (!i) {
		return;
	}
	timepos_t const start = (*i)[_columns.start_position];
	timepos_t const end = (*i)[_columns.end_position];

	// Changing the selection below would otherwise call update_time_selection, which starts by
	// unselecting the row just picked. Nothing may return between block and unblock, or the rows
	// stop following the editor.
	_selection_change.block ();
	/* sections are ranges of time: a tool that shows them */
	_editing_context.use_appropriate_mouse_mode_for_sections ();
	Selection& sel = _editing_context.get_selection ();
	sel.clear ();
	sel.set (start, end);
	if (UIConfiguration::instance ().get_follow_edits ()) {
		locate_to (start);
	}
	_selection_change.unblock ();
}

void
EditorSections::update_time_selection ()
{
	if (!_session) {
		return;
	}
	// The guard puts the old value back on every way out, including the early return for an empty
	// time selection. Without the flag, marking a row would set the editor's selection again
	// through selection_changed.
	ZELT::Unwinder<bool> g (_following_selection, true);
	_view.get_selection ()->unselect_all ();
	TimeSelection const& ts = _editing_context.get_selection ().time;
	if (ts.empty ()) {
		return;
	}
	timepos_t const s = ts.start_time ();
	timepos_t const e = ts.end_time ();
	for_each_section (*_session->locations (), [this, &s, &e] (Location* l, timepos_t const& start, timepos_t const& end) {
		// Both ends must match exactly. A time selection from 4 s to 8 s marks a section with
		// those ends, while 4 s to 7 s leaves that section unmarked.
		if (start == s && end == e) {
			select (l);
		}
	});
}

// A location without a row, such as one that is no section or was added since the last rebuild, is
// ignored.
void
EditorSections::select (Location* l)
{
	auto r = _location_row_map.find (l);
	if (r != _location_row_map.end ()) {
		_view.get_selection ()->select (r->second);
	}
}

bool
EditorSections::button_press (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	int cx, cy;
	// A press outside the rows is left to the view, so the context menu opens only over a row.
	if (!_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		// GDK delivers a plain press before the double one, so the view has normally selected the
		// clicked row by now.
		std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
		if (rows.empty ()) {
			return false;
		}
		Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
		if (!i) {
			return false;
		}
		if (col == _view.get_column (1)) {
			locate_to ((*i)[_columns.start_position]);
			return false;
		}
		if (col == _view.get_column (2)) {
			locate_to ((*i)[_columns.end_position]);
			return false;
		}
		// The last argument opens the name cell for typing. Returning true keeps the view from
		// handling the same press after that.
		_view.set_cursor (path, *_view.get_column (0), true);
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		// The press still goes on to the view, which may change the selected row. The menu's items
		// read the selection when they are chosen, not when the menu is built.
		show_context_menu (ev->button, ev->time);
	}
	return false;
}

// Only opens the cell for editing; the text reaches the location through name_edited once the user
// commits it.
bool
EditorSections::rename_selected_section ()
{
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return false;
	}
	_view.set_cursor (rows.front (), *_view.get_column (0), true);
	return true;
}

void
EditorSections::name_edited (std::string const& path, std::string const& new_text)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	Location* l = (*i)[_columns.location];
	/* the engine's news of the name brings the list up to date */
	if (listed (l)) {
		l->set_name (new_text);
	}
}

bool
EditorSections::delete_selected_section ()
{
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.size () != 1 || !_session) {
		return false;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
	if (!i) {
		return false;
	}
	// Both ends are copied out before the edit, since the location behind the row may not survive
	// it.
	timepos_t const start = (*i)[_columns.start_position];
	timepos_t const end = (*i)[_columns.end_position];
	{
		// The inner scope ends before redisplay is called; with the flag still up that call would
		// return at once and the removed section would stay in the table.
		ZELT::Unwinder<bool> g (_no_redisplay, true);
		// A deletion has no place to paste to, so the destination is just a position built from
		// the start's time domain.
		_session->cut_copy_section (start, end, timepos_t (start.time_domain ()), VELMOR::Delete);
	}
	redisplay ();
	// The editor's range covered the time that has just been removed.
	_editing_context.get_selection ().clear ();
	return true;
}

// Returns what the deletion returned: with no row selected the key counts as unhandled and travels
// on to other handlers.
bool
EditorSections::key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_BackSpace:
	case GDK_Delete:
	case GDK_KP_Delete:
		return delete_selected_section ();
	default:
		return false;
	}
}

void
EditorSections::show_context_menu (int button, int time)
{
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	Gtk::Menu_Helpers::MenuList& items = m->items ();
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Rename the selected Section"), [this] () { rename_selected_section (); }));
	items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Remove the selected Section"), [this] () { delete_selected_section (); }));
	m->popup (button, time);
}

bool
EditorSections::enter_notify (GdkEventCrossing*)
{
	Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
EditorSections::leave_notify (GdkEventCrossing* ev)
{
	// A crossing into a child window (INFERIOR) has not left the list, so the focus is kept; a
	// crossing towards the parent window (ANCESTOR) is treated alike.
	if (ev->detail != GDK_NOTIFY_ANCESTOR && ev->detail != GDK_NOTIFY_INFERIOR) {
		Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	}
	return false;
}

/* ---- dragging sections within the list */

void
EditorSections::drag_begin (Glib::RefPtr<Gdk::DragContext> const& context)
{
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	Glib::RefPtr<Gdk::Pixmap> icon = _view.create_row_drag_icon (rows.front ());
	if (!icon) {
		return;
	}
	int w, h;
	icon->get_size (w, h);
	// The hotspot lies 4 pixels from the left and halfway down: an icon 20 pixels high is held at
	// (4, 10).
	context->set_icon (icon->get_colormap (), icon, Glib::RefPtr<Gdk::Bitmap> (), 4, h / 2);
}

void
EditorSections::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, unsigned int, unsigned int)
{
	if (data.get_target () != drag_target) {
		return;
	}
	// An empty reply goes in first. If no selected row has a listed location, the data stays at
	// length 0 and drag_data_received drops it.
	data.set (data.get_target (), 8, (const guint8*) "", 0);
	for (Gtk::TreeModel::Path const& p : _view.get_selection ()->get_selected_rows ()) {
		Gtk::TreeModel::iterator i = _model->get_iter (p);
		if (!i) {
			continue;
		}
		Location* l = (*i)[_columns.location];
		if (!listed (l)) {
			continue;
		}
		/* the section travels as its location's id; the drop finds
		 * the section again from it */
		std::string const id = l->id ().to_s ();
		data.set (data.get_target (), 8, (const guint8*) id.data (), id.size ());
		return;
	}
}

bool
EditorSections::drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, unsigned int time)
{
	if (_view.drag_dest_find_target (context) != drag_target || _model->children ().empty ()) {
		// Action 0 tells the source that nothing can be dropped at this point.
		context->drag_status (Gdk::DragAction (0), time);
		return false;
	}
	int ox, oy;
	// The origin of the row area in widget coordinates gives the height of the headers. With
	// headers 24 pixels high, a pointer at y 10 is over them and is refused.
	_view.convert_bin_window_to_widget_coords (0, 0, ox, oy);
	if (y < oy) {
		context->drag_status (Gdk::DragAction (0), time);
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewDropPosition pos;
	// Below the last row the drop goes after that row: with three rows the path becomes 2. The
	// check for an empty model above keeps the subtraction from wrapping.
	if (!_view.get_dest_row_at_pos (x, y, path, pos)) {
		path = Gtk::TreeModel::Path ();
		path.push_back (_model->children ().size () - 1);
		pos = Gtk::TREE_VIEW_DROP_AFTER;
	}
	// A plain drag offers both actions and moves. When move is not offered, as GTK arranges while
	// Ctrl is held, the suggested action is taken, which gives a copy.
	const Gdk::DragAction action = (context->get_actions () & Gdk::ACTION_MOVE) ? Gdk::ACTION_MOVE : context->get_suggested_action ();
	context->drag_status (action, time);
	_view.set_drag_dest_row (path, pos);
	_view.drag_highlight ();
	// Motion events come in quick succession, so the timer is started only when none is running;
	// drag_leave stops it.
	if (!_scroll_timeout.connected ()) {
		_scroll_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &EditorSections::scroll_row_timeout), 150);
	}
	return true;
}

// GTK also sends a leave just before a drop, so the scroll timer ends both when the pointer goes
// away and when the row is dropped.
void
EditorSections::drag_leave (Glib::RefPtr<Gdk::DragContext> const&, unsigned int)
{
	_view.drag_unhighlight ();
	_scroll_timeout.disconnect ();
}

bool
EditorSections::scroll_row_timeout ()
{
	int px, py;
	_view.get_pointer (px, py);
	Gtk::Adjustment* adj = _scroller.get_vadjustment ();
	const int y = (int) (py + adj->get_value ());
	Gdk::Rectangle visible;
	_view.get_visible_rect (visible);
	// Scrolls when the pointer is within 30 pixels of the top or bottom, faster the nearer it is
	// to the edge. With 200 pixels visible, a pointer at 10 gives -20 and scrolls up, at 100 it
	// gives 70 and then -70 and nothing moves, and at 190 it gives 20 and scrolls down.
	int d = y - visible.get_y () - 30;
	if (d > 0) {
		d = y - visible.get_y () - visible.get_height () + 30;
		if (d < 0) {
			return true;
		}
	}
	float v = adj->get_value () + d;
	// Taking the maximum with 0 last matters for a list shorter than the page, where upper minus
	// page size is negative.
	v = std::max (0.f, std::min (v, (float) (adj->get_upper () - adj->get_page_size ())));
	adj->set_value (v);
	// True keeps the timer running, so the list goes on scrolling while the pointer rests at an
	// edge.
	return true;
}

void
EditorSections::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, Gtk::SelectionData const& data, unsigned int, unsigned int)
{
	if (data.get_target () != drag_target || data.get_length () <= 0) {
		return;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewDropPosition pos = Gtk::TREE_VIEW_DROP_AFTER;
	// A drop below the rows is handed on as an empty path, which drop_section takes as the place
	// after the last row.
	if (!_view.get_dest_row_at_pos (x, y, path, pos)) {
		path = Gtk::TreeModel::Path ();
		pos = Gtk::TREE_VIEW_DROP_AFTER;
	}
	// The selected action is the one that drag_motion settled with drag_status.
	drop_section (data.get_data_as_string (), path, pos, context->get_selected_action () == Gdk::ACTION_MOVE);
}

// Takes the dragged section's ends from the session and the destination from the rows, then has
// the engine do the edit. It returns false before anything has changed if the id is unknown, the
// location is no longer a section, or the table is empty.
bool
EditorSections::drop_section (std::string const& id, Gtk::TreeModel::Path const& path, Gtk::TreeViewDropPosition pos, bool move)
{
	if (!_session || _model->children ().empty ()) {
		return false;
	}
	/* the dragged section, as the session has it now */
	Location* dragged = _session->locations ()->get_location_by_id (ZELT::ID (id));
	if (!dragged) {
		return false;
	}
	timepos_t start;
	timepos_t end;
	bool found = false;
	{
		// Leaving the loop at the match keeps that section's ends in start and end; going on would
		// overwrite them with the next section's.
		std::vector<std::pair<timepos_t, Location*>> cache;
		Location* l = nullptr;
		while ((l = _session->locations ()->next_section_iter (l, start, end, cache)) != nullptr) {
			if (l == dragged) {
				found = true;
				break;
			}
		}
	}
	if (!found) {
		return false;
	}

	timepos_t to;
	Gtk::TreeModel::iterator i = path.empty () ? Gtk::TreeModel::iterator () : _model->get_iter (path);
	if (i) {
		// Any position other than AFTER, the two INTO ones included, means the row's start. With
		// sections at 0-4, 4-8 and 8-12, dropping the first after the second gives 8.
		to = pos == Gtk::TREE_VIEW_DROP_AFTER ? timepos_t ((*i)[_columns.end_position]) : timepos_t ((*i)[_columns.start_position]);
	} else {
		Gtk::TreeModel::iterator last = _model->children ().end ();
		// Stepping back from the end needs at least one row, which the check at the top ensures.
		--last;
		to = (*last)[_columns.end_position];
	}
	/* `to` is where the user dropped it on the timeline as it is now: the
	 * engine's cut and paste allows itself for the gap the cut leaves */
	{
		// As in delete_selected_section, the flag has to be down again before redisplay is called.
		ZELT::Unwinder<bool> g (_no_redisplay, true);
		_session->cut_copy_section (start, end, to, move ? CutPaste : CopyPaste);
	}
	redisplay ();
	return true;
}
