// The needle GUI's laws: port value to needle fraction and angle, as every
// face mark and needle position depends on them.
#include "needle/needle.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>

#include <cairo.h>

namespace {

struct LawCase {
	NeedleType type;
	float value;
	float fraction;
	float tolerance;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const LawCase& c, std::ostream* os) { *os << "type " << (int)c.type << " value " << c.value; }


class NeedleLaw : public ::testing::TestWithParam<LawCase> {};

TEST_P(NeedleLaw, MapsValueToScaleFraction)
{
	const LawCase& c = GetParam();
	EXPECT_NEAR(needle_law(c.type, c.value), c.fraction, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, NeedleLaw,
    ::testing::Values(LawCase{NEEDLE_VU, 0.1778f, 1.0f, 0.001f},        // +3 VU: right end
                      LawCase{NEEDLE_VU, 0.1259f, 0.708f, 0.001f},      // 0 VU
                      LawCase{NEEDLE_BBC, 0.12589f, 0.5007f, 0.0005f},  // mark 4
                      LawCase{NEEDLE_BBC, 0.0315f, 0.0854f, 0.0005f},   // linear part
                      LawCase{NEEDLE_NOR, 0.0f, 0.0f, 0.f},             // below 1e-5
                      LawCase{NEEDLE_NOR, -1.0f, 0.0f, 0.f},
                      LawCase{NEEDLE_NOR, 0.12589f, 0.75f, 0.0005f},    // TEST
                      LawCase{NEEDLE_DIN, 1.0f, 1.00105f, 0.0005f},     // 0 dBFS
                      LawCase{NEEDLE_DIN, 0.50119f, 0.812f, 0.001f},    // DIN 0
                      LawCase{NEEDLE_COR, -1.f, 0.f, 0.f}, LawCase{NEEDLE_COR, 0.f, .5f, 0.f},
                      LawCase{NEEDLE_COR, 1.f, 1.f, 0.f}));

TEST(NeedleAngle, ClampsToEndStops)
{
	EXPECT_FLOAT_EQ(needle_angle(-0.2f), needle_angle(0.f));
	EXPECT_FLOAT_EQ(needle_angle(2.f), needle_angle(1.05f));
	EXPECT_NEAR(needle_angle(0.5f), 0.f, 1e-4);
	EXPECT_NEAR(needle_angle(1.f) * 180 / M_PI, 45.0, 0.01);
}

// RGB of a pixel of a face drawn at scale 1.
uint32_t face_pixel(NeedleType type, int x, int y)
{
	cairo_surface_t* s = needle_draw_face(type, 300, 170);
	cairo_surface_flush(s);
	const uint32_t p =
	    *(const uint32_t*)(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4);
	cairo_surface_destroy(s);
	return p & 0xffffff;
}

bool yellow(uint32_t p) { return (p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) > 200 && (p & 0xff) < 60; }

TEST(NeedleFace, CorrelationScaleIsHighlightedYellowAroundTheMiddle)
{
	// Near the outer edge of the bands at -0.35 and +0.35 (radius 168): the
	// highlight covers the red and the green band there.
	EXPECT_TRUE(yellow(face_pixel(NEEDLE_COR, 104, 48))) << std::hex << face_pixel(NEEDLE_COR, 104, 48);
	EXPECT_TRUE(yellow(face_pixel(NEEDLE_COR, 195, 48))) << std::hex << face_pixel(NEEDLE_COR, 195, 48);
	// Towards the ends (-0.75, +0.75) the bands keep their colours.
	const uint32_t left = face_pixel(NEEDLE_COR, 58, 72), right = face_pixel(NEEDLE_COR, 241, 72);
	EXPECT_GT(left >> 16 & 0xff, 200u) << std::hex << left;
	EXPECT_LT(left >> 8 & 0xff, 80u) << std::hex << left;
	EXPECT_GT(right >> 8 & 0xff, 200u) << std::hex << right;
	EXPECT_LT(right >> 16 & 0xff, 80u) << std::hex << right;
}

} // namespace
