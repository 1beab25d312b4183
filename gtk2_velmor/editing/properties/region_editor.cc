/*
 * Shows a region's properties in entries and clocks and carries edits back to the region. Changes
 * of the region arrive in region_changed (), which passes them to name_changed (), bounds_changed
 * () and tempo_changed () to refill the widgets. Clock edits go the other way through commit (),
 * which makes them undoable, while name, tempo and meter are set on the region directly. The
 * constructor fills the widgets before it connects the clock and name handlers. The window at the
 * end holds one such pane, picks its kind from the region view, and hides when closed.
 */
#include <cmath>
#include <cstdio>

#include <gdk/gdkkeysyms.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/tempo.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/source.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "transport/main_clock.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* A caption of the pane: named for the theme, centred vertically. */
void
caption (Gtk::Label& l, float xalign)
{
	l.set_name ("RegionEditorLabel");
	l.set_alignment (xalign, 0.5);
}

} // namespace

RegionEditor::RegionEditor (VELMOR::Session* s, std::shared_ptr<VELMOR::Region> r)
	: VelmorWidgets::Frame (0, false)
	, SessionHandlePtr (s)
	, _region (r)
	, _table (7, 4, false)
	, _clock_table (6, 4, true)
	, _tempo_table (2, 2, true)
	, _name_label (_("Name:"))
	, _name_box (false, 6)
	, _position_label (_("Position"))
	, _end_label (_("End"))
	, _length_label (_("Length"))
	, _sync_relative_label (_("Sync point (relative to region)"))
	, _sync_absolute_label (_("Sync point (absolute)"))
	, _start_label (_("File start"))
	, _fx_label (_("Region Effects"))
	, _tempo_label (_("Region Tempo (bpm)"))
	, _meter_label (_("Region Meter"))
	, _audition_button (_("Audition"))
	, _clock_group (new ClockGroup)
	, _position_clock (X_("regionposition"), true, "", true, false)
	, _end_clock (X_("regionend"), true, "", true, false)
	, _length_clock (X_("regionlength"), true, "", true, false, true)
	, _sync_relative_clock (X_("regionsyncoffsetrelative"), true, "", true, false)
	, _sync_absolute_clock (X_("regionsyncoffsetabsolute"), true, "", true, false)
	, _start_clock (X_("regionstart"), true, "", false, false)
	, _alive (std::make_shared<int> (0))
{
	/* effects run over audio only */
	const bool audio = (bool) std::dynamic_pointer_cast<VELMOR::AudioRegion> (_region);
	// For a region without audio _fx_box stays null, so later uses test it first.
	if (audio) {
		_fx_box.reset (new RegionFxBox (_region));
	}

	/* One display mode for all six, starting from the region's own time. */
	_clock_group->set_clock_mode (_region->time_domain () == Temporal::BeatTime ? AudioClock::BBT : AudioClock::MinSec);
	AudioClock* clocks[] = { &_position_clock, &_end_clock, &_length_clock, &_sync_relative_clock, &_sync_absolute_clock, &_start_clock };
	for (AudioClock* c : clocks) {
		_clock_group->add (*c);
	}
	for (AudioClock* c : clocks) {
		c->set_session (s);
	}

	VelmorWidgets::set_tooltip (_audition_button, _("audition this region"));
	// Without focus of its own, the button leaves the focus in the name entry when pressed, so a
	// half-typed name is not taken by name_entry_focus_out ().
	_audition_button.set_can_focus (false);
	_audition_button.set_events (_audition_button.get_events () & ~(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));

	_name_entry.set_name ("RegionEditorEntry");
	_name_entry.set_width_chars (24);
	caption (_name_label, 1.0);
	caption (_position_label, 0.0);
	caption (_end_label, 1.0);
	caption (_length_label, 0.0);
	caption (_sync_relative_label, 1.0);
	caption (_sync_absolute_label, 1.0);
	caption (_start_label, 0.0);
	caption (_fx_label, 0.0);
	caption (_tempo_label, 0.0);
	caption (_meter_label, 1.0);
	caption (_sources_label, 1.0);
	// A region with no sources at all gets the singular caption too.
	_sources_label.set_text (_region->sources ().size () < 2 ? _("Source:") : _("Sources:"));

	_table.set_border_width (12);
	_table.set_col_spacings (12);
	_table.set_row_spacings (6);
	_clock_table.set_border_width (0);
	_clock_table.set_col_spacings (12);
	_clock_table.set_row_spacings (6);
	_tempo_table.set_border_width (0);
	_tempo_table.set_col_spacings (12);
	_tempo_table.set_row_spacings (6);

	_name_box.pack_start (_name_entry, true, true);
	_name_box.pack_start (_audition_button, false, false);

	// Connected to run before the entry's own key handling (the false), so that returning true
	// keeps a key out of the text. The focus handlers below run after it (the true), so that their
	// selection is the last one made.
	_tempo_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &RegionEditor::tempo_entry_key), false);
	_meter_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &RegionEditor::meter_entry_key), false);
	_tempo_entry.signal_focus_in_event ().connect (sigc::mem_fun (*this, &RegionEditor::tempo_entry_focused), true);
	_meter_entry.signal_focus_in_event ().connect (sigc::mem_fun (*this, &RegionEditor::meter_entry_focused), true);

	_tempo_table.attach (_tempo_label, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	_tempo_table.attach (_meter_label, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	_tempo_table.attach (_tempo_entry, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	_tempo_table.attach (_meter_entry, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL);

	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	_clock_table.attach (_position_label, 0, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_end_label, 2, 4, 0, 1, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_position_clock, 0, 2, 1, 2, ef, Gtk::FILL);
	_clock_table.attach (_end_clock, 2, 4, 1, 2, ef, Gtk::FILL);
	_clock_table.attach (_length_label, 0, 1, 2, 3, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_sync_relative_label, 1, 4, 2, 3, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_length_clock, 0, 2, 3, 4, ef, Gtk::FILL);
	_clock_table.attach (_sync_relative_clock, 2, 4, 3, 4, ef, Gtk::FILL);
	_clock_table.attach (_start_label, 0, 1, 4, 5, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_sync_absolute_label, 1, 4, 4, 5, Gtk::FILL, Gtk::FILL);
	_clock_table.attach (_start_clock, 0, 2, 5, 6, ef, Gtk::FILL);
	_clock_table.attach (_sync_absolute_clock, 2, 4, 5, 6, ef, Gtk::FILL);

	_table.attach (_name_label, 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	_table.attach (_name_box, 1, 3, 0, 1, ef, Gtk::SHRINK);
	_table.attach (_sources_label, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_table.attach (_sources_view, 1, 3, 1, 2, ef, Gtk::SHRINK);
	_table.attach (_clock_table, 1, 2, 2, 3, Gtk::FILL, Gtk::SHRINK);
	// The only single-column child that expands: it takes the spare width in column 2, so the
	// clock and tempo tables in column 1 are not stretched.
	_table.attach (*Gtk::manage (new VelmorWidgets::VelmorVSpacer (0)), 2, 3, 2, 4, ef, Gtk::FILL);
	/* the region's own tempo and meter, below the clocks */
	_table.attach (_tempo_table, 1, 2, 3, 4, Gtk::FILL, Gtk::SHRINK);
	if (_fx_box) {
		_table.attach (_fx_label, 3, 4, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
		_table.attach (*_fx_box, 3, 4, 1, 5, Gtk::FILL, Gtk::FILL);
	}
	add (_table);

	/* one row per source, in the region's order */
	_sources = Gtk::ListStore::create (_source_columns);
	// A null source still gets a row, shown as "?", so the list has as many rows as the region has
	// sources.
	for (auto const& src : _region->sources ()) {
		Gtk::TreeModel::Row row = *_sources->append ();
		row[_source_columns.name] = src ? src->name () : std::string ("?");
	}
	_sources_view.set_model (_sources);
	_sources_view.append_column ("", _source_columns.name);
	_sources_view.set_headers_visible (false);
	_sources_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	if (Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (_sources_view.get_column_cell_renderer (0))) {
		cell->property_ellipsize () = Pango::ELLIPSIZE_END;
	}

	// Keeps the effects label and list out of the show_all () below. They are shown at the end of
	// the constructor, and only if there is a list; otherwise the label is not even in the table.
	_fx_label.set_no_show_all (true);
	if (_fx_box) {
		_fx_box->set_no_show_all (true);
	}
	show_all ();

	name_changed ();
	// The name is left out because name_changed () has just been called.
	ZELT::PropertyChange all;
	all.add (VELMOR::Properties::start);
	all.add (VELMOR::Properties::length);
	all.add (VELMOR::Properties::sync_position);
	all.add (VELMOR::Properties::region_tempo);
	all.add (VELMOR::Properties::region_meter);
	// During construction this virtual call stays in RegionEditor, so a subclass's override does
	// not run for the first filling.
	region_changed (all);

	/* Delivered through the GUI loop even when the change comes from another
	 * thread; the token keeps a call queued before our destruction from
	 * reaching a dead pane. */
	std::weak_ptr<int> alive (_alive);
	_region->PropertyChanged.connect (_region_connection, ZELT::invalidator (*this),
	                                  [this, alive] (ZELT::PropertyChange const& what) {
		                                  if (!alive.expired ()) {
			                                  region_changed (what);
		                                  }
	                                  },
	                                  ZELT::EventLoop::get_event_loop_for_thread ());

	if (_fx_box) {
		_fx_label.show ();
		_fx_box->set_no_show_all (false);
		_fx_box->show_all ();
	}

	// Connected last, so that filling the clocks above cannot come back as edits of the region.
	connect_editor_events ();
}

RegionEditor::~RegionEditor ()
{
	// The connections go before the token: first no new calls are queued, then a region change
	// still waiting finds the token expired.
	_region_connection.disconnect ();
	_audition_connection.disconnect ();
	_alive.reset ();
	// Takes _table out of the frame while both are still whole; the members are destroyed only
	// after this body.
	remove ();
}

void
RegionEditor::setup_actions_and_bindings ()
{
	RegionFxBox::register_actions ();
}

// Looks at the visible flags alone, so it can be true while the window around the pane is hidden.
bool
RegionEditor::fx_box_shown () const
{
	return _fx_box && _fx_box->get_visible () && _fx_label.get_visible ();
}

void
RegionEditor::connect_editor_events ()
{
	_name_entry.signal_activate ().connect (sigc::mem_fun (*this, &RegionEditor::name_entry_activated));
	_name_entry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &RegionEditor::name_entry_focus_out), false);

	// Five of the six clocks are connected. _start_clock has no handler, so the file start is
	// displayed but not edited here.
	_position_clock.ValueChanged.connect (sigc::mem_fun (*this, &RegionEditor::position_clock_changed));
	_end_clock.ValueChanged.connect (sigc::mem_fun (*this, &RegionEditor::end_clock_changed));
	_length_clock.ValueChanged.connect (sigc::mem_fun (*this, &RegionEditor::length_clock_changed));
	_sync_absolute_clock.ValueChanged.connect (sigc::mem_fun (*this, &RegionEditor::sync_offset_absolute_clock_changed));
	_sync_relative_clock.ValueChanged.connect (sigc::mem_fun (*this, &RegionEditor::sync_offset_relative_clock_changed));

	_audition_button.signal_toggled ().connect (sigc::mem_fun (*this, &RegionEditor::audition_button_toggled), true);

	if (_session) {
		_session->AuditionActive.connect (_audition_connection, ZELT::invalidator (*this),
		                                  [this] (bool yn) { audition_state_changed (yn); },
		                                  ZELT::EventLoop::get_event_loop_for_thread ());
	}
}

// The sets built here only decide which handler runs. The full change is passed on, and
// bounds_changed () and tempo_changed () test the single properties again to refresh no more than
// needed.
void
RegionEditor::region_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		name_changed ();
	}
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	bounds.add (VELMOR::Properties::sync_position);
	if (what.contains (bounds)) {
		bounds_changed (what);
	}
	ZELT::PropertyChange tm;
	tm.add (VELMOR::Properties::region_tempo);
	tm.add (VELMOR::Properties::region_meter);
	if (what.contains (tm)) {
		tempo_changed (what);
	}
	/* the entries' style says whether they run before the fades */
	ZELT::PropertyChange fx;
	fx.add (VELMOR::Properties::region_fx_changed);
	fx.add (VELMOR::Properties::fade_before_fx);
	if (_fx_box && what.contains (fx)) {
		_fx_box->redisplay_plugins ();
	}
}

// Leaves the entry alone when it already shows the name, as after an edit made here.
// name_entry_activated () also uses it to put the region's name back over an empty text.
void
RegionEditor::name_changed ()
{
	if (_name_entry.get_text () != _region->name ()) {
		_name_entry.set_text (_region->name ());
	}
}

// The region's end position is the first one after it, while the end clock shows the last one
// inside. For a region at 100 with a length of 50 units, the end position is 150 and the clock
// shows 149.
timepos_t
RegionEditor::one_unit_before_end () const
{
	/* decrement stops at zero: an end of one unit or less shows zero */
	return _region->end_position ().decrement ();
}

void
RegionEditor::bounds_changed (ZELT::PropertyChange const& what)
{
	/* A move of the region is announced as a change of its length. */
	if (what.contains (VELMOR::Properties::length)) {
		_position_clock.set (_region->position (), true);
		_end_clock.set (one_unit_before_end (), true);
		_length_clock.set_duration (_region->length (), true);
	}
	// The absolute sync point depends on the position, so a move has to refresh it as well. The
	// relative one is measured from the region's position and is refreshed only when the sync
	// point itself changed.
	if (what.contains (VELMOR::Properties::sync_position) || what.contains (VELMOR::Properties::length)) {
		int dir;
		// The distance comes back without its sign, which is in dir: -1 means before the region's
		// position. With the region at 100, a distance of 20 and dir -1, off becomes -20 and the
		// absolute clock shows 80.
		timecnt_t off = _region->sync_offset (dir);
		if (dir == -1) {
			off = -off;
		}
		if (what.contains (VELMOR::Properties::sync_position)) {
			_sync_relative_clock.set_duration (off, true);
		}
		_sync_absolute_clock.set (_region->position () + off, true);
	}
	if (what.contains (VELMOR::Properties::start)) {
		_start_clock.set (_region->start (), true);
	}
}

void
RegionEditor::tempo_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::region_tempo)) {
		if (std::optional<Temporal::Tempo> t = _region->tempo ()) {
			// Converts to quarter notes per minute, whatever note the tempo counts. Ticks per
			// second times 60 over ticks per note gives notes per minute, and 4 / note_type turns
			// those into quarters; 60 * 4 is the 240. For 120 eighths per minute a note lasts half
			// a second, so 240 / (0.5 * 8) gives 60. The casts make the products floating-point,
			// so large tick counts cannot overflow an integer.
			const double qpm = (double) Temporal::superclock_ticks_per_second () * 240.0
			                   / ((double) t->superclocks_per_note_type () * t->note_type ());
			_tempo_entry.set_text (ZELT::string_compose ("%1", qpm));
		} else {
			_tempo_entry.set_text (_("undefined"));
		}
	}
	if (what.contains (VELMOR::Properties::region_meter)) {
		if (std::optional<Temporal::Meter> m = _region->meter ()) {
			// The same "divisions/note value" form that meter_entry_key () reads, so a shown meter
			// can be edited in place and entered again.
			_meter_entry.set_text (ZELT::string_compose ("%1/%2", m->divisions_per_bar (), m->note_value ()));
		} else {
			_meter_entry.set_text (_("undefined"));
		}
	}
}

