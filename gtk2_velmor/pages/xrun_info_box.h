#pragma once

/* The x-runs of the last (or current) take: the figure while recording, in
 * angle brackets after it, "99+" from 99 on, on red when there were any. */

#include "pages/rec_info_box.h"

// Held by the recording page; the figure is the session's count of capture
// x-runs.
class XrunInfoBox : public RecInfoBox
{
public:
	XrunInfoBox ();

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	void dpi_reset () override;
	void update () override;

	/* the text for `n` x-runs (empty: none drawn) */
	static std::string xrun_text (uint32_t n, bool recording, bool have_take);
};
