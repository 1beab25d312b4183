/*
 * Keeps a table of session ranges in step with the time spans an export will use.
 * sync_with_manager fetches the state and the subclass fills rows from its ranges. After that,
 * data runs the other way: a handler changes rows, update_timespans empties the state's list and
 * rebuilds it from them, and several handlers then emit CriticalSelectionChanged. The realtime
 * choice lives in the rows, the session option and the toggle, which toggle_realtime and
 * reconcile_realtime_toggle bring together. The state pointer is empty until the first sync. Texts
 * are derived from sample positions in the state's time format.
 */
#include <algorithm>
#include <ctime>
#include <sstream>

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include "temporal/tempo.h"
#include "temporal/timecode.h"

#include "velmor/config/session_configuration.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_timespan.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "export/export_timespan_selector.h"

using namespace VELMOR;

ExportTimespanSelector::ExportTimespanSelector (Session* s, ManagerPtr m, bool multi)
	: Gtk::VBox (false, 0)
	, realtime_toggle (_("Realtime Export"))
	, realtime_button (realtime_toggle)
	, profile_manager (m)
	, _realtime_allowed (false)
	, options_row (false, 0)
	, format_label (_("Show Times as:"), Gtk::ALIGN_LEFT)
	, _in_toggle (false)
{
	SessionHandlePtr::set_session (s);

	options_row.pack_start (format_label, false, false, 0);
	options_row.pack_start (format_combo, false, false, 6);
	if (multi) {
		Gtk::Button* all = Gtk::manage (new Gtk::Button (_("Select All")));
		Gtk::Button* none = Gtk::manage (new Gtk::Button (_("Deselect All")));
		options_row.pack_start (*all, false, false, 6);
		options_row.pack_start (*none, false, false, 6);
		all->signal_clicked ().connect ([this] () { set_selection_state_of_all_timespans (true); });
		none->signal_clicked ().connect ([this] () { set_selection_state_of_all_timespans (false); });
	}
	options_row.pack_start (realtime_toggle, false, false, 6);
	// The toggle takes the option's value before its signal is connected below. Connected earlier,
	// this call could run toggle_realtime and flip the session option just by opening the page.
	realtime_toggle.set_active (realtime_option ());
	realtime_toggle.set_sensitive (_realtime_allowed);
	realtime_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::toggle_realtime));

	range_scroller.add (range_tree);
	pack_start (options_row, false, false, 0);
	pack_start (range_scroller, true, true, 6);

	format_store = Gtk::ListStore::create (format_columns);
	format_combo.set_model (format_store);
	const std::pair<ExportProfileManager::TimeFormat, char const*> formats[] = {
		{ ExportProfileManager::Timecode, _("Timecode") },
		{ ExportProfileManager::MinSec, _("Minutes:Seconds") },
		{ ExportProfileManager::BBT, _("Bars:Beats") },
	};
	for (auto const& f : formats) {
		Gtk::TreeModel::Row row = *format_store->append ();
		row[format_columns.format] = f.first;
		row[format_columns.label] = f.second;
	}
	{
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		r->property_editable () = false;
		format_combo.pack_start (*r, true);
		format_combo.add_attribute (r->property_text (), format_columns.label);
	}
	format_combo.set_active (0);
	format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::change_time_format));

	range_list = Gtk::ListStore::create (range_cols);
	// Rows start out in timeline order with the session range on top. Clicking a column header
	// replaces this order with that column's own sort key.
	range_list->set_sort_func (range_cols.location, sigc::mem_fun (*this, &ExportTimespanSelector::location_sorter));
	range_list->set_sort_column (range_cols.location, Gtk::SORT_ASCENDING);
	range_tree.set_model (range_list);
	range_tree.set_headers_visible (true);
}

ExportTimespanSelector::~ExportTimespanSelector ()
{
}

bool
ExportTimespanSelector::realtime_option () const
{
	return _session && _session->config.get_realtime_export ();
}

