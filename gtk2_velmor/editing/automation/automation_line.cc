#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/event_loop.h"
#include "zelt/memento_command.h"

#include "zedor2ezu/gtk_ui.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_text_entry.h"
#include "editing/automation/control_point.h"
#include "text/control_value_format.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;

ZELT::Signal<void (ControlPoint*)> ControlPoint::CatchDeletion;

namespace {

/* The group of a line's squares. Each point keeps its own square (what the
 * pointer finds and drags), but the group draws them itself: only those
 * where the area meets them, found by x in the line's order, and a square
 * falling on the very pixels of the one before it, in its colours, is not
 * painted again. So a lane of 100,000 events zoomed out draws every square
 * at the cost of what one can tell apart on the screen. */
class PointSquares : public Container
{
public:
	PointSquares (Item* parent, std::vector<ControlPoint*> const& points)
		: Container (parent)
		, _points (points)
	{
	}

	/* the squares have nothing to make ready before they are drawn */
	void prepare_for_render (Rect const&) const override {}

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const override
	{
		if (_points.empty ()) {
			return;
		}
		const Rect a = window_to_item (area);
		/* a square reaches this far from its point (its half, the outline) */
		double reach = 2;
		for (ControlPoint const* p : { _points.front (), _points.back () }) {
			reach = std::max (reach, p->size () + 2);
		}
		auto first = std::lower_bound (_points.begin (), _points.end (), a.x0 - reach,
		                               [] (ControlPoint const* p, double x) { return p->get_x () < x; });
		/* the squares are this group's own children, placed by their rectangles */
		const Duple o = item_to_window (Duple (0, 0), false);
		bool have = false;
		Rect last;
		Color last_fill = 0, last_outline = 0;
		for (auto i = first; i != _points.end () && (*i)->get_x () <= a.x1 + reach; ++i) {
			Rectangle const* r = (*i)->item ();
			if (!r || !r->visible ()) {
				continue;
			}
			const Rect s = r->get ();
			/* the pixels it lands on */
			const Rect box (std::round (s.x0 + o.x), std::round (s.y0 + o.y), std::round (s.x1 + o.x), std::round (s.y1 + o.y));
			if (have && box == last && r->fill_color () == last_fill && r->outline_color () == last_outline) {
				continue;
			}
			render_child (*r, area, cr);
			have = true;
			last = box;
			last_fill = r->fill_color ();
			last_outline = r->outline_color ();
		}
	}

private:
	std::vector<ControlPoint*> const& _points;
};

/* Holds back the redraws of many squares changed one by one: the group is
 * drawn again once, where its squares were and are. */
struct HeldRedraws {
	explicit HeldRedraws (Item* i)
		: item (i)
	{
		if (item) {
			item->block_change_notifications ();
		}
	}
	~HeldRedraws ()
	{
		if (item) {
			item->unblock_change_notifications ();
		}
	}
	Item* item;
};

} // namespace

ControlPoint::ControlPoint (AutomationLine* line, uint32_t index, Noktal::ControlEvent* ev)
	: _line (line)
	, _view_index (index)
	, _model (ev)
	, _item (0)
	, _x (0)
	, _y (0)
	, _size (6)
	, _cached_value (std::numeric_limits<double>::quiet_NaN ())
	, _cached_h (0)
	, _cached_y (0)
	, _can_slide (true)
{
}

ControlPoint::~ControlPoint ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
	release_item ();
}

void
ControlPoint::reset (double x, double y, double size, ShapeType shape)
{
	_size = size;
	move_to (x, y, shape);
}

void
ControlPoint::move_to (double x, double y, ShapeType shape)
{
	_x = x;
	_y = y;
	_shape = shape;
	/* a hidden square is placed when it shows again */
	_item_placed = _item && _item->visible ();
	if (!_item_placed) {
		return;
	}
	place_item ();
}

void
ControlPoint::place_item ()
{
	const double x = _x;
	const double y = _y;
	const ShapeType shape = _shape;
	/* ties to even: a side of 5 is drawn 4 wide, like one of 4 */
	const double half = rint (_size * 0.5);
	double left = x - half;
	double right = x + half;
	if (shape == Start) {
		left = x;
	} else if (shape == End) {
		right = x;
	}
	_item->set (Rect (left, y - half, right, y + half));
}

void
ControlPoint::set_size (double s)
{
	_size = s;
	move_to (_x, _y, _shape);
}

void
ControlPoint::show ()
{
	if (!_item && _line && _line->points_group ()) {
		_item = _line->take_point_item ();
		_item->set_data ("control_point", this);
		move_to (_x, _y, _shape);
		set_color ();
	}
	if (_item && !_item_placed) {
		place_item ();
		_item_placed = true;
	}
	if (_item) {
		_item->show ();
	}
}

void
ControlPoint::hide ()
{
	if (_item) {
		_item->hide ();
	}
}

void
ControlPoint::release_item ()
{
	if (_item && _line) {
		_line->give_point_item (_item);
	} else {
		delete _item;
	}
	_item = 0;
}

bool
ControlPoint::visible () const
{
	return _item && _item->visible ();
}

void
ControlPoint::set_selected (bool yn)
{
	/* the line recolours its points once the whole selection is marked */
	Selectable::set_selected (yn);
}

void
ControlPoint::set_color ()
{
	if (!_item) {
		return;
	}
	UIConfiguration const& ui = UIConfiguration::instance ();
	if (selected ()) {
		_item->set_outline_color (ui.color ("control point selected outline"));
		_item->set_fill_color (ui.color ("control point selected fill"));
	} else if (_line && _line->control_points_inherit_color ()) {
		_item->set_outline_color (_line->get_line_color ());
		_item->set_fill_color (_line->get_line_fill_color ());
	} else {
		_item->set_outline_color (ui.color ("control point outline"));
		_item->set_fill_color (ui.color ("control point fill"));
	}
}

/* ---------------------------------------------------------------------- */

AutomationLine::AutomationLine (std::string const& name, TimeAxisView* tv, Container& parent,
                                std::shared_ptr<VELMOR::AutomationList> list, std::shared_ptr<VELMOR::AutomationControl> control)
	: AutomationLine (name, tv, parent, list, control ? control->desc () : VELMOR::ParameterDescriptor (list->parameter ()))
{
	_control = control;
}

