#pragma once

#include <memory>
#include <string>

#include "zelt/id.h"
#include "velmor/export/export_format_base.h"
#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class Session;
class ExportFormat;

/* How one exported file is made: container, sample format and rate,
 * conversion quality, dither, normalisation, silence and analysis. */
class ExportFormatSpecification : public ExportFormatBase
{
public:
	/* a new profile with a new id; one from its saved node; a copy (with a new id, and
	 * " (copy)" added to the name unless told not to) */
	ExportFormatSpecification (Session&);
	ExportFormatSpecification (Session&, XMLNode const&);
	ExportFormatSpecification (ExportFormatSpecification const&, bool modify_name = true);

	Session& session () const { return _session; }
	/* the profile's lasting id (presets and "default-export-format" name it by this) */
	ZELT::ID const& id () const { return _id; }
	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	/* The name a format of these settings goes by ("WAV 24 bit", "FLAC 16 bit",
	 * "Ogg Vorbis"). A format whose name is that (or a copy's, that with " (copy)")
	 * is renamed by the format dialog as its file or sample format changes; a
	 * name the user gave it stays. */
	std::string standard_name () const;
	bool has_standard_name () const;
	/* e.g. "WAV, 24 bit, 48 kHz, normalised to -23 LUFS" */
	std::string description (bool include_name = true) const;

	FormatId format_id () const { return _format_id; }
	/* the id alone; the type follows it (see set_format for the rest) */
	void set_format_id (FormatId f);
	SampleFormat sample_format () const { return _sample_format; }
	void set_sample_format (SampleFormat s) { _sample_format = s; }
	SampleRate sample_rate () const { return _sample_rate; }
	void set_sample_rate (SampleRate r) { _sample_rate = r; }
	/* the rate files get at a session rate */
	int output_rate (int session_rate) const { return _sample_rate == SR_Session || _sample_rate == SR_None ? session_rate : (int) _sample_rate; }
	SRCQuality src_quality () const { return _src_quality; }
	void set_src_quality (SRCQuality q) { _src_quality = q; }
	DitherType dither_type () const { return _dither_type; }
	void set_dither_type (DitherType d) { _dither_type = d; }
	Endianness endianness () const { return _endianness; }
	void set_endianness (Endianness e) { _endianness = e; }
	/* 0..100 for lossy codecs */
	int codec_quality () const { return _codec_quality; }
	void set_codec_quality (int q) { _codec_quality = q; }

	/* peak normalisation to normalize_dbfs, or loudness normalisation to normalize_lufs
	 * with its true-peak ceiling normalize_dbtp (optionally through a limiter) */
	bool normalize () const { return _normalize; }
	void set_normalize (bool yn) { _normalize = yn; }
	/* loudness (LUFS, with a true-peak ceiling) instead of peak normalisation */
	bool normalize_loudness () const { return _normalize_loudness; }
	void set_normalize_loudness (bool yn) { _normalize_loudness = yn; }
	float normalize_dbfs () const { return _normalize_dbfs; }
	void set_normalize_dbfs (float v) { _normalize_dbfs = v; }
	float normalize_lufs () const { return _normalize_lufs; }
	void set_normalize_lufs (float v) { _normalize_lufs = v; }
	float normalize_dbtp () const { return _normalize_dbtp; }
	void set_normalize_dbtp (float v) { _normalize_dbtp = v; }
	bool use_tp_limiter () const { return _use_tp_limiter; }
	void set_use_tp_limiter (bool yn) { _use_tp_limiter = yn; }

	/* trim the silence at the start (end) of the span, or add silence there */
	bool trim_beginning () const { return _trim_beginning; }
	void set_trim_beginning (bool yn) { _trim_beginning = yn; }
	bool trim_end () const { return _trim_end; }
	void set_trim_end (bool yn) { _trim_end = yn; }
	samplecnt_t silence_beginning () const { return _silence_beginning; }
	void set_silence_beginning (samplecnt_t s);
	samplecnt_t silence_end () const { return _silence_end; }
	void set_silence_end (samplecnt_t s);

	/* analyse the exported audio for the export report; tag: write the session's metadata */
	bool analyse () const { return _analyse; }
	void set_analyse (bool yn) { _analyse = yn; }
	bool tag () const { return _tag; }
	void set_tag (bool yn) { _tag = yn; }

