/*
 * Keeps the markers and ranges of a session's timeline and the list that owns them. A Location
 * checks a requested change, stores it and usually hands it to emit_signal, which queues it while
 * signals are suspended and otherwise tells listeners and has the session refresh its loop and
 * punch ranges. Locations changes its list under a recursive mutex, then announces and deletes
 * after releasing it, so handlers can call back in. Searches return raw pointers, which hold good
 * only until the location is removed. Both classes save to XML and load from it, repairing or
 * leaving out what does not fit.
 */
#include <algorithm>
#include <ctime>

#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using Temporal::timepos_t;
using Temporal::timecnt_t;

// Static members need one definition outside the class. The signals carry the Location concerned,
// so a listener need not connect to each object.
ZELT::Signal<void (Location*)> Location::name_changed;
ZELT::Signal<void (Location*)> Location::end_changed;
ZELT::Signal<void (Location*)> Location::start_changed;
ZELT::Signal<void (Location*)> Location::flags_changed;
ZELT::Signal<void (Location*)> Location::lock_changed;
ZELT::Signal<void (Location*)> Location::cue_change;
ZELT::Signal<void (Location*)> Location::scene_changed;
ZELT::Signal<void (Location*)> Location::time_domain_changed;
ZELT::Signal<void (Location*)> Location::changed;

namespace {
// Each value is a bit of its own, so that several can wait together in _pending_signals. SigBoth
// is a separate 0x40 and not SigStart | SigEnd (0x3), because it leads to the signal changed
// instead of the two single ones.
enum PendingSignal {
	SigStart = 0x1,
	SigEnd = 0x2,
	SigName = 0x4,
	SigFlags = 0x8,
	SigLock = 0x10,
	SigCue = 0x20,
	SigBoth = 0x40
};
}

Location::Location (Session& s)
	: SessionObject (s, "unnamed")
	, _flags (Flags (0))
	, _locked (false)
	, _timestamp (time (0))
	, _cue (0)
	, _signals_suspended (0)
	, _pending_signals (0)
{
}

Location::Location (Session& s, timepos_t const& start, timepos_t const& end, std::string const& name, Flags bits, int32_t cue_id)
	: SessionObject (s, name)
	, _start (start)
	, _end (end)
	, _flags (bits)
	, _locked (false)
	, _timestamp (time (0))
	, _cue (cue_id)
	, _signals_suspended (0)
	, _pending_signals (0)
{
	/* a marker has no length */
	if (is_mark ()) {
		_end = _start;
	}
	/* new markers and ranges keep their bar and beat when the tempo changes,
	 * when the session says so (not the session range, loop and punch, nor
	 * the marks of dropouts, which name a moment of the recording) */
	if (s.config.get_glue_new_markers_to_bars_and_beats () && (is_mark () || is_range_marker ()) && !is_xrun () && !is_session_range ()) {
		// The members are converted directly, without a signal: nothing can have connected to this
		// object's own signals yet.
		_start.set_time_domain (Temporal::BeatTime);
		_end.set_time_domain (Temporal::BeatTime);
	}
}

// The copy begins unlocked, with a fresh timestamp and nothing pending, whatever the state of its
// source. The scene change is cloned so that the two locations do not share one object.
Location::Location (Location const& o, bool)
	: SessionObject (o._session, o.name ())
	, _start (o._start)
	, _end (o._end)
	, _flags (o._flags)
	, _locked (false)
	, _timestamp (time (0))
	, _cue (o._cue)
	, _signals_suspended (0)
	, _pending_signals (0)
	, _scene_change (o._scene_change ? o._scene_change->clone () : std::shared_ptr<SceneChange> ())
{
	cd_info = o.cd_info;
}

Location::Location (Session& s, XMLNode const& node)
	: Location (s)
{
	// The delegated constructor has already finished here, so throwing runs the destructor too.
	// Locations::set_state relies on the exception to leave out a location that does not read.
	if (set_state (node, ZELT::Stateful::loading_state_version)) {
		throw std::runtime_error ("cannot read a location's state");
	}
}

void
Location::set_scene_change (std::shared_ptr<SceneChange> sc)
{
	// Compares pointers, not contents. The signal below is sent directly and not through
	// emit_signal, so suspension does not hold it back.
	if (sc == _scene_change) {
		return;
	}
	_scene_change = sc;
	scene_changed (this); /* EMIT SIGNAL */
}

Location::~Location ()
{
	drop_references ();
}

