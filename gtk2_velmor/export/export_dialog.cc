#include <thread>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtkmm/alignment.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/export/export_format.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/export_file_notebook.h"
#include "export/export_preset_selector.h"
#include "export/export_report.h"
#include "export/export_timespan_selector.h"
#include "export/soundcloud_export_selector.h"

using namespace VELMOR;
using ZELT::string_compose;

sigc::slot<void, std::string const&> ExportDialog::ErrorNotifier;
sigc::slot<void, std::string const&> ExportDialog::WarningNotifier;
sigc::slot<void, ExportReport&> ExportDialog::ReportRunner;
sigc::slot<bool, std::string const&> ExportDialog::MixerScreenshot;

namespace {

std::string
warning_line (char const* what, std::string const& msg)
{
	return string_compose (what, Glib::Markup::escape_text (msg));
}

} // namespace

ExportDialog::ExportDialog (PublicEditor& editor, std::string const& title, ExportType type)
	: VelmorDialog (title, false, false)
	, _type (type)
	, _handler (nullptr)
	, _editor (editor)
	, _list_button (_("List files"))
	, _previous_progress (0)
	, _initialized (false)
	, _analysis_only (false)
	, _cancel_button (nullptr)
	, _export_button (nullptr)
	, _analyze_button (nullptr)
{
}

ExportDialog::~ExportDialog ()
{
	_progress_connection.disconnect ();
	drop_connections ();
}

void
ExportDialog::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	_handler = &_session->get_export_handler ();
	_status = _session->get_export_status ();
	_profile_manager.reset (new ExportProfileManager (*_session, _type));

	init ();

	_preset_selector->set_manager (_profile_manager);
	_file_notebook->set_session_and_manager (_session, _profile_manager);

	PublicEditor::TimeRanges const& sel = _editor.time_selection ();
	if (!sel.empty ()) {
		_profile_manager->set_selection_range (sel.front ().first, sel.front ().second);
	} else {
		_profile_manager->set_selection_range (0, 0);
	}
	_profile_manager->load_profile ();
	sync_with_manager ();

	_preset_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::sync_with_manager));
	_timespan_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::update_warnings_and_example_filename));
	_channel_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::update_warnings_and_example_filename));
	_channel_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::update_realtime_selection));
	_file_notebook->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::update_warnings_and_example_filename));
	_preset_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));
	_timespan_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));
	_channel_selector->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));
	_file_notebook->CriticalSelectionChanged.connect (sigc::mem_fun (*this, &ExportDialog::maybe_set_session_dirty));
	_initialized = true;

	_session->config.ParameterChanged.connect (*this, ZELT::invalidator (*this), std::bind (&ExportDialog::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
}

void
ExportDialog::init ()
{
	init_components ();
	init_gui ();

	_warning_area.pack_start (_warning_row, true, true, 6);
	_warning_area.pack_end (_conflict_row, false, false, 0);
	_warning_row.pack_start (_warning_label, true, true, 16);
	_warning_label.set_alignment (0.0, 0.5);
	_warning_label.set_use_markup (true);
	_conflict_row.pack_end (_list_button, false, false, 6);
	_conflict_row.pack_end (_conflict_label, false, false, 6);
	_conflict_label.set_alignment (1.0, 0.5);
	_conflict_label.set_markup (_("<span color=\"#ffa755\">Some already existing files will be overwritten.</span>"));
	_list_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportDialog::show_conflicting_files));
	_progress_area.pack_start (_progress_bar, false, false, 6);

	_cancel_button = add_button (Gtk::Stock::CANCEL, 3);
	_analyze_button = add_button (_("Only Analyze"), 2);
	_export_button = add_button (_("Export"), 1);
	set_default_response (1);
	_cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportDialog::close_dialog));
	_analyze_button->signal_clicked ().connect ([this] () { do_export (true); });
	_export_button->signal_clicked ().connect ([this] () { do_export (false); });

	_file_notebook->soundcloud_export_selector = _soundcloud_selector;

	show_all_children ();
	_progress_area.hide ();
}

void
ExportDialog::init_components ()
{
	_preset_selector.reset (new ExportPresetSelector (false));
	_timespan_selector.reset (new ExportTimespanSelectorMultiple (_session, _profile_manager));
	_channel_selector.reset (new PortExportChannelSelector (_session, _profile_manager));
	_soundcloud_selector.reset (new SoundcloudExportSelector ());
	_file_notebook.reset (new ExportFileNotebook ());
}

