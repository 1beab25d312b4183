/* The session's tempo map on the editor's rulers: one marker per tempo
 * point (with its tempo curve), per time signature and per bars-and-beats
 * point, rebuilt when the map changes and pointed at the editor's writable
 * copy while an edit is under way; the begin, commit and abort of such
 * edits; and the presses on the rulers and on those markers. */

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"

#include "temporal/tempo_map.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "config/ui_config.h"

#include "editing/automation/automation_stream_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/tempo/bbt_marker_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/tempo/meter_marker_drag.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_curve.h"
#include "editing/tempo/tempo_curve_drag.h"
#include "editing/tempo/tempo_end_drag.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;
using namespace VelmorCanvas;

namespace {

double
npm_of (superclock_t scpnt)
{
	return (double) superclock_ticks_per_second () * 60.0 / (double) scpnt;
}

samplepos_t
samples_at (superclock_t s, samplecnt_t sr)
{
	return superclock_to_samples (s, (int) sr);
}

} // namespace

void
Editor::rulers_session_set ()
{
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	if (!_tempo_map_connection.connected ()) {
		/* published maps reach the display in the GUI thread; a map published
		 * there is shown before update () returns */
		TempoMap::MapChanged.connect_same_thread (_tempo_map_connection, [this, loop] () {
			if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
				tempo_map_changed ();
			} else if (loop) {
				loop->call_slot (ZELT::invalidator (*this), [this] () { tempo_map_changed (); });
			}
		});
	}
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string const& p) {
		if (p == "default-time-domain") {
			restore_ruler_visibility ();
		} else if (p == "timecode-format" || p == "timecode-offset" || p == "timecode-offset-negative") {
			update_just_timecode ();
		}
	}, loop);
	restore_ruler_visibility ();
	reset_metric_marks ();
}

/* ---- the markers */

void
Editor::delete_marks (Marks& marks)
{
	for (MetricMarker* m : marks) {
		if (_entered_marker == m) {
			_entered_marker = 0;
		}
		if (_tempo_menu_marker == m) {
			_tempo_menu_marker = 0;
		}
		delete m;
	}
	marks.clear ();
}

void
Editor::reset_metric_marks ()
{
	/* bars-and-beats markers look up the tempo and meter markers of their point */
	reset_tempo_marks ();
	reset_meter_marks ();
	reset_bbt_marks ();
}

void
Editor::reset_tempo_marks ()
{
	if (!_session || !_tempo_group) {
		return;
	}
	const uint32_t c = UIConfiguration::instance ().color ("tempo curve");
	const samplecnt_t sr = _session->sample_rate ();
	TempoMap::SharedPtr map (TempoMap::use ());
	/* the bars-and-beats markers point at tempo markers */
	delete_marks (_bbt_marks);
	delete_marks (_tempo_marks);
	TempoPoint const* prev = 0;
	for (TempoPoint const* t : map->tempos ()) {
		make_tempo_marker (t, prev, c, sr);
	}
	double max, min;
	set_tempo_curve_range (max, min);
	update_tempo_curves (min, max, sr);
}

void
Editor::make_tempo_marker (TempoPoint const* t, TempoPoint const*& prev, uint32_t curve_color, samplecnt_t)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	TempoMarker* m = new TempoMarker (*this, *_tempo_group, "tempo marker", std::string (), *t, curve_color);
	_tempo_marks.push_back (m);
	if (prev && std::fabs (npm_of (prev->end_superclocks_per_note_type ()) - npm_of (t->superclocks_per_note_type ())) < 1.0) {
		m->set_points_color ("tempo marker music");
	} else {
		m->set_points_color ("tempo marker");
	}
	prev = t;
}

void
Editor::reset_meter_marks ()
{
	if (!_session || !_meter_group) {
		return;
	}
	delete_marks (_bbt_marks);
	delete_marks (_meter_marks);
	for (MeterPoint const* m : TempoMap::use ()->meters ()) {
		make_meter_marker (m);
	}
}

void
Editor::make_meter_marker (MeterPoint const* m)
{
	_meter_marks.push_back (new MeterMarker (*this, *_meter_group, "meter marker", MeterMarker::label_for (*m), *m));
}

void
Editor::reset_bbt_marks ()
{
	if (!_session || !_bbt_marker_group) {
		return;
	}
	delete_marks (_bbt_marks);
	for (MusicTimePoint const* p : TempoMap::use ()->bartimes ()) {
		make_bbt_marker (p);
	}
}

