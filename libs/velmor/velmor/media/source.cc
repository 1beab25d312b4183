/*
 * Keeps the state that audio and MIDI sources have in common, turns it into an XML node and
 * restores it from one. Flags, times and length are plain members set without a lock here. Cue
 * markers and xrun positions are guarded by _cue_lock, since several threads reach them. Take ids
 * live outside the objects, in one table keyed by source address under its own lock. Marker edits
 * follow one pattern: change the set under the lock, release it, then emit CueMarkersChanged.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "zelt/xml.h"

#include "velmor/media/source.h"
#include "velmor/media/source_take.h"

using namespace VELMOR;
using namespace Temporal;

ZELT::Signal<void (std::shared_ptr<Source>)> Source::SourceCreated;

Source::Source (Session& s, DataType type, std::string const& name, Flag flags)
	: SessionObject (s, name)
	, _type (type)
	, _flags (flags)
	, _timestamp (time (0))
	, _natural_position (type == DataType::MIDI ? timepos_t (BeatTime) : timepos_t (AudioTime))
	, _length (type == DataType::MIDI ? timecnt_t (BeatTime) : timecnt_t (AudioTime))
	, _use_count (0)
{
}

// Starts as an audio source with neutral values, so a node without a type stays audio.
Source::Source (Session& s, XMLNode const& node)
	: SessionObject (s, "unnamed source")
	, _type (DataType::AUDIO)
	, _flags (Flag (0))
	, _timestamp (0)
	, _natural_position (AudioTime)
	, _length (AudioTime)
	, _use_count (0)
{
	std::string t;
	if (node.get_property ("type", t)) {
		_type = DataType (t);
	}
	// The time domain must be settled before set_state, which replaces position and length only
	// when the node has them: a MIDI node lacking both still ends with zeros in beats.
	if (_type == DataType::MIDI) {
		_natural_position = timepos_t (BeatTime);
		_length = timecnt_t (BeatTime);
	}
	Source::set_state (node, 0);
}

Source::~Source ()
{
	// An empty id erases the entry. The table is keyed by address, so an entry left behind would
	// pass to a later source allocated at the same place.
	set_take_id (*this, std::string ());
}

namespace {

/* the take ids of the sources that have one (kept past the end of the
 * program: sources may go late) */
std::mutex& take_lock = *new std::mutex;
// Callers hold take_lock for as long as they use the returned reference.
std::unordered_map<Source const*, std::string>&
take_ids ()
{
	static std::unordered_map<Source const*, std::string>* ids = new std::unordered_map<Source const*, std::string>;
	return *ids;
}

} // namespace

std::string
VELMOR::take_id_of (Source const& s)
{
	std::lock_guard<std::mutex> lm (take_lock);
	auto const i = take_ids ().find (&s);
	return i == take_ids ().end () ? std::string () : i->second;
}

void
VELMOR::set_take_id (Source& s, std::string const& id)
{
	std::lock_guard<std::mutex> lm (take_lock);
	if (id.empty ()) {
		take_ids ().erase (&s);
	} else {
		take_ids ()[&s] = id;
	}
}

void
Source::set_flag (Flag f, bool yn)
{
	_flags = yn ? Flag (_flags | f) : Flag (_flags & ~f);
	// Clearing a flag also drops it from the remembered saved bits, or get_state would write it
	// out again.
	if (!yn) {
		_flags_of_state = Flag (_flags_of_state & ~f);
	}
}

bool
Source::empty () const
{
	return _length.is_zero ();
}

void
Source::dec_use_count ()
{
	int c = _use_count.load ();
	// A failed exchange reloads c, so the test against 0 is repeated on the fresh value: of two
	// threads that both read 1, one stores 0 and the other then sees 0 and stops.
	while (c > 0 && !_use_count.compare_exchange_weak (c, c - 1)) {
	}
}

void
Source::mark_for_remove ()
{
	_flags = Flag (_flags | Removable | RemoveAtDestroy);
}

bool
Source::removable () const
{
	// With Removable and RemovableIfEmpty alone, the answer turns false as soon as the source has
	// a length; RemoveAtDestroy makes it true whatever the length.
	return (_flags & Removable) && ((_flags & RemoveAtDestroy) || ((_flags & RemovableIfEmpty) && empty ()));
}

timecnt_t
Source::time_since_capture_start (timepos_t const& pos) const
{
	return _natural_position.distance (pos);
}

CueMarkers
Source::cue_markers () const
{
	std::lock_guard<std::mutex> lm (_cue_lock);
	return _cue_markers;
}

bool
Source::add_cue_marker (CueMarker const& cm)
{
	{
		std::lock_guard<std::mutex> lm (_cue_lock);
		if (!_cue_markers.insert (cm).second) {
			return false;
		}
	}
	// Emitted after the lock is released: _cue_lock is not recursive, and a handler that calls
	// cue_markers () would otherwise block on it.
	CueMarkersChanged ();
	return true;
}

bool
Source::move_cue_marker (CueMarker const& cm, timepos_t const& pos)
{
	// The end itself is allowed: with a length of 100, position 100 passes and 101 is refused.
	if (pos > length ().end ()) {
		return false;
	}
	{
		std::lock_guard<std::mutex> lm (_cue_lock);
		auto i = _cue_markers.find (cm);
		if (i == _cue_markers.end ()) {
			return false;
		}
		CueMarker moved (cm.text (), pos);
		_cue_markers.erase (i);
		_cue_markers.insert (moved);
	}
	CueMarkersChanged ();
	return true;
}

