/*
 * Saves a tempo map as an XML tree and rebuilds one from such a tree. Loading runs in stages:
 * set_state() has a scratch map parse the node, the parse helpers throw StateError on bad input,
 * and parse_state() turns that into a false return with a message. The live map takes the new
 * points once the whole tree has been accepted. Failure text is also kept per thread, to be
 * fetched after set_state() has returned -1.
 */
#include <set>
#include <sstream>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "temporal/tempo.h"
#include "temporal/tempo_state.h"

using namespace Temporal;

static void
add_tempo_properties (XMLNode& node, Tempo const& t)
{
	// The loader reads neither npm nor enpm: parse_tempo() derives both from the superclock
	// lengths below, so changing these two alone in a saved state has no effect.
	node.set_property ("npm", t.note_types_per_minute ());
	node.set_property ("enpm", t.end_note_types_per_minute ());
	node.set_property ("superclocks-per-note-type", (int64_t) t.superclocks_per_note_type ());
	node.set_property ("end-superclocks-per-note-type", (int64_t) t.end_superclocks_per_note_type ());
	node.set_property ("note-type", t.note_type ());
	node.set_property ("locked-to-meter", t.locked_to_meter ());
	node.set_property ("continuing", t.continuing ());
}

static void
add_meter_properties (XMLNode& node, Meter const& m)
{
	node.set_property ("divisions-per-bar", (int) m.divisions_per_bar ());
	node.set_property ("note-value", (int) m.note_value ());
}

// Loading uses these selectively: tempos and meters are placed by "quarters", music times by
// "sclock" and "bbt".
static void
add_point_properties (XMLNode& node, Point const& p)
{
	node.set_property ("sclock", (int64_t) p.sclock ());
	node.set_property ("quarters", p.beats ().str ());
	node.set_property ("bbt", p.bbt ().str ());
}

// The tree is allocated with new and nothing here frees it, so the caller takes ownership through
// the returned reference.
XMLNode&
TempoMap::get_state () const
{
	XMLNode* node = new XMLNode ("TempoMap");
	// Saved so that parse_state() can rescale marker positions when the rate differs at load time.
	node->set_property ("superclocks-per-second", (int64_t) superclock_ticks_per_second ());

	XMLNode* tempos = node->add_child ("Tempos");
	for (auto const& t : _own_tempos) {
		XMLNode* c = tempos->add_child ("Tempo");
		add_tempo_properties (*c, *t);
		add_point_properties (*c, *t);
	}
	XMLNode* meters = node->add_child ("Meters");
	for (auto const& m : _own_meters) {
		XMLNode* c = meters->add_child ("Meter");
		add_meter_properties (*c, *m);
		add_point_properties (*c, *m);
	}
	XMLNode* bartimes = node->add_child ("MusicTimes");
	for (auto const& b : _own_bartimes) {
		XMLNode* c = bartimes->add_child ("MusicTime");
		add_point_properties (*c, *b);
		c->set_property ("name", b->name ());
		// A music time is a point, a tempo and a meter at once; the last two go into child
		// elements, which parse_state() insists on finding.
		XMLNode* t = c->add_child ("Tempo");
		add_tempo_properties (*t, *b);
		XMLNode* m = c->add_child ("Meter");
		add_meter_properties (*m, *b);
	}
	return *node;
}

