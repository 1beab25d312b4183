#pragma once

#include <list>
#include <memory>
#include <string>

#include "zelt/signals.h"

#include "velmor/export/export_format_base.h"

namespace VELMOR {

/* A file format the export can write: the sample formats, rates and quality
 * class it offers, as this machine's encoders really write them. One entry of
 * the format editor's format list. */
class ExportFormat : public ExportFormatBase, public ExportFormatBase::SelectableCompatible
{
public:
	/* Made by available_export_formats and shared by the format manager's lists; GUI
	 * thread. The flags below tell the format editor which options to offer. */
	ExportFormat (std::string const& name, FormatId, Type, Quality);

	FormatId get_format_id () const { return _format_id; }
	Type get_type () const { return _type; }
	Quality get_quality () const { return _quality; }
	std::string get_extension () const { return _extension; }
	SampleFormat default_sample_format () const { return _default_sample_format; }

	/* the sample formats it writes for which the user chooses (none for codecs) */
	virtual bool has_sample_format_choice () const { return false; }
	virtual bool has_codec_quality () const { return false; }
	virtual int default_codec_quality () const { return 0; }
	virtual bool supports_tagging () const { return false; }
	virtual bool has_broadcast_info () const { return false; }

	/* the format writes this rate (SR_Session: the session's rate, given in Hz) */
	bool supports_rate (SampleRate, int session_rate = 0) const;

	/* compatible when it fits what the selected compatibilities allow */
	void set_compatibility_state (ExportFormatBase const& allowed);

protected:
	void set_extension (std::string const& e) { _extension = e; }
	void set_default_sample_format (SampleFormat s) { _default_sample_format = s; }

private:
	FormatId _format_id;
	Type _type;
	Quality _quality;
	std::string _extension;
	SampleFormat _default_sample_format;
};

typedef std::shared_ptr<ExportFormat> ExportFormatPtr;
typedef std::weak_ptr<ExportFormat> WeakExportFormatPtr;

/* The part of a format that offers sample formats and dither types. */
class HasSampleFormat
{
public:
	/* one choice of sample format (or dither type): selectable, and compatible with
	 * what the chosen targets allow */
	class SampleFormatState : public ExportFormatBase::SelectableCompatible
	{
	public:
		SampleFormatState (ExportFormatBase::SampleFormat f, std::string const& n) : format (f) { set_name (n); }
		ExportFormatBase::SampleFormat format;
	};

	class DitherTypeState : public ExportFormatBase::SelectableCompatible
	{
	public:
		DitherTypeState (ExportFormatBase::DitherType t, std::string const& n) : type (t) { set_name (n); }
		ExportFormatBase::DitherType type;
	};

	typedef std::shared_ptr<SampleFormatState> SampleFormatPtr;
	typedef std::weak_ptr<SampleFormatState> WeakSampleFormatPtr;
	typedef std::list<SampleFormatPtr> SampleFormatList;
	typedef std::shared_ptr<DitherTypeState> DitherTypePtr;
	typedef std::weak_ptr<DitherTypeState> WeakDitherTypePtr;
	typedef std::list<DitherTypePtr> DitherTypeList;

	/* the formats and dither types are added to `owner`'s sets too */
	HasSampleFormat (ExportFormatBase& owner);
	virtual ~HasSampleFormat () {}

	SampleFormatList const& get_sample_formats () const { return _sample_format_states; }
	DitherTypeList const& get_dither_types () const { return _dither_type_states; }
	/* the one selected, or null */
	SampleFormatPtr get_selected_sample_format () const;
	DitherTypePtr get_selected_dither_type () const;

	/* (new flag, the state) of any sample-format or dither state */
	ZELT::Signal<void (bool, WeakSampleFormatPtr)> SampleFormatSelectChanged;
	ZELT::Signal<void (bool, WeakSampleFormatPtr)> SampleFormatCompatibleChanged;
	ZELT::Signal<void (bool, WeakDitherTypePtr)> DitherTypeSelectChanged;
	ZELT::Signal<void (bool, WeakDitherTypePtr)> DitherTypeCompatibleChanged;

