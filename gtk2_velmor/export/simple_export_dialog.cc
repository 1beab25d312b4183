/*
 * Exports one chosen range in a single step and shows how far it has got. set_session fills the
 * range list and restores the stored choices, or stops with an error text when a check fails;
 * check_manager then decides whether Export is enabled. start_export hands the chosen row to the
 * SimpleExport base and stays in run_export until the export is over, while a 100 ms timer reads
 * the shared ExportStatus for the bar. Cancel and the window's close button look at that same
 * status: they abort a running export and otherwise let the dialog end.
 */
#include "export/simple_export_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/openuri.h"
#include "zelt/xml.h"

#include "velmor/export/export_profile_manager.h"
#include "velmor/export/export_status.h"
#include "velmor/mixer/io.h"
#include "velmor/export/export_handler.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_return.h"
#include "temporal/timecode.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "editing/editor/public_editor.h"

using namespace VELMOR;
using ZELT::string_compose;

SimpleExportDialog::SimpleExportDialog (PublicEditor& editor, bool surround)
	: VelmorDialog (surround ? _("Surround Master Export") : _("Quick Audio Export"), true, false)
	, _editor (editor)
	, _preset_selector (true)
	, _cancel_button (0)
	, _export_button (0)
	, _surround (surround)
{
	/* the preset list alone, without the selector's own label */
	_preset_selector.remove (_preset_selector.combo ());

	_range_list = Gtk::ListStore::create (_range_cols);
	_range_combo.set_model (_range_list);
	_range_combo.pack_start (_range_cols.label);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1));
	t->set_spacings (4);
	auto label = [] (std::string const& text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	const Gtk::AttachOptions fill_expand = Gtk::FILL | Gtk::EXPAND;
	t->attach (*label (_("Format preset:")), 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	if (surround) {
		Gtk::Label* adm = Gtk::manage (new Gtk::Label (_("ADM BWF")));
		t->attach (*adm, 1, 2, 0, 1, Gtk::EXPAND, Gtk::SHRINK);
	} else {
		t->attach (_preset_selector.combo (), 1, 2, 0, 1, fill_expand, Gtk::SHRINK);
	}
	t->attach (*label (_("Export range:")), 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	t->attach (_range_combo, 1, 2, 1, 2, fill_expand, Gtk::SHRINK);
	t->attach (*label (_("After export:")), 0, 1, 2, 3, Gtk::FILL, Gtk::SHRINK);
	t->attach (_post_export_combo, 1, 2, 2, 3, fill_expand, Gtk::SHRINK);
	t->attach (_error_label, 0, 2, 3, 4, fill_expand, Gtk::SHRINK);
	t->attach (_progress_bar, 0, 2, 4, 5, fill_expand, Gtk::SHRINK);

	// The order of these two rows matters: start_export opens the folder when row 0 is active, and
	// get_state stores the row number, so a row put in front would change the meaning of saved
	// choices.
	_post_export_combo.append_text (_("Open the folder where files are exported"));
	_post_export_combo.append_text (_("Do nothing"));
	_post_export_combo.set_active (0);

	get_vbox ()->pack_start (*t, false, false);

	/* Plain buttons, not response buttons: a response would hide the dialog
	 * and end its run before the export starts, so the export would run
	 * unseen and could not be aborted. Cancel answers only when no export
	 * is running; while one runs it aborts it. */
	_cancel_button = Gtk::manage (new Gtk::Button (Gtk::Stock::CANCEL));
	_export_button = Gtk::manage (new Gtk::Button (_("_Export"), true));
	get_action_area ()->pack_end (*_cancel_button, false, true);
	get_action_area ()->pack_end (*_export_button, false, true);
	_cancel_button->show ();
	_export_button->show ();
	_cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &SimpleExportDialog::close_dialog));
	_export_button->signal_clicked ().connect (sigc::mem_fun (*this, &SimpleExportDialog::start_export));
	/* closing the window while an export runs aborts it and keeps the dialog */
	signal_delete_event ().connect (sigc::mem_fun (*this, &SimpleExportDialog::delete_while_exporting), false);

	// These two must be excluded before show_all below, or an empty bar and an empty error line
	// would appear at once. start_export shows the bar and set_error the text when there is
	// something to show.
	_progress_bar.set_no_show_all (true);
	_error_label.set_no_show_all (true);
	_export_button->set_sensitive (false);
	_range_combo.set_sensitive (false);
	t->show_all ();
}

SimpleExportDialog::~SimpleExportDialog ()
{
	_progress_connection.disconnect ();
	_preset_connection.disconnect ();
}