// Asked before a move or a trim, the edits that place the region in its playlist.
bool
RegionEditor::in_playlist () const
{
	return (bool) _region->playlist ();
}

// The op runs before this returns, between the start and the end of the undo step. Without a
// session the change is still made, but there is no undo step.
void
RegionEditor::commit (std::string const& name, std::function<void ()> const& op)
{
	if (!_session) {
		op ();
		return;
	}
	_session->begin_reversible_command (name);
	// Forgets earlier changes, so that the diff command made after op () records only what op ()
	// did. Clearing later would lose the very change to be undone.
	_region->clear_changes ();
	op ();
	_session->add_command (new ZELT::StatefulDiffCommand (_region));
	_session->commit_reversible_command ();
}

void
RegionEditor::position_clock_changed ()
{
	if (!in_playlist ()) {
		return;
	}
	// Copied before the commit, so that the op does not depend on the clock, which bounds_changed
	// () may rewrite once the region moves.
	const timepos_t where = _position_clock.last_when ();
	commit (_("change region start position"), [this, where] () { _region->set_position (where); });
}

void
RegionEditor::end_clock_changed ()
{
	if (in_playlist ()) {
		// The clock's value goes to trim_end () as it is: both mean the last unit of the region,
		// not the one after it.
		const timepos_t end = _end_clock.last_when ();
		commit (_("change region end position"), [this, end] () { _region->trim_end (end); });
	}
	/* whatever the region took */
	_end_clock.set (one_unit_before_end (), true);
}