namespace {

// Not derived from std::exception, so parse_state() needs a separate catch for it; call the
// helpers below from inside such a try block.
struct StateError {
	std::string text;
};

template <typename T>
T
required (XMLNode const& node, char const* name)
{
	// Left unset here, and read only after get_property() has succeeded.
	T v;
	if (!node.get_property (name, v)) {
		throw StateError { ZELT::string_compose ("%1 has no usable \"%2\" property", node.name (), name) };
	}
	return v;
}

Tempo
parse_tempo (XMLNode const& node)
{
	int64_t const spnt = required<int64_t> (node, "superclocks-per-note-type");
	int64_t const espnt = required<int64_t> (node, "end-superclocks-per-note-type");
	int const nt = required<int> (node, "note-type");
	// Must precede the loop below, which divides by these lengths.
	if (spnt <= 0 || espnt <= 0) {
		throw StateError { "a tempo has a length per note of zero or less" };
	}
	/* from 0.01 to a million notes a minute: anything else is no tempo music has */
	double const per_second = (double) superclock_ticks_per_second ();
	for (int64_t v : { spnt, espnt }) {
		// With a rate of 1000 superclocks per second, a length of 500 gives 60 * 1000 / 500 = 120
		// notes a minute.
		double const npm = 60.0 * per_second / (double) v;
		if (npm < 0.01 || npm > 1e6) {
			throw StateError { ZELT::string_compose ("a tempo of %1 superclocks per note (%2 notes a minute) is outside 0.01 to 1000000 notes a minute", v, npm) };
		}
	}
	if (nt < 1 || nt > 127) {
		throw StateError { ZELT::string_compose ("a tempo has an invalid note type %1", nt) };
	}
	bool locked = false;
	bool continuing = false;
	// Both flags are optional: the results are ignored and an absent property leaves false.
	node.get_property ("locked-to-meter", locked);
	node.get_property ("continuing", continuing);
	double const sps = (double) superclock_ticks_per_second ();
	return Tempo (60.0 * sps / spnt, 60.0 * sps / espnt, spnt, espnt, nt, locked, continuing);
}

Meter
parse_meter (XMLNode const& node)
{
	int const dpb = required<int> (node, "divisions-per-bar");
	int const nv = required<int> (node, "note-value");
	if (dpb < 1 || dpb > 127) {
		throw StateError { ZELT::string_compose ("a meter has an invalid number of divisions per bar %1", dpb) };
	}
	if (nv < 1 || nv > 127) {
		throw StateError { ZELT::string_compose ("a meter has an invalid note value %1", nv) };
	}
	return Meter (dpb, nv);
}

Beats
parse_quarters (XMLNode const& node)
{
	std::string s;
	Beats b;
	if (!node.get_property ("quarters", s) || !b.string_to (s)) {
		throw StateError { ZELT::string_compose ("%1 has no usable \"quarters\" property", node.name ()) };
	}
	if (b.is_negative ()) {
		throw StateError { ZELT::string_compose ("%1 lies before zero", node.name ()) };
	}
	// Exactly 2^40 quarters is still accepted.
	if (b > Beats::beats (INT64_C (1) << 40)) {
		throw StateError { ZELT::string_compose ("%1 lies beyond the end of the timeline", node.name ()) };
	}
	return b;
}

XMLNode const&
required_child (XMLNode const& node, char const* name)
{
	XMLNode const* c = node.child (name);
	if (!c) {
		throw StateError { ZELT::string_compose ("%1 has no %2 element", node.name (), name) };
	}
	return *c;
}

} // namespace

