#include <algorithm>
#include <cstdio>

#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/text.h"

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/tempo/tempo_curve.h"
#include "editing/regions/time_axis_view_item.h"

using namespace VelmorCanvas;

const double TempoCurve::curve_height = 17.0;

namespace {
/* the curve keeps to the lower part of the bar, under the tempo's text */
const double curve_top = 10.0;
}

TempoCurve::TempoCurve (EditingContext& ed, Item& parent, uint32_t rgba, Temporal::TempoPoint const& t, bool handle_events, double marker_width)
	: _editor (ed)
	, _tempo (&t)
	, _duration (UINT32_MAX)
	, _max_tempo (200)
	, _min_tempo (40)
	, _color (rgba)
	, _marker_width (marker_width)
{
	_curve = new PolyLine (&parent);
	_curve->set_name ("tempo curve");
	_curve->set_data ("tempo curve", this);
	_curve->set_fill_y1 (curve_height);
	_curve->set_fill (true);
	_curve->set_ignore_events (!handle_events);
	_text = new Text (&parent);
	_text->set_font_description (TimeAxisViewItem::NAME_FONT);
	_text->set_ignore_events (true);
	_text->set_color (UIConfiguration::instance ().color ("ruler text"));
	set_color_rgba (rgba);
	redraw ();
}

TempoCurve::~TempoCurve ()
{
	delete _text;
	delete _curve;
}

Item&
TempoCurve::item () const
{
	return *_curve;
}

void
TempoCurve::reset_point (Temporal::TempoPoint const& t)
{
	_tempo = &t;
	redraw ();
}

void
TempoCurve::set_duration (samplecnt_t s)
{
	_duration = s;
	redraw ();
}

void
TempoCurve::set_max_tempo (double m)
{
	_max_tempo = m;
	redraw ();
}

void
TempoCurve::set_min_tempo (double m)
{
	_min_tempo = m;
	redraw ();
}

void
TempoCurve::set_color_rgba (uint32_t c)
{
	_color = c;
	_curve->set_fill_color (Zedor2ezu::change_alpha (c, 0.35));
	_curve->set_outline_color (c);
}

void
TempoCurve::show ()
{
	_curve->show ();
	_text->show ();
}

void
TempoCurve::hide ()
{
	_curve->hide ();
	_text->hide ();
}

bool
TempoCurve::visible () const
{
	return _curve->visible ();
}

double
TempoCurve::y_of (double npm) const
{
	const double span = _max_tempo - _min_tempo;
	const double f = span > 0 ? (npm - _min_tempo) / span : 0.5;
	return curve_top + (curve_height - curve_top) * (1.0 - std::max (0.0, std::min (1.0, f)));
}

double
TempoCurve::start_y () const
{
	return y_of (_tempo->note_types_per_minute ());
}

double
TempoCurve::end_y () const
{
	return y_of (_tempo->end_note_types_per_minute ());
}

void
TempoCurve::redraw ()
{
	const double spp = std::max<double> (1, _editor.samples_per_pixel ());
	/* the last section runs on: no need to draw far past any screen */
	const double w = std::min ((double) _duration / spp, 1.0e7);
	Points pts;
	const double y0 = start_y ();
	const double y1 = end_y ();
	if (_tempo->ramped () && w > 1) {
		const int n = std::max (2, std::min (64, (int) (w / 8)));
		for (int i = 0; i <= n; ++i) {
			const double x = w * i / n;
			pts.push_back (Duple (x, y0 + (y1 - y0) * i / n));
		}
	} else {
		pts.push_back (Duple (0, y0));
		pts.push_back (Duple (std::max (1.0, w), y0));
	}
	_curve->set (pts);
	char buf[32];
	if (_tempo->ramped ()) {
		snprintf (buf, sizeof (buf), "%.3g>%.3g", _tempo->note_types_per_minute (), _tempo->end_note_types_per_minute ());
	} else {
		snprintf (buf, sizeof (buf), "%.4g", _tempo->note_types_per_minute ());
	}
	_text->set (buf);
	_text->set_position (Duple (_marker_width + 2, -1));
	_text->clamp_width (std::max (0.0, w - _marker_width - 4));
}
