/*
 * Describes the audio formats offered for export and finds out which of them this machine can
 * write. A candidate is tried by writing a short file to memory through libsndfile, and the answer
 * is cached by format, sample format and rate until the process ends. available_export_formats()
 * builds new format objects from these answers; each holds the sets of values it accepts, and the
 * linear and FLAC ones also hold selectable sample format and dither entries. HasSampleFormat
 * keeps the sample format entries in step with the sets and forwards their signals. The ffmpeg
 * encoder is not probed this way but looked up on the PATH.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <mutex>
#include <unistd.h>

#include <sndfile.h>

#include "zelt/compose.h"

#include "velmor/export/export_format.h"
#include "velmor/export/export_formats.h"

using namespace VELMOR;
using ZELT::string_compose;

/* ---- ExportFormatBase: names and sets */

/* ---- what libsndfile on this machine writes */

namespace {

// Gives libsndfile's code for the container, or 0 for an id without one, such as F_FFMPEG. No real
// container code is 0, so probe_write() can treat 0 as a refusal.
int
sndfile_major (ExportFormatBase::FormatId f)
{
	switch (f) {
	case ExportFormatBase::F_WAV: return SF_FORMAT_WAV;
	case ExportFormatBase::F_W64: return SF_FORMAT_W64;
	case ExportFormatBase::F_CAF: return SF_FORMAT_CAF;
	case ExportFormatBase::F_AIFF: return SF_FORMAT_AIFF;
	case ExportFormatBase::F_AU: return SF_FORMAT_AU;
	case ExportFormatBase::F_IRCAM: return SF_FORMAT_IRCAM;
	case ExportFormatBase::F_RAW: return SF_FORMAT_RAW;
	case ExportFormatBase::F_FLAC: return SF_FORMAT_FLAC;
	case ExportFormatBase::F_Ogg: return SF_FORMAT_OGG;
	case ExportFormatBase::F_RF64: return SF_FORMAT_RF64;
	case ExportFormatBase::F_MPEG: return SF_FORMAT_MPEG;
	default: return 0;
	}
}

// The encoding half of the format code, again with 0 for none; probe_write() ORs it with the
// container code.
int
sndfile_sub (ExportFormatBase::SampleFormat s)
{
	switch (s) {
	case ExportFormatBase::SF_8: return SF_FORMAT_PCM_S8;
	case ExportFormatBase::SF_U8: return SF_FORMAT_PCM_U8;
	case ExportFormatBase::SF_16: return SF_FORMAT_PCM_16;
	case ExportFormatBase::SF_24: return SF_FORMAT_PCM_24;
	case ExportFormatBase::SF_32: return SF_FORMAT_PCM_32;
	case ExportFormatBase::SF_Float: return SF_FORMAT_FLOAT;
	case ExportFormatBase::SF_Double: return SF_FORMAT_DOUBLE;
	case ExportFormatBase::SF_Vorbis: return SF_FORMAT_VORBIS;
	case ExportFormatBase::SF_Opus: return SF_FORMAT_OPUS;
	case ExportFormatBase::SF_MPEG_LAYER_III: return SF_FORMAT_MPEG_LAYER_III;
	default: return 0;
	}
}

/* a memory file for the write probes */
struct MemFile {
	std::string data;
	// May lie beyond the end of data after a seek: mem_read() then finds nothing left, and
	// mem_write() fills the gap with zeros.
	sf_count_t pos = 0;
};

sf_count_t mem_len (void* u) { return (sf_count_t) static_cast<MemFile*> (u)->data.size (); }
sf_count_t
mem_seek (sf_count_t off, int whence, void* u)
{
	MemFile* m = static_cast<MemFile*> (u);
	// Any whence other than SEEK_SET and SEEK_CUR counts from the end: with 100 bytes of data, an
	// offset of -10 gives 90. A result below 0 is raised to 0 in the next step.
	sf_count_t p = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : (sf_count_t) m->data.size () + off;
	m->pos = std::max<sf_count_t> (0, p);
	return m->pos;
}
sf_count_t
mem_read (void* ptr, sf_count_t n, void* u)
{
	MemFile* m = static_cast<MemFile*> (u);
	const sf_count_t left = std::max<sf_count_t> (0, (sf_count_t) m->data.size () - m->pos);
	n = std::min (n, left);
	memcpy (ptr, m->data.data () + m->pos, (size_t) n);
	m->pos += n;
	return n;
}
sf_count_t
mem_write (void const* ptr, sf_count_t n, void* u)
{
	MemFile* m = static_cast<MemFile*> (u);
	// Only a write past the end makes the data grow: with 100 bytes, pos 90 and n 20 it becomes
	// 110 bytes long. A write inside keeps the length, as needed when libsndfile goes back to
	// update a header.
	if ((sf_count_t) m->data.size () < m->pos + n) {
		m->data.resize ((size_t) (m->pos + n));
	}
	memcpy (&m->data[(size_t) m->pos], ptr, (size_t) n);
	m->pos += n;
	return n;
}
sf_count_t mem_tell (void* u) { return static_cast<MemFile*> (u)->pos; }

bool probe_write (ExportFormatBase::FormatId f, ExportFormatBase::SampleFormat s, int rate);

/* libsndfile writes a short stereo file of this kind at this rate (asked once) */
bool
sndfile_writes (ExportFormatBase::FormatId f, ExportFormatBase::SampleFormat s, int rate)
{
	static std::mutex lock;
	static std::map<std::tuple<int, int, int>, bool> known;
	// Held during the probe too, so two threads asking for the same combination do not both write
	// a file; the second one waits and finds the answer.
	std::lock_guard<std::mutex> lm (lock);
	// The rate belongs to the key because a codec may take one rate and refuse another.
	const auto key = std::make_tuple ((int) f, (int) s, rate);
	auto i = known.find (key);
	if (i == known.end ()) {
		i = known.insert (std::make_pair (key, probe_write (f, s, rate))).first;
	}
	return i->second;
}

bool
probe_write (ExportFormatBase::FormatId f, ExportFormatBase::SampleFormat s, int rate)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.channels = 2;
	info.samplerate = rate;
	// No endianness bits are set, which libsndfile reads as the default byte order of the file
	// type.
	info.format = sndfile_major (f) | sndfile_sub (s);
	// sf_format_check() only tells whether the combination is valid in principle. An encoder can
	// still refuse it, which is why the file is opened and written below.
	if (!sndfile_major (f) || !sndfile_sub (s) || !sf_format_check (&info)) {
		return false;
	}
	SF_VIRTUAL_IO io = { mem_len, mem_seek, mem_read, mem_write, mem_tell };
	// Must outlive sf, as sf_close() can still write through the callbacks.
	MemFile m;
	SNDFILE* sf = sf_open_virtual (&io, SFM_WRITE, &info, &m);
	if (!sf) {
		return false;
	}
	// 256 frames of silence in two channels, so 512 floats. sf_writef_float() counts frames, not
	// samples, hence the comparison with 256.
	float buf[2 * 256] = {};
	const bool ok = sf_writef_float (sf, buf, 256) == 256;
	// Closing comes before the look at m.data, since an encoder may hold its output back until
	// then.
	sf_close (sf);
	return ok && !m.data.empty ();
}

