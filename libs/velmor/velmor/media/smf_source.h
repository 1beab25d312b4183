#pragma once

#include <string>

#include "noktal/smf.h"

#include "velmor/media/file_source.h"
#include "velmor/media/midi_source.h"

namespace VELMOR {

/* A MIDI track kept in a Standard MIDI File. */
class SMFSource : public MidiSource, public FileSource
{
public:
	/* an existing file (track `track`, from 1). Throws failed_constructor. */
	SMFSource (Session&, std::string const& path, Flag flags = Flag (0), int track = 1);
	/* a new empty file for writing */
	SMFSource (Session&, std::string const& path, Flag flags, bool create);
	/* from session state; an empty path stands for a missing file (empty model) */
	SMFSource (Session&, XMLNode const&, std::string const& path, bool within_session);
	~SMFSource ();

	/* True for ".mid", ".midi", ".smf" (any case). */
	static bool safe_midi_file_extension (std::string const& path);
	/* True when the file starts like a Standard MIDI File. */
	static bool valid_midi_file (std::string const& path);

	/* read the file into the model (0 on success; -1, with the reason on the error
	 * channel, for a damaged or unreadable file); write the model back to the file */
	int load_model () override;
	int save_model (std::string* why = nullptr) override;
	/* a recording into the file ended: no longer writable, the model is written out */
	void mark_streaming_write_completed () override;

	/* which track of the file this source reads (from 1) */
	int track () const { return _track; }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	int _track;
};

} /* namespace VELMOR */
