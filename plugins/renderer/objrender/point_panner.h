// Speaker gains of one object or bed channel on a layout: the separable
// constant-power panning, size spread, snap and zones described in objrender.h.
#pragma once

#include "objrender/speaker_layout.h"

namespace objrender {

struct PanPlace {
	float x = 0.5f, y = 0.5f, z = 0.0f;
	float size_x = 0.0f, size_y = 0.0f, size_z = 0.0f;
	bool snap = false;
	uint8_t zones = 0;
};

class PointPanner {
public:
	// Writes layout.channel_count() gains (unit power) for a place.
	static void object_gains(const SpeakerLayout& layout, const PanPlace& place, float* gains);
	// Gains of a bed channel of the given speaker code.
	static void bed_gains(const SpeakerLayout& layout, uint8_t code, float* gains);
	// The place of a record: elevation switch applied, values clipped to the room.
	static PanPlace place_of(const kit_event& ev);

private:
	// Constant-power weights over n sorted positions for a span [p - s, p + s].
	static void axis_weights(const float* pos, int n, float p, float s, float* w);
};

} // namespace objrender
