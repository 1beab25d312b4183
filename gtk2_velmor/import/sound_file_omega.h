#pragma once

/* The import window: the sound-file browser with the options of an import
 * below it (what the files become, where they land, how files and channels
 * map onto tracks or regions, their order, the conversion quality, MIDI
 * track names, instrument, tempo map and markers, copy or use in place).
 * Each change of the selection offers only the choices that make sense for
 * the chosen files and the tracks selected in the editor. "Import" hands
 * the request to the editor's do_import / do_embed; the window stays open. */

#include <map>
#include <string>

#include <gtkmm/label.h>
#include <vector>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/table.h>

#include "velmor/media/audiofilesource.h"
#include "velmor/util/types.h"

#include "editing/context/editing.h"
#include "import/sound_file_browser.h"
#include "plugins/selector/instrument_selector.h"

// Made by the editor's import command on first use and reused for every later
// import; GUI thread only.
class SoundFileOmega : public SoundFileBrowser
{
public:
	SoundFileOmega (std::string title, VELMOR::Session*, uint32_t selected_audio_tracks, uint32_t selected_midi_tracks, bool persistent,
	                Editing::ImportMode mode_hint);

	// Takes the editor's track selection again: the file filter follows it (MIDI
	// files only for MIDI tracks, sound files only for audio tracks) and the
	// options are redone when the window is shown.
	void reset (uint32_t selected_audio_tracks, uint32_t selected_midi_tracks);
	void set_mode (Editing::ImportMode);

	Editing::ImportMode get_mode () const;
	Editing::ImportPosition get_position () const;
	Editing::ImportDisposition get_channel_disposition () const;
	VELMOR::SrcQuality get_src_quality () const;
	VELMOR::MidiTrackNameSource get_midi_track_name_source () const;
	bool get_use_smf_tempo_map () const;
	bool get_use_smf_markers () const;
	int sort_order () const override;

	bool reset_options () override;
	// Close (or a stopped engine) hides the window; otherwise the chosen files
	// are imported (copied) or embedded (used in place) at the chosen position.
	void do_something (int response) override;
	/* an import started here is running */
	bool importing () const { return _import_active; }
	/* what the last import brought in, shown under the options ("Imported
	 * keys.wav"); empty once the selection changes */
	std::string import_report () const { return _import_report.get_text (); }

	/* the paths' facts (see reset_options); true when one cannot be used (each such
	 * one is then named with why for the message that follows) */
	bool check_info (std::vector<std::string> const& paths, bool& same_size, bool& src_needed, bool& multichannel, bool& must_copy);
	/* What a file was found to be when last looked at: each choice of files
	 * reads each file once, and a file unchanged since (its modification
	 * time and size) is not read again. */
	struct Probe {
		int64_t mtime = -1;
		int64_t size = -1;
		bool audio = false;
		VELMOR::SoundFileInfo info;
		bool midi = false;
		bool midi_readable = false;
		bool midi_multichannel = false;
		std::string why; /* why it cannot be used, when it cannot */
	};
	Probe const& probe (std::string const& path);
	/* whether links can be made in the session's sound folder */
	static bool check_link_status (VELMOR::Session const*, std::vector<std::string> const& paths);

	/* the texts a choice offers now (tests) */
	static std::vector<std::string> texts_of (Gtk::ComboBoxText&);

	Gtk::ComboBoxText action_combo;
	Gtk::ComboBoxText sort_combo;
	Gtk::ComboBoxText where_combo;
	Gtk::ComboBoxText channel_combo;
	Gtk::ComboBoxText src_combo;
	Gtk::ComboBoxText midi_track_name_combo;
	InstrumentSelector instrument_combo;

	Gtk::CheckButton copy_files_btn;
	Gtk::CheckButton smf_tempo_btn;
	Gtk::CheckButton smf_marker_btn;

protected:
	// Stops the audition.
	void on_hide () override;

private:
	void reset_options_noret ();
	// "Import" is sensitive while the chosen files can be used.
	void file_selection_changed ();
	// The preview auditions at the chosen position and conversion quality, and
	// through the chosen instrument.
	void where_combo_changed ();
	void src_combo_changed ();
	void instrument_combo_changed ();
	// Tells the user a chosen file cannot be used and unselects it (an idle
	// handler, at most one waiting).
	bool bad_file_message ();
	void set_filter ();
	static void set_texts (Gtk::ComboBoxText&, std::vector<std::string> const&);

	// the editor's selected tracks, which decide the filter and the choices
	uint32_t selected_audio_track_cnt;
	uint32_t selected_midi_track_cnt;

	std::map<std::string, Probe> _probes;
	/* "<path>: <why>" for each file the last check found unusable */
	std::vector<std::string> _unusable;
	typedef std::map<std::string, Editing::ImportDisposition> DispositionMap;
	DispositionMap disposition_map;

	Gtk::Table options;

	bool _import_active;
	Gtk::Label _import_report;
	// the options are redone once the running import returns
	bool _reset_post_import;
	/* a message about unusable files is waiting to be shown */
	bool _bad_file_message_pending;
};