void
RegionEditor::length_clock_changed ()
{
	const timecnt_t len = _length_clock.current_duration (timepos_t ());
	if (in_playlist ()) {
		// Turns the length into the last unit, the form trim_end () also gets from the end clock.
		// With the position at 100 and a length of 50, the end is 150 less one unit, 149.
		const timepos_t end = (_region->position () + len).decrement ();
		commit (_("change region length"), [this, end] () { _region->trim_end (end); });
	}
	// Runs with or without a playlist, so a length the region did not take is replaced by its real
	// one.
	_length_clock.set_duration (_region->length ());
}

void
RegionEditor::sync_offset_relative_clock_changed ()
{
	const timecnt_t off = _sync_relative_clock.current_duration (_region->position ());
	// The typed distance is anchored at the region's position before it is added, which gives the
	// absolute point set_sync_position () is handed. With the region at 100, an offset of 20 gives
	// 120.
	const timepos_t where = _region->position () + timecnt_t (off.distance (), _region->position ());
	commit (_("change region sync point"), [this, where] () { _region->set_sync_position (where); });
}

void
RegionEditor::sync_offset_absolute_clock_changed ()
{
	const timepos_t where = _sync_absolute_clock.last_when ();
	commit (_("change region sync point"), [this, where] () { _region->set_sync_position (where); });
}

