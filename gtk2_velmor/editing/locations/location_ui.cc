/*
 * Keeps a panel of editable rows in step with the session's locations, and turns its add and
 * remove buttons into undoable changes of them. A button does not touch the rows: it changes the
 * list inside locations_command, and the rows follow when the list's signals come back through the
 * GUI event loop. refresh_location_list rebuilds both lists from a sorted copy, while
 * location_added and start_changed place a single row by counting the locations ahead of it. A
 * queued signal may name a location that is already gone, so those two look the pointer up with
 * still_there before reading it.
 */
#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/event_loop.h"
#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/i18n.h"
#include "config/ui_config.h"
#include "transport/main_clock.h"

#include "editing/locations/location_ui.h"

using VELMOR::Location;
using VELMOR::Locations;
using Temporal::timepos_t;

namespace {

// The index of a name is cast to and from AudioClock::Mode, so the order has to match the enum:
// "MinSec" is index 2 and is read back as mode 2. The names are also what saved states contain, so
// changing one makes older states unreadable.
const char* const clock_mode_names[] = { "Timecode", "BBT", "MinSec", "Seconds", "Samples" };

// On false m is left unset, so callers may read it only after a true result.
bool
clock_mode_from_name (std::string const& s, AudioClock::Mode& m)
{
	for (int i = 0; i < 5; ++i) {
		if (s == clock_mode_names[i]) {
			m = (AudioClock::Mode) i;
			return true;
		}
	}
	return false;
}

/* the locations in order of start, equal starts as the session has them */
std::list<Location*>
sorted_by_start (std::list<Location*> l)
{
	// std::list::sort is stable, which is what keeps equal starts in the session's order. The list
	// is a by-value copy, so the caller's own order does not change.
	l.sort ([] (Location const* a, Location const* b) { return a->start () < b->start (); });
	return l;
}

// The table and its labels are managed and go with their container, while body stays the caller's.
// With a gap, row 0 is a spacer, row 1 the heading and row 2 the body over both columns; without
// one, the body sits in the second column, indented by the 32 pixel spacing.
Gtk::Table*
headed_table (std::string const& markup, Gtk::Widget& body, bool with_gap)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (with_gap ? 3 : 2, 2));
	t->set_spacings (2);
	t->set_col_spacing (0, 32);
	int row = 0;
	if (with_gap) {
		t->attach (*Gtk::manage (new Gtk::Label ("")), 0, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
		row = 1;
	}
	Gtk::Label* heading = Gtk::manage (new Gtk::Label);
	heading->set_markup (markup);
	heading->set_alignment (0, 0.5);
	t->attach (*heading, 0, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, with_gap ? Gtk::SHRINK : Gtk::EXPAND | Gtk::FILL);
	if (with_gap) {
		t->attach (body, 0, 2, row + 1, row + 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
	} else {
		t->attach (body, 1, 2, row + 1, row + 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
	}
	return t;
}

} // namespace

LocationUI::LocationUI (std::string const& state_node_name)
	: _state_node_name (state_node_name)
	, _add_marker_button (_("New Marker"))
	, _add_range_button (_("New Range"))
	, _clock_group (new ClockGroup)
{
	_loop_punch_box.set_border_width (6);
	_loop_punch_box.pack_start (_loop_row, false, false);
	_loop_punch_box.pack_start (_punch_row, false, false);

	_marker_rows.set_name ("LocationLocRows");
	_range_rows.set_name ("LocationRangeRows");
	_marker_scroller.set_name ("LocationLocRowsScroller");
	_range_scroller.set_name ("LocationRangeRowsScroller");
	for (Gtk::ScrolledWindow* s : { &_marker_scroller, &_range_scroller }) {
		s->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		s->set_size_request (-1, 130);
	}
	_marker_scroller.add (_marker_rows);
	_range_scroller.add (_range_rows);
	for (Gtk::VBox* b : { &_marker_frame_box, &_range_frame_box }) {
		b->set_spacing (5);
		b->set_border_width (5);
		b->set_name ("LocationFrameBox");
	}
	_marker_frame_box.pack_start (_marker_scroller, true, true);
	_range_frame_box.pack_start (_range_scroller, true, true);
	_add_marker_button.set_name ("LocationAddLocationButton");
	_add_range_button.set_name ("LocationAddRangeButton");

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->pack_start (*headed_table (_("<b>Loop/Punch Ranges</b>"), _loop_punch_box, false), false, false);
	_pane.add (*headed_table (_("<b>Markers (Including CD Index)</b>"), _marker_frame_box, true));
	_pane.add (*headed_table (_("<b>Ranges (Including CD Track Ranges)</b>"), _range_frame_box, true));
	vbox->pack_start (_pane, true, true);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox);
	buttons->pack_start (_add_marker_button, true, true);
	buttons->pack_start (_add_range_button, true, true);
	vbox->pack_start (*buttons, false, false);
	pack_start (*vbox, true, true);

	_loop_row.set_clock_group (*_clock_group);
	_punch_row.set_clock_group (*_clock_group);
	_add_marker_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_location));
	_add_range_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_range));
	show_all ();
	// A refresh does nothing while the list is unmapped, so whatever changed in the meantime is
	// caught up with here.
	signal_map ().connect (sigc::mem_fun (*this, &LocationUI::refresh_location_list));
}

