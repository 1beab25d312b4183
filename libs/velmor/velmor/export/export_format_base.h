#pragma once

#include <set>
#include <string>

#include "zelt/signals.h"

namespace VELMOR {

/* The vocabulary of export formats, and sets of its values: what a format can
 * write, what a compatibility (e.g. "CD") allows. */
class ExportFormatBase
{
public:
	/* who writes the file: libsndfile, or an ffmpeg program */
	enum Type { T_None = 0, T_Sndfile, T_FFMPEG };
	/* the file's container */
	enum FormatId { F_None = 0, F_WAV, F_W64, F_CAF, F_AIFF, F_AU, F_IRCAM, F_RAW, F_FLAC, F_Ogg, F_MPEG, F_FFMPEG, F_RF64 };
	/* byte order of the samples in the file */
	enum Endianness { E_FileDefault = 0, E_Little, E_Big, E_Cpu };
	/* how samples are stored: integers of a width, float, or a lossy codec's own */
	enum SampleFormat { SF_None = 0, SF_8, SF_16, SF_24, SF_32, SF_U8, SF_Float, SF_Double, SF_Vorbis, SF_Opus, SF_MPEG_LAYER_III };
	/* the noise added when samples are cut to fewer bits */
	enum DitherType { D_None = 0, D_Rect, D_Tri, D_Shaped };
	/* the class of format, as the compatibilities name it */
	enum Quality { Q_None = 0, Q_Any, Q_LosslessLinear, Q_LosslessCompression, Q_LossyCompression };
	/* rates in Hz; SR_Session is the session's own rate, whatever it is */
	enum SampleRate { SR_None = 0, SR_Session = 1, SR_8 = 8000, SR_22_05 = 22050, SR_24 = 24000, SR_44_1 = 44100, SR_48 = 48000, SR_88_2 = 88200, SR_96 = 96000, SR_176_4 = 176400, SR_192 = 192000 };
	/* the converter used when the export's rate is not the session's */
	enum SRCQuality { SRC_SincBest = 0, SRC_SincMedium, SRC_SincFast, SRC_ZeroOrderHold, SRC_Linear };

	/* An entry of the format editor's lists: it has a name, can be selected and
	 * is compatible (or not) with the rest of the current choice. Both flags
	 * announce their changes. */
	class SelectableCompatible
	{
	public:
		SelectableCompatible () : _selected (false), _compatible (true) {}
		virtual ~SelectableCompatible () {}

		SelectableCompatible (SelectableCompatible const&) = delete;
		SelectableCompatible& operator= (SelectableCompatible const&) = delete;

		std::string name () const { return _name; }
		bool selected () const { return _selected; }
		bool compatible () const { return _compatible; }

		void set_selected (bool yn)
		{
			if (_selected != yn) {
				_selected = yn;
				SelectChanged (yn);
			}
		}

		void set_compatible (bool yn)
		{
			if (_compatible != yn) {
				_compatible = yn;
				CompatibleChanged (yn);
			}
		}

		ZELT::Signal<void (bool)> SelectChanged;
		ZELT::Signal<void (bool)> CompatibleChanged;

	protected:
		void set_name (std::string const& n) { _name = n; }

	private:
		std::string _name;
		bool _selected;
		bool _compatible;
	};

	/* The base is a set of each kind of value: what a format writes, or what a
	 * compatibility allows. */
	typedef std::set<FormatId> FormatSet;
	typedef std::set<SampleFormat> SampleFormatSet;
	typedef std::set<SampleRate> SampleRateSet;
	typedef std::set<Quality> QualitySet;
	typedef std::set<Endianness> EndianSet;

	virtual ~ExportFormatBase () {}

	FormatSet const& format_ids () const { return _format_ids; }
	SampleFormatSet const& sample_formats () const { return _sample_formats; }
	SampleRateSet const& sample_rates () const { return _sample_rates; }
	QualitySet const& qualities () const { return _qualities; }
	EndianSet const& endiannesses () const { return _endiannesses; }

	bool has_format_id (FormatId f) const { return _format_ids.count (f); }
	bool has_sample_format (SampleFormat s) const { return _sample_formats.count (s); }
	bool has_sample_rate (SampleRate r) const { return _sample_rates.count (r); }
	bool has_quality (Quality q) const { return _qualities.count (q); }

	void add_format_id (FormatId f) { _format_ids.insert (f); }
	void add_sample_format (SampleFormat s) { _sample_formats.insert (s); }
	void add_sample_rate (SampleRate r) { _sample_rates.insert (r); }
	void add_quality (Quality q) { _qualities.insert (q); }
	void add_endianness (Endianness e) { _endiannesses.insert (e); }

	/* every value that both allow */
	void intersect_with (ExportFormatBase const&);

	/* the container's name ("WAV", "FLAC" ...), its file suffix, and whether it can
	 * hold a sample format */
	static std::string format_name (FormatId);
	static std::string extension (FormatId);
	static bool format_supports (FormatId, SampleFormat);
	/* bits per sample of an integer format (0 for float and lossy) */
	static int bits (SampleFormat);
	/* "16 bit", "Float", "Vorbis" ... */
	static std::string sample_format_name (SampleFormat);
	/* "None", "Rectangular", "Shaped Noise", "Triangular" */
	static std::string dither_type_name (DitherType);
	/* "Session rate", "44.1 kHz" ... */
	static std::string sample_rate_name (SampleRate);
	/* every fixed rate, lowest first */
	static SampleRateSet all_fixed_rates ();

protected:
	FormatSet _format_ids;
	SampleFormatSet _sample_formats;
	SampleRateSet _sample_rates;
	QualitySet _qualities;
	EndianSet _endiannesses;
};

} /* namespace VELMOR */