AutomationLine::AutomationLine (std::string const& name, TimeAxisView* tv, Container& parent,
                                std::shared_ptr<VELMOR::AutomationList> list, VELMOR::ParameterDescriptor const& desc)
	: _name (name)
	, _trackview (tv)
	, _list (list)
	, _group (new Container (&parent))
	, _line (0)
	, _points_group (0)
	, _points ()
	, _height (0)
	, _samples_per_pixel (tv ? tv->editor ().get_current_zoom () : 1024.0)
	, _visible (Line)
	, _desc (desc)
	, _contiguous_points_built (false)
	, _drag_fraction (0)
	, _drag_target_value (0)
	, _update_pending (false)
	, _in_update_visibility (false)
	, _text_entry (0)
	, _reset_queued (false)
	, _reset_timeout_pending (false)
{
	build ();
}

void
AutomationLine::build ()
{
	if (VELMOR::Session* s = _trackview ? _trackview->editor ().session () : 0) {
		/* the steps of this list's edits, read back with the session's
		 * history, find it by its id (the session alone does not know
		 * every list a line shows, a panner's for one) */
		s->register_with_memento_command_factory (_list->id (), _list.get ());
	}
	_group->set_name ("automation line group");
	_line = new PolyLine (_group);
	_line->set_name ("automation line");
	/* what the editors' line commands find the line by */
	_line->set_data ("line", this);
	_line->set_outline_width (2.0);
	/* a pointer this near the line counts as on it */
	_line->set_covers_threshold (4.0);
	set_line_color (_line_color_name);
	/* a press on the line is the lane's (a point there, or a drawn line) */
	_line->set_ignore_events (true);
	_points_group = new PointSquares (_group, _points);
	_points_group->set_name ("automation points");
	/* a new theme, or a modifier changed: the line and its points again */
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &AutomationLine::set_colors));

	/* The list tells of every edit; the line follows in the GUI thread. An
	 * edit made in the GUI thread (an undo, say) is followed at once: until
	 * then the points would still hold the events the edit freed, and the
	 * next press on one would read them. */
	_list->Dirty.connect (_dirty_connection, ZELT::invalidator (*this), [this] () { list_changed (); },
	                      ZELT::EventLoop::get_event_loop_for_thread ());
	_list->Dirty.connect_same_thread (_dirty_now_connection, [this] () {
		Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
		if (ui && ui->caller_is_ui_thread () && !_update_pending) {
			reset ();
		}
	});
}

AutomationLine::~AutomationLine ()
{
	if (_text_entry) {
		_text_entry->entry_gone.clear ();
		_text_entry->text_committed.clear ();
		_text_entry->idle_delete_self ();
		_text_entry = 0;
	}
	_dirty_connection.disconnect ();
	_dirty_now_connection.disconnect ();
	_reset_timeout.disconnect ();
	_reset_idle.disconnect ();
	drop_all_point_items ();
	for (ControlPoint* p : _points) {
		delete p;
	}
	_points.clear ();
	delete _group;
}

ControlPoint*
AutomationLine::nth (uint32_t index) const
{
	return index < _points.size () ? _points[index] : 0;
}

bool
AutomationLine::is_first_point (ControlPoint const& cp) const
{
	return !_points.empty () && _points.front () == &cp;
}

bool
AutomationLine::is_last_point (ControlPoint const& cp) const
{
	return !_points.empty () && _points.back () == &cp;
}

bool
AutomationLine::value_without_points (double& v) const
{
	if (!_control) {
		return false;
	}
	v = _control->get_value ();
	return true;
}

void
AutomationLine::remove_point (ControlPoint& cp)
{
	if (!cp.model ()) {
		return;
	}
	VELMOR::Session* s = _trackview ? _trackview->editor ().session () : 0;
	if (s) {
		s->begin_reversible_command (_("remove control point"));
		removing_point ();
	}
	XMLNode& before = _list->get_state ();
	Noktal::ControlEvent* doomed = cp.model ();
	if (_trackview) {
		_trackview->editor ().get_selection ().clear_points (true);
	}
	for (auto i = _list->begin (); i != _list->end (); ++i) {
		if (*i == doomed) {
			_list->erase (i);
			break;
		}
	}
	if (s) {
		s->add_command (memento_command (&before, &_list->get_state ()));
		s->commit_reversible_command ();
		s->set_dirty ();
	} else {
		delete &before;
	}
}

void
AutomationLine::clear ()
{
	XMLNode& before = _list->get_state ();
	_list->clear ();
	VELMOR::Session* s = _trackview ? _trackview->editor ().session () : 0;
	if (s) {
		s->add_command (memento_command (&before, &_list->get_state ()));
	} else {
		delete &before;
	}
}

bool
AutomationLine::linear_override () const
{
	/* a list switched to linear from its own default is drawn evenly */
	return _list->default_interpolation () != Noktal::ControlList::Linear && _list->interpolation () == Noktal::ControlList::Linear;
}

double
AutomationLine::model_to_view_fraction (double v) const
{
	if (linear_override ()) {
		const float span = _desc.upper - _desc.lower;
		return (v - _desc.lower) / (double) span;
	}
	/* the parameter's own law: fader, dB span, logarithmic, toggle */
	return _desc.to_interface ((float) v, false);
}

double
AutomationLine::view_to_model_fraction (double f) const
{
	if (linear_override ()) {
		const float span = _desc.upper - _desc.lower;
		return f * (double) span + _desc.lower;
	}
	return _desc.from_interface ((float) f, false);
}

double
AutomationLine::control_point_box_size () const
{
	const float s = std::max (powf (UIConfiguration::instance ().get_ui_scale (), 1.71f), 1.f);
	if (_height > TimeAxisView::preset_height (TimeAxisView::HeightLarger)) {
		return rint (s * 10.0);
	}
	if (_height <= TimeAxisView::preset_height (TimeAxisView::HeightNormal)) {
		return rint (s * 6.0);
	}
	return rint (s * 8.0);
}

void
AutomationLine::warn_illegal_point () const
{
	ZELT::warning << ZELT::string_compose (_("Ignoring illegal points on EditorAutomationLine \"%1\""), _name) << endmsg;
}

void
AutomationLine::set_samples_per_pixel (double spp)
{
	if (spp > 0 && spp != _samples_per_pixel) {
		_samples_per_pixel = spp;
		reset ();
	}
}

