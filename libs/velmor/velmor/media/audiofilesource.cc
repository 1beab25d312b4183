/*
 * Reads and writes sound files through libsndfile, one source object for one channel of a file. A
 * source is opened either for reading or, as a new mono file, for writing;
 * mark_streaming_write_completed turns the second into the first by closing and reopening. Sources
 * on the same interleaved file share a decoded block, found by the file's identity. The
 * constructors throw failed_constructor without a text, so the reason is left in a global message
 * that last_open_error returns. A silent variant stands in with zeros for a given length.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>
#include <sndfile.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "velmor/media/media_registry.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

namespace {
std::mutex open_error_lock;
// Holds the latest failure of any source in the program. A later failure replaces it, and a
// successful open does not clear it.
std::string open_error;

void
set_open_error (std::string const& e)
{
	std::lock_guard<std::mutex> lm (open_error_lock);
	open_error = e;
}

std::string
basename_of (std::string const& p)
{
	// "/a/b.wav" gives "b.wav"; a name without a slash comes back whole.
	const std::string::size_type s = p.find_last_of ('/');
	return s == std::string::npos ? p : p.substr (s + 1);
}

int
sf_format_for (SampleFormat sf, HeaderFormat hf)
{
	int major;
	switch (hf) {
	case WAVE64: major = SF_FORMAT_W64; break;
	case CAF: major = SF_FORMAT_CAF; break;
	case AIFF: major = SF_FORMAT_AIFF; break;
	// These three share libsndfile's RF64 container.
	case RF64: case RF64_WAV: case MBWF: major = SF_FORMAT_RF64; break;
	case FLAC: major = SF_FORMAT_FLAC; break;
	default: major = SF_FORMAT_WAV; break;
	}
	int sub;
	switch (sf) {
	case FormatInt16: sub = SF_FORMAT_PCM_16; break;
	case FormatInt24: sub = SF_FORMAT_PCM_24; break;
	// FLAC stores integers only, so a float request becomes 24 bits there; elsewhere it stays
	// float.
	default: sub = (major == SF_FORMAT_FLAC) ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT; break;
	}
	return major | sub;
}
}

/* ---- what the channels of one interleaved file share */

struct SndFileSource::DecodedBlock {
	// Each source has its own file handle, but the block belongs to all channels of the file, so
	// it needs a lock of its own.
	std::mutex lock;
	// -1 says the block holds nothing usable; otherwise it is the first frame in data, and length
	// counts frames, not single values.
	samplepos_t start = -1;
	samplecnt_t length = 0;
	std::vector<float> data; /* interleaved frames */
};

namespace {
std::mutex decoded_blocks_lock;
// Keyed by file_identity. The entries are weak: a block lives as long as some channel's source
// holds it.
std::map<std::string, std::weak_ptr<SndFileSource::DecodedBlock>> decoded_blocks;

/* the file as it is now (a file written anew at the same path is another one) */
std::string
file_identity (std::string const& path)
{
	struct stat st;
	// An empty identity tells open_for_read to share nothing, and that source decodes for itself.
	if (::stat (path.c_str (), &st) != 0) {
		return std::string ();
	}
	// Device and inode name the file; size and modification time tell a rewritten one from its
	// former content.
	return string_compose ("%1:%2:%3:%4:%5", (uint64_t) st.st_dev, (uint64_t) st.st_ino, (int64_t) st.st_size, (int64_t) st.st_mtim.tv_sec, (int64_t) st.st_mtim.tv_nsec);
}

/* Where an open file was recorded (its broadcast time reference), in samples
 * at `to_rate`; 0 when it says nothing, or names a time beyond a day or past
 * the timeline (not a place it was recorded at). */
samplepos_t
recorded_position (SNDFILE* sf, double file_rate, double to_rate)
{
	SF_BROADCAST_INFO bi;
	memset (&bi, 0, sizeof (bi));
	if (!sf || file_rate <= 0 || to_rate <= 0 || sf_command (sf, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)) != SF_TRUE) {
		return 0;
	}
	// The two halves form one 64-bit count of samples at the file's own rate. 2880000 in a 48000
	// Hz file is 60 seconds, and gives 2646000 at 44100.
	double const ref = (double) (((uint64_t) bi.time_reference_high << 32) | bi.time_reference_low);
	double const at = ref * to_rate / file_rate;
	// Checked before the conversion, so that llrint never gets a value past the timeline's end.
	// Exactly one day is still accepted.
	if (ref / file_rate > 86400.0 || at >= (double) timepos_t::max (Temporal::AudioTime).samples ()) {
		return 0;
	}
	return (samplepos_t) llrint (at);
}
}

