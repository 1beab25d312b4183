#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <queue>
#include <set>
#include <shared_mutex>
#include <vector>

#include "noktal/control_list.h"
#include "noktal/control_set.h"
#include "noktal/event.h"
#include "noktal/note.h"
#include "noktal/patch_change.h"
#include "noktal/type_map.h"

namespace Noktal {

/** Notes, patch changes, system-exclusive events and controller data (as
 *  control lists) of one MIDI clip, kept in time order. The session engine's
 *  MIDI model derives from it.
 *
 *  Threads. One reader/writer lock (lock(), read_lock(), write_lock()).
 *  Readers (iteration, notes(), the queries) hold the read lock; the
 *  `_unlocked` editing operations and start_write()/append()/end_write() are
 *  called with the write lock held. A note's time must not be changed while
 *  the note is in the sequence (remove it, change it, add it again), because
 *  the notes are sorted by time.
 *
 *  Time is musical time (Temporal::Beats); the controller lists are in beat
 *  time.
 */
template <typename Time>
class Sequence : virtual public ControlSet
{
public:
	typedef Note<Time> NoteType;
	typedef std::shared_ptr<Note<Time>> NotePtr;
	typedef std::weak_ptr<Note<Time>> WeakNotePtr;
	typedef std::shared_ptr<const Note<Time>> constNotePtr;
	typedef std::shared_ptr<PatchChange<Time>> PatchChangePtr;
	typedef std::shared_ptr<const PatchChange<Time>> constPatchChangePtr;
	typedef std::shared_ptr<Event<Time>> SysExPtr;
	typedef std::shared_ptr<const Event<Time>> constSysExPtr;

	/* By time; transparent, so the sets are searched with a time directly. */
	struct EarlierNoteComparator {
		typedef void is_transparent;
		bool operator()(const constNotePtr& a, const constNotePtr& b) const { return a->time() < b->time(); }
		bool operator()(const constNotePtr& a, const Time& t) const { return a->time() < t; }
		bool operator()(const Time& t, const constNotePtr& b) const { return t < b->time(); }
	};
	struct EarlierPatchChangeComparator {
		typedef void is_transparent;
		bool operator()(const constPatchChangePtr& a, const constPatchChangePtr& b) const { return a->time() < b->time(); }
		bool operator()(const constPatchChangePtr& a, const Time& t) const { return a->time() < t; }
		bool operator()(const Time& t, const constPatchChangePtr& b) const { return t < b->time(); }
	};
	struct EarlierSysExComparator {
		typedef void is_transparent;
		bool operator()(const constSysExPtr& a, const constSysExPtr& b) const { return a->time() < b->time(); }
		bool operator()(const constSysExPtr& a, const Time& t) const { return a->time() < t; }
		bool operator()(const Time& t, const constSysExPtr& b) const { return t < b->time(); }
	};

	typedef std::multiset<NotePtr, EarlierNoteComparator> Notes;
	typedef std::multiset<PatchChangePtr, EarlierPatchChangeComparator> PatchChanges;
	typedef std::multiset<SysExPtr, EarlierSysExComparator> SysExes;

	/** Note queries of get_notes(): compare the pitch (0-4) or the velocity (5-9) with a value. */
	enum NoteOperator {
		PitchEqual = 0,
		PitchLessThan = 1,
		PitchLessThanOrEqual = 2,
		PitchGreater = 3,
		PitchGreaterThanOrEqual = 4,
		VelocityEqual = 5,
		VelocityLessThan = 6,
		VelocityLessThanOrEqual = 7,
		VelocityGreater = 8,
		VelocityGreaterThanOrEqual = 9
	};

	/** What end_write() does with notes that are still sounding. */
	enum StuckNoteOption {
		Relax,            ///< end them where the write ends (as ResolveStuckNotes)
		DeleteStuckNotes, ///< drop them
		ResolveStuckNotes ///< end them where the write ends
	};

