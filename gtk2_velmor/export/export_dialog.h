#pragma once

/* The export dialog: presets, file formats and names, time spans and
 * channels over the engine's export profile manager, the warnings and the
 * files an export would overwrite, and the run of an export with its progress.
 * One class serves the whole session, a range, the selection, a region and
 * stems; the subclasses choose the time-span and channel pages. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/progressbar.h>

#include "zelt/signals.h"

#include "velmor/export/export_profile_manager.h"
#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"

class PublicEditor;
class ExportPresetSelector;
class ExportTimespanSelector;
class ExportChannelSelector;
class ExportFileNotebook;
class ExportReport;
class SoundcloudExportSelector;

namespace VELMOR {
class AudioRegion;
class AudioTrack;
class ExportHandler;
class ExportStatus;
}

// The editor makes one on the stack for each export it offers and runs it
// modally; GUI thread only. The engine exports in its own thread; the dialog
// polls the export status on a 100 ms timer and keeps the GUI running until
// the export ends.
class ExportDialog : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	typedef VELMOR::ExportProfileManager::ExportType ExportType;

	ExportDialog (PublicEditor&, std::string const& title, ExportType type = VELMOR::ExportProfileManager::RegularExport);
	~ExportDialog () override;

	// makes the profile manager for the session and builds the pages (nothing
	// without a session)
	void set_session (VELMOR::Session*) override;

	/* Runs an export to its end (the Export and Only Analyze buttons). */
	// Analysis only sets every format to analyse without writing a file. A start
	// that fails is reported (ErrorNotifier) with its reason in last_error. After
	// the export: files marked for it are imported as new tracks, the mixer
	// screenshot written (when the option is on), dropouts and errors reported, the analysis report run.
	void do_export (bool analysis_only = false);

	/* For the owner, and for tests. */
	std::shared_ptr<VELMOR::ExportProfileManager> profile_manager () const { return _profile_manager; }
	ExportTimespanSelector* timespan_selector () const { return _timespan_selector.get (); }
	ExportChannelSelector* channel_selector () const { return _channel_selector.get (); }
	ExportFileNotebook* file_notebook () const { return _file_notebook.get (); }
	ExportPresetSelector* preset_selector () const { return _preset_selector.get (); }
	/* the upload options, shared with the file notebook (which hides them) */
	std::shared_ptr<SoundcloudExportSelector> soundcloud_selector () const { return _soundcloud_selector; }
	std::string const& warning_text () const { return _warning_text; }
	// the Export button is sensitive (no error stands in the way)
	bool export_sensitive () const;
	// the "files will be overwritten" row shows; conflict_list is their markup
	bool conflicts_shown () const;
	std::string const& conflict_list () const { return _conflict_list; }
	// the reason the last export could not start or failed (empty: none)
	std::string const& last_error () const { return _last_error; }
	Gtk::ProgressBar& progress_bar () { return _progress_bar; }

	// every page shown again from the profile manager (after a preset loads)
	void sync_with_manager ();
	// the manager's errors (which make Export insensitive) and warnings shown again
	void update_warnings_and_example_filename ();

	/* The error box after a failed export; tests answer it themselves. */
	static sigc::slot<void, std::string const&> ErrorNotifier;
	/* The warning box about dropouts of a real-time export; likewise. */
	static sigc::slot<void, std::string const&> WarningNotifier;
	/* Runs the report of an export's analysis until it is closed; tests read it instead. */
	static sigc::slot<void, ExportReport&> ReportRunner;
	/* Writes the mixer's picture to a path (the mixer window registers itself);
	 * returns false when it could not. */
	static sigc::slot<bool, std::string const&> MixerScreenshot;

	/* The files a mixer screenshot goes to, one per file name and time span. */
	// (throws when the manager has no time spans or file names)
	std::vector<std::string> mixer_screenshot_paths ();

protected:
	void on_response (int) override;
	// the pages this kind of export uses (derived dialogs choose others)
	virtual void init_components ();
	virtual void init_gui ();

	ExportType _type;
	// the session's (not owned); null before set_session
	VELMOR::ExportHandler* _handler;
	std::shared_ptr<VELMOR::ExportProfileManager> _profile_manager;
	std::unique_ptr<ExportPresetSelector> _preset_selector;
	std::unique_ptr<ExportTimespanSelector> _timespan_selector;
	std::unique_ptr<ExportChannelSelector> _channel_selector;
	std::unique_ptr<ExportFileNotebook> _file_notebook;
	std::shared_ptr<SoundcloudExportSelector> _soundcloud_selector;
	// the warnings and conflicts before an export, the progress bar during one
	Gtk::VBox _warning_area;
	Gtk::VBox _progress_area;
	Gtk::Notebook _notebook;
	// the editor that made the dialog (its selection, its import of the files)
	PublicEditor& _editor;
	// the session's export status, polled during the export
	std::shared_ptr<VELMOR::ExportStatus> _status;
	// files to import after the export, by the position (samples) they go to
	std::map<VELMOR::samplepos_t, std::vector<std::string>> _reimport;

private:
	Gtk::HBox _warning_row;
	Gtk::Label _warning_label;
	std::string _warning_text;
	Gtk::HBox _conflict_row;
	Gtk::Label _conflict_label;
	Gtk::Button _list_button;
	std::string _conflict_list;
	Gtk::ProgressBar _progress_bar;
	sigc::connection _progress_connection;
	float _previous_progress;
	bool _initialized;
	// the export running is an analysis only
	bool _analysis_only;
	Gtk::Button* _cancel_button;
	Gtk::Button* _export_button;
	Gtk::Button* _analyze_button;
	std::string _last_error;

	void init ();
	/* total, sent, title: the engine's upload step, in the export thread */
	int soundcloud_upload_progress (double total, double sent, std::string const& title);
	// the upload password is cleared in the engine after each export
	void forget_upload_account ();
	ZELT::ScopedConnection _upload_progress_connection;
	ZELT::ScopedConnection _exported_connection;
	void add_error (std::string const&);
	void add_warning (std::string const&);
	void update_realtime_selection ();
	void parameter_changed (std::string const&);
	// a page changed: the session is marked dirty (not while the dialog sets up)
	void maybe_set_session_dirty ();
	void show_conflicting_files ();
	// Cancel: stops a running export and hides the dialog
	void close_dialog ();
	void show_progress ();
	void after_export ();
	void write_mixer_screenshots ();
	bool progress_timeout ();
	// reports an error of the export (or, with force, of its start) with the reason
	void notify_errors (bool force = false);
};

// An export of one range marker's span (range_id: the location's id).
class ExportRangeDialog : public ExportDialog
{
public:
	ExportRangeDialog (PublicEditor&, std::string const& range_id);

private:
	void init_components () override;
	std::string _range_id;
};

// An export of the editor's time selection.
class ExportSelectionDialog : public ExportDialog
{
public:
	explicit ExportSelectionDialog (PublicEditor&);

private:
	void init_components () override;
};

// An export of one audio region as it plays on its track (no real-time export).
class ExportRegionDialog : public ExportDialog
{
public:
	ExportRegionDialog (PublicEditor&, VELMOR::AudioRegion const&, VELMOR::AudioTrack&);

private:
	void init_components () override;
	void init_gui () override;
	VELMOR::AudioRegion const& _region;
	VELMOR::AudioTrack& _track;
};

// One file per track or bus (stems).
class StemExportDialog : public ExportDialog
{
public:
	explicit StemExportDialog (PublicEditor&);

private:
	void init_components () override;
};
