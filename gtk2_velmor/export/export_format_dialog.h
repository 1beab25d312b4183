#pragma once

/* Edits one export format profile: its name; normalisation (peak or
 * loudness with a true-peak ceiling), trimming and added silence; a preview
 * watermark; the compatibility, quality, file format and sample rate; the
 * encoding options of the chosen format (sample format and dither, or the
 * codec quality) and the resampling quality; tagging, CUE, TOC and chapter
 * files; the command run after each file. The dialog decides nothing itself:
 * every choice goes to the engine's format manager, and the lists mirror
 * what it reports, entries that the rest of the choice rules out in red.
 * Save gives the apply response; Cancel gives the profile back the state it
 * had when the dialog opened. */

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/export/export_format_manager.h"
#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"

class AudioClock;
class XMLNode;

// Made on the stack and run modally by the format selector's New and Edit
// buttons; GUI thread only. The format manager's change signals come back in
// the same thread while the dialog sets a choice.
class ExportFormatDialog : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	// format: the profile edited in place (shared with the export's profile
	// manager); is_new only changes the title
	ExportFormatDialog (VELMOR::ExportFormatSpecPtr format, bool is_new = false);
	~ExportFormatDialog () override;

	// the session's rate decides which sample rates the chosen format offers; the
	// silence clocks take the session's time
	void set_session (VELMOR::Session*) override;

	VELMOR::ExportFormatSpecPtr format () const { return _format; }
	// the dialog's own manager over the profile
	VELMOR::ExportFormatManager& manager () { return _manager; }

	/* Choices as a click in the lists makes them, by the entry's name (false
	 * when there is none); for tests and for the quick paths of other windows. */
	bool select_format (std::string const& name);
	bool select_sample_rate (std::string const& name);
	bool select_sample_format (std::string const& name);
	bool select_dither_type (std::string const& name);
	bool select_quality (std::string const& name);
	/* a compatibility (CD, DVD-A, ...) ticked or not, as its check box does */
	bool select_compatibility (std::string const& name, bool yn = true);
	/* the name and whether it is drawn as compatible, of the file formats */
	std::vector<std::pair<std::string, bool>> format_entries ();

	/* The widgets, for tests that work them as a user does. */
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Label& description_label () { return _name_description_label; }
	Gtk::CheckButton& normalize_button () { return _normalize_checkbox; }
	Gtk::RadioButton& normalize_peak_button () { return _normalize_peak_rb; }
	Gtk::RadioButton& normalize_loudness_button () { return _normalize_loudness_rb; }
	Gtk::SpinButton& normalize_dbfs_spin () { return _normalize_dbfs_spinbutton; }
	Gtk::SpinButton& normalize_lufs_spin () { return _normalize_lufs_spinbutton; }
	Gtk::SpinButton& normalize_dbtp_spin () { return _normalize_dbtp_spinbutton; }
	Gtk::ComboBoxText& tp_limiter_combo () { return _normalize_tp_limiter; }
	Gtk::CheckButton& trim_start_button () { return _trim_start_checkbox; }
	Gtk::CheckButton& trim_end_button () { return _trim_end_checkbox; }
	Gtk::CheckButton& silence_start_button () { return _silence_start_checkbox; }
	Gtk::CheckButton& silence_end_button () { return _silence_end_checkbox; }
	AudioClock& silence_start_clock () { return *_silence_start_clock; }
	AudioClock& silence_end_clock () { return *_silence_end_clock; }
	Gtk::ComboBox& watermark_combo () { return _demo_noise_mode_combo; }
	Gtk::SpinButton& noise_level_spin () { return _demo_noise_level_spinbutton; }
	Gtk::ComboBox& src_quality_combo () { return _src_quality_combo; }
	Gtk::ComboBox& codec_quality_combo () { return _codec_quality_combo; }
	Gtk::Label& encoding_title () { return _encoding_options_label; }
	Gtk::Table& encoding_table () { return _encoding_options_table; }
	Gtk::TreeView& sample_format_view () { return _sample_format_view; }
	Gtk::TreeView& dither_view () { return _dither_type_view; }
	Gtk::TreeView& sample_rate_view () { return _sample_rate_view; }
	Gtk::TreeView& compatibility_view () { return _compatibility_view; }
	Gtk::CheckButton& tag_button () { return _tag_checkbox; }
	Gtk::CheckButton& cue_button () { return _cue_checkbox; }
	Gtk::CheckButton& toc_button () { return _toc_checkbox; }
	Gtk::CheckButton& chapters_button () { return _chapters_checkbox; }
	Gtk::Entry& command_entry () { return _command_entry; }
	Gtk::Button& save_button () { return *_save_button; }
	Gtk::Button& cancel_button () { return *_cancel_button; }

	/* the rows of a list as (label, colour name) */
	// (the colour: "white" when compatible with the rest, "red" otherwise)
	static std::vector<std::pair<std::string, std::string>> rows_of (Gtk::TreeView&);

	// A compatibility per row, with whether it is chosen.
	struct CompatibilityCols : public Gtk::TreeModelColumnRecord {
		CompatibilityCols () { add (ptr); add (selected); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportFormatCompatibilityPtr> ptr;
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<std::string> label;
	};

	// A choice of the format manager's lists with its label and the
	// colour that marks it ruled out (red) or not.
	template <typename Ptr>
	struct EntryCols : public Gtk::TreeModelColumnRecord {
		typedef Ptr PtrType;
		EntryCols () { add (ptr); add (color); add (label); }
		Gtk::TreeModelColumn<Ptr> ptr;
		Gtk::TreeModelColumn<std::string> color;
		Gtk::TreeModelColumn<std::string> label;
	};
	typedef EntryCols<VELMOR::ExportFormatManager::QualityPtr> QualityCols;
	typedef EntryCols<VELMOR::ExportFormatPtr> FormatCols;
	typedef EntryCols<VELMOR::ExportFormatManager::SampleRatePtr> SampleRateCols;
	typedef EntryCols<VELMOR::HasSampleFormat::SampleFormatPtr> SampleFormatCols;
	typedef EntryCols<VELMOR::HasSampleFormat::DitherTypePtr> DitherTypeCols;

	// A resampling quality and its label.
	struct SRCQualityCols : public Gtk::TreeModelColumnRecord {
		SRCQualityCols () { add (id); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportFormatBase::SRCQuality> id;
		Gtk::TreeModelColumn<std::string> label;
	};

	// a watermark choice: interval and duration in milliseconds (0: none)
	struct DemoNoiseCols : public Gtk::TreeModelColumnRecord {
		DemoNoiseCols () { add (label); add (interval); add (duration); }
		Gtk::TreeModelColumn<std::string> label;
		Gtk::TreeModelColumn<int> interval;
		Gtk::TreeModelColumn<int> duration;
	};

	// A codec quality value (the encoder's own scale) and its label.
	struct CodecQualityCols : public Gtk::TreeModelColumnRecord {
		CodecQualityCols () { add (quality); add (label); }
		Gtk::TreeModelColumn<int> quality;
		Gtk::TreeModelColumn<std::string> label;
	};

private:
	VELMOR::ExportFormatSpecPtr _format;
	VELMOR::ExportFormatManager _manager;
	// the profile's state when the dialog opened, given back on Cancel; owned
	XMLNode* _original_state;
	// the silence added at the start and end, in the clock's time kind
	VELMOR::AnyTime _silence_head;
	VELMOR::AnyTime _silence_tail;
	// above 0 while the dialog sets the lists itself: their selection changes are
	// not sent to the manager then
	int _update_guard;
	sigc::connection _compatibility_select_connection;

	/* name row */
	Gtk::HBox _name_hbox;
	Gtk::Label _name_label;
	Gtk::Entry _name_entry;
	Gtk::Label _name_description_label;

	/* "Pre Process" */
	Gtk::Table _normalize_table;
	Gtk::CheckButton _normalize_checkbox;
	Gtk::RadioButton _normalize_peak_rb;
	Gtk::RadioButton _normalize_loudness_rb;
	// the normalisation targets: peak in dBFS (default 0), integrated loudness in
	// LUFS (-23) and the true-peak ceiling in dBTP (-1), each -90 to 0
	Gtk::Adjustment _normalize_dbfs_adjustment;
	Gtk::Adjustment _normalize_lufs_adjustment;
	Gtk::Adjustment _normalize_dbtp_adjustment;
	Gtk::SpinButton _normalize_dbfs_spinbutton;
	Gtk::SpinButton _normalize_lufs_spinbutton;
	Gtk::SpinButton _normalize_dbtp_spinbutton;
	Gtk::Label _normalize_dbfs_label;
	Gtk::Label _normalize_lufs_label;
	Gtk::Label _normalize_dbtp_label;
	// row 0 "limit to" (a true-peak limiter), row 1 "constrain to" (gain only)
	Gtk::ComboBoxText _normalize_tp_limiter;
	Gtk::Table _silence_table;
	Gtk::CheckButton _trim_start_checkbox;
	Gtk::CheckButton _trim_end_checkbox;
	Gtk::CheckButton _silence_start_checkbox;
	Gtk::CheckButton _silence_end_checkbox;
	// the silence added, as durations in the clock's own mode
	std::unique_ptr<AudioClock> _silence_start_clock;
	std::unique_ptr<AudioClock> _silence_end_clock;

	/* "Watermark" */
	Gtk::Table _demo_noise_table;
	Gtk::Label _demo_noise_title;
	Gtk::Label _demo_noise_mode_label;
	Gtk::Label _demo_noise_level_label;
	Gtk::Label _demo_noise_dbfs_label;
	DemoNoiseCols _demo_noise_cols;
	Glib::RefPtr<Gtk::ListStore> _demo_noise_list;
	Gtk::ComboBox _demo_noise_mode_combo;
	// the watermark's level, dBFS (-90 to -6)
	Gtk::Adjustment _demo_noise_level_adjustment;
	Gtk::SpinButton _demo_noise_level_spinbutton;

	/* "Format" */
	Gtk::Table _format_table;
	Gtk::Label _compatibility_label;
	Gtk::Label _quality_label;
	Gtk::Label _format_label;
	Gtk::Label _sample_rate_label;
	CompatibilityCols _compatibility_cols;
	Glib::RefPtr<Gtk::ListStore> _compatibility_list;
	Gtk::TreeView _compatibility_view;
	QualityCols _quality_cols;
	Glib::RefPtr<Gtk::ListStore> _quality_list;
	Gtk::TreeView _quality_view;
	FormatCols _format_cols;
	Glib::RefPtr<Gtk::ListStore> _format_list;
	Gtk::TreeView _format_view;
	SampleRateCols _sample_rate_cols;
	Glib::RefPtr<Gtk::ListStore> _sample_rate_list;
	Gtk::TreeView _sample_rate_view;

	/* "Encoding" */
	Gtk::VBox _encoding_options_vbox;
	Gtk::Label _encoding_options_label;
	Gtk::Table _encoding_options_table;
	Gtk::Label _sample_format_label;
	Gtk::Label _dither_label;
	SampleFormatCols _sample_format_cols;
	Glib::RefPtr<Gtk::ListStore> _sample_format_list;
	Gtk::TreeView _sample_format_view;
	DitherTypeCols _dither_type_cols;
	Glib::RefPtr<Gtk::ListStore> _dither_type_list;
	Gtk::TreeView _dither_type_view;
	CodecQualityCols _codec_quality_cols;
	Glib::RefPtr<Gtk::ListStore> _codec_quality_list;
	Gtk::ComboBox _codec_quality_combo;
	Gtk::HBox _src_quality_hbox;
	Gtk::Label _src_quality_label;
	SRCQualityCols _src_quality_cols;
	Glib::RefPtr<Gtk::ListStore> _src_quality_list;
	Gtk::ComboBox _src_quality_combo;

	/* "Metadata" */
	Gtk::Table _metadata_table;
	Gtk::CheckButton _tag_checkbox;
	Gtk::CheckButton _cue_checkbox;
	Gtk::CheckButton _chapters_checkbox;
	Gtk::CheckButton _toc_checkbox;

	/* "Post Export" */
	Gtk::VBox _command_vbox;
	Gtk::Label _command_label;
	// the command run after each exported file (empty: none)
	Gtk::Entry _command_entry;

	Gtk::Table _outer_table;
	// the dialog's own buttons (Cancel gives the profile its old state back)
	Gtk::Button* _cancel_button;
	Gtk::Button* _save_button;

	/* ---- layout and lists */
	void init_format_table ();
	void init_encoding_option_widgets ();
	template <typename Cols>
	// a one-column list of single choice, each label drawn in its row's colour
	void entry_view (Gtk::TreeView&, Glib::RefPtr<Gtk::ListStore>&, Cols&);
	// ": <the profile's description>" beside the name
	void update_description ();
	// only the chosen kind's targets are editable (peak: dBFS; loudness: LUFS,
	// dBTP and the limiter choice)
	void apply_normalize_sensitivity ();

	/* ---- the views to the engine */
	// a click on a compatibility's check box flips it in the manager
	void update_compatibility_selection (std::string const& path);
	// compatibilities are ticked, never selected as rows
	void prohibit_compatibility_selection ();
	template <typename Cols>
	// the list's selection to the manager: the selected row first, then the rest unselected
	void update_selection (Gtk::TreeView&, Glib::RefPtr<Gtk::ListStore>&, Cols&);
	void update_quality_selection ();
	void update_format_selection ();
	void update_sample_rate_selection ();
	void update_sample_format_selection ();
	void update_dither_type_selection ();

	/* ---- the engine to the views */
	template <typename Cols, typename Weak>
	// the manager (de)selected an entry: the list follows; false when it is not listed
	bool change_selection (bool, Weak, Gtk::TreeView&, Glib::RefPtr<Gtk::ListStore>&, Cols&);
	template <typename Cols, typename Weak>
	void change_compatibility (bool, Weak, Glib::RefPtr<Gtk::ListStore>&, Cols&);
	// The change_*_selection calls follow the manager's (de)selections, the
	// change_*_compatibility calls its verdicts (the row turns white or red).
	void change_compatibility_selection (bool, VELMOR::WeakExportFormatCompatibilityPtr);
	void change_quality_selection (bool, VELMOR::ExportFormatManager::WeakQualityPtr);
	void change_quality_compatibility (bool, VELMOR::ExportFormatManager::WeakQualityPtr);
	void change_format_selection (bool, VELMOR::WeakExportFormatPtr);
	void change_format_compatibility (bool, VELMOR::WeakExportFormatPtr);
	void change_sample_rate_selection (bool, VELMOR::ExportFormatManager::WeakSampleRatePtr);
	void change_sample_rate_compatibility (bool, VELMOR::ExportFormatManager::WeakSampleRatePtr);
	void change_sample_format_selection (bool, VELMOR::HasSampleFormat::WeakSampleFormatPtr);
	void change_sample_format_compatibility (bool, VELMOR::HasSampleFormat::WeakSampleFormatPtr);
	void change_dither_type_selection (bool, VELMOR::HasSampleFormat::WeakDitherTypePtr);
	void change_dither_type_compatibility (bool, VELMOR::HasSampleFormat::WeakDitherTypePtr);

	/* ---- the encoding pane */
	// the encoding pane made anew for the chosen format
	void change_encoding_options (VELMOR::ExportFormatPtr);
	void empty_encoding_option_table ();
	void remove_widget (Gtk::Widget&, Gtk::Container*);
	// the encoding pane of a kind of format: sample format and dither lists, or
	// the codec quality choice (rows: the table's height)
	void show_linear_enconding_options (VELMOR::HasSampleFormat&);
	void show_ogg_enconding_options (VELMOR::HasCodecQuality&);
	void show_opus_enconding_options (VELMOR::HasCodecQuality&);
	void show_flac_enconding_options (VELMOR::HasSampleFormat&);
	void show_bwf_enconding_options (VELMOR::HasSampleFormat&);
	void show_mpeg_enconding_options (VELMOR::HasCodecQuality&);
	void show_ffmpeg_enconding_options (VELMOR::HasCodecQuality&);
	void show_sample_format_pane (char const* title, int rows, VELMOR::HasSampleFormat&);
	void show_codec_quality_pane (char const* title, int rows, VELMOR::HasCodecQuality&);
	// the rates the format can write at this session's rate (the chosen one kept)
	void fill_sample_rate_lists (VELMOR::ExportFormatPtr);
	void fill_sample_format_lists (VELMOR::HasSampleFormat&);
	// the qualities the codec offers, with the profile's chosen
	void fill_codec_quality_lists (VELMOR::HasCodecQuality&);
	void set_codec_quality_selection ();

	/* ---- the specification to the widgets, and the widgets back */
	// every widget from the profile (the lists follow the manager)
	void load_state (VELMOR::ExportFormatSpecPtr);
	// The update_* calls write one widget's value into the manager.
	void update_name ();
	void update_normalize_selection ();
	void update_trim_start_selection ();
	void update_trim_end_selection ();
	void update_silence_start_selection ();
	void update_silence_end_selection ();
	void update_src_quality_selection ();
	void update_codec_quality_selection ();
	void update_demo_noise_selection ();
	void update_with_cue ();
	void update_with_toc ();
	void update_with_mp4chaps ();
	void update_tagging_selection ();
	void update_command ();
	// a silence clock's value into the time kept (update_clock: back)
	void update_time (VELMOR::AnyTime&, AudioClock const&);
	void update_clock (AudioClock&, VELMOR::AnyTime const&);

	/* ---- buttons */
	void revert ();
	void end_dialog ();
};
