#pragma once

#include <list>
#include <memory>
#include <string>

#include "zelt/signals.h"

#include "velmor/export/export_format.h"
#include "velmor/export/export_formats.h"
#include "velmor/util/types.h"

namespace VELMOR {

/* Edits one format profile for the format editor: offers the lists of
 * compatibilities, quality classes, formats and sample rates (and through the
 * formats their sample formats, dither types and codec qualities), applies
 * every selection and option to the profile, and keeps the selected and
 * compatible flags of all entries current, so that an editor only mirrors them.
 *
 * Selecting an entry (its set_selected (true)) selects it here: the other
 * entries of its list are unselected, the profile takes the value, and
 * the compatibility of every entry is worked out again. */
class ExportFormatManager
{
public:
	/* entries of the quality and sample-rate lists */
	class QualityState : public ExportFormatBase::SelectableCompatible
	{
	public:
		QualityState (ExportFormatBase::Quality q, std::string const& n) : quality (q) { set_name (n); }
		ExportFormatBase::Quality quality;
	};

	class SampleRateState : public ExportFormatBase::SelectableCompatible
	{
	public:
		SampleRateState (ExportFormatBase::SampleRate r, std::string const& n) : rate (r) { set_name (n); }
		ExportFormatBase::SampleRate rate;
	};

	typedef std::shared_ptr<QualityState> QualityPtr;
	typedef std::weak_ptr<QualityState> WeakQualityPtr;
	typedef std::list<QualityPtr> QualityList;
	typedef std::shared_ptr<SampleRateState> SampleRatePtr;
	typedef std::weak_ptr<SampleRateState> WeakSampleRatePtr;
	typedef std::list<SampleRatePtr> SampleRateList;
	typedef std::list<ExportFormatCompatibilityPtr> CompatList;
	typedef std::list<ExportFormatPtr> FormatList;

	/* edits `profile` in place (shared with the caller); GUI thread */
	explicit ExportFormatManager (ExportFormatSpecPtr profile);
	~ExportFormatManager ();

	ExportFormatManager (ExportFormatManager const&) = delete;
	ExportFormatManager& operator= (ExportFormatManager const&) = delete;

	ExportFormatSpecPtr profile () const { return _profile; }

	/* the lists the editor shows, made once; each entry's flags follow the profile */
	CompatList const& get_compatibilities () const { return _compatibilities; }
	QualityList const& get_qualities () const { return _qualities; }
	FormatList const& get_formats () const { return _formats; }
	SampleRateList const& get_sample_rates () const { return _sample_rates; }

	/* the selected entry of each list, or null */
	ExportFormatPtr get_selected_format () const;
	SampleRatePtr get_selected_sample_rate () const;
	QualityPtr get_selected_quality () const;
	HasSampleFormat::SampleFormatPtr get_selected_sample_format () const;

	/* the profile can be exported and every selected entry fits the rest */
	bool is_complete () const;
	/* the description of the profile changed */
	ZELT::Signal<void ()> DescriptionChanged;
	/* the format took the name of its new settings (see has_standard_name) */
	ZELT::Signal<void ()> NameChanged;
	/* after every change: is_complete () */
	ZELT::Signal<void (bool)> CompleteChanged;

	/* ---- options, straight into the profile */
	void set_name (std::string const&);
	void select_src_quality (ExportFormatBase::SRCQuality);
	void select_codec_quality (int);
	void select_normalize (bool);
	void select_normalize_loudness (bool);
	void select_tp_limiter (bool);
	void select_normalize_dbfs (float);
	void select_normalize_lufs (float);
	void select_normalize_dbtp (float);
	void select_trim_beginning (bool);
	void select_trim_end (bool);
	void select_silence_beginning (AnyTime const&);
	void select_silence_end (AnyTime const&);
	void select_with_cue (bool);
	void select_with_toc (bool);
	void select_with_mp4chaps (bool);
	void select_tagging (bool);
	void select_demo_noise_duration (int ms);
	void select_demo_noise_interval (int ms);
	void select_demo_noise_level (int dbfs);
	void set_command (std::string const&);

private:
	void init_compatibilities ();
	void init_qualities ();
	void init_formats ();
	void init_sample_rates ();
	/* the entries that match the profile become selected */
	void load_selection ();

	void change_compatibility_selection (bool, WeakExportFormatCompatibilityPtr);
	void change_quality_selection (bool, WeakQualityPtr);
	void change_format_selection (bool, WeakExportFormatPtr);
	void change_sample_rate_selection (bool, WeakSampleRatePtr);
	void change_sample_format_selection (bool, HasSampleFormat::WeakSampleFormatPtr);
	void change_dither_type_selection (bool, HasSampleFormat::WeakDitherTypePtr);

	void select_format (ExportFormatPtr);
	void update_compatibilities ();
	/* after a change: compatibilities, description and completeness */
	void changed ();
	/* the name of the new settings, for a format that went by the name `was` of the
	 * old (empty: a name of the user's) */
	void follow_name (std::string const& was);

	ExportFormatSpecPtr _profile;
	std::string _last_description;
	int _updating;

	CompatList _compatibilities;
	QualityList _qualities;
	FormatList _formats;
	SampleRateList _sample_rates;

	ZELT::ScopedConnectionList _connections;
};

} /* namespace VELMOR */
