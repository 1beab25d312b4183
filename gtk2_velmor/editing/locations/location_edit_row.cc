/*
 * Binds a row of widgets to one location, in both directions. The constructor builds the widgets
 * and connects their handlers once; set_location then fits the row to the kind of location, fills
 * it and follows the location's signals. A user's edit runs a widget handler that writes to the
 * location, and the location's signal comes back through the *_changed methods, which rewrite the
 * widgets. _self_update_depth breaks that circle: while it is above zero the edit handlers return
 * at once. They also return without a location, so a row bound to nothing is inert.
 */
#include <ctime>

#include "zedor2ezu/keyboard.h"
#include "zelt/event_loop.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "text/i18n.h"
#include "transport/main_clock.h"

#include "editing/locations/location_edit_row.h"

using VELMOR::Location;
using Temporal::timepos_t;

namespace {

/* while the row writes its own widgets, their handlers leave the location alone */
struct SelfUpdate {
	// Counts instead of setting a flag because the scopes nest: set_location holds one while it
	// calls flags_changed, which opens another, so the depth goes 1, 2, 1, 0. A flag cleared by
	// the inner scope would let the rest of set_location's writes through as edits.
	explicit SelfUpdate (int& d) : depth (d) { ++depth; }
	~SelfUpdate () { --depth; }
	int& depth;
};

} // namespace

