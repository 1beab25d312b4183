#include "objrender/point_panner.h"

#include "objrender/objrender.h"

#include <algorithm>
#include <cmath>

namespace objrender {

namespace {

const float HALF_PI = 1.57079632679f;

float clip01(float v)
{
	return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f;
}

// Adds the squared constant-power gains of point p to w2.
void point_power(const float* pos, int n, float p, float* w2)
{
	if (n == 1 || p <= pos[0]) {
		w2[0] += 1.0f;
		return;
	}
	if (p >= pos[n - 1]) {
		w2[n - 1] += 1.0f;
		return;
	}
	int k = 0;
	while (p >= pos[k + 1])
		++k;
	// pos[k] <= p < pos[k + 1]: a point on a speaker plays from it alone.
	const float t = (p - pos[k]) / (pos[k + 1] - pos[k]);
	if (t <= 0.0f) {
		w2[k] += 1.0f;
		return;
	}
	const float a = std::cos(t * HALF_PI), b = std::sin(t * HALF_PI);
	w2[k] += a * a;
	w2[k + 1] += b * b;
}

} // namespace

void PointPanner::axis_weights(const float* pos, int n, float p, float s, float* w)
{
	std::fill(w, w + n, 0.0f);
	if (s <= 0.0f) {
		point_power(pos, n, p, w);
	} else {
		const float lo = std::max(0.0f, p - s), hi = std::min(1.0f, p + s);
		for (int k = 0; k < RK_SIZE_POINTS; ++k)
			point_power(pos, n, lo + (hi - lo) * (float)k / (RK_SIZE_POINTS - 1), w);
		for (int i = 0; i < n; ++i)
			w[i] /= (float)RK_SIZE_POINTS;
	}
	for (int i = 0; i < n; ++i)
		w[i] = std::sqrt(w[i]);
}

PanPlace PointPanner::place_of(const kit_event& ev)
{
	PanPlace p;
	p.x = clip01(ev.x);
	p.y = clip01(ev.y);
	p.z = ev.elevation_enable ? clip01(ev.z) : 0.0f;
	p.size_x = clip01(ev.size_x);
	p.size_y = clip01(ev.size_y);
	p.size_z = clip01(ev.size_z);
	p.snap = ev.snap != 0;
	p.zones = ev.zones < ZONE_MASK_COUNT ? ev.zones : 0;
	return p;
}

void PointPanner::object_gains(const SpeakerLayout& layout, const PanPlace& place, float* gains)
{
	std::fill(gains, gains + layout.channel_count(), 0.0f);
	const PanGrid& grid = layout.grid(place.zones);
	if (place.snap) {
		int best = -1;
		float best_d = 0.0f;
		for (int l = 0; l < grid.layer_count; ++l)
			for (int r = 0; r < grid.layers[l].row_count; ++r) {
				const GridRow& row = grid.layers[l].rows[r];
				for (int s = 0; s < row.count; ++s) {
					const float dx = place.x - row.x[s], dy = place.y - row.y, dz = place.z - grid.layers[l].z;
					const float d = dx * dx + dy * dy + dz * dz;
					if (best < 0 || d < best_d) {
						best = row.speaker[s];
						best_d = d;
					}
				}
			}
		gains[best] = 1.0f;
		return;
	}
	float lz[2], wl[2];
	for (int l = 0; l < grid.layer_count; ++l)
		lz[l] = grid.layers[l].z;
	axis_weights(lz, grid.layer_count, place.z, place.size_z, wl);
	for (int l = 0; l < grid.layer_count; ++l) {
		if (wl[l] == 0.0f)
			continue;
		const GridLayer& layer = grid.layers[l];
		float ry[3], wr[3];
		for (int r = 0; r < layer.row_count; ++r)
			ry[r] = layer.rows[r].y;
		axis_weights(ry, layer.row_count, place.y, place.size_y, wr);
		for (int r = 0; r < layer.row_count; ++r) {
			if (wr[r] == 0.0f)
				continue;
			const GridRow& row = layer.rows[r];
			float wx[3];
			axis_weights(row.x, row.count, place.x, place.size_x, wx);
			for (int s = 0; s < row.count; ++s)
				gains[row.speaker[s]] += wl[l] * wr[r] * wx[s];
		}
	}
}

void PointPanner::bed_gains(const SpeakerLayout& layout, uint8_t code, float* gains)
{
	std::fill(gains, gains + layout.channel_count(), 0.0f);
	const int direct = layout.channel_of_code(code);
	if (direct >= 0) {
		gains[direct] = 1.0f;
		return;
	}
	PanPlace p;
	kit_bed_code_position(code, &p.x, &p.y, &p.z);
	object_gains(layout, p, gains);
}

} // namespace objrender