// Serves both Return and loss of focus. The name is set straight on the region, outside commit (),
// so this handler opens no undo step.
void
RegionEditor::name_entry_activated ()
{
	const std::string n = _name_entry.get_text ();
	/* An empty name would leave the region without a label in every list. */
	if (n.empty ()) {
		name_changed ();
		return;
	}
	// Leaving the entry after Return comes through here a second time; the comparison keeps the
	// name from being set again.
	if (n != _region->name ()) {
		_region->set_name (n);
	}
}

bool
RegionEditor::name_entry_focus_out (GdkEventFocus*)
{
	name_entry_activated ();
	// False lets the entry go on with its own focus handling.
	return false;
}

// Runs on every change of the button's state, whether by a click or by set_active () in
// audition_state_changed ().
void
RegionEditor::audition_button_toggled ()
{
	if (!_session) {
		return;
	}
	if (_audition_button.get_active ()) {
		_session->audition_region (_region);
	} else {
		_session->cancel_audition ();
	}
}

void
RegionEditor::audition_state_changed (bool active)
{
	// Only the end of an audition matters: the flag does not say which region is playing, so a
	// start must not switch this button on. Switching it off emits toggled if it was on, which
	// leads to cancel_audition () once more.
	if (!active) {
		_audition_button.set_active (false);
	}
}