	std::string extension () const { return _format_id == F_Ogg && _sample_format == SF_Opus ? std::string ("opus") : ExportFormatBase::extension (_format_id); }
	/* a format, a sample format it supports and a rate; or, with no format at
	 * all, the analysis of the material without a file */
	bool is_complete () const;
	bool analysis_only () const { return _format_id == F_None && _analyse; }

	/* how the file is written: libsndfile, an ffmpeg program, or not at all */
	Type type () const { return _type; }
	void set_type (Type t) { _type = t; }
	/* takes the format's id, type and abilities (keeps the other choices) */
	void set_format (std::shared_ptr<ExportFormat const>);
	/* this profile writes files of that format */
	bool is_format (std::shared_ptr<ExportFormat const>) const;
	/* WAV files get a broadcast-extension chunk */
	bool has_broadcast_info () const { return _has_broadcast_info; }
	void set_has_broadcast_info (bool yn) { _has_broadcast_info = yn; }
	/* the file format can carry the session's metadata */
	bool supports_tagging () const { return _supports_tagging; }
	void set_supports_tagging (bool yn) { _supports_tagging = yn; }
	bool has_codec_quality () const { return _sample_format == SF_Vorbis || _sample_format == SF_Opus || _sample_format == SF_MPEG_LAYER_III || _format_id == F_FFMPEG; }

	/* silence as the user gave it (kept as given; the sample counts above follow it) */
	AnyTime silence_beginning_time () const { return _silence_beginning_time; }
	void set_silence_beginning_time (AnyTime const&);
	AnyTime silence_end_time () const { return _silence_end_time; }
	void set_silence_end_time (AnyTime const&);

	/* side files for disc authoring and MP4 chapters */
	bool with_cue () const { return _with_cue; }
	void set_with_cue (bool yn) { _with_cue = yn; }
	bool with_toc () const { return _with_toc; }
	void set_with_toc (bool yn) { _with_toc = yn; }
	bool with_mp4chaps () const { return _with_mp4chaps; }
	void set_with_mp4chaps (bool yn) { _with_mp4chaps = yn; }

	/* preview watermark: a burst of white noise of `duration` ms every `interval` ms */
	int demo_noise_duration () const { return _demo_noise_duration; }
	void set_demo_noise_duration (int ms) { _demo_noise_duration = ms; }
	int demo_noise_interval () const { return _demo_noise_interval; }
	void set_demo_noise_interval (int ms) { _demo_noise_interval = ms; }
	int demo_noise_level () const { return _demo_noise_level; }
	void set_demo_noise_level (int dbfs) { _demo_noise_level = dbfs; }

	/* run after each exported file; the codes (%f, %d, %b, %n, %N and the
	 * metadata ones) are put in per argument */
	std::string command () const { return _command; }
	void set_command (std::string const& c) { _command = c; }

	/* exported files are uploaded (see ExportHandler) */
	bool soundcloud_upload () const { return _soundcloud_upload; }
	void set_soundcloud_upload (bool yn) { _soundcloud_upload = yn; }
	/* exported files are imported back as new tracks */
	bool reimport () const { return _reimport; }
	void set_reimport (bool yn) { _reimport = yn; }

	/* the "ExportFormatSpecification" node; what a node leaves out keeps its value */
	XMLNode& get_state () const;
	int set_state (XMLNode const&);

private:
	Session& _session;
	ZELT::ID _id;
	std::string _name;
	FormatId _format_id;
	SampleFormat _sample_format;
	SampleRate _sample_rate;
	SRCQuality _src_quality;
	DitherType _dither_type;
	Endianness _endianness;
	int _codec_quality;
	bool _normalize;
	bool _normalize_loudness;
	float _normalize_dbfs;
	float _normalize_lufs;
	float _normalize_dbtp;
	bool _use_tp_limiter;
	bool _trim_beginning;
	bool _trim_end;
	samplecnt_t _silence_beginning;
	samplecnt_t _silence_end;
	bool _analyse;
	bool _tag;
	Type _type;
	bool _has_broadcast_info;
	bool _supports_tagging;
	AnyTime _silence_beginning_time;
	AnyTime _silence_end_time;
	bool _with_cue;
	bool _with_toc;
	bool _with_mp4chaps;
	int _demo_noise_duration;
	int _demo_noise_interval;
	int _demo_noise_level;
	std::string _command;
	bool _soundcloud_upload;
	bool _reimport;
};

typedef std::shared_ptr<ExportFormatSpecification> ExportFormatSpecPtr;

} /* namespace VELMOR */
