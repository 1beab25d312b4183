/* Nudging: the selected regions, else the selected markers' locations, else
 * the selected control points, else the playhead move by the nudge
 * distance; two more commands move regions by the session's capture offset.
 * Each edit is one undo step, none when nothing moved. */

#include <algorithm>
#include <cmath>

#include "zelt/memento_command.h"

#include "noktal/control_list.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"


#include "text/i18n.h"

#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/context/lazy_command.h"
#include "editing/context/selection.h"
#include "shared_widgets/audio_clock.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* The selected (or entered) regions moved by the session's capture offset
 * with `move`, as one undo step named `op`. */
template <typename Move>
void
nudge_by_capture_offset (Editor& editor, std::string const& op, Move move)
{
	VELMOR::Session* session = editor.session ();
	if (!session) {
		return;
	}
	std::list<std::shared_ptr<VELMOR::Region>> regions = editor.get_regions_from_selection_and_entered ().regionlist ();
	if (regions.empty ()) {
		return;
	}
	const timecnt_t offset ((samplecnt_t) session->capture_offset ());
	LazyCommand cmd (session, op);
	cmd.open ();
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		r->clear_changes ();
		move (*r, offset);
		cmd.add (r);
	}
}

} // namespace

timecnt_t
Editor::get_nudge_distance (timepos_t const& pos, timecnt_t& next) const
{
	/* the nudge clock's duration, measured where the nudged thing is */
	const timecnt_t d (nudge_clock ().current_duration (pos).distance (), pos);
	/* the smallest step of the position's time domain */
	const timecnt_t step = pos.time_domain () == Temporal::AudioTime ? timecnt_t ((samplecnt_t) 1, pos)
	                                                                  : timecnt_t (Temporal::Beats::ticks (1), pos);
	next = d + step;
	return d;
}

/* the selected regions, else the selected markers, else the selected
 * control points, by the nudge distance (or the step past it); false when
 * nothing of those is selected */
bool
Editor::nudge_selection (bool forwards, bool next)
{
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (!regions.empty ()) {
		/* a distance in bars and beats spans other times where the tempo differs */
		nudge_regions (forwards, [this, next] (timepos_t const& at) {
			timecnt_t n;
			const timecnt_t d = get_nudge_distance (at, n);
			return next ? n : d;
		});
		return true;
	}
	if (!selection->markers.empty ()) {
		nudge_markers (forwards, next);
		return true;
	}
	if (!selection->points.empty ()) {
		nudge_points (forwards, next);
		return true;
	}
	return false;
}

void
Editor::nudge_forward (bool next, bool force_playhead)
{
	if (!_session) {
		return;
	}
	if (!force_playhead && nudge_selection (true, next)) {
		return;
	}
	timecnt_t n;
	const timecnt_t d = get_nudge_distance (timepos_t (_session->transport_sample ()), n);
	locate (_session->transport_sample () + d.samples ());
}

void
Editor::nudge_backward (bool next, bool force_playhead)
{
	if (!_session) {
		return;
	}
	if (!force_playhead && nudge_selection (false, next)) {
		return;
	}
	const samplepos_t now = _session->transport_sample ();
	timecnt_t n;
	const timecnt_t d = get_nudge_distance (timepos_t (now), n);
	if (now > d.samples ()) {
		locate (now - d.samples ());
	} else {
		_session->goto_start (false);
	}
}

bool
Editor::nudge_markers (bool forward, bool next)
{
	LazyCommand cmd (_session, forward ? _("nudge location forward") : _("nudge location backward"));
	for (VelmorMarker* m : selection->markers) {
		bool is_start = false;
		VELMOR::Location* loc = find_location_from_marker (m, is_start);
		if (!loc) {
			continue;
		}
		XMLNode& before = loc->get_state ();
		const timepos_t at = is_start ? loc->start () : loc->end ();
		timecnt_t n;
		timecnt_t d = get_nudge_distance (at, n);
		if (next) {
			d = n;
		}
		const timepos_t most = timepos_t::max (d.time_domain ());
		const timecnt_t length = loc->length ();
		if (is_start) {
			if (forward) {
				if (most.earlier (d) > loc->end ()) {
					loc->set_start (loc->start () + d, false);
				} else {
					loc->set_start (most.earlier (length), false);
				}
			} else if (timepos_t (d) < loc->start ()) {
				loc->set_start (loc->start ().earlier (d), false);
			} else {
				loc->set_start (timepos_t (loc->start ().time_domain ()), false);
			}
		} else {
			if (forward) {
				if (most.earlier (d) > loc->end ()) {
					loc->set_end (loc->end () + d, false);
				} else {
					loc->set_end (most, false);
				}
			} else if (timepos_t (d + length) < loc->end ()) {
				loc->set_end (loc->end ().earlier (d), false);
			} else {
				loc->set_end (timepos_t (length), false);
			}
			if (loc->is_session_range ()) {
				_session->set_session_range_is_free (false);
			}
		}
		cmd.add (new ZELT::MementoCommand<VELMOR::Location> (*loc, &before, &loc->get_state ()));
	}
	return cmd.opened ();
}

bool
Editor::nudge_points (bool forward, bool next)
{
	LazyCommand cmd (_session, forward ? _("nudge automation forward") : _("nudge automation backward"));
	timepos_t last_moved;
	unsigned moved = 0;
	/* the points' lines are rebuilt as their lists change: take the events first */
	std::vector<std::pair<std::shared_ptr<VELMOR::AutomationList>, Noktal::ControlEvent*>> events;
	for (ControlPoint* cp : selection->points) {
		if (cp->line () && cp->line ()->the_list () && cp->model ()) {
			events.emplace_back (cp->line ()->the_list (), cp->model ());
		}
	}
	for (auto const& e : events) {
		std::shared_ptr<VELMOR::AutomationList> list = e.first;
		Noktal::ControlList::iterator i = std::find (list->begin (), list->end (), e.second);
		if (i == list->end ()) {
			continue;
		}
		const timepos_t pos = (*i)->when;
		timecnt_t n;
		timecnt_t d = get_nudge_distance (pos, n);
		if (next) {
			d = n;
		}
		timepos_t to;
		if (forward) {
			to = pos + d;
			Noktal::ControlList::iterator after = std::next (i);
			if (after != list->end () && (*after)->when <= to) {
				continue;
			}
		} else {
			to = timepos_t (d) < pos ? pos.earlier (d) : timepos_t (pos.time_domain ());
			if (i != list->begin () && (*std::prev (i))->when >= to) {
				continue;
			}
		}
		XMLNode& before = list->get_state ();
		list->freeze ();
		list->modify (i, to, (*i)->value);
		list->thaw ();
		cmd.add (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, &before, &list->get_state ()));
		last_moved = to;
		++moved;
	}
	if (moved && events.size () == 1) {
		locate (last_moved.samples ());
	}
	return moved > 0;
}

void
Editor::nudge_forward_capture_offset ()
{
	nudge_by_capture_offset (*this, _("nudge forward"), [] (VELMOR::Region& r, timecnt_t const& offset) { r.set_position (r.position () + offset); });
}

void
Editor::nudge_backward_capture_offset ()
{
	nudge_by_capture_offset (*this, _("nudge backward"), [] (VELMOR::Region& r, timecnt_t const& offset) {
		if (r.position () > timepos_t (offset)) {
			r.set_position (r.position ().earlier (offset));
		} else {
			r.set_position (timepos_t (r.position ().time_domain ()));
		}
	});
}
