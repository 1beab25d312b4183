/* A line through the points of an automation list, drawn in a group of the
 * canvas (an automation row's display), with one control point per event.
 * Values are shown as a vertical fraction of the line's height: the fader
 * through the fader law, trims evenly in dB, everything else linearly
 * within its range. */
#pragma once

#include "zelt/memento_command.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/trackable.h>

#include "zelt/signals.h"
#include "temporal/timeline.h"
#include "velmor/control/automation_types.h"
#include "canvas/types.h"

class AutomationTextEntry;
class ControlPoint;
typedef std::list<ControlPoint*> PointSelection;
class TimeAxisView;

namespace VELMOR {
class AutomationControl;
class AutomationList;
class Session;
}
namespace Noktal {
struct ControlEvent;
}
namespace VelmorCanvas {
class Container;
class PolyLine;
class Rectangle;
}

/* Owned by the row or region view that draws it. The list's changes reach it
 * in the GUI thread; one made there is followed at once. */
class AutomationLine : public sigc::trackable
{
public:
	enum VisibleAspects {
		Line = 0x1,
		ControlPoints = 0x2,
	};

	AutomationLine (std::string const& name, TimeAxisView* tv, VelmorCanvas::Container& parent,
	                std::shared_ptr<VELMOR::AutomationList>, std::shared_ptr<VELMOR::AutomationControl> = std::shared_ptr<VELMOR::AutomationControl> ());
	/* a line of a bare list whose values follow `desc` */
	AutomationLine (std::string const& name, TimeAxisView* tv, VelmorCanvas::Container& parent,
	                std::shared_ptr<VELMOR::AutomationList>, VELMOR::ParameterDescriptor const& desc);
	virtual ~AutomationLine ();

	std::string const& name () const { return _name; }
	std::shared_ptr<VELMOR::AutomationList> the_list () const { return _list; }
	std::shared_ptr<VELMOR::AutomationControl> control () const { return _control; }
	TimeAxisView* trackview () const { return _trackview; }
	VelmorCanvas::Container* canvas_group () const { return _group; }
	VelmorCanvas::PolyLine* line_item () const { return _line; }
	/* The group of the points' squares (above the line). */
	VelmorCanvas::Container* points_group () const { return _points_group; }
	/* Squares of the points are shared out from a pool: a zoom that
	 * shows other points of a dense line reuses the squares it has. */
	VelmorCanvas::Rectangle* take_point_item ();
	void give_point_item (VelmorCanvas::Rectangle*);

	/* Colours. The line is drawn in the theme colour `name` (or the
	 * sensitive colour set, when not 0) and filled in it with the alpha of
	 * the theme modifier `fill_name` ("automation line fill" when empty);
	 * an insensitive line takes the insensitive colour and shows no points. */
	void set_line_color (std::string const& name, std::string const& fill_name = std::string ());
	/* the theme changed: the line's colour again, the default fill */
	void set_colors ();
	void set_sensitive (bool);
	bool sensitive () const { return _sensitive; }
	/* both apply at the next set_line_color */
	void set_sensitive_line_color (uint32_t c) { _sensitive_line_color = c; }
	void set_insensitive_line_color (uint32_t c) { _insensitive_line_color = c; }
	uint32_t get_line_color () const;
	uint32_t get_line_selected_color () const { return get_line_color (); }
	uint32_t get_line_fill_color () const;
	std::string const& line_color_name () const { return _line_color_name; }
	/* unselected points in the line's colours, or in the points' own */
	bool control_points_inherit_color () const { return _control_points_inherit_color; }
	void set_control_points_inherit_color (bool);
	/* fill under the line down to the row's bottom (else nothing is below it) */
	void set_fill (bool);
	bool fill () const { return _fill; }

