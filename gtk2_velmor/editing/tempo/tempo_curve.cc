/*
 * Draws a tempo section as a polyline with a text at each end, all children of one canvas group.
 * The constructor builds the items, but the shape appears only with set_duration, which turns
 * samples into pixels at the editor's current zoom and tempi into heights through y_of. Changes to
 * the tempo range, the tempo point or the shared curve height therefore show at the next
 * set_duration or reposition. Events on the curve or group are handed to the editor.
 */
#include <cmath>
#include <cstdio>

#include "canvas/container.h"
#include "canvas/curve.h"
#include "canvas/text.h"

#include "temporal/timeline.h"
#include "temporal/types.h"

#include "zelt/compose.h"

#include "config/ui_config.h"
#include "utils/utils.h"

#include "editing/editor/public_editor.h"
#include "editing/tempo/tempo_curve.h"

using namespace VelmorCanvas;

double TempoCurve::curve_height = 13.0;
ZELT::Signal<void (TempoCurve*)> TempoCurve::CatchDeletion;

namespace {

// Inverts a note length into a rate: a note lasting half a second's worth of superclocks gives 60
// / 0.5 = 120. The length must not be zero.
double
npm_of (Temporal::superclock_t superclocks_per_note_type)
{
	return 60.0 * Temporal::superclock_ticks_per_second () / (double) superclocks_per_note_type;
}

/* the style is looked up once: it takes a window of its own to resolve */
Pango::FontDescription const&
marker_font ()
{
	static Pango::FontDescription const fd (VELMOR_UI_UTILS::get_font_for_style ("MarkerText"));
	return fd;
}

} // namespace

// Shared by all curves. A bar height of 15.5 at UI scale 1 gives 15 - 2.5 = 12.5.
void
TempoCurve::setup_sizes (double timebar_height)
{
	curve_height = std::floor (timebar_height) - 2.5 * UIConfiguration::instance ().get_ui_scale ();
}

void
TempoCurve::format_tempo (double tempo, int note_type, char* buf, size_t bufsize)
{
	/* a tempo within a tenth of a whole number reads as that number */
	const bool whole = std::fmod (tempo, 1.0) < 0.1;
	if (UIConfiguration::instance ().get_allow_non_quarter_pulse ()) {
		if (whole) {
			snprintf (buf, bufsize, "%d/%d", (int) tempo, note_type);
		} else {
			snprintf (buf, bufsize, "%.1f/%d", tempo, note_type);
		}
	} else if (whole) {
		snprintf (buf, bufsize, "%d", (int) tempo);
	} else {
		snprintf (buf, bufsize, "%.1f", tempo);
	}
}

TempoCurve::TempoCurve (PublicEditor& ed, Item& parent, uint32_t rgba, Temporal::TempoPoint const& t, bool, double marker_width)
	: _editor (ed)
	, _parent (parent)
	, group (0)
	, _curve (0)
	, _duration (UINT32_MAX)
	, _marker_width (marker_width)
	, _color (rgba)
	, _min_tempo (40)
	, _max_tempo (200)
	, _tempo (&t)
	, _start_text (0)
	, _end_text (0)
{
	_editor.set_tempo_curve_range (_max_tempo, _min_tempo);

	const double npm = t.note_types_per_minute ();
	// The group starts one pixel past the marker's width, so x = 0 in the points is marker_width +
	// 1 in the parent. set_duration subtracts the same amount at the right end.
	group = new Container (&_parent, Duple (marker_width + 1, 1));
	group->set_name (ZELT::string_compose ("TempoCurve::group for %1", npm));
	_curve = new FramedCurve (group);
	_curve->set_name (ZELT::string_compose ("TempoCurve::curve for %1", npm));
	_curve->set_points_per_segment (3);
	_curve->set (_points);

	_start_text = new Text (group);
	_end_text = new Text (group);
	for (Text* text : { _start_text, _end_text }) {
		text->set_font_description (marker_font ());
		text->set_color (0xffffffff);
	}
	set_texts ();
	set_color_rgba (rgba);

	_curve->set_data ("tempo curve", this);
	/* the editor decides what presses and drags on the curve (and on its
	 * texts, through the group) do; it is always handed the drawn curve */
	_curve->Event.connect ([this] (GdkEvent* ev) { return _editor.canvas_tempo_curve_event (ev, _curve, this); });
	group->Event.connect ([this] (GdkEvent* ev) { return _editor.canvas_tempo_curve_event (ev, _curve, this); });
}