bool
Source::rename_cue_marker (CueMarker& cm, std::string const& str)
{
	{
		std::lock_guard<std::mutex> lm (_cue_lock);
		auto i = _cue_markers.find (cm);
		if (i == _cue_markers.end ()) {
			return false;
		}
		// The set is ordered by marker contents, so the entry is taken out and put back rather
		// than altered in place. The caller's marker gets the new text too, but only once it was
		// found.
		_cue_markers.erase (i);
		cm.set_text (str);
		_cue_markers.insert (cm);
	}
	CueMarkersChanged ();
	return true;
}

bool
Source::remove_cue_marker (CueMarker const& cm)
{
	{
		std::lock_guard<std::mutex> lm (_cue_lock);
		if (_cue_markers.erase (cm) == 0) {
			return false;
		}
	}
	CueMarkersChanged ();
	return true;
}

bool
Source::clear_cue_markers ()
{
	{
		std::lock_guard<std::mutex> lm (_cue_lock);
		if (_cue_markers.empty ()) {
			return false;
		}
		_cue_markers.clear ();
	}
	CueMarkersChanged ();
	return true;
}

XrunPositions
Source::captured_xruns () const
{
	std::lock_guard<std::mutex> lm (_cue_lock);
	return _xruns;
}

void
Source::set_captured_xruns (XrunPositions const& x)
{
	XrunPositions sorted (x);
	// Sorting a copy first keeps the lock down to a swap.
	std::sort (sorted.begin (), sorted.end ());
	std::lock_guard<std::mutex> lm (_cue_lock);
	_xruns.swap (sorted);
}

XMLNode&
Source::get_state () const
{
	XMLNode* node = new XMLNode ("Source");
	node->set_property ("name", name ());
	node->set_property ("type", std::string (_type.to_string ()));
	// Puts back the removal bits set aside by set_state, so loading and saving again does not lose
	// them.
	node->set_property ("flags", (int) (_flags | _flags_of_state));
	node->set_property ("id", id ());
	node->set_property ("timestamp", (int64_t) _timestamp);
	node->set_property ("natural-position", _natural_position);
	node->set_property ("length", _length.distance ());
	if (!_captured_for.empty ()) {
		node->set_property ("captured-for", _captured_for);
	}
	{
		// Read before _cue_lock is taken, so the two locks are not nested here.
		const std::string take = take_id_of (*this);
		if (!take.empty ()) {
			node->set_property ("take-id", take);
		}
	}
	std::lock_guard<std::mutex> lm (_cue_lock);
	if (!_cue_markers.empty ()) {
		XMLNode* cues = node->add_child ("Cues");
		for (auto const& c : _cue_markers) {
			XMLNode* cn = cues->add_child ("Cue");
			cn->set_property ("text", c.text ());
			cn->set_property ("position", c.position ());
		}
	}
	if (!_xruns.empty ()) {
		XMLNode* xn = node->add_child ("Xruns");
		for (samplepos_t x : _xruns) {
			xn->add_child ("Xrun")->set_property ("position", (int64_t) x);
		}
	}
	return *node;
}

// A property the node lacks leaves the present value alone, and the result is 0 in either case.
int
Source::set_state (XMLNode const& node, int)
{
	std::string str;
	if (node.get_property ("name", str)) {
		_name = str;
	}
	set_id (node);
	int f;
	if (node.get_property ("flags", f)) {
		/* whether the file goes with the source is the engine's own business:
		 * a saved state (perhaps made by someone else) never asks for it */
		const int removal = Removable | RemovableIfEmpty | RemoveAtDestroy;
		// Example: saved flags 0x39 loaded into a source with no flags give _flags 0x1 (Writable)
		// and _flags_of_state 0x38; removal bits the source already had stay in force.
		_flags = Flag ((f & ~removal) | (_flags & removal));
		_flags_of_state = Flag (f & removal);
	}
	int64_t ts;
	if (node.get_property ("timestamp", ts)) {
		_timestamp = (time_t) ts;
	}
	timepos_t p;
	if (node.get_property ("natural-position", p)) {
		_natural_position = p;
	}
	timepos_t l;
	if (node.get_property ("length", l)) {
		// The length was saved as a bare distance; it is rebuilt as a count from zero in its own
		// time domain.
		_length = timecnt_t (l, timepos_t (l.time_domain ()));
	}
	node.get_property ("captured-for", _captured_for);
	{
		std::string take;
		if (node.get_property ("take-id", take)) {
			set_take_id (*this, take);
		}
	}
	if (XMLNode* xn = node.child ("Xruns")) {
		XrunPositions restored;
		for (auto const* x : xn->children ("Xrun")) {
			int64_t pos;
			if (x->get_property ("position", pos) && pos >= 0) {
				restored.push_back ((samplepos_t) pos);
			}
		}
		// Takes _cue_lock itself, so it must be called without it.
		set_captured_xruns (restored);
	}
	if (XMLNode* cues = node.child ("Cues")) {
		CueMarkers restored;
		for (auto const* c : cues->children ("Cue")) {
			std::string text;
			timepos_t pos;
			if (c->get_property ("text", text) && c->get_property ("position", pos)) {
				restored.insert (CueMarker (text, pos));
			}
		}
		bool changed;
		{
			std::lock_guard<std::mutex> lm (_cue_lock);
			// Compared before the swap, so restoring identical markers sends no signal.
			changed = restored != _cue_markers;
			_cue_markers.swap (restored);
		}
		/* an undo of a cue edit shows on the regions at once */
		if (changed) {
			CueMarkersChanged ();
		}
	}
	return 0;
}
