#pragma once

/* An automation line drawn inside a region view, in the region's own time
 * (0 at the region's start) and as long as the region: one parameter of a
 * region effect, or any list that belongs to the region. Once an edit of
 * the line is done the effect parameter plays its automation back, so
 * that the edit is heard at once. */

#include <memory>
#include <string>

#include "zelt/signals.h"

#include "editing/automation/automation_line.h"

class RegionView;

namespace VELMOR {
class AutomationControl;
class AutomationList;
}

/* Owned by its region view (an audio view shows one line at a time); the
 * gain envelope's line derives from it. */
class RegionFxLine : public EditorAutomationLine
{
public:
	RegionFxLine (std::string const& name, RegionView&, VelmorCanvas::Container& parent, std::shared_ptr<VELMOR::AutomationList>,
	              VELMOR::ParameterDescriptor const&);
	RegionFxLine (std::string const& name, RegionView&, VelmorCanvas::Container& parent, std::shared_ptr<VELMOR::AutomationControl>);
	~RegionFxLine () override;

	RegionView& region_view () const { return _rv; }
	/* the effect parameter's control: empty for a bare list, or once the
	 * effect is gone */
	std::shared_ptr<VELMOR::AutomationControl> fx_control () const { return _fx_control.lock (); }

	/* the region's position: the list's times count from there */
	Temporal::timepos_t get_origin () const override;

	void end_drag (bool with_push) override;
	void end_draw_merge () override;
	/* the edit is heard: the effect parameter plays its automation */
	virtual void enable_automation ();

protected:
	bool value_without_points (double&) const override;

private:
	void init ();
	void region_changed (ZELT::PropertyChange const&);

	RegionView& _rv;
	std::weak_ptr<VELMOR::AutomationControl> _fx_control;
	ZELT::ScopedConnection _region_connection;
};