void
ExportDialog::init_gui ()
{
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1, 1));
	a->set_padding (6, 8, 6, 6);
	a->add (*_preset_selector);
	Gtk::VBox* files = Gtk::manage (new Gtk::VBox (false, 0));
	files->pack_start (*a, false, false, 0);
	files->pack_start (*_file_notebook, false, false, 0);
	files->pack_start (*_soundcloud_selector, false, false, 0);
	_notebook.append_page (*files, _("File format"));
	_notebook.append_page (*_timespan_selector, _("Time Span"));
	_notebook.append_page (*_channel_selector, _("Channels"));
	get_vbox ()->pack_start (_notebook, true, true, 0);
	get_vbox ()->pack_end (_warning_area, false, false, 0);
	get_vbox ()->pack_end (_progress_area, false, false, 0);
}

void
ExportDialog::sync_with_manager ()
{
	_timespan_selector->sync_with_manager ();
	_channel_selector->sync_with_manager ();
	_file_notebook->sync_with_manager ();
	update_warnings_and_example_filename ();
	update_realtime_selection ();
}

bool
ExportDialog::export_sensitive () const
{
	return _export_button && _export_button->get_sensitive ();
}

bool
ExportDialog::conflicts_shown () const
{
	return _conflict_row.get_visible ();
}

void
ExportDialog::update_warnings_and_example_filename ()
{
	_warning_text.clear ();
	_warning_label.set_markup (_warning_text);
	_conflict_row.hide ();
	_conflict_list.clear ();
	if (_export_button) {
		_export_button->set_sensitive (true);
		_analyze_button->set_sensitive (true);
	}
	std::shared_ptr<ExportProfileManager::Warnings> w = _profile_manager->get_warnings ();
	for (auto const& e : w->errors) {
		add_error (e);
	}
	for (auto const& e : w->warnings) {
		add_warning (e);
	}
	if (_channel_selector && _channel_selector->channel_limit_reached ()) {
		add_warning (_("A track or bus has more channels than the target."));
	}
	if (!w->conflicting_filenames.empty ()) {
		_conflict_row.show_all ();
		for (auto const& p : w->conflicting_filenames) {
			const size_t slash = p.rfind ('/');
			if (slash == std::string::npos) {
				_conflict_list += "<b>" + Glib::Markup::escape_text (p) + "</b>\n";
			} else {
				_conflict_list += Glib::Markup::escape_text (p.substr (0, slash + 1)) + "<b>" + Glib::Markup::escape_text (p.substr (slash + 1)) + "</b>\n";
			}
		}
	}
	_file_notebook->update_example_filenames ();
}

void
ExportDialog::add_error (std::string const& msg)
{
	if (_export_button) {
		_export_button->set_sensitive (false);
		_analyze_button->set_sensitive (false);
	}
	const std::string line = warning_line (_("<span color=\"#ffa755\">Error: %1</span>"), msg);
	_warning_text = _warning_text.empty () ? line : line + "\n" + _warning_text;
	_warning_label.set_markup (_warning_text);
}

void
ExportDialog::add_warning (std::string const& msg)
{
	const std::string line = warning_line (_("<span color=\"#ffa755\">Warning: %1</span>"), msg);
	_warning_text = _warning_text.empty () ? line : _warning_text + "\n" + line;
	_warning_label.set_markup (_warning_text);
}

void
ExportDialog::update_realtime_selection ()
{
	bool rt = true;
	if (_type == ExportProfileManager::StemExport) {
		TrackExportChannelSelector* t = dynamic_cast<TrackExportChannelSelector*> (_channel_selector.get ());
		rt = t && t->track_output ();
	} else if (_type == ExportProfileManager::RegionExport) {
		rt = false;
	}
	_timespan_selector->allow_realtime_export (rt);
}

void
ExportDialog::parameter_changed (std::string const& p)
{
	if (p == "realtime-export") {
		update_realtime_selection ();
	}
}

void
ExportDialog::maybe_set_session_dirty ()
{
	if (_initialized && _session) {
		_session->set_dirty ();
	}
}