LocationEditRow::LocationEditRow (VELMOR::Session* s, Location* loc)
	: _row_table (1, 6, false)
	, _start_box (false, 2)
	, _end_box (false, 2)
	, _start_clock (X_("locationstart"), true, "", true, false)
	, _end_clock (X_("locationend"), true, "", true, false)
	, _length_clock (X_("locationlength"), true, "", true, false, true)
	, _cd_check (_("CD"))
	, _section_check (S_("Arrangement|Arr."))
	, _hide_check (_("Hide"))
	, _lock_check (_("Lock"))
	, _cd_details_box (false, 4)
{
	_start_clock.set_widget_name (X_("locationstart"));
	_end_clock.set_widget_name (X_("locationend"));
	_length_clock.set_widget_name (X_("locationlength"));
	_start_to_playhead_button.set_text (_("Use PH"));
	_end_to_playhead_button.set_text (_("Use PH"));
	_start_goto_button.set_text (_("Goto"));
	_end_goto_button.set_text (_("Goto"));

	_name_label.set_alignment (0, 0.5);
	_name_label.set_name ("LocationEditNameLabel");
	_date_label.set_name ("LocationDateLabel");
	for (Gtk::Entry* e : { &_name_entry, &_isrc_entry, &_performer_entry, &_composer_entry }) {
		e->set_name ("LocationEditNameEntry");
	}
	for (Gtk::CheckButton* c : { &_cd_check, &_scms_check, &_preemph_check }) {
		c->set_name ("LocationEditCdButton");
	}
	_section_check.set_name ("LocationEditSectionButton");
	_hide_check.set_name ("LocationEditHideButton");
	_lock_check.set_name ("LocationEditLockButton");

	_remove_button.set_icon (VelmorWidgets::VelmorIcon::CloseCross);
	_remove_button.set_events (_remove_button.get_events () & ~(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));

	_start_box.pack_start (_start_goto_button, false, false);
	_start_box.pack_start (_start_clock, false, false);
	_start_box.pack_start (_start_to_playhead_button, false, false);
	_end_box.pack_start (_end_goto_button, false, false);
	_end_box.pack_start (_end_clock, false, false);
	_end_box.pack_start (_end_to_playhead_button, false, false);

	/* the CD track details, shown for CD locations */
	Gtk::Label* isrc = Gtk::manage (new Gtk::Label ("ISRC:"));
	Gtk::Label* performer = Gtk::manage (new Gtk::Label (_("Performer:")));
	Gtk::Label* composer = Gtk::manage (new Gtk::Label (_("Composer:")));
	for (Gtk::Label* l : { isrc, performer, composer }) {
		l->set_name ("LocationEditNumberLabel");
	}
	Gtk::Label* scms = Gtk::manage (new Gtk::Label ("SCMS"));
	Gtk::Label* preemph = Gtk::manage (new Gtk::Label (_("Pre-Emphasis")));
	Gtk::HBox* spacer1 = Gtk::manage (new Gtk::HBox);
	Gtk::HBox* spacer2 = Gtk::manage (new Gtk::HBox);
	spacer1->set_size_request (20, -1);
	spacer2->set_size_request (20, -1);
	_isrc_entry.set_size_request (112, -1);
	// An ISRC has 12 characters when written without hyphens; the hyphenated form has 15 and would
	// be cut off.
	_isrc_entry.set_max_length (12);
	_performer_entry.set_size_request (100, -1);
	_composer_entry.set_size_request (100, -1);
	_cd_details_box.pack_start (*spacer1, false, false);
	_cd_details_box.pack_start (*isrc, false, false);
	_cd_details_box.pack_start (_isrc_entry, false, false);
	_cd_details_box.pack_start (*performer, false, false);
	_cd_details_box.pack_start (_performer_entry, true, true);
	_cd_details_box.pack_start (*composer, false, false);
	_cd_details_box.pack_start (_composer_entry, true, true);
	_cd_details_box.pack_start (*spacer2, false, false);
	_cd_details_box.pack_start (*scms, false, false);
	_cd_details_box.pack_start (_scms_check, false, false);
	_cd_details_box.pack_start (*preemph, false, false);
	_cd_details_box.pack_start (_preemph_check, false, false);

	// Just the parts that suit every kind of location are placed here. The name, the checks, the
	// date and the end box are attached by set_location, which knows the kind.
	attach (_start_box, 0, 1, 0, Gtk::FILL, Gtk::AttachOptions (0));
	attach (_remove_button, 8, 9, 0, Gtk::SHRINK, Gtk::SHRINK, 1);
	pack_start (_row_table, true, true);

	_start_to_playhead_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::to_playhead_button_pressed), PartStart));
	_start_goto_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_button_pressed), PartStart));
	_start_clock.ValueChanged.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), PartStart));
	// The false connects the handler ahead of the clock's own, so locate_to_clock sees a middle
	// click first and can keep it from the clock.
	_start_clock.signal_button_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_to_clock), &_start_clock), false);
	_end_to_playhead_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::to_playhead_button_pressed), PartEnd));
	_end_goto_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_button_pressed), PartEnd));
	_end_clock.ValueChanged.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), PartEnd));
	_end_clock.signal_button_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_to_clock), &_end_clock), false);
	_length_clock.ValueChanged.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), PartLength));
	_cd_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::cd_toggled));
	_section_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::section_toggled));
	_hide_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::hide_toggled));
	_lock_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::lock_toggled));
	_remove_button.signal_clicked.connect (sigc::mem_fun (*this, &LocationEditRow::remove_button_pressed));
	_isrc_entry.signal_changed ().connect (sigc::mem_fun (*this, &LocationEditRow::isrc_entry_changed));
	_performer_entry.signal_changed ().connect (sigc::mem_fun (*this, &LocationEditRow::performer_entry_changed));
	_composer_entry.signal_changed ().connect (sigc::mem_fun (*this, &LocationEditRow::composer_entry_changed));
	_scms_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::scms_toggled));
	_preemph_check.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::preemph_toggled));

	// The session has to come before the location: the clocks then have it when set_location
	// writes positions into them, and a null session, given second, would drop the location again.
	set_session (s);
	set_location (loc);
	// set_location shows the CD details for ranges only, so this call, made outside any
	// SelfUpdate, brings them up for a CD marker as well. With no location it returns at once.
	cd_toggled ();
}

LocationEditRow::~LocationEditRow ()
{
	_location_connections.drop_connections ();
	// The clocks are members and die with the row, so they must leave the group while they still
	// exist.
	unset_clock_group ();
}

void
LocationEditRow::attach (Gtk::Widget& w, int left, int right, int top, Gtk::AttachOptions x, Gtk::AttachOptions y, int ypad)
{
	// A widget that already has a parent stays where it is. This lets set_location run again for
	// another location without attaching anything twice, which GTK does not allow.
	if (w.get_parent ()) {
		return;
	}
	_row_table.attach (w, left, right, top, top + 1, x, y, 4, ypad);
}