	/* The point at `index`, or none past the end. */
	ControlPoint* nth (uint32_t index) const;
	uint32_t npoints () const { return (uint32_t) _points.size (); }
	bool is_first_point (ControlPoint const&) const;
	bool is_last_point (ControlPoint const&) const;
	/* Whether the first and last points may move in time (they may, but
	 * on lines that span a region). */
	bool sliding_ends () const { return _sliding_ends; }

	/* Takes the point's event out of the list: its own undo step
	 * "remove control point". */
	virtual void remove_point (ControlPoint&);

	/* Empties the list, recorded in the caller's open undo step. */
	void clear ();
	/* Rebuilds the points from the list. */
	void reset ();
	/* The list changed: one rebuild is posted for a burst of changes;
	 * while the transport rolls and the list is being written, rebuilds
	 * come at most every 250 ms. */
	void list_changed ();
	void queue_reset ();
	bool reset_pending () const { return _reset_queued || _reset_timeout_pending; }
	/* how many times the line was rebuilt so far */
	uint64_t rebuilds () const { return _rebuilds; }
	void set_height (uint32_t);
	uint32_t height () const { return _height; }
	void set_samples_per_pixel (double);

	void set_visibility (unsigned int);
	void add_visibility (unsigned int);
	void remove_visibility (unsigned int);
	void hide () { remove_visibility (Line); }
	unsigned int visibility () const { return _visible; }

	/* Shows as selected the points of this line that are in `ps`. */
	void set_selected_points (PointSelection const&);

	/* The vertical fraction (0 bottom, 1 top) of a model value and back. */
	double model_to_view_fraction (double value) const;
	double view_to_model_fraction (double fraction) const;
	/* The y (in the line's group, 0 at the top) of a fraction and back;
	 * the line keeps a margin of 2 pixels above and below. */
	double y_of_fraction (double fraction) const;
	double fraction_of_y (double y) const;
	/* The side of a point's square: larger on taller rows and with the UI scale. */
	double control_point_box_size () const;
	/* The x of a model time. */
	double x_of_time (Temporal::timepos_t const&) const;

	/* Where the list's times count from (zero, but the start of a MIDI
	 * region's source for the region's own controller lists). */
	virtual Temporal::timepos_t get_origin () const { return Temporal::timepos_t (); }
	/* A list time on the timeline, and a timeline position as a list time
	 * (in the list's time domain). */
	Temporal::timepos_t session_position (Temporal::timepos_t const& model_time) const;
	Temporal::timepos_t model_time (Temporal::timepos_t const& session_pos) const;
	/* The timeline span of every event of the list, shown or not; an empty
	 * list gives (the largest position, zero), which spans nothing. */
	std::pair<Temporal::timepos_t, Temporal::timepos_t> get_point_x_range () const;
	/* The part of the list shown: from `offset` (list time at the line's
	 * x 0) for at most the maximum time; by default all of it. */
	void set_offset (Temporal::timepos_t const&);
	Temporal::timepos_t const& offset () const { return _offset; }
	void set_maximum_time (Temporal::timepos_t const&);
	Temporal::timepos_t const& maximum_time () const { return _maximum_time; }
	/* A list time shown at x, and whether a list time lies in the shown part. */
	Temporal::timepos_t time_of_x (double x) const;
	bool time_shown (Temporal::timepos_t const&) const;
	/* The tempo map moved what a beat-time list's points lie on. */
	virtual void tempo_map_changed () { reset (); }
	/* The pointer came into the line's row, or left it: the points show
	 * while it is inside (selected points show all the time). A drag
	 * under way keeps them until it ends. */
	void track_entered ();
	void track_exited ();

	/* A point was added by hand to `control`'s automation: when the user
	 * touched that control last, its lanes stay up (with the option
	 * "automation-edit-cancels-auto-hide"). */
	static void point_added_to (VELMOR::Session*, std::shared_ptr<VELMOR::AutomationControl> const& control);

