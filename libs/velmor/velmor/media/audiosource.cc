/*
 * Reads and writes a source's audio one caller at a time, and keeps two things derived from it:
 * waveform peaks and transient onsets. Peaks come from a peak file if it still fits the audio,
 * otherwise from a scan of the samples, run at once or queued on SourceFactory. They are then
 * swapped in under _peak_lock, and _peaks_built tells readers to use them; until then read_peaks
 * works from the samples themselves. Onsets have their own lock, are looked up on disk at first
 * use and count only for the length and sensitivity they were found at.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "zelt/transmitter.h"
#include "zelt/compose.h"

#include "velmor/media/audiosource.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/source_analysis.h"
#include "velmor/media/source_factory.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

// While off, build_peaks keeps its result in memory only and peaks_ready answers true at once, so
// nobody waits for a signal.
bool AudioSource::_build_peakfiles = true;
bool AudioSource::_build_missing_peakfiles = true;

namespace {
// Written and read as raw bytes, so its layout and the machine's byte order are part of the file
// format. The PeakData records follow directly; their number is not stored but worked out from
// length.
struct PeakFileHeader {
	char magic[4];
	uint32_t samples_per_peak;
	int64_t length;
};
const char peak_magic[4] = { 'V', 'P', 'K', '1' };
const samplecnt_t read_chunk = 65536;
}

AudioSource::AudioSource (Session& s, std::string const& name, Flag flags)
	: Source (s, DataType::AUDIO, name, flags)
	, _peaks_built (false)
	, _cancel_peak_build (false)
{
}

AudioSource::AudioSource (Session& s, XMLNode const& node)
	: Source (s, node)
	, _peaks_built (false)
	, _cancel_peak_build (false)
{
}

AudioSource::~AudioSource ()
{
}

samplecnt_t
AudioSource::read (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	if (cnt <= 0 || start < 0) {
		return 0;
	}
	// read_unlocked runs with _io_lock held, and a std::mutex cannot be taken twice by one thread:
	// code below this point must not call read() or write() on the same source.
	std::lock_guard<std::mutex> lm (_io_lock);
	return read_unlocked (dst, start, cnt);
}

samplecnt_t
AudioSource::write (Sample const* src, samplecnt_t cnt)
{
	if (!writable ()) {
		return 0;
	}
	std::lock_guard<std::mutex> lm (_io_lock);
	return write_unlocked (src, cnt);
}

void
AudioSource::update_length (samplecnt_t len)
{
	_length = timecnt_t (len);
}

std::string
AudioSource::peak_path () const
{
	return _session.peak_path () + "/" + id ().to_s () + ".peak";
}

/* ---- transients */

namespace {
/* a sensitivity as its analysis file keeps it */
bool
same_sensitivity (float a, float b)
{
	// Compares with a tolerance: 0.5 and 0.5004 count as the same setting, 0.5 and 0.502 do not.
	return std::fabs (a - b) < 0.001f;
}
}

std::string
AudioSource::analysis_file () const
{
	return _session.session_directory ().analysis_path () + "/" + id ().to_s () + ".onsets";
}

void
AudioSource::load_analysis () const
{
	/* with _onset_lock held */
	if (_onsets_looked_up) {
		return;
	}
	// Set before the file is tried, so a missing or unreadable one is looked for only once.
	_onsets_looked_up = true;
	Onsets o;
	if (SourceAnalysis::read_file (analysis_file (), _session.session_directory ().analysis_path (), o)) {
		_onsets = o;
	}
}

bool
AudioSource::analysed_transients (float sensitivity, std::vector<samplepos_t>& out) const
{
	std::lock_guard<std::mutex> lm (_onset_lock);
	load_analysis ();
	// A negative length means there is no analysis. On false, `out` is left as it was.
	if (_onsets.length < 0 || _onsets.length != length_samples () || !same_sensitivity (_onsets.sensitivity, sensitivity)) {
		return false;
	}
	out = _onsets.positions;
	return true;
}

