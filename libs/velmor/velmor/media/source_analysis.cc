#include "velmor/media/source_analysis.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zelt/compose.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/transient_detector.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

const char* const file_magic = "velmor-onsets 1";

/* the real path, links followed; empty when there is none */
std::string
real_path (std::string const& p)
{
	char* r = ::realpath (p.c_str (), 0);
	if (!r) {
		return std::string ();
	}
	std::string s (r);
	::free (r);
	return s;
}

/* the real path of a folder that is no link itself (those it lies in may
 * be: a session kept on another disk through a link); empty for a link, a
 * file or nothing */
std::string
own_folder (std::string const& folder)
{
	struct stat st;
	if (::lstat (folder.c_str (), &st) != 0 || !S_ISDIR (st.st_mode)) {
		return std::string ();
	}
	return real_path (folder);
}

/* a whole decimal number of the text, nothing else */
bool
number_of (std::string const& t, int64_t& v)
{
	if (t.empty () || t.size () > 19) {
		return false;
	}
	for (char c : t) {
		if (c < '0' || c > '9') {
			return false;
		}
	}
	errno = 0;
	char* end = 0;
	const long long n = std::strtoll (t.c_str (), &end, 10);
	if (errno || *end) {
		return false;
	}
	v = (int64_t) n;
	return true;
}

/* "<key> <value>" */
bool
field (std::string const& line, char const* key, std::string& value)
{
	const size_t k = std::strlen (key);
	if (line.size () <= k + 1 || line.compare (0, k, key) != 0 || line[k] != ' ') {
		return false;
	}
	value = line.substr (k + 1);
	return true;
}

} // namespace

SourceAnalysis::SourceAnalysis ()
{
}

SourceAnalysis::~SourceAnalysis ()
{
	stop ();
}

bool
SourceAnalysis::wanted ()
{
	return Config && Config->get_auto_analyse_audio ();
}

void
SourceAnalysis::queue (std::shared_ptr<AudioSource> const& src)
{
	if (!src) {
		return;
	}
	std::lock_guard<std::mutex> lm (_lock);
	if (_quit) {
		return;
	}
	_queue.push_back (src);
	if (!_thread.joinable ()) {
		_thread = std::thread (&SourceAnalysis::work, this);
	}
	_cond.notify_all ();
}

void
SourceAnalysis::stop ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_quit = true;
		_queue.clear ();
		_cancel.cancel ();
		_cond.notify_all ();
	}
	if (_thread.joinable ()) {
		_thread.join ();
	}
}

bool
SourceAnalysis::idle () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _queue.empty () && !_busy;
}

uint64_t
SourceAnalysis::finished () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _finished;
}

void
SourceAnalysis::work ()
{
	ZELT::pthread_set_name ("analysis");
	std::unique_lock<std::mutex> lm (_lock);
	while (!_quit) {
		if (_queue.empty ()) {
			_cond.wait (lm);
			continue;
		}
		std::weak_ptr<AudioSource> next = _queue.front ();
		_queue.pop_front ();
		_busy = true;
		lm.unlock ();
		const bool done = analyse (next);
		lm.lock ();
		if (done) {
			++_finished;
		}
		_busy = false;
	}
}

bool
SourceAnalysis::analyse (std::weak_ptr<AudioSource> const& which)
{
	samplecnt_t len;
	float rate;
	std::string name;
	{
		std::shared_ptr<AudioSource> src = which.lock ();
		if (!src || src->empty ()) {
			return false;
		}
		len = src->length_samples ();
		rate = src->sample_rate ();
		name = src->name ();
		if (src->missing ()) {
			ZELT::warning << string_compose ("the audio of \"%1\" was not analysed: its file is missing", name) << ZELT::endmsg;
			return false;
		}
	}
	const float sensitivity = TransientDetector::configured_sensitivity_percent ();
	if (len > _longest.load ()) {
		/* (a session from elsewhere may hold sources of any length: what is
		 * held here stays bounded) */
		ZELT::warning << string_compose ("the audio of \"%1\" was not analysed in the background: it is longer than %2 samples", name, _longest.load ()) << ZELT::endmsg;
		return false;
	}

	std::vector<float> mono;
	try {
		mono.assign ((size_t) len, 0.f);
	} catch (std::bad_alloc&) {
		ZELT::warning << string_compose ("the audio of \"%1\" was not analysed: it is too long to be held", name) << ZELT::endmsg;
		return false;
	}
	/* block by block, the source held only while a block is read: a session
	 * that lets go of it is not kept waiting */
	for (samplepos_t at = 0; at < len; at += block) {
		if (_cancel.cancelled ()) {
			return false;
		}
		std::shared_ptr<AudioSource> src = which.lock ();
		if (!src) {
			return false;
		}
		const samplecnt_t want = std::min<samplecnt_t> (block, len - at);
		if (src->read (mono.data () + at, at, want) != want) {
			ZELT::warning << string_compose ("the audio of \"%1\" was not analysed: it could not be read", name) << ZELT::endmsg;
			return false;
		}
	}

	TransientDetector td (rate);
	td.set_sensitivity_percent (sensitivity);
	AudioSource::Onsets found;
	found.positions = td.detect (mono, &_cancel);
	if (_cancel.cancelled ()) {
		return false;
	}
	found.sensitivity = sensitivity;
	found.length = len;

	std::shared_ptr<AudioSource> src = which.lock ();
	if (!src || src->length_samples () != len) {
		/* gone, or changed under the analysis: what was found is not of it */
		return false;
	}
	if (!src->set_analysed_transients (found)) {
		ZELT::warning << string_compose ("the analysis of \"%1\" could not be saved: it is made again the next time the session opens", name) << ZELT::endmsg;
	}
	src->TransientsAnalysed ();
	return true;
}

