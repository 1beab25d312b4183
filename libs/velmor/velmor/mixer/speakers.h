#pragma once

/* A speaker layout: an ordered list of speakers, addressed by id. The
 * session keeps one (`Session::speakers`), saved with its configuration
 * under "speaker-config"; the speaker dialog edits it, and a panner that
 * places sources between speakers reads it and follows `Changed`. GUI
 * thread: a panner that reads it in the process thread takes its copy of the
 * places on `Changed`. */

#include <memory>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/spherical.h"

#include "velmor/mixer/speaker.h"

class XMLNode;

namespace VELMOR {

class Speakers : public std::enable_shared_from_this<Speakers>
{
public:
	Speakers () = default;
	virtual ~Speakers () = default;

	/* a new speaker at the end of the list; its id */
	int add (ZELT::AngularVector const&);
	/* the speaker of that id goes; false when there is none */
	bool remove (int id);
	/* the speaker of that id moves; false when there is none */
	bool move (int id, ZELT::AngularVector const&);
	void clear ();

	std::vector<std::shared_ptr<Speaker>> const& speakers () const { return _speakers; }
	uint32_t size () const { return _speakers.size (); }
	std::shared_ptr<Speaker> speaker_by_id (int id) const;

	/* "azimuth:elevation:distance" per speaker, joined with ";" */
	std::string to_string () const;
	/* the layout of such a text; false, and the layout unchanged, when the
	 * text is not one */
	bool set_from_string (std::string const&);

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* a speaker added, removed or moved, however it was moved (emitted
	 * after the change, in the thread that made it) */
	ZELT::Signal<void ()> Changed;

private:
	void append (ZELT::AngularVector const&);
	void replace (std::vector<ZELT::AngularVector> const&);

	std::vector<std::shared_ptr<Speaker>> _speakers;
	int _next_id = 0;
	ZELT::ScopedConnectionList _speaker_connections;
};

} /* namespace VELMOR */
