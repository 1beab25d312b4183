#pragma once

/* The gain envelope of an audio region, drawn and edited in its view. An
 * edit of an inactive envelope makes it active, in the edit's own undo
 * step: undoing the edit also leaves the envelope inactive again. */

#include <memory>
#include <string>

#include "editing/regions/region_fx_line.h"

class AudioRegionView;
class XMLNode;

/* Made and owned by its audio region view as the line it shows while the
 * gain envelope is chosen. */
class AudioRegionGainLine : public RegionFxLine
{
public:
	AudioRegionGainLine (std::string const& name, AudioRegionView&, VelmorCanvas::Container& parent, std::shared_ptr<VELMOR::AutomationList> envelope);
	~AudioRegionGainLine () override;

	AudioRegionView& audio_region_view () const { return _arv; }

	void start_drag_single (ControlPoint*, double x, float fraction) override;
	void start_drag_line (uint32_t i1, uint32_t i2, float fraction) override;
	void start_drag_multiple (std::list<ControlPoint*> const&, float fraction) override;
	void end_drag (bool with_push) override;
	void end_drag_aborted () override;
	void end_draw_merge () override;
	/* an inactive envelope becomes active, with an undo record */
	void enable_automation () override;

protected:
	/* an envelope without points plays at unity */
	bool value_without_points (double&) const override;
	/* a removal of a point activates the envelope, in the same step */
	void removing_point () override;

private:
	void start_envelope_step ();

	AudioRegionView& _arv;
	/* the region before a drag of its inactive envelope */
	XMLNode* _region_before = nullptr;
};