void
ExportDialog::show_conflicting_files ()
{
	VelmorDialog d (_("Files that will be overwritten"), true, false);
	Gtk::Label l;
	l.set_alignment (0.0, 0.5);
	l.set_markup (_conflict_list);
	d.get_vbox ()->pack_start (l, true, true, 0);
	d.add_button (Gtk::Stock::OK, 0);
	d.show_all_children ();
	d.run ();
}

void
ExportDialog::close_dialog ()
{
	if (_status && _status->running ()) {
		_status->abort (false);
	}
	hide_all ();
	set_modal (false);
}

void
ExportDialog::on_response (int r)
{
	/* the dialog stays up while the click's export runs */
	Gtk::Dialog::on_response (r);
}

void
ExportDialog::do_export (bool analysis_only)
{
	_analysis_only = analysis_only;
	/* what an earlier export said is not this one's */
	_last_error.clear ();
	try {
		if (analysis_only) {
			for (auto const& fs : _profile_manager->get_formats ()) {
				if (fs->format) {
					fs->format->set_format_id (ExportFormatBase::F_None);
					fs->format->set_type (ExportFormatBase::T_None);
					fs->format->set_analyse (true);
				}
			}
		}
		_profile_manager->prepare_for_export ();
		/* the upload's account, for this export only (see after_export) */
		_handler->soundcloud_username = _soundcloud_selector->email ().get_text ();
		_handler->soundcloud_password = _soundcloud_selector->password ().get_text ();
		_handler->soundcloud_make_public = _soundcloud_selector->make_public ().get_active ();
		_handler->soundcloud_open_page = _soundcloud_selector->open_in_browser ().get_active ();
		_handler->soundcloud_downloadable = _soundcloud_selector->downloadable ().get_active ();
		_handler->SoundcloudProgress.connect_same_thread (_upload_progress_connection, [this] (double total, double sent, std::string title) {
			return soundcloud_upload_progress (total, sent, title);
		});
		_reimport.clear ();
		/* one recorder, whatever number of exports this dialog ran */
		_session->Exported.connect_same_thread (_exported_connection, [this] (std::string, std::string path, bool reimport, samplepos_t pos) {
			if (reimport) {
				_reimport[pos].push_back (path);
			}
		});
		if (_handler->do_export ()) {
			throw std::runtime_error (_status->error_message ().empty () ? std::string (_("the export could not start")) : _status->error_message ());
		}
		show_progress ();
	} catch (std::exception& e) {
		_last_error = e.what ();
		ZELT::error << string_compose (_("Export initialization failed: %1"), e.what ()) << endmsg;
		forget_upload_account ();
		notify_errors (true);
	}
}

int
ExportDialog::soundcloud_upload_progress (double total, double sent, std::string const& title)
{
	return _soundcloud_selector ? _soundcloud_selector->do_progress_callback (total, sent, title) : 0;
}

void
ExportDialog::forget_upload_account ()
{
	/* the engine keeps no password beyond the export that used it */
	if (_handler) {
		_handler->soundcloud_password.clear ();
	}
}

void
ExportDialog::show_progress ()
{
	_notebook.set_sensitive (false);
	_cancel_button->set_label (_("Stop Export"));
	_export_button->set_sensitive (false);
	_analyze_button->set_sensitive (false);
	_progress_bar.set_fraction (0);
	_warning_area.hide_all ();
	_progress_area.show_all ();
	_progress_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &ExportDialog::progress_timeout), 100);

	/* the GUI stays alive while the engine exports: this click's handler runs
	 * the main loop until the export is over */
	Gtk::Main::iteration (true);
	while (_status->running ()) {
		if (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		} else {
			std::this_thread::sleep_for (std::chrono::microseconds (10000));
		}
	}
	_status->finish (TRS_UI);
	forget_upload_account ();
	if (!_status->aborted () && _status->errors ()) {
		_last_error = _status->error_message ();
	}
	after_export ();
}

