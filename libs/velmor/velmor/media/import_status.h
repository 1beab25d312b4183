#pragma once

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "velmor/media/source.h"
#include "velmor/util/types.h"

namespace VELMOR {

class ProcessThread;

/* What a worker thread (import, export, bounce) and the GUI share. */
class InterThreadInfo
{
public:
	InterThreadInfo () : done (false), cancel (false), progress (0), thread (0), process_thread (0) {}
	virtual ~InterThreadInfo () {}

	/* done: the worker finished; cancel: the GUI asks it to stop (it looks between
	 * steps); progress: 0..1 */
	std::atomic<bool> done;
	std::atomic<bool> cancel;
	std::atomic<float> progress;
	/* the worker thread, and its process-thread buffers when it runs processors */
	pthread_t thread;
	ProcessThread* process_thread;
};

/* The state of an import of files into the session. */
class ImportStatus : public InterThreadInfo
{
public:
	ImportStatus () { clear (); }
	virtual ~ImportStatus () {}

	/* empties the paths and the sources made */
	virtual void clear ()
	{
		paths.clear ();
		sources.clear ();
		set_doing_what (std::string ());
		current = 0;
		total = 0;
		quality = SrcBest;
		freeze = false;
		replace_existing_source = false;
		split_midi_channels = false;
		import_markers = false;
		midi_track_name_source = SMFTrackNumber;
		all_done = false;
		error.clear ();
	}

	/* what the import does now, for a progress window: written by the
	 * worker, read by the GUI, so under a lock */
	void set_doing_what (std::string const& s)
	{
		std::lock_guard<std::mutex> lm (_doing_what_lock);
		_doing_what = s;
	}
	std::string doing_what_text () const
	{
		std::lock_guard<std::mutex> lm (_doing_what_lock);
		return _doing_what;
	}
	/* the file being imported (from 1) and how many there are */
	std::atomic<uint32_t> current;
	std::atomic<uint32_t> total;
	/* the conversion quality for files of another rate; freeze: the import can no
	 * longer be cancelled (the progress window's cancel goes insensitive) */
	SrcQuality quality;
	std::atomic<bool> freeze;
	/* the files to import, and the choices of the import dialog */
	std::vector<std::string> paths;
	bool replace_existing_source;
	bool split_midi_channels;
	bool import_markers;
	MidiTrackNameSource midi_track_name_source;
	/* every file was handled (or the import was cancelled) */
	std::atomic<bool> all_done;
	/* the sources made, in the order of the files and their channels */
	SourceList sources;
	/* why the last file could not be imported (empty when it could) */
	std::string error;

private:
	mutable std::mutex _doing_what_lock;
	std::string _doing_what;
};

} /* namespace VELMOR */