// Replaces the whole broadcast chunk of an open file; false means the library did not take it.
// Texts longer than their field are cut.
bool
VELMOR::write_broadcast_chunk (SNDFILE* sf, std::string const& description, uint64_t time_reference, struct tm const& when)
{
	SF_BROADCAST_INFO bi;
	// Provides the NUL padding of the text fields, since fill copies only the characters of the
	// text.
	memset (&bi, 0, sizeof (bi));
	/* the chunk's texts are fixed fields, NUL-padded and not terminated when
	 * full: yyyy-mm-dd and hh:mm:ss fill theirs whole */
	auto fill = [] (char* field, size_t width, std::string const& text) { memcpy (field, text.data (), std::min (width, text.size ())); };
	fill (bi.description, sizeof (bi.description), description);
	fill (bi.originator, sizeof (bi.originator), "Praxel");
	fill (bi.originator_reference, sizeof (bi.originator_reference), "Praxel");
	// Larger than the chunk's fields, because strftime also needs room for a terminator: the date
	// is 10 characters but takes 11 bytes here.
	char date[32];
	char clock[32];
	strftime (date, sizeof (date), "%Y-%m-%d", &when);
	strftime (clock, sizeof (clock), "%H:%M:%S", &when);
	fill (bi.origination_date, sizeof (bi.origination_date), date);
	fill (bi.origination_time, sizeof (bi.origination_time), clock);
	// Low and high 32 bits, the form recorded_position joins again: 4294967301 is stored as high 1
	// and low 5.
	bi.time_reference_low = (uint32_t) (time_reference & 0xffffffff);
	bi.time_reference_high = (uint32_t) (time_reference >> 32);
	bi.version = 1;
	return sf_command (sf, SFC_SET_BROADCAST_INFO, &bi, sizeof (bi)) == SF_TRUE;
}

/* ---- AudioFileSource */

AudioFileSource::AudioFileSource (Session& s, std::string const& path, std::string const& origin, uint16_t chn, Flag flags, bool within_session)
	: AudioSource (s, basename_of (path), flags)
	, FileSource (path, origin, chn, within_session)
{
}

AudioFileSource::AudioFileSource (Session& s, XMLNode const& node, std::string const& path, uint16_t chn, bool within_session)
	: AudioSource (s, node)
	, FileSource (path, std::string (), chn, within_session)
{
	// The saved origin takes the place of the empty one given to FileSource above.
	node.get_property ("origin", _origin);
}

AudioFileSource::~AudioFileSource ()
{
}

XMLNode&
AudioFileSource::get_state () const
{
	XMLNode& node = Source::get_state ();
	// Counted from 0, unlike the channel number in the error texts.
	node.set_property ("channel", (int) _channel);
	node.set_property ("origin", _origin);
	/* inside the session only the file name is kept, so that the folder can move */
	node.set_property ("name", _within_session ? basename_of (_path) : _path);
	node.set_property ("sample-rate", sample_rate ());
	return node;
}

int
AudioFileSource::set_state (XMLNode const& node, int version)
{
	return Source::set_state (node, version);
}

