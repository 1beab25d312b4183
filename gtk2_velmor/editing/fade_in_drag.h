#pragma once

/* Drags the end of the fade-in of the dragged audio regions: every one
 * gets the length the pointer gives on the primary region, at least 64
 * samples and never into its fade-out. One undo step; a click changes
 * nothing; an abort puts the fades back. */

#include "editing/region_drag.h"

class FadeInDrag : public RegionDrag
{
public:
	FadeInDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

	/* the fade length for a pointer at sample p over a region at `pos` of
	 * length `len` with fades `fi` and `fo` */
	static samplecnt_t length_for (samplepos_t p, samplepos_t pos, samplecnt_t len, samplecnt_t fi, samplecnt_t fo);

private:
	samplepos_t pointer_sample (GdkEvent const*) const;
	void apply (samplecnt_t);
};