void
ExportDialog::after_export ()
{
	/* the status is read afresh at each step: a step may take a while */
	if (!_status->aborted () && !_reimport.empty ()) {
		/* the earliest position first, each file as a track of its own */
		for (auto const& r : _reimport) {
			Temporal::timepos_t at (r.first);
			_editor.do_import (r.second, Editing::ImportDistinctFiles, Editing::ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName,
			                   VELMOR::SMFTempoIgnore, at);
		}
	}

	if (!_status->aborted () && UIConfiguration::instance ().get_save_export_mixer_screenshot ()) {
		write_mixer_screenshots ();
	}

	const uint32_t dropouts = _session ? _session->export_xruns () : 0;
	if (!_status->aborted () && dropouts != 0) {
		const std::string msg = string_compose (_("There have been %1 dropouts during realtime-export."), dropouts);
		if (WarningNotifier) {
			WarningNotifier (msg);
		} else {
			Gtk::MessageDialog d (*this, msg, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
			/* over the dialog whose export it tells of */
			d.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
			d.run ();
		}
	}

	if (!_status->aborted () && !_status->result_map.empty ()) {
		hide ();
		std::unique_ptr<ExportReport> report (_analysis_only ? new ExportReport (_("Export Report/Analysis"), _status->result_map)
		                                                     : new ExportReport (_session, _status));
		if (ReportRunner) {
			ReportRunner (*report);
		} else {
			report->run ();
		}
	}

	if (_status->aborted ()) {
		notify_errors ();
	} else {
		hide ();
	}
	_notebook.set_sensitive (true);
}

std::vector<std::string>
ExportDialog::mixer_screenshot_paths ()
{
	auto const& timespans = _profile_manager->get_timespans ();
	auto const& filenames = _profile_manager->get_filenames ();
	if (timespans.empty () || filenames.empty ()) {
		throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
	}
	std::vector<std::string> paths;
	for (auto const& fn : filenames) {
		for (auto const& ts : timespans) {
			if (!ts->timespans) {
				continue;
			}
			for (auto const& span : *ts->timespans) {
				fn->filename->set_timespan (span);
				paths.push_back (fn->filename->get_path (VELMOR::ExportFormatSpecPtr ()) + "-mixer.png");
			}
		}
	}
	return paths;
}

void
ExportDialog::write_mixer_screenshots ()
{
	std::vector<std::string> const paths = mixer_screenshot_paths ();
	if (paths.empty ()) {
		return;
	}
	ZELT::info << string_compose (_("Writing Mixer Screenshot: %1."), paths.front ()) << endmsg;
	if (!MixerScreenshot || !MixerScreenshot (paths.front ())) {
		ZELT::warning << string_compose (_("The mixer screenshot could not be written to %1"), paths.front ()) << endmsg;
		return;
	}
	for (size_t i = 1; i < paths.size (); ++i) {
		ZELT::info << string_compose (_("Copying Mixer Screenshot: %1."), paths[i]) << endmsg;
		::g_unlink (paths[i].c_str ());
		if (!ZELT::hard_link (paths.front (), paths[i])) {
			ZELT::copy_file (paths.front (), paths[i]);
		}
	}
}

bool
ExportDialog::progress_timeout ()
{
	const std::string name = _status->timespan_name;
	const uint32_t cur = _status->timespan, total = _status->total_timespans;
	std::string text;
	float progress = -1;
	auto samples = [this] () {
		const int64_t t = _status->total_samples_current_timespan;
		return t > 0 ? (float) _status->processed_samples_current_timespan / (float) t : 0.f;
	};
	auto cycles = [this] () {
		const uint32_t t = _status->total_postprocessing_cycles;
		return t > 0 ? (float) _status->current_postprocessing_cycle / (float) t : 0.f;
	};
	const int stage = _status->active_job;
	if (_analysis_only) {
		if (stage == ExportStatus::Exporting) {
			text = string_compose (_("Export for Analysis '%3' (timespan %1 of %2)"), cur, total, name);
			progress = samples ();
		} else {
			text = string_compose (_("Analyzing '%3' (timespan %1 of %2)"), cur, total, name);
			progress = cycles ();
		}
	} else {
		switch (stage) {
		case ExportStatus::Exporting:
			text = string_compose (_("Exporting '%3' (timespan %1 of %2)"), cur, total, name);
			progress = samples ();
			break;
		case ExportStatus::Normalizing:
			text = string_compose (_("Normalizing '%3' (timespan %1 of %2)"), cur, total, name);
			progress = cycles ();
			break;
		case ExportStatus::Encoding:
			text = string_compose (_("Encoding '%3' (timespan %1 of %2)"), cur, total, name);
			progress = cycles ();
			break;
		case ExportStatus::Tagging:
			text = string_compose (_("Tagging '%3' (timespan %1 of %2)"), cur, total, name);
			break;
		case ExportStatus::Uploading:
			text = string_compose (_("Uploading '%3' (timespan %1 of %2)"), cur, total, name);
			break;
		case ExportStatus::Command:
			text = string_compose (_("Running Post Export Command for '%1'"), name);
			break;
		default:
			break;
		}
	}
	_progress_bar.set_text (text);
	if (progress < _previous_progress) {
		_progress_bar.hide ();
		_progress_bar.show ();
	}
	_previous_progress = progress;
	if (progress >= 0) {
		_progress_bar.set_fraction (std::min (1.f, progress));
	} else {
		_progress_bar.set_pulse_step (0.1);
		_progress_bar.pulse ();
	}
	return true;
}

void
ExportDialog::notify_errors (bool force)
{
	if (!force && !(_status && _status->errors ())) {
		return;
	}
	const std::string msg = _("Export has been aborted due to an error!\nSee the Log for details.");
	/* the reason itself, not only in the log */
	std::string why = _last_error;
	if (why.empty () && _status) {
		why = _status->error_message ();
	}
	if (ErrorNotifier) {
		ErrorNotifier (why.empty () ? msg : msg + "\n\n" + why);
		return;
	}
	Gtk::MessageDialog d (*this, msg, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	/* over the dialog whose export it tells of */
	d.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	if (!why.empty ()) {
		d.set_secondary_text (why);
	}
	d.run ();
}

/* ---- the kinds */

ExportRangeDialog::ExportRangeDialog (PublicEditor& e, std::string const& range_id)
	: ExportDialog (e, _("Export Range"), ExportProfileManager::RangeExport)
	, _range_id (range_id)
{
}

void
ExportRangeDialog::init_components ()
{
	_preset_selector.reset (new ExportPresetSelector (false));
	_timespan_selector.reset (new ExportTimespanSelectorSingle (_session, _profile_manager, _range_id));
	_channel_selector.reset (new PortExportChannelSelector (_session, _profile_manager));
	_soundcloud_selector.reset (new SoundcloudExportSelector ());
	_file_notebook.reset (new ExportFileNotebook ());
}

ExportSelectionDialog::ExportSelectionDialog (PublicEditor& e)
	: ExportDialog (e, _("Export Selection"), ExportProfileManager::SelectionExport)
{
}

void
ExportSelectionDialog::init_components ()
{
	_preset_selector.reset (new ExportPresetSelector (false));
	_timespan_selector.reset (new ExportTimespanSelectorSingle (_session, _profile_manager, "selection"));
	_channel_selector.reset (new PortExportChannelSelector (_session, _profile_manager));
	_soundcloud_selector.reset (new SoundcloudExportSelector ());
	_file_notebook.reset (new ExportFileNotebook ());
}

ExportRegionDialog::ExportRegionDialog (PublicEditor& e, AudioRegion const& r, AudioTrack& t)
	: ExportDialog (e, _("Export Region"), ExportProfileManager::RegionExport)
	, _region (r)
	, _track (t)
{
}

void
ExportRegionDialog::init_components ()
{
	const samplepos_t start = _region.position ().samples ();
	const samplepos_t end = start + _region.length ().samples ();
	const std::string id = _profile_manager->set_single_range (start, end, _region.name ());
	_preset_selector.reset (new ExportPresetSelector (false));
	_timespan_selector.reset (new ExportTimespanSelectorSingle (_session, _profile_manager, id));
	_channel_selector.reset (new RegionExportChannelSelector (_session, _profile_manager, _region, _track));
	_soundcloud_selector.reset (new SoundcloudExportSelector ());
	_file_notebook.reset (new ExportFileNotebook ());
}

void
ExportRegionDialog::init_gui ()
{
	ExportDialog::init_gui ();
	_notebook.set_tab_label_text (*_notebook.get_nth_page (2), _("Source"));
}

StemExportDialog::StemExportDialog (PublicEditor& e)
	: ExportDialog (e, _("Stem Export"), ExportProfileManager::StemExport)
{
}

void
StemExportDialog::init_components ()
{
	_preset_selector.reset (new ExportPresetSelector (false));
	_timespan_selector.reset (new ExportTimespanSelectorMultiple (_session, _profile_manager));
	_channel_selector.reset (new TrackExportChannelSelector (_session, _profile_manager));
	_soundcloud_selector.reset (new SoundcloudExportSelector ());
	_file_notebook.reset (new ExportFileNotebook ());
}