// Id, lock, timestamp, scene change and CD details do not count, so a fresh copy equals its
// source.
bool
Location::operator== (Location const& o) const
{
	return name () == o.name () && _start == o._start && _end == o._end && _flags == o._flags && _cue == o._cue;
}

void
Location::suspend_signals ()
{
	// Calls nest: after two suspends the first resume only lowers the count, and the second sends
	// what has gathered.
	++_signals_suspended;
}

void
Location::resume_signals ()
{
	// A resume without a matching suspend is ignored, which keeps the count from going below zero.
	if (_signals_suspended == 0 || --_signals_suspended > 0) {
		return;
	}
	// The mask is emptied before anything is sent, so that changes queued by a handler are kept
	// apart from those going out now.
	const int p = _pending_signals;
	_pending_signals = 0;
	// A combined change covers the single ones: set_start and then move_to leave 0x1 | 0x40 and
	// send only changed, while set_start and then set_end leave 0x3 and send both. One bit goes
	// out per call because the switch in emit_signal matches single values.
	if (p & SigBoth) {
		emit_signal (SigBoth);
	} else {
		if (p & SigStart) emit_signal (SigStart);
		if (p & SigEnd) emit_signal (SigEnd);
	}
	if (p & SigName) emit_signal (SigName);
	if (p & SigFlags) emit_signal (SigFlags);
	if (p & SigLock) emit_signal (SigLock);
	if (p & SigCue) emit_signal (SigCue);
}

void
Location::emit_signal (int which)
{
	// Repeats of the same change collapse into one bit. The refresh of the loop and punch ranges
	// waits as well, since it comes after this return.
	if (_signals_suspended) {
		_pending_signals |= which;
		return;
	}
	/* the session keeps its own copy of the loop and punch ranges */
	if (((which & (SigStart | SigEnd | SigBoth)) && (is_auto_loop () || is_auto_punch ())) || which == SigFlags) {
		// A change of flags gets here whatever the kind of location: after set_auto_loop (false)
		// it no longer shows that it was the loop. The refresh comes first, so that listeners run
		// after the session has been updated.
		_session.update_loop_punch_ranges ();
	}
	switch (which) {
	case SigStart: start_changed (this); StartChanged (); break;
	case SigEnd: end_changed (this); EndChanged (); break;
	case SigBoth: changed (this); Changed (); break;
	case SigName: name_changed (this); NameChanged (); break;
	case SigFlags: flags_changed (this); FlagsChanged (); break;
	case SigLock: lock_changed (this); LockChanged (); break;
	case SigCue: cue_change (this); CueChanged (); break;
	}
}

void
Location::lock ()
{
	// The signal follows even when the location was locked already.
	_locked = true;
	emit_signal (SigLock);
}

void
Location::unlock ()
{
	_locked = false;
	emit_signal (SigLock);
}

bool
Location::set_name (std::string const& str)
{
	if (str == name ()) {
		return true;
	}
	// The qualified call reaches the base class; a plain one would recurse into this override.
	SessionObject::set_name (str);
	emit_signal (SigName);
	return true;
}

// Moves the start alone for a range, but both ends for a marker, which still reports only
// SigStart. `force` lifts just the first check against the end: with a range of 100 to 200, a
// start of 250 is refused without it and stored with it. Negative positions and locked locations
// are refused either way.
int
Location::set_start (timepos_t const& s_in, bool force)
{
	timepos_t s = s_in;
	if (s < timepos_t ()) {
		return -1;
	}
	if (_locked) {
		return -1;
	}
	if (!force && !is_mark () && s > _end) {
		return -1;
	}
	if (is_mark ()) {
		if (_start != s) {
			_start = s;
			_end = s;
			emit_signal (SigStart);
		}
		return 0;
	}
	// The session range may not become empty or reversed, even with `force`.
	if (is_session_range () && s >= _end) {
		return -1;
	}
	if (s != _start) {
		_start = s;
		emit_signal (SigStart);
		if (is_session_range ()) {
			// The session is told directly, after the location's own signal, and suspend_signals
			// does not delay this.
			_session.StartTimeChanged (s.samples ());
		}
	}
	return 0;
}

int
Location::set_end (timepos_t const& e, bool force)
{
	if (_locked) {
		return -1;
	}
	if (is_mark ()) {
		/* a marker has no end of its own */
		return set_start (e, force);
	}
	// An end equal to the start is allowed and gives a range of no length; only the session range
	// refuses that, in the next check.
	if (!force && e < _start) {
		return -1;
	}
	if (is_session_range () && e <= _start) {
		return -1;
	}
	if (e != _end) {
		_end = e;
		emit_signal (SigEnd);
		if (is_session_range ()) {
			_session.EndTimeChanged (e.samples ());
		}
	}
	return 0;
}

