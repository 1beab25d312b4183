// The needle GUI's laws: port value to needle fraction and angle, as every
// face mark and needle position depends on them.
#include "needle/needle.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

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

} // namespace