void
LocationEditRow::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		for (AudioClock* c : { &_start_clock, &_end_clock, &_length_clock }) {
			c->set_session (s);
		}
	} else {
		// The signals are cut before the pointer is cleared. The widgets keep their last contents,
		// but with _location null their handlers do nothing.
		_location_connections.drop_connections ();
		_location = 0;
	}
}

void
LocationEditRow::set_clock_group (ClockGroup& g)
{
	// Leaving the old group first keeps the row in one group at most. The group is not owned: it
	// has to outlive the row, or the row must be taken out of it beforehand.
	unset_clock_group ();
	_clock_group = &g;
	g.add (_start_clock);
	g.add (_end_clock);
	g.add (_length_clock);
}

void
LocationEditRow::unset_clock_group ()
{
	if (!_clock_group) {
		return;
	}
	_clock_group->remove (_start_clock);
	_clock_group->remove (_end_clock);
	_clock_group->remove (_length_clock);
	_clock_group = 0;
}

void
LocationEditRow::focus_name ()
{
	_name_entry.grab_focus ();
}

void
LocationEditRow::show_date ()
{
	/* the date of the location bound now, also when the row is given
	 * another location (the loop and punch rows are) */
	std::string when;
	if (_location) {
		const time_t t = (time_t) _location->timestamp ();
		struct tm tm;
		char buf[64];
		// The text is taken only if both calls succeed, since strftime returns 0 when the result
		// does not fit and the buffer is then undefined. The format gives 16 characters for a
		// four-digit year, well within 64. Without a location the label becomes empty.
		if (localtime_r (&t, &tm) && strftime (buf, sizeof (buf), "%F %H:%M", &tm) > 0) {
			when = buf;
		}
	}
	_date_label.set_text (when);
}

