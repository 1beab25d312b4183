#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "temporal/timeline.h"

#include "velmor/media/cue_marker.h"
#include "velmor/process/data_type.h"
#include "velmor/session/session_object.h"
#include "velmor/util/types.h"

namespace VELMOR {

class Session;

/* positions inside a source, in samples, in increasing order */
typedef std::vector<samplepos_t> XrunPositions;

/* Media data a region plays: a file (or part of one) holding one channel of
 * audio, or a MIDI track.
 * Made by SourceFactory and held by shared pointers (the regions that play it, the
 * session's media registry); the butler reads and writes it, the GUI thread edits
 * its markers and flags. Subclasses give the data (AudioSource, MidiSource). */
class Source : public SessionObject, public std::enable_shared_from_this<Source>
{
public:
	enum Flag {
		/* Writable: being or to be recorded into; Removable(IfEmpty)/RemoveAtDestroy: the
		 * file is deleted with the source (if empty); Missing: its file was not found */
		Writable         = 0x1,
		CanRename        = 0x2,
		Broadcast        = 0x4,
		Removable        = 0x8,
		RemovableIfEmpty = 0x10,
		RemoveAtDestroy  = 0x20,
		NoPeakFile       = 0x40,
		Empty            = 0x100,
		Missing          = 0x200,
		/* a file used where it is, only for now: the session keeps no
		 * reference to it in its saved state (nor to regions made of it) */
		Temporary        = 0x800
	};

	/* a new source; one from its saved state */
	Source (Session&, DataType type, std::string const& name, Flag flags = Flag (0));
	Source (Session&, XMLNode const&);
	virtual ~Source ();

	DataType type () const { return _type; }
	Flag flags () const { return _flags; }
	/* not announced */
	void set_flag (Flag f, bool yn);

	/* when it was made or recorded, for the source list */
	time_t timestamp () const { return _timestamp; }
	void stamp (time_t when) { _timestamp = when; }

	/* The timeline position this material was recorded (or imported) at. */
	Temporal::timepos_t natural_position () const { return _natural_position; }
	void set_natural_position (Temporal::timepos_t const& p) { _natural_position = p; }

	/* how long its material is; empty: no material yet (a capture not begun) */
	virtual Temporal::timecnt_t length () const { return _length; }
	virtual bool empty () const;
	virtual bool writable () const { return _flags & Writable; }
	bool missing () const { return _flags & Missing; }
	bool temporary () const { return _flags & Temporary; }

	/* How many regions use this source. */
	void inc_use_count () { ++_use_count; }
	/* never below 0 */
	void dec_use_count ();
	int use_count () const { return _use_count.load (); }
	bool used () const { return use_count () > 0; }

	/* Makes an empty or unwanted source go away with the session's clean-up. */
	void mark_for_remove ();
	/* marked removable and to go at destroy, or removable if empty and empty */
	bool removable () const;

	/* Recording
	 * the name of the track it was recorded for (empty for imports) */
	std::string captured_for () const { return _captured_for; }
	void set_captured_for (std::string const& str) { _captured_for = str; }
	/* a capture begins and ends writing into it (the butler thread) */
	virtual void mark_streaming_write_started () {}
	virtual void mark_streaming_write_completed () {}
	/* Time from the start of the capture that wrote this source to `pos`. */
	Temporal::timecnt_t time_since_capture_start (Temporal::timepos_t const& pos) const;

	/* Where the engine dropped out (xruns) while this source was being
	 * recorded, as positions inside it (a copy: the butler sets them) */
	XrunPositions captured_xruns () const;
	void set_captured_xruns (XrunPositions const&);

	/* Cue markers (positions inside the source)
	 * a copy: the butler adds markers to sources while recording */
	CueMarkers cue_markers () const;
	/* Each returns false when nothing changed (a marker already there, none such, a
	 * place past the end); a change is announced by CueMarkersChanged, in the thread
	 * that made it. */
	bool add_cue_marker (CueMarker const&);
	bool move_cue_marker (CueMarker const&, Temporal::timepos_t const& source_relative_position);
	bool rename_cue_marker (CueMarker&, std::string const&);
	bool remove_cue_marker (CueMarker const&);
	bool clear_cue_markers ();
	ZELT::Signal<void ()> CueMarkersChanged;

	/* the session is being saved: a MIDI source writes its edited model to its
	 * file; false, with the reason in `why`, when that file could not be written
	 * (the save then fails: the state must not be taken as holding the edits) */
	virtual bool session_saved (std::string& /*why*/) { return true; }

	/* the "Source" node: name, id, type, flags, times, take, cue markers and xruns */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* Announced whenever a source is made (by the factory). */
	static ZELT::Signal<void (std::shared_ptr<Source>)> SourceCreated;

protected:
	void set_length (Temporal::timecnt_t const& l) { _length = l; }

	DataType _type;
	Flag _flags;
	/* the removal bits a saved state had: written back with it, never acted on */
	Flag _flags_of_state = Flag (0);
	time_t _timestamp;
	Temporal::timepos_t _natural_position;
	Temporal::timecnt_t _length;
	std::atomic<int> _use_count;
	std::string _captured_for;
	CueMarkers _cue_markers;
	XrunPositions _xruns; /* under _cue_lock */
	mutable std::mutex _cue_lock;
};

typedef std::vector<std::shared_ptr<Source>> SourceList;

} /* namespace VELMOR */
