#pragma once

/* A navigation strip of the timeline around the playhead: time labels in the
 * primary clock's unit, the marks and the session's start and end; a click
 * locates there (or to the mark under the pointer), the wheel jumps, and the
 * context menu sets how much time the strip spans. */

#include <string>
#include <vector>

#include <pangomm/layout.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "temporal/timeline.h"

#include "widgets/cairo_widget.h"

namespace Gtk {
class Menu;
}

// GUI thread only; a click or a wheel step locates the session at once, but
// not while it records. The playhead stays in the middle, redrawn on the
// super-rapid timer when it moved a pixel.
class MiniTimeline : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	MiniTimeline ();
	~MiniTimeline () override;

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	// the playhead's colour again from the theme; the label font (and the size
	// asked for) again after a change of scale; a redraw
	void set_colors ();
	void dpi_changed ();
	void update_minitimeline ();
	/* the hot areas of the last drawing: (left, right, position, under the pointer) */
	struct ClickTarget {
		int left;
		int right;
		VELMOR::samplepos_t position;
		bool hovered;
	};
	std::vector<ClickTarget> const& click_targets () const { return _click_targets; }

	/* the time across the whole strip, in seconds, kept in the session's
	 * "minitimeline-span" (the context menu offers 30 s to 20 min) */
	void set_span (int64_t seconds);
	/* the sample under an x, with the playhead in the middle */
	VELMOR::samplepos_t x_to_sample (double x) const;
	double sample_to_x (VELMOR::samplepos_t) const;
	/* how many labels fit the width, and the time between two (samples, a
	 * whole number of seconds) */
	int label_count () const { return _label_count; }
	VELMOR::samplecnt_t label_step () const { return _label_step; }
	/* the label text of a position in the primary clock's unit */
	std::string format_time (VELMOR::samplepos_t) const;
	/* where a wheel step goes from the playhead (up: later): a sixtieth of
	 * the span, half a second with the fine modifier, a tenth with both */
	VELMOR::samplepos_t scroll_target (bool up, unsigned modifiers) const;

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	// A mark as the strip draws it: its cue number (-1 for an ordinary
	// mark and the session's start and end), name and position.
	struct MarkerEntry {
		int cue;
		std::string name;
		Temporal::timepos_t position;
	};
	Glib::RefPtr<Pango::Layout> _layout;
	int _label_width;
	int _label_height;
	int _label_count;
	VELMOR::samplecnt_t _label_step;
	VELMOR::samplecnt_t _span_samples;
	double _pixels_per_sample;
	VELMOR::samplepos_t _drawn_playhead;
	Gtk::Menu* _span_menu;
	sigc::connection _rapid_connection;
	std::vector<ClickTarget> _click_targets;
	int _time_mode;
	int _marker_row_height;
	int _hover_x;
	int _hover_y;
	uint32_t _playhead_color;
	ZELT::ScopedConnectionList _location_connections;
	ZELT::ScopedConnectionList _tempo_connections;
	sigc::connection _colors_connection;
	sigc::connection _dpi_connection;
	sigc::connection _gui_parameter_connection;

	void draw_dots (Cairo::RefPtr<Cairo::Context> const&, int left, int right, int y, uint32_t color);
	int draw_mark (Cairo::RefPtr<Cairo::Context> const&, int x, int limit, std::string const& name, bool& hovered);
	int draw_cue (Cairo::RefPtr<Cairo::Context> const&, int x, int limit, int cue, bool& hovered);
	int draw_edge (Cairo::RefPtr<Cairo::Context> const&, int x0, int x1, bool left, std::string const& name, bool& hovered);
	uint32_t marker_color (bool hovered, bool cue) const;
	static VELMOR::samplepos_t sample_of (Temporal::timepos_t const&);

	void calculate_time_width ();
	void calculate_time_spacing ();
	void super_rapid_update ();
	void parameter_changed (std::string);
	void build_minitl_context_menu ();
};