	/* What an undo record of the list holds on to (the caller owns it). */
	virtual ZELT::MementoCommandBinder<VELMOR::AutomationList>* memento_command_binder ();
	/* An undo record of the list from `before` to `after` (both owned by it). */
	ZELT::Command* memento_command (XMLNode* before, XMLNode* after);

	/* The descriptor the line's values follow. */
	VELMOR::ParameterDescriptor const& desc () const { return _desc; }
	/* Drawn as steps: a toggle, or a list that does not interpolate. */
	bool is_stepped () const;
	/* The values move evenly in dB (faders, trims, send levels). */
	bool uses_gain_mapping () const;

	/* Dragging points. The drag shows on the line alone; end_drag writes
	 * the result into the list (one change). A single drag takes the
	 * point and, when it is selected, every other selected point of the
	 * line; a line drag the points i1..i2. Points move by a common value
	 * delta that keeps all of them inside the range, and in time never
	 * closer than 64 samples to a point that is not dragged; with push,
	 * the points after a dragged run move along in time. */
	class ContiguousControlPoints : public std::list<ControlPoint*>
	{
	public:
		explicit ContiguousControlPoints (AutomationLine&);
		void compute_x_bounds ();
		Temporal::timecnt_t clamp_dt (Temporal::timecnt_t const& dt, Temporal::timepos_t const& limit) const;
		void move (Temporal::timecnt_t const& dt, double delta);

	private:
		AutomationLine& _line;
		Temporal::timepos_t _before_x;
		Temporal::timepos_t _after_x;
	};

	virtual void start_drag_single (ControlPoint*, double x, float fraction);
	virtual void start_drag_line (uint32_t i1, uint32_t i2, float fraction);
	virtual void start_drag_multiple (std::list<ControlPoint*> const&, float fraction);
	/* `dt` is the time moved since the start of the drag, `fraction` the
	 * pointer's fraction now. Returns the drag's fraction and the change of
	 * the first point's value (as the descriptor's delta). */
	std::pair<float, float> drag_motion (Temporal::timecnt_t dt, float fraction, bool ignore_x, bool with_push);
	/* Writes the dragged points into the list; nothing when nothing moved.
	 * Callers open their undo step first: a line may add to it. */
	virtual void end_drag (bool with_push);
	/* Drops the drag and shows the list as it is. */
	virtual void end_drag_aborted ();
	/* Whether ending the drag now would change the list. */
	bool drag_changes_list () const;
	/* A drawn line was merged into the list (in the merge's undo step). */
	virtual void end_draw_merge () {}
	bool dragging () const { return !_drag_points.empty (); }
	std::list<ControlPoint*> const& drag_points () const { return _drag_points; }

	/* The points whose x lies around a sample position: the last one at or
	 * before it and the first one after it. */
	bool control_points_adjacent (double sample, uint32_t& before, uint32_t& after) const;

	/* Typing a point's value in place: begin_edit opens the entry beside
	 * the one selected point of this line; a legal text sets the point's
	 * value (its time stays). */
	void begin_edit ();
	bool end_edit ();
	void text_edit_control_point (ControlPoint&, bool grab_focus);
	/* whether the parameter's values can be typed in place */
	bool value_typeable () const;
	void value_edited (std::string const& text, int direction, ControlPoint*);
	void automation_text_deleted (AutomationTextEntry*);
	AutomationTextEntry* text_entry () const { return _text_entry; }
	/* The value text of a fraction, and a typed text (number and unit) as a fraction. */
	std::string fraction_to_string (double fraction) const;
	double string_to_fraction (std::string const&) const;
	/* The text the verbose cursor shows for a fraction: the value text, unless
	 * a line knows better names for its values. */
	virtual std::string get_verbose_cursor_string (double fraction) const { return fraction_to_string (fraction); }
	/* The value text and, after it, the change a drag made ("Δ ..." or "x ..."). */
	std::string get_verbose_cursor_relative_string (double fraction, double delta) const;
	std::string delta_to_string (double delta) const;