void
ExportTimespanSelector::sync_with_manager ()
{
	// Only the first time-span state is edited here. The page keeps the pointer, so later edits
	// reach the manager's state without another call to it.
	state = profile_manager->get_timespans ().front ();
	fill_range_list ();
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::allow_realtime_export (bool yn)
{
	// The subclasses set their RT column's visibility after this returns, so an unchanged value
	// still reaches the column.
	if (yn == _realtime_allowed) {
		return;
	}
	_realtime_allowed = yn;
	realtime_toggle.set_sensitive (yn);
	// The spans are rebuilt because each one's realtime flag is the row's value combined with this
	// permission. The rows keep their own values, so a choice made earlier counts again once
	// realtime is allowed.
	update_timespans ();
}

void
ExportTimespanSelector::set_selection_state_of_all_timespans (bool yn)
{
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		row[range_cols.selected] = yn;
	}
	update_timespans ();
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::set_time_format_from_state ()
{
	if (!state) {
		return;
	}
	for (Gtk::TreeModel::iterator it = format_store->children ().begin (); it != format_store->children ().end (); ++it) {
		// Activating a different entry emits the combo's changed signal, so change_time_format
		// runs and writes the same format back. Samples has no entry in the combo: with that
		// format the combo stays where it was, while the texts are still made in samples.
		if ((*it)[format_columns.format] == state->time_format) {
			format_combo.set_active (it);
		}
	}
}

void
ExportTimespanSelector::change_time_format ()
{
	Gtk::TreeModel::iterator it = format_combo.get_active ();
	if (!state || !it) {
		return;
	}
	state->time_format = (*it)[format_columns.format];
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		// Only the text columns are rewritten. Sorting uses the sample columns, so a new format
		// does not move rows.
		Location* l = row[range_cols.location];
		row[range_cols.time_span_text] = construct_label (l);
		row[range_cols.length_text] = construct_length (l);
	}
}

void
ExportTimespanSelector::toggle_realtime ()
{
	// set_active below can emit toggled and call this method again. Without the flag, the nested
	// call would flip the option straight back.
	if (_in_toggle || !_session) {
		return;
	}
	_in_toggle = true;
	/* the option flips, whatever the toggle showed (it may have looked mixed) */
	const bool yn = !realtime_option ();
	_session->config.set_realtime_export (yn);
	realtime_toggle.set_inconsistent (false);
	realtime_toggle.set_active (yn);
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		row[range_cols.realtime] = yn;
	}
	// Cleared before the rebuild, whose reconcile step then finds every row equal to the option
	// and has no need to switch the toggle.
	_in_toggle = false;
	/* what is exported follows at once: an export started now is in the
	 * mode the toggle shows */
	update_timespans ();
}

void
ExportTimespanSelector::reconcile_realtime_toggle ()
{
	if (range_list->children ().empty ()) {
		/* nothing to agree with: the option and the toggle stay as they are */
		return;
	}
	// The rows are counted against the option, not against the toggle's look. With the option on
	// and rows on, off, off, one agrees and two differ, so the toggle shows mixed and the option
	// stays on.
	const bool option = realtime_option ();
	size_t agree = 0, disagree = 0;
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		if ((bool) row[range_cols.realtime] == option) {
			++agree;
		} else {
			++disagree;
		}
	}
	if (agree > 0) {
		realtime_toggle.set_inconsistent (disagree > 0);
		return;
	}
	/* every row says otherwise: the option follows the rows */
	realtime_toggle.set_inconsistent (false);
	// When this changes the toggle, its signal runs toggle_realtime, which flips the option and
	// calls update_timespans, and so this method, once more. With the option on and all rows off,
	// the option goes off, the second pass finds all rows agreeing, and the recursion ends.
	realtime_toggle.set_active (!option);
}

void
ExportTimespanSelector::add_range_to_selection (Location const* loc, bool realtime)
{
	// Needs both a session and a state, as neither is tested here.
	ExportTimespanPtr ts = _session->get_export_handler ().element_factory ().add_timespan ();
	ts->set_range (loc->start_sample (), loc->end_sample ());
	ts->set_name (loc->name ());
	// The id is what set_selection_from_state later uses to find the row belonging to this span.
	ts->set_range_id (profile_manager->range_id (loc));
	ts->set_realtime (realtime);
	state->timespans->push_back (ts);
}

void
ExportTimespanSelector::fill_row (Gtk::TreeModel::Row& row, Location* l, bool selected, bool realtime)
{
	row[range_cols.location] = l;
	row[range_cols.selected] = selected;
	row[range_cols.realtime] = realtime;
	row[range_cols.name] = l->name ();
	row[range_cols.time_span_text] = construct_label (l);
	row[range_cols.length_text] = construct_length (l);
	row[range_cols.length_in_samples] = (int64_t) (l->end_sample () - l->start_sample ());
	row[range_cols.start_in_samples] = (int64_t) l->start_sample ();
	const time_t stamp = (time_t) l->timestamp ();
	row[range_cols.timestamp] = (long) stamp;
	struct tm tm;
	char buf[64] = "";
	// If the time cannot be converted, the buffer keeps its initial empty string and the date cell
	// is blank.
	if (localtime_r (&stamp, &tm)) {
		strftime (buf, sizeof (buf), "%F %H:%M", &tm);
	}
	row[range_cols.date_text] = std::string (buf);
}

