#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "temporal/bbt_time.h"
#include "temporal/beats.h"
#include "temporal/timeline.h"
#include "temporal/types.h"

namespace Temporal {

class TempoMap;

/** A tempo: how many superclock ticks one note of `note_type` lasts (4 is a
 *  quarter note, 8 an eighth), at the start of its section and at its end.
 *  The tempo is ramped when the two differ: it then changes smoothly (linearly
 *  in beats) from the start value to the end value over its section. */
class Tempo {
public:
	enum Type {
		Ramped = 0,
		Constant = 1,
	};

	/** A constant tempo of `npm` note types per minute. */
	Tempo (double npm, int note_type);
	/** A tempo from `npm` to `enpm` note types per minute. */
	Tempo (double npm, double enpm, int note_type);
	/** Full form: speeds, superclocks per note type at start and end (these
	 *  are what counts; the speeds are kept as given), note type and flags. */
	Tempo (double npm, double enpm, superclock_t superclocks_per_note_type, superclock_t end_superclocks_per_note_type, int note_type, bool locked_to_meter = false, bool continuing = false);
	virtual ~Tempo () {}

	/** round(superclock rate × 60 ÷ npm), halves away from zero; never below 1.
	 *  A speed of zero or less is taken as 0.01 note types per minute. */
	static superclock_t double_npm_to_scpn (double npm);

	double note_types_per_minute () const;
	double end_note_types_per_minute () const;
	double quarter_notes_per_minute () const;
	double end_quarter_notes_per_minute () const;
	/** Speeds as given when the tempo was made (they may carry more digits
	 *  than the superclock counts). */
	double specified_npm () const { return _npm; }
	double specified_enpm () const { return _enpm; }

	int note_type () const { return _note_type; }
	superclock_t superclocks_per_note_type () const { return _superclocks_per_note_type; }
	superclock_t end_superclocks_per_note_type () const { return _end_superclocks_per_note_type; }
	double superclocks_per_quarter_note () const { return (double) _superclocks_per_note_type * _note_type / 4.0; }
	double end_superclocks_per_quarter_note () const { return (double) _end_superclocks_per_note_type * _note_type / 4.0; }
	double samples_per_note_type (int sample_rate) const { return (double) _superclocks_per_note_type * sample_rate / superclock_ticks_per_second (); }
	double samples_per_quarter_note (int sample_rate) const { return superclocks_per_quarter_note () * sample_rate / superclock_ticks_per_second (); }

	bool locked_to_meter () const { return _locked_to_meter; }
	bool continuing () const { return _continuing; }
	bool ramped () const { return _superclocks_per_note_type != _end_superclocks_per_note_type; }
	Type type () const { return ramped () ? Ramped : Constant; }

	/** Same superclocks per note type at start and end, note type and flags. */
	bool operator== (Tempo const&) const;
	bool operator!= (Tempo const& o) const { return !(*this == o); }

protected:
	friend class TempoMap;
	void set_end_superclocks_per_note_type (superclock_t);
	void set_superclocks_per_note_type (superclock_t);

	double _npm;
	double _enpm;
	superclock_t _superclocks_per_note_type;
	superclock_t _end_superclocks_per_note_type;
	int8_t _note_type;
	bool _locked_to_meter;
	bool _continuing;
};

/** A time signature: divisions per bar of note value (6/8: six eighths).
 *  Bars|beats|ticks count divisions of the meter with 1920 ticks each. */
class Meter {
public:
	/** Both values are kept within 1..127. */
	Meter (int divisions_per_bar, int note_value);
	virtual ~Meter () {}

	/** Kept as 8-bit counts; read as int so that they print as numbers. */
	int divisions_per_bar () const { return _divisions_per_bar; }
	int note_value () const { return _note_value; }

	/** Length of one bar in quarter notes. */
	Beats quarters_per_bar () const { return to_quarters (BBT_Offset (1, 0, 0)); }
	/** Quarter notes of a bars|beats|ticks distance in this meter (rounded to the tick). */
	Beats to_quarters (BBT_Offset const&) const;
	/** Bars|beats|ticks of a quarter-note distance (bars and beats counted from 0). */
	BBT_Offset to_bbt (Beats const&) const;

	/** Nearest bar start (the middle of a bar rounds up). */
	BBT_Time round_to_bar (BBT_Time const&) const;
	/** The bar start at or after. */
	BBT_Time round_up_to_bar (BBT_Time const&) const;
	/** The bar start at or before. */
	BBT_Time round_down_to_bar (BBT_Time const&) const;
	/** Nearest whole beat (960 ticks or more round up), carrying into the next bar. */
	BBT_Time round_to_beat (BBT_Time const&) const;
	BBT_Time round_up_to_beat (BBT_Time const&) const;
	BBT_Time round_down_to_beat (BBT_Time const&) const;