int
Location::set (timepos_t const& s, timepos_t const& e)
{
	if (_locked || s < timepos_t ()) {
		return -1;
	}
	// `e` is ignored for a marker, as set_start moves both ends.
	if (is_mark ()) {
		return set_start (s);
	}
	if (e < s || (is_session_range () && e == s)) {
		return -1;
	}
	// Compared before the assignments, which would make both false. Going from 10-20 to 12-20
	// sends SigStart; going to 12-25 sends one SigBoth, so that no listener is called between the
	// two changes.
	const bool sc = s != _start;
	const bool ec = e != _end;
	if (!sc && !ec) {
		return 0;
	}
	_start = s;
	_end = e;
	if (sc && ec) {
		emit_signal (SigBoth);
	} else if (sc) {
		emit_signal (SigStart);
	} else {
		emit_signal (SigEnd);
	}
	if (is_session_range ()) {
		if (sc) _session.StartTimeChanged (s.samples ());
		if (ec) _session.EndTimeChanged (e.samples ());
	}
	return 0;
}

int
Location::move_to (timepos_t const& pos)
{
	if (_locked || pos < timepos_t ()) {
		return -1;
	}
	if (_start == pos) {
		return 0;
	}
	// The length is measured before the start is overwritten: a range of 100 to 150 moved to 300
	// ends at 350. A marker has no length, so both its ends land on `pos`.
	const timecnt_t len = _start.distance (_end);
	_start = pos;
	_end = pos + len;
	emit_signal (SigBoth);
	return 0;
}

void
Location::set_flag_internal (bool yn, Flags flag)
{
	const Flags nf = yn ? Flags (_flags | flag) : Flags (_flags & ~flag);
	// Setting a flag that is already set, or clearing one that is not, sends nothing.
	if (nf != _flags) {
		_flags = nf;
		emit_signal (SigFlags);
	}
}

void Location::set_hidden (bool yn, void*) { set_flag_internal (yn, IsHidden); }
void Location::set_cd (bool yn, void*)
{
	/* a CD marker may not start at zero: the first track starts after the pre-gap */
	if (yn && _start == timepos_t ()) {
		// Only setting is refused; the flag can be cleared at any position.
		return;
	}
	set_flag_internal (yn, IsCDMarker);
}
void Location::set_is_range_marker (bool yn, void*) { set_flag_internal (yn, IsRangeMarker); }
void Location::set_is_clock_origin (bool yn, void*) { set_flag_internal (yn, IsClockOrigin); }
void Location::set_skip (bool yn) { set_flag_internal (yn, IsSkip); }
void Location::set_skipping (bool yn) { set_flag_internal (yn, IsSkipping); }
void Location::set_section (bool yn) { set_flag_internal (yn, IsSection); }
void Location::set_auto_punch (bool yn, void*) { set_flag_internal (yn, IsAutoPunch); }
void Location::set_auto_loop (bool yn, void*) { set_flag_internal (yn, IsAutoLoop); }

void
Location::set_cue_id (int32_t c)
{
	if (c != _cue) {
		_cue = c;
		emit_signal (SigCue);
	}
}

void
Location::set_position_time_domain (Temporal::TimeDomain d)
{
	// The start's domain stands for the whole location, as in position_time_domain; when it
	// matches, the end is not looked at.
	if (d == _start.time_domain ()) return;
	_start.set_time_domain (d);
	_end.set_time_domain (d);
	time_domain_changed (this);
	TimeDomainChanged ();
}

XMLNode&
Location::get_state () const
{
	// The node is allocated here and never freed here: whoever receives the reference takes it
	// over, as Locations::get_state does by attaching it to its own node.
	XMLNode* node = new XMLNode ("Location");
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	node->set_property ("start", _start.str ());
	node->set_property ("end", _end.str ());
	node->set_property ("flags", ZELT::EnumWriter::instance ().write (typeid (Flags).name (), (int) _flags));
	node->set_property ("locked", _locked);
	node->set_property ("timestamp", _timestamp);
	node->set_property ("cue", _cue);
	if (_scene_change) {
		node->add_child_nocopy (_scene_change->get_state ());
	}
	for (auto const& i : cd_info) {
		XMLNode* c = node->add_child ("CD-Info");
		c->set_property ("name", i.first);
		c->set_property ("value", i.second);
	}
	return *node;
}