void
ExportTimespanSelector::update_range_name (std::string const& path, std::string const& new_name)
{
	Gtk::TreeModel::iterator it = range_list->get_iter (path);
	if (!it) {
		return;
	}
	Location* l = (*it)[range_cols.location];
	// Renames the session's range itself, not just the cell. The spans take their names from the
	// range, so this has to come before update_timespans.
	l->set_name (new_name);
	(*it)[range_cols.name] = new_name;
	update_timespans ();
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::select_range (Location const* l, bool yn)
{
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		// Rows are matched by the range's address, so a range that is not in the table changes no
		// row, yet the spans are still rebuilt and the signal sent.
		if ((Location*) row[range_cols.location] == l) {
			row[range_cols.selected] = yn;
		}
	}
	update_timespans ();
	CriticalSelectionChanged ();
}

void
ExportTimespanSelector::set_row_realtime (Location const* l, bool yn)
{
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		if ((Location*) row[range_cols.location] == l) {
			row[range_cols.realtime] = yn;
		}
	}
	update_timespans ();
	// Mirrors the check boxes: the RT box of the multiple page goes through update_selection,
	// which emits the signal, while that of the single page only rebuilds the spans.
	if (dynamic_cast<ExportTimespanSelectorMultiple*> (this)) {
		CriticalSelectionChanged ();
	}
}

int
ExportTimespanSelector::location_sorter (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b)
{
	Location* la = (*a)[range_cols.location];
	Location* lb = (*b)[range_cols.location];
	Location* session_range = _session && _session->locations () ? _session->locations ()->session_range_location () : nullptr;
	// The null test matters when there is no session range: a row without a location would
	// otherwise compare equal to the null pointer and be sorted first.
	if (la && la == session_range) {
		return -1;
	}
	if (lb && lb == session_range) {
		return 1;
	}
	if (!la || !lb) {
		return 0;
	}
	// The difference is reduced to its sign because it is 64 bits wide. Returned as an int, a
	// distance of 4294967296 samples would typically become 0 and the two ranges would count as
	// equal.
	const samplepos_t d = la->start_sample () - lb->start_sample ();
	return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

void
ExportTimespanSelector::append_text_columns ()
{
	{
		// append_column_editable returns the number of columns after the addition, so the new
		// column's index is one less.
		const int n = range_tree.append_column_editable (_("Range"), range_cols.name);
		Gtk::TreeViewColumn* c = range_tree.get_column (n - 1);
		c->set_sort_column (range_cols.name);
		if (Gtk::CellRendererText* r = dynamic_cast<Gtk::CellRendererText*> (range_tree.get_column_cell_renderer (n - 1))) {
			r->signal_edited ().connect ([this] (Glib::ustring const& path, Glib::ustring const& text) { update_range_name (path, text); });
		}
	}
	{
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (_("Time Span"), *r));
		// The cell reads its text as Pango markup, so whatever construct_label returns, including
		// the translated separator, has to be valid markup.
		c->add_attribute (r->property_markup (), range_cols.time_span_text);
		// Sorts by sample position because the text would mislead: as strings, bar 1000 comes
		// before bar 999.
		c->set_sort_column (range_cols.start_in_samples);
		range_tree.append_column (*c);
	}
	{
		const int n = range_tree.append_column (_("Length"), range_cols.length_text);
		range_tree.get_column (n - 1)->set_sort_column (range_cols.length_in_samples);
	}
	{
		const int n = range_tree.append_column (_("Creation Date"), range_cols.date_text);
		range_tree.get_column (n - 1)->set_sort_column (range_cols.timestamp);
	}
}

/* ---- position texts */

std::string
ExportTimespanSelector::timecode_str (int64_t samples) const
{
	if (!_session) {
		return "Error!";
	}
	Timecode::Time tc;
	_session->timecode_time (samples, tc);
	char buf[64];
	snprintf (buf, sizeof (buf), "%02u:%02u:%02u:%02u", tc.hours, tc.minutes, tc.seconds, tc.frames);
	return buf;
}