/* the fixed rates a codec takes (lossless containers take them all) */
ExportFormatBase::SampleRateSet
codec_rates (ExportFormatBase::FormatId f, ExportFormatBase::SampleFormat s)
{
	ExportFormatBase::SampleRateSet r;
	for (auto rate : ExportFormatBase::all_fixed_rates ()) {
		// Fixed rates are plain Hz and can be passed on as they are. Opus, for one, accepts 48 kHz
		// but not 44.1 kHz, so its set comes out without the latter.
		if (sndfile_writes (f, s, (int) rate)) {
			r.insert (rate);
		}
	}
	return r;
}

void
add_codec_qualities (std::function<void (std::string const&, int)> add)
{
	// The numbers lie in the same 0 to 100 range that the manager clamps to. The default qualities
	// passed to the codecs below, 40 and 60, both have an entry here.
	add ("Best (100)", 100);
	add ("High (80)", 80);
	add ("Good (60)", 60);
	add ("Default (40)", 40);
	add ("Low (20)", 20);
	add ("Lowest (0)", 0);
}

} /* namespace */

/* ---- ExportFormat */

ExportFormat::ExportFormat (std::string const& name, FormatId id, Type type, Quality q)
	: _format_id (id)
	, _type (type)
	, _quality (q)
	, _extension (ExportFormatBase::extension (id))
	, _default_sample_format (SF_None)
{
	set_name (name);
	// A format describes itself with the same kind of sets as a compatibility, so the two can be
	// compared. Its id and quality are entered here; rates and sample formats come from the
	// derived classes or from available_export_formats().
	add_format_id (id);
	add_quality (q);
	add_endianness (E_FileDefault);
}