// Name, start and end are required; flags, lock, timestamp and cue keep their present values when
// absent. The times stay in locals until the repairs are done and are then stored directly, since
// set_start would refuse a location whose lock was just loaded. None of the change signals are
// sent.
int
Location::set_state (XMLNode const& node, int)
{
	if (node.name () != "Location") {
		return -1;
	}
	set_id (node);
	std::string s;
	if (!node.get_property ("name", s)) {
		return -1;
	}
	SessionObject::set_name (s);
	timepos_t st, en;
	if (!node.get_property ("start", s) || !st.string_to (s)) {
		return -1;
	}
	if (!node.get_property ("end", s) || !en.string_to (s)) {
		return -1;
	}
	if (node.get_property ("flags", s)) {
		try {
			_flags = (Flags) ZELT::EnumWriter::instance ().read (typeid (Flags).name (), s);
		} catch (...) {
			return -1;
		}
	}
	bool yn;
	if (node.get_property ("locked", yn)) _locked = yn;
	node.get_property ("timestamp", _timestamp);
	node.get_property ("cue", _cue);
	if (st.is_negative () || en.is_negative ()) {
		/* the timeline begins at zero: what lies before it is moved up to it */
		_session.note_load_problem (std::string (is_mark () ? "marker" : "range") + " \"" + name () + "\": it lies before the session's start (start \"" +
		                            node.attribute_value ("start") + "\"); it was moved to the start");
		// Zero is made in the start's own kind of time, so that beat positions stay in beats.
		const timepos_t zero = timepos_t::zero (st.is_beats ());
		if (st.is_negative ()) {
			/* as long as it was */
			const timecnt_t len = st.distance (en);
			st = zero;
			// A start of -100 and an end of 50 become 0 and 150. With -50 and -80 the length is
			// negative, and both become zero.
			en = len.is_negative () ? zero : zero + len;
		} else {
			// Only the end was negative: 30 and -10 become 30 and 0, which the swap further down
			// turns into 0 to 30.
			en = zero;
		}
	}
	cd_info.clear ();
	_scene_change.reset ();
	for (XMLNode const* c : node.children ()) {
		// Children are offered to SceneChange first, and if several are accepted the last one
		// stays. A CD-Info child lacking its name or value is skipped without failing the load.
		if (std::shared_ptr<SceneChange> sc = SceneChange::from_state (*c)) {
			_scene_change = sc;
			continue;
		}
		std::string k, v;
		if (c->name () == "CD-Info" && c->get_property ("name", k) && c->get_property ("value", v)) {
			cd_info[k] = v;
		}
	}
	if (en < st) {
		/* a range whose end comes before its start covers the same stretch turned round */
		_session.note_load_problem (std::string (is_mark () ? "marker" : "range") + " \"" + name () + "\": its end lies before its start; the two were swapped");
		std::swap (st, en);
	}
	_start = st;
	// Whatever end was saved for a marker, its start replaces it.
	_end = is_mark () ? st : en;
	return 0;
}

/* ---- Locations */

Locations::Locations (Session& s)
	: _session (s), _current_location (nullptr)
{
	_session.register_with_memento_command_factory (id (), this);
}

Locations::~Locations ()
{
	// Unlike remove, this does not send removed; each location's destructor still calls
	// drop_references.
	for (auto l : _locations) delete l;
	_locations.clear ();
}

Locations::LocationList
Locations::list_copy () const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	return _locations;
}

int
Locations::set_current (Location* loc, bool)
{
	_current_location = loc;
	// Sent even when `loc` was current already; null clears the choice.
	current_changed (loc);
	return 0;
}

void
Locations::add (Location* loc, bool make_current)
{
	if (!loc) return;
	{
		// One lock spans the check and the insertion, so that two threads cannot both add a
		// session range. It is released before the signals.
		std::lock_guard<std::recursive_mutex> lm (_lock);
		/* there is one of each special range */
		if (loc->is_session_range ()) {
			for (auto l : _locations) {
				if (l->is_session_range ()) {
					return;
				}
			}
		}
		_locations.push_back (loc);
		if (make_current) {
			_current_location = loc;
		}
	}
	// Registration and the refresh of the ranges come before added, so that its handlers run with
	// both done.
	_session.register_with_memento_command_factory (loc->id (), loc);
	if (loc->is_auto_loop () || loc->is_auto_punch ()) {
		_session.update_loop_punch_ranges ();
	}
	added (loc);
	if (loc->is_auto_loop ()) {
		_session.auto_loop_location_changed (loc);
	} else if (loc->is_auto_punch ()) {
		_session.auto_punch_location_changed (loc);
	}
	if (make_current) {
		current_changed (loc);
	}
	if (loc->is_session_range ()) {
		_session.StartTimeChanged (loc->start_sample ());
		_session.EndTimeChanged (loc->end_sample ());
	}
	_session.set_dirty ();
}