void
Editor::make_bbt_marker (MusicTimePoint const* p)
{
	_bbt_marks.push_back (new BBTMarker (*this, *_bbt_marker_group, "meter marker", *p));
}

void
Editor::remove_metric_marks ()
{
	/* the markers go with the session; no event of theirs is being handled */
	delete_marks (_bbt_marks);
	delete_marks (_tempo_marks);
	delete_marks (_meter_marks);
}

bool
Editor::reassociate_metric_markers_in_order (TempoMap::SharedPtr const& map)
{
	if (map->tempos ().size () != _tempo_marks.size () || map->meters ().size () != _meter_marks.size ()
	    || map->bartimes ().size () != _bbt_marks.size ()) {
		return false;
	}
	size_t n = 0;
	for (MetricMarker* mm : _tempo_marks) {
		TempoMarker* m = static_cast<TempoMarker*> (mm);
		m->reset_tempo (*map->tempos ()[n]);
		m->curve ().reset_point (*map->tempos ()[n]);
		++n;
	}
	n = 0;
	for (MetricMarker* mm : _meter_marks) {
		static_cast<MeterMarker*> (mm)->reset_meter (*map->meters ()[n++]);
	}
	n = 0;
	for (MetricMarker* mm : _bbt_marks) {
		static_cast<BBTMarker*> (mm)->reset_point (*map->bartimes ()[n++]);
	}
	mid_tempo_change (TempoEdit | MeterEdit | MusicTimeEdit);
	return true;
}

void
Editor::tempo_map_changed ()
{
	if (_ignore_map_change) {
		return;
	}
	TempoMap::fetch ();
	if (_drags && (_drags->ending () || _drags->active ())) {
		/* a marker's own event is being handled: its canvas item stays
		 * until the event is over, and the markers are built anew then */
		reassociate_metric_markers_in_order (TempoMap::use ());
		if (!_metric_rebuild_idle.connected ()) {
			_metric_rebuild_idle = Glib::signal_idle ().connect ([this] () {
				tempo_map_changed ();
				return false;
			}, Glib::PRIORITY_HIGH_IDLE);
		}
		return;
	}
	_metric_rebuild_idle.disconnect ();
	reset_metric_marks ();
	retime_region_views ();
	update_tempo_based_rulers ();
	update_section_rects ();
	update_all_marker_lanes ();
	redisplay_grid (true);
}

void
Editor::reassociate_metric_markers (TempoMap::SharedPtr const& map)
{
	for (MetricMarker* mm : _tempo_marks) {
		reassociate_tempo_marker (map, *static_cast<TempoMarker*> (mm));
	}
	for (MetricMarker* mm : _meter_marks) {
		reassociate_meter_marker (map, *static_cast<MeterMarker*> (mm));
	}
	for (MetricMarker* mm : _bbt_marks) {
		reassociate_bartime_marker (map, *static_cast<BBTMarker*> (mm));
	}
}

/* Markers find their point in another copy of the map by position alone:
 * a copy holds the same points at the same places. */

void
Editor::reassociate_tempo_marker (TempoMap::SharedPtr const& map, TempoMarker& m)
{
	for (TempoPoint const* t : map->tempos ()) {
		if (t->sclock () == m.tempo ().sclock ()) {
			m.reset_tempo (*t);
			m.curve ().reset_point (*t);
			return;
		}
	}
}

void
Editor::reassociate_meter_marker (TempoMap::SharedPtr const& map, MeterMarker& m)
{
	for (MeterPoint const* p : map->meters ()) {
		if (p->sclock () == m.meter ().sclock ()) {
			m.reset_meter (*p);
			return;
		}
	}
}

void
Editor::reassociate_bartime_marker (TempoMap::SharedPtr const& map, BBTMarker& m)
{
	for (MusicTimePoint const* p : map->bartimes ()) {
		if (p->sclock () == m.mt_point ().sclock ()) {
			m.reset_point (*p);
			return;
		}
	}
}

void
Editor::set_tempo_curve_range (double& max, double& min) const
{
	TempoMap::SharedPtr map (TempoMap::use ());
	max = std::max (map->max_notes_per_minute (), 200.0);
	min = std::min (map->min_notes_per_minute (), 40.0);
}

void
Editor::update_tempo_curves (double min, double max, samplecnt_t sr)
{
	for (auto i = _tempo_marks.begin (); i != _tempo_marks.end (); ++i) {
		TempoMarker* m = static_cast<TempoMarker*> (*i);
		TempoCurve& c (m->curve ());
		c.set_max_tempo (max);
		c.set_min_tempo (min);
		auto next = std::next (i);
		if (next == _tempo_marks.end ()) {
			c.set_duration (UINT32_MAX);
		} else {
			TempoMarker* n = static_cast<TempoMarker*> (*next);
			c.set_duration (samples_at (n->tempo ().sclock (), sr) - samples_at (m->tempo ().sclock (), sr));
		}
		c.show ();
	}
}