bool
AudioSource::stale_analysis (float sensitivity) const
{
	std::lock_guard<std::mutex> lm (_onset_lock);
	load_analysis ();
	// True only for an analysis that exists but no longer fits, such as one made at 48000 samples
	// when the source now has 96000. A source without any gives false here and in
	// analysed_transients.
	return _onsets.length >= 0 && (_onsets.length != length_samples () || !same_sensitivity (_onsets.sensitivity, sensitivity));
}

bool
AudioSource::set_analysed_transients (Onsets const& o)
{
	std::lock_guard<std::mutex> lm (_onset_lock);
	_onsets = o;
	// Keeps a later load_analysis from replacing these onsets with what the file holds. They stay
	// in use in memory even when writing the file fails and false is returned.
	_onsets_looked_up = true;
	return SourceAnalysis::write_file (analysis_file (), _session.session_directory ().analysis_path (), o);
}

bool
AudioSource::peaks_ready (std::function<void ()> slot, ZELT::ScopedConnection** connection, ZELT::EventLoop* loop) const
{
	if (_peaks_built.load () || !_build_peakfiles) {
		return true;
	}
	// Without `connection` this is only a query and the slot is never connected. Otherwise the
	// caller owns the new ScopedConnection, and one already held there is deleted.
	if (connection) {
		ZELT::ScopedConnection* c = new ZELT::ScopedConnection;
		PeaksReady.connect (*c, ZELT::MISSING_INVALIDATOR, slot, loop);
		delete *connection;
		*connection = c;
	}
	/* it may have finished meanwhile: then the slot may not be called, say so */
	if (_peaks_built.load ()) {
		if (connection) {
			delete *connection;
			*connection = 0;
		}
		return true;
	}
	return false;
}

bool
AudioSource::load_peakfile ()
{
	const std::string path = peak_path ();
	struct stat pst;
	if (::stat (path.c_str (), &pst) != 0) {
		return false;
	}
	const time_t dm = data_mtime ();
	// Peaks older than the audio are refused. A data_mtime of 0 skips this check, and equal times
	// pass.
	if (dm && pst.st_mtime < dm) {
		return false;
	}
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return false;
	}
	PeakFileHeader h;
	// The stored length must equal the present one, so peaks of a source that has since grown are
	// rejected and setup_peakfile builds new ones.
	bool ok = fread (&h, sizeof (h), 1, f) == 1 && memcmp (h.magic, peak_magic, 4) == 0 && h.samples_per_peak == samples_per_file_peak && h.length == length_samples ();
	std::vector<PeakData> data;
	if (ok) {
		const size_t n = (size_t) ((h.length + samples_per_file_peak - 1) / samples_per_file_peak);
		data.resize (n);
		ok = n == 0 || fread (data.data (), sizeof (PeakData), n, f) == n;
	}
	fclose (f);
	if (!ok) {
		return false;
	}
	{
		// Readers are held up only for the swap; the file was read without the lock, and the old
		// peaks are freed after it is released.
		std::unique_lock<std::shared_mutex> lm (_peak_lock);
		_peaks.swap (data);
	}
	_peaks_built = true;
	return true;
}

int
AudioSource::write_peakfile () const
{
	const std::string path = peak_path ();
	// Written under another name and renamed when complete, so a failure midway leaves the
	// previous peak file in place.
	const std::string tmp = path + ".tmp";
	FILE* f = fopen (tmp.c_str (), "wb");
	if (!f) {
		return -1;
	}
	PeakFileHeader h;
	memcpy (h.magic, peak_magic, 4);
	h.samples_per_peak = samples_per_file_peak;
	h.length = length_samples ();
	bool ok = fwrite (&h, sizeof (h), 1, f) == 1;
	{
		std::shared_lock<std::shared_mutex> lm (_peak_lock);
		ok = ok && (_peaks.empty () || fwrite (_peaks.data (), sizeof (PeakData), _peaks.size (), f) == _peaks.size ());
	}
	// fclose writes out what is still buffered, so its failure counts as a failed write too.
	ok = (fclose (f) == 0) && ok;
	if (!ok || ::rename (tmp.c_str (), path.c_str ()) != 0) {
		::unlink (tmp.c_str ());
		return -1;
	}
	return 0;
}

