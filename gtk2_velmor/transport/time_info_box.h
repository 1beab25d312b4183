#pragma once

/* Clocks that show the extent of what is selected in the editor (start,
 * end, length) as the mouse mode has it: the time selection, the selected
 * regions (following their playlists' changes) or automation points; and,
 * optionally, the punch range. A click on a start, end or punch clock moves
 * the playhead there. */

#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"

class AudioClock;

namespace VELMOR {
class Location;
}

// Made by the application bar and by the editor's selection properties box;
// GUI thread only. It follows the editor's selection as it changes.
class TimeInfoBox : public CairoHPacker, public VELMOR::SessionHandlePtr
{
public:
	TimeInfoBox (std::string const& name, bool with_punch);
	~TimeInfoBox () override;

	void set_session (VELMOR::Session*) override;
	Gdk::Color get_bg () const override;

	/* what the clocks show follows the editor's selection and mouse mode */
	void selection_changed ();
	void region_selection_changed ();
	void track_mouse_mode ();
	void punch_changed (VELMOR::Location*);

	AudioClock* start_clock () const { return selection_start; }
	AudioClock* end_clock () const { return selection_end; }
	AudioClock* length_clock () const { return selection_length; }
	AudioClock* punch_start_clock () const { return punch_start; }
	AudioClock* punch_end_clock () const { return punch_end; }

private:
	Gtk::Table table;
	AudioClock* selection_start;
	AudioClock* selection_end;
	AudioClock* selection_length;
	AudioClock* punch_start;
	AudioClock* punch_end;
	Gtk::Label selection_title;
	Gtk::Label punch_title;
	bool syncing_selection;
	bool syncing_punch;
	bool with_punch;
	ZELT::ScopedConnectionList punch_connections;
	ZELT::ScopedConnectionList editor_connections;
	ZELT::ScopedConnectionList region_property_connections;
	/* the editor's own (toolkit) signals, made once the editor exists */
	std::vector<sigc::connection> _editor_signals;

	void connect_to_editor ();
	void show_extent (Temporal::timepos_t const& start, Temporal::timepos_t const& end_inclusive, Temporal::timecnt_t const& length, bool force_length);
	// With nothing selected the three selection clocks show no value.
	void set_selection_clocks_off (bool);
	// A mode chosen on one selection clock (or punch clock) is taken by the
	// others of its group.
	void sync_selection_mode (AudioClock*);
	void sync_punch_mode (AudioClock*);
	// A first-button release on a clock that shows a value locates there.
	bool clock_button_release_event (GdkEventButton*, AudioClock*);
	void watch_punch (VELMOR::Location*);
	void punch_location_changed (VELMOR::Location*);
};