	/* The last point of the line, or none. */
	ControlPoint* last_point () const { return _points.empty () ? 0 : _points.back (); }

protected:
	/* The value the line shows where the list has no points: the
	 * control's; false when there is nothing to show. */
	virtual bool value_without_points (double& value) const;
	/* A point is about to be removed, in the removal's open undo step:
	 * a line may add to the step. */
	virtual void removing_point () {}
	void set_sliding_ends (bool yn) { _sliding_ends = yn; }

private:
	friend class ContiguousControlPoints;

	void build ();

	void update_visibility ();
	/* the list was switched to linear from another default: drawn evenly */
	bool linear_override () const;
	void warn_illegal_point () const;
	/* Deletes every point's square at once (a canvas container removes
	 * children one by one in linear time each). */
	void drop_all_point_items ();
	/* Makes the points those of `shown`, the events the line shows, in
	 * order: a point keeps its event while the list has it. */
	void follow_events (std::vector<Noktal::ControlEvent*> const& shown);
	void apply_delta (double& value, double delta) const;
	void start_drag_common (float fraction);
	void move_point (ControlPoint&, double x, double y);
	void redraw_line_from_points ();
	/* How the polyline reaches the edges of the shown part beyond its
	 * first and last points: not at all (the list's value there is no
	 * number), holding the point's own value, or at the list's value at
	 * the edge (events lie beyond it). */
	struct LineEnd {
		enum Kind { None, Held, At };
		Kind kind = Held;
		double y = 0;
	};
	/* adds the ends of the last rebuild to points ordered by x */
	void add_line_ends (VelmorCanvas::Points&) const;
	/* a drag ended: a pointer that left the row meanwhile hides the points */
	void drag_over ();
	/* the points between runs (and after the last) that push moves */
	std::list<ControlPoint*> pushed_points () const;

	std::string _name;
	TimeAxisView* _trackview;
	std::shared_ptr<VELMOR::AutomationList> _list;
	std::shared_ptr<VELMOR::AutomationControl> _control;
	VelmorCanvas::Container* _group;
	VelmorCanvas::PolyLine* _line;
	VelmorCanvas::Container* _points_group;
	std::vector<VelmorCanvas::Rectangle*> _free_point_items;
	std::vector<ControlPoint*> _points;
	uint32_t _height;
	double _samples_per_pixel;
	unsigned int _visible;
	ZELT::ScopedConnection _dirty_connection;
	ZELT::ScopedConnection _dirty_now_connection;
	VELMOR::ParameterDescriptor _desc;
	Temporal::timepos_t _offset;
	Temporal::timepos_t _maximum_time;
	bool _limited = false;
	bool _sliding_ends = true;
	LineEnd _lead_end;
	LineEnd _trail_end;
	/* the x where the line ends on the right */
	double _line_right = VelmorCanvas::COORD_MAX;

	std::list<ControlPoint*> _drag_points;
	std::vector<std::shared_ptr<ContiguousControlPoints>> _contiguous_points;
	bool _contiguous_points_built;
	float _drag_fraction;
	double _drag_target_value;
	Temporal::timecnt_t _drag_dt;
	/* while the line writes a drag into the list, it does not rebuild */
	bool _update_pending;
	bool _in_update_visibility;
	bool _exit_pending = false;
	std::string _line_color_name = "automation line";
	std::string _line_fill_modifier_name;
	uint32_t _sensitive_line_color = 0;
	uint32_t _insensitive_line_color = 0;
	bool _sensitive = true;
	bool _control_points_inherit_color = true;
	bool _fill = false;
	AutomationTextEntry* _text_entry;
	uint64_t _rebuilds = 0;
	bool _reset_queued;
	bool _reset_timeout_pending;
	sigc::connection _reset_idle;
	sigc::connection _reset_timeout;
};

/* An automation line shown in the editor, in an automation row. */
class EditorAutomationLine : public AutomationLine
{
public:
	using AutomationLine::AutomationLine;
};