	/** A position moved by a distance within this meter, normalised. */
	BBT_Time bbt_add (BBT_Time const&, BBT_Offset const&) const;
	BBT_Time bbt_subtract (BBT_Time const&, BBT_Offset const&) const;
	/** The distance from b to a (a − b), normalised. */
	BBT_Offset bbt_delta (BBT_Time const& a, BBT_Time const& b) const;

	bool operator== (Meter const& o) const { return _divisions_per_bar == o._divisions_per_bar && _note_value == o._note_value; }
	bool operator!= (Meter const& o) const { return !(*this == o); }

protected:
	friend class TempoMap;
	int64_t ticks_per_bar () const { return (int64_t) _divisions_per_bar * ticks_per_beat; }

	int8_t _divisions_per_bar;
	int8_t _note_value;
};

/** A position on a tempo map, known in superclocks, quarter notes and
 *  bars|beats|ticks. */
class Point {
public:
	Point (superclock_t sc, Beats const& quarters, BBT_Time const& bbt) : _sclock (sc), _quarters (quarters), _bbt (bbt) {}
	virtual ~Point () {}

	superclock_t sclock () const { return _sclock; }
	Beats beats () const { return _quarters; }
	BBT_Time bbt () const { return _bbt; }
	/** The point's time: in beat time, except for bars-and-beats markers
	 *  (MusicTimePoint), which sit at an audio time. */
	virtual timepos_t time () const { return timepos_t (_quarters); }
	samplepos_t sample (int sample_rate) const { return superclock_to_samples (_sclock, sample_rate); }

protected:
	friend class TempoMap;
	superclock_t _sclock;
	Beats _quarters;
	BBT_Time _bbt;
};

/** A tempo change on a map. Its section runs to the next tempo point (or
 *  bars-and-beats marker). */
class TempoPoint : public Tempo, public virtual Point {
public:
	TempoPoint (Tempo const& t, superclock_t sc, Beats const& q, BBT_Time const& bbt) : Point (sc, q, bbt), Tempo (t), _omega (0.0) {}

	/** Superclocks per note type in force at a position of this section
	 *  (the start value before the point, the end value past the section). */
	superclock_t superclocks_per_note_type_at (timepos_t const&) const;
	double note_types_per_minute_at_DOUBLE (timepos_t const& t) const { return 60.0 * superclock_ticks_per_second () / (double) superclocks_per_note_type_at (t); }
	/** Whether the tempo really changes over its section (it is ramped and
	 *  a following tempo ends the section). */
	bool actually_ramped () const { return _omega != 0.0; }
	/** Change of quarter notes per superclock for every quarter note of the section. */
	double omega () const { return _omega; }

	/** Superclock at a quarter-note position, within this point's section. */
	superclock_t superclock_at (Beats const& qn) const;
	/** Quarter notes at a superclock, within this point's section. */
	Beats quarters_at_superclock (superclock_t) const;

	bool operator== (TempoPoint const& o) const { return Tempo::operator== (o) && _sclock == o._sclock; }

protected:
	friend class TempoMap;
	double _omega;
};

/** A time signature change on a map; it always starts a bar. */
class MeterPoint : public Meter, public virtual Point {
public:
	MeterPoint (Meter const& m, superclock_t sc, Beats const& q, BBT_Time const& bbt) : Point (sc, q, bbt), Meter (m) {}

	/** Bars|beats|ticks at a quarter-note position, counted from this point. */
	BBT_Time bbt_at (Beats const& qn) const;
	/** Quarter notes at bars|beats|ticks, counted from this point. */
	Beats quarters_at (BBT_Time const&) const;

	bool operator== (MeterPoint const& o) const { return Meter::operator== (o) && _sclock == o._sclock; }
};

/** A bars-and-beats marker: at a fixed audio time it sets tempo and meter and
 *  restarts the bar count at a given bars|beats value. */
class MusicTimePoint : public TempoPoint, public MeterPoint {
public:
	MusicTimePoint (superclock_t sc, Beats const& q, BBT_Time const& bbt, Tempo const& t, Meter const& m, std::string const& name = std::string ())
		: Point (sc, q, bbt), TempoPoint (t, sc, q, bbt), MeterPoint (m, sc, q, bbt), _name (name) {}

	timepos_t time () const override { return timepos_t::from_superclock (_sclock); }
	std::string const& name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }

	bool operator== (MusicTimePoint const& o) const { return TempoPoint::operator== (o) && MeterPoint::operator== (o) && _bbt == o._bbt && _name == o._name; }

private:
	std::string _name;
};