void
Locations::remove (Location* loc)
{
	if (!loc || loc->is_session_range ()) {
		return;
	}
	bool was_current = false;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		auto i = std::find (_locations.begin (), _locations.end (), loc);
		// A pointer that is not in the list is neither announced nor deleted.
		if (i == _locations.end ()) return;
		_locations.erase (i);
		if (_current_location == loc) {
			_current_location = nullptr;
			was_current = true;
		}
	}
	const bool loop = loc->is_auto_loop ();
	const bool punch = loc->is_auto_punch ();
	if (loop || punch) {
		_session.update_loop_punch_ranges ();
	}
	// Handlers still get a live object: deletion waits until the session and the listeners of
	// current_changed have been told.
	removed (loc);
	if (loop) _session.auto_loop_location_changed (nullptr);
	if (punch) _session.auto_punch_location_changed (nullptr);
	if (was_current) current_changed (nullptr);
	delete loc;
	_session.set_dirty ();
}

void
Locations::remove_session_range ()
{
	// remove refuses the session range, so this goes through remove_matching, which has no such
	// guard.
	remove_matching ([] (Location const* l) { return l->is_session_range (); });
}

void
Locations::remove_matching (std::function<bool (Location const*)> const& pred)
{
	// Works in two steps: matches move from the list to `gone` with the lock held, and are
	// announced and deleted once it is released. `pred` therefore runs under the lock, while
	// handlers of removed no longer find the location in the list.
	LocationList gone;
	bool lost_current = false;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		for (auto i = _locations.begin (); i != _locations.end ();) {
			if (pred (*i)) {
				if (*i == _current_location) {
					/* never leave the current location pointing at a deleted one */
					_current_location = nullptr;
					lost_current = true;
				}
				gone.push_back (*i);
				i = _locations.erase (i);
			} else {
				++i;
			}
		}
	}
	if (std::any_of (gone.begin (), gone.end (), [] (Location const* l) { return l->is_auto_loop () || l->is_auto_punch (); })) {
		_session.update_loop_punch_ranges ();
	}
	for (auto l : gone) {
		removed (l);
		delete l;
	}
	// Sent once, after the deletions, however many locations matched.
	if (lost_current) {
		current_changed (nullptr);
	}
}

void
Locations::clear ()
{
	/* no current location from here on; said once, after the removals */
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		_current_location = nullptr;
	}
	remove_matching ([] (Location const* l) { return !l->is_session_range (); });
	changed ();
	current_changed (nullptr);
}

void
Locations::clear_markers ()
{
	remove_matching ([] (Location const* l) { return l->is_mark () && !l->is_session_range (); });
	changed ();
}

void
Locations::clear_ranges ()
{
	remove_matching ([] (Location const* l) { return !l->is_mark () && !l->is_session_range () && !l->is_auto_loop () && !l->is_auto_punch (); });
	changed ();
}

void
Locations::clear_xrun_markers ()
{
	remove_matching ([] (Location const* l) { return l->is_xrun (); });
	changed ();
}

void
Locations::clear_cue_markers (samplepos_t start, samplepos_t end)
{
	// For 1000 to 2000 a cue at 1000 goes and one at 2000 stays, so adjoining windows do not
	// overlap.
	remove_matching ([start, end] (Location const* l) { return l->is_cue_marker () && l->start_sample () >= start && l->start_sample () < end; });
}

void
Locations::clear_scene_markers (samplepos_t start, samplepos_t end)
{
	remove_matching ([start, end] (Location const* l) { return l->is_scene () && l->start_sample () >= start && l->start_sample () < end; });
}

Location*
Locations::find_first (std::function<bool (Location const*)> const& pred) const
{
	// First means first in list order, not on the timeline. `pred` runs under the lock, which is
	// recursive, so it may call other queries of this list.
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		if (pred (l)) return l;
	}
	return nullptr;
}

Location*
Locations::get_location_by_id (ZELT::ID id) const
{
	return find_first ([&id] (Location const* l) { return l->id () == id; });
}

Location*
Locations::auto_loop_location () const
{
	return find_first ([] (Location const* l) { return l->is_auto_loop (); });
}

