/*
 * Holds notes, patch changes, system exclusives and controller lists in time order, and turns them
 * into one stream of MIDI events. Writing runs start_write, append for each event, then end_write;
 * a note waits in _write_notes for its note-off before it enters _notes. Reading goes through
 * const_iterator, which merges the sources: choose_next builds the earliest pending event and
 * operator++ consumes it and chooses again. Methods named _unlocked take no lock themselves, so
 * their callers must hold the sequence's. Controller lists have their own locks and may change
 * during iteration, which the iterator detects by edit count.
 */
#include "noktal/sequence.h"

#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "temporal/beats.h"
#include "temporal/timeline.h"

namespace Noktal {

namespace {

/* Step used to find where an interpolated controller line changes its MIDI
 * value: 1/64 beat. */
const int64_t control_step_ticks = Temporal::ticks_per_beat / 64;

// Pitch bend carries 14 bits, the other messages 7. The status must come without its channel bits,
// or a bend on channel 1 and up would get the limit 127.
int
control_value_limit(uint8_t status)
{
	return status == MIDI_CMD_BENDER ? 16383 : 127;
}

// Rounds to the nearest integer and then clamps to what the message can carry: for a controller
// 63.5 gives 64, while 130.2 gives 127 and -3 gives 0.
int
round_control(double v, uint8_t status)
{
	const int lim = control_value_limit(status);
	const long r = std::lround(v);
	return (int)std::max(0L, std::min((long)lim, r));
}

} // namespace

template <typename Time>
Sequence<Time>::Sequence(const TypeMap& type_map) : _type_map(type_map)
{
	// -1 means that no bank select has been seen on the channel, which differs from having
	// selected bank 0.
	for (int c = 0; c < 16; ++c) {
		_bank_msb[c] = -1;
		_bank_lsb[c] = -1;
	}
}

// Copies every note, patch change and system exclusive into a new object, so editing one sequence
// leaves the other's events alone. Notes still open in the other's _write_notes are not taken
// over, and the copy starts out as not edited.
template <typename Time>
Sequence<Time>::Sequence(const Sequence& other)
    : ControlSet(other), _edited(false), _type_map(other._type_map)
{
	ReadLock lm(other._lock);
	for (const NotePtr& n : other._notes) {
		_notes.insert(std::make_shared<Note<Time>>(*n));
	}
	for (const PatchChangePtr& p : other._patch_changes) {
		_patch_changes.insert(std::make_shared<PatchChange<Time>>(*p));
	}
	for (const SysExPtr& s : other._sysexes) {
		_sysexes.insert(std::make_shared<Event<Time>>(*s));
	}
	for (int c = 0; c < 16; ++c) {
		_bank_msb[c] = -1;
		_bank_lsb[c] = -1;
	}
	// The copied notes have the same pitches, so the range can be taken over without a recount.
	_lowest_note = other._lowest_note;
	_highest_note = other._highest_note;
}

template <typename Time>
Sequence<Time>::~Sequence()
{
}

template <typename Time>
std::shared_ptr<Control>
Sequence<Time>::control_factory(const Parameter& param)
{
	const ParameterDescriptor desc = _type_map.descriptor(param);
	auto list = std::make_shared<ControlList>(param, desc, Temporal::BeatTime);
	return std::make_shared<Control>(param, desc, list);
}

template <typename Time>
void
Sequence<Time>::clear()
{
	_notes.clear();
	_patch_changes.clear();
	_sysexes.clear();
	for (auto& w : _write_notes) {
		w.clear();
	}
	clear_controls();
	// An inverted range (lowest 127, highest 0) stands for no notes: the first note passed to
	// update_note_range then sets both ends.
	_lowest_note = 127;
	_highest_note = 0;
	_edited = true;
}

template <typename Time>
bool
Sequence<Time>::empty() const
{
	return _notes.empty() && _patch_changes.empty() && _sysexes.empty() && controls_empty();
}

template <typename Time>
void
Sequence<Time>::update_note_range(const Note<Time>& n)
{
	_lowest_note = std::min(_lowest_note, n.note());
	_highest_note = std::max(_highest_note, n.note());
}

// update_note_range can only widen the range, so after a removal or a replacement it has to be
// rebuilt from all notes.
template <typename Time>
void
Sequence<Time>::recompute_note_range()
{
	_lowest_note = 127;
	_highest_note = 0;
	for (const NotePtr& n : _notes) {
		update_note_range(*n);
	}
}

/* ------------------------------------------------------------------ */
/* writing */

template <typename Time>
void
Sequence<Time>::start_write()
{
	// Notes left open by an earlier pass are discarded here, and a bank selected then does not
	// carry over into this one.
	_writing = true;
	for (int c = 0; c < 16; ++c) {
		_write_notes[c].clear();
		_bank_msb[c] = -1;
		_bank_lsb[c] = -1;
	}
}

// Sorts one incoming event into the right store. Empty, malformed or unmapped events are dropped
// without a sign to the caller. Times are taken as given; the order of calls matters for pairing
// note-ons with note-offs and for bank selects, which affect only the program changes after them.
template <typename Time>
void
Sequence<Time>::append(const Event<Time>& ev, event_id_t evid)
{
	const uint32_t size = ev.size();
	if (size == 0) {
		return;
	}
	const uint8_t* buf = ev.buffer();
	const Time t = ev.time();

	if (ev.is_sysex()) {
		if (!midi_event_is_valid(buf, size)) {
			return;
		}
		auto s = std::make_shared<Event<Time>>(ev);
		s->set_event_type(MIDI_EVENT);
		s->set_id(evid >= 0 ? evid : next_event_id());
		_sysexes.insert(s);
		_edited = true;
		return;
	}
	if (!ev.is_channel_message() || !midi_event_is_valid(buf, size)) {
		return;
	}

	const uint8_t chan = ev.channel();
	std::vector<NotePtr>& open = _write_notes[chan];

	if (ev.is_note_on()) {
		/* a second note-on of a sounding note ends the first */
		for (auto i = open.begin(); i != open.end(); ++i) {
			if ((*i)->note() == ev.note()) {
				(*i)->set_end_time(t);
				add_note_unlocked(*i);
				// The note was handed to _notes first, since erase destroys this pointer. It also
				// invalidates the loop's iterator, so the loop must end here.
				open.erase(i);
				break;
			}
		}
		// The length stays zero until a note-off, a repeated note-on or end_write sets the end.
		// Until then the note is only in _write_notes, where readers of _notes do not see it.
		auto n = std::make_shared<Note<Time>>(chan, t, Time(), ev.note(), ev.velocity());
		if (evid >= 0) {
			n->set_id(evid);
		}
		open.push_back(n);
		return;
	}
	if (ev.is_note_off()) {
		for (auto i = open.begin(); i != open.end(); ++i) {
			if ((*i)->note() == ev.note()) {
				(*i)->set_end_time(t);
				(*i)->set_off_velocity(ev.type() == MIDI_CMD_NOTE_OFF ? ev.velocity() : 0x40);
				// A note-on that counts as a note-off has no release velocity of its own, so 0x40
				// (64) was stored instead.
				add_note_unlocked(*i);
				open.erase(i);
				break;
			}
		}
		/* a note-off without a sounding note is dropped */
		return;
	}
	// Bank selects are held back rather than stored as controller points; the next program change
	// on the channel picks them up.
	if (ev.is_cc() && ev.cc_number() == MIDI_CTL_MSB_BANK) {
		_bank_msb[chan] = ev.cc_value();
		return;
	}
	if (ev.is_cc() && ev.cc_number() == MIDI_CTL_LSB_BANK) {
		_bank_lsb[chan] = ev.cc_value();
		return;
	}
	if (ev.is_pgm_change()) {
		int bank = -1;
		if (_bank_msb[chan] >= 0 || _bank_lsb[chan] >= 0) {
			// The two halves form a 14-bit number, and a half that was not sent counts as 0: MSB 1
			// with LSB 2 gives 1 * 128 + 2 = 130. The halves are kept afterwards, so later program
			// changes on the channel use the same bank.
			bank = (std::max(0, _bank_msb[chan]) << 7) | std::max(0, _bank_lsb[chan]);
		}
		auto p = std::make_shared<PatchChange<Time>>(t, chan, ev.pgm_number(), bank);
		if (evid >= 0) {
			p->set_id(evid);
		}
		add_patch_change_unlocked(p);
		return;
	}

	const Parameter param = _type_map.from_midi_event(buf, size);
	if (param.is_null()) {
		return;
	}
	// The second argument asks for the control to be created if the sequence has none for this
	// parameter yet.
	std::shared_ptr<Control> c = control(param, true);
	if (!c || !c->list()) {
		return;
	}
	double value;
	if (ev.is_pitch_bender()) {
		value = ev.pitch_bender_value();
	} else if (ev.is_channel_pressure() || ev.is_pgm_change()) {
		value = buf[1];
	} else {
		// Three-byte messages carry the value last; the byte before it is the controller or note
		// number, which belongs to the parameter.
		value = buf[2];
	}
	c->list()->fast_simple_add(Temporal::timepos_t(t), value);
	_edited = true;
}

// Ends the pass and settles the notes that never got a note-off. With DeleteStuckNotes they are
// dropped; otherwise they end at when, but not before their own start: a note at beat 5 with when
// at beat 4 ends at beat 5 with no length.
template <typename Time>
void
Sequence<Time>::end_write(StuckNoteOption option, Time when)
{
	for (int c = 0; c < 16; ++c) {
		for (NotePtr& n : _write_notes[c]) {
			if (option == DeleteStuckNotes) {
				continue;
			}
			n->set_end_time(when < n->time() ? n->time() : when);
			add_note_unlocked(n);
		}
		_write_notes[c].clear();
	}
	_writing = false;
}

/* ------------------------------------------------------------------ */
/* notes */

template <typename Time>
typename Sequence<Time>::Notes::const_iterator
Sequence<Time>::note_lower_bound(Time t) const
{
	return _notes.lower_bound(t);
}

// Looks only among notes with the same start time, and accepts either the same object or one that
// compares equal. A note whose time was changed while in the container can be missed.
template <typename Time>
bool
Sequence<Time>::contains(const NotePtr& note) const
{
	if (!note) {
		return false;
	}
	auto r = _notes.equal_range(note->time());
	for (auto i = r.first; i != r.second; ++i) {
		if (*i == note || **i == *note) {
			return true;
		}
	}
	return false;
}

// Tells whether another note of the same channel and pitch sounds during this one. The spans are
// half-open: a note from 0 to 4 does not overlap one from 4 to 8. without names a further note to
// ignore and may be null.
template <typename Time>
bool
Sequence<Time>::overlaps(const NotePtr& note, const NotePtr& without) const
{
	if (!note) {
		return false;
	}
	const Time s = note->time();
	const Time e = note->end_time();
	// The scan starts at the first note, since a long early note may reach into the span. Notes
	// are ordered by start, so the first one at or after the end finishes it.
	for (const NotePtr& n : _notes) {
		if (n->time() >= e) {
			break;
		}
		if (n == note || n == without || n->channel() != note->channel() || n->note() != note->note()) {
			continue;
		}
		if (n->end_time() > s) {
			return true;
		}
	}
	return false;
}

// Adds the matching notes to result without clearing it first, so results of several calls can be
// gathered. The notes are shared with the sequence, not copied. A chan_mask of 0 selects all 16
// channels.
template <typename Time>
void
Sequence<Time>::get_notes(Notes& result, NoteOperator op, uint8_t val, int chan_mask) const
{
	const int mask = chan_mask == 0 ? 0xFFFF : chan_mask;
	for (const NotePtr& n : _notes) {
		if (!(mask & (1 << n->channel()))) {
			continue;
		}
		// Relies on the order of the enumerators: the pitch operators must come first, with
		// PitchGreaterThanOrEqual as the last of them.
		const uint8_t x = (op <= PitchGreaterThanOrEqual) ? n->note() : n->velocity();
		bool match = false;
		switch (op) {
		case PitchEqual:
		case VelocityEqual:
			match = x == val;
			break;
		case PitchLessThan:
		case VelocityLessThan:
			match = x < val;
			break;
		case PitchLessThanOrEqual:
		case VelocityLessThanOrEqual:
			match = x <= val;
			break;
		case PitchGreater:
		case VelocityGreater:
			match = x > val;
			break;
		case PitchGreaterThanOrEqual:
		case VelocityGreaterThanOrEqual:
			match = x >= val;
			break;
		}
		if (match) {
			result.insert(n);
		}
	}
}

template <typename Time>
void
Sequence<Time>::set_notes(const Notes& n)
{
	_notes = n;
	recompute_note_range();
	_edited = true;
}

// Refuses only a null note; neither duplicates nor overlaps are checked here. The stored pointer
// is the caller's own, so the caller must not change the note's time while it is stored, or the
// ordering breaks.
template <typename Time>
bool
Sequence<Time>::add_note_unlocked(const NotePtr note, void*)
{
	if (!note) {
		return false;
	}
	_notes.insert(note);
	update_note_range(*note);
	_edited = true;
	return true;
}

// Tries the cheap search first, the notes at the given start time, and widens to the whole
// container only if that fails. At most one note is erased.
template <typename Time>
void
Sequence<Time>::remove_note_unlocked(const constNotePtr note)
{
	if (!note) {
		return;
	}
	// The first note from i to end that matches, erased.
	const auto erase_first = [this](typename Notes::iterator i, typename Notes::iterator end, auto matches) {
		// Returns right after the erase because i is no longer valid then.
		for (; i != end; ++i) {
			if (matches(*i)) {
				_notes.erase(i);
				return true;
			}
		}
		return false;
	};
	const auto same = [&note](const NotePtr& n) { return n == note; };
	auto r = _notes.equal_range(note->time());
	/* not where its time says: look for the object, then for its id */
	const bool erased = erase_first(r.first, r.second, same) || erase_first(_notes.begin(), _notes.end(), same)
	                    || erase_first(_notes.begin(), _notes.end(), [&note](const NotePtr& n) { return n->id() == note->id(); });
	if (erased) {
		// Only a note at an edge of the range can narrow it, so other removals skip the recount.
		if (note->note() == _lowest_note || note->note() == _highest_note) {
			recompute_note_range();
		}
		_edited = true;
	}
}

template <typename Time>
typename Sequence<Time>::NotePtr
Sequence<Time>::find_note(event_id_t id) const
{
	for (const NotePtr& n : _notes) {
		if (n->id() == id) {
			return n;
		}
	}
	return NotePtr();
}

// Bit c stands for channel c: notes on channels 0 and 9 give 0x0201.
template <typename Time>
uint16_t
Sequence<Time>::channels_with_notes() const
{
	uint16_t mask = 0;
	for (const NotePtr& n : _notes) {
		mask |= (uint16_t)(1u << n->channel());
	}
	return mask;
}

/* ------------------------------------------------------------------ */
/* patch changes and system exclusive */

template <typename Time>
typename Sequence<Time>::PatchChanges::const_iterator
Sequence<Time>::patch_change_lower_bound(Time t) const
{
	return _patch_changes.lower_bound(t);
}

template <typename Time>
void
Sequence<Time>::add_patch_change_unlocked(const PatchChangePtr p)
{
	if (p) {
		_patch_changes.insert(p);
		_edited = true;
	}
}

template <typename Time>
void
Sequence<Time>::remove_patch_change_unlocked(const constPatchChangePtr p)
{
	if (!p) {
		return;
	}
	for (auto i = _patch_changes.begin(); i != _patch_changes.end(); ++i) {
		// Accepts the object itself or one with the same id, so a copy of a patch change can be
		// used to remove the stored one.
		if (*i == p || (*i)->id() == p->id()) {
			_patch_changes.erase(i);
			_edited = true;
			return;
		}
	}
}

template <typename Time>
typename Sequence<Time>::PatchChangePtr
Sequence<Time>::find_patch_change(event_id_t id) const
{
	for (const PatchChangePtr& p : _patch_changes) {
		if (p->id() == id) {
			return p;
		}
	}
	return PatchChangePtr();
}

template <typename Time>
typename Sequence<Time>::SysExes::const_iterator
Sequence<Time>::sysex_lower_bound(Time t) const
{
	return _sysexes.lower_bound(t);
}

template <typename Time>
void
Sequence<Time>::add_sysex_unlocked(const SysExPtr s)
{
	if (s) {
		_sysexes.insert(s);
		_edited = true;
	}
}

template <typename Time>
void
Sequence<Time>::remove_sysex_unlocked(const constSysExPtr s)
{
	if (!s) {
		return;
	}
	for (auto i = _sysexes.begin(); i != _sysexes.end(); ++i) {
		// A negative id means none was assigned. Comparing such ids would remove an unrelated
		// event, so they match by object only.
		if (*i == s || (s->id() >= 0 && (*i)->id() == s->id())) {
			_sysexes.erase(i);
			_edited = true;
			return;
		}
	}
}

template <typename Time>
typename Sequence<Time>::SysExPtr
Sequence<Time>::find_sysex(event_id_t id) const
{
	for (const SysExPtr& s : _sysexes) {
		if (s->id() == id) {
			return s;
		}
	}
	return SysExPtr();
}

// Finds the latest end of a note or time of another event; an empty sequence gives zero. It takes
// _control_lock itself, so the caller must not already hold that.
template <typename Time>
Time
Sequence<Time>::duration() const
{
	Time d = Time();
	// Notes are ordered by start, not end, so the last one need not end last: a note from 0 to 8
	// outlasts one from 4 to 5. The other two containers only need their last element.
	for (const NotePtr& n : _notes) {
		d = std::max(d, n->end_time());
	}
	if (!_patch_changes.empty()) {
		d = std::max(d, (*_patch_changes.rbegin())->time());
	}
	if (!_sysexes.empty()) {
		d = std::max(d, (*_sysexes.rbegin())->time());
	}
	std::lock_guard<std::mutex> lm(_control_lock);
	for (const auto& c : _controls) {
		auto l = c.second->list();
		if (l) {
			Temporal::timepos_t first, last;
			if (l->extent(first, last)) {
				d = std::max(d, last.beats());
			}
		}
	}
	return d;
}

template <typename Time>
void
Sequence<Time>::dump(std::ostream& o) const
{
	o << "Sequence: " << _notes.size() << " notes, " << _patch_changes.size() << " patch changes, " << _sysexes.size()
	  << " system-exclusive events\n";
	for (auto i = begin(); i != end(); ++i) {
		o << "  " << *i << '\n';
	}
}

/* ------------------------------------------------------------------ */
/* iteration */

template <typename Time>
Sequence<Time>::const_iterator::const_iterator() : _is_end(true)
{
}

// Starts the merge at t. Notes that began before t are left out altogether, so neither their
// note-on nor their note-off appears. Parameters in filtered are skipped, and force_discrete plays
// the points only, without the steps between them. The iterator points into the sequence's
// containers, so the sequence must outlive it and elements it stands on must not be erased.
template <typename Time>
Sequence<Time>::const_iterator::const_iterator(const Sequence& seq, Time t, bool force_discrete, const std::set<Parameter>& filtered)
    : _seq(&seq), _is_end(false), _force_discrete(force_discrete)
{
	_note_iter = seq.note_lower_bound(t);
	_sysex_iter = seq.sysex_lower_bound(t);
	_patch_change_iter = seq.patch_change_lower_bound(t);
	_patch_change_msg = 0;

	{
		std::lock_guard<std::mutex> lm(seq._control_lock);
		for (const auto& c : seq._controls) {
			if (filtered.count(c.first)) {
				continue;
			}
			/* the live list: an editor may change it while we iterate (the lists
			 * have locks of their own, apart from the sequence's), so every step
			 * reads it under its lock and checks its edit count */
			std::shared_ptr<const ControlList> l = c.second->list();
			if (!l) {
				continue;
			}
			std::shared_lock<std::shared_mutex> ll(l->lock());
			if (l->empty()) {
				continue;
			}
			const uint8_t status = seq._type_map.parameter_midi_type(c.first);
			// Only channel messages can be built from a list; other parameters produce no MIDI
			// here.
			if (status < 0x80 || status >= 0xF0) {
				continue;
			}
			ControlCursor cc;
			cc.list = l;
			cc.param = c.first;
			// The kind of message comes from the type map, the channel from the parameter.
			cc.status = (uint8_t)((status & 0xF0) | (c.first.channel() & 0x0F));
			cc.interpolated = !force_discrete && l->interpolation() != ControlList::Discrete;
			cc.last_sent = -1;
			cc.done = false;
			// Read under the list's lock together with next_point, so an unchanged count later
			// proves that next_point is still valid.
			cc.edits = l->edit_count();
			/* the first point at or after t */
			cc.next_point = l->begin();
			while (cc.next_point != l->end() && (*cc.next_point)->when.beats() < t) {
				++cc.next_point;
			}
			if (cc.interpolated && cc.next_point != l->begin() && cc.next_point != l->end()) {
				/* start inside a segment: play the line's value at t */
				cc.time = t;
				cc.value = round_control(l->unlocked_eval(Temporal::timepos_t(t)), cc.status & 0xF0);
			} else if (cc.next_point == l->end()) {
				// t lies after the last point, so there is no more change to send. The value still
				// in force is not repeated.
				cc.done = true;
			} else {
				cc.time = (*cc.next_point)->when.beats();
				cc.value = round_control((*cc.next_point)->value, cc.status & 0xF0);
				// next_point names the point after the message held in the cursor, which
				// advance_control expects.
				++cc.next_point;
			}
			if (!cc.done) {
				_controls.push_back(cc);
			}
		}
	}
	choose_next();
}

template <typename Time>
void
Sequence<Time>::const_iterator::invalidate()
{
	// Without a sequence, operator++ and choose_next do nothing further. Clearing the cursors and
	// active notes also gives up the shared ownership of lists and notes.
	_seq = nullptr;
	_is_end = true;
	_kind = NIL;
	_controls.clear();
	while (!_active_notes.empty()) {
		_active_notes.pop();
	}
}

// All ended iterators are equal, whatever sequence they came from, which makes the usual
// comparison with end() work. Others are compared by sequence, kind and current event, not by
// their inner positions.
template <typename Time>
bool
Sequence<Time>::const_iterator::operator==(const const_iterator& o) const
{
	if (_is_end || o._is_end) {
		return _is_end == o._is_end;
	}
	return _seq == o._seq && _kind == o._kind && _event == o._event;
}

/* Moves a controller cursor to its next message. */
template <typename Time>
void
Sequence<Time>::const_iterator::advance_control(ControlCursor& c)
{
	c.last_sent = c.value;
	const ControlList& l = *c.list;
	std::shared_lock<std::shared_mutex> ll(l.lock());
	// Must come after locking and before next_point is used, since an edit may have made that
	// iterator invalid.
	resync_control(c);
	const uint8_t kind = c.status & 0xF0;

	if (!c.interpolated) {
		while (c.next_point != l.end()) {
			const ControlEvent* e = *c.next_point;
			++c.next_point;
			c.time = e->when.beats();
			c.value = round_control(e->value, kind);
			return;
		}
		c.done = true;
		return;
	}

	/* interpolated: look for the next change of the rounded value */
	while (c.next_point != l.end()) {
		const ControlEvent* b = *c.next_point;
		const Time tb = b->when.beats();
		const int vb = round_control(b->value, kind);
		const Time step = Time::ticks(control_step_ticks);
		// Probes the line every 1/64 beat. For a line from 0 to 10 over one beat, 3/64 gives 0.47
		// and still rounds to 0, while 4/64 gives 0.63, so the value 1 is sent at 4/64.
		Time probe = c.time + step;
		/* a segment whose end rounds to the value sent changes nowhere
		 * (every style is monotone within a segment) */
		const int va = c.last_sent;
		if (vb != va) {
			while (probe < tb) {
				const int v = round_control(l.unlocked_eval(Temporal::timepos_t(probe)), kind);
				if (v != va) {
					// next_point stays where it is: the next call goes on from this time within
					// the same segment.
					c.time = probe;
					c.value = v;
					return;
				}
				probe = probe + step;
			}
		}
		++c.next_point;
		if (vb != va || c.next_point == l.end()) {
			if (vb == va) {
				/* the last point repeats the value: nothing to send */
				c.done = true;
				return;
			}
			// No probe caught the change before the segment ended, so the end point itself is
			// sent.
			c.time = tb;
			c.value = vb;
			return;
		}
		// This segment changed nothing audible; go on from its end into the next one.
		c.time = tb;
	}
	c.done = true;
}

/* The list was edited since the cursor last looked: its next point may be
 * gone. Go on with the first point after the message last given. */
template <typename Time>
void
Sequence<Time>::const_iterator::resync_control(ControlCursor& c)
{
	// The caller must hold the list's lock. Points at exactly c.time are passed over, so the
	// message already given is not sent twice.
	const ControlList& l = *c.list;
	const uint64_t now = l.edit_count();
	if (now == c.edits) {
		return;
	}
	c.edits = now;
	c.next_point = l.begin();
	while (c.next_point != l.end() && (*c.next_point)->when.beats() <= c.time) {
		++c.next_point;
	}
}

template <typename Time>
bool
Sequence<Time>::const_iterator::make_control_event(const ControlCursor& c)
{
	uint8_t buf[3];
	uint32_t size;
	const uint8_t kind = c.status & 0xF0;
	buf[0] = c.status;
	switch (kind) {
	case MIDI_CMD_BENDER:
		// The low 7 bits go first: the centre value 8192 becomes the bytes 0x00 and 0x40.
		buf[1] = (uint8_t)(c.value & 0x7F);
		buf[2] = (uint8_t)((c.value >> 7) & 0x7F);
		size = 3;
		break;
	case MIDI_CMD_CHANNEL_PRESSURE:
	case MIDI_CMD_PGM_CHANGE:
		buf[1] = (uint8_t)(c.value & 0x7F);
		size = 2;
		break;
	default:
		// Here the parameter's id is the first data byte, such as the controller number. The masks
		// keep both bytes below 0x80, as MIDI data bytes must be.
		buf[1] = (uint8_t)(c.param.id() & 0x7F);
		buf[2] = (uint8_t)(c.value & 0x7F);
		size = 3;
		break;
	}
	_event = Event<Time>(MIDI_EVENT, c.time, size, buf);
	return true;
}

// Compares the head of each source and builds _event for the earliest, without consuming anything;
// operator++ does that according to _kind.
template <typename Time>
void
Sequence<Time>::const_iterator::choose_next()
{
	if (!_seq) {
		_is_end = true;
		return;
	}
	const Sequence& s = *_seq;
	bool have = false;
	Time best = Time();
	Kind kind = NIL;

	auto consider = [&](Time t, Kind k) {
		// At equal times the smaller Kind wins, so the order of the enumerators decides, not the
		// order of the calls below. Reordering them would change, for instance, whether a note
		// ends before the same pitch starts again.
		if (!have || t < best || (t == best && k < kind)) {
			have = true;
			best = t;
			kind = k;
		}
	};

	if (!_active_notes.empty()) {
		consider(_active_notes.top()->end_time(), NOTE_OFF);
	}
	if (_patch_change_iter != s._patch_changes.end()) {
		consider((*_patch_change_iter)->time(), PATCH_CHANGE);
	}
	size_t ci = 0;
	bool have_control = false;
	Time control_time = Time();
	for (size_t i = 0; i < _controls.size(); ++i) {
		if (_controls[i].done) {
			continue;
		}
		// On equal times the cursor created first wins, as the comparison is strict.
		if (!have_control || _controls[i].time < control_time) {
			have_control = true;
			control_time = _controls[i].time;
			ci = i;
		}
	}
	if (have_control) {
		consider(control_time, CONTROL);
	}
	if (_sysex_iter != s._sysexes.end()) {
		consider((*_sysex_iter)->time(), SYSEX);
	}
	if (_note_iter != s._notes.end()) {
		consider((*_note_iter)->time(), NOTE_ON);
	}

	if (!have) {
		_is_end = true;
		_kind = NIL;
		return;
	}
	_kind = kind;
	switch (kind) {
	case NOTE_OFF:
		_event = _active_notes.top()->off_event();
		break;
	case PATCH_CHANGE:
		// One patch change yields several messages, which are given one at a time and all carry
		// its id.
		_event = (*_patch_change_iter)->message(_patch_change_msg);
		_event.set_id((*_patch_change_iter)->id());
		break;
	case CONTROL:
		_control_index = ci;
		make_control_event(_controls[ci]);
		break;
	case SYSEX:
		_event = **_sysex_iter;
		break;
	case NOTE_ON:
		_event = (*_note_iter)->on_event();
		break;
	case NIL:
		break;
	}
}

template <typename Time>
typename Sequence<Time>::const_iterator&
Sequence<Time>::const_iterator::operator++()
{
	if (_is_end || !_seq) {
		return *this;
	}
	switch (_kind) {
	case NOTE_OFF:
		_active_notes.pop();
		break;
	case PATCH_CHANGE:
		if (++_patch_change_msg >= (*_patch_change_iter)->messages()) {
			_patch_change_msg = 0;
			++_patch_change_iter;
		}
		break;
	case CONTROL:
		advance_control(_controls[_control_index]);
		break;
	case SYSEX:
		++_sysex_iter;
		break;
	case NOTE_ON:
		// Queues the note so that its note-off joins the merge. It has to happen before _note_iter
		// moves on.
		_active_notes.push(*_note_iter);
		++_note_iter;
		break;
	case NIL:
		break;
	}
	choose_next();
	return *this;
}

// The member definitions are in this source file, so other files can link only against the time
// types instantiated here. A further type needs its own line.
template class Sequence<Temporal::Beats>;

} // namespace Noktal
