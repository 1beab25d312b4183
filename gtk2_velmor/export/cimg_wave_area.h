#pragma once

/* A channel's waveform in four prepared views; the flags pick the one shown. */

#include "export/cimg_playhead_area.h"

// Made by the export report for every channel of a page; managed by the page.
class CimgWaveArea : public CimgPlayheadArea
{
public:
	// the four views of one channel, drawn by VelmorGraphs::draw_waveform; the
	// range as for the playhead area
	CimgWaveArea (Cairo::RefPtr<Cairo::ImageSurface> linear, Cairo::RefPtr<Cairo::ImageSurface> log, Cairo::RefPtr<Cairo::ImageSurface> rectified,
	              Cairo::RefPtr<Cairo::ImageSurface> rectified_log, float range_start, float range_width);

	/* set directly; the caller redraws with set_dirty () */
	bool logscale;
	bool rectified;

	// the view the flags pick
	Cairo::RefPtr<Cairo::ImageSurface> shown () const;

protected:
	void background (cairo_t*, cairo_rectangle_t*) override;

private:
	// the other three views (the linear one is the base's surface)
	Cairo::RefPtr<Cairo::ImageSurface> _log;
	Cairo::RefPtr<Cairo::ImageSurface> _rect;
	Cairo::RefPtr<Cairo::ImageSurface> _rect_log;
};