void
Editor::tempo_curve_selected (TempoPoint const* t, bool yn)
{
	if (!t) {
		return;
	}
	for (MetricMarker* mm : _tempo_marks) {
		TempoMarker* m = static_cast<TempoMarker*> (mm);
		if (&m->tempo () == t) {
			m->curve ().set_color_rgba (UIConfiguration::instance ().color (yn ? "location marker" : "tempo curve"));
			break;
		}
	}
}

TempoMarker*
Editor::find_marker_for_tempo (TempoPoint const& t) const
{
	for (MetricMarker* mm : _tempo_marks) {
		TempoMarker* m = static_cast<TempoMarker*> (mm);
		TempoPoint const& p (m->tempo ());
		if (p.superclocks_per_note_type () == t.superclocks_per_note_type () && p.end_superclocks_per_note_type () == t.end_superclocks_per_note_type ()
		    && p.note_type () == t.note_type () && p.continuing () == t.continuing () && p.locked_to_meter () == t.locked_to_meter ()
		    && p.sclock () == t.sclock ()) {
			return m;
		}
	}
	return 0;
}

MeterMarker*
Editor::find_marker_for_meter (MeterPoint const& mp) const
{
	for (MetricMarker* mm : _meter_marks) {
		MeterMarker* m = static_cast<MeterMarker*> (mm);
		MeterPoint const& p (m->meter ());
		if (p.divisions_per_bar () == mp.divisions_per_bar () && p.note_value () == mp.note_value () && p.sclock () == mp.sclock ()) {
			return m;
		}
	}
	return 0;
}

void
Editor::reposition_metric_marks ()
{
	for (Marks* l : { &_tempo_marks, &_meter_marks, &_bbt_marks }) {
		for (MetricMarker* m : *l) {
			m->update ();
		}
	}
	for (MetricMarker* m : _tempo_marks) {
		static_cast<TempoMarker*> (m)->curve ().reposition ();
	}
}

/* ---- edits of the map */

TempoMap::WritableSharedPtr
Editor::begin_tempo_map_edit ()
{
	TempoMap::WritableSharedPtr copy = TempoMap::write_copy ();
	TempoMap::_tempo_map_p = copy;
	reassociate_metric_markers (copy);
	return copy;
}

void
Editor::abort_tempo_map_edit ()
{
	TempoMap::abort_update ();
	tempo_map_changed ();
}

void
Editor::_commit_tempo_map_edit (TempoMap::WritableSharedPtr& map, bool with_update)
{
	if (with_update) {
		TempoMap::update (map);
	} else {
		const bool was = _ignore_map_change;
		_ignore_map_change = true;
		TempoMap::update (map);
		_ignore_map_change = was;
	}
}

TempoMap::WritableSharedPtr
Editor::begin_tempo_mapping (DomainBounceInfo* info)
{
	delete _domain_bounce;
	_domain_bounce = info;
	TempoMap::WritableSharedPtr copy = begin_tempo_map_edit ();
	_in_tempo_mapping = true;
	if (_session && _domain_bounce) {
		_session->start_domain_bounce (*_domain_bounce);
	}
	return copy;
}

void
Editor::abort_tempo_mapping ()
{
	_in_tempo_mapping = false;
	delete _domain_bounce;
	_domain_bounce = nullptr;
	TempoMap::abort_update ();
	reassociate_metric_markers (TempoMap::fetch ());
	release_held_location_markers ();
	mid_tempo_change (MappingEdit);
}

void
Editor::commit_tempo_mapping (TempoMap::WritableSharedPtr& map)
{
	_in_tempo_mapping = false;
	TempoMap::update (map);
	if (_session && _domain_bounce) {
		_session->finish_domain_bounce (*_domain_bounce);
	}
	delete _domain_bounce;
	_domain_bounce = nullptr;
	reassociate_metric_markers (TempoMap::fetch ());
	release_held_location_markers ();
}

void
Editor::retime_region_views ()
{
	/* material in beat time moves on the timeline when the tempo changes */
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view ()) {
			continue;
		}
		rtv->view ()->foreach_regionview ([] (RegionView* rv) {
			std::shared_ptr<VELMOR::Region> r = rv->region ();
			if (r && (r->position ().time_domain () == BeatTime || r->length ().time_domain () == BeatTime)) {
				rv->set_position (r->position (), 0);
				rv->set_duration (r->length (), 0);
			}
		});
	}
}