// Both numbers have to pass. 7/8 is taken, 0/4 and 129/4 fail the range test, and 4/5 fails the
// switch. The result decides only whether meter_entry_key () sets the meter.
bool
RegionEditor::legal_meter (int divisions, int note_value)
{
	if (divisions < 1 || divisions > 128) {
		return false;
	}
	/* the note values the meter dialog offers */
	switch (note_value) {
	case 1: case 2: case 3: case 4: case 8: case 16: case 32: case 64: case 128:
		return true;
	default:
		return false;
	}
}

bool
RegionEditor::tempo_entry_key (GdkEventKey* ev)
{
	// True swallows the key. This test comes first, so Return and Enter must count as legal in it
	// to reach the parsing below.
	if (!VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval)) {
		return true;
	}
	if (ev->keyval != GDK_Return && ev->keyval != GDK_KP_Enter) {
		return false;
	}
	float npm = 0;
	/* A tempo of zero or less has no beat length; one beyond the limit is a
	 * typing slip. Neither is taken. */
	if (sscanf (_tempo_entry.get_text ().c_str (), "%g", &npm) == 1 && std::isfinite (npm) && npm > 0.f && npm <= max_region_tempo) {
		// The 4 makes the number quarter notes per minute, the unit tempo_changed () displays, so
		// an entered 90 comes back as 90.
		_region->set_tempo (Temporal::Tempo ((double) npm, 4));
	} else {
		// A refused text is cleared and the region keeps the tempo it had.
		_tempo_entry.set_text ("");
	}
	return true;
}