// Turns a failed open into a sentence for the user. It tries the plainest cause first, an empty
// file, then the type guessed from the first 4096 bytes, and falls back on the reader's own words
// when the file cannot be read.
std::string
AudioFileSource::why_not_a_sound_file (std::string const& path, std::string const& reader_said)
{
	struct stat st;
	if (stat (path.c_str (), &st) == 0 && S_ISREG (st.st_mode) && st.st_size == 0) {
		return "it is empty";
	}
	std::string head;
	if (!ZELT::read_file (path, head, 4096) || head.empty ()) {
		return reader_said;
	}
	/* by its content first: a name may say ".wav" of anything */
	gboolean uncertain = FALSE;
	gchar* type = g_content_type_guess (nullptr, (guchar const*) head.data (), head.size (), &uncertain);
	if (!type || g_content_type_is_unknown (type) || uncertain) {
		// Frees the first guess before the second one, which adds the file name; g_free accepts
		// null.
		g_free (type);
		type = g_content_type_guess (path.c_str (), (guchar const*) head.data (), head.size (), &uncertain);
	}
	std::string why;
	gchar* mime = type ? g_content_type_get_mime_type (type) : nullptr;
	gchar* what = type ? g_content_type_get_description (type) : nullptr;
	if (!type || !mime || g_content_type_is_unknown (type)) {
		why = "it is not a sound file (nor anything else whose kind is known here)";
	} else if (g_str_has_prefix (mime, "audio/")) {
		// The system knows this as sound but the library does not, so the reader's reason is added
		// to the type.
		why = string_compose ("its type is \"%1\" (%2), a kind of sound file that cannot be read here: %3", what ? what : mime, mime, reader_said);
	} else {
		why = string_compose ("it is not a sound file; its type is \"%1\" (%2)", what ? what : mime, mime);
	}
	// The three strings were allocated by GLib and belong to this function.
	g_free (what);
	g_free (mime);
	g_free (type);
	return why;
}

// Looks at a file without making a source. On failure info is untouched and error_msg says why;
// the handle is closed on each path that opened it.
bool
AudioFileSource::get_soundfile_info (std::string const& path, SoundFileInfo& info, std::string& error_msg)
{
	SF_INFO sfi;
	memset (&sfi, 0, sizeof (sfi));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &sfi);
	if (!sf) {
		error_msg = why_not_a_sound_file (path, sf_strerror (0));
		return false;
	}
	if (sfi.channels <= 0 || sfi.samplerate <= 0) {
		sf_close (sf);
		error_msg = "not a sound file";
		return false;
	}
	info.samplerate = sfi.samplerate;
	info.channels = (uint16_t) sfi.channels;
	info.length = sfi.frames;
	info.seekable = sfi.seekable;
	SF_FORMAT_INFO fi;
	memset (&fi, 0, sizeof (fi));
	/* by the format's value (the _MAJOR and _SUBTYPE commands take list indices) */
	fi.format = sfi.format & SF_FORMAT_TYPEMASK;
	// This command returns 0 on success and needs no open file. A 16-bit WAV file yields the
	// container's name, a comma and the name of its encoding.
	if (sf_command (0, SFC_GET_FORMAT_INFO, &fi, sizeof (fi)) == 0 && fi.name) {
		info.format_name = fi.name;
	}
	SF_FORMAT_INFO si;
	memset (&si, 0, sizeof (si));
	si.format = sfi.format & SF_FORMAT_SUBMASK;
	if (sf_command (0, SFC_GET_FORMAT_INFO, &si, sizeof (si)) == 0 && si.name) {
		info.format_name += std::string (", ") + si.name;
	}
	SF_BROADCAST_INFO bi;
	memset (&bi, 0, sizeof (bi));
	info.timecode = 0;
	if (sf_command (sf, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)) == SF_TRUE) {
		// In samples at the file's own rate, not converted as recorded_position does. The high
		// half is widened first, as a 32-bit value cannot be shifted by 32.
		info.timecode = ((int64_t) bi.time_reference_high << 32) | bi.time_reference_low;
	}
	sf_close (sf);
	return true;
}