void
Editor::mid_tempo_change (unsigned int what)
{
	if (what & (TempoEdit | MusicTimeEdit | MappingEdit)) {
		double max, min;
		set_tempo_curve_range (max, min);
		update_tempo_curves (min, max, _session ? _session->sample_rate () : most_recent_engine_sample_rate ());
	}
	for (Marks* l : { &_tempo_marks, &_meter_marks, &_bbt_marks }) {
		for (MetricMarker* m : *l) {
			m->update ();
		}
	}
	place_held_location_markers ();
	reposition_location_markers ();
	update_tempo_based_rulers ();
	redisplay_grid (true);
	if (!(what & (MusicTimeEdit | MappingEdit))) {
		for (TimeAxisView* tv : track_views) {
			mid_tempo_per_track_update (*tv);
		}
	}
}

void
Editor::mid_tempo_per_track_update (TimeAxisView& tv)
{
	/* notes are laid out in beats: they move while the tempo is dragged */
	MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&tv);
	if (!mtv) {
		return;
	}
	if (StreamView* v = mtv->view ()) {
		v->foreach_regionview (sigc::mem_fun (*this, &Editor::mid_tempo_per_region_update));
	}
	for (std::shared_ptr<TimeAxisView> const& child : mtv->get_child_list ()) {
		AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (child.get ());
		if (atv && atv->automation_view ()) {
			atv->automation_view ()->foreach_regionview (sigc::mem_fun (*this, &Editor::mid_tempo_per_region_update));
		}
	}
}

void
Editor::mid_tempo_per_region_update (RegionView* rv)
{
	rv->tempo_map_changed ();
}

/* ---- presses */

bool
Editor::ruler_press (GdkEvent* ev)
{
	ItemType t = ruler_item_at (ev->button.y);
	if (t == NoItem) {
		return false;
	}
	const double x = ev->button.x + horizontal_adjustment.get_value ();
	if (ev->button.button == 1) {
		const bool time_ruler = t == MinsecRulerItem || t == TimecodeRulerItem || t == SamplesRulerItem || t == BBTRulerItem;
		if (time_ruler && std::fabs (x - sample_to_pixel (_playhead_cursor->current_sample ())) <= 4) {
			/* on the playhead itself */
			t = PlayheadCursorItem;
		} else if (t == TempoBarItem && Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			/* a drag changes the tempo there, a click adds one */
			return start_tempo_marker_drag (_track_canvas->root (), ev, TempoCurveItem, 0);
		}
		/* the primary modifier on the time signature bar adds one at the
		 * release (bar_click), where the press did not start a drag */
		return button_press_handler (_track_canvas->root (), ev, t);
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 3) {
		/* the row's own menu, at the snapped position */
		timepos_t where ((samplepos_t) std::max (0.0, x * _samples_per_pixel));
		snap_to (where, Temporal::RoundNearest, SnapToGrid_Scaled, false);
		if (t == MarkerBarItem || t == RangeMarkerBarItem || t == SectionMarkerBarItem) {
			/* the marker bars keep their loop, punch and range commands */
			Gtk::Menu* m = build_ruler_context_menu (where, t);
			m->popup (3, ev->button.time);
			return true;
		}
		popup_ruler_menu (where, t);
		return true;
	}
	return false;
}