LocationUI::~LocationUI ()
{
	// _clock_group is declared after the boxes and the two fixed rows, so it is destroyed before
	// them. The rows therefore have to go, or leave the group, while it still exists.
	clear_rows ();
	_loop_row.unset_clock_group ();
	_punch_row.unset_clock_group ();
}

// Measures a real row made for a temporary location, so the clocks count in their current mode.
// The probe is one second long, for example 0 to 48000 at 48 kHz. LocationUIWindow::on_show takes
// 0 to mean that there is nothing to fit.
int
LocationUI::range_row_width ()
{
	if (!_session) {
		return 0;
	}
	/* a range of the session's kind that the session does not list */
	VELMOR::Location probe (*_session, Temporal::timepos_t (0), Temporal::timepos_t ((Temporal::samplepos_t) _session->sample_rate ()), "range", VELMOR::Location::IsRangeMarker);
	int w = 0;
	{
		// The row points at the probe and sits in the shared clock group, so it leaves the group
		// and is destroyed while both still exist.
		LocationEditRow row (_session, &probe);
		row.set_clock_group (*_clock_group);
		row.show_all ();
		w = row.size_request ().width;
		row.unset_clock_group ();
	}
	return w;
}

AudioClock::Mode
LocationUI::clock_mode () const
{
	return _clock_group->clock_mode ();
}

// The row is managed but not yet in a container. A caller that does not pack it has to delete it,
// as location_added does.
LocationEditRow*
LocationUI::make_row (Location* loc)
{
	LocationEditRow* row = Gtk::manage (new LocationEditRow (_session, loc));
	row->set_clock_group (*_clock_group);
	row->remove_requested.connect (sigc::mem_fun (*this, &LocationUI::location_remove_requested));
	return row;
}

void
LocationUI::clear_rows ()
{
	// get_children hands back a list of its own, so taking rows out of the box does not upset the
	// loop.
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		/* the rows are managed: taken out of their list, they go */
		for (Gtk::Widget* w : box->get_children ()) {
			box->remove (*w);
		}
	}
}

LocationEditRow*
LocationUI::row_of (Location const* loc)
{
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			LocationEditRow* row = dynamic_cast<LocationEditRow*> (w);
			if (row && row->location () == loc) {
				return row;
			}
		}
	}
	return 0;
}

void
LocationUI::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (_session && _session->locations ()) {
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		Locations* locs = _session->locations ();
		locs->added.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_added (l); }, loop);
		/* at once, while the location still exists: it is deleted right after */
		locs->removed.connect_direct_in_loop_thread (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_removed (l); },
		                                             loop);
		locs->changed.connect (_session_connections, ZELT::invalidator (*this), [this] () { refresh_location_list (); }, loop);
		// This signal belongs to the Location class, not to one list, so it can also report
		// locations the session does not hold; start_changed drops those.
		Location::start_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { start_changed (l); }, loop);
		_clock_group->set_clock_mode (clock_mode_from_session_instant_xml ());
		_loop_row.set_session (s);
		_punch_row.set_session (s);
	} else {
		_clock_mode_known = false;
	}
	refresh_location_list ();
}

void
LocationUI::session_going_away ()
{
	// The rows and _newest_location hold bare pointers to the session's locations, so they let go
	// before the base class does. Forgetting the clock mode makes the next session's saved one be
	// read.
	clear_rows ();
	_loop_row.set_location (0);
	_punch_row.set_location (0);
	_newest_location = 0;
	_clock_mode_known = false;
	SessionHandlePtr::session_going_away ();
}

// Tries the remembered mode, then the session's instant XML under _state_node_name, then the
// primary clock, and without one keeps the group's present mode. Only a mode that was really read
// is remembered; after a missing node or an unknown name the XML is tried again on the next call.
AudioClock::Mode
LocationUI::clock_mode_from_session_instant_xml ()
{
	if (!_clock_mode_known && _session) {
		if (XMLNode* node = _session->instant_xml (_state_node_name)) {
			std::string s;
			AudioClock::Mode m;
			if (node->get_property ("clock-mode", s) && clock_mode_from_name (s, m)) {
				_stored_clock_mode = m;
				_clock_mode_known = true;
			}
		}
	}
	if (_clock_mode_known) {
		return _stored_clock_mode;
	}
	MainClock* primary = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->primary () : 0;
	return primary ? primary->mode () : _clock_group->clock_mode ();
}