TempoCurve::~TempoCurve ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
	/* the curve and the texts go with the group */
	delete group;
}

void
TempoCurve::set_color_rgba (uint32_t c)
{
	_color = c;
	_curve->set_fill_color (UIConfiguration::instance ().color_mod (c, "selection rect"));
	_curve->set_outline_color (c);
}

void
TempoCurve::show ()
{
	group->show ();
}

void
TempoCurve::hide ()
{
	group->hide ();
}

bool
TempoCurve::visible () const
{
	return group->visible ();
}

// Maps the tempo range linearly onto the curve area, with y growing downwards. With height 13 and
// range 40 to 200, 40 gives 13 (bottom), 120 gives 6.5 and 200 gives 0 (top). The two limits must
// differ, and a tempo outside them gives a height outside the area.
double
TempoCurve::y_of (double npm) const
{
	const double h = curve_height;
	return h + h * (_min_tempo - npm) / (_max_tempo - _min_tempo);
}

double
TempoCurve::y_at_sample (samplepos_t q) const
{
	// Asks this section's own tempo point for the value, so q is a position on the whole timeline,
	// not an offset into the section.
	const double y = y_of (npm_of (_tempo->superclocks_per_note_type_at (Temporal::timepos_t (q))));
	return std::max (0.0, std::min (curve_height, y));
}

void
TempoCurve::set_texts ()
{
	char buf[32];
	format_tempo (_tempo->note_types_per_minute (), _tempo->note_type (), buf, sizeof (buf));
	_start_text->set (buf);
	format_tempo (_tempo->end_note_types_per_minute (), _tempo->note_type (), buf, sizeof (buf));
	_end_text->set (buf);
}

void
TempoCurve::set_duration (samplecnt_t d)
{
	const double h = curve_height;
	const double w = _marker_width;
	const double spp = (double) _editor.samples_per_pixel ();
	const double l = std::round (d / spp);

	// The outline begins at the bottom left corner and then rises at x = 0 to the height of the
	// starting tempo.
	_points.clear ();
	_points.push_back (Duple (0, h));

	if (_tempo->superclocks_per_note_type () == _tempo->end_superclocks_per_note_type ()) {
		const double y = y_of (_tempo->note_types_per_minute ());
		_points.push_back (Duple (0, y));
		// Takes back the group's offset: with a marker 10 wide and a section of 200 pixels, the
		// curve ends at 189, which is 200 in the parent.
		_points.push_back (Duple (l - w - 1, y));
	} else {
		/* the ramp as the tempo map has it, sampled at every fifth */
		const samplepos_t p = Temporal::int128_muldiv (_tempo->sclock (), Temporal::most_recent_engine_sample_rate (), Temporal::superclock_ticks_per_second ());
		// A section of 48000 samples is read at 0, 9600, 19200, 28800 and 38400, with the end
		// point added after the loop. The step is kept at 1 or more, as a step of 0 would never
		// end the loop.
		samplecnt_t step = d / 5;
		if (step < 2) {
			step = 1;
		}
		for (samplecnt_t s = 0; s < d; s += step) {
			_points.push_back (Duple (std::round (s / spp), y_at_sample (p + s)));
		}
		_points.push_back (Duple (l - w - 1, y_at_sample (p + d)));
	}

	_curve->set (_points);

	// The texts must be renewed before they are placed, since the end text's position and the fit
	// test below use their widths.
	set_texts ();
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	_start_text->set_position (Duple (10 * scale, 0.5 * scale));
	_end_text->set_position (Duple (l - (10 * scale + _end_text->text_width () + w), 0.5 * scale));

	/* a section too short for both texts shows neither */
	if (l < _start_text->text_width () + _end_text->text_width () + 20 * scale) {
		_start_text->hide ();
		_end_text->hide ();
	} else {
		_start_text->show ();
		_end_text->show ();
	}

	_duration = d;
}

void
TempoCurve::reposition ()
{
	set_duration (_duration);
}
