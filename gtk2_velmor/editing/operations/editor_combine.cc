/* Combining the selected regions of each track into one compound region and
 * splitting compound regions into their parts again (one undo step each),
 * and copying the media the session uses from outside into its folder. */

#include <algorithm>

#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "zelt/stateful_diff_command.h"

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "windows/velmor_dialog.h"

#include "editing/editor/editor.h"
#include "editing/context/lazy_command.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using ZELT::string_compose;

/* ---- one row */

namespace {

/* the regions of the row's selected views, in the view's order */
VELMOR::RegionList
selected_regions_of (StreamView* view)
{
	VELMOR::RegionList rl;
	if (!view) {
		return rl;
	}
	for (RegionView* rv : view->region_views ()) {
		if (rv->selected ()) {
			rl.push_back (rv->region ());
		}
	}
	return rl;
}

} // namespace

RegionView*
RouteTimeAxisView::combine_regions ()
{
	std::shared_ptr<VELMOR::Track> tr = track ();
	if (!_view || !tr || !_session) {
		return 0;
	}
	VELMOR::RegionList rl = selected_regions_of (_view);
	if (rl.size () < 2) {
		return 0;
	}
	std::shared_ptr<VELMOR::Playlist> pl = tr->playlist ();
	if (!pl) {
		return 0;
	}
	pl->clear_changes ();
	std::shared_ptr<VELMOR::Region> compound = pl->combine (rl, tr);
	_session->add_command (new ZELT::StatefulDiffCommand (pl));
	if (!compound) {
		return 0;
	}
	RegionView* rv = _view->find_view (compound);
	if (!rv) {
		/* the view comes with the playlist's announcement: selected then */
		std::weak_ptr<VELMOR::Region> wc (compound);
		auto conn = std::make_shared<sigc::connection> ();
		*conn = _view->RegionViewAdded.connect ([this, wc, conn] (RegionView* added) {
			std::shared_ptr<VELMOR::Region> c = wc.lock ();
			if (!c) {
				conn->disconnect ();
				return;
			}
			if (added->region () == c) {
				conn->disconnect ();
				TimeAxisView::editor ().get_selection ().add (added);
			}
		});
	}
	return rv;
}

void
RouteTimeAxisView::uncombine_regions (LazyCommand& cmd)
{
	std::shared_ptr<VELMOR::Track> tr = track ();
	if (!_view || !tr || !is_audio_track () || !_session) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = tr->playlist ();
	if (!pl) {
		return;
	}
	VELMOR::RegionList rl = selected_regions_of (_view);
	pl->clear_changes ();
	for (std::shared_ptr<VELMOR::Region> const& r : rl) {
		pl->uncombine (r);
	}
	/* a selection without compounds leaves the playlist as it was */
	ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (pl);
	if (c->empty ()) {
		delete c;
		return;
	}
	cmd.add (c);
}

/* ---- the editor's commands */

namespace {

/* the distinct track rows of the selected region views, in selection order */
std::vector<RouteTimeAxisView*>
rows_of_selected_regions (RegionSelection const& rs)
{
	std::vector<RouteTimeAxisView*> rows;
	for (RegionView* rv : rs) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		if (rtv && std::find (rows.begin (), rows.end (), rtv) == rows.end ()) {
			rows.push_back (rtv);
		}
	}
	return rows;
}

} // namespace

void
Editor::combine_regions ()
{
	if (!_session || selection->regions.empty ()) {
		return;
	}
	std::vector<RouteTimeAxisView*> rows = rows_of_selected_regions (selection->regions);
	begin_reversible_command (_("combine regions"));
	std::vector<RegionView*> made;
	for (RouteTimeAxisView* rtv : rows) {
		if (RegionView* rv = rtv->combine_regions ()) {
			made.push_back (rv);
		}
	}
	selection->clear_regions ();
	if (!made.empty ()) {
		selection->set (made);
	}
	commit_reversible_command ();
}

void
Editor::uncombine_regions ()
{
	if (!_session || selection->regions.empty ()) {
		return;
	}
	std::vector<RouteTimeAxisView*> rows = rows_of_selected_regions (selection->regions);
	LazyCommand cmd (_session, _("uncombine regions"));
	for (RouteTimeAxisView* rtv : rows) {
		rtv->uncombine_regions (cmd);
	}
}

/* ---- muting */

void
Editor::toggle_region_mute ()
{
	/* not while the toggle follows the selection */
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	if (_updating_region_toggles || !_session || rs.empty ()) {
		return;
	}
	std::vector<RegionView*> views (rs.begin (), rs.end ());
	begin_reversible_command (views.size () == 1 ? _("mute region") : _("mute regions"));
	for (RegionView* rv : views) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		r->clear_changes ();
		r->set_muted (!r->muted ());
		add_command (new ZELT::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

/* ---- media from outside into the session folder */

void
Editor::bring_all_sources_into_session ()
{
	if (!_session) {
		return;
	}
	Gtk::Label msg;
	_bring_in_label = &msg;
	VelmorDialog w (_("Moving embedded files into session folder"), false, false);
	w.get_vbox ()->pack_start (msg);
	w.present ();

	/* no redraws of meters and clocks in between */
	Timers::TimerSuspender t;
	if (Zedor2ezu::UI::instance ()) {
		Zedor2ezu::UI::instance ()->flush_pending (3.0);
	}
	_session->bring_all_sources_into_session (
	    [this, &msg] (uint32_t n, uint32_t total, std::string name) { bring_in_callback (&msg, n, total, name); });
	/* what is still queued names the label that goes now */
	if (Zedor2ezu::UI::instance ()) {
		Zedor2ezu::UI::instance ()->flush_pending (1.0);
	}
	_bring_in_label = 0;
}

void
Editor::bring_in_callback (Gtk::Label* label, uint32_t n, uint32_t total, std::string name)
{
	Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
	if (!ui) {
		update_bring_in_message (label, n, total, name);
		return;
	}
	ui->call_slot (ZELT::invalidator (*this), [this, label, n, total, name] () {
		/* not once the dialog and its label are gone */
		if (label == _bring_in_label) {
			update_bring_in_message (label, n, total, name);
		}
	});
}

void
Editor::update_bring_in_message (Gtk::Label* label, uint32_t n, uint32_t total, std::string name)
{
	Timers::TimerSuspender t;
	label->set_text (string_compose ("Copying %1, %2 of %3", name, n, total));
	_bring_in_messages.push_back (label->get_text ());
	if (Zedor2ezu::UI::instance ()) {
		Zedor2ezu::UI::instance ()->flush_pending (1.0);
	}
}

/* ---- the actions */

void
Editor::register_combine_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	reg_sens (r, "combine-regions", _("Combine"), sigc::mem_fun (*this, &Editor::combine_regions));
	reg_sens (r, "uncombine-regions", _("Uncombine"), sigc::mem_fun (*this, &Editor::uncombine_regions));
	/* copies files into the session folder: not for a session that cannot be written */
	ActionManager::write_sensitive_actions.push_back (
	        reg_sens (_editor_actions, "bring-into-session", _("Bring all media into session folder"), sigc::mem_fun (*this, &Editor::bring_all_sources_into_session)));
}
