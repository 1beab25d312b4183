/*
 * Holds one export profile and turns its settings into a name, a description and an XML node.
 * Choosing a format goes through set_format, which calls set_format_id and then replaces what that
 * derived with the format's own abilities. get_state and set_state carry the profile to and from
 * XML, and the copying constructor uses the same pair. Each silence is held twice, as a sample
 * count and as the time it was entered as.
 */
#include <algorithm>
#include <cstring>
#include <samplerate.h>
#include <sndfile.h>

#include "velmor/export/export_format.h"

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/export/export_formats.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

/* the writer a format goes through */
ExportFormatBase::Type
type_for_format (ExportFormatBase::FormatId f)
{
	// Whatever is neither F_None nor F_FFMPEG goes to libsndfile, F_MPEG included, so an MP3 can
	// have either writer depending on its id.
	return f == ExportFormatBase::F_None ? ExportFormatBase::T_None : f == ExportFormatBase::F_FFMPEG ? ExportFormatBase::T_FFMPEG : ExportFormatBase::T_Sndfile;
}

} // namespace

// These defaults already make a complete profile, as F_WAV can hold SF_24 and SR_Session counts as
// a rate. The other constructors delegate here, and the session is kept by reference, so it must
// outlive the profile.
ExportFormatSpecification::ExportFormatSpecification (Session& s)
	: _session (s)
	, _name ("new format")
	, _format_id (F_WAV)
	, _sample_format (SF_24)
	, _sample_rate (SR_Session)
	, _src_quality (SRC_SincBest)
	, _dither_type (D_None)
	, _endianness (E_FileDefault)
	, _codec_quality (40)
	, _normalize (false)
	, _normalize_loudness (false)
	, _normalize_dbfs (-1.f)
	, _normalize_lufs (-23.f)
	, _normalize_dbtp (-1.f)
	, _use_tp_limiter (false)
	, _trim_beginning (false)
	, _trim_end (false)
	, _silence_beginning (0)
	, _silence_end (0)
	, _analyse (false)
	, _tag (false)
	, _type (T_Sndfile)
	, _has_broadcast_info (false)
	, _supports_tagging (false)
	, _with_cue (false)
	, _with_toc (false)
	, _with_mp4chaps (false)
	, _demo_noise_duration (0)
	, _demo_noise_interval (0)
	, _demo_noise_level (-20)
	, _soundcloud_upload (false)
	, _reimport (false)
{
}

ExportFormatSpecification::ExportFormatSpecification (Session& s, XMLNode const& node)
	: ExportFormatSpecification (s)
{
	set_state (node);
}

// Copies by writing the other profile to a node and reading it back, so a setting left out of
// get_state or set_state would return to its default in the copy.
ExportFormatSpecification::ExportFormatSpecification (ExportFormatSpecification const& o, bool modify_name)
	: ExportFormatSpecification (o._session)
{
	XMLNode& n = o.get_state ();
	set_state (n);
	delete &n;
	// set_state has just taken over the source's id, so the new one must come after it, or two
	// profiles would share an id.
	_id = ZELT::ID ();
	if (modify_name) {
		_name = o._name + " (copy)";
	}
}

bool
ExportFormatSpecification::is_complete () const
{
	if (analysis_only ()) {
		return true;
	}
	if (_format_id == F_None || _sample_rate == SR_None) {
		return false;
	}
	// format_supports has no case for F_FFMPEG and would answer false, so the writer type decides
	// here and the sample format is ignored.
	if (_format_id == F_FFMPEG) {
		return _type == T_FFMPEG;
	}
	return format_supports (_format_id, _sample_format);
}

// Clears the broadcast flag for anything but WAV and never sets it. The sample format stays, so
// going from WAV with SF_24 to F_Ogg leaves the profile incomplete until that is changed too.
void
ExportFormatSpecification::set_format_id (FormatId f)
{
	_format_id = f;
	_type = type_for_format (f);
	if (f != F_WAV) {
		_has_broadcast_info = false;
	}
}

// Rebuilds the time as well, so that both forms agree: -100 becomes 0 in each.
void
ExportFormatSpecification::set_silence_beginning (samplecnt_t s)
{
	_silence_beginning = std::max<samplecnt_t> (0, s);
	_silence_beginning_time = AnyTime ();
	_silence_beginning_time.samples = _silence_beginning;
}

void
ExportFormatSpecification::set_silence_end (samplecnt_t s)
{
	_silence_end = std::max<samplecnt_t> (0, s);
	_silence_end_time = AnyTime ();
	_silence_end_time.samples = _silence_end;
}

// The count is converted through the session at this call and clamped at zero, while the time is
// kept as given, without the clamp.
void
ExportFormatSpecification::set_silence_beginning_time (AnyTime const& t)
{
	_silence_beginning = std::max<samplecnt_t> (0, _session.convert_to_samples (t));
	_silence_beginning_time = t;
}

void
ExportFormatSpecification::set_silence_end_time (AnyTime const& t)
{
	_silence_end = std::max<samplecnt_t> (0, _session.convert_to_samples (t));
	_silence_end_time = t;
}

