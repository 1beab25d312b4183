#pragma once

/* Clocks that show the extent of the editor's time selection (start, end,
 * length) and, optionally, the punch range. A click on a start, end or punch
 * clock moves the playhead there. */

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

class TimeInfoBox : public CairoHPacker, public VELMOR::SessionHandlePtr
{
public:
	TimeInfoBox (std::string const& name, bool with_punch);
	~TimeInfoBox () override;

	void set_session (VELMOR::Session*) override;
	Gdk::Color get_bg () const override;

	/* Shows the editor's time selection now (also called by a periodic check). */
	void selection_changed ();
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
	sigc::connection _poll_connection;
	std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t> _shown;
	bool _shown_any;

	void sync_selection_mode (AudioClock*);
	void sync_punch_mode (AudioClock*);
	bool clock_button_release_event (GdkEventButton*, AudioClock*);
	void watch_punch (VELMOR::Location*);
	void poll ();
};
