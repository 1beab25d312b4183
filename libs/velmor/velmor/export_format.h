/*
 * Holds the settings for one exported file as plain values behind getters and setters, with
 * conversion to and from XML state. Setters store what they get without checking it against the
 * other settings, so a specification can pass through combinations that cannot be exported while
 * it is being edited. The container decides the extension, and the session's rate is used where no
 * fixed rate is chosen.
 */
#pragma once

#include <memory>
#include <string>

#include "zelt/id.h"
#include "velmor/export_format_base.h"
#include "velmor/types.h"

class XMLNode;

namespace VELMOR {

class Session;

/* How one exported file is made: container, sample format and rate,
 * conversion quality, dither, normalisation, silence and analysis. */
class ExportFormatSpecification : public ExportFormatBase
{
public:
	ExportFormatSpecification (Session&);
	ExportFormatSpecification (Session&, XMLNode const&);
	/* The default argument makes this the copy constructor, so a plain copy passes modify_name as
	   true; pass false explicitly to choose the other case. */
	ExportFormatSpecification (ExportFormatSpecification const&, bool modify_name = true);

	ZELT::ID const& id () const { return _id; }
	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	/* e.g. "WAV, 24 bit, 48 kHz, normalised to -23 LUFS" */
	std::string description (bool include_name = true) const;

	FormatId format_id () const { return _format_id; }
	/* Leaves the sample format as it was, so the pair may no longer fit together after a change of
	   container. */
	void set_format_id (FormatId f) { _format_id = f; }
	SampleFormat sample_format () const { return _sample_format; }
	void set_sample_format (SampleFormat s) { _sample_format = s; }
	/* The raw choice, not always a rate in Hz: SR_None is 0 and SR_Session is 1. In a 48000 Hz
	   session output_rate turns both into 48000, while SR_44_1 gives 44100. */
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
	/* Stored as given, without clamping, so the caller keeps to the range. */
	void set_codec_quality (int q) { _codec_quality = q; }

	bool normalize () const { return _normalize; }
	void set_normalize (bool yn) { _normalize = yn; }
	/* loudness (LUFS, with a true-peak ceiling) instead of peak normalisation */
	bool normalize_loudness () const { return _normalize_loudness; }
	/* Independent of set_normalize: turning this on does not turn normalisation on. */
	void set_normalize_loudness (bool yn) { _normalize_loudness = yn; }
	float normalize_dbfs () const { return _normalize_dbfs; }
	void set_normalize_dbfs (float v) { _normalize_dbfs = v; }
	float normalize_lufs () const { return _normalize_lufs; }
	void set_normalize_lufs (float v) { _normalize_lufs = v; }
	float normalize_dbtp () const { return _normalize_dbtp; }
	void set_normalize_dbtp (float v) { _normalize_dbtp = v; }
	bool use_tp_limiter () const { return _use_tp_limiter; }
	void set_use_tp_limiter (bool yn) { _use_tp_limiter = yn; }

	bool trim_beginning () const { return _trim_beginning; }
	void set_trim_beginning (bool yn) { _trim_beginning = yn; }
	bool trim_end () const { return _trim_end; }
	void set_trim_end (bool yn) { _trim_end = yn; }
	/* A count of samples, not a time: 24000 is half a second at 48 kHz but a quarter at 96 kHz. */
	samplecnt_t silence_beginning () const { return _silence_beginning; }
	void set_silence_beginning (samplecnt_t s) { _silence_beginning = s; }
	samplecnt_t silence_end () const { return _silence_end; }
	void set_silence_end (samplecnt_t s) { _silence_end = s; }

	bool analyse () const { return _analyse; }
	void set_analyse (bool yn) { _analyse = yn; }
	bool tag () const { return _tag; }
	void set_tag (bool yn) { _tag = yn; }

	/* Worked out from the container at each call, so it follows set_format_id. */
	std::string extension () const { return ExportFormatBase::extension (_format_id); }
	/* a format, a sample format it supports and a rate */
	bool is_complete () const;

	XMLNode& get_state () const;
	int set_state (XMLNode const&);

private:
	/* A reference, so the session must outlive the specification, and one specification cannot be
	   assigned to another. */
	Session& _session;
	ZELT::ID _id;
	std::string _name;
	/* The plain values from here on have no initialisers, so every constructor must set them. */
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
};

/* Shared ownership: a change made through one pointer is seen by every holder of the same
   specification. */
typedef std::shared_ptr<ExportFormatSpecification> ExportFormatSpecPtr;

} /* namespace VELMOR */
