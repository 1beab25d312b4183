#pragma once

/* The readout over an audio region under the mouse: a vertical arrow at
 * the pointer and the highest and lowest value of the region's waveform
 * there (over all channels), as values and in dBFS. */

#include <string>

#include <sigc++/trackable.h>

#include "velmor/util/types.h"

using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace VelmorCanvas {
class Arrow;
class Item;
class Text;
}

class AudioRegionView;

/* One for the editor, made with its canvas; shown while the pointer moves
 * over an audio region in Internal Edit mode or with the snap modifier. */
class RegionPeakCursor : public sigc::trackable
{
public:
	/* the items go into `parent`, which owns them; `parent` lies in window
	 * coordinates (it does not scroll) */
	explicit RegionPeakCursor (VelmorCanvas::Item* parent);

	void set (AudioRegionView*, samplepos_t position, samplecnt_t samples_per_pixel);
	void show ();
	void hide ();
	bool visible () const;
	std::string text () const;

private:
	void color_handler ();
	VelmorCanvas::Text* _canvas_text;
	VelmorCanvas::Arrow* _canvas_arrow;
};