bool
ExportFormat::supports_rate (SampleRate r, int session_rate) const
{
	if (r == SR_Session) {
		/* uncompressed and lossless containers take any rate; codecs only theirs */
		if (_quality != Q_LossyCompression) {
			// This holds even for a session rate that is not among the fixed ones.
			return true;
		}
		// The file would get the session's rate, so the codec must take that one: for MP3 (ffmpeg)
		// a session at 48000 passes and one at 96000 does not.
		return has_sample_rate ((SampleRate) session_rate);
	}
	return has_sample_rate (r);
}

void
ExportFormat::set_compatibility_state (ExportFormatBase const& allowed)
{
	// Judges the format by a set of allowed values alone. The manager's update_compatibilities()
	// makes the same test but also counts in the chosen quality class and rate.
	bool ok = allowed.has_format_id (_format_id) && allowed.has_quality (_quality);
	if (ok) {
		bool rate = false;
		for (auto r : sample_rates ()) {
			rate = rate || allowed.has_sample_rate (r);
		}
		bool sf = false;
		for (auto s : sample_formats ()) {
			sf = sf || allowed.has_sample_format (s);
		}
		ok = rate && sf;
	}
	set_compatible (ok);
}

/* ---- HasSampleFormat */

HasSampleFormat::HasSampleFormat (ExportFormatBase& owner)
	: _owner (owner)
{
}

void
HasSampleFormat::add_sample_format (ExportFormatBase::SampleFormat f)
{
	// The value goes into the owner's set as well as into the list of entries. Both are needed:
	// the compatibility tests read the set, while the editor selects from the entries.
	_owner.add_sample_format (f);
	SampleFormatPtr s (new SampleFormatState (f, ExportFormatBase::sample_format_name (f)));
	_sample_format_states.push_back (s);
	WeakSampleFormatPtr w (s);
	// The entry's signal is sent on with a weak pointer to the entry, so a listener can connect
	// once per format and still tell which entry changed. Being weak, the pointer does not make
	// the entry keep itself alive.
	s->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { SampleFormatSelectChanged (yn, w); });
	s->CompatibleChanged.connect_same_thread (_connections, [this, w] (bool yn) { SampleFormatCompatibleChanged (yn, w); });
}

void
HasSampleFormat::add_dither_type (ExportFormatBase::DitherType t)
{
	// Unlike sample formats, dither types are kept in this list only; the owner's sets are not
	// told.
	DitherTypePtr d (new DitherTypeState (t, ExportFormatBase::dither_type_name (t)));
	_dither_type_states.push_back (d);
	WeakDitherTypePtr w (d);
	d->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { DitherTypeSelectChanged (yn, w); });
	d->CompatibleChanged.connect_same_thread (_connections, [this, w] (bool yn) { DitherTypeCompatibleChanged (yn, w); });
}

HasSampleFormat::SampleFormatPtr
HasSampleFormat::get_selected_sample_format () const
{
	for (auto const& s : _sample_format_states) {
		if (s->selected ()) {
			return s;
		}
	}
	return SampleFormatPtr ();
}