void
AutomationLine::set_height (uint32_t h)
{
	if (h == _height) {
		return;
	}
	_height = h;
	const double size = control_point_box_size ();
	for (ControlPoint* p : _points) {
		p->set_size (size);
	}
	_line->set_fill_y1 (_fill ? _height : 0);
	reset ();
}

void
AutomationLine::list_changed ()
{
	/* a burst of changes costs one rebuild */
	if (_update_pending || _reset_queued) {
		return;
	}
	_reset_queued = true;
	_reset_idle = Glib::signal_idle ().connect ([this] () {
		queue_reset ();
		return false;
	});
}

void
AutomationLine::queue_reset ()
{
	_reset_queued = false;
	VELMOR::Session* s = _trackview ? _trackview->editor ().session () : 0;
	if (s && s->transport_rolling () && _list->automation_write ()) {
		/* written while the transport rolls: at most four rebuilds a second */
		if (!_reset_timeout_pending) {
			_reset_timeout_pending = true;
			_reset_timeout = Glib::signal_timeout ().connect ([this] () {
				reset ();
				return false;
			}, 250);
		}
		return;
	}
	reset ();
}

void
AutomationLine::reset ()
{
	HeldRedraws held (_points_group);
	_reset_queued = false;
	_reset_timeout_pending = false;
	_reset_timeout.disconnect ();
	_reset_idle.disconnect ();
	++_rebuilds;
	/* Each point stays with its event (follow_events): a selection, which
	 * holds the points, keeps the same events across an edit elsewhere on
	 * the line, a point added before them included. The polyline gets,
	 * per pixel column, the first, lowest, highest and last of the points
	 * there: what a column can show of them. */
	const double h = std::max (1.0, (double) _height - 4.0);
	const double size = control_point_box_size ();
	Points pts;
	/* an event lay before the shown part, or the walk stopped past its end */
	bool before_start = false;
	bool stopped_early = false;
	double lead_fraction = 0, trail_fraction = 0;
	{
		std::shared_lock<std::shared_mutex> lm (_list->lock ());
		uint32_t i = 0;
		/* the column being gathered: first, lowest, highest (by index), last */
		bool have_column = false;
		double column_x = 0;
		size_t first = 0, low = 0, high = 0, last = 0;
		std::vector<Duple> column;
		auto flush = [&] () {
			if (!have_column) {
				return;
			}
			size_t idx[4] = { first, std::min (low, high), std::max (low, high), last };
			size_t prev = (size_t) -1;
			for (size_t k : idx) {
				if (k != prev) {
					pts.push_back (column[k]);
					prev = k;
				}
			}
			column.clear ();
			have_column = false;
		};
		std::vector<Noktal::ControlEvent*> shown;
		std::vector<double> fractions;
		std::vector<size_t> model_index;
		const size_t nevents = _list->events ().size ();
		size_t m = 0;
		shown.reserve (_list->events ().size ());
		fractions.reserve (_list->events ().size ());
		const Temporal::timepos_t end = _offset + _maximum_time;
		for (auto evi = _list->events ().begin (); evi != _list->events ().end (); ++evi, ++m) {
			Noktal::ControlEvent* ev = *evi;
			if (_limited) {
				if (ev->when < _offset) {
					before_start = true;
					continue;
				}
				/* a region's envelope ends with a point at its length: shown */
				if (end < ev->when) {
					stopped_early = true;
					break;
				}
			}
			const double f = model_to_view_fraction (ev->value);
			if (std::isnan (f)) {
				warn_illegal_point ();
				continue;
			}
			shown.push_back (ev);
			fractions.push_back (f);
			model_index.push_back (m);
		}
		if (!shown.empty () && before_start) {
			lead_fraction = model_to_view_fraction (_list->unlocked_eval (_offset));
		}
		if (!shown.empty () && stopped_early) {
			trail_fraction = model_to_view_fraction (_list->unlocked_eval (end));
		}
		follow_events (shown);
		for (Noktal::ControlEvent* ev : shown) {
			const double x = x_of_time (ev->when);
			ControlPoint* cp = _points[i];
			/* a zoom moves the points sideways only: their height is kept */
			double y;
			if (cp->cached_y (ev->value, h, y)) {
				y = 2.0 + std::round ((1.0 - fractions[i]) * h);
				cp->cache_y (ev->value, h, y);
			}
			/* on a line whose ends stay put (a region's envelope) the list's
			 * first point is drawn inside the line where it starts, and its
			 * last one where it ends */
			ControlPoint::ShapeType shape = ControlPoint::Full;
			bool slides = true;
			if (!_sliding_ends) {
				if (model_index[i] == 0) {
					slides = false;
					shape = x == 0 ? ControlPoint::Start : ControlPoint::Full;
				} else if (model_index[i] == nevents - 1) {
					slides = false;
					shape = ControlPoint::End;
				}
			}
			cp->reset (x, y, size, shape);
			cp->set_drag_when (ev->when);
			cp->set_drag_value (ev->value);
			cp->set_can_slide (slides);
			if (!have_column || x != column_x) {
				flush ();
				have_column = true;
				column_x = x;
				first = low = high = last = 0;
			}
			column.push_back (Duple (x, y));
			last = column.size () - 1;
			/* y grows downwards: the lowest value has the largest y */
			if (y > column[low].y) {
				low = last;
			}
			if (y < column[high].y) {
				high = last;
			}
			++i;
		}
		flush ();
	}
	if (!_sliding_ends && !_points.empty ()) {
		/* the end of the line stays where it is in time */
		_points.back ()->set_can_slide (false);
	}
	double empty_value = 0;
	if (pts.empty () && value_without_points (empty_value)) {
		/* no automation yet: the line shows the control's own value */
		const double y = 2.0 + std::round ((1.0 - model_to_view_fraction (empty_value)) * h);
		pts.push_back (Duple (0, y));
		pts.push_back (Duple (_limited ? x_of_time (_offset + _maximum_time) : COORD_MAX, y));
	} else if (!pts.empty ()) {
		/* The line runs to the edges of the shown part: at the list's
		 * own value there where events lie beyond the edge, else the
		 * first and last values hold (as the list plays them). */
		auto edge = [h] (bool beyond, double fraction, LineEnd& e) {
			if (!beyond) {
				e.kind = LineEnd::Held;
			} else if (std::isnan (fraction)) {
				e.kind = LineEnd::None;
			} else {
				e.kind = LineEnd::At;
				e.y = 2.0 + std::round ((1.0 - fraction) * h);
			}
		};
		edge (before_start, lead_fraction, _lead_end);
		edge (stopped_early, trail_fraction, _trail_end);
		_line_right = _limited ? x_of_time (_offset + _maximum_time) : COORD_MAX;
		if ((pts.front ().x != 0 && _lead_end.kind == LineEnd::None) || (_line_right > pts.back ().x && _trail_end.kind == LineEnd::None)) {
			warn_illegal_point ();
		}
		add_line_ends (pts);
	}
	_line->set_steps (is_stepped ());
	_line->set (pts);
	update_visibility ();
}