int
AudioSource::build_peaks (ZELT::Progress* p)
{
	_cancel_peak_build = false;
	const samplecnt_t len = length_samples ();
	// Rounds up so a partial last block gets its own peak: one sample more than a full block makes
	// two. Peaks gather here, so a cancelled or failed build leaves _peaks untouched.
	std::vector<PeakData> data ((size_t) ((len + samples_per_file_peak - 1) / samples_per_file_peak));
	std::vector<Sample> buf (read_chunk);
	samplepos_t pos = 0;
	while (pos < len) {
		if (_cancel_peak_build || (p && p->cancelled ())) {
			return -1;
		}
		const samplecnt_t n = std::min (read_chunk, len - pos);
		const samplecnt_t got = read (buf.data (), pos, n);
		if (got <= 0) {
			ZELT::error << string_compose ("cannot read %1 for its peaks", name ()) << ZELT::endmsg;
			return -1;
		}
		for (samplecnt_t i = 0; i < got; i += samples_per_file_peak) {
			const samplecnt_t e = std::min (got, i + samples_per_file_peak);
			float mn = buf[i], mx = buf[i];
			for (samplecnt_t k = i + 1; k < e; ++k) {
				mn = std::min (mn, buf[k]);
				mx = std::max (mx, buf[k]);
			}
			data[(size_t) ((pos + i) / samples_per_file_peak)] = PeakData { mn, mx };
		}
		pos += got;
		if (p) {
			p->set_progress ((float) pos / (float) len);
		}
	}
	{
		std::unique_lock<std::shared_mutex> lm (_peak_lock);
		_peaks.swap (data);
	}
	// Set only after the swap, so whoever sees true finds the new peaks. The signals below go out
	// with _peak_lock released, since a slot may call read_peaks, which takes it.
	_peaks_built = true;
	if (_build_peakfiles) {
		write_peakfile ();
	}
	PeaksReady ();
	PeakRangeReady (0, len);
	return 0;
}

int
AudioSource::setup_peakfile (bool async)
{
	if (load_peakfile ()) {
		PeaksReady ();
		return 0;
	}
	if (async) {
		// Queueing needs a shared_ptr to this object; when none owns it, the peaks are built here
		// despite `async`. A 0 after queueing means accepted, not finished.
		if (std::shared_ptr<AudioSource> self = std::dynamic_pointer_cast<AudioSource> (weak_from_this ().lock ())) {
			SourceFactory::queue_peak_build (self);
			return 0;
		}
	}
	return build_peaks ();
}

void
AudioSource::mark_streaming_write_completed ()
{
	/* the file is complete: its peaks are built in the background, so that
	 * whoever finished writing it (the butler at the end of a capture) goes
	 * on at once; peaks_ready() tells when they are there */
	if (std::shared_ptr<AudioSource> self = std::dynamic_pointer_cast<AudioSource> (weak_from_this ().lock ())) {
		// Sends read_peaks back to the samples until the new peaks are in.
		_peaks_built = false;
		SourceFactory::queue_peak_build (self);
		return;
	}
	build_peaks ();
}