HasSampleFormat::DitherTypePtr
HasSampleFormat::get_selected_dither_type () const
{
	for (auto const& d : _dither_type_states) {
		if (d->selected ()) {
			return d;
		}
	}
	return DitherTypePtr ();
}

void
HasSampleFormat::update_sample_format_compatibility (ExportFormatBase const& allowed)
{
	for (auto const& s : _sample_format_states) {
		s->set_compatible (allowed.has_sample_format (s->format));
	}
}

void
HasSampleFormat::update_dither_type_compatibility (ExportFormatBase::SampleFormat selected)
{
	/* dither belongs to the reduction to an integer format */
	const bool integer = ExportFormatBase::bits (selected) > 0;
	for (auto const& d : _dither_type_states) {
		// D_None stays compatible with every sample format, so a format that is not integer still
		// has a valid dither entry.
		d->set_compatible (integer || d->type == ExportFormatBase::D_None);
	}
}

/* ---- the formats */

ExportFormatLinear::ExportFormatLinear (std::string const& name, FormatId id)
	: ExportFormat (name, id, T_Sndfile, Q_LosslessLinear)
	, HasSampleFormat (static_cast<ExportFormatBase&> (*this))
{
	// Takes all fixed rates without a probe. Sample formats are not added here:
	// available_export_formats() adds those that can be written, and drops the format if there are
	// none.
	for (auto r : all_fixed_rates ()) {
		add_sample_rate (r);
	}
	add_dither_type (D_None);
	add_dither_type (D_Shaped);
	add_dither_type (D_Rect);
	add_dither_type (D_Tri);
}

bool
ExportFormatLinear::supports_tagging () const
{
	// The remaining linear formats, such as RAW, which has no header at all, report no tagging.
	return get_format_id () == F_WAV || get_format_id () == F_AIFF || get_format_id () == F_RF64 || get_format_id () == F_CAF;
}

// Uses the id F_WAV like the plain WAV entry, so both get the same extension and pass the same
// compatibilities. The difference lies in the name, the default of 24 bit and a list of sample
// formats settled here in the constructor.
ExportFormatBWF::ExportFormatBWF ()
	: ExportFormat ("BWF", F_WAV, T_Sndfile, Q_LosslessLinear)
	, HasSampleFormat (static_cast<ExportFormatBase&> (*this))
{
	for (auto r : all_fixed_rates ()) {
		add_sample_rate (r);
	}
	const SampleFormat sfs[] = { SF_U8, SF_16, SF_24, SF_32, SF_Float, SF_Double };
	for (auto s : sfs) {
		if (sndfile_writes (F_WAV, s, 48000)) {
			// The qualified name picks the version that also makes a selectable entry. The one in
			// ExportFormatBase would only fill the set.
			HasSampleFormat::add_sample_format (s);
		}
	}
	set_default_sample_format (SF_24);
	add_dither_type (D_None);
	add_dither_type (D_Shaped);
	add_dither_type (D_Rect);
	add_dither_type (D_Tri);
}

ExportFormatFLAC::ExportFormatFLAC ()
	: ExportFormat ("FLAC", F_FLAC, T_Sndfile, Q_LosslessCompression)
	, HasSampleFormat (static_cast<ExportFormatBase&> (*this))
{
	for (auto r : all_fixed_rates ()) {
		add_sample_rate (r);
	}
	// Integer formats only, as FLAC stores no floating point samples.
	const SampleFormat sfs[] = { SF_8, SF_16, SF_24 };
	for (auto s : sfs) {
		if (sndfile_writes (F_FLAC, s, 48000)) {
			HasSampleFormat::add_sample_format (s);
		}
	}
	// available_export_formats() creates this format only after 16 bit FLAC has passed a probe, so
	// the default is backed by a check.
	set_default_sample_format (SF_16);
	add_dither_type (D_None);
	add_dither_type (D_Shaped);
	add_dither_type (D_Rect);
	add_dither_type (D_Tri);
}