	/* sample formats the compatibilities allow; dither only for integer formats */
	void update_sample_format_compatibility (ExportFormatBase const& allowed);
	void update_dither_type_compatibility (ExportFormatBase::SampleFormat selected);

protected:
	void add_sample_format (ExportFormatBase::SampleFormat);
	void add_dither_type (ExportFormatBase::DitherType);

private:
	ExportFormatBase& _owner;
	SampleFormatList _sample_format_states;
	DitherTypeList _dither_type_states;
	ZELT::ScopedConnectionList _connections;
};

/* The part of a format that offers codec qualities (0..100, higher is better). */
class HasCodecQuality
{
public:
	/* a named quality level ("Best" ... "Low") and its number */
	struct CodecQuality {
		CodecQuality (std::string const& n, int q) : name (n), quality (q) {}
		std::string name;
		int quality;
	};
	typedef std::shared_ptr<CodecQuality> CodecQualityPtr;
	typedef std::list<CodecQualityPtr> CodecQualityList;

	virtual ~HasCodecQuality () {}
	CodecQualityList const& get_codec_qualities () const { return _codec_qualities; }

protected:
	void add_codec_quality (std::string const& name, int q) { _codec_qualities.push_back (CodecQualityPtr (new CodecQuality (name, q))); }

private:
	CodecQualityList _codec_qualities;
};

/* Uncompressed PCM or float in a container (WAV, AIFF, CAF, W64, RF64, AU, IRCAM, RAW). */
class ExportFormatLinear : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatLinear (std::string const& name, FormatId);
	bool has_sample_format_choice () const override { return true; }
	/* adds a sample format the container can hold */
	void add_sample_format (SampleFormat s) { HasSampleFormat::add_sample_format (s); }
	void set_default_sample_format (SampleFormat s) { ExportFormat::set_default_sample_format (s); }
	/* WAV, AIFF, RF64 and CAF carry the session's metadata */
	bool supports_tagging () const override;
};

/* WAV with a broadcast-extension chunk (description, originator, time reference). */
class ExportFormatBWF : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatBWF ();
	bool has_sample_format_choice () const override { return true; }
	bool supports_tagging () const override { return true; }
	bool has_broadcast_info () const override { return true; }
};

/* Lossless FLAC: 8, 16 or 24 bit, every fixed rate. */
class ExportFormatFLAC : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatFLAC ();
	bool has_sample_format_choice () const override { return true; }
	bool supports_tagging () const override { return true; }
};

/* A lossy codec: one sample format, the rates its encoder takes and the
 * codec qualities to choose from; the file carries the session's metadata.
 * The codecs below differ only in these values (their types tell the
 * format editor which options to show). */
class ExportFormatCodec : public ExportFormat, public HasCodecQuality
{
public:
	bool has_codec_quality () const override { return true; }
	int default_codec_quality () const override { return _default_codec_quality; }
	bool supports_tagging () const override { return true; }

protected:
	ExportFormatCodec (std::string const& name, FormatId, Type, SampleFormat, std::string const& extension, int default_quality, SampleRateSet const& rates);

private:
	int _default_codec_quality;
};

/* Ogg Vorbis ("ogg", quality 40 by default), Ogg Opus ("opus", 60) and MP3
 * through libsndfile ("mp3", 60), at the rates their encoders take. */
class ExportFormatOggVorbis : public ExportFormatCodec
{
public:
	ExportFormatOggVorbis ();
};

class ExportFormatOggOpus : public ExportFormatCodec
{
public:
	ExportFormatOggOpus ();
};

class ExportFormatMPEG : public ExportFormatCodec
{
public:
	ExportFormatMPEG ();
};

/* MP3 through an ffmpeg program found on the PATH. */
class ExportFormatFFMPEG : public ExportFormatCodec
{
public:
	/* MP3 at 8 to 48 kHz; the samples go to ffmpeg's encoder as float */
	ExportFormatFFMPEG ();

	/* the ffmpeg program of the PATH ("" when there is none) */
	static std::string ffmpeg_path ();
};

/* A named set of what a target accepts ("CD": 16 bit, 44.1 kHz, lossless). */
class ExportFormatCompatibility : public ExportFormatBase, public ExportFormatBase::SelectableCompatible
{
public:
	explicit ExportFormatCompatibility (std::string const& name) { set_name (name); }
	/* everything the engine can write */
	void allow_everything ();
};

typedef std::shared_ptr<ExportFormatCompatibility> ExportFormatCompatibilityPtr;
typedef std::weak_ptr<ExportFormatCompatibility> WeakExportFormatCompatibilityPtr;

/* The formats this machine really writes, in the order the user sees them. */
std::list<ExportFormatPtr> available_export_formats ();

} /* namespace VELMOR */