std::string
ExportFormatSpecification::standard_name () const
{
	switch (_format_id) {
	case F_None: return std::string ();
	case F_FFMPEG: return "MP3 (ffmpeg)";
	case F_MPEG: return "MP3";
	case F_Ogg: return _sample_format == SF_Opus ? "Ogg Opus" : "Ogg Vorbis";
	default: break;
	}
	const std::string f = format_name (_format_id);
	switch (_sample_format) {
	case SF_Float: return f + " float";
	case SF_Double: return f + " double";
	default: break;
	}
	return bits (_sample_format) ? string_compose ("%1 %2 bit", f, bits (_sample_format)) : f;
}

bool
ExportFormatSpecification::has_standard_name () const
{
	// An empty name counts as standard. The test on n matters for F_None, whose standard name is
	// empty: without it a profile named just " (copy)" would match.
	const std::string n = standard_name ();
	return _name.empty () || (!n.empty () && (_name == n || _name == n + " (copy)"));
}

std::string
ExportFormatSpecification::description (bool include_name) const
{
	std::string d;
	if (include_name) {
		d = _name + ": ";
	}
	if (analysis_only ()) {
		return d + "analysis only";
	}
	if (_format_id == F_Ogg && _sample_format == SF_Opus) {
		d += "Ogg Opus";
	} else {
		d += format_name (_format_id);
	}
	if (_format_id == F_WAV && _has_broadcast_info) {
		d += " (BWF)";
	}
	// ffmpeg output is described by its quality, so it takes the lossy branch whatever
	// _sample_format holds.
	switch (_format_id == F_FFMPEG ? SF_MPEG_LAYER_III : _sample_format) {
	case SF_Float: d += ", float"; break;
	case SF_Double: d += ", double"; break;
	case SF_Vorbis: case SF_Opus: case SF_MPEG_LAYER_III:
		d += string_compose (", quality %1", _codec_quality);
		break;
	default:
		if (bits (_sample_format)) {
			d += string_compose (", %1 bit", bits (_sample_format));
		}
	}
	if (_sample_rate == SR_Session || _sample_rate == SR_None) {
		d += ", session rate";
	} else {
		// Dividing as double turns 44100 into 44.1, where integer division would give 44.
		d += string_compose (", %1 kHz", (double) _sample_rate / 1000.0);
	}
	if (_normalize) {
		if (_normalize_loudness) {
			d += string_compose (", normalised to %1 LUFS", _normalize_lufs);
		} else {
			d += string_compose (", normalised to %1 dBFS", _normalize_dbfs);
		}
	}
	if (_dither_type != D_None && bits (_sample_format)) {
		d += _dither_type == D_Shaped ? ", shaped dither" : _dither_type == D_Tri ? ", triangular dither" : ", rectangular dither";
	}
	return d;
}

// The caller owns the new node and must delete it. Property names have to match those in
// set_state, or a value is lost on reloading and copying.
XMLNode&
ExportFormatSpecification::get_state () const
{
	XMLNode* node = new XMLNode ("ExportFormatSpecification");
	node->set_property ("name", _name);
	node->set_property ("id", _id);
	// Enums are saved as their numbers, so reordering them in the base class would change what
	// saved profiles mean. A sample rate is saved in Hz, or as 1 for SR_Session.
	node->set_property ("format-id", (int) _format_id);
	node->set_property ("sample-format", (int) _sample_format);
	node->set_property ("sample-rate", (int) _sample_rate);
	node->set_property ("src-quality", (int) _src_quality);
	node->set_property ("dither-type", (int) _dither_type);
	node->set_property ("endianness", (int) _endianness);
	node->set_property ("codec-quality", _codec_quality);
	node->set_property ("normalize", _normalize);
	node->set_property ("normalize-loudness", _normalize_loudness);
	node->set_property ("normalize-dbfs", _normalize_dbfs);
	node->set_property ("normalize-lufs", _normalize_lufs);
	node->set_property ("normalize-dbtp", _normalize_dbtp);
	node->set_property ("use-tp-limiter", _use_tp_limiter);
	node->set_property ("trim-beginning", _trim_beginning);
	node->set_property ("trim-end", _trim_end);
	node->set_property ("silence-beginning", _silence_beginning);
	node->set_property ("silence-end", _silence_end);
	node->set_property ("analyse", _analyse);
	node->set_property ("tag", _tag);
	node->set_property ("type", (int) _type);
	node->set_property ("broadcast-info", _has_broadcast_info);
	node->set_property ("supports-tagging", _supports_tagging);
	node->set_property ("silence-beginning-time", _silence_beginning_time.to_s ());
	node->set_property ("silence-end-time", _silence_end_time.to_s ());
	node->set_property ("with-cue", _with_cue);
	node->set_property ("with-toc", _with_toc);
	node->set_property ("with-mp4chaps", _with_mp4chaps);
	node->set_property ("demo-noise-duration", _demo_noise_duration);
	node->set_property ("demo-noise-interval", _demo_noise_interval);
	node->set_property ("demo-noise-level", _demo_noise_level);
	node->set_property ("command", _command);
	node->set_property ("soundcloud-upload", _soundcloud_upload);
	node->set_property ("reimport", _reimport);
	return *node;
}

