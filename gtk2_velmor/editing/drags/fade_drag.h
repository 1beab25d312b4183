#pragma once

/* What FadeInDrag and FadeOutDrag share: every dragged audio region gets
 * the fade length the pointer gives on the primary region. One undo step;
 * a click changes nothing; an abort puts the fades back. The subclasses
 * say which fade, where its moving end is and how the pointer maps to a
 * length. */

#include "editing/drags/region_drag.h"

namespace VELMOR {
class AudioRegion;
}

/* Never made itself; its two subclasses are. */
class FadeDrag : public RegionDrag
{
public:
	FadeDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	/* a fade's length is its handle's place in time alone */
	bool autoscrolls_vertically () const override { return false; }
	bool y_motion_relevant () const override { return false; }

protected:
	/* the primary region, or null when it is not audio */
	std::shared_ptr<VELMOR::AudioRegion> primary_audio () const;
	samplepos_t pointer_sample (GdkEvent const*) const;

	/* the fade length for a pointer at sample p over region r */
	virtual samplecnt_t length_at (VELMOR::AudioRegion const& r, samplepos_t p) const = 0;
	virtual void set_fade_length (VELMOR::AudioRegion&, samplecnt_t) const = 0;
	virtual void set_fade_active (VELMOR::AudioRegion&) const = 0;
	/* shows the verbose cursor and view preview for a fade of length n on r */
	virtual void show_fade (VELMOR::AudioRegion const& r, samplecnt_t n) = 0;
	virtual char const* undo_name () const = 0;

private:
	void apply (samplecnt_t);

	/* the regions' change records were cleared at the first move: from
	 * then on they hold this drag's changes alone */
	bool _moved = false;
};
