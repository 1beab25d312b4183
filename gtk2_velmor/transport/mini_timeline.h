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

#include "widgets/cairo_widget.h"

namespace Gtk {
class Menu;
}

class MiniTimeline : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	MiniTimeline ();
	~MiniTimeline () override;

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	void set_span (int64_t seconds);
	/* the sample under an x, with the playhead in the middle */
	VELMOR::samplepos_t x_to_sample (double x) const;
	double sample_to_x (VELMOR::samplepos_t) const;
	int label_count () const { return _label_count; }
	VELMOR::samplecnt_t label_step () const { return _label_step; }
	/* the label text of a position in the primary clock's unit */
	std::string format_time (VELMOR::samplepos_t) const;
	/* where a wheel step goes from the playhead (up: later) */
	VELMOR::samplepos_t scroll_target (bool up, unsigned modifiers) const;

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;

private:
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
	struct ClickTarget {
		double left, right;
		VELMOR::samplepos_t where;
	};
	std::vector<ClickTarget> _click_targets;

	void calculate_time_width ();
	void calculate_time_spacing ();
	void super_rapid_update ();
	void parameter_changed (std::string);
	void build_minitl_context_menu ();
};
