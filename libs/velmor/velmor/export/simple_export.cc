/*
 * Runs a whole export in one blocking call, on top of the session's export handler and a profile
 * manager of its own. set_session() comes first, since it makes the manager and resets range, name
 * and folder to the session's; the setters and set_preset() follow, then run_export(). That call
 * hands the settings to the manager, or for an immersive file straight to the handler, starts the
 * handler and polls the shared status until the export is over. exported_files() then tells what
 * the last run wrote.
 */
#include "velmor/export/simple_export.h"

#include <chrono>
#include <thread>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/export/export_handler.h"
#include "velmor/session/location.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/util/velmor.h"

using namespace VELMOR;

SimpleExport::SimpleExport ()
	: _handler (0)
	, _start (0)
	, _end (0)
{
}

SimpleExport::~SimpleExport ()
{
	/* the manager keeps its settings in the session, which must still be there */
	_manager.reset ();
}

// The old manager goes before the base class switches sessions, because it still needs the old
// one. Values set earlier with set_range(), set_name() or set_folder() are lost here.
void
SimpleExport::set_session (Session* s)
{
	_manager.reset ();
	_status.reset ();
	_handler = 0;
	_exported.clear ();
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	_handler = &s->get_export_handler ();
	_status = s->get_export_status ();
	/* its own settings: a quick export must not change what the export dialogs show */
	_manager.reset (new ExportProfileManager (*s, ExportProfileManager::RangeExport, "SimpleExportProfile"));
	_manager->load_profile ();
	_folder = s->session_directory ().export_path ();
	_name = s->name ();
	// Without a session range both stay 0, which run_export() refuses as empty until set_range()
	// is called.
	_start = _end = 0;
	if (Location* l = s->locations () ? s->locations ()->session_range_location () : 0) {
		_start = l->start_sample ();
		_end = l->end_sample ();
	}
}

// Lets go of what belongs to the session while it still exists. The list of exported files is
// kept.
void
SimpleExport::session_going_away ()
{
	_manager.reset ();
	_status.reset ();
	_handler = 0;
	SessionHandlePtr::session_going_away ();
}

bool
SimpleExport::check_outputs () const
{
	if (!_session) {
		return false;
	}
	std::shared_ptr<Route> master = _session->master_out ();
	return master && master->n_outputs ().n_audio () > 0;
}

void
SimpleExport::set_range (samplepos_t start, samplepos_t end)
{
	_start = start;
	_end = end;
}

void
SimpleExport::set_name (std::string const& n)
{
	_name = n;
}

void
SimpleExport::set_folder (std::string const& f)
{
	_folder = f;
}

std::string
SimpleExport::folder () const
{
	return _folder;
}

bool
SimpleExport::set_preset (std::string const& id)
{
	if (!_manager) {
		return false;
	}
	ExportPresetPtr p = _manager->preset_by_id (id);
	return p && _manager->load_preset (p);
}

std::string
SimpleExport::preset_uuid () const
{
	if (!_manager || !_manager->current_preset ()) {
		return std::string ();
	}
	return _manager->current_preset ()->id ();
}

std::list<std::string>
SimpleExport::exported_files () const
{
	return _exported;
}

// Checks first, then sets up, then runs. The list of files is emptied at the start, so after an
// early failure exported_files() is empty and not that of the run before.
bool
SimpleExport::run_export ()
{
	_exported.clear ();
	if (!_session || !_manager || !_handler) {
		return false;
	}
	/* an immersive export: the path of its file is on the first time span, for
	 * this run alone (a later run of the same manager writes the preset's files) */
	struct ForThisRun {
		std::vector<ExportTimespanPtr> spans;
		// Runs on each way out, exceptions and early returns included, so the path cannot leak
		// into a later run.
		~ForThisRun ()
		{
			for (auto const& ts : spans) {
				ts->set_adm_path (std::string ());
			}
		}
	} for_this_run;
	std::string adm;
	try {
		ExportProfileManager::TimespanStateList const& tss = _manager->get_timespans ();
		if (!tss.empty () && !tss.front ()->timespans->empty ()) {
			// Has to be read now: the span carrying the path is replaced further down, and the new
			// one gets it by set_adm_path().
			adm = tss.front ()->timespans->front ()->adm_path ();
			for_this_run.spans.push_back (tss.front ()->timespans->front ());
		}
	} catch (std::exception const&) {
	}
	// An immersive export writes no preset formats and so does without a preset.
	if (adm.empty () && !_manager->current_preset ()) {
		ZELT::error << "Export: no export preset has been chosen" << ZELT::endmsg;
		return false;
	}
	if (!check_outputs ()) {
		ZELT::error << "Export: the session has no master bus" << ZELT::endmsg;
		return false;
	}
	if (_start >= _end) {
		ZELT::error << "Export: the range to export is empty" << ZELT::endmsg;
		return false;
	}
	const std::string name = _name.empty () ? _session->name () : _name;

	try {
		/* the range: one time span */
		const std::string id = _manager->set_single_range (_start, _end, name);
		ExportProfileManager::TimespanStatePtr ts_state = _manager->get_timespans ().front ();
		ExportTimespanPtr ts = _handler->element_factory ().add_timespan ();
		ts->set_range (_start, _end);
		ts->set_name (name);
		ts->set_range_id (id);
		ts->set_adm_path (adm);
		for_this_run.spans.push_back (ts);
		ts_state->timespans->clear ();
		ts_state->timespans->push_back (ts);

		if (!adm.empty ()) {
			/* the surround master's file alone: the preset's formats are not written */
			if (!_session->surround_master ()) {
				ZELT::error << "Export: the session has no surround master" << ZELT::endmsg;
				return false;
			}
			_handler->reset ();
			_handler->add_surround_export (ts);
		} else {
			/* the session's mix */
			_manager->clear_channel_configs ();
			ExportChannelConfigPtr cc = _manager->add_channel_config ()->config;
			std::list<ExportChannelPtr> chans;
			PortExportChannel::create_from_outputs (chans, _session->master_out ());
			for (auto const& c : chans) {
				cc->register_channel (c);
			}

			/* the files: "<name>.<ext>" (with the format's name when the preset has several) */
			const bool several = _manager->get_formats ().size () > 1;
			for (auto const& fs : _manager->get_filenames ()) {
				ExportFilenamePtr fn = fs->filename;
				fn->set_folder (_folder);
				fn->set_label (name);
				fn->include_label = true;
				fn->include_session = false;
				fn->include_revision = false;
				fn->include_timespan = false;
				fn->include_channel_config = false;
				fn->include_channel = false;
				fn->include_date = false;
				fn->include_time = false;
				fn->include_format_name = several;
			}

			// Comes last, once span, channels and file names are all in place.
			_manager->prepare_for_export ();
		}
	} catch (std::exception const& e) {
		ZELT::error << ZELT::string_compose ("Export initialization failed: %1", e.what ()) << ZELT::endmsg;
		return false;
	}

	if (_handler->do_export () != 0) {
		ZELT::error << ZELT::string_compose ("Export could not start: %1", _status->error_message ()) << ZELT::endmsg;
		return false;
	}
	// Waits by polling every 5 ms; GUIIdle gives the interface a chance to work, as this call
	// blocks its caller.
	while (_status->running ()) {
		GUIIdle ();
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	// The status stops running from within the export thread, which may still have work to end, so
	// the list of files is fetched only after this wait.
	_handler->wait_until_finished ();
	_exported = _handler->exported_files ();
	// An aborted or faulty run returns false, yet _exported keeps whatever files the handler
	// listed.
	return !_status->aborted () && !_status->errors () && !_exported.empty ();
}
