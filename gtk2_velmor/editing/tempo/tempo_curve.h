#pragma once

/* The tempo of one section of the tempo map drawn along the tempo bar: a
 * filled curve from the section's tempo point to the next, higher for a
 * faster tempo within the range the editor gives all curves, with the
 * tempo at its start written at its left end and the tempo at its end at
 * its right end. */

#include <cstddef>
#include <cstdint>

#include <sigc++/trackable.h>

#include "canvas/types.h"
#include "temporal/tempo.h"
#include "zelt/signals.h"

namespace VelmorCanvas {
class Container;
class FramedCurve;
class Item;
class Text;
}

class PublicEditor;

/* Owned by its tempo marker and placed in the marker's group, so that it
 * starts at the marker; the editor sets its tempo range and duration when
 * it lays the markers out, and it redraws itself on a zoom. GUI thread. */
class TempoCurve : public sigc::trackable
{
public:
	/* `handle_events` changes nothing: the curve's events always go to
	 * the tempo bar beneath it */
	TempoCurve (PublicEditor&, VelmorCanvas::Item& parent, uint32_t rgba, Temporal::TempoPoint const&, bool handle_events, double marker_width);
	~TempoCurve ();

	/* the height of the curve area follows the ruler rows' height */
	static void setup_sizes (double timebar_height);
	static double curve_height;
	/* emitted by the destructor, before the items go */
	static ZELT::Signal<void (TempoCurve*)> CatchDeletion;

	/* "120", "120.5"; "96/8" where non-quarter pulses are allowed */
	static void format_tempo (double tempo, int note_type, char* buf, size_t bufsize);

	VelmorCanvas::Container* the_item () const { return group; }

	Temporal::TempoPoint const& tempo () const { return *_tempo; }
	/* nothing is drawn anew until the next set_duration */
	void reset_point (Temporal::TempoPoint const& t) { _tempo = &t; }
	/* rebuilds the curve and the texts for a section of `samples` */
	void set_duration (samplecnt_t samples);
	samplecnt_t duration () const { return _duration; }
	/* the editor's zoom changed: drawn again at the same duration */
	void reposition ();
	void set_max_tempo (double m) { _max_tempo = m; }
	void set_min_tempo (double m) { _min_tempo = m; }
	double max_tempo () const { return _max_tempo; }
	double min_tempo () const { return _min_tempo; }
	void set_color_rgba (uint32_t);
	uint32_t color () const { return _color; }
	void show ();
	void hide ();
	bool visible () const;

	/* what is drawn, in the curve group's coordinates */
	VelmorCanvas::Points const& points () const { return _points; }
	VelmorCanvas::FramedCurve& curve () const { return *_curve; }
	VelmorCanvas::Text& start_text () const { return *_start_text; }
	VelmorCanvas::Text& end_text () const { return *_end_text; }

private:
	PublicEditor& _editor;
	VelmorCanvas::Item& _parent;
	VelmorCanvas::Container* group;
	VelmorCanvas::Points _points;
	VelmorCanvas::FramedCurve* _curve;
	samplecnt_t _duration;
	double _marker_width;
	uint32_t _color;
	double _min_tempo;
	double _max_tempo;
	Temporal::TempoPoint const* _tempo;
	VelmorCanvas::Text* _start_text;
	VelmorCanvas::Text* _end_text;

	/* the height on the bar of a tempo in note types per minute */
	double y_of (double npm) const;
	/* the tempo at a sample position of the section, as a height on the bar
	 * kept within the curve area */
	double y_at_sample (samplepos_t) const;
	void set_texts ();
};
