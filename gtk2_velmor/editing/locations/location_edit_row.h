#pragma once

/* One line of the locations list: the editor of one marker, range, the
 * session range, or the loop or punch range. Its name, start (and for a
 * range its end and length) in clocks, the flags a user may switch (CD,
 * arrangement section, hidden, locked), a remove button and the date it was
 * made; a CD location has a second line of CD track details. Every edit goes
 * straight into the location, and every change of the location, whoever
 * made it, is shown again. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "widgets/velmor_button.h"

#include "shared_widgets/audio_clock.h"

namespace VELMOR {
class Location;
}

class ClockGroup;

// Made by the locations list (LocationUI) for each location, and kept as a
// member for the loop and punch rows; GUI thread. The edits are not undo
// steps.
class LocationEditRow : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	enum LocationPart {
		PartStart = 0,
		PartEnd = 1,
		PartLength = 2
	};

	// either may come later through set_session and set_location
	LocationEditRow (VELMOR::Session* = 0, VELMOR::Location* = 0);
	~LocationEditRow () override;

	// Shows a location (or none) and follows its changes; the loop and punch rows
	// are given another location when the session's changes.
	void set_location (VELMOR::Location*);
	VELMOR::Location* location () const { return _location; }
	// the clocks work in the session's time; without a session the row lets go
	// of its location
	void set_session (VELMOR::Session*) override;
	// the row's clocks follow the group's mode (the list shares one group)
	void set_clock_group (ClockGroup&);
	void unset_clock_group ();
	// the keyboard focus to the name entry (a new location's row)
	void focus_name ();

	/* the row asks its list to remove the location; it never removes it */
	sigc::signal<void, VELMOR::Location*> remove_requested;
	/* the row changed its height (the CD details came or went) */
	sigc::signal<void> redraw_request;

	/* the widgets, for the list and for tests */
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Label& name_label () { return _name_label; }
	Gtk::Label& date_label () { return _date_label; }
	AudioClock& start_clock () { return _start_clock; }
	AudioClock& end_clock () { return _end_clock; }
	AudioClock& length_clock () { return _length_clock; }
	Gtk::CheckButton& cd_check () { return _cd_check; }
	Gtk::CheckButton& section_check () { return _section_check; }
	Gtk::CheckButton& hide_check () { return _hide_check; }
	Gtk::CheckButton& lock_check () { return _lock_check; }
	Gtk::CheckButton& scms_check () { return _scms_check; }
	Gtk::CheckButton& preemph_check () { return _preemph_check; }
	Gtk::Entry& isrc_entry () { return _isrc_entry; }
	Gtk::Entry& performer_entry () { return _performer_entry; }
	Gtk::Entry& composer_entry () { return _composer_entry; }
	Gtk::HBox& cd_details_box () { return _cd_details_box; }
	VelmorWidgets::VelmorButton& remove_button () { return _remove_button; }
	VelmorWidgets::VelmorButton& start_to_playhead_button () { return _start_to_playhead_button; }
	VelmorWidgets::VelmorButton& end_to_playhead_button () { return _end_to_playhead_button; }
	VelmorWidgets::VelmorButton& start_goto_button () { return _start_goto_button; }
	VelmorWidgets::VelmorButton& end_goto_button () { return _end_goto_button; }

	/* what the buttons and clocks do */
	// The start or end to the playhead; an edit of the session range's end makes
	// the range fixed (no longer following the session's content).
	void to_playhead_button_pressed (LocationPart);
	// moves the playhead to the start or end shown
	void locate_button_pressed (LocationPart);
	// A clock's new value into the location (ignored while the row updates
	// itself); the length clock sets the end from the start.
	void clock_changed (LocationPart);

private:
	VELMOR::Location* _location = 0;
	Gtk::Table _row_table;
	Gtk::Entry _name_entry;
	Gtk::Label _name_label;
	Gtk::Label _date_label;
	Gtk::HBox _start_box;
	Gtk::HBox _end_box;
	AudioClock _start_clock;
	AudioClock _end_clock;
	AudioClock _length_clock;
	VelmorWidgets::VelmorButton _start_to_playhead_button;
	VelmorWidgets::VelmorButton _end_to_playhead_button;
	VelmorWidgets::VelmorButton _start_goto_button;
	VelmorWidgets::VelmorButton _end_goto_button;
	Gtk::CheckButton _cd_check;
	Gtk::CheckButton _section_check;
	Gtk::CheckButton _hide_check;
	Gtk::CheckButton _lock_check;
	VelmorWidgets::VelmorButton _remove_button;
	Gtk::HBox _cd_details_box;
	Gtk::Entry _isrc_entry;
	Gtk::Entry _performer_entry;
	Gtk::Entry _composer_entry;
	Gtk::CheckButton _scms_check;
	Gtk::CheckButton _preemph_check;
	ClockGroup* _clock_group = 0;
	// above zero while the row shows the location's values (the widgets'
	// signals then change nothing)
	int _self_update_depth = 0;
	bool _date_shown = false;
	sigc::connection _name_connection;
	ZELT::ScopedConnectionList _location_connections;

	void attach (Gtk::Widget&, int left, int right, int top, Gtk::AttachOptions x, Gtk::AttachOptions y, int ypad = 0);
	// the date and time the location was made
	void show_date ();
	// the clocks take edits only while the location is unlocked
	void set_clock_editable_status ();
	// the CD details row, from the location's cd_info, attached when missing
	void show_cd_track_details ();
	// stores a CD detail in the location (an empty value removes it)
	void set_cd_info (char const* key, std::string const& value);

	void name_entry_changed ();
	void isrc_entry_changed ();
	void performer_entry_changed ();
	void composer_entry_changed ();
	void scms_toggled ();
	void preemph_toggled ();
	// a CD location gets the details row; taking the flag off removes it
	// (redraw_request)
	void cd_toggled ();
	void section_toggled ();
	void hide_toggled ();
	// locks an unlocked location, unlocks a locked one
	void lock_toggled ();
	void remove_button_pressed ();
	// a middle click on a clock moves the playhead there
	bool locate_to_clock (GdkEventButton*, AudioClock*);
	void locate_to (Temporal::timepos_t const&);

	void name_changed ();
	void start_changed ();
	void end_changed ();
	void location_changed ();
	void flags_changed ();
	void lock_changed ();
};
