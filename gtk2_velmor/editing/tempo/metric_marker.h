#pragma once

/* The markers of the tempo map on the editor's rulers: a tempo point with
 * its tempo curve, a time signature, and a bars-and-beats point, which
 * pins a bar and beat to an audio time and carries a tempo and a meter of
 * its own. The points belong to the tempo map the editor shows; when it
 * shows another copy of the map the markers are pointed at its points. */

#include "temporal/tempo.h"

#include "editing/markers/velmor_marker.h"

class Editor;
class TempoCurve;

/* What the three kinds share. The editor owns them in its mark lists; when a
 * new map is published (MapChanged, handled in the GUI thread) they are
 * pointed at its points, or remade when the points differ. */
class MetricMarker : public VelmorMarker
{
public:
	/* `color` a theme colour's name; the marker's own events go to the editor's tempo-map marker handler */
	MetricMarker (Editor&, VelmorCanvas::Item& parent, std::string const& color, std::string const& name, Type, Temporal::timepos_t const&);

	virtual Temporal::Point const& point () const = 0;
	/* to the point's time in the map shown now */
	virtual void update () = 0;

protected:
	Editor& _editor;
};

/* A tempo point's marker on the tempo bar; it owns the curve drawn from it
 * to the next tempo. */
class TempoMarker : public MetricMarker
{
public:
	TempoMarker (Editor&, VelmorCanvas::Item& parent, std::string const& color, std::string const& text, Temporal::TempoPoint const&, uint32_t curve_color);
	~TempoMarker () override;

	TempoCurve& curve () const { return *_curve; }
	Temporal::TempoPoint const& tempo () const { return *_tempo; }
	void reset_tempo (Temporal::TempoPoint const& t) { _tempo = &t; }
	Temporal::Point const& point () const override { return *_tempo; }
	void update () override;

private:
	Temporal::TempoPoint const* _tempo;
	TempoCurve* _curve;
};

/* A time signature's marker on the time-signature bar. */
class MeterMarker : public MetricMarker
{
public:
	MeterMarker (Editor&, VelmorCanvas::Item& parent, std::string const& color, std::string const& text, Temporal::MeterPoint const&);

	Temporal::MeterPoint const& meter () const { return *_meter; }
	void reset_meter (Temporal::MeterPoint const& m) { _meter = &m; }
	Temporal::Point const& point () const override { return *_meter; }
	void update () override;

	/* "6/8" for six eighths per bar */
	static std::string label_for (Temporal::Meter const&);

private:
	Temporal::MeterPoint const* _meter;
};

/* A bars-and-beats point's marker on the bars-and-beats ruler; the point's
 * own tempo and meter markers move with it. */
class BBTMarker : public MetricMarker
{
public:
	BBTMarker (Editor&, VelmorCanvas::Item& parent, std::string const& color, Temporal::MusicTimePoint const&);

	Temporal::MusicTimePoint const& mt_point () const { return *_point; }
	void reset_point (Temporal::MusicTimePoint const& p) { _point = &p; }
	Temporal::Point const& point () const override { return *_point; }
	void update () override;
	/* moves the tempo and meter markers of the same point along */
	void set_position (Temporal::timepos_t const&) override;
	TempoMarker* tempo_marker () const { return _tempo_marker; }
	MeterMarker* meter_marker () const { return _meter_marker; }

private:
	Temporal::MusicTimePoint const* _point;
	TempoMarker* _tempo_marker;
	MeterMarker* _meter_marker;
};
