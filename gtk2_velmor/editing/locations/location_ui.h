#pragma once

/* The locations list: the loop and punch ranges at the top, then the
 * markers and the ranges, each in order of start, one editable row each.
 * Buttons add a marker or a range at the audible position; a row's remove
 * button removes its location, undoably. The list follows the session's
 * locations as they come, go and move, keeps all its clocks in one mode and
 * saves that mode under its own state name. The locations window and the
 * editor's "Ranges & Marks" page each hold one. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/id.h"

#include "velmor/session/session_handle.h"

#include "widgets/containers.h"

#include "editing/locations/location_edit_row.h"
#include "config/audio_clock.h"

class ClockGroup;
class XMLNode;

namespace VELMOR {
class Location;
}

// Made by the locations window and the editor's page, which own it; GUI
// thread only; the session's location signals arrive through the GUI event
// loop (a removal at once, while the location still exists).
class LocationUI : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	// state_node_name: the name its clock mode is saved under
	explicit LocationUI (std::string const& state_node_name);
	~LocationUI () override;

	// follows the session's locations; the clock mode from the session's saved
	// state, else the primary clock's
	void set_session (VELMOR::Session*) override;
	// drops every row and lets go of the loop and punch locations
	void session_going_away () override;

	/* rebuilds every row (only while the list is shown) */
	void refresh_location_list ();

	/* a row asked to remove its location: done in a later idle step, as one
	 * undo step, if the location is still there then */
	void location_remove_requested (VELMOR::Location*);
	void do_location_remove (ZELT::ID const&);
	// A marker ("mark" and a number) or a range at the audible sample; one undo
	// step each. A new marker's name is focused when the option says so.
	void add_new_location ();
	void add_new_range ();

	// a new node (the caller owns it) with the clocks' mode; set_state takes it
	// back (-1 for another node or an unknown mode)
	XMLNode* get_state () const;
	int set_state (XMLNode const&);

	// the mode every row's clocks share
	AudioClock::Mode clock_mode () const;

	/* the rows, for the windows and for tests */
	LocationEditRow& loop_row () { return _loop_row; }
	LocationEditRow& punch_row () { return _punch_row; }
	Gtk::VBox& marker_rows () { return _marker_rows; }
	Gtk::VBox& range_rows () { return _range_rows; }
	Gtk::Button& add_marker_button () { return _add_marker_button; }
	Gtk::Button& add_range_button () { return _add_range_button; }
	/* the row of the location in the marker or range list, or none */
	LocationEditRow* row_of (VELMOR::Location const*);
	/* how wide a range's row is, clocks and all, in the clocks' mode (0
	 * without a session): the rows of an empty session are narrower, and
	 * a window as narrow cuts the rows made later */
	int range_row_width ();
	/* the lists' scrolled windows */
	Gtk::ScrolledWindow& marker_scroller () { return _marker_scroller; }
	Gtk::ScrolledWindow& range_scroller () { return _range_scroller; }

private:
	std::string _state_node_name;
	LocationEditRow _loop_row;
	LocationEditRow _punch_row;
	Gtk::VBox _loop_punch_box;
	VelmorWidgets::VPane _pane;
	Gtk::VBox _marker_rows;
	Gtk::ScrolledWindow _marker_scroller;
	Gtk::VBox _range_rows;
	Gtk::ScrolledWindow _range_scroller;
	Gtk::VBox _marker_frame_box;
	Gtk::VBox _range_frame_box;
	Gtk::Button _add_marker_button;
	Gtk::Button _add_range_button;
	// the marker just added, whose row gets the focus
	VELMOR::Location* _newest_location = 0;
	std::unique_ptr<ClockGroup> _clock_group;
	// the mode read from saved state, once known
	AudioClock::Mode _stored_clock_mode = AudioClock::Timecode;
	bool _clock_mode_known = false;

	// a row per location in order of start (loop and punch to their own rows)
	void map_locations (std::list<VELMOR::Location*> const&);
	// a row in its place by start; xrun markers get none
	void location_added (VELMOR::Location*);
	void location_removed (VELMOR::Location*);
	// a row moves to its new place by start
	void start_changed (VELMOR::Location*);
	void location_redraw_ranges ();
	/* whether the location is still one of the session's */
	bool still_there (VELMOR::Location const*) const;
	// a row for the location, in the list's clock group, its remove request
	// handled here
	LocationEditRow* make_row (VELMOR::Location*);
	void clear_rows ();
	AudioClock::Mode clock_mode_from_session_instant_xml ();
	// runs `change` on the session's locations as one undo step (the whole
	// list's state before and after)
	void locations_command (std::string const& name, std::function<void ()> change);
};
