#pragma once

/* One MIDI region in a controller lane of its track: the region's own list
 * for the lane's parameter drawn as a line over the region's extent. A
 * click of the draw tool (or a drawn line) adds points to it, each edit one
 * undo step; the line follows moves, trims and tempo changes of the
 * region. */

#include <memory>

#include "noktal/parameter.h"
#include "zelt/signals.h"

#include "editing/drags/line_merger.h"
#include "editing/regions/region_view.h"

namespace VELMOR {
class AutomationList;
class MidiRegion;
}

class AutomationTimeAxisView;
class EditorAutomationLine;

/* Made and owned by its lane's stream view, one per region of the playlist. */
class AutomationRegionView : public RegionView, public LineMerger
{
public:
	AutomationRegionView (VelmorCanvas::Container* parent, AutomationTimeAxisView& lane, std::shared_ptr<VELMOR::Region>,
	                      Noktal::Parameter const&, std::shared_ptr<VELMOR::AutomationList>, double samples_per_pixel, uint32_t basic_color);
	~AutomationRegionView () override;

	void init () override;

	/* Makes the line over `list` (replacing any earlier one). */
	void create_line (std::shared_ptr<VELMOR::AutomationList>);
	std::shared_ptr<EditorAutomationLine> line () const { return _line; }
	Noktal::Parameter const& parameter () const { return _param; }
	AutomationTimeAxisView& lane () const;

	/* A point where a button event happened, and a point at a session
	 * position with the value at `y` (pixels down from the view's top);
	 * false when the list refused it. */
	bool add_automation_event (GdkEvent const*);
	bool add_automation_event (Temporal::timepos_t const& when, double y, bool with_guard_points);
	/* Pastes `list` at the (snapped) position; false (and nothing for the
	 * history) while the transport rolls with the list being written, or
	 * when `list` brings no points. The caller opens the undo step. */
	bool paste (Temporal::timepos_t const& pos, unsigned paste_count, float times, std::shared_ptr<const VELMOR::AutomationList>);

	void set_height (double) override;
	bool set_position (Temporal::timepos_t const&, void* src, double* delta = 0) override;
	void reset_width_dependent_items (double pixel_width) override;
	void tempo_map_changed () override;
	void entered ();
	void exited ();
	void set_selected (bool) override;
	uint32_t get_fill_color () const override;

	/* a session position as a position in the region's source (beats) */
	Temporal::timepos_t drawn_time_filter (Temporal::timepos_t const&) const;
	MergeableLine* make_merger () override;

protected:
	void region_resized (ZELT::PropertyChange const&) override;
	bool canvas_group_event (GdkEvent*);
	void mouse_mode_changed ();

private:
	std::shared_ptr<VELMOR::MidiRegion> midi_region () const;
	/* the region's control of the parameter (made when missing) and its list */
	std::shared_ptr<VELMOR::AutomationList> region_list () const;
	void update_line_extent ();

	Noktal::Parameter _param;
	std::shared_ptr<EditorAutomationLine> _line;
	sigc::connection _mouse_mode_connection;
};