// Judges by the name alone and never opens the file. Only the text after the last dot counts, in
// any case: "Take.WAV" passes, "take.wav.gz" does not.
bool
AudioFileSource::safe_audio_file_extension (std::string const& file)
{
	static const char* const exts[] = { "wav", "wave", "bwf", "aif", "aiff", "aifc", "caf", "flac", "ogg", "oga", "opus", "w64", "rf64",
		                            "au", "snd", "voc", "paf", "iff", "svx", "sf", "ircam", "mat", "mat4", "mat5", "pvf", "xi", "htk",
		                            "sds", "avr", "wve", "sd2", "mp3", 0 };
	const std::string::size_type dot = file.find_last_of ('.');
	if (dot == std::string::npos) {
		return false;
	}
	const std::string ext = ZELT::downcase (file.substr (dot + 1));
	// The list ends with a null pointer, which stops the loop.
	for (int i = 0; exts[i]; ++i) {
		if (ext == exts[i]) {
			return true;
		}
	}
	return false;
}

/* ---- SndFileSource */

std::string
SndFileSource::last_open_error ()
{
	std::lock_guard<std::mutex> lm (open_error_lock);
	return open_error;
}

// Opens an existing file for reading. Writable is taken out of the flags whatever the caller
// passed, and the path decides whether the file counts as inside the session.
SndFileSource::SndFileSource (Session& s, std::string const& path, uint16_t chn, Flag flags)
	: AudioFileSource (s, path, std::string (), chn, Flag (flags & ~Writable), ZELT::path_is_within (s.session_directory ().sound_path (), path))
	, _sndfile (0)
	, _writing (false)
	, _rate (0)
	, _file_channels (0)
	, _sample_format (FormatFloat)
	, _header_format (WAVE)
{
	if (open_for_read ()) {
		throw failed_constructor ();
	}
	/* a file used where it lies keeps the time it was recorded at, as its copy would */
	set_natural_position (timepos_t (recorded_position (_sndfile, _rate, s.nominal_sample_rate ())));
}

// Creates a new file of one channel inside the session, at the given rate and format, and leaves
// it open for writing. An existing file at the path is truncated.
SndFileSource::SndFileSource (Session& s, std::string const& path, std::string const& origin, SampleFormat sf, HeaderFormat hf, samplecnt_t rate, Flag flags)
	: AudioFileSource (s, path, origin, 0, Flag (flags | Writable), true)
	, _sndfile (0)
	, _writing (false)
	, _rate ((float) rate)
	, _file_channels (1)
	, _sample_format (sf)
	, _header_format (hf)
{
	if (open_for_write ()) {
		throw failed_constructor ();
	}
}

// Reopens a source from saved state. Rate, channel count, format and length are taken from the
// file itself, not from the node.
SndFileSource::SndFileSource (Session& s, XMLNode const& node, std::string const& path, uint16_t chn, bool within_session)
	: AudioFileSource (s, node, path, chn, within_session)
	, _sndfile (0)
	, _writing (false)
	, _rate (0)
	, _file_channels (0)
	, _sample_format (FormatFloat)
	, _header_format (WAVE)
{
	// The saved flags may still carry Writable, but a reopened file is only read.
	_flags = Flag (_flags & ~Writable);
	if (open_for_read ()) {
		throw failed_constructor ();
	}
}

SndFileSource::~SndFileSource ()
{
	// The handle goes first, so the file is complete and released before it may be removed.
	close ();
	// Removable is needed in either case. With RemovableIfEmpty, a recording of 0 samples
	// disappears together with its peak and analysis files, while one of a single sample stays.
	if ((_flags & Removable) && ((_flags & RemoveAtDestroy) || ((_flags & RemovableIfEmpty) && length_samples () == 0))) {
		_session.remove_own_file (_path);
		_session.remove_own_file (peak_path ());
		_session.remove_own_file (analysis_file ());
	}
}

// May be called repeatedly: the handle is set to null, so it is not closed twice.
void
SndFileSource::close ()
{
	if (_sndfile) {
		sf_close (_sndfile);
		_sndfile = 0;
	}
	_writing = false;
}