std::string
ExportTimespanSelector::bbt_str (int64_t samples) const
{
	if (!_session) {
		return "Error!";
	}
	Temporal::BBT_Argument b = Temporal::TempoMap::use ()->bbt_at (Temporal::timepos_t (samples));
	char buf[64];
	snprintf (buf, sizeof (buf), "%03d|%02d|%04d", b.bars, b.beats, b.ticks);
	return buf;
}

std::string
ExportTimespanSelector::ms_str (int64_t samples) const
{
	if (!_session) {
		return "Error!";
	}
	/* in whole samples: exact at any length; the last half millisecond of a
	 * second rounds up into the next second */
	const int64_t r = std::max<int64_t> (1, _session->sample_rate ());
	// Positions before zero are shown as zero.
	int64_t n = std::max<int64_t> (0, samples);
	// Adding half the rate before dividing rounds to the nearest millisecond. At 48000 Hz, 47975
	// samples give 999 ms and 47976 give 1000 ms, shown as 00:00:01.000. Rounding comes before the
	// split into fields so that a carry reaches seconds, minutes and hours. The product fits 64
	// bits up to about 9.2e15 samples.
	int64_t ms_total = (n * 1000 + r / 2) / r;
	// Each step takes out the whole units and leaves the rest: 3675500 ms is 1 h with 75500 left,
	// 1 min with 15500 left, then 15 s and 500 ms, shown as 01:01:15.500.
	const int64_t h = ms_total / 3600000;
	ms_total -= h * 3600000;
	const int64_t m = ms_total / 60000;
	ms_total -= m * 60000;
	const int64_t s = ms_total / 1000;
	const int64_t ms = ms_total - s * 1000;
	char buf[64];
	snprintf (buf, sizeof (buf), "%02lld:%02lld:%02lld.%03lld", (long long) h, (long long) m, (long long) s, (long long) ms);
	return buf;
}

std::string
ExportTimespanSelector::construct_label (Location const* l) const
{
	const samplepos_t start = l->start_sample ();
	const samplepos_t end = l->end_sample ();
	std::string a, b;
	// Before the first sync there is no state, and timecode is used, which is also the combo's
	// first entry.
	switch (state ? state->time_format : ExportProfileManager::Timecode) {
	case ExportProfileManager::Timecode:
		a = timecode_str (start);
		b = timecode_str (end);
		break;
	case ExportProfileManager::BBT:
		a = bbt_str (start);
		b = bbt_str (end);
		break;
	case ExportProfileManager::MinSec:
		a = ms_str (start);
		b = ms_str (end);
		break;
	case ExportProfileManager::Samples:
		a = std::to_string ((long long) start);
		b = std::to_string ((long long) end);
		break;
	default:
		break;
	}
	return a + _(" to ") + b;
}

std::string
ExportTimespanSelector::construct_length (Location const* l) const
{
	const samplecnt_t n = l->end_sample () - l->start_sample ();
	if (n == 0) {
		return std::string ();
	}
	switch (state ? state->time_format : ExportProfileManager::Timecode) {
	case ExportProfileManager::Timecode: {
		if (!_session) {
			return "Error!";
		}
		Timecode::Time tc;
		// Unlike timecode_str, this text has no zero padding and adds subframes, rate and drop
		// mode: one minute, five seconds and twelve frames at 25 reads 0:1:5:12.0 @25 nondrop.
		_session->timecode_duration (n, tc);
		std::ostringstream o;
		if (tc.negative) {
			o << '-';
		}
		o << tc.hours << ':' << tc.minutes << ':' << tc.seconds << ':' << tc.frames << '.' << tc.subframes << " @" << tc.rate << (tc.drop ? " drop" : " nondrop");
		return o.str ();
	}
	case ExportProfileManager::BBT:
		return bbt_str (n);
	case ExportProfileManager::MinSec:
		return ms_str (n);
	case ExportProfileManager::Samples: {
		std::ostringstream o;
		o << n;
		return o.str ();
	}
	default:
		return std::string ();
	}
}

/* ---- one range */

ExportTimespanSelectorSingle::ExportTimespanSelectorSingle (Session* s, ManagerPtr m, std::string const& id)
	: ExportTimespanSelector (s, m, false)
	, range_id (id)
{
	range_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
	// RT must be the first column added, since allow_realtime_export addresses it as column 0.
	const int n = range_tree.append_column_editable (_("RT"), range_cols.realtime);
	if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (range_tree.get_column_cell_renderer (n - 1))) {
		// The editable column's own handler was connected first and has already stored the new
		// value in the row, so rebuilding from the rows picks it up.
		t->signal_toggled ().connect ([this] (Glib::ustring const&) { update_timespans (); });
	}
	append_text_columns ();
}

