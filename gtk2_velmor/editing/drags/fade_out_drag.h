#pragma once

/* Drags the start of the fade-out of the dragged audio regions: every one
 * gets the length the pointer gives on the primary region, at least 64
 * samples and never into its fade-in. One undo step; a click changes
 * nothing; an abort puts the fades back. */

#include "editing/drags/fade_drag.h"

/* Started by a first-button press on a selected region's fade-out handle. */
class FadeOutDrag : public FadeDrag
{
public:
	FadeOutDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;

	static samplecnt_t length_for (samplepos_t p, samplepos_t pos, samplecnt_t len, samplecnt_t fi, samplecnt_t fo);

private:
	samplecnt_t length_at (VELMOR::AudioRegion const&, samplepos_t) const override;
	void set_fade_length (VELMOR::AudioRegion&, samplecnt_t) const override;
	void set_fade_active (VELMOR::AudioRegion&) const override;
	void show_fade (VELMOR::AudioRegion const&, samplecnt_t) override;
	char const* undo_name () const override;
};
