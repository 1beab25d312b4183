#pragma once

/* The note view of one MIDI region inside a piano roll: the region's notes
 * at their places on the piano roll's timeline, over a shaded band of the
 * region's extent that takes the presses of the note tools (drawing notes,
 * the rubber band), and the notes' velocities as lollipops in a lane below.
 * Its edits go to the piano roll's own undo history. GUI thread only. */

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "noktal/parameter.h"

#include "editing/drags/line_merger.h"
#include "editing/notes/midi_view.h"
#include "midi/pianoroll.h"

namespace VelmorCanvas {
class Container;
class Rectangle;
}

class AutomationLine;
class ControlPoint;
class Selectable;
class PianorollMidiBackground;
class PianorollVelocityDisplay;

/* the canvas group of a view: made before the view's notes, deleted after them */
struct PianorollViewGroup {
	explicit PianorollViewGroup (VelmorCanvas::Container& parent);
	~PianorollViewGroup ();
	PianorollViewGroup (PianorollViewGroup const&) = delete;
	PianorollViewGroup& operator= (PianorollViewGroup const&) = delete;
	VelmorCanvas::Container* _group;
};

// Made by the piano roll, one per region it shows, and deleted by it.
class PianorollMidiView : private PianorollViewGroup, public MidiView, public LineMerger
{
public:
	PianorollMidiView (std::shared_ptr<VELMOR::MidiTrack>, VelmorCanvas::Container& parent, EditingContext&, PianorollMidiBackground&);
	~PianorollMidiView () override;

	VelmorCanvas::Item* drag_group () const override;
	/* laid out as on the timeline, but showing the piano roll's channel */
	bool takes_visible_channel () const override { return true; }
	/* the wheel over the notes: with the horizontal-scroll modifier a step
	 * sideways, with the primary a zoom step about the mouse; otherwise
	 * the note range, or the selected notes' velocities where the wheel
	 * edits them */
	bool scroll (GdkEventScroll*) override;
	void set_region (std::shared_ptr<VELMOR::MidiRegion>) override;
	void region_resized (ZELT::PropertyChange const&) override;
	/* places the group at the region's start and the band over its extent
	 * (after a zoom or a change of the region's bounds) */
	void reposition ();

	VelmorCanvas::Container* group () const { return _group; }
	VelmorCanvas::Rectangle* band () const { return _band; }
	PianorollVelocityDisplay* velocity_display () const { return _velocity; }
	/* the height of the velocity lane below the note rows */
	void set_velocity_lane_height (double);

	/* ---- the piano roll's controller lanes: velocity shows the
	 * lollipops, the others the region's line of the parameter */
	void add_automation_lane (Noktal::Parameter const&, Pianoroll::AutomationLane*);
	void remove_automation_lane (Noktal::Parameter const&, Pianoroll::AutomationLane*);
	/* removes every event of the parameter in the region: one undo step */
	void clear_automation_lane (Noktal::Parameter const&);
	/* the lane under the pointer shows its points (none: the empty parameter) */
	void set_active_automation (Noktal::Parameter const&);
	/* the lanes' controllers move to `channel` */
	void swap_automation_channel (int channel);
	/* a point of the parameter at a time (timeline) and a fraction of the
	 * lane's height (0 bottom, 1 top): one undo step */
	bool add_automation_event (Noktal::Parameter const&, Temporal::timepos_t const&, double fraction);
	std::shared_ptr<AutomationLine> automation_line (Noktal::Parameter const&) const;
	VelmorCanvas::Rectangle* automation_band (Noktal::Parameter const&) const;

	/* the lane's line the pointer is on (none): it takes the entered colour
	 * and the line cursor, the one before gets its own back */
	/* the lane's line under the pointer, and the point of it there (none: null) */
	void line_under_pointer (AutomationLine*, ControlPoint* = nullptr);
	/* whether the line is one of this view's lanes' */
	bool owns_line (AutomationLine const*) const;

	/* a line drawn by hand over a lane goes into the lane drawn on */
	MergeableLine* make_merger () override;

	/* the lines show the points of the editing context's selection */
	void point_selection_changed ();
	/* the points of a lane's line between two times (timeline) and two
	 * fractions of the lane's height (0 bottom, 1 top) */
	void get_selectables (Noktal::Parameter const&, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double lower, double upper,
	                      std::list<Selectable*>& results, bool within) const;
	/* a click on a lane that did not sweep a band adds a point there;
	 * false: the band's click clears no selection */
	bool automation_rb_click (GdkEvent*, Temporal::timepos_t const&, Noktal::Parameter const&);
	/* the lane lines and the velocity lane follow the view: a view not
	 * edited shows them faint and they take no edits */
	void set_sensitive (bool);

	/* the theme's colour of the line of a parameter shown faint */
	uint32_t line_color_for (Noktal::Parameter const&) const;
	/* the lane lines in the track's colour, faint while the view is not
	 * the one edited */
	void color_handler () override;

	/* rubber-band and velocity selections reach every view shown under
	 * "All Regions", this one alone under "Active Region" */
	bool update_drag_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double y0, double y1, bool extend, bool in_progress) override;
	void update_vertical_drag_selection (double y0, double y1, bool extend) override;
	bool select_notes_by_velocity (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int low, int high, bool extend) override;

	/* the velocity lane follows the notes */
	void clear_ghost_events () override;
	void ghosts_model_changed () override;
	void ghosts_view_changed () override;
	void ghost_remove_note (NoteBase*) override;
	void ghost_add_note (NoteBase*) override;
	void ghost_sync_selection (NoteBase*) override;

private:
	bool band_event (GdkEvent*);
	bool lane_band_event (GdkEvent*, Noktal::Parameter);
	/* the pointer (window coordinates) is on the line's segment */
	bool near_line (AutomationLine&, double x, double y) const;
	std::shared_ptr<VELMOR::AutomationList> region_list (Noktal::Parameter const&, bool create) const;
	void place_lanes (double width);
	void color_lane_line (AutomationLine&) const;
	/* the views a selection reaches by the piano roll's editing policy */
	std::vector<PianorollMidiView*> selection_views ();

	// The canvas of one controller lane in this view: the piano roll's
	// lane, the view's band and group in it, and the line drawn there.
	struct ShownLane {
		Pianoroll::AutomationLane* lane;
		VelmorCanvas::Rectangle* band;
		VelmorCanvas::Container* group;
		std::shared_ptr<AutomationLine> line;
	};
	std::map<Noktal::Parameter, ShownLane> _lanes;
	Noktal::Parameter _active_automation;
	/* the lane of the line being drawn */
	Noktal::Parameter _merge_parameter;
	AutomationLine* _line_under_pointer = nullptr;
	ControlPoint* _point_under_pointer = nullptr;
	uint32_t _line_color_before = 0;

	VelmorCanvas::Rectangle* _band;
	VelmorCanvas::Rectangle* _velocity_base;
	PianorollVelocityDisplay* _velocity;
	double _velocity_lane_height;
};
