/*
 * Builds the region list's columns and carries selection, clicks and the removal of unused regions
 * between the list, the editor and the session. A change of the selected rows runs through
 * selection_changed into the editor's region selection, and set_selected marks rows for an editor
 * selection. Both directions share _change_connection, which has to be blocked wherever one side's
 * update must not be answered by the other. Rows may not exist until the page is first shown, so
 * the selection is applied again once they are filled in.
 */
#include "editing/lists/editor_regions.h"

#include <gtkmm/menu.h>

#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"

using namespace VELMOR;

EditorRegions::EditorRegions (Editor& e)
	: EditorComponent (e)
{
	init ();
	// The connection is kept because selection_changed blocks it around its own updates, and the
	// editor can do the same through change_connection.
	_change_connection = _display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &EditorRegions::selection_changed));
	freeze_between (_editor.BulkEditBegin, _editor.BulkEditEnd);
	/* a large session opens without rows for a list nobody sees yet:
	 * they are made as the page first shows (before its view maps) */
	set_fill_when_shown (true);
	_scroller.signal_map ().connect ([this] () { fill (); }, false);
}

void
EditorRegions::filled ()
{
	/* the rows made late show the editor's selection as if they had been
	 * there (the fill keeps the list's answer to it blocked) */
	set_selected (_editor.get_selection ().regions);
}

void
EditorRegions::init ()
{
	// One width, measured on an eleven-character sample, serves both the start and the length
	// column.
	const int w = text_width ("000|000|000");

	add_name_column ();

	Gtk::TreeViewColumn* tvc = append_text_sized_col (_columns.channels, "Chans    ");
	setup_col (tvc, 1, Gtk::ALIGN_LEFT, _("# Ch"), _("# Channels in the region"), false);

	tvc = append_text_sized_col (_columns.regionfx, "Region Fx");
	setup_col (tvc, 2, Gtk::ALIGN_LEFT, _("# Fx"), _("# Region effects"), false);

	add_tag_column ();

	tvc = add_fixed_column (_columns.start, w);
	setup_col (tvc, 4, Gtk::ALIGN_RIGHT, _("Start"), _("Position of start of region"), false);

	tvc = add_fixed_column (_columns.length, w);
	setup_col (tvc, 5, Gtk::ALIGN_RIGHT, _("Length"), _("Length of the region"), false);

	tvc = add_fixed_column (_columns.locked, 24);
	setup_col (tvc, -1, Gtk::ALIGN_CENTER, S_("Lock|L"), _("Region position locked?"), false);
	setup_toggle (tvc, sigc::mem_fun (*this, &RegionListBase::locked_changed));

	tvc = add_fixed_column (_columns.muted, 24);
	setup_col (tvc, -1, Gtk::ALIGN_CENTER, S_("Mute|M"), _("Region muted?"), false);
	setup_toggle (tvc, sigc::mem_fun (*this, &RegionListBase::muted_changed));

	tvc = add_fixed_column (_columns.opaque, 24);
	setup_col (tvc, -1, Gtk::ALIGN_CENTER, S_("Opaque|O"), _("Region opaque (blocks regions below it from being heard)?"), false);
	setup_toggle (tvc, sigc::mem_fun (*this, &RegionListBase::opaque_changed));
}

void
EditorRegions::selection_changed ()
{
	// The flag is down from before the clear until the last region is added. selected_regions ()
	// is read only after clear_regions (), so the rows must still be selected at that point.
	_editor.region_list_follows_selection = false;
	_editor.get_selection ().clear_regions ();
	for (std::shared_ptr<Region> const& r : selected_regions ()) {
		// Adding a region to the editor's selection may touch the rows again. Unblocked, that
		// would re-enter this method and clear the selection being built.
		_change_connection.block (true);
		_editor.set_selected_regionview_from_region_list (r, SelectionAdd);
		_change_connection.block (false);
	}
	_editor.region_list_follows_selection = true;
}

void
EditorRegions::set_selected (RegionSelection& regions)
{
	if (unfilled () || !_display.get_model ()) {
		return; /* (the fill selects them) */
	}
	for (RegionView* rv : regions) {
		// Two views of one region find the same row; selecting it a second time changes nothing.
		auto i = region_row_map.find (rv->region ());
		if (i != region_row_map.end ()) {
			_display.get_selection ()->select (i->second);
		}
	}
}

// Returning true keeps the click from the view; false leaves it to the view's own row handling.
// The region stays null when the click hits no row, yet the context menu opens there too.
bool
EditorRegions::button_press (GdkEventButton* ev)
{
	std::shared_ptr<Region> region;
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	int cx = 0, cy = 0;
	if (_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		Gtk::TreeModel::iterator i = _model->get_iter (path);
		if (i) {
			region = (*i)[_columns.region];
		}
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		show_context_menu (ev->button, ev->time);
		return true;
	}
	if (region && Zedor2ezu::Keyboard::is_button2_event (ev)) {
		// A middle click with exactly the primary modifier held is swallowed without auditioning.
		if (!Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			_editor.consider_auditioning (region);
		}
		return true;
	}
	return false;
}

void
EditorRegions::show_context_menu (int button, int time)
{
	// A missing widget, or one that is no menu, gives null here and nothing pops up.
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget (X_("/PopupRegionMenu")));
	if (menu) {
		menu->popup (button, time);
	}
}

void
EditorRegions::selection_mapover (sigc::slot<void, std::shared_ptr<Region>> sl)
{
	if (!_session) {
		return;
	}
	for (std::shared_ptr<Region> const& r : selected_regions ()) {
		sl (r);
	}
}

void
EditorRegions::regions_changed (std::shared_ptr<RegionList> rl, ZELT::PropertyChange const& what)
{
	// A new length or sync position moves the points the editor caches as region boundaries, so
	// the cache is marked stale before the rows are updated.
	if (what.contains (Properties::length) || what.contains (Properties::sync_position)) {
		_editor.mark_region_boundary_cache_dirty ();
	}
	RegionListBase::regions_changed (rl, what);
}

void
EditorRegions::remove_unused_regions ()
{
	if (!_session) {
		return;
	}
	// The order fixes the answer's number: "No" is 0 and "Yes" is 1, the only value the overload
	// below acts on.
	std::vector<std::string> choices;
	choices.push_back (_("No, do nothing."));
	choices.push_back (_("Yes, remove."));
	VelmorWidgets::Choice prompter (_("Remove unused regions"), _("Do you really want to remove unused regions?\n(This is destructive and cannot be undone)"),
	                                choices, true);
	const int r = prompter.run ();
	prompter.hide ();
	remove_unused_regions (r);
}

void
EditorRegions::remove_unused_regions (int choice)
{
	if (!_session || choice != 1) {
		return;
	}
	// Redisplay is held across the whole clean-up, so the list is not redrawn for each region that
	// goes. The early return comes before this, which keeps suspend and resume paired.
	suspend_redisplay ();
	_session->cleanup_regions ();
	resume_redisplay ();
}
