// Speaker gains of one object or bed channel on a layout: the separable
// constant-power panning, size spread, snap and zones described in objrender.h.
#pragma once

#include "objrender/speaker_layout.h"

namespace objrender {

// Where an object is and how it is spread, as PointPanner::place_of makes
// it from a record: every value in 0..1, zones 0..5. The defaults are the
// room centre, a point, no snap, no zones.
struct PanPlace {
	float x = 0.5f, y = 0.5f, z = 0.0f;
	float size_x = 0.0f, size_y = 0.0f, size_z = 0.0f;
	bool snap = false;
	uint8_t zones = 0;
};

// Stateless: the gains of a place, worked out when a record arrives or the
// layout changes (not per sample). Real-time safe: no allocation.
class PointPanner {
public:
	// Writes layout.channel_count() gains (unit power) for a place.
	static void object_gains(const SpeakerLayout& layout, const PanPlace& place, float* gains);
	// Gains of a bed channel of the given speaker code: 1 on its own speaker
	// when the layout has it, else the point gains at its nominal place.
	static void bed_gains(const SpeakerLayout& layout, uint8_t code, float* gains);
	// The place of a record: elevation switch applied, values clipped to the room.
	static PanPlace place_of(const kit_event& ev);

private:
	// Constant-power weights over n sorted positions for a span [p - s, p + s].
	static void axis_weights(const float* pos, int n, float p, float s, float* w);
};

} // namespace objrender
