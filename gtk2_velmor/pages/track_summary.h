#pragma once

/* A track's take summary on the recording page: its regions as bars in its
 * colour over the page's time span, the takes being recorded as bars in the
 * recording colour that grow ten times a second, and the playhead. A click
 * moves the playhead there unless the session records. */

#include <memory>
#include <utility>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"

#include "pages/track_record_axis.h"

namespace VELMOR {
class Region;
class Track;
}

// Owned by its TrackRecordAxis, drawn in the row's right part. GUI thread.
class TrackRecordAxis::TrackSummary : public CairoWidget
{
public:
	// follows the track's playlist, its regions and the transport and arm state
	explicit TrackSummary (std::shared_ptr<VELMOR::Route>);
	~TrackSummary () override;

	// The page's time span in samples, mapped onto the widget's width.
	void set_gui_extents (VELMOR::samplepos_t start, VELMOR::samplepos_t end);
	// Widens [start, end] to hold every take of this recording; false when there
	// is none.
	bool rec_extent (VELMOR::samplepos_t& start, VELMOR::samplepos_t& end) const;
	// redraws only the strip between the old and the new playhead
	void playhead_position_changed (VELMOR::samplepos_t);

	// this recording's takes, start and end in samples
	std::vector<std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t>> const& rec_rects () const { return _rec_rects; }
	// a take grows (the 100 ms timer runs)
	bool rec_updating () const { return _rec_updating; }
	// pixels per sample
	double x_scale () const { return _x_scale; }
	/* what the transport and arm state make of the takes (their signals' work) */
	void maybe_setup_rec_box ();
	/* the growing take follows the track (the 100 ms timer's work) */
	void update_rec_box ();

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	// a click moves the playhead there, unless the session records
	bool on_button_press_event (GdkEventButton*) override;

private:
	void playlist_changed ();
	void playlist_contents_changed ();
	void property_changed (ZELT::PropertyChange const&);
	void render_region (std::shared_ptr<VELMOR::Region>, Cairo::RefPtr<Cairo::Context> const&, double y);

	std::shared_ptr<VELMOR::Track> _track;
	VELMOR::samplepos_t _start;
	VELMOR::samplepos_t _end;
	double _x_scale;
	double _last_playhead;
	bool _rec_updating;
	bool _rec_active;
	// start and end of each take since the recording began
	std::vector<std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t>> _rec_rects;
	ZELT::ScopedConnection _playlist_connection;
	ZELT::ScopedConnectionList _connections;
	sigc::connection _screen_update_connection;
};
