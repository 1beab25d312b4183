#include <algorithm>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>

#include "temporal/timecode.h"

#include "velmor/config/session_configuration.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_timespan.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "export/export_timespan_selector.h"
#include "transport/audio_clock.h"

using namespace VELMOR;

ExportTimespanSelector::ExportTimespanSelector (Session* s, ManagerPtr m)
	: realtime_button (_("Realtime Export"))
	, _manager (m)
	, _realtime_allowed (true)
	, _ignore (false)
{
	set_session (s);
	range_list = Gtk::ListStore::create (range_cols);
	_range_view.set_model (range_list);
	const int c = _range_view.append_column_editable ("", range_cols.selected);
	if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (_range_view.get_column_cell_renderer (c - 1))) {
		t->signal_toggled ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::row_toggled));
	}
	_range_view.append_column (_("Range"), range_cols.name);
	_range_view.append_column (_("Start"), range_cols.start);
	_range_view.append_column (_("Length"), range_cols.length);
	_range_scroller.add (_range_view);
	_range_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_range_scroller.set_size_request (-1, 130);

	Gtk::HBox* top = Gtk::manage (new Gtk::HBox (false, 6));
	top->pack_start (*Gtk::manage (new Gtk::Label (_("Time format:"))), false, false);
	for (char const* n : { _("Timecode"), _("BBT"), _("Minutes:Seconds"), _("Samples") }) {
		_time_format_combo.append_text (n);
	}
	top->pack_start (_time_format_combo, false, false);
	top->pack_end (realtime_button, false, false);
	pack_start (*top, false, false, 6);
	pack_start (_range_scroller, true, true);

	_time_format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::time_format_changed));
	realtime_button.signal_toggled ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::realtime_toggled));
}

ExportTimespanSelector::~ExportTimespanSelector ()
{
}

std::string
ExportTimespanSelector::time_text (samplepos_t s) const
{
	if (!_session || !_state) {
		return std::string ();
	}
	char buf[64];
	switch (_state->time_format) {
	case ExportProfileManager::Timecode: {
		Timecode::Time tc;
		_session->timecode_time (s, tc);
		return Timecode::timecode_format_time (tc);
	}
	case ExportProfileManager::MinSec:
		AudioClock::print_minsec (s, buf, sizeof (buf), (float) _session->sample_rate ());
		return buf;
	case ExportProfileManager::BBT: {
		Temporal::BBT_Argument b = Temporal::TempoMap::use ()->bbt_at (Temporal::timepos_t (s));
		snprintf (buf, sizeof (buf), "%03d|%02d|%04d", b.bars, b.beats, b.ticks);
		return buf;
	}
	case ExportProfileManager::Samples:
	default:
		snprintf (buf, sizeof (buf), "%lld", (long long) s);
		return buf;
	}
}

void
ExportTimespanSelector::add_range_row (Location* l, bool selected)
{
	Gtk::TreeModel::Row row = *range_list->append ();
	row[range_cols.selected] = selected;
	row[range_cols.name] = l->name ();
	row[range_cols.start] = time_text (l->start_sample ());
	row[range_cols.length] = time_text (l->end_sample () - l->start_sample ());
	row[range_cols.location] = l;
}

void
ExportTimespanSelector::sync_with_manager ()
{
	_state = _manager->get_timespans ().front ();
	_ignore = true;
	_time_format_combo.set_active ((int) _state->time_format);
	bool rt = false;
	for (auto const& t : *_state->timespans) {
		rt = rt || t->realtime ();
	}
	realtime_button.set_active (rt && _realtime_allowed);
	range_list->clear ();
	fill_range_list ();
	_ignore = false;
}

void
ExportTimespanSelector::allow_realtime_export (bool yn)
{
	_realtime_allowed = yn;
	realtime_button.set_sensitive (yn);
	if (!yn && realtime_button.get_active ()) {
		realtime_button.set_active (false);
	}
}

void
ExportTimespanSelector::update_timespans ()
{
	if (_ignore || !_state || !_session) {
		return;
	}
	_state->timespans->clear ();
	const bool rt = realtime_button.get_active () && _realtime_allowed;
	for (auto const& row : range_list->children ()) {
		if (!row[range_cols.selected]) {
			continue;
		}
		Location* l = row[range_cols.location];
		ExportTimespanPtr ts = _session->get_export_handler ().element_factory ().add_timespan ();
		ts->set_range (l->start_sample (), l->end_sample ());
		ts->set_name (l->name ());
		ts->set_range_id (_manager->range_id (l));
		ts->set_realtime (rt);
		_state->timespans->push_back (ts);
	}
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::select_range (Location const* l, bool yn)
{
	for (auto const& row : range_list->children ()) {
		if ((Location*) row[range_cols.location] == l) {
			row[range_cols.selected] = yn;
		}
	}
	update_timespans ();
}

void
ExportTimespanSelector::row_toggled (Glib::ustring const&)
{
	/* the editable column has already flipped the value */
	update_timespans ();
}

void
ExportTimespanSelector::time_format_changed ()
{
	if (_ignore || !_state) {
		return;
	}
	_state->time_format = (ExportProfileManager::TimeFormat) std::max (0, _time_format_combo.get_active_row_number ());
	for (auto const& row : range_list->children ()) {
		Location* l = row[range_cols.location];
		row[range_cols.start] = time_text (l->start_sample ());
		row[range_cols.length] = time_text (l->end_sample () - l->start_sample ());
	}
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::realtime_toggled ()
{
	if (_session && !_ignore) {
		_session->config.set_realtime_export (realtime_button.get_active ());
	}
	update_timespans ();
}

/* ---- one range */

ExportTimespanSelectorSingle::ExportTimespanSelectorSingle (Session* s, ManagerPtr m, std::string const& range_id)
	: ExportTimespanSelector (s, m)
	, _range_id (range_id)
{
	_range_view.get_column (0)->set_visible (false);
}

void
ExportTimespanSelectorSingle::fill_range_list ()
{
	for (Location* l : *_state->ranges) {
		if (_manager->range_id (l) == _range_id) {
			add_range_row (l, true);
			break;
		}
	}
	/* the state holds exactly this range */
	_ignore = false;
	update_timespans ();
	_ignore = true;
}

/* ---- many ranges */

ExportTimespanSelectorMultiple::ExportTimespanSelectorMultiple (Session* s, ManagerPtr m)
	: ExportTimespanSelector (s, m)
{
}

void
ExportTimespanSelectorMultiple::fill_range_list ()
{
	for (Location* l : *_state->ranges) {
		const std::string id = _manager->range_id (l);
		bool selected = false;
		for (auto const& t : *_state->timespans) {
			selected = selected || t->range_id () == id;
		}
		add_range_row (l, selected);
	}
}