XMLNode*
LocationUI::get_state () const
{
	XMLNode* node = new XMLNode (_state_node_name);
	node->set_property ("clock-mode", std::string (clock_mode_names[(int) _clock_group->clock_mode ()]));
	return node;
}

// Both checks come before any change, so a rejected node leaves the clocks as they were. Marking
// the mode as known makes it win over the instant XML and the primary clock when set_session runs
// later.
int
LocationUI::set_state (XMLNode const& node)
{
	if (node.name () != _state_node_name) {
		return -1;
	}
	std::string s;
	AudioClock::Mode m;
	if (!node.get_property ("clock-mode", s) || !clock_mode_from_name (s, m)) {
		return -1;
	}
	_stored_clock_mode = m;
	_clock_mode_known = true;
	_clock_group->set_clock_mode (m);
	return 0;
}

/* ---- the rows */

void
LocationUI::refresh_location_list ()
{
	if (!get_mapped ()) {
		return;
	}
	clear_rows ();
	if (_session && _session->locations ()) {
		map_locations (_session->locations ()->list_copy ());
	}
}

// Appends, so the two lists have to be empty beforehand. One sort serves both: a mark at 10, a
// range at 20 and a mark at 30 give the marker rows 10 and 30 and the range row 20.
void
LocationUI::map_locations (std::list<Location*> const& locations)
{
	for (Location* loc : sorted_by_start (locations)) {
		if (loc->is_mark ()) {
			LocationEditRow* row = make_row (loc);
			row->redraw_request.connect (sigc::mem_fun (*this, &LocationUI::location_redraw_ranges));
			_marker_rows.pack_start (*row, false, false, 1);
		} else if (loc->is_auto_punch ()) {
			_punch_row.set_session (_session);
			_punch_row.set_location (loc);
			_punch_row.show_all ();
		} else if (loc->is_auto_loop ()) {
			_loop_row.set_session (_session);
			_loop_row.set_location (loc);
			_loop_row.show_all ();
		} else {
			LocationEditRow* row = make_row (loc);
			_range_rows.pack_start (*row, false, false, 1);
		}
	}
	_range_rows.show_all ();
	_marker_rows.show_all ();
}

// Compares addresses and never reads loc, so it may be given a pointer to a deleted location.
// Callers have to ask this before they look at any flag of the location.
bool
LocationUI::still_there (Location const* loc) const
{
	if (!_session || !_session->locations ()) {
		return false;
	}
	for (Location const* l : _session->locations ()->list_copy ()) {
		if (l == loc) {
			return true;
		}
	}
	return false;
}

void
LocationUI::location_added (Location* loc)
{
	/* the news comes later than the change: the location may have gone */
	if (!still_there (loc)) {
		return;
	}
	if (loc->is_auto_punch ()) {
		_punch_row.set_location (loc);
		return;
	}
	if (loc->is_auto_loop ()) {
		_loop_row.set_location (loc);
		return;
	}
	if (loc->is_xrun () || (!loc->is_mark () && !loc->is_range_marker ())) {
		return;
	}
	if (!_session || !_session->locations ()) {
		return;
	}
	std::list<Location*> const all = sorted_by_start (_session->locations ()->list_copy ());
	Gtk::VBox& target = loc->is_range_marker () ? _range_rows : _marker_rows;
	LocationEditRow* row = make_row (loc);
	// Counts the locations of the same kind that sort ahead of loc: with marks at 10 and 30, a new
	// one at 20 gets position 1. The new row is packed at the end and then moved there. n is the
	// number of rows before it was packed and caps the position.
	int pos = 0;
	const int n = (int) target.get_children ().size ();
	bool placed = false;
	for (Location* l : all) {
		if (l->is_range_marker () != loc->is_range_marker ()) {
			continue;
		}
		if (l == loc) {
			target.pack_start (*row, false, false, 1);
			target.reorder_child (*row, pos);
			placed = true;
			break;
		}
		pos = std::min (pos + 1, n);
	}
	if (!placed) {
		// It was never packed, so no container would free it.
		delete row;
		return;
	}
	_range_rows.show_all ();
	_marker_rows.show_all ();
	// The row has to be packed and shown before its name can take the focus, and clearing the
	// pointer makes this happen once.
	if (loc == _newest_location) {
		_newest_location = 0;
		row->focus_name ();
	}
}

