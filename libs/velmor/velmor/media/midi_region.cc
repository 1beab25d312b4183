/*
 * Gives a region access to its MIDI source and model, clones it, and exports the part it plays as
 * a Standard MIDI File. Most accessors go through midi_source() and cope with a null result.
 * Export first gathers tempo, meter and MIDI events in one list with ticks counted from the
 * region's start, then sorts that list and writes it as delta times.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "velmor/media/midi_region.h"

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/strutils.h"
#include "noktal/smf.h"
#include "noktal/smf_sequence.h"
#include "temporal/tempo_map.h"

#include "velmor/media/midi_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

MidiRegion::MidiRegion (Session& s, SourceList const& srcs)
	: Region (s, DataType::MIDI, srcs)
{
}

MidiRegion::MidiRegion (std::shared_ptr<const MidiRegion> other, timecnt_t const& offset)
	: Region (other, offset)
{
}

MidiRegion::~MidiRegion ()
{
}

// Null when the source is not a MidiSource, which callers have to check.
std::shared_ptr<MidiSource>
MidiRegion::midi_source (uint32_t n) const
{
	return std::dynamic_pointer_cast<MidiSource> (source (n));
}

std::shared_ptr<MidiModel>
MidiRegion::model () const
{
	std::shared_ptr<MidiSource> ms = midi_source ();
	return ms ? ms->model () : std::shared_ptr<MidiModel> ();
}

void
MidiRegion::contained_automation (std::set<Noktal::Parameter>& out) const
{
	if (std::shared_ptr<MidiSource> ms = midi_source ()) {
		ms->contained_automation (out);
	}
}

void
MidiRegion::fix_negative_start ()
{
	if (_start.val ().is_negative ()) {
		_start = timepos_t (BeatTime);
		send_change (ZELT::PropertyChange (Properties::start));
	}
}

std::shared_ptr<MidiRegion>
MidiRegion::clone (std::string) const
{
	return std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (shared_from_this (), true));
}

// The new source gets its own copy of the model, and the region is created only once that copy has
// been saved. A null source, a missing model or a failed save gives null.
std::shared_ptr<MidiRegion>
MidiRegion::clone (std::shared_ptr<MidiSource> source) const
{
	std::shared_ptr<MidiModel> m = model ();
	if (!source || !m) {
		return std::shared_ptr<MidiRegion> ();
	}
	/* the copy takes the model's lock itself */
	std::shared_ptr<MidiModel> copy (new MidiModel (*m));
	source->set_model (copy);
	if (source->save_model () != 0) {
		return std::shared_ptr<MidiRegion> ();
	}
	SourceList srcs { source };
	return std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (shared_from_this (), srcs, derive_properties (), true));
}

namespace {

/* ticks of a 1920-per-quarter file */
uint64_t
file_ticks (Temporal::Beats const& b)
{
	const int64_t t = b.to_ticks ();
	// Negative times become tick 0. The 128-bit intermediate keeps the product from overflowing;
	// half a beat gives 960.
	return t < 0 ? 0 : (uint64_t) Temporal::int128_muldiv (t, 1920, Temporal::ticks_per_beat);
}

} // namespace

