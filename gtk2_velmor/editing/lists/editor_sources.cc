/*
 * Fills the columns of the source list and turns user actions on its rows into work for the editor
 * and the session. Picking a row goes through selection_changed to select_regions_using, which
 * selects the matching regions on the timeline; removal builds the same kind of selection and then
 * removes what it holds, so both replace the user's region selection. A drop takes two steps: the
 * drop handler asks for the data, and drag_data_received acts on it and ends the drag.
 * _change_connection is blocked while regions are being selected, so that a row change during that
 * step does not re-enter selection_changed.
 */
#include "editing/lists/editor_sources.h"

#include <set>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/menu.h>

#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"

using namespace VELMOR;

namespace {

/* the set of sources a removal collects: each once, by id, a source that
 * went away first */
struct ById {
	// Both pointers are locked before an id is read, so neither source can go in the middle of a
	// comparison. Two expired pointers count as equal, since returning true both ways round would
	// break the strict ordering std::set needs.
	bool operator() (std::weak_ptr<Source> const& a, std::weak_ptr<Source> const& b) const
	{
		std::shared_ptr<Source> sa = a.lock (), sb = b.lock ();
		if (!sa || !sb) {
			return !sa && sb;
		}
		return sa->id () < sb->id ();
	}
};

} // namespace

EditorSources::EditorSources (Editor& e)
	: EditorComponent (e)
{
	init ();

	std::list<Gtk::TargetEntry> drop;
	drop.push_back (Gtk::TargetEntry ("text/plain", Gtk::TargetFlags (0), 0));
	drop.push_back (Gtk::TargetEntry ("text/uri-list", Gtk::TargetFlags (0), 0));
	drop.push_back (Gtk::TargetEntry ("application/x-rootwin-drop", Gtk::TargetFlags (0), 0));
	_display.add_drop_targets (drop);
	/* the drop is finished here, never asking the source to delete what
	 * it gave (a file manager's move would lose the file) */
	_display.drag_dest_set (std::vector<Gtk::TargetEntry> (drop.begin (), drop.end ()), Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_HIGHLIGHT,
	                        Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
	// Connected ahead of the default handler. Without DEST_DEFAULT_DROP GTK neither fetches the
	// data nor finishes the drag, so both are done by hand: returning true promises a later
	// drag_finish, returning false refuses a drop with no matching target.
	_display.signal_drag_drop ().connect (
	        [this] (Glib::RefPtr<Gdk::DragContext> const& context, int, int, guint time) {
		        const Glib::ustring target = _display.drag_dest_find_target (context);
		        if (target.empty ()) {
			        return false;
		        }
		        _display.drag_get_data (context, target, time);
		        return true;
	        },
	        false);
	_display.signal_drag_data_received ().connect (sigc::mem_fun (*this, &EditorSources::drag_data_received), true);

	_change_connection = _display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &EditorSources::selection_changed));

	freeze_between (_editor.BulkEditBegin, _editor.BulkEditEnd);
}

void
EditorSources::init ()
{
	const int w1 = text_width ("000|000|000");
	const int w2 = text_width ("2018-10-14 12:12:30");

	add_name_column ();

	Gtk::TreeViewColumn* tvc = append_text_sized_col (_columns.channels, "Chans    ");
	setup_col (tvc, 1, Gtk::ALIGN_LEFT, _("# Ch"), _("# Channels in the region"), false);

	tvc = add_fixed_column (_columns.captured_for, w2);
	setup_col (tvc, 17, Gtk::ALIGN_LEFT, _("Captured For"), _("Original Track this was recorded on"), false);

	tvc = append_text_sized_col (_columns.xruns, "1234567890");
	setup_col (tvc, 21, Gtk::ALIGN_RIGHT, _("# Xruns"), _("Number of dropouts that occurred during recording"), false);

	add_tag_column ();

	tvc = add_fixed_column (_columns.take_id, w2);
	setup_col (tvc, 18, Gtk::ALIGN_LEFT, _("Take ID"), _("Take ID"), false);

	tvc = add_fixed_column (_columns.natural_pos, w1);
	setup_col (tvc, 20, Gtk::ALIGN_RIGHT, _("Orig Pos"), _("Original Position of the file on timeline, when it was recorded"), false);

	tvc = add_fixed_column (_columns.path, w1);
	setup_col (tvc, 13, Gtk::ALIGN_LEFT, _("Path"), _("Path (folder) of the file location"), false);
	tvc->set_expand (true);

	// These numbers are positions in the view, so a column added or moved above changes which
	// columns they make resizable.
	_display.get_column (0)->set_resizable (true);
	_display.get_column (5)->set_resizable (true);
}