void
LocationUI::location_removed (Location* loc)
{
	/* only the pointer is compared: nothing here reads the location */
	if (loc == _newest_location) {
		_newest_location = 0;
	}
	if (_punch_row.location () == loc) {
		_punch_row.set_location (0);
		return;
	}
	if (_loop_row.location () == loc) {
		_loop_row.set_location (0);
		return;
	}
	/* wherever its row is: a row never outlives its location */
	for (Gtk::VBox* box : { &_range_rows, &_marker_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			LocationEditRow* row = dynamic_cast<LocationEditRow*> (w);
			if (row && row->location () == loc) {
				box->remove (*w);
				return;
			}
		}
	}
}

void
LocationUI::start_changed (Location* loc)
{
	if (!still_there (loc) || loc->is_auto_loop () || loc->is_auto_punch ()) {
		return;
	}
	Gtk::VBox& list = loc->is_range_marker () ? _range_rows : _marker_rows;
	LocationEditRow* row = 0;
	for (Gtk::Widget* w : list.get_children ()) {
		LocationEditRow* r = dynamic_cast<LocationEditRow*> (w);
		if (r && r->location () == loc) {
			row = r;
			break;
		}
	}
	if (!row) {
		return;
	}
	// The position is the number of locations of the same kind now ahead of loc. With marks at 10,
	// 20 and 30, moving the first to 25 leaves only 20 ahead, so its row goes to position 1. A
	// position of -1 means last.
	int pos = 0;
	for (Location* l : sorted_by_start (_session->locations ()->list_copy ())) {
		if (l == loc) {
			break;
		}
		if (l->is_range_marker () == loc->is_range_marker ()) {
			++pos;
		}
	}
	const int n = (int) list.get_children ().size ();
	list.reorder_child (*row, pos >= n ? -1 : pos);
}

void
LocationUI::location_redraw_ranges ()
{
	_range_rows.hide ();
	_range_rows.show ();
}

/* ---- adding and removing, each one undo step */

void
LocationUI::locations_command (std::string const& name, std::function<void ()> change)
{
	// Callers have already checked the session and its locations. The two states have to be taken
	// on either side of the change, as undo and redo restore the list from them; both nodes are
	// handed to the command.
	Locations* locs = _session->locations ();
	XMLNode* before = &locs->get_state ();
	change ();
	XMLNode* after = &locs->get_state ();
	_session->begin_reversible_command (name);
	_session->add_command (new ZELT::MementoCommand<Locations> (*locs, before, after));
	_session->commit_reversible_command ();
}

void
LocationUI::location_remove_requested (Location* loc)
{
	/* not now: the row that asked would go inside its own click handler.
	 * The location is looked up again by its id, as it may have left the
	 * session in between (an undo, another window). */
	const ZELT::ID id = loc->id ();
	// track_obj drops the pending call if this panel is destroyed first, and returning false makes
	// the idle handler run just once.
	Glib::signal_idle ().connect (sigc::track_obj ([this, id] () {
		do_location_remove (id);
		return false;
	}, *this), Glib::PRIORITY_DEFAULT_IDLE);
}

void
LocationUI::do_location_remove (ZELT::ID const& id)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	Location* loc = _session->locations ()->get_location_by_id (id);
	// The session range cannot be removed from here, and an id that is no longer found ends
	// quietly without an undo step.
	if (!loc || loc->is_session_range ()) {
		return;
	}
	locations_command (_("remove marker"), [this, loc] () { _session->locations ()->remove (loc); });
}

void
LocationUI::add_new_location ()
{
	if (!_session || !_session->locations ()) {
		return;
	}
	const timepos_t where (_session->audible_sample ());
	std::string name;
	_session->locations ()->next_available_name (name, _("mark"));
	Location* loc = new Location (*_session, where, where, name, Location::IsMark, 0);
	if (UIConfiguration::instance ().get_name_new_markers ()) {
		// Set before the location is added, because location_added compares against it to decide
		// which row gets the focus.
		_newest_location = loc;
	}
	locations_command (_("add marker"), [this, loc] () { _session->locations ()->add (loc, true); });
}

void
LocationUI::add_new_range ()
{
	if (!_session || !_session->locations ()) {
		return;
	}
	const timepos_t where (_session->audible_sample ());
	std::string name;
	_session->locations ()->next_available_name (name, _("unnamed"));
	// Start and end are the same sample, so the range begins with no length.
	Location* loc = new Location (*_session, where, where, name, Location::IsRangeMarker, 0);
	locations_command (_("add range marker"), [this, loc] () { _session->locations ()->add (loc, true); });
}
