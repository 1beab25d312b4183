#pragma once

/* The tempo of one section of the tempo map drawn along the tempo bar:
 * a filled line from the section's tempo point to the next, higher for a
 * faster tempo within the range the editor gives all curves, with the
 * tempo written at its start. */

#include <cstdint>

#include "temporal/tempo.h"

namespace VelmorCanvas {
class Container;
class Item;
class PolyLine;
class Text;
}

class EditingContext;

/* Owned by its tempo marker (the marker's item is its parent); the editor
 * sets its duration and the tempo range when it lays the markers out. */
class TempoCurve
{
public:
	TempoCurve (EditingContext&, VelmorCanvas::Item& parent, uint32_t rgba, Temporal::TempoPoint const&, bool handle_events, double marker_width);
	~TempoCurve ();

	Temporal::TempoPoint const& tempo () const { return *_tempo; }
	void reset_point (Temporal::TempoPoint const& t);
	void set_duration (samplecnt_t samples);
	samplecnt_t duration () const { return _duration; }
	void set_max_tempo (double);
	void set_min_tempo (double);
	double max_tempo () const { return _max_tempo; }
	double min_tempo () const { return _min_tempo; }
	void set_color_rgba (uint32_t);
	uint32_t color () const { return _color; }
	void show ();
	void hide ();
	bool visible () const;
	/* redraws for the editor's zoom and the point's current tempo */
	void redraw ();
	VelmorCanvas::Item& item () const;
	/* the height of the curve at its start and end, pixels from the bar's top
	 * (the bottom of the bar is curve_height) */
	double start_y () const;
	double end_y () const;

	static const double curve_height;

private:
	EditingContext& _editor;
	Temporal::TempoPoint const* _tempo;
	VelmorCanvas::PolyLine* _curve;
	VelmorCanvas::Text* _text;
	samplecnt_t _duration;
	double _max_tempo;
	double _min_tempo;
	uint32_t _color;
	double _marker_width;

	double y_of (double npm) const;
};
