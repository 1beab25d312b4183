/*
 * Shows the session's route groups as rows and turns clicks and edits on them into changes of the
 * groups. Control runs in a circle: a click or a new name changes the group, the group announces
 * the change, and property_changed writes it back into the row and marks the group tabs for
 * redrawing. Two flags break the loops this could cause: _row_change_guard while rows are written
 * from a group, _rebuild_guard while the rows are thrown away. Rows hold plain group pointers, so
 * each is looked up in the session's list before it is used.
 */
#include "editing/lists/editor_route_groups.h"

#include <algorithm>
#include <list>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/stock.h>

#include "zelt/event_loop.h"

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"

#include "zedor2ezu/cell_renderers.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/misc_widgets.h"

#include "zelt/unwinder.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "dialogs/routes/route_group_colors.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/rows/route_time_axis_view.h"

using namespace VELMOR;

namespace {

/* the check-box columns after the colour and the name: what each shows,
 * its header and tooltip, and what a click on it does to the group */
struct CheckColumn {
	// A pointer to the member of Columns, so one entry serves both to bind the box to its model
	// column and to read the value on a click.
	Gtk::TreeModelColumn<bool> EditorRouteGroups::Columns::*column;
	const char* label;
	const char* tooltip;
	// The value passed is the one the box shows before the click; the function works out the new
	// state from it.
	void (*flip) (RouteGroup&, bool value, EditorRouteGroups* page);
};

// The order of the entries is the order of the columns on screen, and button_press_event finds the
// entry by that position. "Visible" passes its value on unchanged because the group stores the
// opposite: a shown group (true) becomes hidden (true). The others pass the negated value. The
// texts are only marked for translation here and translated in header ().
const CheckColumn check_columns[] = {
	{ &EditorRouteGroups::Columns::visible, N_("Visible|V"), N_("Group is visible?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups* p) { g.set_hidden (v, p); } },
	{ &EditorRouteGroups::Columns::enabled, N_("On"), N_("Group is enabled?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups* p) { g.set_active (!v, p); } },
	{ &EditorRouteGroups::Columns::share_gain, N_("Group|G"), N_("Sharing Gain?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_gain (!v); } },
	{ &EditorRouteGroups::Columns::relative_gain, N_("Relative|Rel"), N_("Relative Gain Changes?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups* p) { g.set_relative (!v, p); } },
	{ &EditorRouteGroups::Columns::share_mute, N_("Mute|M"), N_("Sharing Mute?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_mute (!v); } },
	{ &EditorRouteGroups::Columns::share_solo, N_("Solo|S"), N_("Sharing Solo?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_solo (!v); } },
	{ &EditorRouteGroups::Columns::share_rec, N_("Rec"), N_("Sharing Record-enable Status?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_recenable (!v); } },
	{ &EditorRouteGroups::Columns::share_monitoring, N_("Monitoring|Mon"), N_("Sharing Monitoring Choice?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_monitoring (!v); } },
	{ &EditorRouteGroups::Columns::share_selection, N_("Selection|Sel"), N_("Sharing Selected/Editing Status?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_select (!v); } },
	{ &EditorRouteGroups::Columns::share_active, N_("Active|A"), N_("Sharing Active Status?"),
	  [] (RouteGroup& g, bool v, EditorRouteGroups*) { g.set_route_active (!v); } },
};

// The colour is column 0 and the name column 1, so the boxes start at 2.
const int first_check_column = 2;

// The label is shown explicitly because a tree view column does not show a custom header widget by
// itself.
Gtk::Label*
header (const char* label, const char* tooltip)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (ZELT::sgettext (label)));
	VelmorWidgets::set_tooltip (*l, _(tooltip));
	l->show ();
	return l;
}

} // namespace

// GTK's own answer for the OK button is RESPONSE_OK. The handler added here answers
// RESPONSE_ACCEPT first, and run () returns the first answer, so callers must compare with
// RESPONSE_ACCEPT.
Gtk::ColorSelectionDialog&
EditorRouteGroups::colour_dialog ()
{
	if (!_colour_dialog) {
		_colour_dialog.reset (new Gtk::ColorSelectionDialog (_("Color Selection")));
		Gtk::ColorSelectionDialog& d = *_colour_dialog;
		d.get_colorsel ()->set_has_opacity_control (false);
		d.get_colorsel ()->set_has_palette (true);
		/* OK answers "accept" before the dialog's own answer */
		d.get_ok_button ()->signal_clicked ().connect ([&d] () { d.response (Gtk::RESPONSE_ACCEPT); });
		d.get_cancel_button ()->signal_clicked ().connect ([&d] () { d.response (Gtk::RESPONSE_CANCEL); });
	}
	return *_colour_dialog;
}

EditorRouteGroups::EditorRouteGroups (Editor& e)
	: EditorComponent (e)
{
	_model = Gtk::ListStore::create (_columns);
	_display.set_model (_model);
	_display.set_name ("EditGroupList");

	/* the tab colour */
	{
		Zedor2ezu::CellRendererColorSelector* cell = Gtk::manage (new Zedor2ezu::CellRendererColorSelector);
		Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		col->add_attribute (cell->property_color (), _columns.colour);
		col->set_widget (*header (N_("Col"), N_("Group Tab Color")));
		_display.append_column (*col);
	}
	/* the name, edited in place */
	{
		Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
		cell->property_editable () = true;
		// The renderer only reports the new text and does not store it in the model, so name_edit
		// has to carry it to the group.
		cell->signal_edited ().connect ([this] (Glib::ustring const& path, Glib::ustring const& text) { name_edit (path, text); });
		Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		col->add_attribute (cell->property_text (), _columns.group_name);
		col->set_widget (*header (N_("Name"), N_("Name of Group")));
		col->set_expand (true);
		_display.append_column (*col);
	}
	/* the shared properties: the group changes on a click, and the row
	 * follows it; the boxes never change the row themselves */
	for (CheckColumn const& c : check_columns) {
		Gtk::CellRendererToggle* cell = Gtk::manage (new Gtk::CellRendererToggle);
		// No toggled handler is connected; clicks on the boxes are taken in button_press_event.
		cell->property_activatable () = true;
		cell->property_radio () = false;
		Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		col->add_attribute (cell->property_active (), _columns.*(c.column));
		col->set_widget (*header (c.label, c.tooltip));
		_display.append_column (*col);
	}
	// Runs after the last append_column, since it numbers what is there: 0 for the colour, 1 for
	// the name, 2 to 11 for the ten boxes. button_press_event reads the number back to tell which
	// column was hit. The name column is left out of the sizing so that it keeps taking the spare
	// width.
	for (int i = 0; i < (int) _display.get_columns ().size (); ++i) {
		Gtk::TreeViewColumn* col = _display.get_column (i);
		col->set_data ("colnum", GUINT_TO_POINTER (i));
		if (i != 1) {
			col->set_expand (false);
			col->set_alignment (Gtk::ALIGN_RIGHT);
		}
	}

	_display.set_headers_visible (true);
	_display.set_reorderable (false);
	_display.set_rules_hint (true);
	_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);

	_scroller.add (_display);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

	_add_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_remove_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	VelmorWidgets::set_tooltip (_add_button, _("Add a new group"));
	VelmorWidgets::set_tooltip (_remove_button, _("Remove the selected group"));
	_button_row.set_homogeneous (true);
	_button_row.pack_start (_add_button, true, true);
	_button_row.pack_start (_remove_button, true, true);

	_box.pack_start (_scroller, true, true);
	_box.pack_start (_button_row, false, false);

	_model->signal_row_changed ().connect (sigc::mem_fun (*this, &EditorRouteGroups::row_change));
	_model->signal_row_deleted ().connect (sigc::mem_fun (*this, &EditorRouteGroups::row_deleted));
	// Connected ahead of the view's own handler (the false), so returning true from
	// button_press_event stops the view from selecting a row or starting an edit.
	_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorRouteGroups::button_press_event), false);
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &EditorRouteGroups::run_new_group_dialog));
	_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &EditorRouteGroups::remove_selected));

	_box.show_all ();
}

EditorRouteGroups::~EditorRouteGroups ()
{
	// The groups belong to the session and can outlive this page, so their signals are cut before
	// the members go.
	_property_connections.drop_connections ();
}

// The base class sets _session first, as the connections and groups_changed both read it. With a
// null session nothing is connected and groups_changed just leaves the list empty.
void
EditorRouteGroups::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (_session) {
		_session->RouteGroupAdded.connect (_session_connections, ZELT::invalidator (_display), [this] (RouteGroup* g) { add (g); }, gui_loop ());
		_session->RouteGroupRemoved.connect (_session_connections, ZELT::invalidator (_display), [this] () { groups_changed (); }, gui_loop ());
		_session->RouteGroupsReordered.connect (_session_connections, ZELT::invalidator (_display), [this] () { groups_changed (); }, gui_loop ());
	}
	groups_changed ();
}

// Only the pointer's value is compared with the session's list, so a row whose group has been
// deleted gives null without the dead pointer being followed. A row with no group yet, or no
// session, gives null as well.
RouteGroup*
EditorRouteGroups::group_of (Gtk::TreeModel::Row const& row) const
{
	RouteGroup* g = row[_columns.row_group];
	if (!g || !_session) {
		return nullptr;
	}
	std::list<RouteGroup*> const& groups = _session->route_groups ();
	return std::find (groups.begin (), groups.end (), g) != groups.end () ? g : nullptr;
}

void
EditorRouteGroups::groups_changed ()
{
	// Clearing the model emits a deletion per row. Without this flag row_deleted would answer each
	// with a shortened order for the session's groups.
	ZELT::Unwinder<bool> rg (_rebuild_guard, true);
	// add () connects to every group again, so the old connections must go first; otherwise each
	// rebuild would make property_changed run once more per change.
	_property_connections.drop_connections ();
	_model->clear ();
	if (!_session) {
		return;
	}
	// The loop walks a copy of the list, so it does not depend on the session's own list staying
	// unchanged meanwhile.
	for (RouteGroup* g : std::list<RouteGroup*> (_session->route_groups ())) {
		add (g);
	}
}

// Writes everything but the name and the group pointer. Each assignment emits a row change, so
// callers hold _row_change_guard; otherwise row_change would send a half-filled row back to the
// group.
void
EditorRouteGroups::fill_row (Gtk::TreeModel::Row& row, RouteGroup* g)
{
	row[_columns.share_gain] = g->is_gain ();
	row[_columns.relative_gain] = g->is_relative ();
	row[_columns.share_mute] = g->is_mute ();
	row[_columns.share_solo] = g->is_solo ();
	row[_columns.share_rec] = g->is_recenable ();
	row[_columns.share_monitoring] = g->is_monitoring ();
	row[_columns.share_selection] = g->is_select ();
	row[_columns.share_active] = g->is_route_active ();
	row[_columns.enabled] = g->is_active ();
	// The row stores "visible", the group "hidden", so the value is turned round here and again in
	// row_change.
	row[_columns.visible] = !g->is_hidden ();
	Gdk::Color c;
	Zedor2ezu::set_color_from_rgba (c, RouteGroupColors::group_color (g));
	row[_columns.colour] = c;
}

void
EditorRouteGroups::add (RouteGroup* g)
{
	if (!g || !_session) {
		return;
	}
	{
		/* the group may have gone before its announcement arrived */
		std::list<RouteGroup*> const& groups = _session->route_groups ();
		if (std::find (groups.begin (), groups.end (), g) == groups.end ()) {
			return;
		}
	}
	// Held until the method returns, so neither the cells written here nor the name set below
	// reach row_change.
	ZELT::Unwinder<bool> cg (_row_change_guard, true);
	Gtk::TreeModel::Row row = *(_model->append ());
	fill_row (row, g);
	row[_columns.row_group] = g;
	bool focus = false;
	if (!g->name ().empty ()) {
		row[_columns.group_name] = g->name ();
	} else {
		// The placeholder is written to the row only; the group's own name stays empty until the
		// user enters one.
		row[_columns.group_name] = _("unnamed");
		focus = true;
	}
	g->PropertyChanged.connect (_property_connections, ZELT::invalidator (_display), [this, g] (ZELT::PropertyChange const&) { property_changed (g); },
	                            gui_loop ());
	// Column 1 is the name; the last argument opens its editor at once. This comes last, when the
	// row is complete and the group is already being followed.
	if (focus) {
		_display.set_cursor (_model->get_path (row), *_display.get_column (1), true);
	}
	mark_tabs_dirty ();
}

// Called through the event loop, so the group may have been removed since it changed; the lookup
// comes before anything is read from it. Which property changed is not looked at: the whole row is
// refreshed each time.
void
EditorRouteGroups::property_changed (RouteGroup* g)
{
	if (!_session) {
		return;
	}
	{
		std::list<RouteGroup*> const& groups = _session->route_groups ();
		if (std::find (groups.begin (), groups.end (), g) == groups.end ()) {
			return;
		}
	}
	{
		// The guard covers only the writing of the row and is released before the tracks are shown
		// or hidden.
		ZELT::Unwinder<bool> cg (_row_change_guard, true);
		for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
			Gtk::TreeModel::Row row = *i;
			if (row[_columns.row_group] == g) {
				row[_columns.group_name] = g->name ();
				fill_row (row, g);
				break;
			}
		}
	}
	/* the group's tracks are shown or hidden with it */
	TrackViewList const rows (_editor.get_track_views ());
	// The list of track views is a copy, so hiding or showing a track cannot upset the loop. Rows
	// that are no route rows, or whose route is in another group or none, are passed over.
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->route () || rtv->route ()->route_group () != g) {
			continue;
		}
		if (g->is_hidden ()) {
			_editor.hide_track_in_display (tv, false);
		} else {
			_editor.show_track_in_display (tv, false);
		}
	}
	mark_tabs_dirty ();
}

// Answers a row written by anything other than add () and property_changed, which hold the guard.
// The whole row is sent to the group, not just the changed cell, so every column must hold a valid
// value by then.
void
EditorRouteGroups::row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i)
{
	if (_row_change_guard || !i) {
		return;
	}
	Gtk::TreeModel::Row row = *i;
	RouteGroup* g = group_of (row);
	if (!g) {
		return;
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string (row[_columns.group_name]));
	plist.add (Properties::group_gain, (bool) row[_columns.share_gain]);
	plist.add (Properties::group_relative, (bool) row[_columns.relative_gain]);
	plist.add (Properties::group_mute, (bool) row[_columns.share_mute]);
	plist.add (Properties::group_solo, (bool) row[_columns.share_solo]);
	plist.add (Properties::group_recenable, (bool) row[_columns.share_rec]);
	plist.add (Properties::group_monitoring, (bool) row[_columns.share_monitoring]);
	plist.add (Properties::group_select, (bool) row[_columns.share_selection]);
	plist.add (Properties::group_route_active, (bool) row[_columns.share_active]);
	plist.add (Properties::active, (bool) row[_columns.enabled]);
	plist.add (Properties::hidden, !(bool) row[_columns.visible]);
	// The properties go over in a single call; the colour is not among them and is set separately.
	g->apply_changes (plist);
	RouteGroupColors::set_group_color (g, Zedor2ezu::gdk_color_to_rgba (row[_columns.colour]));
}

// The rows left, read from top to bottom, become the session's group order. With rows A, B, C and
// B deleted, the session is given A, C. Rebuilding, clearing and session teardown are kept out, as
// they say nothing about the order the user wants.
void
EditorRouteGroups::row_deleted (Gtk::TreeModel::Path const&)
{
	if (_rebuild_guard || !_session || _session->deletion_in_progress ()) {
		return;
	}
	std::list<RouteGroup*> groups;
	for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
		if (RouteGroup* g = group_of (*i)) {
			groups.push_back (g);
		}
	}
	_session->reorder_route_groups (groups);
}

void
EditorRouteGroups::name_edit (std::string const& path, std::string const& new_text)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	RouteGroup* g = group_of (*i);
	// An unchanged name ends here, so opening and closing the editor does not send a change round.
	if (!g || g->name () == new_text) {
		return;
	}
	/* the row follows through the group's name change */
	g->set_name (new_text);
}

bool
EditorRouteGroups::button_press_event (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = nullptr;
	int cellx, celly;
	// When no row is hit, path, column and the cell offsets are not used; i stays invalid and g
	// null.
	const bool on_row = _display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cellx, celly);
	Gtk::TreeModel::iterator i;
	RouteGroup* g = nullptr;
	if (on_row) {
		i = _model->get_iter (path);
		if (i) {
			g = group_of (*i);
		}
	}

	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (EditorGroupTabs* tabs = _editor.group_tabs ()) {
			// Off the rows g is null, and the menu is asked for without a group.
			if (Gtk::Menu* m = tabs->get_menu (g, false)) {
				m->popup (1, ev->time);
			}
		}
		return true;
	}