bool
RegionEditor::meter_entry_key (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_slash: {
		const std::string t = _meter_entry.get_text ();
		// The slash is swallowed in an empty field or when there is one already: after "4" it gets
		// in, after "4/" it does not.
		return t.empty () || t.find ('/') != std::string::npos;
	}
	case GDK_0: case GDK_1: case GDK_2: case GDK_3: case GDK_4:
	case GDK_5: case GDK_6: case GDK_7: case GDK_8: case GDK_9:
	case GDK_BackSpace: case GDK_Home: case GDK_Left: case GDK_Right: case GDK_End:
	case GDK_KP_0: case GDK_KP_1: case GDK_KP_2: case GDK_KP_3: case GDK_KP_4:
	case GDK_KP_5: case GDK_KP_6: case GDK_KP_7: case GDK_KP_8: case GDK_KP_9:
	case GDK_Delete:
		return false;
	case GDK_Return:
	case GDK_KP_Enter: {
		int divisions = 0;
		int note_value = 0;
		/* read in full: a value that does not fit is refused, not wrapped */
		if (sscanf (_meter_entry.get_text ().c_str (), "%d/%d", &divisions, &note_value) == 2 && legal_meter (divisions, note_value)) {
			_region->set_meter (Temporal::Meter (divisions, note_value));
		} else {
			// Reached when fewer than two numbers were read, as from "7", or when legal_meter ()
			// refused them. The region's meter stays as it was.
			_meter_entry.set_text ("");
		}
		return true;
	}
	// Keys not listed above are swallowed, so letters cannot be typed into the meter.
	default:
		return true;
	}
}

bool
RegionEditor::tempo_entry_focused (GdkEventFocus*)
{
	// With everything selected, the first key typed replaces the old value or the word
	// "undefined".
	_tempo_entry.select_region (0, -1);
	return false;
}

bool
RegionEditor::meter_entry_focused (GdkEventFocus*)
{
	_meter_entry.select_region (0, -1);
	return false;
}

bool
RegionEditor::on_delete_event (GdkEventAny*)
{
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	bounds.add (VELMOR::Properties::sync_position);
	// Called directly with the three bounds properties, so the clocks drop values the region did
	// not take, while the name, tempo and meter entries are left as they are.
	bounds_changed (bounds);
	return true;
}

/* ---------------------------------------------------------------------- */

RegionEditorWindow::RegionEditorWindow (VELMOR::Session* s, RegionView& rv)
	: VelmorWindow (_("Region Properties"))
{
	// The base's version is named outright, since there is no pane to pass the session on to yet;
	// the pane gets it through its constructor below.
	SessionHandlePtr::set_session (s);
	// The type of the view decides, not that of the region. The audio pane is given the view
	// itself, the general one just its region.
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (&rv)) {
		_editor.reset (new AudioRegionEditor (s, arv));
	} else {
		_editor.reset (new RegionEditor (s, rv.region ()));
	}
	add (*_editor);
	set_name ("RegionEditorWindow");
}

RegionEditorWindow::~RegionEditorWindow ()
{
	if (_editor) {
		// The pane belongs to _editor, so it is taken out of the window before that member deletes
		// it.
		remove ();
	}
}

void
RegionEditorWindow::on_unmap ()
{
	/* the pane's own unmap handling runs whenever the window is hidden */
	if (_editor) {
		_editor->unmap ();
	}
	VelmorWindow::on_unmap ();
}

bool
RegionEditorWindow::on_delete_event (GdkEventAny*)
{
	hide ();
	// True marks the event as handled. Otherwise GTK would go on to destroy the window, and it
	// could not be shown again.
	return true;
}

void
RegionEditorWindow::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	if (s && _editor) {
		_editor->set_session (s);
	}
}

void
RegionEditorWindow::present_all ()
{
	// This also reaches the effects list, whose no-show-all flag the pane's constructor has
	// lifted. The effects label keeps that flag but was shown there already.
	show_all ();
	present ();
}
