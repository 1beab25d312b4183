#pragma once

/* The navigation strip of the transport bar: the whole session from its start
 * to its end across the width, with the playhead, the marks and ranges by
 * name, cue markers and arrangement sections; a click locates there (or to
 * the mark under the pointer). */

#include <string>
#include <vector>

#include <pangomm/layout.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"

// Held by the application bar; GUI thread only. While a session is set it
// follows the playhead on the GUI's super-rapid timer and redraws when the
// session's marks, their cues or the tempo map change. A strip narrower
// than 1.15 reference labels of the primary clock's unit draws nothing.
class MiniLocator : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	MiniLocator ();
	~MiniLocator () override;

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	/* the x of a sample, and the sample a click at x locates to */
	double sample_to_x (VELMOR::samplepos_t) const;
	VELMOR::samplepos_t x_to_sample (double x) const;
	/* where a release at x locates: the highlighted item's place wherever
	 * the release falls, else the time under x */
	VELMOR::samplepos_t click_target (double x) const;

	// A hot area of the last drawing: its left and right edges in pixels,
	// where a click there locates (samples), and whether the pointer lay in
	// the item's own hover area when it was drawn (one item at most).
	struct ClickTarget {
		double left;
		double right;
		VELMOR::samplepos_t where;
		bool hovered;
	};
	std::vector<ClickTarget> const& click_targets () const { return _click_targets; }

	/* a session option changed: the cue behaviour redraws (cue marks and
	 * sections are drawn dim while cues are not followed), the span rescales */
	void parameter_changed (std::string const&);

	/* the reference label measured again at a new scale, and the size
	 * asked for again (the new allocation counts the labels again) */
	void dpi_changed ();
	/* the playhead's colour again from the theme (after a theme change) */
	void set_colors ();
	/* how many reference labels fit the width; 0: nothing is drawn */
	int label_count () const { return _label_count; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	Glib::RefPtr<Pango::Layout> _layout;
	int _time_mode;    ///< the primary clock's mode the reference label is of
	int _label_width;  ///< the reference label's size in pixels
	int _label_height;
	int _label_count;
	double _samples_per_pixel; ///< a whole number of samples per pixel; 0: no usable scale
	VELMOR::samplepos_t _start;
	VELMOR::samplepos_t _drawn_playhead; ///< the editor's playhead the tick last took; -1: none yet
	int _marker_row_height; ///< the height of the marks' row, from the font
	int _hover_x; ///< the pointer over the strip, -1 when it is outside
	int _hover_y;
	uint32_t _playhead_color;
	std::vector<ClickTarget> _click_targets;
	sigc::connection _rapid_connection;
	ZELT::ScopedConnectionList _location_connections;
	ZELT::ScopedConnectionList _tempo_connections;
	sigc::connection _colors_connection;
	sigc::connection _dpi_connection;
	sigc::connection _gui_parameter_connection;
	bool _hover_taken; ///< an item of the drawing under way has the hover

	/* the marker colour, dimmed for cue marks and sections while the
	 * session does not follow cues */
	uint32_t marker_color (bool hovered, bool cue_or_section) const;
	/* hovered is set when the pointer is inside an item's hover area and no
	 * item drawn before it took the hover */
	void take_hover (bool& hovered, bool inside);
	/* a mark: its flag, and its name in a box reaching at most to limit;
	 * returns the box's right edge (limit when there is no room for it) */
	int draw_mark (Cairo::RefPtr<Cairo::Context> const&, int x, int limit, std::string const& name, bool& hovered);
	/* an arrangement section: a bar on the lowest row from x to limit;
	 * returns the right edge of its hover area */
	int draw_section (Cairo::RefPtr<Cairo::Context> const&, int x, int limit, bool& hovered);
	/* a cue marker on the lower row, with its bar to the next cue (limit);
	 * returns its right edge */
	int draw_cue (Cairo::RefPtr<Cairo::Context> const&, int x, int limit, int cue, bool& hovered);
	/* the arrow at the left edge (x0) for the mark at the session's start,
	 * named when the name fits before x1; returns its right edge, x0 when
	 * nothing was drawn */
	int draw_edge (Cairo::RefPtr<Cairo::Context> const&, int x0, int x1, std::string const& name, bool& hovered);

	void calculate_time_width ();
	void calculate_spacing ();
	void super_rapid_update ();
	void update_mini_locator ();
};