bool
MidiRegion::do_export (std::string const& path, std::string* why) const
{
	using Temporal::Beats;
	// Lets each failure be returned in one statement; the reason is stored only when the caller
	// asked for it.
	auto fail = [why] (std::string const& reason) {
		if (why) {
			*why = reason;
		}
		return false;
	};
	std::shared_ptr<MidiSource> src = midi_source ();
	if (!src) {
		return fail ("the region has no MIDI source");
	}
	// The model may not be loaded yet, so it is fetched again after the attempt and checked.
	if (!src->model ()) {
		src->load_model ();
	}
	std::shared_ptr<MidiModel> model = src->model ();
	if (!model) {
		return fail ("the MIDI data of \"" + src->name () + "\" could not be read");
	}

	/* the part of the source the region plays, in source beats */
	const Beats s0 = start ().beats ();
	const Beats s1 = s0 + length ().beats ();

	struct Out {
		uint64_t ticks;
		int order; /* meta events first at a tick */
		std::vector<uint8_t> bytes;
		uint8_t meta; /* 0xFF: a MIDI event */
	};
	std::vector<Out> out;

	/* tempo and time signature at the start, then each change inside */
	Temporal::TempoMap::SharedPtr map = Temporal::TempoMap::use ();
	const Temporal::timepos_t at = position ();
	const Beats q0 = map->quarters_at (at);
	const Beats q1 = map->quarters_at (end_position ());
	auto tempo_meta = [&out] (uint64_t ticks, Temporal::TempoPoint const& t) {
		// The tempo counts its own note type, while the file wants microseconds per quarter: 120
		// eighths a minute is 60 quarters, so 1000000. The limit of 16777215 is what fits in the
		// three bytes written.
		const double qpm = t.note_types_per_minute () * 4.0 / std::max (1, t.note_type ());
		const uint32_t usec = (uint32_t) std::max (1.0, std::min (16777215.0, std::round (60e6 / qpm)));
		out.push_back ({ ticks, 0, { (uint8_t) (usec >> 16), (uint8_t) (usec >> 8), (uint8_t) usec }, 0x51 });
	};
	auto meter_meta = [&out] (uint64_t ticks, Temporal::Meter const& m) {
		uint8_t denom = 0;
		// The file stores the note value as a power of two: 8 takes three halvings, so 3.
		for (int v = m.note_value (); v > 1; v >>= 1) {
			++denom;
		}
		out.push_back ({ ticks, 0, { (uint8_t) m.divisions_per_bar (), denom, 24, 8 }, 0x58 });
	};
	tempo_meta (0, map->tempo_at (at));
	meter_meta (0, map->meter_at (at));
	// Strictly inside the region, since the tempo and meter in force at its start are already
	// written at tick 0.
	for (Temporal::TempoPoint const* t : map->tempos ()) {
		if (t->beats () > q0 && t->beats () < q1) {
			tempo_meta (file_ticks (t->beats () - q0), *t);
		}
	}
	for (Temporal::MeterPoint const* m : map->meters ()) {
		if (m->beats () > q0 && m->beats () < q1) {
			meter_meta (file_ticks (m->beats () - q0), *m);
		}
	}

	{
		// The lock is held just for this block. Event bytes are copied into the list, so sorting
		// and writing need no access to the model.
		auto lm = model->read_lock ();
		/* notes sounding from inside the region, by channel and key */
		std::vector<int> on (16 * 128, 0);
		for (auto i = model->begin (Beats (), true); i != model->end (); ++i) {
			Noktal::Event<Beats> const& ev = *i;
			const Beats t = ev.time ();
			if (t < s0) {
				continue;
			}
			const uint8_t* b = ev.buffer ();
			std::vector<uint8_t> bytes (b, b + ev.size ());
			// Note-offs are handled before the end check because a note still sounding at the
			// region's end needs one. In a region of 4 beats, a note-off at beat 6 is moved to
			// beat 4, tick 7680.
			if (ev.is_note_off ()) {
				// A count and not a flag, so overlapping notes on one key each keep their
				// note-off. Channel 2, key 60 uses slot 316.
				int& n = on[ev.channel () * 128 + (ev.note () & 0x7F)];
				if (n == 0) {
					/* its note began before the region */
					continue;
				}
				--n;
				out.push_back ({ file_ticks ((t < s1 ? t : s1) - s0), 1, bytes, 0xFF });
				continue;
			}
			// Goes on instead of stopping, as note-offs for notes begun inside may still follow.
			if (!(t < s1)) {
				continue;
			}
			if (ev.is_note_on ()) {
				++on[ev.channel () * 128 + (ev.note () & 0x7F)];
			}
			out.push_back ({ file_ticks (t - s0), 1, bytes, 0xFF });
		}
	}
	// Stable, so that MIDI events on the same tick keep the order they had in the model.
	std::stable_sort (out.begin (), out.end (), [] (Out const& a, Out const& b) {
		return a.ticks != b.ticks ? a.ticks < b.ticks : a.order < b.order;
	});

	Noktal::SMF smf;
	/* (nothing is on the disk until the file is written whole) */
	if (smf.create_unwritten (1, 1920) != 0) {
		return fail (smf.last_error ());
	}
	smf.begin_write ();
	smf.set_track_name (name ());
	uint64_t last = 0;
	for (Out const& o : out) {
		// The sort guarantees that ticks never fall below the last written ones, so this
		// subtraction cannot wrap.
		const uint32_t delta = (uint32_t) (o.ticks - last);
		const bool ok = o.meta == 0xFF ? smf.append_event_delta (delta, (uint32_t) o.bytes.size (), o.bytes.data ())
		                               : smf.append_meta_event_delta (delta, o.meta, o.bytes.data (), (uint32_t) o.bytes.size ());
		// An event that was not appended does not advance the time: if the one at 480 is refused
		// after one at 0, the next at 960 gets delta 960 and stays in place.
		if (ok) {
			last = o.ticks;
		}
	}
	if (smf.end_write (path) != 0) {
		return fail (smf.last_error ());
	}
	return true;
}