ExportFormatCodec::ExportFormatCodec (std::string const& name, FormatId id, Type type, SampleFormat sf, std::string const& extension, int default_quality, SampleRateSet const& rates)
	: ExportFormat (name, id, type, Q_LossyCompression)
	, _default_codec_quality (default_quality)
{
	// Replaces the extension that ExportFormat derived from the id. Vorbis and Opus share F_Ogg,
	// yet their files end in ogg and opus.
	set_extension (extension);
	// Fills the set without making an entry: a codec has this one sample format and offers no
	// choice of it.
	ExportFormatBase::add_sample_format (sf);
	set_default_sample_format (sf);
	_sample_rates = rates;
	add_codec_qualities ([this] (std::string const& n, int q) { add_codec_quality (n, q); });
}

ExportFormatOggVorbis::ExportFormatOggVorbis ()
	: ExportFormatCodec ("Ogg Vorbis", F_Ogg, T_Sndfile, SF_Vorbis, "ogg", 40, codec_rates (F_Ogg, SF_Vorbis))
{
}

// The rates are probed while the arguments are evaluated, before any part of the object exists;
// codec_rates() is a free function and needs none of it.
ExportFormatOggOpus::ExportFormatOggOpus ()
	: ExportFormatCodec ("Ogg Opus", F_Ogg, T_Sndfile, SF_Opus, "opus", 60, codec_rates (F_Ogg, SF_Opus))
{
}

ExportFormatMPEG::ExportFormatMPEG ()
	: ExportFormatCodec ("MP3", F_MPEG, T_Sndfile, SF_MPEG_LAYER_III, "mp3", 60, codec_rates (F_MPEG, SF_MPEG_LAYER_III))
{
}

/* the sample format belongs to ffmpeg's encoder; the samples go to it as float */
ExportFormatFFMPEG::ExportFormatFFMPEG ()
	: ExportFormatCodec ("MP3 (ffmpeg)", F_FFMPEG, T_FFMPEG, SF_Float, "mp3", 60, SampleRateSet { SR_8, SR_22_05, SR_24, SR_44_1, SR_48 })
{
}

// Gives the full path of the first executable ffmpeg on the PATH, in the order a shell would
// search, or an empty string if there is none.
std::string
ExportFormatFFMPEG::ffmpeg_path ()
{
	const char* path = getenv ("PATH");
	if (!path) {
		return std::string ();
	}
	std::string p (path);
	size_t b = 0;
	// b moves past each colon, and past the end after the last directory, which stops the loop.
	// For "/a:/b", 5 characters long, b takes the values 0, 3 and 6.
	while (b <= p.size ()) {
		size_t e = p.find (':', b);
		if (e == std::string::npos) {
			e = p.size ();
		}
		const std::string dir = p.substr (b, e - b);
		// Empty and relative entries are skipped, because what they refer to depends on the
		// current directory.
		if (!dir.empty () && dir[0] == '/') {
			const std::string cand = dir + "/ffmpeg";
			if (access (cand.c_str (), X_OK) == 0) {
				return cand;
			}
		}
		b = e + 1;
	}
	return std::string ();
}

void
ExportFormatCompatibility::allow_everything ()
{
	// Relies on the order of the enumerators: an id placed outside F_WAV to F_RF64 would not be
	// allowed by this. The same goes for the sample formats below.
	for (int f = F_WAV; f <= F_RF64; ++f) {
		add_format_id ((FormatId) f);
	}
	for (int s = SF_8; s <= SF_MPEG_LAYER_III; ++s) {
		add_sample_format ((SampleFormat) s);
	}
	for (auto r : all_fixed_rates ()) {
		add_sample_rate (r);
	}
	// Added separately, as it stands for the session's rate and not for a fixed one.
	add_sample_rate (SR_Session);
	add_quality (Q_LosslessLinear);
	add_quality (Q_LosslessCompression);
	add_quality (Q_LossyCompression);
	add_endianness (E_FileDefault);
	add_endianness (E_Little);
	add_endianness (E_Big);
	add_endianness (E_Cpu);
}