void
LocationEditRow::set_location (Location* loc)
{
	if (_location) {
		_location_connections.drop_connections ();
	}
	// The name handler is connected anew for each location that has an editable name, unlike the
	// other widget handlers; without this disconnect every rebinding would add one more call per
	// keystroke.
	_name_connection.disconnect ();
	_location = loc;
	if (!_location) {
		return;
	}
	{
		// set_text and set_active emit the same signals as a user's edit. The guard lasts to the
		// end of this block, so values just read from the location are not written back to it.
		SelfUpdate su (_self_update_depth);

		attach (_hide_check, 5, 6, 0, Gtk::FILL, Gtk::FILL);
		attach (_lock_check, 6, 7, 0, Gtk::FILL, Gtk::FILL);
		attach (_date_label, 9, 10, 0, Gtk::FILL, Gtk::FILL);
		show_date ();
		_hide_check.set_active (_location->is_hidden ());
		_lock_check.set_active (_location->locked ());

		// The loop and punch ranges have a fixed name, so they get a label instead of the entry,
		// no remove button, and neither the CD nor the section check.
		if (_location->is_auto_loop () || _location->is_auto_punch ()) {
			_name_label.set_text (_location->name ());
			_name_label.set_size_request (80, -1);
			_remove_button.hide ();
			attach (_name_label, 2, 3, 0, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
		} else {
			_name_entry.set_text (_location->name ());
			_name_entry.set_size_request (100, -1);
			_name_entry.set_editable (true);
			_name_connection = _name_entry.signal_changed ().connect (sigc::mem_fun (*this, &LocationEditRow::name_entry_changed));
			attach (_name_entry, 2, 3, 0, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
			_name_entry.show ();
			attach (_cd_check, 3, 4, 0, Gtk::FILL, Gtk::AttachOptions (0));
			attach (_section_check, 4, 5, 0, Gtk::FILL, Gtk::AttachOptions (0));
			// The session range keeps its remove button, greyed out, because it must not be
			// removed.
			_remove_button.set_sensitive (!_location->is_session_range ());
			// Fills the CD and section checks and decides which of them can be clicked.
			flags_changed ();
			_cd_check.show ();
			_section_check.show ();
			_hide_check.show ();
		}
		if (_location->is_auto_loop () || _location->is_auto_punch ()) {
			_name_label.show ();
		} else {
			_lock_check.show ();
		}

		_start_clock.set (_location->start (), true);

		// A mark has no extent, so its end box is never attached here and the end and length
		// clocks are hidden.
		if (_location->is_mark ()) {
			VelmorWidgets::set_tooltip (_remove_button, _("Remove this marker"));
			VelmorWidgets::set_tooltip (_start_clock, _("Position - middle click to locate here"));
			VelmorWidgets::set_tooltip (_start_to_playhead_button, _("Set marker time from playhead location"));
			_end_clock.hide ();
			_length_clock.hide ();
		} else {
			attach (_end_box, 1, 2, 0, Gtk::FILL, Gtk::AttachOptions (0));
			// The length clock joins the end box the first time the row shows a range; on later
			// calls it already has its parent and must not be packed again.
			if (!_length_clock.get_parent ()) {
				_end_box.pack_start (_length_clock, false, false, 4);
			}
			_end_clock.set (_location->end (), true);
			_length_clock.set_duration (_location->length (), true);
			_end_clock.show ();
			_length_clock.show ();
			if (_location->is_cd_marker ()) {
				show_cd_track_details ();
			}
			VelmorWidgets::set_tooltip (_remove_button, _("Remove this range"));
			VelmorWidgets::set_tooltip (_start_clock, _("Start time - middle click to locate here"));
			VelmorWidgets::set_tooltip (_end_clock, _("End time - middle click to locate here"));
			VelmorWidgets::set_tooltip (_length_clock, _("Length"));
			VelmorWidgets::set_tooltip (_start_to_playhead_button, _("Set range start from playhead location"));
			VelmorWidgets::set_tooltip (_end_to_playhead_button, _("Set range end from playhead location"));
		}
		set_clock_editable_status ();
	}

	// The location's signals are delivered through the event loop of the thread that binds the
	// row, so the handlers may touch widgets. All six share _location_connections, and dropping
	// that list on the next binding cuts them together.
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	_location->NameChanged.connect (_location_connections, ZELT::invalidator (*this), [this] () { name_changed (); }, loop);
	_location->StartChanged.connect (_location_connections, ZELT::invalidator (*this), [this] () { start_changed (); }, loop);
	_location->EndChanged.connect (_location_connections, ZELT::invalidator (*this), [this] () { end_changed (); }, loop);
	_location->Changed.connect (_location_connections, ZELT::invalidator (*this), [this] () { location_changed (); }, loop);
	_location->FlagsChanged.connect (_location_connections, ZELT::invalidator (*this), [this] () { flags_changed (); }, loop);
	_location->LockChanged.connect (_location_connections, ZELT::invalidator (*this), [this] () { lock_changed (); }, loop);
}

void
LocationEditRow::set_clock_editable_status ()
{
	// Having no location counts as not editable, the same as a locked one.
	const bool editable = _location && !_location->locked ();
	for (AudioClock* c : { &_start_clock, &_end_clock, &_length_clock }) {
		c->set_editable (editable);
	}
}

/* ---- edits of the widgets */

void
LocationEditRow::name_entry_changed ()
{
	if (_self_update_depth || !_location) {
		return;
	}
	// Runs at each change of the text, so the location is renamed while the user is still typing.
	_location->set_name (_name_entry.get_text ());
}

void
LocationEditRow::set_cd_info (char const* key, std::string const& value)
{
	if (_self_update_depth || !_location) {
		return;
	}
	// An absent key is what stands for "empty" or "off". show_cd_track_details tests "scms" and
	// "preemph" by presence alone, so a stored empty string would tick those boxes the next time
	// they are shown.
	if (value.empty ()) {
		_location->cd_info.erase (key);
	} else {
		_location->cd_info[key] = value;
	}
}

void
LocationEditRow::isrc_entry_changed ()
{
	set_cd_info ("isrc", _isrc_entry.get_text ());
}

void
LocationEditRow::performer_entry_changed ()
{
	set_cd_info ("performer", _performer_entry.get_text ());
}

void
LocationEditRow::composer_entry_changed ()
{
	set_cd_info ("composer", _composer_entry.get_text ());
}

void
LocationEditRow::scms_toggled ()
{
	set_cd_info ("scms", _scms_check.get_active () ? "on" : "");
}

void
LocationEditRow::preemph_toggled ()
{
	set_cd_info ("preemph", _preemph_check.get_active () ? "on" : "");
}

void
LocationEditRow::cd_toggled ()
{
	if (_self_update_depth || !_location) {
		return;
	}
	_location->set_cd (_cd_check.get_active (), this);
	// Asks the location, not the check button, so the details follow the flag the location really
	// holds after set_cd.
	if (_location->is_cd_marker ()) {
		show_cd_track_details ();
	} else if (_cd_details_box.get_parent ()) {
		// The box is a member, not a managed widget, so it survives the removal and can be
		// attached again later.
		_row_table.remove (_cd_details_box);
		redraw_request ();
	}
}

void
LocationEditRow::section_toggled ()
{
	if (_self_update_depth || !_location) {
		return;
	}
	_location->set_section (_section_check.get_active ());
}

void
LocationEditRow::hide_toggled ()
{
	if (_self_update_depth || !_location) {
		return;
	}
	_location->set_hidden (_hide_check.get_active (), this);
}

void
LocationEditRow::lock_toggled ()
{
	if (_self_update_depth || !_location) {
		return;
	}
	// Goes by the location's state, not the check's. The resulting lock_changed sets the check
	// under a SelfUpdate, so the answer does not toggle the lock back.
	if (_location->locked ()) {
		_location->unlock ();
	} else {
		_location->lock ();
	}
}

void
LocationEditRow::clock_changed (LocationPart part)
{
	if (_self_update_depth || !_location) {
		return;
	}
	switch (part) {
	case PartStart:
		_location->set_start (_start_clock.last_when (), false);
		// A new start leaves the function here; only end and length edits go on to the session
		// range test below.
		return;
	case PartEnd:
		_location->set_end (_end_clock.last_when (), false);
		break;
	case PartLength:
		// The length is read as a duration beginning at the location's start, then added to it: a
		// start at 10 s with a length of 4 s puts the end at 14 s.
		_location->set_end (_location->start () + _length_clock.current_duration (_location->start ()), false);
		break;
	}
	if (_location->is_session_range () && _session) {
		_session->set_session_range_is_free (false);
	}
}

/* ---- buttons and clicks */

void
LocationEditRow::to_playhead_button_pressed (LocationPart part)
{
	if (!_location || !_session) {
		return;
	}
	// The clocks are not written here; they follow when the location signals its new start or end.
	// PartLength matches neither branch and changes nothing.
	const timepos_t ph (_session->transport_sample ());
	if (part == PartStart) {
		_location->set_start (ph, false);
	} else if (part == PartEnd) {
		_location->set_end (ph, false);
		if (_location->is_session_range ()) {
			_session->set_session_range_is_free (false);
		}
	}
}

void
LocationEditRow::locate_to (timepos_t const& t)
{
	// Shared by the goto buttons and the middle click. The session is asked to move in samples, so
	// whatever time form the clock holds is converted first.
	if (!_session) {
		return;
	}
	_session->request_locate (t.samples (), false, VELMOR::LocateTransportDisposition (2), VELMOR::TransportRequestSource (5));
}

void
LocationEditRow::locate_button_pressed (LocationPart part)
{
	if (part == PartStart) {
		// Uses the position held by the clock, not one read from the location. PartLength is no
		// position and is ignored.
		locate_to (_start_clock.last_when ());
	} else if (part == PartEnd) {
		locate_to (_end_clock.last_when ());
	}
}

bool
LocationEditRow::locate_to_clock (GdkEventButton* ev, AudioClock* clock)
{
	if (Zedor2ezu::Keyboard::is_button2_event (ev)) {
		locate_to (clock->last_when ());
		// Returning true ends the handling of the click, so the clock does not see it; other
		// buttons return false and reach the clock as usual.
		return true;
	}
	return false;
}

void
LocationEditRow::remove_button_pressed ()
{
	if (_location) {
		remove_requested (_location);
	}
}

/* ---- changes of the location */

void
LocationEditRow::name_changed ()
{
	if (!_location) {
		return;
	}
	SelfUpdate su (_self_update_depth);
	// While the user types, the entry already holds the name it has just set. Writing it again
	// would move the cursor to the start of the text at each keystroke, so only a differing name
	// is put in.
	if (_name_entry.get_text () != _location->name ()) {
		_name_entry.set_text (_location->name ());
	}
	// Set for every kind of location, though just the loop and punch rows show the label.
	_name_label.set_text (_location->name ());
}

void
LocationEditRow::start_changed ()
{
	if (!_location) {
		return;
	}
	// Under the guard, a value change signalled by the clock is not taken by clock_changed for a
	// user's edit.
	SelfUpdate su (_self_update_depth);
	_start_clock.set (_location->start ());
}

void
LocationEditRow::end_changed ()
{
	if (!_location) {
		return;
	}
	SelfUpdate su (_self_update_depth);
	_end_clock.set (_location->end ());
	_length_clock.set_duration (_location->length ());
}

void
LocationEditRow::location_changed ()
{
	if (!_location) {
		return;
	}
	SelfUpdate su (_self_update_depth);
	// This signal does not say what changed, so all three clocks are refreshed, and whether they
	// can be edited is worked out again.
	_start_clock.set (_location->start ());
	_end_clock.set (_location->end ());
	_length_clock.set_duration (_location->length ());
	set_clock_editable_status ();
}

void
LocationEditRow::lock_changed ()
{
	if (!_location) {
		return;
	}
	SelfUpdate su (_self_update_depth);
	// The guard matters most here, because lock_toggled flips the current state. If the location
	// gets locked elsewhere, ticking the check emits a toggle, and unguarded that would unlock it
	// at once.
	_lock_check.set_active (_location->locked ());
	set_clock_editable_status ();
}

void
LocationEditRow::flags_changed ()
{
	if (!_location) {
		return;
	}
	SelfUpdate su (_self_update_depth);
	_cd_check.set_active (_location->is_cd_marker ());
	_section_check.set_active (_location->is_section ());
	_hide_check.set_active (_location->is_hidden ());
	// The CD and section flags exclude each other in the row, so the user has to clear one before
	// setting the other. A cue marker, tested first, can have neither changed; a section has only
	// the section check live; a CD location only the CD check; a location with none of these flags
	// has both.
	if (_location->is_cue_marker ()) {
		_cd_check.set_sensitive (false);
		_section_check.set_sensitive (false);
	} else if (_location->is_section ()) {
		_cd_check.set_sensitive (false);
		_section_check.set_sensitive (true);
	} else {
		_cd_check.set_sensitive (true);
		_section_check.set_sensitive (!_location->is_cd_marker ());
	}
}

void
LocationEditRow::show_cd_track_details ()
{
	if (!_location) {
		return;
	}
	std::map<std::string, std::string> const& info = _location->cd_info;
	std::map<std::string, std::string>::const_iterator i;
	if ((i = info.find ("isrc")) != info.end ()) {
		_isrc_entry.set_text (i->second);
	}
	if ((i = info.find ("performer")) != info.end ()) {
		_performer_entry.set_text (i->second);
	}
	if ((i = info.find ("composer")) != info.end ()) {
		_composer_entry.set_text (i->second);
	}
	// The key's presence means on, whatever its value, matching set_cd_info, which erases the key
	// when the box is unticked.
	if (info.count ("scms")) {
		_scms_check.set_active (true);
	}
	if (info.count ("preemph")) {
		_preemph_check.set_active (true);
	}
	if (!_cd_details_box.get_parent ()) {
		// Goes into the table's second line across columns 0 to 8, which ends just before the
		// remove button in column 8 and the date in column 9.
		_row_table.attach (_cd_details_box, 0, 8, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 0);
	}
	// The labels and entries inside were not shown one by one, so showing the box alone would
	// leave it blank.
	_cd_details_box.show_all ();
}