// The order of reading matters: format-id comes before the type and tagging fallbacks that depend
// on it, and the silence counts come before the times that start from them. The result is 0 in
// every case.
int
ExportFormatSpecification::set_state (XMLNode const& node)
{
	int v;
	node.get_property ("name", _name);
	std::string id;
	if (node.get_property ("id", id)) {
		_id = ZELT::ID (id);
	}
	if (node.get_property ("format-id", v)) _format_id = (FormatId) v;
	if (node.get_property ("sample-format", v)) _sample_format = (SampleFormat) v;
	if (node.get_property ("sample-rate", v)) _sample_rate = (SampleRate) v;
	if (node.get_property ("src-quality", v)) _src_quality = (SRCQuality) v;
	if (node.get_property ("dither-type", v)) _dither_type = (DitherType) v;
	if (node.get_property ("endianness", v)) _endianness = (Endianness) v;
	node.get_property ("codec-quality", _codec_quality);
	node.get_property ("normalize", _normalize);
	node.get_property ("normalize-loudness", _normalize_loudness);
	node.get_property ("normalize-dbfs", _normalize_dbfs);
	node.get_property ("normalize-lufs", _normalize_lufs);
	node.get_property ("normalize-dbtp", _normalize_dbtp);
	node.get_property ("use-tp-limiter", _use_tp_limiter);
	node.get_property ("trim-beginning", _trim_beginning);
	node.get_property ("trim-end", _trim_end);
	node.get_property ("silence-beginning", _silence_beginning);
	node.get_property ("silence-end", _silence_end);
	node.get_property ("analyse", _analyse);
	node.get_property ("tag", _tag);
	if (node.get_property ("type", v)) {
		_type = (Type) v;
	} else {
		_type = type_for_format (_format_id);
	}
	node.get_property ("broadcast-info", _has_broadcast_info);
	if (!node.get_property ("supports-tagging", _supports_tagging)) {
		_supports_tagging = _format_id == F_FLAC || _format_id == F_Ogg || _format_id == F_MPEG || _format_id == F_FFMPEG;
	}
	std::string t;
	// Starting from the count gives a matching time when the node has no time text. Text that is
	// there is parsed over it, and the count is not recalculated.
	_silence_beginning_time = AnyTime ();
	_silence_beginning_time.samples = _silence_beginning;
	if (node.get_property ("silence-beginning-time", t)) {
		_silence_beginning_time.string_to (t);
	}
	_silence_end_time = AnyTime ();
	_silence_end_time.samples = _silence_end;
	if (node.get_property ("silence-end-time", t)) {
		_silence_end_time.string_to (t);
	}
	node.get_property ("with-cue", _with_cue);
	node.get_property ("with-toc", _with_toc);
	node.get_property ("with-mp4chaps", _with_mp4chaps);
	node.get_property ("demo-noise-duration", _demo_noise_duration);
	node.get_property ("demo-noise-interval", _demo_noise_interval);
	node.get_property ("demo-noise-level", _demo_noise_level);
	node.get_property ("command", _command);
	node.get_property ("soundcloud-upload", _soundcloud_upload);
	node.get_property ("reimport", _reimport);
	return 0;
}

void
ExportFormatSpecification::set_format (std::shared_ptr<ExportFormat const> f)
{
	if (!f) {
		set_format_id (F_None);
		return;
	}
	// Must be read before the format changes, since has_codec_quality looks at both the format id
	// and the sample format.
	const bool had_codec_quality = has_codec_quality ();
	set_format_id (f->get_format_id ());
	// Replaces the type and broadcast flag left by set_format_id, because formats with the same id
	// can differ in both.
	_type = f->get_type ();
	_has_broadcast_info = f->has_broadcast_info ();
	_supports_tagging = f->supports_tagging ();
	if (!f->has_sample_format (_sample_format)) {
		_sample_format = f->default_sample_format ();
	}
	// The default is loaded only when the old settings had no codec quality: going from Vorbis at
	// 70 to another lossy format keeps 70.
	if (f->has_codec_quality () && !had_codec_quality) {
		_codec_quality = f->default_codec_quality ();
	}
	if (!f->has_sample_format_choice ()) {
		_dither_type = D_None;
	}
}

bool
ExportFormatSpecification::is_format (std::shared_ptr<ExportFormat const> f) const
{
	if (!f || f->get_format_id () != _format_id || f->get_type () != _type) {
		return false;
	}
	// Plain and broadcast WAV share the same id, so the broadcast flag has to tell them apart.
	if (_format_id == F_WAV) {
		return f->has_broadcast_info () == _has_broadcast_info;
	}
	if (_format_id == F_Ogg) {
		/* Vorbis and Opus share the container */
		return f->has_sample_format (_sample_format);
	}
	return true;
}