std::list<ExportFormatPtr>
VELMOR::available_export_formats ()
{
	auto have_one = [] (ExportFormatBase::FormatId f, ExportFormatBase::SampleFormat s) {
		// Opus cannot be encoded at 44.1 kHz, so probing it there would wrongly hide the format.
		return sndfile_writes (f, s, s == ExportFormatBase::SF_Opus ? 48000 : 44100);
	};

	// New objects on every call, so each caller gets flags and selections of its own; only the
	// probe results are shared.
	std::list<ExportFormatPtr> l;
	const ExportFormatBase::SampleFormat linear[] = {
		ExportFormatBase::SF_U8, ExportFormatBase::SF_8, ExportFormatBase::SF_16, ExportFormatBase::SF_24,
		ExportFormatBase::SF_32, ExportFormatBase::SF_Float, ExportFormatBase::SF_Double
	};
	auto add_linear = [&] (ExportFormatBase::FormatId id, std::string const& name, ExportFormatBase::SampleFormat def) {
		std::shared_ptr<ExportFormatLinear> f (new ExportFormatLinear (name, id));
		for (auto s : linear) {
			// Both must agree: the probe says what libsndfile can write, and format_supports()
			// what the program allows for this container.
			if (have_one (id, s) && ExportFormatBase::format_supports (id, s)) {
				f->add_sample_format (s);
			}
		}
		if (f->get_sample_formats ().empty ()) {
			return;
		}
		// If the wanted default cannot be written, the first entry that passed takes its place,
		// which the check for an empty list guarantees to exist.
		f->set_default_sample_format (f->has_sample_format (def) ? def : f->get_sample_formats ().front ()->format);
		l.push_back (f);
	};
	// The order counts: the manager's load_selection() selects the first entry that matches the
	// profile.
	add_linear (ExportFormatBase::F_AIFF, "AIFF", ExportFormatBase::SF_16);
	add_linear (ExportFormatBase::F_AU, "AU", ExportFormatBase::SF_16);
	if (have_one (ExportFormatBase::F_WAV, ExportFormatBase::SF_24)) {
		l.push_back (ExportFormatPtr (new ExportFormatBWF ()));
	}
	add_linear (ExportFormatBase::F_CAF, "CAF", ExportFormatBase::SF_24);
	add_linear (ExportFormatBase::F_IRCAM, "IRCAM", ExportFormatBase::SF_16);
	add_linear (ExportFormatBase::F_RAW, "RAW", ExportFormatBase::SF_16);
	add_linear (ExportFormatBase::F_RF64, "RF64", ExportFormatBase::SF_24);
	add_linear (ExportFormatBase::F_W64, "W64", ExportFormatBase::SF_24);
	add_linear (ExportFormatBase::F_WAV, "WAV", ExportFormatBase::SF_16);
	if (have_one (ExportFormatBase::F_FLAC, ExportFormatBase::SF_16)) {
		l.push_back (ExportFormatPtr (new ExportFormatFLAC ()));
	}
	if (have_one (ExportFormatBase::F_Ogg, ExportFormatBase::SF_Vorbis)) {
		l.push_back (ExportFormatPtr (new ExportFormatOggVorbis ()));
	}
	if (have_one (ExportFormatBase::F_Ogg, ExportFormatBase::SF_Opus)) {
		l.push_back (ExportFormatPtr (new ExportFormatOggOpus ()));
	}
	if (have_one (ExportFormatBase::F_MPEG, ExportFormatBase::SF_MPEG_LAYER_III)) {
		l.push_back (ExportFormatPtr (new ExportFormatMPEG ()));
	}
	// libsndfile has no part in this format, so finding the program is the only condition.
	if (!ExportFormatFFMPEG::ffmpeg_path ().empty ()) {
		l.push_back (ExportFormatPtr (new ExportFormatFFMPEG ()));
	}
	return l;
}

/* ---- ExportFormatSpecification and the formats */