bool
TempoMap::parse_state (XMLNode const& node, int, std::string& error)
{
	try {
		if (node.name () != "TempoMap") {
			throw StateError { ZELT::string_compose ("expected a TempoMap element, found \"%1\"", node.name ()) };
		}
		int64_t sps = superclock_ticks_per_second ();
		// Without this property the positions are taken to be at the current rate.
		if (node.has_property ("superclocks-per-second")) {
			sps = required<int64_t> (node, "superclocks-per-second");
			if (sps <= 0) {
				throw StateError { "the superclock rate is zero or less" };
			}
		}

		XMLNode const& tnode = required_child (node, "Tempos");
		XMLNode const& mnode = required_child (node, "Meters");

		OwnedTempos tempos;
		OwnedMeters meters;
		OwnedMusicTimes bartimes;
		std::set<int64_t> seen;

		for (XMLNode const* c : tnode.children ("Tempo")) {
			Tempo const t = parse_tempo (*c);
			// The first tempo is put at zero whatever its "quarters" says, and the property may
			// even be missing. Later ones need it and must lie elsewhere.
			Beats const q = tempos.empty () ? Beats () : parse_quarters (*c);
			if (!tempos.empty () && q.is_zero ()) {
				throw StateError { "a second tempo lies at zero" };
			}
			if (!seen.insert (q.to_ticks ()).second) {
				throw StateError { ZELT::string_compose ("two tempos lie at %1", q) };
			}
			// Superclock and BBT positions start out empty, as the saved ones are not read for
			// tempos or meters.
			tempos.emplace_back (new TempoPoint (t, 0, q, BBT_Time ()));
		}
		if (tempos.empty ()) {
			throw StateError { "there is no tempo" };
		}

		// A meter may share a position with a tempo. Without this, the first meter, at tick 0,
		// would be refused as a duplicate of the first tempo.
		seen.clear ();
		for (XMLNode const* c : mnode.children ("Meter")) {
			Meter const m = parse_meter (*c);
			Beats const q = meters.empty () ? Beats () : parse_quarters (*c);
			if (!meters.empty () && q.is_zero ()) {
				throw StateError { "a second meter lies at zero" };
			}
			if (!seen.insert (q.to_ticks ()).second) {
				throw StateError { ZELT::string_compose ("two meters lie at %1", q) };
			}
			meters.emplace_back (new MeterPoint (m, 0, q, BBT_Time ()));
		}
		if (meters.empty ()) {
			throw StateError { "there is no meter" };
		}

		// From here the set holds superclocks instead of ticks, so old entries must not remain.
		seen.clear ();
		// Unlike Tempos and Meters, this element may be absent, which leaves no markers.
		if (XMLNode const* bnode = node.child ("MusicTimes")) {
			for (XMLNode const* c : bnode->children ("MusicTime")) {
				int64_t sc = required<int64_t> (*c, "sclock");
				if (sc < 0) {
					throw StateError { "a bars-and-beats marker lies before zero" };
				}
				if (sc >= timepos_t::max_value / 2) {
					throw StateError { "a bars-and-beats marker lies beyond the end of the timeline" };
				}
				if (sps != superclock_ticks_per_second ()) {
					// Position times current rate over saved rate: 500 saved at 1000 per second
					// becomes 1000 at 2000 per second.
					sc = int128_muldiv_round (sc, superclock_ticks_per_second (), sps);
				}
				std::string s;
				BBT_Time bbt;
				// Beats count from 1 and ticks from 0, so ticks_per_beat itself is already out of
				// range. The order matters, since bbt is examined only after string_to() has
				// succeeded.
				if (!c->get_property ("bbt", s) || !bbt.string_to (s) || bbt.beats < 1 || bbt.ticks < 0 || bbt.ticks >= ticks_per_beat) {
					throw StateError { "a bars-and-beats marker has no usable \"bbt\" property" };
				}
				std::string name;
				c->get_property ("name", name);
				// Tested after rescaling, because rounding can merge positions: going from rate 4
				// to rate 1, both 4 and 5 become 1.
				if (!seen.insert (sc).second) {
					throw StateError { ZELT::string_compose ("two bars-and-beats markers lie at %1", sc) };
				}
				Tempo const t = parse_tempo (required_child (*c, "Tempo"));
				Meter const m = parse_meter (required_child (*c, "Meter"));
				bartimes.emplace_back (new MusicTimePoint (sc, Beats (), bbt, t, m, name));
			}
		}

		// Nothing above touches the members, so any earlier throw leaves them as they were. A
		// throw from reset() would come after the swap, which is one more reason to call this on a
		// scratch map.
		_own_tempos.swap (tempos);
		_own_meters.swap (meters);
		_own_bartimes.swap (bartimes);
		reset ();
		return true;

	} catch (StateError const& e) {
		error = e.text;
	} catch (std::exception const& e) {
		error = e.what ();
	}
	return false;
}

namespace {
// One string per thread: read it on the thread that called set_state(), before the next call there
// clears it.
thread_local std::string last_error;
}

std::string
Temporal::last_tempo_state_error ()
{
	return last_error;
}

int
TempoMap::set_state (XMLNode const& node, int version)
{
	/* parse into a scratch map so that a failure leaves this one alone */
	TempoMap scratch (Tempo (120.0, 4), Meter (4, 4));
	std::string error;
	// Cleared up front so that an empty string after the call means no parse failure.
	last_error.clear ();
	if (!scratch.parse_state (node, version, error)) {
		last_error = error;
		ZELT::error << ZELT::string_compose ("Tempo map state is malformed (%1); the tempo map was left unchanged", error) << endmsg;
		return -1;
	}
	copy_points (scratch);
	return 0;
}