void
AutomationLine::follow_events (std::vector<Noktal::ControlEvent*> const& shown)
{
	bool same = _points.size () == shown.size ();
	for (size_t k = 0; same && k < shown.size (); ++k) {
		same = _points[k]->model () == shown[k];
	}
	if (same) {
		return;
	}
	if (_points.size () > shown.size () + 64) {
		drop_all_point_items ();
	}
	/* A point whose event is still there stays that event's. A point's
	 * event may have gone and a new one been made at its address: only an
	 * event at the time and value the point last showed is its own. */
	std::unordered_map<Noktal::ControlEvent*, ControlPoint*> by_event;
	by_event.reserve (_points.size ());
	for (ControlPoint* p : _points) {
		by_event.emplace (p->model (), p);
	}
	std::vector<ControlPoint*> next (shown.size (), nullptr);
	std::unordered_set<ControlPoint*> used;
	for (size_t k = 0; k < shown.size (); ++k) {
		auto f = by_event.find (shown[k]);
		if (f != by_event.end () && f->second->drag_when () == shown[k]->when && f->second->drag_value () == shown[k]->value) {
			next[k] = f->second;
			used.insert (f->second);
		}
	}
	/* the other events take the point at their place, as long as it is
	 * free (a list read back whole, by an undo, keeps its points); then
	 * an unselected point whose event went, or a new one */
	std::vector<ControlPoint*> spare;
	for (size_t k = 0; k < _points.size (); ++k) {
		if (!used.count (_points[k]) && (k >= next.size () || next[k]) && !_points[k]->selected ()) {
			spare.push_back (_points[k]);
		}
	}
	size_t s = 0;
	for (size_t k = 0; k < next.size (); ++k) {
		if (next[k]) {
			continue;
		}
		if (k < _points.size () && !used.count (_points[k])) {
			next[k] = _points[k];
		} else if (s < spare.size ()) {
			next[k] = spare[s++];
		} else {
			next[k] = new ControlPoint (this, (uint32_t) k, shown[k]);
		}
		next[k]->set_model (shown[k]);
		used.insert (next[k]);
	}
	for (ControlPoint* p : _points) {
		if (!used.count (p)) {
			/* its event went: it leaves the selection as it goes */
			delete p;
		}
	}
	_points.swap (next);
	for (size_t k = 0; k < _points.size (); ++k) {
		_points[k]->set_view_index ((uint32_t) k);
	}
}

void
AutomationLine::set_visibility (unsigned int v)
{
	if (v != _visible) {
		_visible = v;
		update_visibility ();
	}
}

void
AutomationLine::add_visibility (unsigned int v)
{
	set_visibility (_visible | v);
}

void
AutomationLine::remove_visibility (unsigned int v)
{
	set_visibility (_visible & ~v);
}

void
AutomationLine::update_visibility ()
{
	HeldRedraws held (_points_group);
	if (_visible & Line) {
		_line->show ();
	} else {
		_line->hide ();
	}
	_in_update_visibility = true;
	for (ControlPoint* p : _points) {
		/* every point shows its square, however close its neighbour;
		 * selected points stay visible with the line's points hidden */
		if (_sensitive && ((_visible & ControlPoints) || ((_visible & Line) && p->selected ()))) {
			p->show ();
		} else {
			p->hide ();
		}
	}
	_in_update_visibility = false;
	for (Rectangle* r : _free_point_items) {
		r->hide ();
	}
	/* after a zoom out from many shown points: the spare squares go */
	if (_free_point_items.size () > 4096 && _free_point_items.size () > 2 * (_points_group->items ().size () - _free_point_items.size ())) {
		drop_all_point_items ();
		update_visibility ();
	}
}

Rectangle*
AutomationLine::take_point_item ()
{
	if (!_free_point_items.empty ()) {
		Rectangle* r = _free_point_items.back ();
		_free_point_items.pop_back ();
		return r;
	}
	Rectangle* r = new Rectangle (_points_group);
	r->set_name ("Control Point");
	r->set_outline_width (1.0);
	r->set_fill (true);
	return r;
}

void
AutomationLine::give_point_item (Rectangle* r)
{
	/* hidden only if nobody takes it before the end of update_visibility */
	r->set_data ("control_point", 0);
	_free_point_items.push_back (r);
	if (!_in_update_visibility) {
		r->hide ();
	}
}

void
AutomationLine::set_selected_points (PointSelection const& ps)
{
	for (ControlPoint* p : _points) {
		const bool yn = std::find (ps.begin (), ps.end (), p) != ps.end ();
		if (p->selected () != yn) {
			p->set_selected (yn);
		}
	}
	update_visibility ();
	/* selecting does not recolour a point by itself: the points take their
	 * colours here, with the line's own */
	set_line_color (_line_color_name);
	for (ControlPoint* p : _points) {
		p->set_color ();
	}
	/* a typed value is for one point: an entry left open while more of
	 * this line's points are chosen goes */
	if (_text_entry && ps.size () > 1 &&
	    std::find_if (ps.begin (), ps.end (), [this] (ControlPoint* p) { return p->line () == this; }) != ps.end ()) {
		end_edit ();
	}
}

double
AutomationLine::x_of_time (Temporal::timepos_t const& t) const
{
	if (!_limited) {
		/* unrounded: points less than a pixel apart keep their order */
		return t.samples () / _samples_per_pixel;
	}
	/* from the left edge of the shown part, through the tempo map */
	const Temporal::timepos_t origin = get_origin ();
	const samplepos_t left = (origin + _offset).samples ();
	return ((origin + t).samples () - left) / _samples_per_pixel;
}