int
AudioSource::read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt, double spvp) const
{
	if (npeaks <= 0) {
		return 0;
	}
	if (spvp <= 0) {
		spvp = std::max (1.0, (double) cnt / (double) npeaks);
	}
	const samplecnt_t len = length_samples ();

	// Stored peaks serve only windows at least one file peak wide; a closer zoom needs the
	// samples.
	if (_peaks_built.load () && spvp >= samples_per_file_peak) {
		std::shared_lock<std::shared_mutex> lm (_peak_lock);
		const int64_t np = (int64_t) _peaks.size ();
		for (samplecnt_t i = 0; i < npeaks; ++i) {
			const double s0 = start + i * spvp;
			const double s1 = s0 + spvp;
			int64_t p0 = (int64_t) floor (s0 / samples_per_file_peak);
			int64_t p1 = (int64_t) ceil (s1 / samples_per_file_peak);
			p0 = std::max<int64_t> (0, p0);
			// Takes every file peak the window touches, at least one. With windows 1.5 file peaks
			// wide from 0, the first uses peaks 0 and 1, the second 1 and 2, so neighbours may
			// share one and no extreme is lost.
			p1 = std::min (np, std::max (p1, p0 + 1));
			if (p0 >= np || s0 >= len) {
				peaks[i] = PeakData { 0, 0 };
				continue;
			}
			float mn = _peaks[p0].min, mx = _peaks[p0].max;
			for (int64_t k = p0 + 1; k < p1; ++k) {
				mn = std::min (mn, _peaks[k].min);
				mx = std::max (mx, _peaks[k].max);
			}
			peaks[i] = PeakData { mn, mx };
		}
		return 0;
	}

	/* straight from the audio */
	const samplepos_t first = std::max<samplepos_t> (0, start);
	// One spare sample covers the rounding of window edges: 3 peaks of 2.5 samples give 8 + 1 = 9.
	// The buffer starts zeroed, so a short read shows as silence.
	const samplecnt_t span = (samplecnt_t) ceil (npeaks * spvp) + 1;
	std::vector<Sample> buf ((size_t) span, 0.f);
	if (first < len) {
		const samplecnt_t want = std::min (span, len - first);
		if (read (buf.data (), first, want) < 0) {
			return -1;
		}
	}
	for (samplecnt_t i = 0; i < npeaks; ++i) {
		samplepos_t s0 = (samplepos_t) floor (start + i * spvp);
		samplepos_t s1 = std::max<samplepos_t> (s0 + 1, (samplepos_t) floor (start + (i + 1) * spvp));
		// Windows starting before the source, with a negative `start`, or past its end are drawn
		// flat.
		if (s0 >= len || s0 < first) {
			peaks[i] = PeakData { 0, 0 };
			continue;
		}
		s1 = std::min (s1, len);
		float mn = buf[s0 - first], mx = mn;
		for (samplepos_t k = s0 + 1; k < s1 && k - first < span; ++k) {
			mn = std::min (mn, buf[k - first]);
			mx = std::max (mx, buf[k - first]);
		}
		peaks[i] = PeakData { mn, mx };
	}
	return 0;
}

double
AudioSource::maximum_amplitude (samplepos_t start, samplecnt_t cnt, ZELT::Progress* p) const
{
	const samplecnt_t len = length_samples ();
	// Limits the range to the source: start 900 and cnt 300 in 1000 samples scan 900 to 999.
	const samplepos_t end = std::min (len, start + cnt);
	std::vector<Sample> buf (read_chunk);
	double mx = 0;
	samplepos_t pos = std::max<samplepos_t> (0, start);
	while (pos < end) {
		if (p && p->cancelled ()) {
			// Cannot be mistaken for a result, as a maximum is at least 0. A failed read instead
			// ends the scan with the maximum so far.
			return -1;
		}
		const samplecnt_t n = std::min (read_chunk, end - pos);
		const samplecnt_t got = read (buf.data (), pos, n);
		if (got <= 0) {
			break;
		}
		for (samplecnt_t i = 0; i < got; ++i) {
			mx = std::max (mx, (double) fabsf (buf[i]));
		}
		pos += got;
		if (p) {
			p->set_progress ((float) (pos - start) / (float) std::max<samplecnt_t> (1, end - start));
		}
	}
	return mx;
}
