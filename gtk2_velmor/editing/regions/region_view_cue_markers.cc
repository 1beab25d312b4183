/* A region view's cue markers: the named places its source keeps, drawn
 * over the region where they fall inside it. */

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "velmor/media/region.h"
#include "velmor/media/source.h"

#include "canvas/container.h"

#include "config/ui_config.h"

#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;

namespace {

/* Many region views often show one source (copies of a take, a loop laid out
 * along a track): they share one connection to its cue-marker signal. A
 * connection per view made opening and closing a large session quadratic,
 * each connect and disconnect copying the source's whole slot list. */
struct CueWatch {
	std::weak_ptr<VELMOR::Source> source;
	ZELT::ScopedConnection connection;
	std::set<RegionView*> views;
};

std::map<VELMOR::Source const*, std::unique_ptr<CueWatch>>&
cue_watches ()
{
	static std::map<VELMOR::Source const*, std::unique_ptr<CueWatch>> watches;
	return watches;
}

void
cue_markers_changed (VELMOR::Source const* key)
{
	auto i = cue_watches ().find (key);
	if (i == cue_watches ().end ()) {
		return;
	}
	/* a view's redraw may make or drop views: walk a copy, checking each */
	const std::vector<RegionView*> views (i->second->views.begin (), i->second->views.end ());
	for (RegionView* rv : views) {
		auto j = cue_watches ().find (key);
		if (j == cue_watches ().end ()) {
			return;
		}
		if (j->second->views.count (rv)) {
			rv->update_cue_markers ();
		}
	}
}

CueWatch&
cue_watch_for (std::shared_ptr<VELMOR::Source> const& src)
{
	std::unique_ptr<CueWatch>& w = cue_watches ()[src.get ()];
	/* a watch left by a source gone at the same address follows the new one */
	if (!w || w->source.lock () != src) {
		if (!w) {
			w.reset (new CueWatch);
		}
		w->source = src;
		VELMOR::Source const* key = src.get ();
		src->CueMarkersChanged.connect (w->connection, ZELT::MISSING_INVALIDATOR, [key] () { cue_markers_changed (key); },
		                                ZELT::EventLoop::get_event_loop_for_thread ());
	}
	return *w;
}

} // namespace

void
RegionView::stop_following_cue_markers ()
{
	if (!_cue_source) {
		return;
	}
	auto i = cue_watches ().find (_cue_source);
	_cue_source = nullptr;
	if (i == cue_watches ().end ()) {
		return;
	}
	i->second->views.erase (this);
	if (i->second->views.empty ()) {
		cue_watches ().erase (i);
	}
}

void
RegionView::clear_cue_markers ()
{
	for (auto& m : _cue_markers) {
		delete m.first;
	}
	_cue_markers.clear ();
}

double
RegionView::cue_line_height () const
{
	const double above_name = (has_name_highlight () && _height >= NAME_HIGHLIGHT_THRESH) ? _height - NAME_HIGHLIGHT_SIZE : _height;
	return std::max (0.0, above_name - 1);
}

void
RegionView::update_cue_markers ()
{
	const bool show = UIConfiguration::instance ().get_show_region_cue_markers ();
	if (!show && !_cue_markers_visible) {
		/* never shown: nothing to hide, nothing to follow */
		return;
	}
	std::shared_ptr<VELMOR::Source> src = _region ? _region->source (0) : std::shared_ptr<VELMOR::Source> ();
	if (!src) {
		clear_cue_markers ();
		stop_following_cue_markers ();
		_cue_markers_visible = show;
		return;
	}
	if (_cue_source != src.get ()) {
		stop_following_cue_markers ();
		clear_cue_markers ();
	}
	CueWatch& w = cue_watch_for (src);
	w.views.insert (this);
	_cue_source = src.get ();

	const timepos_t start = _region->start ();
	const timepos_t end = start + _region->length ();
	const VELMOR::CueMarkers model = src->cue_markers ();

	/* markers the source no longer holds go (a renamed one too: it comes
	 * back below under its new name) */
	for (auto i = _cue_markers.begin (); i != _cue_markers.end ();) {
		if (model.find (i->second) == model.end ()) {
			delete i->first;
			i = _cue_markers.erase (i);
		} else {
			++i;
		}
	}

	const std::string color = "region mark";
	for (VELMOR::CueMarker const& c : model) {
		const bool inside = !(c.position () < start) && c.position () < end;
		auto e = std::find_if (_cue_markers.begin (), _cue_markers.end (), [&c] (std::pair<VelmorMarker*, VELMOR::CueMarker> const& p) { return p.second == c; });
		if (e != _cue_markers.end ()) {
			if (!inside) {
				delete e->first;
				_cue_markers.erase (e);
				continue;
			}
			/* unchanged: the same marker, moved to where it falls now */
			VelmorMarker* m = e->first;
			m->set_position (timepos_t (start.distance (c.position ())));
			if (show) {
				m->show ();
				m->set_show_line (true);
			} else {
				m->hide ();
			}
			m->the_item ().raise_to_top ();
			continue;
		}
		if (!inside) {
			continue;
		}
		/* drawn at its distance from the region's start in the source */
		VelmorMarker* m = new VelmorMarker (get_time_axis_view ().editor (), *group, color, c.text (), VelmorMarker::RegionCueMark,
		                                    timepos_t (start.distance (c.position ())), false, this);
		m->set_show_line (true);
		m->set_line_height (cue_line_height ());
		m->the_item ().raise_to_top ();
		if (show) {
			m->show ();
		} else {
			m->hide ();
		}
		m->the_item ().Event.connect ([this, m] (GdkEvent* ev) { return CueMarkerEvent (ev, m); });
		_cue_markers.push_back (std::make_pair (m, c));
	}
	_cue_markers_visible = show;
}

void
RegionView::maybe_raise_cue_markers ()
{
	for (auto& m : _cue_markers) {
		m.first->the_item ().raise_to_top ();
	}
}

void
RegionView::reposition_cue_markers ()
{
	for (auto& m : _cue_markers) {
		m.first->reposition ();
	}
}

bool
RegionView::find_model_cue_marker (VelmorMarker* m, VELMOR::CueMarker& cm) const
{
	for (auto const& p : _cue_markers) {
		if (p.first == m) {
			cm = p.second;
			return true;
		}
	}
	return false;
}

void
RegionView::drop_cue_marker (VelmorMarker* m)
{
	for (auto i = _cue_markers.begin (); i != _cue_markers.end (); ++i) {
		if (i->first == m) {
			delete i->first;
			_cue_markers.erase (i);
			return;
		}
	}
}