Location*
Locations::auto_punch_location () const
{
	return find_first ([] (Location const* l) { return l->is_auto_punch (); });
}

Location*
Locations::session_range_location () const
{
	return find_first ([] (Location const* l) { return l->is_session_range (); });
}

Location*
Locations::clock_origin_location () const
{
	Location* l = find_first ([] (Location const* l) { return l->is_clock_origin (); });
	// Null only when there is no session range to fall back on either.
	return l ? l : session_range_location ();
}

void
Locations::set_clock_origin (Location* loc, void* src)
{
	if (!loc) {
		return;
	}
	// A copy is walked because the setter sends signals, whose handlers may change the list. The
	// others lose the flag before `loc` gains it, so that this does not show listeners two
	// origins.
	LocationList copy = list_copy ();
	for (Location* l : copy) {
		if (l != loc && l->is_clock_origin ()) {
			l->set_is_clock_origin (false, src);
		}
	}
	loc->set_is_clock_origin (true, src);
}

int
Locations::next_available_name (std::string& result, std::string base)
{
	if (base.empty ()) {
		base = "mark";
	}
	std::set<uint32_t> taken;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		const std::string n = l->name ();
		// stoul stops at the first character that is no digit: with base "mark", both "mark3" and
		// "mark3b" take 3, while "marker" throws and is ignored. If mark1 and mark3 exist, the
		// result is mark2.
		if (n.compare (0, base.size (), base) == 0) {
			const std::string rest = n.substr (base.size ());
			try {
				if (!rest.empty ()) taken.insert ((uint32_t) std::stoul (rest));
			} catch (...) {
			}
		}
	}
	// Counting starts at 1, so the result carries a number even when the bare base is free.
	for (uint32_t n = 1; n < UINT32_MAX; ++n) {
		if (!taken.count (n)) {
			result = base + std::to_string (n);
			return 1;
		}
	}
	return 0;
}

uint32_t
Locations::num_range_markers () const
{
	uint32_t n = 0;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		if (l->is_range_marker ()) ++n;
	}
	return n;
}

Location*
Locations::mark_at (timepos_t const& pos, timecnt_t const& slop, Location::Flags flags, int32_t cue_id) const
{
	Location* best = nullptr;
	int64_t best_dist = INT64_MAX;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		if (!l->is_mark ()) continue;
		// Zero switches off this filter and the next, so a cue id of 0 matches marks with any cue.
		if (flags && !(l->flags () & flags)) continue;
		if (cue_id && l->cue_id () != cue_id) continue;
		// Distances are taken in samples, whatever the time domain. For position 1000 and a slop
		// of 100, a mark at 1020 wins over one at 950; at equal distance the one earlier in the
		// list stays. A slop of zero accepts only an exact hit.
		const int64_t d = std::llabs (l->start_sample () - pos.samples ());
		if (d <= slop.samples () && d < best_dist) {
			best = l;
			best_dist = d;
		}
	}
	return best;
}

namespace {
// A zero mask switches its test off. Hidden locations fail even with IsHidden in `white`. `equal`
// compares the whole flag word, so IsMark | IsSection (0x1001) does not pass an `equal` of IsMark
// (0x1).
bool
passes (Location const* l, bool include_special, Location::Flags white, Location::Flags black, Location::Flags equal)
{
	if (!include_special && (l->is_auto_loop () || l->is_auto_punch () || l->is_session_range ())) return false;
	if (l->is_hidden ()) return false;
	if (white && !(l->flags () & white)) return false;
	if (black && (l->flags () & black)) return false;
	if (equal && l->flags () != equal) return false;
	return true;
}

/* the nearest start or end (a mark's start alone) of the locations that
 * pass the flags, on the side of pos where beyond (p, pos) holds, with its
 * location in *retval; max when there is none */
template <typename Beyond>
timepos_t
nearest_flagged (Locations::LocationList const& locations, timepos_t const& pos, bool include_special, Location::Flags white,
                 Location::Flags black, Location::Flags equal, Location** retval, Beyond beyond)
{
	timepos_t best = timepos_t::max (pos.time_domain ());
	bool found = false;
	for (auto l : locations) {
		if (!passes (l, include_special, white, black, equal)) continue;
		for (timepos_t p : { l->start (), l->end () }) {
			// `found` is needed because `best` starts at max, which no candidate could replace
			// when searching backwards. Before 100, with edges at 40 and 70, 40 is taken first and
			// 40 < 70 then lets 70 replace it. An edge at `pos` itself does not count.
			if (beyond (p, pos) && (!found || beyond (best, p))) {
				best = p;
				found = true;
				// When nothing passes, *retval is left as it was, so the caller has to set it
				// beforehand.
				if (retval) *retval = l;
			}
			if (l->is_mark ()) break;
		}
	}
	return best;
}
} // namespace