// Returns 0, or -1 with the reason stored and no handle left open. The failure paths close the
// file themselves because a constructor that throws does not run the destructor.
int
SndFileSource::open_for_read ()
{
	SF_INFO sfi;
	memset (&sfi, 0, sizeof (sfi));
	_sndfile = sf_open (_path.c_str (), SFM_READ, &sfi);
	if (!_sndfile) {
		set_open_error (string_compose ("cannot open \"%1\": %2", _path, sf_strerror (0)));
		return -1;
	}
	if (sfi.channels <= 0 || sfi.samplerate <= 0) {
		set_open_error (string_compose ("\"%1\" is not a sound file", _path));
		close ();
		return -1;
	}
	// _channel counts from 0 and the message from 1: channel 1 of a mono file fails with "has no
	// channel 2".
	if (_channel >= sfi.channels) {
		set_open_error (string_compose ("\"%1\" has no channel %2", _path, _channel + 1));
		close ();
		return -1;
	}
	_file_channels = sfi.channels;
	_rate = sfi.samplerate;
	switch (sfi.format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_16: _sample_format = FormatInt16; break;
	case SF_FORMAT_PCM_24: _sample_format = FormatInt24; break;
	// Other encodings, such as 8-bit or 32-bit integers, are also reported as float.
	default: _sample_format = FormatFloat; break;
	}
	switch (sfi.format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_AIFF: _header_format = AIFF; break;
	case SF_FORMAT_FLAC: _header_format = FLAC; break;
	case SF_FORMAT_CAF: _header_format = CAF; break;
	case SF_FORMAT_W64: _header_format = WAVE64; break;
	case SF_FORMAT_RF64: _header_format = RF64; break;
	default: _header_format = WAVE; break;
	}
	// In frames, so the length is the same for each channel of the file.
	update_length (sfi.frames);
	// This also runs after a recording, when the source may hold a block for the file's earlier
	// state.
	_decoded.reset ();
	// With a single channel there is nothing to share, and reads go straight to the caller's
	// buffer.
	if (_file_channels > 1) {
		const std::string key = file_identity (_path);
		if (!key.empty ()) {
			std::lock_guard<std::mutex> lm (decoded_blocks_lock);
			auto i = decoded_blocks.find (key);
			if (i != decoded_blocks.end ()) {
				// Yields null when the last source using the entry has gone; a new block is then
				// made below.
				_decoded = i->second.lock ();
			}
			if (!_decoded) {
				/* the first channel of this file opened: the files whose
				 * channels are all gone leave the registry */
				forget_expired (decoded_blocks);
				_decoded.reset (new DecodedBlock);
				decoded_blocks[key] = _decoded;
			}
		}
	}
	return 0;
}

