/*
 * Markers refer to tempo map points by plain pointer, and update() reads the point's current time
 * and moves the marker there. When another map is shown, the pointer must be reset before
 * update(), or the old map's point is read. A bars-and-beats marker also holds the tempo and meter
 * markers of its point and passes its moves on to them.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "canvas/container.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_curve.h"

using namespace Temporal;

MetricMarker::MetricMarker (Editor& ed, VelmorCanvas::Item& parent, std::string const& color, std::string const& name, Type type, timepos_t const& pos)
	: VelmorMarker (ed, parent, color, name, type, pos, false, nullptr, false)
	, _editor (ed)
{
	the_item ().Event.connect ([this] (GdkEvent* ev) { return _editor.tempo_marker_event (ev, this); });
}

TempoMarker::TempoMarker (Editor& ed, VelmorCanvas::Item& parent, std::string const& color, std::string const& text, TempoPoint const& t, uint32_t curve_color)
	: MetricMarker (ed, parent, color, text, Tempo, t.time ())
	, _tempo (&t)
{
	/* the curve starts at the marker's far side: its shape is ten pixels wide */
	_curve = new TempoCurve (ed, the_item (), curve_color, t, true, std::max (std::rint (10.0 * UIConfiguration::instance ().get_ui_scale ()), 2.0));
	// The curve is a child of the marker's own item, so it goes to the bottom there to keep from
	// covering the marker's other parts.
	_curve->the_item ()->lower_to_bottom ();
}

TempoMarker::~TempoMarker ()
{
	// This runs before the base class destructor, so the curve goes while the marker it was built
	// on still exists.
	delete _curve;
}

void
TempoMarker::update ()
{
	set_position (_tempo->time ());
}

MeterMarker::MeterMarker (Editor& ed, VelmorCanvas::Item& parent, std::string const& color, std::string const& text, MeterPoint const& m)
	: MetricMarker (ed, parent, color, text, Meter, m.time ())
	, _meter (&m)
{
}

std::string
MeterMarker::label_for (Temporal::Meter const& m)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%d/%d", m.divisions_per_bar (), m.note_value ());
	return buf;
}

void
MeterMarker::update ()
{
	set_position (_meter->time ());
}

BBTMarker::BBTMarker (Editor& ed, VelmorCanvas::Item& parent, std::string const& color, MusicTimePoint const& p)
	: MetricMarker (ed, parent, color, p.name (), MusicTimeMark, p.time ())
	, _point (&p)
{
	set_name (p.name ());
	// The partners are looked up only here, so the editor must already hold them when this marker
	// is made. Either may be null, hence the tests before each use.
	_tempo_marker = ed.find_marker_for_tempo (p);
	_meter_marker = ed.find_marker_for_meter (p);
}

void
BBTMarker::set_position (timepos_t const& pos)
{
	VelmorMarker::set_position (pos);
	if (_tempo_marker) {
		_tempo_marker->set_position (pos);
	}
	if (_meter_marker) {
		_meter_marker->set_position (pos);
	}
}

void
BBTMarker::update ()
{
	set_position (_point->time ());
	if (_tempo_marker) {
		// The partners were already moved by set_position; their own update() then reads the
		// points they hold, so those must be reset to the new map first as well.
		_tempo_marker->update ();
	}
	if (_meter_marker) {
		_meter_marker->update ();
	}
}
