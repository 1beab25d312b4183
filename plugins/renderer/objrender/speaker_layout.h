// The two speaker layouts of the renderer kit and their panning grids, one
// grid per zone mask. Built once, read-only afterwards.
#pragma once

#include "common/kit_types.h"

#include <cstdint>

namespace objrender {

// Speaker groups that zone masks leave out.
enum SpeakerGroup : uint8_t {
	GROUP_SCREEN = 1,
	GROUP_SIDE = 2,
	GROUP_REAR = 4,
	GROUP_TOP = 8,
	GROUP_LFE = 16
};

// One output channel of a layout.
struct Speaker {
	uint8_t code;    // kit_bed_code
	uint8_t groups;  // SpeakerGroup bits
	float x, y, z;   // place on the panning grid
};

// The speakers of one row of a layer (same y), sorted by x; at most three.
struct GridRow {
	float y;
	int count;
	int speaker[3];   // output channels, left to right
	float x[3];
};

// The rows of one layer (same z), front to back; at most three.
struct GridLayer {
	float z;
	int row_count;
	GridRow rows[3];
};

// The speakers a zone mask leaves in, as layers of rows; the LFE is never in
// a grid, rows and layers left empty drop out.
struct PanGrid {
	int layer_count;
	GridLayer layers[2];   // ear layer first
};

enum { ZONE_MASK_COUNT = 6 };

// The two layouts are function statics, both built by the first for_format
// call (in practice a configuration setter or a renderer's init, off the
// audio thread); afterwards any thread may read them.
class SpeakerLayout {
public:
	// The layout of a speaker format (RK_SPEAKERS_7_1_4 or RK_SPEAKERS_5_1),
	// or null for any other value.
	static const SpeakerLayout* for_format(uint32_t format);

	// 12 for 7.1.4, 6 for 5.1; the LFE is channel 3 in both.
	int channel_count() const { return _count; }
	const Speaker& speaker(int channel) const { return _speakers[channel]; }
	int lfe_channel() const { return 3; }
	// Output channel of a bed code, or -1 when the layout has no such speaker.
	int channel_of_code(uint8_t code) const;
	// The grid of a zone mask; masks above 5 count as 0.
	const PanGrid& grid(uint8_t zones) const { return _grids[zones < ZONE_MASK_COUNT ? zones : 0]; }
	// Groups that a zone mask leaves out.
	static uint8_t excluded_groups(uint8_t zones);

private:
	SpeakerLayout(const Speaker* speakers, int count);
	void build_grid(PanGrid& grid, uint8_t excluded) const;

	Speaker _speakers[12];
	int _count;
	PanGrid _grids[ZONE_MASK_COUNT];
};

} // namespace objrender
