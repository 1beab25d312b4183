#include "velmor/media/source_analysis.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
	const std::string root = real_path (folder);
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
SourceAnalysis::write_file (std::string const& path, AudioSource::Onsets const& o)
{
	const std::string dir = path.substr (0, path.find_last_of ('/'));
	if (!dir.empty () && ::mkdir (dir.c_str (), 0755) != 0 && errno != EEXIST) {
		return false;
	}
	const std::string tmp = path + ".tmp";
	{
		std::ofstream out (tmp.c_str (), std::ios::binary | std::ios::trunc);
		if (!out) {
			return false;
		}
		char sens[32];
		std::snprintf (sens, sizeof (sens), "%.3f", o.sensitivity);
		out << file_magic << '\n'
		    << "length " << o.length << '\n'
		    << "sensitivity " << sens << '\n'
		    << "count " << o.positions.size () << '\n';
		for (samplepos_t p : o.positions) {
			out << p << '\n';
		}
		out.flush ();
		if (!out) {
			out.close ();
			::unlink (tmp.c_str ());
			return false;
		}
	}
	if (::rename (tmp.c_str (), path.c_str ()) != 0) {
		::unlink (tmp.c_str ());
		return false;
	}
	return true;
}