timepos_t
Locations::first_mark_before_flagged (timepos_t const& pos, bool include_special, Location::Flags white, Location::Flags black, Location::Flags equal, Location** retval)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// The comparison sets the direction: a < b searches backwards, a > b forwards.
	return nearest_flagged (_locations, pos, include_special, white, black, equal, retval,
	                        [] (timepos_t const& a, timepos_t const& b) { return a < b; });
}

timepos_t
Locations::first_mark_after_flagged (timepos_t const& pos, bool include_special, Location::Flags white, Location::Flags black, Location::Flags equal, Location** retval)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	return nearest_flagged (_locations, pos, include_special, white, black, equal, retval,
	                        [] (timepos_t const& a, timepos_t const& b) { return a > b; });
}

void
Locations::marks_either_side (timepos_t const& pos, timepos_t& before, timepos_t& after) const
{
	before = timepos_t::max (pos.time_domain ());
	after = timepos_t::max (pos.time_domain ());
	bool have_before = false;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		if (l->is_hidden () || l->is_auto_loop () || l->is_auto_punch ()) continue;
		for (timepos_t p : { l->start (), l->end () }) {
			// `before` starts at max, so its first hit needs have_before; `after` can be compared
			// with max straight away. The session range's edges count here.
			if (p < pos && (!have_before || p > before)) {
				before = p;
				have_before = true;
			}
			if (p > pos && p < after) {
				after = p;
			}
			if (l->is_mark ()) break;
		}
	}
}

Location*
Locations::next_section_iter (Location* l, timepos_t& start, timepos_t& end, std::vector<std::pair<timepos_t, Location*>>& cache) const
{
	if (!l) {
		/* first call: gather the section starts, in order */
		cache.clear ();
		Location* sr = session_range_location ();
		if (sr) {
			cache.push_back (std::make_pair (sr->start (), sr));
		}
		{
			std::lock_guard<std::recursive_mutex> lm (_lock);
			for (auto loc : _locations) {
				if (loc->is_section () && loc->is_mark ()) {
					cache.push_back (std::make_pair (loc->start (), loc));
				}
			}
		}
		// The session range is entered twice, so that its end closes the last section. A range of
		// 0 to 100 with section marks at 30 and 60 gives boundaries 0, 30, 60 and 100, walked as
		// 0-30, 30-60 and 60-100.
		if (sr) {
			cache.push_back (std::make_pair (sr->end (), sr));
		}
		// Being stable, the sort keeps the session's start ahead of a mark at the same position,
		// and its end behind one.
		std::stable_sort (cache.begin (), cache.end (), [] (auto const& a, auto const& b) { return a.first < b.first; });
		if (cache.size () < 2) {
			return nullptr;
		}
		start = cache[0].first;
		end = cache[1].first;
		return cache[0].second;
	}
	for (size_t i = 0; i + 1 < cache.size (); ++i) {
		// The location alone is not enough, as the session range is in the cache twice. The caller
		// must therefore pass back `start` and `cache` as the previous call left them.
		if (cache[i].second == l && cache[i].first == start) {
			// The last entry only closes a section and opens none.
			if (i + 2 >= cache.size ()) {
				return nullptr;
			}
			start = cache[i + 1].first;
			end = cache[i + 2].first;
			return cache[i + 1].second;
		}
	}
	return nullptr;
}

Location*
Locations::next_section (Location* l, timepos_t& start, timepos_t& end) const
{
	std::vector<std::pair<timepos_t, Location*>> cache;
	// `start` and `end` carry the state of the walk, so they can be overwritten even when the
	// result is null.
	Location* cur = next_section_iter (nullptr, start, end, cache);
	if (!l) return cur;
	while (cur) {
		if (cur == l) {
			return next_section_iter (cur, start, end, cache);
		}
		cur = next_section_iter (cur, start, end, cache);
	}
	return nullptr;
}