	explicit Sequence(const TypeMap& type_map);
	/** A deep copy: new notes, patch changes, events and lists, with the same ids. */
	Sequence(const Sequence& other);
	virtual ~Sequence();

	Sequence& operator=(const Sequence&) = delete;

	typedef std::shared_lock<std::shared_mutex> ReadLock;
	typedef std::unique_lock<std::shared_mutex> WriteLock;
	std::shared_mutex& lock() const { return _lock; }
	ReadLock read_lock() const { return ReadLock(_lock); }
	WriteLock write_lock() { return WriteLock(_lock); }

	/** Removes everything (notes, patch changes, events, controller data). Write lock held. */
	void clear();
	/** No notes, patch changes, events or controller data. */
	bool empty() const;

	/* Building from a stream of MIDI events (loading a file, recording).
	 * Write lock held. */
	void start_write();
	bool writing() const { return _writing; }
	/** Adds one MIDI message at its time (times must not decrease). Note-on
	 *  and note-off are paired into notes (a second note-on of a sounding
	 *  note ends the first), bank selects and program changes become patch
	 *  changes, system-exclusive messages are kept as events, other
	 *  controller, pitch-bend and pressure messages become points of the
	 *  control lists of their parameters. @p evid (when >= 0) becomes the id
	 *  of a note begun by a note-on, a patch change or an event. */
	void append(const Event<Time>& ev, event_id_t evid = -1);
	void end_write(StuckNoteOption option, Time when = Time());

	/* Notes. */
	const Notes& notes() const { return _notes; }
	Notes& notes() { return _notes; }
	size_t n_notes() const { return _notes.size(); }
	/** The first note that starts at or after @p t (notes().end() when none). */
	typename Notes::const_iterator note_lower_bound(Time t) const;
	/** True when @p note, or a note equal to it (same time, length, channel,
	 *  note number and velocity), is in the sequence. */
	bool contains(const NotePtr& note) const;
	/** True when a note of the same channel and note number other than
	 *  @p without overlaps @p note in time. */
	bool overlaps(const NotePtr& note, const NotePtr& without) const;
	/** Adds to @p n the notes whose pitch (or velocity) compares with @p val as
	 *  @p op says, on the channels of @p chan_mask (bit n for channel n; 0
	 *  means every channel). */
	void get_notes(Notes& n, NoteOperator op, uint8_t val, int chan_mask = 0) const;
	/** Replaces the notes. Write lock held. */
	void set_notes(const Notes& n);
	/** Adds a note. Write lock held. */
	bool add_note_unlocked(const NotePtr note, void* arg = nullptr);
	/** Removes a note (the same object, else the note with the same id).
	 *  Write lock held. */
	void remove_note_unlocked(const constNotePtr note);
	NotePtr find_note(event_id_t id) const;
	/** Lowest and highest note number; 127 and 0 for no notes. */
	uint8_t lowest_note() const { return _lowest_note; }
	uint8_t highest_note() const { return _highest_note; }
	/** Bit n set when a note on channel n exists. */
	uint16_t channels_with_notes() const;

	/* Patch changes. */
	const PatchChanges& patch_changes() const { return _patch_changes; }
	/** The first patch change at or after @p t. */
	typename PatchChanges::const_iterator patch_change_lower_bound(Time t) const;
	void add_patch_change_unlocked(const PatchChangePtr p);
	void remove_patch_change_unlocked(const constPatchChangePtr p);
	PatchChangePtr find_patch_change(event_id_t id) const;

	/* System-exclusive events. */
	const SysExes& sysexes() const { return _sysexes; }
	typename SysExes::const_iterator sysex_lower_bound(Time t) const;
	void add_sysex_unlocked(const SysExPtr s);
	void remove_sysex_unlocked(const constSysExPtr s);
	SysExPtr find_sysex(event_id_t id) const;

	/** Time of the last thing in the sequence (note ends included). */
	Time duration() const;

	bool edited() const { return _edited; }
	void set_edited(bool yn) { _edited = yn; }

	const TypeMap& type_map() const { return _type_map; }

