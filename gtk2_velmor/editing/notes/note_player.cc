#include <glibmm/main.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "editing/notes/note_player.h"

using namespace VELMOR;

NotePlayer::Writer NotePlayer::_writer;
std::atomic<int> NotePlayer::_instances (0);

NotePlayer::NotePlayer (std::shared_ptr<MidiTrack> t)
	: _track (t)
{
	++_instances;
}

NotePlayer::~NotePlayer ()
{
	--_instances;
}

void
NotePlayer::set_writer (Writer w)
{
	_writer = w;
}

void
NotePlayer::add (NotePtr const& n)
{
	_notes.push_back (n);
}

void
NotePlayer::play ()
{
	if (_track && _track->session ().transport_rolling ()) {
		/* nothing is heard while playing; go when the loop is idle */
		Glib::signal_idle ().connect_once ([this] () { delete this; }, 200);
		return;
	}
	on ();
	Glib::signal_timeout ().connect ([this] () { return NotePlayer::_off (this); }, 100);
}

void
NotePlayer::send (Noktal::Event<Temporal::Beats> const& ev)
{
	/* a copy that owns its bytes: the note may change or go meanwhile */
	std::vector<uint8_t> bytes (ev.buffer (), ev.buffer () + ev.size ());
	/* heard as the track plays it: a dropped channel stays silent, a forced one moves */
	if (_track && _track->playback_filter ().filter (bytes.data (), (uint32_t) bytes.size ())) {
		return;
	}
	if (_writer) {
		_writer ((uint32_t) bytes.size (), bytes.data ());
	} else if (_track) {
		_track->write_immediate_event ((uint32_t) bytes.size (), bytes.data ());
	}
}

void
NotePlayer::on ()
{
	for (auto const& n : _notes) {
		send (n->on_event ());
	}
}

void
NotePlayer::off ()
{
	for (auto const& n : _notes) {
		send (n->off_event ());
	}
}

bool
NotePlayer::_off (NotePlayer* p)
{
	p->off ();
	delete p;
	return false;
}