Location*
Locations::section_at (timepos_t const& pos, timepos_t& start, timepos_t& end) const
{
	std::vector<std::pair<timepos_t, Location*>> cache;
	// The walk has bounds of its own, so that the caller's are written only on a hit. With a
	// boundary at 30, position 30 belongs to the section that begins there.
	timepos_t s, e;
	Location* cur = next_section_iter (nullptr, s, e, cache);
	while (cur) {
		if (pos >= s && pos < e) {
			start = s;
			end = e;
			return cur;
		}
		cur = next_section_iter (cur, s, e, cache);
	}
	return nullptr;
}

void
Locations::find_all_between (timepos_t const& start, timepos_t const& end, LocationList& ll, Location::Flags flags)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		// Only starts are tested: a range that began earlier and reaches into the window is left
		// out. Hits are appended to `ll`, which is not cleared first.
		if ((flags == 0 || l->matches (flags)) && l->start () >= start && l->start () < end) {
			ll.push_back (l);
		}
	}
}

Location*
Locations::range_starts_at (timepos_t const& pos, timecnt_t slop, bool incl) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		if (!l->is_range_marker () && !(incl && l->is_range ())) continue;
		// The first match in list order is returned, even if a later one lies nearer.
		if (std::llabs (l->start_sample () - pos.samples ()) <= slop.samples ()) return l;
	}
	return nullptr;
}

void
Locations::ripple (timepos_t const& at, timecnt_t const& distance, bool include_locked)
{
	LocationList copy = list_copy ();
	for (auto l : copy) {
		if (l->is_session_range ()) continue;
		if (l->locked () && !include_locked) continue;
		const bool was_locked = l->locked ();
		// move_to and set_end refuse a locked location, so the lock is lifted for the change and
		// put back afterwards; listeners hear of both.
		if (was_locked) l->unlock ();
		if (l->start () >= at) {
			timepos_t ns = l->start () + distance;
			// move_to refuses negative positions, so a start of 50 with a distance of -80 goes to
			// 0.
			if (ns < timepos_t ()) ns = timepos_t ();
			l->move_to (ns);
		} else if (!l->is_mark () && l->end () >= at) {
			// The range reaches `at` or crosses it, so only its end moves. With `at` 200, a range
			// of 100 to 300 ends at 350 for a distance of 50; for -250 the end stops at 100.
			timepos_t ne = l->end () + distance;
			if (ne < l->start ()) ne = l->start ();
			l->set_end (ne);
		}
		if (was_locked) l->lock ();
	}
	changed ();
}

void
Locations::time_domain_changed ()
{
}

XMLNode&
Locations::get_state () const
{
	XMLNode* node = new XMLNode ("Locations");
	node->set_property ("id", id ().to_s ());
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto l : _locations) {
		node->add_child_nocopy (l->get_state ());
	}
	return *node;
}

int
Locations::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Locations") {
		return -1;
	}
	// The new list is built in full before the old one is touched, and an entry that does not read
	// costs only itself.
	LocationList fresh;
	int n = 0;
	for (auto c : node.children ()) {
		if (c->name () != "Location") continue;
		// Counts unreadable entries too, so that a nameless one is reported by its place, such as
		// "location 3".
		++n;
		try {
			fresh.push_back (new Location (_session, *c));
		} catch (...) {
			/* a broken location is left out, and the user is told which */
			std::string what = c->attribute_value ("name");
			what = what.empty () ? "location " + std::to_string (n) : "\"" + what + "\"";
			_session.note_load_problem ("marker or range " + what + " (start \"" + c->attribute_value ("start") + "\", end \"" +
			                            c->attribute_value ("end") + "\"): its name, position or kind does not read; it was left out");
		}
	}
	/* older sessions saved the list without an id: it keeps the one it has */
	if (node.property ("id")) {
		set_id (node);
	}
	// Registered again because set_id may just have replaced the id.
	_session.register_with_memento_command_factory (id (), this);
	for (auto l : fresh) {
		_session.register_with_memento_command_factory (l->id (), l);
	}
	LocationList old;
	{
		// The lock covers only the exchange; the old locations wait in `old` to be announced and
		// deleted after it is released.
		std::lock_guard<std::recursive_mutex> lm (_lock);
		old.swap (_locations);
		_locations = fresh;
		_current_location = nullptr;
	}
	/* the replaced loop and punch ranges go with the old locations */
	_session.update_loop_punch_ranges ();
	for (auto l : old) {
		removed (l);
		delete l;
	}
	changed ();
	// The session hears of the new loop and punch last, when the old locations are gone.
	Location* loop = auto_loop_location ();
	if (loop) _session.auto_loop_location_changed (loop);
	Location* punch = auto_punch_location ();
	if (punch) _session.auto_punch_location_changed (punch);
	return 0;
}