bool
Editor::tempo_marker_event (GdkEvent* ev, MetricMarker* m)
{
	ItemType type = NoItem;
	if (dynamic_cast<TempoMarker*> (m)) {
		type = TempoMarkerItem;
	} else if (dynamic_cast<MeterMarker*> (m)) {
		type = MeterMarkerItem;
	} else if (dynamic_cast<BBTMarker*> (m)) {
		type = BBTMarkerItem;
	}
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		_entered_marker = m;
		/* a tempo or time signature under the pointer takes its music colour */
		if (type == MeterMarkerItem) {
			m->set_color ("meter marker music");
		} else if (type == TempoMarkerItem) {
			m->set_color ("tempo marker music");
		} else {
			m->set_entered (true);
		}
		return false;
	case GDK_LEAVE_NOTIFY:
		if (_entered_marker == m) {
			_entered_marker = 0;
		}
		if (type == MeterMarkerItem) {
			m->set_color ("meter marker");
		} else if (type == TempoMarkerItem) {
			m->set_color ("tempo marker");
		} else {
			m->set_entered (false);
		}
		return false;
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		if (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
			/* the delete click removes the point (at idle) */
			if (type == TempoMarkerItem) {
				remove_tempo_marker (&m->the_item ());
			} else if (type == MeterMarkerItem) {
				remove_meter_marker (&m->the_item ());
			} else if (type == BBTMarkerItem) {
				remove_bbt_marker (&m->the_item ());
			}
			return true;
		}
		if (ev->button.button == 1 || (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_edit_event (&ev->button))) {
			/* (the edit click opens the marker's dialog at the release) */
			return button_press_handler (&m->the_item (), ev, type, 0, 0, m);
		}
		if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 3) {
			tempo_map_marker_context_menu (&ev->button, m);
			return true;
		}
		break;
	case GDK_KEY_RELEASE:
		/* Delete let go over a tempo or a time signature takes it away (at
		 * idle); the key's press found no location to remove */
		if (ev->key.keyval == GDK_KEY_Delete) {
			if (type == TempoMarkerItem) {
				remove_tempo_marker (&m->the_item ());
				return true;
			}
			if (type == MeterMarkerItem) {
				remove_meter_marker (&m->the_item ());
				return true;
			}
		}
		break;
	default:
		break;
	}
	return false;
}

bool
Editor::canvas_tempo_curve_event (GdkEvent* ev, Item* item, TempoCurve* curve)
{
	if (!_session || !curve) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 3) {
			/* the tempo bar's menu, at the snapped position */
			timepos_t where ((samplepos_t) std::max (0.0, (ev->button.x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
			snap_to (where, Temporal::RoundNearest, SnapToGrid_Scaled, false);
			popup_ruler_menu (where, TempoCurveItem);
			return true;
		}
		return button_press_handler (item, ev, TempoCurveItem);
	case GDK_BUTTON_RELEASE:
		/* taken here: the marker the curve belongs to and the canvas root
		 * would see it again */
		button_release_handler (item, ev, TempoCurveItem);
		return true;
	case GDK_MOTION_NOTIFY:
		return motion_handler (item, ev, false);
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail == GDK_NOTIFY_VIRTUAL || ev->crossing.detail == GDK_NOTIFY_NONLINEAR_VIRTUAL) {
			/* into or out of the curve with its texts (the group's own
			 * crossing): the curve fills most of the tempo bar, which stays
			 * lit while the pointer is over it */
			const VelmorCanvas::Color c = UIConfiguration::instance ().color_mod ("tempo bar", "marker bar");
			const bool enter = ev->type == GDK_ENTER_NOTIFY;
			if (_tempo_bar) {
				_tempo_bar->set_fill_color (enter ? Zedor2ezu::HSV (c).lighter (0.1).color () : c);
			}
			if (enter && !_drags->active ()) {
				choose_canvas_cursor_on_entry (TempoCurveItem);
			}
		}
		return false;
	default:
		break;
	}
	return false;
}

bool
Editor::start_tempo_marker_drag (Item* item, GdkEvent* ev, ItemType type, VelmorMarker* marker)
{
	if (!_session) {
		return false;
	}
	try {
		switch (type) {
		case TempoMarkerItem:
			if (TempoMarker* tm = dynamic_cast<TempoMarker*> (marker)) {
				/* the ends of the sections on either side; where the constraint
				 * modifier is the primary one, the primary modifier alone keeps
				 * changing the tempo itself */
				if (VelmorKeyboard::indicates_constraint (ev->button.state)
				    && !Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, Zedor2ezu::Keyboard::PrimaryModifier)) {
					_drags->set (new TempoEndDrag (*this, item, tm), ev);
				} else {
					_drags->set (new TempoMarkerDrag (*this, item, tm), ev);
				}
			}
			return true;
		case MeterMarkerItem:
			if (MeterMarker* mm = dynamic_cast<MeterMarker*> (marker)) {
				_drags->set (new MeterMarkerDrag (*this, item, mm), ev);
			}
			return true;
		case BBTMarkerItem:
			if (BBTMarker* bm = dynamic_cast<BBTMarker*> (marker)) {
				_drags->set (new BBTMarkerDrag (*this, item, bm), ev);
			}
			return true;
		case TempoCurveItem: {
			TempoCurve* c = item ? static_cast<TempoCurve*> (item->get_data ("tempo curve")) : 0;
			_drags->set (new TempoCurveDrag (*this, item, c ? &c->tempo () : 0), ev);
			return true;
		}
		default:
			return false;
		}
	} catch (failed_constructor const&) {
		/* the tempo or meter of a bars-and-beats point moves with its marker */
		return true;
	}
}