// Creates the file and prepares its header. Returns 0, or -1 with the reason stored for
// last_open_error.
int
SndFileSource::open_for_write ()
{
	SF_INFO sfi;
	memset (&sfi, 0, sizeof (sfi));
	sfi.channels = 1;
	sfi.samplerate = (int) _rate;
	sfi.format = sf_format_for (_sample_format, _header_format);
	_sndfile = sf_open (_path.c_str (), SFM_WRITE, &sfi);
	if (!_sndfile) {
		set_open_error (string_compose ("cannot create \"%1\": %2", _path, sf_strerror (0)));
		return -1;
	}
	if ((sfi.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
		/* keep the values as they are: no normalisation, no clipping */
		sf_command (_sndfile, SFC_SET_NORM_FLOAT, 0, SF_FALSE);
	}
	if (broadcast ()) {
		/* the broadcast chunk goes in before any audio (the library
		 * takes it only then); a later stamp rewrites it */
		const time_t now = time (nullptr);
		struct tm local;
		localtime_r (&now, &local);
		write_broadcast_info (0, local);
	}
	/* the header follows every write: a crash leaves a file that says
	 * how much it holds */
	sf_command (_sndfile, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
	// From here on read_unlocked gives nothing and write_unlocked accepts data, until the file is
	// closed.
	_writing = true;
	// write_unlocked adds to this with every block, so it has to start from 0.
	update_length (0);
	return 0;
}

// Returns the samples read, fewer at the end of the file, 0 beyond it and -1 when the first seek
// fails. Calls on one source must not overlap, as they share the handle's position and the scratch
// buffer.
samplecnt_t
SndFileSource::read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	if (!_sndfile || _writing) {
		return 0;
	}
	const samplecnt_t len = length_samples ();
	if (start >= len) {
		return 0;
	}
	cnt = std::min (cnt, len - start);
	if (_file_channels == 1) {
		if (sf_seek (_sndfile, start, SEEK_SET) != start) {
			return -1;
		}
		const sf_count_t got = sf_readf_float (_sndfile, dst, cnt);
		return got;
	}
	if (_decoded) {
		/* the channels of a stretch are read one after the other: decode
		 * it once for all of them */
		const uint32_t nch = _file_channels;
		DecodedBlock& db = *_decoded;
		std::lock_guard<std::mutex> bl (db.lock);
		samplecnt_t done = 0;
		while (done < cnt) {
			const samplepos_t pos = start + done;
			// Decodes only when the position lies outside the block. With blocks of 8192 from 0, a
			// read of 1000 at 8000 takes 192 frames from memory, then decodes anew from 8192 for
			// the other 808.
			if (db.start < 0 || pos < db.start || pos >= db.start + db.length) {
				// Reads ahead at least 8192 frames, so that small consecutive reads find their
				// data here too, but never past the end of the file.
				const samplecnt_t want = std::min (std::max<samplecnt_t> (cnt - done, 8192), len - pos);
				db.data.resize ((size_t) (want * nch));
				// Marks the block invalid before its data is overwritten; if the seek or the
				// decoding fails, no channel takes the half-changed content.
				db.start = -1;
				if (sf_seek (_sndfile, pos, SEEK_SET) != pos) {
					return done > 0 ? done : -1;
				}
				const sf_count_t got = sf_readf_float (_sndfile, db.data.data (), want);
				if (got <= 0) {
					break;
				}
				db.start = pos;
				// May be less than was asked for; the loop then goes on from the last frame
				// decoded.
				db.length = got;
			}
			const samplecnt_t off = pos - db.start;
			const samplecnt_t n = std::min (cnt - done, db.length - off);
			// Values lie frame by frame: in a stereo file, channel 1 at frame offset 2 starts at
			// index 5 and continues at 7, 9 and so on.
			const float* src = db.data.data () + (size_t) off * nch + _channel;
			for (samplecnt_t i = 0; i < n; ++i) {
				dst[done + i] = src[(size_t) i * nch];
			}
			done += n;
		}
		return done;
	}
	// Reached by a file of several channels without a shared block; it is decoded in pieces into
	// this source's own buffer.
	if (sf_seek (_sndfile, start, SEEK_SET) != start) {
		return -1;
	}
	const samplecnt_t block = 8192;
	samplecnt_t done = 0;
	_interleave.resize ((size_t) (block * _file_channels));
	while (done < cnt) {
		const samplecnt_t n = std::min (block, cnt - done);
		const sf_count_t got = sf_readf_float (_sndfile, _interleave.data (), n);
		if (got <= 0) {
			break;
		}
		const float* src = _interleave.data () + _channel;
		for (sf_count_t i = 0; i < got; ++i) {
			dst[done + i] = src[i * _file_channels];
		}
		done += got;
		if (got < n) {
			break;
		}
	}
	return done;
}

// Appends at the end of the file and returns the samples accepted, 0 when it is not open for
// writing. A short count leaves the reason in _write_error.
samplecnt_t
SndFileSource::write_unlocked (Sample const* src, samplecnt_t cnt)
{
	if (!_sndfile || !_writing) {
		return 0;
	}
	sf_count_t wrote;
	/* a write the system refused says why in its own words ("No space left
	 * on device"), not in the library's wrapping of them */
	errno = 0;
	if (_sample_format == FormatInt24 || _sample_format == FormatInt16) {
		/* Integer files: scaled as they are read back (by 2^(bits-1)), so that
		 * what came from a file of that depth goes back into one unchanged.
		 * (libsndfile writes floats scaled by 2^(bits-1) - 1: every sample of
		 * an imported 24-bit file would move.) Full scale is clipped. */
		const int bits = _sample_format == FormatInt24 ? 24 : 16;
		const double full = (double) (1 << (bits - 1));
		_write_ints.resize ((size_t) cnt);
		for (samplecnt_t i = 0; i < cnt; ++i) {
			const double v = src[i];
			// Infinities and NaN have no integer value and are written as silence.
			long q = std::isfinite (v) ? lrint (v * full) : 0;
			// For 16 bits the range is -32768 to 32767, so 1.0, which scales to 32768, becomes
			// 32767 while -1.0 fits exactly.
			q = std::max<long> (-(long) full, std::min<long> ((long) full - 1, q));
			// The library takes 32-bit integers and keeps their upper bits: 0.5 at 16 bits is
			// 16384, moved up by 16. The unsigned cast avoids shifting a negative number.
			_write_ints[(size_t) i] = (int) ((uint32_t) q << (32 - bits));
		}
		wrote = sf_writef_int (_sndfile, _write_ints.data (), cnt);
	} else {
		wrote = sf_writef_float (_sndfile, src, cnt);
	}
	if (wrote < cnt) {
		// Copied first, since later calls may change errno.
		const int why = errno;
		_write_error = why ? std::string (strerror (why)) : std::string (sf_strerror (_sndfile));
		// The library may report no error for a short write, and that text would tell the user
		// nothing.
		if (_write_error.empty () || _write_error == "No Error.") {
			_write_error = "the disk is full or the file could not be written";
		}
	}
	if (wrote > 0) {
		// Counts what did arrive, so the length also matches the file after a short write.
		update_length (length_samples () + wrote);
	}
	return wrote;
}

int
SndFileSource::flush ()
{
	std::lock_guard<std::mutex> lm (_io_lock);
	// Only a file being written has anything to bring to disk; otherwise this does nothing and
	// still returns 0.
	if (_sndfile && _writing) {
		sf_write_sync (_sndfile);
	}
	return 0;
}

// Takes no lock, because update_header calls it with _io_lock held. A negative position is stored
// as 0, as the chunk's field is unsigned.
bool
SndFileSource::write_broadcast_info (samplepos_t pos, struct tm const& when)
{
	return write_broadcast_chunk (_sndfile, name (), pos > 0 ? (uint64_t) pos : 0, when);
}

int
SndFileSource::update_header (samplepos_t pos, struct tm const& when)
{
	std::lock_guard<std::mutex> lm (_io_lock);
	// The stamp can be changed only while the file is being written; after
	// mark_streaming_write_completed this returns -1.
	if (!_sndfile || !_writing || !broadcast ()) {
		return -1;
	}
	return write_broadcast_info (pos, when) ? 0 : -1;
}

void
SndFileSource::mark_streaming_write_completed ()
{
	{
		// Held only for the inner block, so it is released before the base class is called.
		std::lock_guard<std::mutex> lm (_io_lock);
		if (_writing) {
			// Closing finishes the header; the reopening then takes the length from the file in
			// place of the running count.
			close ();
			/* the header may round a broken write down: trust what is there */
			open_for_read ();
		}
		// Cleared even when nothing was being written, so the source is read-only after this call
		// in any case.
		_flags = Flag (_flags & ~Writable);
	}
	AudioSource::mark_streaming_write_completed ();
}

time_t
SndFileSource::data_mtime () const
{
	struct stat st;
	if (::stat (_path.c_str (), &st) == 0) {
		return st.st_mtime;
	}
	// 0 stands for a file whose time cannot be had, for instance because it is gone.
	return 0;
}

/* ---- SilentFileSource */

SilentFileSource::SilentFileSource (Session& s, XMLNode const& node, std::string const& path, uint16_t chn, samplecnt_t len, float rate)
	: AudioFileSource (s, node, path, chn, false)
	, _rate (rate)
{
	_is_stub = true;
	_flags = Flag ((_flags & ~(Writable | Removable | RemovableIfEmpty | RemoveAtDestroy)) | Missing);
	// There is no file to measure, so the length comes from the caller.
	update_length (len);
}

samplecnt_t
SilentFileSource::read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	const samplecnt_t len = length_samples ();
	if (start >= len) {
		return 0;
	}
	cnt = std::min (cnt, len - start);
	// Gives silence with the same limits as a real file: a read across the end is shortened, and
	// one beyond it returns 0.
	memset (dst, 0, sizeof (Sample) * cnt);
	return cnt;
}