void
EditorSources::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, Gtk::SelectionData const& data, guint info,
                                   guint time)
{
	if (data.get_target () == "GTK_TREE_MODEL_ROW") {
		/* a row moved inside a list: the view deals with it */
		if (_editor.drags ()) {
			_editor.drags ()->abort ();
		}
		return;
	}
	std::vector<std::string> paths;
	if (!_session || !VELMOR_UI_UTILS::convert_drop_to_paths (paths, data) || paths.empty ()) {
		// A failed drop still has to be finished, or the drag source would go on waiting for its
		// end.
		context->drag_finish (false, false, time);
		return;
	}
	Temporal::timepos_t pos;
	const Gdk::DragAction offered = context->get_actions () & (Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
	// Copying is chosen only when copy is the sole action offered, or when the preference demands
	// it. A source offering copy and move gives a mask that differs from ACTION_COPY, so its files
	// are embedded where they are.
	if (offered == Gdk::ACTION_COPY || UIConfiguration::instance ().get_only_copy_imported_files ()) {
		_editor.do_import (paths, Editing::ImportDistinctFiles, Editing::ImportAsRegion, VELMOR::SrcQuality (0), VELMOR::MidiTrackNameSource (2),
		                   VELMOR::MidiTempoMapDisposition (0), pos);
	} else {
		_editor.do_embed (paths, Editing::ImportDistinctFiles, Editing::ImportAsRegion, false, pos);
	}
	context->drag_finish (true, false, time);
}

void
EditorSources::selection_changed ()
{
	_editor.get_selection ().clear_regions ();
	for (std::shared_ptr<Region> const& r : selected_regions ()) {
		// Only the first source of each region counts here, while removal goes through all of
		// them.
		if (r->source (0)) {
			select_regions_using (r->source (0));
		}
	}
}

void
EditorSources::select_regions_using (std::shared_ptr<Source> const& s)
{
	std::set<std::shared_ptr<Region>> users;
	RegionFactory::get_regions_using_source (s, users);
	// The block must be lifted again after the loop, or later row picks would no longer reach the
	// timeline.
	_change_connection.block (true);
	for (std::shared_ptr<Region> const& u : users) {
		_editor.set_selected_regionview_from_region_list (u, SelectionAdd);
	}
	_change_connection.block (false);
}

void
EditorSources::show_context_menu (int button, int time)
{
	Gtk::Menu* menu = VELMOR_UI_UTILS::shared_popup_menu ();
	menu->items ().push_back (Gtk::Menu_Helpers::MenuElem (_("Remove the selected Sources"), [this] () { remove_selected_sources (); }));
	menu->popup (button, time);
}

void
EditorSources::remove_selected_sources ()
{
	std::vector<std::string> choices;
	choices.push_back (_("No, do nothing."));
	choices.push_back (_("Only remove the Regions that use these Sources."));
	choices.push_back (_("Yes, remove the Regions and Sources (cannot be undone!)"));
	VelmorWidgets::Choice prompter (_("Remove selected Sources"),
	                                _("Do you want to remove the selected Sources?\nThis operation cannot be undone.\nThe source files will not "
	                                  "actually be deleted until you execute Session -> Cleanup."),
	                                choices, true);
	// run() returns only once the dialog is answered, and the rows are read after that, in the
	// overload taking the choice.
	const int r = prompter.run ();
	prompter.hide ();
	remove_selected_sources (r);
}

void
EditorSources::remove_selected_sources (int choice)
{
	// Zero is the first choice, No, and negative values are GTK responses such as a closed dialog;
	// 1 removes the regions only, 2 the sources too.
	if (choice <= 0) {
		return;
	}
	/* the rows go as their sources do: collect the regions first */
	const std::vector<std::shared_ptr<Region>> picked = selected_regions ();
	if (picked.empty ()) {
		return;
	}
	std::set<std::weak_ptr<Source>, ById> sources;
	// remove_regions below works from the timeline selection, so whatever was selected before must
	// be dropped here or it would be removed too.
	_editor.get_selection ().clear_regions ();
	for (std::shared_ptr<Region> const& r : picked) {
		for (std::shared_ptr<Source> const& s : r->sources ()) {
			select_regions_using (s);
			sources.insert (s);
		}
	}
	_editor.remove_regions (_editor.get_regions_from_selection_and_entered (), false, false);
	if (choice == 2 && _session) {
		for (std::weak_ptr<Source> const& w : sources) {
			_session->remove_source (w, true);
		}
	}
}

void
EditorSources::recover_selected_sources ()
{
	const std::vector<std::shared_ptr<Region>> sel = selected_regions ();
	std::list<std::shared_ptr<Region>> to_recover (sel.begin (), sel.end ());
	_editor.recover_regions (to_recover);
}

bool
EditorSources::key_press (GdkEventKey* ev)
{
	if (ev->keyval == GDK_BackSpace) {
		remove_selected_sources ();
		return true;
	}
	return RegionListBase::key_press (ev);
}

bool
EditorSources::button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		show_context_menu (ev->button, ev->time);
		return true;
	}
	return false;
}