void
SimpleExportDialog::append_range (std::string const& label, std::string const& name, samplepos_t start, samplepos_t end)
{
	Gtk::TreeModel::Row r = *_range_list->append ();
	r[_range_cols.label] = label;
	r[_range_cols.name] = name;
	r[_range_cols.start] = start;
	r[_range_cols.end] = end;
}

std::vector<SimpleExportDialog::Range>
SimpleExportDialog::ranges () const
{
	std::vector<Range> out;
	for (Gtk::TreeModel::Row const& r : _range_list->children ()) {
		out.push_back ({ r[_range_cols.label], r[_range_cols.name], r[_range_cols.start], r[_range_cols.end] });
	}
	return out;
}

// Can be called again with another session or with null. The old rows and the old preset
// connection go first, so ranges are not listed twice and a preset change does not call
// check_manager twice. Each failed check below returns through set_error with Export disabled;
// only a pass through all of them reaches the end, where Export may be enabled.
void
SimpleExportDialog::set_session (Session* s)
{
	SimpleExport::set_session (s);
	VelmorDialog::set_session (s);
	_range_list->clear ();
	_preset_connection.disconnect ();

	if (!s) {
		_export_button->set_sensitive (false);
		_range_combo.set_sensitive (false);
		return;
	}

	if (XMLNode* node = s->extra_xml (X_("QuickExport"))) {
		set_state (*node);
	} else if (std::shared_ptr<ExportProfileManager> m = get_manager ()) {
		/* the first quick export of the session: the program's own 24-bit
		 * WAV preset when it is there, else the first one listed */
		if (!m->current_preset () && !m->get_presets ().empty () && !set_preset (X_("3f0c27a4-6a52-4d38-9b61-0a1d2c7e5b01"))) {
			set_preset (m->get_presets ().front ()->id ());
		}
	}
	_preset_selector.set_manager (get_manager ());

	if (!check_outputs ()) {
		set_error ("Error: Session has no master bus");
		return;
	}
	if (_surround) {
		std::shared_ptr<Route> sm = s->surround_master ();
		if (!sm || !s->zephal_export_barrier ()) {
			set_error ("Error: Session has no exportable surround master.");
			return;
		}
		std::shared_ptr<SurroundReturn> ret = sm->surround_return ();
		if (ret && ret->adm_channel_count () > 128) {
			set_error ("Error: ADM BWF files cannot contain more than 128 channels.");
			return;
		}
	}

	PublicEditor::TimeRanges const& ts = _editor.time_selection ();
	if (!ts.empty ()) {
		// Several selected ranges become one that spans them all: 100 to 200 and 500 to 600 give
		// 100 to 600, with the gap between them exported too.
		samplepos_t start = ts.front ().first;
		samplepos_t end = ts.front ().second;
		for (auto const& r : ts) {
			start = std::min (start, r.first);
			end = std::max (end, r.second);
		}
		append_range (_("Using time selection"), string_compose (_("%1 (selection)"), s->name ()), start, end);
	}

	Locations* locs = s->locations ();
	if (Location* sr = locs ? locs->session_range_location () : 0) {
		append_range (_("Session start to session end"), s->name (), sr->start_sample (), sr->end_sample ());
	}

	if (locs) {
		std::vector<Location*> ranges;
		for (Location* l : locs->list ()) {
			if (l->is_range_marker () && !l->is_session_range () && !l->name ().empty ()) {
				ranges.push_back (l);
			}
		}
		std::stable_sort (ranges.begin (), ranges.end (), [] (Location* a, Location* b) { return a->start_sample () < b->start_sample (); });
		for (Location* l : ranges) {
			// The row shows the marker's name alone, while the file name carries the session too:
			// marker "Verse" in session "Song" gives "Song - Verse".
			append_range (l->name (), string_compose (_("%1 - %2"), s->name (), l->name ()), l->start_sample (), l->end_sample ());
		}
	}

	if (_range_list->children ().empty ()) {
		set_error ("Error: No valid range to export. Select a range or create session start/end markers");
		return;
	}
	// Row 0 is the time selection if there is one, else the session range, else the earliest
	// marker, because the rows were appended in that order.
	_range_combo.set_active (0);
	_range_combo.set_sensitive (true);
	/* the stored preset may not have loaded fully */
	check_manager ();
	// Connected last, and only when no check failed. After an error no preset change reaches
	// check_manager, so picking another preset cannot enable Export again.
	_preset_connection = _preset_selector.CriticalSelectionChanged.connect (sigc::mem_fun (*this, &SimpleExportDialog::check_manager));
}

