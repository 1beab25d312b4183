#pragma once

/* An image with an audition range: a click in the range asks to seek there
 * (as a fraction of the range), and a red line shows the playhead. */

#include <sigc++/signal.h>

#include "export/cimg_area.h"

// The report's time axis, spectrogram and loudness plot; managed by its page.
// The report moves the playhead while it auditions the page's file.
class CimgPlayheadArea : public CimgArea
{
public:
	// range_start and range_width: the audition range's columns in the image
	// (pixels); highlight shades the range while a playhead shows
	CimgPlayheadArea (Cairo::RefPtr<Cairo::ImageSurface>, bool highlight, float range_start, float range_width);

	/* 0 .. 1 of the range; -1 hides it. Redraws only the columns it leaves and enters. */
	void set_playhead (float position);
	float playhead () const { return _playhead; }

	// a button 1 press inside the range, with its fraction (0 to 1) of the range
	sigc::signal<void, float> seek_signal;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	void overlay (cairo_t*, cairo_rectangle_t*) override;

	float _playhead;
	float _range_start;
	float _range_width;
	bool _highlight;
};