Temporal::timepos_t
AutomationLine::time_of_x (double x) const
{
	const Temporal::TimeDomain td = _list->time_domain ();
	if (!_limited) {
		/* to the nearest sample: a point's unrounded place leads back to its own time */
		const Temporal::timepos_t a ((samplepos_t) std::max (0.0, std::round (x * _samples_per_pixel)));
		return td == Temporal::BeatTime ? Temporal::timepos_t (a.beats ()) : a;
	}
	const Temporal::timepos_t origin = get_origin ();
	const samplepos_t left = (origin + _offset).samples ();
	const Temporal::timepos_t at ((samplepos_t) std::max ((samplepos_t) 0, left + (samplepos_t) std::round (x * _samples_per_pixel)));
	const Temporal::timecnt_t d = origin.distance (at);
	if (d.is_negative ()) {
		return Temporal::timepos_t (td);
	}
	return td == Temporal::BeatTime ? Temporal::timepos_t (d.beats ()) : Temporal::timepos_t::from_superclock (d.superclocks ());
}

Temporal::timepos_t
AutomationLine::session_position (Temporal::timepos_t const& t) const
{
	return get_origin () + t;
}

Temporal::timepos_t
AutomationLine::model_time (Temporal::timepos_t const& p) const
{
	const Temporal::timecnt_t d = get_origin ().distance (p);
	return _list->time_domain () == Temporal::BeatTime ? Temporal::timepos_t (d.beats ()) : Temporal::timepos_t::from_superclock (d.superclocks ());
}

std::pair<Temporal::timepos_t, Temporal::timepos_t>
AutomationLine::get_point_x_range () const
{
	std::pair<Temporal::timepos_t, Temporal::timepos_t> r (Temporal::timepos_t::max (_list->time_domain ()), Temporal::timepos_t (_list->time_domain ()));
	std::shared_lock<std::shared_mutex> lm (_list->lock ());
	for (Noktal::ControlEvent const* ev : *_list) {
		const Temporal::timepos_t p = session_position (ev->when);
		r.first = std::min (r.first, p);
		r.second = std::max (r.second, p);
	}
	return r;
}

bool
AutomationLine::time_shown (Temporal::timepos_t const& t) const
{
	return !_limited || (!(t < _offset) && !((_offset + _maximum_time) < t));
}

void
AutomationLine::set_offset (Temporal::timepos_t const& o)
{
	if (_limited && o == _offset) {
		return;
	}
	_offset = o;
	if (!_limited) {
		_maximum_time = Temporal::timepos_t::max (o.time_domain ());
		_limited = true;
	}
	reset ();
}

void
AutomationLine::set_maximum_time (Temporal::timepos_t const& m)
{
	if (_limited && m == _maximum_time) {
		return;
	}
	_maximum_time = m;
	if (!_limited) {
		_offset = Temporal::timepos_t (m.time_domain ());
		_limited = true;
	}
	reset ();
}

void
AutomationLine::set_line_color (std::string const& name, std::string const& fill_name)
{
	_line_color_name = name;
	_line_fill_modifier_name = fill_name;
	UIConfiguration const& ui = UIConfiguration::instance ();
	if (_sensitive) {
		_line->set_outline_color (_sensitive_line_color ? _sensitive_line_color : ui.color (name));
	} else {
		_line->set_outline_color (_insensitive_line_color);
	}
	/* the line's own colour under it, as transparent as the theme asks */
	const double a = ui.modifier (fill_name.empty () ? std::string ("automation line fill") : fill_name).a ();
	_line->set_fill_color ((_line->outline_color () & 0xffffff00) + (uint32_t) std::trunc (a * 255.0));
	_line->set_fill (true);
	if (_control_points_inherit_color) {
		for (ControlPoint* p : _points) {
			p->set_color ();
		}
	}
}

void
AutomationLine::set_colors ()
{
	set_line_color (_line_color_name);
	for (ControlPoint* p : _points) {
		p->set_color ();
	}
}

void
AutomationLine::set_sensitive (bool yn)
{
	_sensitive = yn;
	set_line_color (_line_color_name, _line_fill_modifier_name);
	update_visibility ();
}

uint32_t
AutomationLine::get_line_color () const
{
	return _line->outline_color ();
}

uint32_t
AutomationLine::get_line_fill_color () const
{
	return _line->fill_color ();
}

void
AutomationLine::set_control_points_inherit_color (bool yn)
{
	_control_points_inherit_color = yn;
	for (ControlPoint* p : _points) {
		p->set_color ();
	}
}

void
AutomationLine::set_fill (bool yn)
{
	_fill = yn;
	_line->set_fill_y1 (_fill ? _height : 0);
}

void
AutomationLine::track_entered ()
{
	_exit_pending = false;
	add_visibility (ControlPoints);
}

void
AutomationLine::track_exited ()
{
	/* a drag that leaves the row keeps showing the points it moves; they
	 * go when it ends */
	if (dragging ()) {
		_exit_pending = true;
		return;
	}
	remove_visibility (ControlPoints);
}

void
AutomationLine::drag_over ()
{
	if (_exit_pending) {
		_exit_pending = false;
		remove_visibility (ControlPoints);
	}
}

void
AutomationLine::point_added_to (VELMOR::Session* s, std::shared_ptr<VELMOR::AutomationControl> const& control)
{
	if (s && control && UIConfiguration::instance ().get_automation_edit_cancels_auto_hide ()
	    && s->recently_touched_controllable () == std::dynamic_pointer_cast<ZELT::Controllable> (control)) {
		RouteTimeAxisView::signal_ctrl_touched (false);
	}
}

ZELT::MementoCommandBinder<VELMOR::AutomationList>*
AutomationLine::memento_command_binder ()
{
	return new ZELT::SimpleMementoCommandBinder<VELMOR::AutomationList> (*_list);
}

ZELT::Command*
AutomationLine::memento_command (XMLNode* before, XMLNode* after)
{
	return new ZELT::MementoCommand<VELMOR::AutomationList> (memento_command_binder (), before, after);
}

