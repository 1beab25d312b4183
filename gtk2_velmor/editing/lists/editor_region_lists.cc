/* The editor's region and source lists in its side pane: making the two
 * pages, the region selection they follow and drive, auditioning from the
 * region list, and the clean-up of unused regions, which the region list
 * asks about. */

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "zedor2ezu/bindings.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_sources.h"

void
Editor::build_region_lists ()
{
	_sources = new EditorSources (*this);
	add_notebook_page (_("Sources"), _("Sources"), _sources->widget ());
	_regions = new EditorRegions (*this);
	add_notebook_page (_("Regions"), _("Regions"), _regions->widget ());
	/* the commands on "the selected source" ask the sources page */
	source_list_single_selection = [this] () { return _sources ? _sources->get_single_selection () : std::shared_ptr<VELMOR::Region> (); };
}

void
Editor::register_region_list_actions ()
{
	/* the region list page may not exist yet: both commands look it up when run */
	Glib::RefPtr<Gtk::ActionGroup> rl = ActionManager::create_action_group (own_bindings, X_("RegionList"));
	Glib::RefPtr<Gtk::Action> audition = ActionManager::register_action (rl, X_("rlAudition"), _("Audition"), sigc::mem_fun (*this, &Editor::audition_region_from_region_list));
	ActionManager::region_list_selection_sensitive_actions.push_back (audition);
	ActionManager::register_action (rl, X_("removeUnusedRegions"), _("Remove Unused"), [this] () {
		if (_regions) {
			_regions->remove_unused_regions ();
		}
	});
}

void
Editor::consider_auditioning (std::shared_ptr<VELMOR::Region> region)
{
	if (!_session) {
		return;
	}
	if (!std::dynamic_pointer_cast<VELMOR::AudioRegion> (region)) {
		_session->cancel_audition ();
		return;
	}
	if (_session->is_auditioning ()) {
		_session->cancel_audition ();
		if (region == _auditioned_region) {
			/* asking again for the one playing stops it */
			_auditioned_region.reset ();
			return;
		}
	}
	_session->audition_region (region);
	_auditioned_region = region;
}

void
Editor::audition_region_from_region_list ()
{
	if (_regions) {
		_regions->selection_mapover ([this] (std::shared_ptr<VELMOR::Region> r) { consider_auditioning (r); });
	}
}

void
Editor::cleanup_regions ()
{
	if (_regions) {
		_regions->remove_unused_regions ();
	}
}

void
Editor::prepare_for_cleanup ()
{
	/* the lists are rebuilt once the clean-up is over, not per source */
	if (_regions) {
		_regions->suspend_redisplay ();
	}
	if (_sources) {
		_sources->suspend_redisplay ();
	}
}

void
Editor::finish_cleanup ()
{
	if (_regions) {
		_regions->resume_redisplay ();
	}
	if (_sources) {
		_sources->resume_redisplay ();
	}
}
