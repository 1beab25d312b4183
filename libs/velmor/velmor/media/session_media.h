#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/process/data_type.h"
#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class AudioFileSource;
class Auditioner;
class Butler;
class ExportHandler;
class ExportStatus;
class Playlist;
class Session;
class SessionPlaylists;
class Source;
class SourceAnalysis;
class Track;

/* The media a session holds: its sources, playlists and the disk butler.
 * The session owns one (Session::media ()). */
class SessionMedia
{
public:
	typedef std::map<ZELT::ID, std::shared_ptr<Source>> SourceMap;

	/* made with the session, in the GUI thread */
	SessionMedia (Session&);
	~SessionMedia ();

	/* Stops the butler and lets go of everything (the session is going away). */
	void drop ();

	/* ---- sources */
	/* Sources of the session by id, under a lock (any thread); remove_source lets go
	 * of it (it goes once nothing else holds it). */
	void add_source (std::shared_ptr<Source>);
	void remove_source (std::weak_ptr<Source>);
	/* null when there is none */
	std::shared_ptr<Source> source_by_id (ZELT::ID const&) const;
	std::shared_ptr<AudioFileSource> audio_source_by_path_and_channel (std::string const& path, uint16_t chn) const;
	/* a copy of the map */
	SourceMap sources () const;
	uint32_t count_sources_by_origin (std::string const& origin) const;

	/* ---- the background analysis of new audio */
	/* made at the first call; stopped for good by drop () */
	SourceAnalysis& source_analysis ();
	/* A finished capture or an import brought the source: its audio is
	 * queued for analysis when "auto-analyse-audio" is on. */
	void analyse_new_source (std::shared_ptr<Source> const&);

	/* ---- playlists */
	std::shared_ptr<SessionPlaylists> playlists () const { return _playlists; }

	/* ---- the butler (disk reading and writing for the tracks) */
	/* the session's disk thread, owned here: made and started at the first call */
	Butler& butler ();

	/* ---- missing files while loading */
	/* while loading: the user chose to skip every missing file from now on */
	bool skipping_missing_files () const { return _skip_missing; }
	void set_skipping_missing_files (bool yn) { _skip_missing = yn; }
	/* the folder a missing file given by an absolute path is looked for in
	 * (by its own name), empty for none */
	std::string missing_file_replacement () const;
	void set_missing_file_replacement (std::string const&);
	/* a file the load could not find, and the list of them by type */
	void note_missing_source (std::string const& name, DataType);
	std::list<std::string> missing_filesources (DataType) const;

	/* ---- new files */
	/* a free path for a new audio file of the session, "<base>[-<chan>]-N.wav" */
	std::string new_audio_source_path (std::string const& base, uint32_t nchans, uint32_t chan, bool take_required);
	/* "<base>-N.mid" in the session's MIDI folder, the first N free (empty when none is) */
	std::string new_midi_source_path (std::string const& base);
	/** The same, trying numbers from @p next on and leaving @p next past the one taken:
	 *  for a caller that makes many in a row (each search from 1 would cost the square). */
	std::string new_midi_source_path (std::string const& base, uint32_t& next);

	/* ---- state */
	/* `leave_out`: the ids of tracks whose playlists are not saved */
	XMLNode& get_state (bool only_used, std::set<ZELT::ID> const& leave_out = std::set<ZELT::ID> ()) const;
	int set_state (XMLNode const&, int version);

	/* ---- tracks */
	/* gives a new track its disk reader, writer and first playlist */
	void setup_track (Track&);

	/* ---- export */
	/* the export machinery, made on first use and owned here */
	ExportHandler& export_handler ();
	std::shared_ptr<ExportStatus> export_status ();
	/* the export whose capture runs in the process thread (null: none) */
	void set_export_handler (ExportHandler*);
	/* ---- the last capture: a recording pass is known by the cycle it began in */
	/* a track's disk writer records the sources of a finished capture; those of one
	 * pass make the last capture */
	void note_capture (std::vector<std::shared_ptr<Source>> const&, uint64_t started_in_cycle);
	std::list<std::shared_ptr<Source>> last_capture_sources () const;
	void forget_last_capture ();

	/* ---- auditioning (made on first use unless `create` is false) */
	std::shared_ptr<Auditioner> auditioner (bool create = true) const;

	/* process thread, once per cycle after the routes */
	void process_cycle (pframes_t nframes, samplepos_t start, bool rolling);

private:
	Session& _session;
	mutable std::mutex _lock;
	SourceMap _sources;
	std::shared_ptr<SessionPlaylists> _playlists;
	std::unique_ptr<Butler> _butler;
	std::unique_ptr<SourceAnalysis> _analysis;
	bool _analysis_stopped = false;
	bool _skip_missing;
	std::string _missing_file_replacement;
	std::list<std::pair<std::string, DataType>> _missing;
	ZELT::ScopedConnectionList _track_connections;
	std::unique_ptr<ExportHandler> _export_handler;
	std::shared_ptr<ExportStatus> _export_status;
	std::atomic<ExportHandler*> _active_export;
	std::atomic<int> _in_process;
	mutable std::shared_ptr<Auditioner> _auditioner;
	std::list<std::shared_ptr<Source>> _last_capture;
	uint64_t _last_capture_cycle = 0;
	mutable std::atomic<Auditioner*> _rt_auditioner {nullptr};
};

} /* namespace VELMOR */
