#pragma once

/* The "Regions" page of the editor's side pane: the session's regions, in
 * step with the timeline's region selection both ways, a middle click
 * auditioning a region, the region menu, and the removal of unused regions
 * once confirmed. GUI thread only. */

#include <memory>

#include <sigc++/slot.h>

#include "editing/editor/editor_component.h"
#include "editing/lists/region_list_base.h"

class RegionSelection;

/* Made by the editor with its side pane and deleted with the editor. */
class EditorRegions : public EditorComponent, public RegionListBase
{
public:
	explicit EditorRegions (Editor&);
	~EditorRegions () override {}

	void init ();

	void selection_changed ();
	/* selects the rows of the regions the views show; rows already
	 * selected stay, regions without a row are passed over */
	void set_selected (RegionSelection&);
	/* the selection handler, which the editor blocks while it updates the list */
	sigc::connection& change_connection () { return _change_connection; }

	bool button_press (GdkEventButton*) override;
	void show_context_menu (int button, int time);
	void selection_mapover (sigc::slot<void, std::shared_ptr<VELMOR::Region>>);
	void regions_changed (std::shared_ptr<VELMOR::RegionList>, ZELT::PropertyChange const&) override;

	/* asks "Remove unused regions", then has the session forget them */
	void remove_unused_regions ();
	/* the same with the answer given (1: remove) */
	void remove_unused_regions (int choice);

private:
	void filled () override;
};
