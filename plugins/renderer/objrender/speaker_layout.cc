/*
 * Turns flat speaker tables into nested layers and rows that hold just the speakers a zone mask
 * keeps. The constructor copies a table, then runs build_grid once per mask with the group bits
 * from excluded_groups. A speaker's index in its table is its output channel, which both
 * channel_of_code and the grids hand out.
 */
#include "objrender/speaker_layout.h"

#include "objrender/objrender.h"

#include <algorithm>

namespace objrender {

namespace {

// The LFE must stay fourth, since lfe_channel() returns a fixed 3.
const Speaker LAYOUT_7_1_4[12] = {
	{KIT_BED_L, GROUP_SCREEN, 0.0f, 0.0f, 0.0f},
	{KIT_BED_R, GROUP_SCREEN, 1.0f, 0.0f, 0.0f},
	{KIT_BED_C, GROUP_SCREEN, 0.5f, 0.0f, 0.0f},
	{KIT_BED_LFE, GROUP_LFE, 0.5f, 0.0f, 0.0f},
	{KIT_BED_LSS, GROUP_SIDE, 0.0f, 0.5f, 0.0f},
	{KIT_BED_RSS, GROUP_SIDE, 1.0f, 0.5f, 0.0f},
	{KIT_BED_LRS, GROUP_REAR, 0.0f, 1.0f, 0.0f},
	{KIT_BED_RRS, GROUP_REAR, 1.0f, 1.0f, 0.0f},
	{KIT_BED_LTF, GROUP_TOP, 0.0f, 0.0f, 1.0f},
	{KIT_BED_RTF, GROUP_TOP, 1.0f, 0.0f, 1.0f},
	{KIT_BED_LTR, GROUP_TOP, 0.0f, 1.0f, 1.0f},
	{KIT_BED_RTR, GROUP_TOP, 1.0f, 1.0f, 1.0f},
};

// The surrounds carry both side and rear bits, so masks 1, 2, 3 and 5 each remove them.
const Speaker LAYOUT_5_1[6] = {
	{KIT_BED_L, GROUP_SCREEN, 0.0f, 0.0f, 0.0f},
	{KIT_BED_R, GROUP_SCREEN, 1.0f, 0.0f, 0.0f},
	{KIT_BED_C, GROUP_SCREEN, 0.5f, 0.0f, 0.0f},
	{KIT_BED_LFE, GROUP_LFE, 0.5f, 0.0f, 0.0f},
	{KIT_BED_LS, GROUP_SIDE | GROUP_REAR, 0.0f, 0.5f, 0.0f},
	{KIT_BED_RS, GROUP_SIDE | GROUP_REAR, 1.0f, 0.5f, 0.0f},
};

} // namespace

SpeakerLayout::SpeakerLayout(const Speaker* speakers, int count) : _count(count)
{
	std::copy(speakers, speakers + count, _speakers);
	for (int z = 0; z < ZONE_MASK_COUNT; ++z)
		build_grid(_grids[z], excluded_groups((uint8_t)z));
}

const SpeakerLayout* SpeakerLayout::for_format(uint32_t format)
{
	static const SpeakerLayout l714(LAYOUT_7_1_4, 12);
	static const SpeakerLayout l51(LAYOUT_5_1, 6);
	if (format == RK_SPEAKERS_7_1_4)
		return &l714;
	if (format == RK_SPEAKERS_5_1)
		return &l51;
	return nullptr;
}

uint8_t SpeakerLayout::excluded_groups(uint8_t zones)
{
	static const uint8_t EXCLUDED[ZONE_MASK_COUNT] = {
		0, GROUP_SIDE, GROUP_REAR, GROUP_SIDE | GROUP_REAR, GROUP_TOP, GROUP_SIDE | GROUP_REAR | GROUP_TOP};
	return zones < ZONE_MASK_COUNT ? EXCLUDED[zones] : 0;
}

int SpeakerLayout::channel_of_code(uint8_t code) const
{
	for (int i = 0; i < _count; ++i)
		if (_speakers[i].code == code)
			return i;
	return -1;
}

// Layers by z, rows by y, speakers by x, from the speakers the mask keeps.
void SpeakerLayout::build_grid(PanGrid& grid, uint8_t excluded) const
{
	grid.layer_count = 0;
	for (float lz : {0.0f, 1.0f}) {
		GridLayer layer{};
		layer.z = lz;
		for (float ry : {0.0f, 0.5f, 1.0f}) {
			GridRow row{};
			row.y = ry;
			for (int i = 0; i < _count; ++i) {
				const Speaker& s = _speakers[i];
				// Coordinates are compared exactly: a table entry whose y is not 0, 0.5 or 1, or
				// whose z is not 0 or 1, would land in no grid.
				if ((s.groups & (excluded | GROUP_LFE)) || s.z != lz || s.y != ry)
					continue;
				row.speaker[row.count] = i;
				row.x[row.count] = s.x;
				++row.count;
			}
			// The full screen row arrives as L, R, C with x 0, 1, 0.5 and leaves as channels 0, 2,
			// 1.
			for (int a = 1; a < row.count; ++a)   // insertion sort by x
				for (int b = a; b > 0 && row.x[b] < row.x[b - 1]; --b) {
					std::swap(row.x[b], row.x[b - 1]);
					std::swap(row.speaker[b], row.speaker[b - 1]);
				}
			// Mask 5 on 7.1.4 keeps one layer with one row, the screen.
			if (row.count)
				layer.rows[layer.row_count++] = row;
		}
		if (layer.row_count)
			grid.layers[grid.layer_count++] = layer;
	}
}

} // namespace objrender
