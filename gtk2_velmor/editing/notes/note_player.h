#pragma once

/* Auditions notes on a MIDI track's output: the note-ons go at once, the
 * note-offs 100 ms later. Made on the heap for one audition; after play ()
 * it owns itself and deletes itself from the main loop (at once when the
 * transport rolls, then nothing is sent). GUI thread only. */

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sigc++/trackable.h>

#include "noktal/note.h"
#include "temporal/beats.h"

namespace VELMOR {
class MidiTrack;
}

/* Made by a note view's audition and by the MIDI list editor. */
class NotePlayer : public sigc::trackable
{
public:
	typedef std::shared_ptr<Noktal::Note<Temporal::Beats>> NotePtr;
	/* where the bytes of one event go; the track's immediate events unless set */
	typedef std::function<bool (uint32_t size, uint8_t const* bytes)> Writer;

	explicit NotePlayer (std::shared_ptr<VELMOR::MidiTrack>);
	~NotePlayer ();

	void add (NotePtr const&);
	void play ();
	void on ();
	void off ();

	/* off, then the player is deleted; false so that a timeout fires once */
	static bool _off (NotePlayer*);

	/* replaces the track as the destination of every player (empty: the track) */
	static void set_writer (Writer);
	/* players alive */
	static int instances () { return _instances; }

private:
	void send (Noktal::Event<Temporal::Beats> const&);

	std::shared_ptr<VELMOR::MidiTrack> _track;
	std::vector<NotePtr> _notes;
	static Writer _writer;
	static std::atomic<int> _instances;
};
