/*
 * Translates EQ and filter settings into calibrated frequency, gain and Q values by looking them
 * up in measured tables. Each lookup first turns the setting into a knob position from 0 to 1,
 * through a parameter range or a row of knob marks, then scales it by 10 to index eleven points
 * and interpolates between neighbours. Frequencies are interpolated logarithmically, gains
 * linearly and Q values over a grid of gain and Q positions. The tables do not change once built,
 * so the lookups share no mutable state.
 */
#include "upgrader.h"

#include <algorithm>
#include <cmath>

namespace QurnDspLib {
namespace Qurn {
namespace UpgraderUtils {

float VostrelParamRange::ConvertToNormalised (float v) const
{
	// A toggle ignores minimum, mapping and factor.
	if (isToggle == 1) return v / maximum;
	const double a = minimum, b = maximum, k = factor;
	switch (mapping) {
	// Both differences change sign together, so a falling range works too: from 2.5 down to 0.5,
	// the value 1.5 gives -1 / -2 = 0.5. Nothing is clamped here, so a value outside the range
	// gives a position outside 0..1.
	case Linear: return float ((v - a) / (b - a));
	case Logarithmic: return float (std::log (v / a) / std::log (b / a));
	// The logarithm lifts the middle of the travel when factor is above 1: over 20..500 with
	// factor 50, the value 260 lies halfway but gives log10 (25.5) / log10 (50) = 0.83.
	case Log10Skew: return float (std::log10 ((v - a) / (b - a) * (k - 1.0) + 1.0) / std::log10 (k));
	case Exp10Skew: {
		// Bends the other way, as factor to the power of the linear position: from 35 down to 3
		// with factor 10, the value 19 gives (3.162 - 1) / 9 = 0.24. Results just short of the end
		// are rounded up to exactly 1.
		const double g = (std::pow (10.0, std::log10 (k) * (v - a) / (b - a)) - 1.0) / (k - 1.0);
		return g > 0.999999 ? 1.0f : float (g);
	}
	default: return 0.0f;
	}
}

// The fields are minimum, maximum, toggle flag, mapping and factor. Factor is -1 where the mapping
// does not read it. The lookups below depend on these ends, so changing one shifts where a setting
// lands in the tables.
VostrelParamRange GetVostrelParamRange (int i)
{
	switch (i) {
	case 0: case 3: case 7: case 8: case 9: case 18: case 21: case 22: case 23: case 30: case 31:
	case 36: case 37: case 38: case 39: case 40:
		return {0, 1, 1, VostrelParamRange::Linear, -1};
	case 2: case 13: case 16: case 20: case 42: return {-20, 20, 0, VostrelParamRange::Linear, -1};
	case 5: return {35, 3, 0, VostrelParamRange::Exp10Skew, 10};
	case 6: return {20, 500, 0, VostrelParamRange::Log10Skew, 50};
	case 10: return {40, 600, 0, VostrelParamRange::Log10Skew, 9};
	case 11: return {-16.5f, 16.5f, 0, VostrelParamRange::Linear, -1};
	case 12: return {0.2f, 2, 0, VostrelParamRange::Log10Skew, 4.45f};
	case 14: case 17: return {2.5f, 0.5f, 0, VostrelParamRange::Linear, -1};
	case 15: return {0.6f, 7, 0, VostrelParamRange::Log10Skew, 6.11f};
	case 19: return {1.5f, 22, 0, VostrelParamRange::Log10Skew, 6.76f};
	case 24: return {1, 100, 0, VostrelParamRange::Log10Skew, 350};
	case 25: return {10, -20, 0, VostrelParamRange::Linear, -1};
	case 26: case 35: return {0.1f, 4, 0, VostrelParamRange::Log10Skew, 10};
	case 32: return {0, 4, 0, VostrelParamRange::Linear, -1};
	case 33: return {-30, 10, 0, VostrelParamRange::Linear, -1};
	case 34: return {0, 40, 0, VostrelParamRange::Linear, -1};
	// Both ends are 0, which leaves no travel to convert a value through.
	default: return {0, 0, 0, VostrelParamRange::Linear, -1};
	}
}

namespace {

// Each row holds the values at six evenly spaced knob positions, 0, 0.2 and so on up to 1. Row 0
// is only a placeholder, since LegacyKnobPosition answers it from a parameter range.
const float knob_marks[5][6] = {
	{0, 0, 0, 0, 0, 0},
	{40, 60, 150, 220, 400, 600},
	{200, 300, 600, 1000, 1600, 2000},
	{600, 1000, 2000, 3000, 5000, 7000},
	{1500, 2000, 5000, 10000, 15000, 22000},
};
// Knob row for each band 0 to 7. Rows 1 to 4 read knob_marks; rows 0 and 5 go through parameter
// ranges 6 and 5.
const int band_row[8] = {4, 3, 2, 1, 4, 1, 0, 5};

// [set][band][point]; set index 1 = flag true
const float freq_table[2][8][11] = {
	{
		{863, 931, 1257, 1875, 2618, 3134, 3924, 5216, 6290, 7120, 7585},
		{647, 701, 957, 1500, 2094, 2432, 3098, 4227, 5383, 6040, 6623},
		{210, 227, 326, 506, 696, 817, 999, 1321, 1680, 1895, 2052},
		{86, 92, 125, 186, 253, 298, 365, 490, 605, 667, 718},
		{1610, 1688, 2388, 3898, 5823, 7093, 9061, 12560, 17409, 21000, 24131},
		{44, 47, 65, 104, 153, 185, 240, 352, 486, 587, 661},
		{16.8f, 17.1f, 25.1f, 40.9f, 71.2f, 88.9f, 118.9f, 164.8f, 281, 372, 477},
		{35678, 32096, 27168, 20640, 15430, 12510, 10540, 7788, 5056, 3698, 3420},
	},
	{
		{439, 468, 630, 924, 1337, 1584, 1975, 2557, 3266, 3730, 4030},
		{646, 689, 977, 1538, 2113, 2479, 3133, 4271, 5350, 6081, 6587},
		{215.5f, 230, 315, 496, 700, 824, 1017, 1353, 1697, 1922, 2092},
		{92, 98, 132, 197, 269, 325, 420, 618, 814, 956, 1060},
		{1608, 1715, 2390, 3923, 5829, 7070, 9206, 12743, 17744, 21108, 24109},
		{43.6f, 47.3f, 67, 105, 152, 184, 241, 347, 487, 585, 658},
		{16.8f, 17.1f, 25.1f, 40.9f, 71.2f, 88.9f, 118.9f, 164.8f, 281, 372, 477},
		{35678, 32096, 27168, 20640, 15430, 12510, 10540, 7788, 5056, 3698, 3420},
	},
};

// Only bands 0 to 5 have a row. The sixth point is 0 in every row and matches the middle of the
// knob, so a setting of 0 dB stays exactly 0.
const float gain_table[2][6][11] = {
	{
		{-19.01f, -15.65f, -9.22f, -4.8f, -1.23f, 0, 2.68f, 6.28f, 10.54f, 16.39f, 20.54f},
		{-20.55f, -16.21f, -9.63f, -5.28f, -1.75f, 0, 1.63f, 5.53f, 10.1f, 16.69f, 20.36f},
		{-20.69f, -17.56f, -10.26f, -5.75f, -1.92f, 0, 1.5f, 5.3f, 9.26f, 16.28f, 20.58f},
		{-17.46f, -15.59f, -9.73f, -5.81f, -1.94f, 0, 1.43f, 4.9f, 8.79f, 14.08f, 17.58f},
		{-17.79f, -13.69f, -8.1f, -4.42f, -1.26f, 0, 1.86f, 5.2f, 9.13f, 14.55f, 18.07f},
		{-16.4f, -14.26f, -8.4f, -4.97f, -2.09f, 0, 1.18f, 4.19f, 7.43f, 12.68f, 16.36f},
	},
	{
		{-19.41f, -15.75f, -9.44f, -4.87f, -1.11f, 0, 2.66f, 6.21f, 10.42f, 16.94f, 20.74f},
		{-20.44f, -14.81f, -7.81f, -4.36f, -1.48f, 0, 1.33f, 4.16f, 7.73f, 13.51f, 20.46f},
		{-20.65f, -16.58f, -8.1f, -4.59f, -1.77f, 0, 1.05f, 3.93f, 7.28f, 13.92f, 20.56f},
		{-18.47f, -16.6f, -9.77f, -5.61f, -2.22f, 0, 1.59f, 5.38f, 9.38f, 15.3f, 18.72f},
		{-17.79f, -14.13f, -8.38f, -4.64f, -1.46f, 0, 1.72f, 5.03f, 8.77f, 14.78f, 17.99f},
		{-16.34f, -14.74f, -8.25f, -4.76f, -1.94f, 0, 1.01f, 4.2f, 7.52f, 13.14f, 16.34f},
	},
};

// The Q grids: [set][band][row][column].
struct QGrids {
	// Rows follow the gain position and columns the Q position. Only bands 1 and 2 vary along the
	// columns; bands 4 and 5 vary by row alone, and the others hold one value per set.
	float q[2][8][11][11];
	QGrids ()
	{
		const float band45[2][2][11] = {
			{{2.905f, 1.869f, 0.981f, 0.511f, 0.26f, 0.13f, 0.26f, 0.534f, 1.075f, 1.996f, 2.925f},
			 {2.359f, 1.875f, 0.966f, 0.522f, 0.26f, 0.13f, 0.26f, 0.406f, 0.843f, 1.609f, 2.403f}},
			{{2.902f, 1.954f, 1.012f, 0.545f, 0.32f, 0.2f, 0.27f, 0.502f, 1.023f, 2.052f, 2.89f},
			 {2.38f, 2.0f, 0.944f, 0.49f, 0.31f, 0.2f, 0.23f, 0.405f, 0.845f, 1.667f, 2.38f}},
		};
		// telling rows of the full grids: row 0, row 5, row 10
		const float rows[2][2][3][11] = {
			{ // set 0
			 {{2.41f, 2.29f, 2.1f, 1.86f, 1.63f, 1.42f, 1.32f, 1.13f, 0.88f, 0.76f, 0.73f},
			  {0.2f, 0.19f, 0.18f, 0.17f, 0.16f, 0.15f, 0.14f, 0.13f, 0.12f, 0.11f, 0.1f},
			  {2.35f, 2.23f, 2.08f, 1.83f, 1.59f, 1.42f, 1.3f, 1.12f, 0.86f, 0.74f, 0.72f}},
			 {{2.451f, 2.336f, 2.151f, 1.898f, 1.634f, 1.441f, 1.302f, 1.144f, 0.895f, 0.765f, 0.726f},
			  {0.12f, 0.113f, 0.106f, 0.099f, 0.092f, 0.085f, 0.078f, 0.071f, 0.064f, 0.057f, 0.05f},
			  {2.451f, 2.336f, 2.151f, 1.898f, 1.634f, 1.441f, 1.302f, 1.144f, 0.895f, 0.765f, 0.726f}}},
			{ // set 1
			 {{2.343f, 2.25f, 2.073f, 1.829f, 1.585f, 1.429f, 1.302f, 1.127f, 0.878f, 0.754f, 0.727f},
			  {0.2f, 0.185f, 0.17f, 0.155f, 0.14f, 0.125f, 0.11f, 0.095f, 0.08f, 0.065f, 0.05f},
			  {2.343f, 2.25f, 2.073f, 1.829f, 1.585f, 1.429f, 1.302f, 1.127f, 0.878f, 0.754f, 0.727f}},
			 {{2.483f, 2.386f, 2.203f, 1.902f, 1.632f, 1.441f, 1.306f, 1.136f, 0.895f, 0.761f, 0.725f},
			  {0.1f, 0.095f, 0.09f, 0.085f, 0.08f, 0.075f, 0.07f, 0.065f, 0.06f, 0.055f, 0.05f},
			  {2.483f, 2.386f, 2.203f, 1.902f, 1.632f, 1.441f, 1.306f, 1.136f, 0.895f, 0.761f, 0.725f}}},
		};
		for (int s = 0; s < 2; ++s)
			for (int r = 0; r < 11; ++r)
				for (int c = 0; c < 11; ++c) {
					q[s][0][r][c] = 0.422f;
					q[s][3][r][c] = s == 1 ? 0.343f : 0.5f;
					q[s][6][r][c] = 1.0f;
					q[s][7][r][c] = 0.707f;
					q[s][4][r][c] = band45[s][0][r];
					q[s][5][r][c] = band45[s][1][r];
					// Rows between the measured ones follow the square of the
					// distance from the 0 dB row, as the measured band 4 and 5
					// columns do.
					for (int b = 1; b <= 2; ++b) {
						const auto& R = rows[s][b - 1];
						// t is 0 at row 5 and 1 at rows 0 and 10, so those three rows come out as
						// measured. For set 0, band 1, row 3, column 0: t = 0.4 and 0.2 + (2.41 -
						// 0.2) * 0.16 = 0.554.
						const float t = std::fabs (5.0f - r) / 5.0f;
						const float* edge = r <= 5 ? R[0] : R[2];
						q[s][b][r][c] = R[1][c] + (edge[c] - R[1][c]) * t * t;
					}
				}
	}
};

const QGrids& grids ()
{
	// Built on the first call. The language makes other threads that arrive meanwhile wait until
	// it is complete, and afterwards it is only read.
	static const QGrids g;
	return g;
}

float interp_linear (const float* T, float x)
{
	x = std::min (10.0f, std::max (0.0f, x));
	// At x = 10 both indices are 10, so the last point is returned without reading past the eleven
	// entries.
	const int k = std::min (int (x), 10);
	return T[k] + (x - k) * (T[std::min (k + 1, 10)] - T[k]);
}

} // namespace

// Rows 1 to 4 stay within 0..1, but rows 0 and 5 return the range conversion as it is, so a caller
// that indexes a table has to clamp.
float LegacyKnobPosition (int row, float v)
{
	if (row == 0) return GetVostrelParamRange (6).ConvertToNormalised (v);
	// Range 5 runs from 35 to 3, so the value is divided by 1000 first: 19000 is looked up as 19.
	if (row == 5) return GetVostrelParamRange (5).ConvertToNormalised (v * 0.001f);
	if (row < 1 || row > 4) return 0.0f;
	const float* M = knob_marks[row];
	if (v <= M[0]) return 0.0f;
	if (v >= M[5]) return 1.0f;
	for (int i = 0; i < 5; ++i)
		if (M[i] <= v && v < M[i + 1]) {
			// Interpolates logarithmically inside the segment, each segment covering a fifth of
			// the travel. In row 1, 100 lies between 60 and 150: (ln (100 / 60) / ln (150 / 60) +
			// 1) / 5 = 0.31.
			const float p = float (((std::log (v) - std::log (M[i])) / (std::log (M[i + 1]) - std::log (M[i])) + i) / 5.0);
			return std::min (1.0f, std::max (0.0f, p));
		}
	// Only a NaN gets this far, because it fails every comparison above.
	return 0.0f;
}

float LegacyTableValue (int band, bool set, float f)
{
	const int b = std::min (std::max (band, 0), 7);
	const int row = band > 7 ? 0 : band_row[b];
	float x = LegacyKnobPosition (row, f) * 10.0f;
	x = std::min (10.0f, std::max (0.0f, x));
	const int k = int (x);
	const float* T = freq_table[set ? 1 : 0][b];
	const int k1 = std::min (k + 1, 10);
	// Interpolating the logarithms keeps equal knob steps at equal ratios. Band 3 without set at
	// 100 has x = 3.115, between 186 and 253, and gives about 192.7.
	return float (std::exp (std::log (T[k]) + (x - k) * (std::log (T[k1]) - std::log (T[k]))));
}

static int gain_param_for_band (int band)
{
	switch (band) {
	case 1: return 16;
	case 2: return 13;
	case 3: case 5: return 11;
	case 0: case 4: return 20;
	default: return -1;
	}
}

float LegacyGainValue (int band, bool set, float g)
{
	if (band < 0 || band > 5) return 0.0f; // the filter bands carry no gain
	const float pos = GetVostrelParamRange (gain_param_for_band (band)).ConvertToNormalised (g);
	// For band 1 without set, 10 dB is position 0.75, halfway between points 7 and 8: (5.53 +
	// 10.1) / 2 = 7.815.
	return interp_linear (gain_table[set ? 1 : 0][band], pos * 10.0f);
}

float LegacyGridValue (int band, bool set, float g, float q)
{
	// A position left at 0 is harmless, since the bands that skip it have a grid that is constant
	// in that direction.
	float gp = 0.0f, qp = 0.0f;
	if (band == 1) {
		// The Q ranges fall from 2.5 to 0.5, so the highest Q setting selects column 0. Band 1
		// without set at 0 dB and q = 1.5 lands on row 5, column 5, which holds 0.15.
		qp = GetVostrelParamRange (17).ConvertToNormalised (q);
		gp = GetVostrelParamRange (16).ConvertToNormalised (g);
	} else if (band == 2) {
		qp = GetVostrelParamRange (14).ConvertToNormalised (q);
		gp = GetVostrelParamRange (13).ConvertToNormalised (g);
	} else if (band == 3 || band == 5)
		gp = GetVostrelParamRange (11).ConvertToNormalised (g);
	else if (band == 0 || band == 4)
		gp = GetVostrelParamRange (20).ConvertToNormalised (g);
	const int b = std::min (std::max (band, 0), 7);
	const auto& Q = grids ().q[set ? 1 : 0][b];
	const float r = std::min (10.0f, std::max (0.0f, gp * 10.0f));
	const float c = std::min (10.0f, std::max (0.0f, qp * 10.0f));
	const int r0 = int (r), c0 = int (c), r1 = std::min (r0 + 1, 10), c1 = std::min (c0 + 1, 10);
	// Interpolates along the Q columns in both gain rows, then between the rows. At position 10
	// the two indices coincide and the edge value is returned.
	const float upper = Q[r0][c0] + (c - c0) * (Q[r0][c1] - Q[r0][c0]);
	const float lower = Q[r1][c0] + (c - c0) * (Q[r1][c1] - Q[r1][c0]);
	return upper + (r - r0) * (lower - upper);
}

} // namespace UpgraderUtils
} // namespace Qurn
} // namespace QurnDspLib
