#pragma once

#include <memory>
#include <string>

#include "zelt/signals.h"
#include "velmor/media/source.h"

namespace VELMOR {

class Session;
class AudioSource;

/* Makes sources: from session state, from files outside the session, and
 * new writable files. Peak files are built by one worker thread. */
class SourceFactory
{
public:
	static void init ();
	static void terminate ();

	/* From a "Source" node of the session state. A missing file is asked
	 * about through Session::MissingFile; when the answer skips it, a
	 * silent stand-in of the recorded length comes back. Throws
	 * failed_constructor when the source cannot be made (or the answer
	 * stops loading). */
	static std::shared_ptr<Source> create (Session&, XMLNode const& node, bool async = false);
	/* Channel `chn` of an existing file (read only). Throws failed_constructor. */
	static std::shared_ptr<Source> createExternal (DataType, Session&, std::string const& path, int chn, Source::Flag flags, bool announce = true, bool async = false);
	/* A new empty file at `path` in the session's native format. */
	static std::shared_ptr<Source> createWritable (DataType, Session&, std::string const& path, samplecnt_t rate, bool announce = true, size_t n = 0);
	static std::shared_ptr<Source> createSilent (Session&, XMLNode const& node, samplecnt_t len, float rate);

	/* Loads the source's peaks or queues them for building. */
	static int setup_peakfile (std::shared_ptr<Source>, bool async);
	/* Queues a build of the source's peaks on the background worker (a file
	 * just written: there is no peak file to load). */
	static void queue_peak_build (std::shared_ptr<AudioSource>);
	static int peak_work_queue_length ();
	/* Waits until the peak queue is empty (tests, export of peaks). */
	static void wait_for_peak_builds ();
	/* Drops the queued builds of a session's sources and waits for the one running. */
	static void cancel_peak_builds (Session&);

	static ZELT::Signal<void (std::shared_ptr<Source>)> SourceCreated;
};

} /* namespace VELMOR */