bool
SourceAnalysis::read_file (std::string const& path, std::string const& folder, AudioSource::Onsets& out)
{
	const std::string root = own_folder (folder);
	const std::string real = real_path (path);
	if (root.empty () || real.empty () || real.compare (0, root.size () + 1, root + "/") != 0) {
		return false;
	}
	struct stat st;
	if (::stat (real.c_str (), &st) != 0 || !S_ISREG (st.st_mode) || st.st_size > max_file_bytes) {
		return false;
	}
	std::ifstream in (real.c_str (), std::ios::binary);
	if (!in) {
		return false;
	}
	/* read no more than was allowed, should the file grow meanwhile */
	std::string text ((size_t) st.st_size, '\0');
	in.read (&text[0], (std::streamsize) text.size ());
	text.resize ((size_t) in.gcount ());

	std::istringstream lines (text);
	std::string line, value;
	int64_t length = -1, count = -1;
	if (!std::getline (lines, line) || line != file_magic) {
		return false;
	}
	if (!std::getline (lines, line) || !field (line, "length", value) || !number_of (value, length) || length <= 0) {
		return false;
	}
	if (!std::getline (lines, line) || !field (line, "sensitivity", value)) {
		return false;
	}
	errno = 0;
	char* end = 0;
	const float sensitivity = std::strtof (value.c_str (), &end);
	if (errno || *end || !std::isfinite (sensitivity) || sensitivity < 0.f || sensitivity > 100.f) {
		return false;
	}
	if (!std::getline (lines, line) || !field (line, "count", value) || !number_of (value, count)
	    || (uint64_t) count > max_onsets || count > length) {
		return false;
	}
	std::vector<samplepos_t> positions;
	positions.reserve ((size_t) count);
	while (std::getline (lines, line)) {
		int64_t p;
		if (!number_of (line, p) || p >= length || (!positions.empty () && p <= positions.back ())
		    || (int64_t) positions.size () >= count) {
			return false;
		}
		positions.push_back (p);
	}
	if ((int64_t) positions.size () != count) {
		return false;
	}
	out.sensitivity = sensitivity;
	out.length = length;
	out.positions.swap (positions);
	return true;
}

bool
SourceAnalysis::write_file (std::string const& path, std::string const& folder, AudioSource::Onsets const& o)
{
	/* only a file right inside the folder, and the folder no link to
	 * elsewhere: a session from someone else writes nothing outside it */
	if (folder.empty () || path.size () <= folder.size () + 1 || path.compare (0, folder.size () + 1, folder + "/") != 0
	    || path.find ('/', folder.size () + 1) != std::string::npos) {
		return false;
	}
	if (::mkdir (folder.c_str (), 0755) != 0 && errno != EEXIST) {
		return false;
	}
	const std::string root = own_folder (folder);
	if (root.empty ()) {
		return false;
	}
	const std::string name = path.substr (folder.size () + 1);
	const std::string target = root + "/" + name;
	const std::string tmp = target + ".tmp";

	std::ostringstream text;
	char sens[32];
	std::snprintf (sens, sizeof (sens), "%.3f", o.sensitivity);
	text << file_magic << '\n'
	     << "length " << o.length << '\n'
	     << "sensitivity " << sens << '\n'
	     << "count " << o.positions.size () << '\n';
	for (samplepos_t p : o.positions) {
		text << p << '\n';
	}
	const std::string all = text.str ();

	/* a new file of our own, never one a link left in its name leads to */
	if (::unlink (tmp.c_str ()) != 0 && errno != ENOENT) {
		return false;
	}
	const int fd = ::open (tmp.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
	if (fd < 0) {
		return false;
	}
	size_t done = 0;
	while (done < all.size ()) {
		const ssize_t n = ::write (fd, all.data () + done, all.size () - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		done += (size_t) n;
	}
	if (::close (fd) != 0 || done != all.size ()) {
		::unlink (tmp.c_str ());
		return false;
	}
	/* (a link in the analysis's own name is replaced, not followed) */
	if (::rename (tmp.c_str (), target.c_str ()) != 0) {
		::unlink (tmp.c_str ());
		return false;
	}
	return true;
}