void
ExportTimespanSelectorSingle::allow_realtime_export (bool yn)
{
	ExportTimespanSelector::allow_realtime_export (yn);
	range_tree.get_column (0)->set_visible (_realtime_allowed);
}

void
ExportTimespanSelectorSingle::fill_range_list ()
{
	if (!state) {
		return;
	}
	const bool option = realtime_option ();
	range_list->clear ();
	// The spans already in the state are dropped: this page puts in the one range with its id, or
	// none if no range matches.
	state->timespans->clear ();
	for (Location* l : *state->ranges) {
		if (profile_manager->range_id (l) == range_id) {
			Gtk::TreeModel::Row row = *range_list->append ();
			fill_row (row, l, true, option);
			add_range_to_selection (l, false);
			break;
		}
	}
	set_time_format_from_state ();
}

void
ExportTimespanSelectorSingle::update_timespans ()
{
	if (!state || !_session) {
		return;
	}
	state->timespans->clear ();
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		// The selected column is not consulted, as this page's range is always exported.
		// Permission masks only the span's flag and leaves the row's value alone.
		add_range_to_selection (row[range_cols.location], (bool) row[range_cols.realtime] && _realtime_allowed);
	}
	// Comes last because it can lead back into this method, which clears the list. Inside the loop
	// above, that could leave duplicate spans.
	reconcile_realtime_toggle ();
}

/* ---- many ranges */

ExportTimespanSelectorMultiple::ExportTimespanSelectorMultiple (Session* s, ManagerPtr m)
	: ExportTimespanSelector (s, m, true)
{
	range_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	range_scroller.set_size_request (-1, 130);
	{
		// The tick box is column 0 and RT column 1; allow_realtime_export relies on this order.
		const int n = range_tree.append_column_editable ("", range_cols.selected);
		if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (range_tree.get_column_cell_renderer (n - 1))) {
			t->signal_toggled ().connect ([this] (Glib::ustring const&) { update_selection (); });
		}
	}
	{
		const int n = range_tree.append_column_editable (_("RT"), range_cols.realtime);
		if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (range_tree.get_column_cell_renderer (n - 1))) {
			t->signal_toggled ().connect ([this] (Glib::ustring const&) { update_selection (); });
		}
	}
	append_text_columns ();
}

void
ExportTimespanSelectorMultiple::allow_realtime_export (bool yn)
{
	ExportTimespanSelector::allow_realtime_export (yn);
	range_tree.get_column (1)->set_visible (_realtime_allowed);
}

void
ExportTimespanSelectorMultiple::update_selection ()
{
	// The spans are written before the signal goes out, so listeners that read the state see the
	// new selection.
	update_timespans ();
	CriticalSelectionChanged ();
}

void
ExportTimespanSelectorMultiple::fill_range_list ()
{
	if (!state) {
		return;
	}
	const bool option = realtime_option ();
	range_list->clear ();
	for (Location* l : *state->ranges) {
		Gtk::TreeModel::Row row = *range_list->append ();
		// Every row starts unticked with the session option as its RT value.
		// set_selection_from_state then overrides both for ranges that have a span.
		fill_row (row, l, false, option);
	}
	set_selection_from_state ();
}

void
ExportTimespanSelectorMultiple::set_selection_from_state ()
{
	for (auto const& ts : *state->timespans) {
		for (Gtk::TreeModel::Row row : range_list->children ()) {
			// Ids are compared because spans do not point to their range. A span whose id matches
			// no row ticks nothing, but stays in the state until the next update_timespans.
			if (profile_manager->range_id (row[range_cols.location]) == ts->range_id ()) {
				row[range_cols.selected] = true;
				row[range_cols.realtime] = ts->realtime ();
			}
		}
	}
	set_time_format_from_state ();
}

void
ExportTimespanSelectorMultiple::update_timespans ()
{
	if (!state || !_session) {
		return;
	}
	state->timespans->clear ();
	// The spans are added in the table's current sort order. With no row ticked, the state's list
	// is left empty.
	for (Gtk::TreeModel::Row row : range_list->children ()) {
		if (row[range_cols.selected]) {
			add_range_to_selection (row[range_cols.location], (bool) row[range_cols.realtime] && _realtime_allowed);
		}
	}
	reconcile_realtime_toggle ();
}