/** The tempo and meter in force together. */
class TempoMetric {
public:
	/** `reftime` is the position bar numbers count from: the time of the
	 *  bars-and-beats marker in force (zero when there is none). The map's
	 *  metric_at fills it in. */
	TempoMetric (TempoPoint const& t, MeterPoint const& m, timepos_t const& reftime = timepos_t ()) : _tempo (&t), _meter (&m), _reftime (reftime) {}

	TempoPoint const& tempo () const { return *_tempo; }
	MeterPoint const& meter () const { return *_meter; }
	timepos_t const& reftime () const { return _reftime; }

	int divisions_per_bar () const { return _meter->divisions_per_bar (); }
	int note_value () const { return _meter->note_value (); }
	int note_type () const { return _tempo->note_type (); }
	double note_types_per_minute () const { return _tempo->note_types_per_minute (); }
	double end_note_types_per_minute () const { return _tempo->end_note_types_per_minute (); }
	double quarter_notes_per_minute () const { return _tempo->quarter_notes_per_minute (); }
	superclock_t superclocks_per_note_type () const { return _tempo->superclocks_per_note_type (); }

	/** Quarter notes of a bars|beats|ticks value counted from the meter's point. */
	Beats quarters_at (BBT_Time const& bbt) const { return _meter->quarters_at (bbt); }
	BBT_Time bbt_at (Beats const& q) const { return _meter->bbt_at (q); }
	superclock_t superclock_at (Beats const& q) const { return _tempo->superclock_at (q); }
	Beats quarters_at_superclock (superclock_t s) const { return _tempo->quarters_at_superclock (s); }

	BBT_Time round_to_bar (BBT_Time const& b) const { return _meter->round_to_bar (b); }

protected:
	TempoPoint const* _tempo;
	MeterPoint const* _meter;
	timepos_t _reftime;
};

/** A grid point (bar, beat or beat division) with the metric in force there. */
class TempoMapPoint : public Point, public TempoMetric {
public:
	TempoMapPoint (TempoMetric const& tm, superclock_t sc, Beats const& q, BBT_Time const& bbt) : Point (sc, q, bbt), TempoMetric (tm) {}
	bool is_bar () const { return _bbt.is_bar (); }
};

typedef std::vector<TempoMapPoint> TempoMapPoints;

/** Material moved from one tempo map into another (copy, cut, paste). Point
 *  positions are kept relative to the start of the copied range. */
class TempoMapCutBuffer {
public:
	TempoMapCutBuffer (timecnt_t const& duration);
	~TempoMapCutBuffer ();

	timecnt_t const& duration () const { return _duration; }
	bool empty () const { return _tempos.empty () && _meters.empty () && _bartimes.empty (); }

	std::vector<TempoPoint*> const& tempos () const { return _tempos; }
	std::vector<MeterPoint*> const& meters () const { return _meters; }
	std::vector<MusicTimePoint*> const& bartimes () const { return _bartimes; }
	/** The tempo and meter in force at the start and at the end of the range. */
	Tempo const* start_tempo () const { return _start_tempo.get (); }
	Meter const* start_meter () const { return _start_meter.get (); }
	Tempo const* end_tempo () const { return _end_tempo.get (); }
	Meter const* end_meter () const { return _end_meter.get (); }

	void dump (std::ostream&) const;

private:
	friend class TempoMap;
	TempoMapCutBuffer (TempoMapCutBuffer const&) = delete;
	TempoMapCutBuffer& operator= (TempoMapCutBuffer const&) = delete;

	timecnt_t _duration;
	std::vector<TempoPoint*> _tempos;
	std::vector<MeterPoint*> _meters;
	std::vector<MusicTimePoint*> _bartimes;
	std::unique_ptr<Tempo> _start_tempo;
	std::unique_ptr<Meter> _start_meter;
	std::unique_ptr<Tempo> _end_tempo;
	std::unique_ptr<Meter> _end_meter;
};

/** What a tempo mapping edit re-times: the two domains and the positions
 *  and durations that the engine records for it. */
struct DomainBounceInfo {
	DomainBounceInfo (TimeDomain f, TimeDomain t, bool mm = false) : from (f), to (t), move_markers (mm) {}

	TimeDomain from;
	TimeDomain to;
	bool move_markers;

	typedef std::map<timepos_t*, timepos_t> PositionMap;
	typedef std::map<timecnt_t*, timecnt_t> DurationMap;
	PositionMap positions;
	DurationMap durations;
};

} // namespace Temporal

#include "temporal/tempo_map.h"
#include "temporal/tempo_command.h"