	// A click on the empty area below the rows drops the selection, which the view would otherwise
	// keep.
	if (!on_row || !i) {
		_display.get_selection ()->unselect_all ();
		_display.grab_focus ();
		return true;
	}

	// Recovers the number the constructor stored on the column; -1 matches none of the cases
	// below.
	const int colnum = column ? (int) GPOINTER_TO_UINT (column->get_data ("colnum")) : -1;
	if (colnum == 0) {
		if (!g) {
			return true;
		}
		Gdk::Color const c = (*i)[_columns.colour];
		Gtk::ColorSelectionDialog& d = colour_dialog ();
		// Both colours start as the row's, so the dialog compares a new choice with the present
		// one. It is hidden, not destroyed, afterwards, and any answer other than accept leaves
		// the colour alone.
		d.get_colorsel ()->set_previous_color (c);
		d.get_colorsel ()->set_current_color (c);
		const int r = d.run ();
		d.hide ();
		if (r == Gtk::RESPONSE_ACCEPT && group_of (*i) == g) {
			RouteGroupColors::set_group_color (g, Zedor2ezu::gdk_color_to_rgba (d.get_colorsel ()->get_current_color ()));
		}
		return true;
	}
	if (colnum == 1) {
		/* the edit gesture is ours; a plain click lets the view select
		 * the row and open its name */
		return g && Zedor2ezu::Keyboard::is_edit_event (ev);
	}
	// The upper bound follows the table: ten entries from column 2 accept 2 to 11. Column 4, for
	// example, is entry 2, the shared gain.
	if (colnum >= first_check_column && colnum < first_check_column + (int) (sizeof (check_columns) / sizeof (check_columns[0]))) {
		if (g) {
			CheckColumn const& c = check_columns[colnum - first_check_column];
			// Only the group is changed here; the box redraws when property_changed writes the new
			// value into the row.
			c.flip (*g, (*i)[_columns.*(c.column)], this);
		}
		return true;
	}
	return false;
}

