#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/audio_playlist_source.h"

using namespace VELMOR;
using ZELT::string_compose;

ZELT::Signal<void (std::shared_ptr<Source>)> SourceFactory::SourceCreated;

namespace {

/* a regular file, links followed */
bool
plain_file (std::string const& path)
{
	struct stat st;
	return ::stat (path.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

struct PeakQueue {
	std::mutex lock;
	std::condition_variable cond;
	std::condition_variable idle;
	std::deque<std::weak_ptr<AudioSource>> queue;
	std::shared_ptr<AudioSource> current;
	std::thread thread;
	bool running = false;
	bool quit = false;
};

PeakQueue&
peak_queue ()
{
	static PeakQueue* q = new PeakQueue;
	return *q;
}

void
peak_thread ()
{
	/* named, else it would carry the name of whoever queued the first build */
	ZELT::pthread_set_name ("peaks");
	PeakQueue& q = peak_queue ();
	std::unique_lock<std::mutex> lm (q.lock);
	while (!q.quit) {
		if (q.queue.empty ()) {
			q.idle.notify_all ();
			q.cond.wait (lm);
			continue;
		}
		std::shared_ptr<AudioSource> src = q.queue.front ().lock ();
		q.queue.pop_front ();
		if (!src) {
			continue;
		}
		q.current = src;
		lm.unlock ();
		if (!src->load_peakfile ()) {
			src->build_peaks ();
		} else {
			src->PeaksReady ();
		}
		lm.lock ();
		q.current.reset ();
		q.idle.notify_all ();
	}
}

}

void
SourceFactory::init ()
{
	PeakQueue& q = peak_queue ();
	std::lock_guard<std::mutex> lm (q.lock);
	if (q.running) {
		return;
	}
	q.quit = false;
	q.running = true;
	q.thread = std::thread (peak_thread);
}

void
SourceFactory::terminate ()
{
	PeakQueue& q = peak_queue ();
	{
		std::lock_guard<std::mutex> lm (q.lock);
		if (!q.running) {
			return;
		}
		q.quit = true;
		q.queue.clear ();
		if (q.current) {
			q.current->cancel_peak_build ();
		}
		q.cond.notify_all ();
	}
	q.thread.join ();
	std::lock_guard<std::mutex> lm (q.lock);
	q.running = false;
}

int
SourceFactory::peak_work_queue_length ()
{
	PeakQueue& q = peak_queue ();
	std::lock_guard<std::mutex> lm (q.lock);
	return (int) q.queue.size () + (q.current ? 1 : 0);
}

void
SourceFactory::wait_for_peak_builds ()
{
	PeakQueue& q = peak_queue ();
	std::unique_lock<std::mutex> lm (q.lock);
	while (q.running && (!q.queue.empty () || q.current)) {
		q.idle.wait (lm);
	}
}

void
SourceFactory::cancel_peak_builds (Session& s)
{
	PeakQueue& q = peak_queue ();
	std::unique_lock<std::mutex> lm (q.lock);
	for (auto i = q.queue.begin (); i != q.queue.end ();) {
		std::shared_ptr<AudioSource> src = i->lock ();
		if (!src || &src->session () == &s) {
			i = q.queue.erase (i);
		} else {
			++i;
		}
	}
	while (q.current && &q.current->session () == &s) {
		q.current->cancel_peak_build ();
		q.idle.wait (lm);
	}
}

int
SourceFactory::setup_peakfile (std::shared_ptr<Source> s, bool async)
{
	std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s);
	if (!as || !AudioSource::_build_peakfiles || (as->flags () & Source::NoPeakFile)) {
		return 0;
	}
	if (as->load_peakfile ()) {
		return 0;
	}
	if (!async) {
		return as->build_peaks ();
	}
	queue_peak_build (as);
	return 0;
}

void
SourceFactory::queue_peak_build (std::shared_ptr<AudioSource> as)
{
	if (!as) {
		return;
	}
	init ();
	PeakQueue& q = peak_queue ();
	std::lock_guard<std::mutex> lm (q.lock);
	q.queue.push_back (as);
	q.cond.notify_all ();
}

std::shared_ptr<Source>
SourceFactory::createSilent (Session& s, XMLNode const& node, samplecnt_t len, float rate)
{
	std::string name;
	node.get_property ("name", name);
	int chn = 0;
	node.get_property ("channel", chn);
	std::shared_ptr<Source> ret (new SilentFileSource (s, node, name, (uint16_t) chn, len, rate));
	SourceCreated (ret);
	return ret;
}

std::shared_ptr<Source>
SourceFactory::create (Session& s, XMLNode const& node, bool async)
{
	std::string type_str = "audio";
	node.get_property ("type", type_str);
	const DataType type (type_str);
	std::string name;
	if (!node.get_property ("name", name) || name.empty ()) {
		ZELT::error << "a source without a name in the session file" << ZELT::endmsg;
		throw failed_constructor ();
	}
	int chn = 0;
	node.get_property ("channel", chn);

	std::string kind;
	if (node.get_property ("kind", kind) && kind == "playlist") {
		/* the material of a compound region: no file to find */
		std::shared_ptr<Source> ret (new AudioPlaylistSource (s, node));
		SourceCreated (ret);
		return ret;
	}

	/* A name of a file in the session is looked for in its folders; one
	 * that climbs out of them ("../") names no file of the session, and a
	 * file it reached would be anybody's: it is a missing file. (A file used
	 * where it lies outside the session is named by its absolute path.) */
	bool escapes = false;
	if (name[0] != '/') {
		size_t from = 0;
		while (from <= name.size ()) {
			const size_t slash = name.find ('/', from);
			const std::string part = name.substr (from, slash == std::string::npos ? std::string::npos : slash - from);
			escapes = escapes || part == "..";
			if (slash == std::string::npos) {
				break;
			}
			from = slash + 1;
		}
	}
	if (escapes) {
		s.note_load_problem ("source \"" + name + "\": its name leads out of the session's folders; it was taken as a missing file");
	}

	for (int attempt = 0; attempt < 16 && !escapes; ++attempt) {
		std::string path;
		const bool found = FileSource::find (s, type, name, true, path);
		if (found && !plain_file (path)) {
			/* a device, a pipe or a folder: opening it could hang the load or read
			 * without end, and it holds no media */
			s.note_load_problem ("source \"" + name + "\": \"" + path + "\" is not a plain file; it was taken as a missing file");
			break;
		}
		const bool within = found && ZELT::path_is_within (type == DataType::MIDI ? s.session_directory ().midi_path () : s.session_directory ().sound_path (), path);
		if (found && !within && !(type == DataType::MIDI ? SMFSource::safe_midi_file_extension (path) : AudioFileSource::safe_audio_file_extension (path))) {
			/* a file elsewhere is used where it lies only when it is named as
			 * a sound (or MIDI) file: a session someone sent cannot have the
			 * program open any file of the user's it likes */
			s.note_load_problem ("source \"" + name + "\": \"" + path + "\" is not named as a " + (type == DataType::MIDI ? "MIDI" : "sound") + " file; it was taken as a missing file");
			break;
		}
		if (found) {
			try {
				std::shared_ptr<Source> ret;
				if (type == DataType::MIDI) {
					ret.reset (new SMFSource (s, node, path, within));
				} else {
					ret.reset (new SndFileSource (s, node, path, (uint16_t) chn, within));
					setup_peakfile (ret, async);
				}
				SourceCreated (ret);
				return ret;
			} catch (failed_constructor&) {
				ZELT::warning << string_compose ("cannot use %1: %2", path, SndFileSource::last_open_error ()) << ZELT::endmsg;
			}
		}
		if (attempt == 0 && type == DataType::MIDI && name.find ('/') == std::string::npos) {
			/* a MIDI file of no events is not kept on disk while it stays
			 * empty (drawn and left empty, a take that heard nothing): its
			 * source is made again, empty, in the session's MIDI folder,
			 * and writes its file once it has events */
			Temporal::timepos_t len;
			if (node.get_property ("length", len) && len.is_zero ()) {
				std::shared_ptr<Source> ret (new SMFSource (s, node, s.session_directory ().midi_path () + "/" + name, true));
				SourceCreated (ret);
				return ret;
			}
		}
		/* ask what to do about it */
		int answer = -1;
		if (s.media ().skipping_missing_files ()) {
			answer = 3;
		} else {
			std::optional<int> a = Session::MissingFile (&s, name, type);
			answer = a ? *a : -1;
		}
		if (answer == 0) {
			continue; /* a folder was added to the search path: look again */
		}
		if (answer == 1) {
			throw failed_constructor ();
		}
		if (answer == 3) {
			s.media ().set_skipping_missing_files (true);
		}
		break;
	}

	s.media ().note_missing_source (name, type);
	if (type == DataType::MIDI) {
		std::shared_ptr<Source> ret (new SMFSource (s, node, std::string (), false));
		SourceCreated (ret);
		return ret;
	}
	Temporal::timepos_t len;
	samplecnt_t samples = 0;
	if (node.get_property ("length", len)) {
		samples = len.samples ();
	}
	float rate = (float) s.sample_rate ();
	node.get_property ("sample-rate", rate);
	return createSilent (s, node, samples, rate);
}

std::shared_ptr<Source>
SourceFactory::createExternal (DataType type, Session& s, std::string const& path, int chn, Source::Flag flags, bool announce, bool async)
{
	std::shared_ptr<Source> ret;
	if (type == DataType::MIDI) {
		ret.reset (new SMFSource (s, path, flags));
	} else {
		ret.reset (new SndFileSource (s, path, (uint16_t) chn, flags));
		setup_peakfile (ret, async);
	}
	if (announce) {
		SourceCreated (ret);
	}
	return ret;
}

std::shared_ptr<Source>
SourceFactory::createWritable (DataType type, Session& s, std::string const& path, samplecnt_t rate, bool announce, size_t)
{
	std::shared_ptr<Source> ret;
	if (type == DataType::MIDI) {
		ret.reset (new SMFSource (s, path, Source::Flag (Source::Writable | Source::Removable | Source::RemovableIfEmpty | Source::CanRename), true));
	} else {
		ret.reset (new SndFileSource (s, path, std::string (), s.config.get_native_file_data_format (), s.config.get_native_file_header_format (), rate));
	}
	if (announce) {
		SourceCreated (ret);
	}
	return ret;
}