void
SimpleExportDialog::check_manager ()
{
	std::shared_ptr<ExportProfileManager> m = get_manager ();
	if (_surround) {
		/* the file is ADM BWF whatever preset there is; none can be picked here */
		_export_button->set_sensitive (m != nullptr);
		return;
	}
	bool ok = m && m->current_preset ();
	if (ok) {
		// One entry without a loaded format is enough to keep Export disabled, so a preset is
		// exported whole or not at all.
		for (auto const& f : m->get_formats ()) {
			if (!f->format) {
				ok = false;
				break;
			}
		}
	}
	_export_button->set_sensitive (ok);
}

void
SimpleExportDialog::set_error (std::string const& text)
{
	_export_button->set_sensitive (false);
	_range_combo.set_sensitive (false);
	_error_label.set_text (text);
	_error_label.show ();
}

XMLNode*
SimpleExportDialog::get_state () const
{
	XMLNode* node = new XMLNode (X_("QuickExport"));
	node->set_property (X_("PresetUUID"), preset_uuid ());
	node->set_property (X_("PostExport"), const_cast<Gtk::ComboBoxText&> (_post_export_combo).get_active_row_number ());
	return node;
}

void
SimpleExportDialog::set_state (XMLNode const& node)
{
	std::string uuid;
	if (node.get_property (X_("PresetUUID"), uuid)) {
		set_preset (uuid);
	}
	int32_t post = 0;
	if (node.get_property (X_("PostExport"), post)) {
		_post_export_combo.set_active (post);
	}
}

