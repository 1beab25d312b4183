#pragma once

/* The length of the most recent (or current) take: "<00:01:23.4>" after a
 * take, " 00:01:23.4 " on red while recording, " --:--:--:- " before the
 * first. Redrawn ten times a second while the session records. */

#include "velmor/util/types.h"

#include "pages/rec_info_box.h"

// Held by the recording page beside the x-run and disk-time boxes.
class DurationInfoBox : public RecInfoBox
{
public:
	DurationInfoBox ();
	~DurationInfoBox () override;

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	void dpi_reset () override;
	void update () override;

	/* the session's record state changed: the rapid redraw starts or stops */
	void rec_state_changed ();
	bool rapid_updating () const { return _rapid_conn.connected (); }

	/* the text for a take of `length` samples at `rate` (length below 1: no take) */
	static std::string duration_text (VELMOR::samplecnt_t length, float rate, bool recording);

private:
	sigc::connection _rapid_conn;
};