	/** Controls of MIDI parameters get lists in beat time with the type
	 *  map's descriptor. */
	std::shared_ptr<Control> control_factory(const Parameter& param) override;

	/** Walks every message of the sequence in time order: note-ons and
	 *  note-offs, patch changes (bank MSB, LSB, program), system-exclusive
	 *  events and the points of MIDI controller lists (with interpolated
	 *  lists, a message whenever the rounded value changes, unless
	 *  force_discrete). At one time: note-offs first, then patch changes,
	 *  controllers, system exclusive, note-ons. Hold the read lock while
	 *  iterating. Controller lists may be edited meanwhile: each step reads
	 *  its list under the list's own lock and, when the list changed since
	 *  the last step, goes on after the last message it gave. Iteration
	 *  allocates (at begin(), and while notes overlap): render in the butler
	 *  or GUI thread, not in process(). */
	class const_iterator
	{
	public:
		const_iterator();
		const_iterator(const Sequence& seq, Time t, bool force_discrete, const std::set<Parameter>& filtered);

		const Event<Time>& operator*() const { return _event; }
		const Event<Time>* operator->() const { return &_event; }
		const_iterator& operator++();
		bool operator==(const const_iterator& o) const;
		bool operator!=(const const_iterator& o) const { return !(*this == o); }
		bool valid() const { return !_is_end; }
		/** Forgets the sequence; the iterator becomes the end. */
		void invalidate();

	private:
		enum Kind { NIL, NOTE_OFF, PATCH_CHANGE, CONTROL, SYSEX, NOTE_ON };

		struct ControlCursor {
			std::shared_ptr<const ControlList> list;
			Parameter param;
			uint8_t status;
			bool interpolated;
			ControlList::const_iterator next_point; ///< first point not yet reached
			Time time;                              ///< of the pending message
			int value;                              ///< of the pending message
			int last_sent;                          ///< -1 before the first
			bool done;
			uint64_t edits;                         ///< the list's edit count next_point belongs to
		};

		struct LaterNoteEnd {
			bool operator()(const constNotePtr& a, const constNotePtr& b) const { return a->end_time() > b->end_time(); }
		};

		void choose_next();
		void advance_control(ControlCursor& c);
		/** With the list's read lock held: finds next_point again after an edit. */
		static void resync_control(ControlCursor& c);
		bool make_control_event(const ControlCursor& c);

		const Sequence* _seq = nullptr;
		Event<Time> _event;
		Kind _kind = NIL;
		bool _is_end = true;
		bool _force_discrete = false;
		typename Notes::const_iterator _note_iter;
		std::priority_queue<constNotePtr, std::vector<constNotePtr>, LaterNoteEnd> _active_notes;
		typename SysExes::const_iterator _sysex_iter;
		typename PatchChanges::const_iterator _patch_change_iter;
		int _patch_change_msg = 0;
		std::vector<ControlCursor> _controls;
		size_t _control_index = 0;
	};

	/** Iteration from @p t (notes that start before @p t are left out);
	 *  parameters in @p filtered are not played. */
	const_iterator begin(Time t = Time(), bool force_discrete = false, const std::set<Parameter>& filtered = std::set<Parameter>()) const
	{
		return const_iterator(*this, t, force_discrete, filtered);
	}
	const const_iterator& end() const { return _end_iter; }

	void dump(std::ostream& o) const;

protected:
	void update_note_range(const Note<Time>& n);
	void recompute_note_range();

	mutable std::shared_mutex _lock;
	bool _edited = false;
	const TypeMap& _type_map;
	Notes _notes;
	PatchChanges _patch_changes;
	SysExes _sysexes;

private:
	bool _writing = false;
	/* per channel: sounding notes, oldest first */
	std::vector<NotePtr> _write_notes[16];
	int _bank_msb[16];
	int _bank_lsb[16];
	uint8_t _lowest_note = 127;
	uint8_t _highest_note = 0;
	const_iterator _end_iter;
};

} // namespace Noktal