// Runs the whole export from one click and returns only when it is over. The range and name go
// into the SimpleExport base first, then come the surround checks, the saved state and the
// progress timer, and last run_export. After the run the dialog is hidden in all three outcomes:
// done, aborted by the user, failed.
void
SimpleExportDialog::start_export ()
{
	Session* s = SimpleExport::session ();
	Gtk::TreeModel::iterator it = _range_combo.get_active ();
	if (!s || !it) {
		return;
	}
	if (_surround && (!s->surround_master () || !s->zephal_export_barrier ())) {
		/* nothing here writes an ADM file without the renderer */
		return;
	}
	const std::string name = (*it)[_range_cols.name];
	const samplepos_t start = (*it)[_range_cols.start];
	const samplepos_t end = (*it)[_range_cols.end];
	SimpleExport::set_range (start, end);
	SimpleExport::set_name (name);

	if (_surround && !prepare_surround_export (name, end)) {
		return;
	}

	// Saved before the run, so the preset and the choice after the export are kept even if the
	// export fails or is aborted. A refused surround export has returned above and saves nothing.
	s->add_extra_xml (*get_state ());

	// The buttons change before run_export: Export is disabled so that a second export cannot be
	// started inside the first, and this one stays live as the way to abort.
	_cancel_button->set_label (_("_Abort"));
	_cancel_button->set_use_underline (true);
	_export_button->set_sensitive (false);
	_progress_bar.set_fraction (0);
	_progress_bar.show ();
	// The timer must be connected before run_export, which returns only at the end.
	// progress_timeout never ends it by itself, so it is cut right after the run.
	_progress_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &SimpleExportDialog::progress_timeout), 100);

	const bool ok = run_export ();
	_progress_connection.disconnect ();

	if (ok) {
		hide ();
		if (_post_export_combo.get_active_row_number () == 0) {
			ZELT::open_folder (folder ());
		}
		return;
	}
	std::shared_ptr<ExportStatus> st = get_status ();
	// An abort counts as the user's only when no error is recorded with it; an aborted export that
	// has errors goes on to the message below.
	if (st && st->aborted () && !st->errors ()) {
		/* the user aborted: the run ends as Cancel ends it, with no word */
		hide ();
		response (Gtk::RESPONSE_CANCEL);
		return;
	}
	hide ();
	VelmorMessageDialog m (_("Export has been aborted due to an error!\nSee the Log window for details."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	/* what went wrong, in the words of whatever refused it (a full disk says so) */
	const std::string why = st ? st->error_message () : std::string ();
	if (!why.empty ()) {
		m.set_secondary_text (why);
	}
	m.run ();
}

samplepos_t
SimpleExportDialog::timecode_sample (uint32_t hours, uint32_t minutes, uint32_t seconds) const
{
	Session* s = SimpleExport::session ();
	/* The renderer is told the frame rate alone and stamps the file with
	 * drop-frame timecode at 29.97, whether the session counts its own
	 * timecode with or without dropping: the limits are where the file's
	 * timecode reaches them. */
	const double fps = s->timecode_frames_per_second ();
	// The last argument turns drop-frame on for rates that round to 29.97: 30000/1001 times 100
	// rounds to 2997, while 23.976 gives 2398 and 30 gives 3000. The session is used unchecked
	// here, as start_export has already tested it.
	Timecode::Time tc (false, hours, minutes, seconds, 0, 0, fps, std::lround (fps * 100) == 2997);
	samplepos_t at = 0;
	s->timecode_to_sample (tc, at, false, false);
	return at;
}

bool
SimpleExportDialog::prepare_surround_export (std::string name, samplepos_t end)
{
	Session* s = SimpleExport::session ();
	if (name.empty ()) {
		name = s->name ();
	}
	auto refuse = [this] (std::string const& text) {
		hide ();
		VelmorMessageDialog m (text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		m.run ();
		return false;
	};
	/* the file's timecode runs from 00:00:00:00 to before 24:00:00:00 */
	if (end >= timecode_sample (24, 0, 0)) {
		return refuse (_("Error: ADM BWF files timecode cannot be past 24h."));
	}
	// These four formats have a lower limit than the 24 hours tested above: an end at or after
	// 23:58:35 is refused too. An end at 23:59:00 is thus refused at 29.97 but passes at 25 or 30.
	switch ((int) s->config.get_timecode_format ()) {
	case Timecode::timecode_23976:
	case Timecode::timecode_2997:
	case Timecode::timecode_2997drop:
	case Timecode::timecode_2997000drop:
		if (end >= timecode_sample (23, 58, 35)) {
			return refuse (_("Error: The file to be exported contains an illegal timecode value near the midnight boundary. Try moving the export-range earlier on the product timeline."));
		}
		break;
	default:
		break;
	}
	std::shared_ptr<ExportProfileManager> m = get_manager ();
	ExportProfileManager::TimespanStateList const& tss = m->get_timespans ();
	if (tss.empty ()) {
		return false;
	}
	ExportProfileManager::TimespanStatePtr st = tss.front ();
	if (st->timespans->empty ()) {
		st->timespans->push_back (s->get_export_handler ().element_factory ().add_timespan ());
	}
	/* a name is a file's name, never a way into another folder */
	st->timespans->front ()->set_adm_path (Glib::build_filename (folder (), legalize_for_path (name) + "-adm.wav"));
	return true;
}

void
SimpleExportDialog::close_dialog ()
{
	// While an export runs this only asks it to stop and leaves the dialog open. Once run_export
	// returns, start_export hides the dialog and sends the Cancel response itself.
	std::shared_ptr<ExportStatus> st = get_status ();
	if (st && st->running ()) {
		st->abort (false);
		return;
	}
	response (Gtk::RESPONSE_CANCEL);
}

bool
SimpleExportDialog::delete_while_exporting (GdkEventAny*)
{
	std::shared_ptr<ExportStatus> st = get_status ();
	if (st && st->running ()) {
		st->abort (false);
		return true;
	}
	return false;
}

bool
SimpleExportDialog::progress_timeout ()
{
	std::shared_ptr<ExportStatus> st = get_status ();
	if (!st) {
		return true;
	}
	const uint32_t cur = st->timespan;
	const uint32_t total = st->total_timespans;
	const std::string name = st->timespan_name;
	std::string text;
	// -1 means no measurable progress; it stays so for tagging, for the post-export command and
	// for jobs not named here, and the bar then pulses.
	float fraction = -1;
	auto ratio = [] (double a, double b) { return (float) (a / b); };
	switch ((int) st->active_job) {
	case ExportStatus::Exporting:
		text = string_compose (_("Exporting '%3' (timespan %1 of %2)"), cur, total, name);
		fraction = ratio ((double) st->processed_samples_current_timespan, (double) st->total_samples_current_timespan);
		break;
	case ExportStatus::Normalizing:
		text = string_compose (_("Normalizing '%3' (timespan %1 of %2)"), cur, total, name);
		fraction = ratio (st->current_postprocessing_cycle, st->total_postprocessing_cycles);
		break;
	case ExportStatus::Encoding:
		text = string_compose (_("Encoding '%3' (timespan %1 of %2)"), cur, total, name);
		fraction = ratio (st->current_postprocessing_cycle, st->total_postprocessing_cycles);
		break;
	case ExportStatus::Tagging:
		text = string_compose (_("Tagging '%3' (timespan %1 of %2)"), cur, total, name);
		break;
	case ExportStatus::Command:
		text = string_compose (_("Running Post-Export Command for '%1'"), name);
		break;
	default:
		break;
	}
	_progress_bar.set_text (text);
	// The second test fails only for NaN, which 0 / 0 gives while both counts are zero, so the bar
	// pulses instead. A count over a zero total gives infinity, which min turns into a full bar.
	// 480 of 1920 samples give 0.25.
	if (fraction >= 0 && fraction == fraction) {
		_progress_bar.set_fraction (std::min (1.f, fraction));
	} else {
		_progress_bar.set_pulse_step (0.1);
		_progress_bar.pulse ();
	}
	return true;
}