double
AutomationLine::y_of_fraction (double f) const
{
	const double h = std::max (1.0, (double) _height - 4.0);
	return 2.0 + (1.0 - f) * h;
}

double
AutomationLine::fraction_of_y (double y) const
{
	const double h = std::max (1.0, (double) _height - 4.0);
	return 1.0 - (y - 2.0) / h;
}

bool
AutomationLine::is_stepped () const
{
	return _desc.toggled || _list->interpolation () == Noktal::ControlList::Discrete;
}

bool
AutomationLine::uses_gain_mapping () const
{
	switch (_desc.type) {
	case VELMOR::GainAutomation:
	case VELMOR::EnvelopeAutomation:
	case VELMOR::TrimAutomation:
	case VELMOR::BusSendLevel:
	case VELMOR::MainOutVolume:
	case VELMOR::SurroundSendLevel:
		return true;
	default:
		return false;
	}
}

void
AutomationLine::apply_delta (double& v, double delta) const
{
	/* a value at zero has nothing to scale: it takes the pointer's value */
	if (v == 0 && delta >= 1 && !_desc.is_linear ()) {
		v = _drag_target_value;
	} else {
		v = _desc.apply_delta (v, delta);
	}
}

void
AutomationLine::add_line_ends (Points& pts) const
{
	if (pts.empty ()) {
		return;
	}
	if (pts.front ().x != 0 && _lead_end.kind != LineEnd::None) {
		pts.insert (pts.begin (), Duple (0, _lead_end.kind == LineEnd::Held ? pts.front ().y : _lead_end.y));
	}
	if (_line_right > pts.back ().x && _trail_end.kind != LineEnd::None) {
		pts.push_back (Duple (_line_right, _trail_end.kind == LineEnd::Held ? pts.back ().y : _trail_end.y));
	}
}

void
AutomationLine::move_point (ControlPoint& cp, double x, double y)
{
	cp.reset (x, y, control_point_box_size ());
}

void
AutomationLine::redraw_line_from_points ()
{
	Points pts;
	for (ControlPoint* p : _points) {
		pts.push_back (Duple (p->get_x (), p->get_y ()));
	}
	if (pts.empty ()) {
		return;
	}
	/* the model is untouched until the drag ends: the line keeps the ends
	 * the last rebuild gave it */
	add_line_ends (pts);
	_line->set_steps (is_stepped ());
	_line->set (pts);
}

/* ---- drags */

AutomationLine::ContiguousControlPoints::ContiguousControlPoints (AutomationLine& l)
	: _line (l)
	, _before_x (Temporal::timepos_t (l._list->time_domain ()))
	, _after_x (Temporal::timepos_t::max (l._list->time_domain ()))
{
}

void
AutomationLine::ContiguousControlPoints::compute_x_bounds ()
{
	if (empty () || _line.npoints () <= size ()) {
		return;
	}
	/* never closer than 64 samples to the points around the run */
	const uint32_t first = front ()->view_index ();
	const uint32_t last = back ()->view_index ();
	if (first > 0) {
		if (ControlPoint* p = _line.nth (first - 1)) {
			_before_x = p->model ()->when + Temporal::timecnt_t ((samplepos_t) 64);
		}
	}
	if (last + 1 < _line.npoints ()) {
		if (ControlPoint* p = _line.nth (last + 1)) {
			_after_x = p->model ()->when.earlier (Temporal::timecnt_t ((samplepos_t) 64));
		}
	}
}

Temporal::timecnt_t
AutomationLine::ContiguousControlPoints::clamp_dt (Temporal::timecnt_t const& dt, Temporal::timepos_t const& limit) const
{
	if (empty ()) {
		return dt;
	}
	ControlPoint* ref = dt.is_positive () ? back () : front ();
	const Temporal::timepos_t from = ref->model ()->when;
	Temporal::timepos_t t = from + dt;
	const Temporal::timepos_t zero (from.time_domain ());
	if (t < zero) {
		t = zero;
	}
	Temporal::timepos_t before_limit = limit.decrement ();
	if (before_limit < zero) {
		before_limit = zero;
	}
	if (t > before_limit) {
		t = before_limit;
	}
	/* the neighbours win */
	if (t < _before_x) {
		t = _before_x;
	}
	if (t > _after_x) {
		t = _after_x;
	}
	return from.distance (t);
}

void
AutomationLine::ContiguousControlPoints::move (Temporal::timecnt_t const& dt, double delta)
{
	for (ControlPoint* cp : *this) {
		double v = cp->model ()->value;
		_line.apply_delta (v, delta);
		const Temporal::timepos_t when = cp->model ()->when + dt;
		cp->set_drag_when (when);
		cp->set_drag_value (v);
		_line.move_point (*cp, _line.x_of_time (when), _line.y_of_fraction (_line.model_to_view_fraction (v)));
	}
}