void
EditorRouteGroups::run_new_group_dialog ()
{
	if (EditorGroupTabs* tabs = _editor.group_tabs ()) {
		tabs->run_new_group_dialog (nullptr, false);
	}
}

void
EditorRouteGroups::button_clicked ()
{
	run_new_group_dialog ();
}

// The selection mode allows one row at most, so the first path is the only one. Nothing happens
// without a selection or while the session is being torn down.
void
EditorRouteGroups::remove_selected ()
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	std::vector<Gtk::TreeModel::Path> rows = _display.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
	if (!i) {
		return;
	}
	if (RouteGroup* g = group_of (*i)) {
		/* the rows are made again when the session says it has gone */
		_session->remove_route_group (g);
	}
}

// Empties the list without touching the groups: the flag keeps row_deleted quiet, and the view is
// detached so that it does not follow every deletion. The same model is attached again, so its
// signal connections stay valid.
void
EditorRouteGroups::clear ()
{
	ZELT::Unwinder<bool> rg (_rebuild_guard, true);
	_display.unset_model ();
	_model->clear ();
	_display.set_model (_model);
}

// The editor may have no group tabs, in which case there is nothing to redraw.
void
EditorRouteGroups::mark_tabs_dirty ()
{
	if (EditorGroupTabs* tabs = _editor.group_tabs ()) {
		tabs->set_dirty ();
	}
}
