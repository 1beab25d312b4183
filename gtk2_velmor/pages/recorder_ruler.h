#pragma once

/* The time ruler over the recording page's take summaries: clock times
 * ("00:01:00") at whole-second steps over the page's span, with ticks; a
 * click moves the playhead there unless the session records. A ruler too
 * narrow for two labels draws the span's start alone. */

#include <pangomm/layout.h>

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"

#include "pages/recorder_ui.h"

// Made and owned by the recording page, which gives it the span of its take
// summaries.
class RecorderUI::RecRuler : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	RecRuler ();
	~RecRuler () override;

	void set_gui_extents (VELMOR::samplepos_t start, VELMOR::samplepos_t end);
	void set_right_edge (int);
	VELMOR::samplepos_t start () const { return _start; }
	VELMOR::samplepos_t end () const { return _end; }

	/* the ticks a ruler of `width` pixels draws over the span: their
	 * samples, and the step between them (0 when no label fits twice) */
	struct Ticks {
		VELMOR::samplepos_t step = 0;
		std::vector<VELMOR::samplepos_t> at;
	};
	static Ticks ticks (VELMOR::samplepos_t start, VELMOR::samplepos_t end, VELMOR::samplecnt_t rate, int width, int label_width);
	/* the labels drawn last */
	std::vector<std::string> const& labels () const { return _labels; }
	int time_width () const { return _time_width; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;

private:
	Glib::RefPtr<Pango::Layout> _layout;
	int _time_width;
	int _time_height;
	int _right_edge;
	VELMOR::samplepos_t _start;
	VELMOR::samplepos_t _end;
	std::vector<std::string> _labels;
};