void
AutomationLine::start_drag_single (ControlPoint* cp, double, float fraction)
{
	_drag_points.clear ();
	_drag_points.push_back (cp);
	if (cp->selected ()) {
		for (ControlPoint* p : _points) {
			if (p != cp && p->selected ()) {
				_drag_points.push_back (p);
			}
		}
	}
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_line (uint32_t i1, uint32_t i2, float fraction)
{
	_drag_points.clear ();
	for (uint32_t i = i1; i <= i2 && i < _points.size (); ++i) {
		_drag_points.push_back (_points[i]);
	}
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_multiple (std::list<ControlPoint*> const& points, float fraction)
{
	_drag_points = points;
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_common (float fraction)
{
	_drag_fraction = fraction;
	_contiguous_points_built = false;
	_contiguous_points.clear ();
	_drag_points.sort ([] (ControlPoint const* a, ControlPoint const* b) { return a->view_index () < b->view_index (); });
	_drag_points.unique ();
}

std::list<ControlPoint*>
AutomationLine::pushed_points () const
{
	std::list<ControlPoint*> r;
	for (size_t n = 0; n < _contiguous_points.size (); ++n) {
		const uint32_t from = _contiguous_points[n]->back ()->view_index () + 1;
		const uint32_t to = (n + 1 < _contiguous_points.size ()) ? _contiguous_points[n + 1]->front ()->view_index () : npoints ();
		for (uint32_t i = from; i < to; ++i) {
			if (_points[i]->can_slide ()) {
				r.push_back (_points[i]);
			}
		}
	}
	return r;
}

std::pair<float, float>
AutomationLine::drag_motion (Temporal::timecnt_t dt, float fraction, bool ignore_x, bool with_push)
{
	if (_drag_points.empty ()) {
		return std::make_pair (fraction, _desc.is_linear () ? 0.f : 1.f);
	}
	if (ignore_x) {
		dt = Temporal::timecnt_t (dt.time_domain ());
	}
	if (!_contiguous_points_built) {
		std::shared_ptr<ContiguousControlPoints> run;
		uint32_t prev = 0;
		for (ControlPoint* cp : _drag_points) {
			if (!run || cp->view_index () != prev + 1) {
				run.reset (new ContiguousControlPoints (*this));
				_contiguous_points.push_back (run);
			}
			run->push_back (cp);
			prev = cp->view_index ();
		}
		for (auto const& r : _contiguous_points) {
			r->compute_x_bounds ();
		}
		_contiguous_points_built = true;
	}
	if (!_drag_points.front ()->can_slide () || !_drag_points.back ()->can_slide ()) {
		dt = Temporal::timecnt_t ((samplepos_t) 0);
	}
	if (dt.is_negative () || (dt.is_positive () && !with_push)) {
		/* a line showing part of its list keeps its points inside it */
		const Temporal::timepos_t limit = _limited ? _offset + _maximum_time : Temporal::timepos_t::max (_list->time_domain ());
		for (auto const& r : _contiguous_points) {
			dt = r->clamp_dt (dt, limit);
		}
	}

	/* one delta for every point, reduced so that none leaves the range */
	const float dy = fraction - _drag_fraction;
	const double from = view_to_model_fraction (_drag_fraction);
	const double to = view_to_model_fraction (_drag_fraction + dy);
	double delta = _desc.compute_delta (from, to);
	_drag_target_value = to;
	if (dy > 0 && delta == 0) {
		delta = _desc.is_linear () ? 0 : 1;
	}
	for (ControlPoint* cp : _drag_points) {
		const double v = cp->model ()->value;
		double nv = v;
		apply_delta (nv, delta);
		if (nv < _desc.lower) {
			delta = _desc.compute_delta (v, _desc.lower);
		} else if (nv > _desc.upper) {
			delta = _desc.compute_delta (v, _desc.upper);
		}
	}
	_drag_dt = dt;
	for (auto const& r : _contiguous_points) {
		r->move (dt, delta);
	}
	if (with_push) {
		for (ControlPoint* cp : pushed_points ()) {
			const Temporal::timepos_t when = cp->model ()->when + dt;
			cp->set_drag_when (when);
			move_point (*cp, x_of_time (when), cp->get_y ());
		}
	}
	redraw_line_from_points ();

	ControlPoint* first = _drag_points.front ();
	double nv = first->model ()->value;
	apply_delta (nv, delta);
	const double m = first->model ()->value;
	const double d = _desc.compute_delta (m, nv);
	return std::make_pair (fraction, (d == 0 && m == 0 && nv > 0) ? std::numeric_limits<float>::infinity () : (float) d);
}

void
AutomationLine::end_drag (bool with_push)
{
	if (!_contiguous_points_built) {
		_drag_points.clear ();
		drag_over ();
		return;
	}
	std::list<ControlPoint*> written = _drag_points;
	if (with_push) {
		for (ControlPoint* cp : pushed_points ()) {
			written.push_back (cp);
		}
	}
	/* the new values and times, by event, before any of them changes */
	std::vector<std::pair<Noktal::ControlEvent*, std::pair<Temporal::timepos_t, double>>> changes;
	for (ControlPoint* cp : written) {
		changes.push_back (std::make_pair (cp->model (), std::make_pair (cp->drag_when (), cp->drag_value ())));
	}
	_update_pending = true;
	_list->freeze ();
	for (auto const& c : changes) {
		for (auto i = _list->begin (); i != _list->end (); ++i) {
			if (*i == c.first) {
				_list->modify (i, c.second.first, c.second.second);
				break;
			}
		}
	}
	_list->thaw ();
	_update_pending = false;
	_drag_points.clear ();
	_contiguous_points.clear ();
	_contiguous_points_built = false;
	reset ();
	drag_over ();
}

bool
AutomationLine::drag_changes_list () const
{
	if (!_contiguous_points_built) {
		return false;
	}
	std::list<ControlPoint*> moved = _drag_points;
	for (ControlPoint* cp : pushed_points ()) {
		moved.push_back (cp);
	}
	for (ControlPoint* cp : moved) {
		if (cp->model () && (cp->drag_when () != cp->model ()->when || cp->drag_value () != cp->model ()->value)) {
			return true;
		}
	}
	return false;
}

bool
AutomationLine::control_points_adjacent (double sample, uint32_t& before, uint32_t& after) const
{
	if (_points.empty ()) {
		return false;
	}
	const double x = std::trunc (sample) / _samples_per_pixel;
	bool have_before = false;
	double bx = 0;
	for (uint32_t i = 0; i < _points.size (); ++i) {
		const double px = _points[i]->get_x ();
		if (px <= x) {
			if (!have_before || px > bx) {
				before = i;
				bx = px;
				have_before = true;
			}
		} else {
			after = i;
			return have_before;
		}
	}
	return false;
}

void
AutomationLine::end_drag_aborted ()
{
	_drag_points.clear ();
	_contiguous_points.clear ();
	_contiguous_points_built = false;
	reset ();
	drag_over ();
}

void
AutomationLine::drop_all_point_items ()
{
	for (ControlPoint* p : _points) {
		p->forget_item ();
	}
	_free_point_items.clear ();
	if (_points_group) {
		_points_group->clear (true);
	}
}

/* ---- typing a value */

std::string
AutomationLine::fraction_to_string (double fraction) const
{
	return format_control_value (_desc, view_to_model_fraction (fraction));
}

double
AutomationLine::string_to_fraction (std::string const& text) const
{
	bool legal = false;
	const double v = parse_control_value (_desc, text, legal);
	if (!legal) {
		/* a bare number in the parameter's own terms */
		double d = 0;
		if (sscanf (text.c_str (), "%lf", &d) != 1) {
			return model_to_view_fraction (_desc.lower);
		}
		if (uses_gain_mapping ()) {
			d = (d > -318.8) ? pow (10.0, 0.05 * d) : 0.0;
		}
		return model_to_view_fraction (_desc.clamp (d));
	}
	return model_to_view_fraction (v);
}

void
AutomationLine::begin_edit ()
{
	if (_text_entry || !_trackview) {
		return;
	}
	PointSelection const& ps = _trackview->editor ().get_selection ().points;
	if (ps.size () == 1 && ps.front ()->line () == this) {
		text_edit_control_point (*ps.front (), true);
	}
}

bool
AutomationLine::end_edit ()
{
	if (!_text_entry) {
		return false;
	}
	_text_entry->idle_delete_self ();
	return true;
}

void
AutomationLine::text_edit_control_point (ControlPoint& cp, bool grab_focus)
{
	if (!cp.model () || !cp.item () || !value_typeable ()) {
		return;
	}
	VelmorCanvas::Canvas* canvas = cp.item ()->canvas ();
	VelmorCanvas::GtkCanvas* gc = canvas ? dynamic_cast<VelmorCanvas::GtkCanvas*> (canvas) : 0;
	Gtk::Window* top = gc ? dynamic_cast<Gtk::Window*> (gc->get_toplevel ()) : 0;
	if (!top || !top->get_window ()) {
		return;
	}
	if (_text_entry) {
		_text_entry->idle_delete_self ();
		_text_entry = 0;
	}
	_text_entry = new AutomationTextEntry (top, format_control_value (_desc, cp.model ()->value));
	_text_entry->set_name ("BigTextEntry");
	_text_entry->text_committed.connect (sigc::bind (sigc::mem_fun (*this, &AutomationLine::value_edited), &cp));
	_text_entry->entry_gone.connect (sigc::mem_fun (*this, &AutomationLine::automation_text_deleted));

	/* beside the point, in the window */
	const VelmorCanvas::Duple w = cp.item ()->item_to_window (VelmorCanvas::Duple (cp.get_x (), cp.get_y ()));
	int wx = 0, wy = 0;
	gc->translate_coordinates (*top, (int) w.x, (int) w.y, wx, wy);
	wx += (int) (UIConfiguration::instance ().get_ui_scale () * 30);
	int ox = 0, oy = 0;
	top->get_window ()->get_origin (ox, oy);
	_text_entry->move (ox + wx, oy + wy);
	_text_entry->show ();
	if (grab_focus) {
		_text_entry->activate_entry ();
	}
}

bool
AutomationLine::value_typeable () const
{
	/* levels, pans, MIDI data, fades, sends and their switches, the
	 * surround panner's position, elevation and stereo modes: what has a
	 * value a user types; not plug-in parameters (their own editors have
	 * entries), solo and mute, program changes, system exclusive, record
	 * arming, the surround panner's zones and ramp, note velocities (the
	 * velocity lane edits those) */
	switch ((VELMOR::AutomationType) _desc.type) {
	case VELMOR::GainAutomation:
	case VELMOR::PanAzimuthAutomation:
	case VELMOR::PanElevationAutomation:
	case VELMOR::PanWidthAutomation:
	case VELMOR::PanFrontBackAutomation:
	case VELMOR::PanLFEAutomation:
	case VELMOR::MidiCCAutomation:
	case VELMOR::MidiPitchBenderAutomation:
	case VELMOR::MidiChannelPressureAutomation:
	case VELMOR::MidiNotePressureAutomation:
	case VELMOR::FadeInAutomation:
	case VELMOR::FadeOutAutomation:
	case VELMOR::EnvelopeAutomation:
	case VELMOR::TrimAutomation:
	case VELMOR::PhaseAutomation:
	case VELMOR::MonitoringAutomation:
	case VELMOR::BusSendLevel:
	case VELMOR::BusSendEnable:
	case VELMOR::MainOutVolume:
	case VELMOR::SurroundSendLevel:
	case VELMOR::InsertReturnLevel:
	case VELMOR::PanSurroundX:
	case VELMOR::PanSurroundY:
	case VELMOR::PanSurroundZ:
	case VELMOR::PanSurroundSize:
	case VELMOR::PanSurroundSnap:
	case VELMOR::PanSurroundElevationEnable:
	case VELMOR::SendLevelAutomation:
	case VELMOR::SendEnableAutomation:
	case VELMOR::SendAzimuthAutomation:
	case VELMOR::BusSendPanEnable:
	case VELMOR::BusSendPoint:
	case VELMOR::MasterSendEnable:
	case VELMOR::PanSurroundStereoMode:
		return true;
	default:
		return false;
	}
}

void
AutomationLine::value_edited (std::string const& text, int, ControlPoint* cp)
{
	bool legal = false;
	const double v = parse_control_value (_desc, text, legal);
	if (!legal || !cp || !cp->model ()) {
		return;
	}
	/* one undo step, as every other edit of a point */
	VELMOR::Session* s = _trackview ? _trackview->editor ().session () : 0;
	XMLNode* before = s ? &_list->get_state () : 0;
	for (auto i = _list->begin (); i != _list->end (); ++i) {
		if (*i == cp->model ()) {
			_list->modify (i, (*i)->when, v);
			break;
		}
	}
	if (s) {
		s->begin_reversible_command (_("automation event move"));
		s->add_command (memento_command (before, &_list->get_state ()));
		s->commit_reversible_command ();
		s->set_dirty ();
	}
	if (_text_entry) {
		_text_entry->hide ();
	}
}

void
AutomationLine::automation_text_deleted (AutomationTextEntry* e)
{
	if (e == _text_entry) {
		_text_entry = 0;
	}
}

std::string
AutomationLine::delta_to_string (double delta) const
{
	if (uses_gain_mapping ()) {
		return "\u0394 " + format_control_value (_desc, delta);
	}
	if (_desc.logarithmic) {
		return "x " + format_control_value (_desc, delta);
	}
	if (_desc.type == VELMOR::MidiPitchBenderAutomation) {
		/* the formatter shows a bend relative to its centre */
		delta += 8192;
	}
	return "\u0394 " + format_control_value (_desc, delta);
}

std::string
AutomationLine::get_verbose_cursor_relative_string (double fraction, double delta) const
{
	return get_verbose_cursor_string (fraction) + " (" + delta_to_string (delta) + ")";
}
