/*
 * Checks the colour helpers on packed 32-bit values with red in the top byte and alpha in the
 * lowest. Expected results are exact where a colour is packed again, and within a tolerance where
 * HSV channels are compared as doubles. Modifiers are tried both on a colour and through their
 * text form, where parsing what to_string() wrote must give back an equal modifier.
 */
#include <gtest/gtest.h>

#include "zedor2ezu/colors.h"

using namespace Zedor2ezu;

TEST(Colors, RgbaPacking)
{
	EXPECT_EQ(rgba_to_color(1, 0, 0, 1), 0xff0000ffu);
	EXPECT_EQ(rgba_to_color(0, 1, 0, 0), 0x00ff0000u);
	// Half alpha is 0.5 * 255 = 127.5 and packs as 0x80, so channels are rounded, not cut off.
	EXPECT_EQ(rgba_to_color(0, 0, 1, 0.5), 0x0000ff80u);
	/* out-of-range channels clamp instead of wrapping into the neighbour byte */
	EXPECT_EQ(rgba_to_color(2.0, -1.0, 0.0, 1.0), 0xff0000ffu);
	double r, g, b, a;
	color_to_rgba(0x336699ccu, r, g, b, a);
	EXPECT_EQ(rgba_to_color(r, g, b, a), 0x336699ccu);
}

TEST(Colors, HsvRoundTripKeepsEveryColour)
{
	/* a spread of colours, each must survive colour -> HSV -> colour exactly */
	for (uint32_t c = 0; c < 0xffffffffu - 0x01030507u; c += 0x01030507u) {
		// The step changes all four bytes at once, and the loop bound stops c before adding the
		// step could wrap past 32 bits.
		HSV hsv(c);
		ASSERT_EQ(hsv.color(), c) << std::hex << c;
	}
	double h, s, v;
	color_to_hsv(0x00ff00ffu, h, s, v);
	EXPECT_DOUBLE_EQ(h, 120.0);
	EXPECT_DOUBLE_EQ(s, 1.0);
	EXPECT_DOUBLE_EQ(v, 1.0);
	EXPECT_EQ(hsva_to_color(240.0, 1.0, 1.0, 1.0), 0x0000ffffu);
	// Hue is an angle: -120 wraps to 240 (blue) and 360 wraps to 0 (red).
	EXPECT_EQ(hsva_to_color(-120.0, 1.0, 1.0, 1.0), 0x0000ffffu);
	EXPECT_EQ(hsva_to_color(360.0, 1.0, 1.0, 1.0), 0xff0000ffu);
}

TEST(Colors, LighterDarker)
{
	HSV grey(0x808080ffu);
	EXPECT_NEAR(grey.darker(0.5).v, grey.v * 0.5, 1e-9);
	EXPECT_GT(grey.lighter(0.1).v, grey.v);
	EXPECT_LE(HSV(0xffffffffu).lighter(0.5).v, 1.0);
	EXPECT_EQ(HSV(0x000000ffu).darker(0.5).color(), 0x000000ffu);
	/* darker and lighter keep hue and alpha */
	HSV red(0xff000080u);
	EXPECT_EQ(red.darker(0.25).h, red.h);
	EXPECT_EQ(red.darker(0.25).color() & 0xff, 0x80u);
}

TEST(Colors, ModifierApplies)
{
	HSV c(0x4080c0ffu);
	EXPECT_EQ(c.mod(SVAModifier()).color(), c.color()) << "default modifier changes nothing";
	// In Assign mode a negative channel means "leave as it is", so alpha alone changes here.
	HSV assigned = c.mod(SVAModifier(SVAModifier::Assign, -1, -1, 0.25));
	EXPECT_NEAR(assigned.a, 0.25, 1e-9);
	EXPECT_NEAR(assigned.s, c.s, 1e-9);
	EXPECT_NEAR(assigned.v, c.v, 1e-9);
	HSV mult = c.mod(SVAModifier(SVAModifier::Multiply, 0.5, 1.0, 1.0));
	EXPECT_NEAR(mult.s, c.s * 0.5, 1e-9);
	// Value starts at 0xc0 / 255, about 0.75, so adding 0.9 would give 1.65.
	HSV add = c.mod(SVAModifier(SVAModifier::Add, 0.0, 0.9, 0.0));
	EXPECT_DOUBLE_EQ(add.v, 1.0) << "sums clamp to the channel's range";
}

TEST(Colors, ModifierTextRoundTrip)
{
	SVAModifier const cases[] = {
		SVAModifier(),
		SVAModifier(SVAModifier::Assign, -1, -1, 0.3),
		SVAModifier(SVAModifier::Assign, 0.1, 0.2, 0.3),
		SVAModifier(SVAModifier::Multiply, 0.5, 1.0, 0.7),
		SVAModifier(SVAModifier::Multiply, 0, 0, 0),
		SVAModifier(SVAModifier::Add, -0.125, 0.0, 0.0625),
	};
	for (SVAModifier const& m : cases) {
		SVAModifier back(m.to_string());
		EXPECT_EQ(back, m) << m.to_string();
	}
	SVAModifier parsed("= alpha:0.4");
	EXPECT_EQ(parsed.type(), SVAModifier::Assign);
	EXPECT_DOUBLE_EQ(parsed.a(), 0.4);
	// Channels the text doesn't name come out negative, the "leave as it is" mark.
	EXPECT_LT(parsed.s(), 0.0);
	SVAModifier junk("this is not a modifier alpha:x");
	EXPECT_EQ(junk, SVAModifier());
}

TEST(Colors, ContrastingText)
{
	EXPECT_EQ(contrasting_text_color(0xffffffffu), 0x000000ffu);
	EXPECT_EQ(contrasting_text_color(0x000000ffu), 0xffffffffu);
	EXPECT_EQ(contrasting_text_color(0xffff00ffu), 0x000000ffu) << "yellow is light";
	EXPECT_EQ(contrasting_text_color(0x0000a0ffu), 0xffffffffu) << "dark blue is dark";
}

TEST(Colors, AlphaAndToolkitColours)
{
	// The old alpha 0x44 is replaced, not multiplied.
	EXPECT_EQ(color_at_alpha(0x11223344u, 1.0), 0x112233ffu);
	EXPECT_EQ(change_alpha(0x112233ffu, 0.0), 0x11223300u);
	Gdk::Color g = gdk_color_from_rgba(0x3366997fu);
	EXPECT_EQ(gdk_color_to_rgba(g), 0x336699ffu) << "alpha is dropped on the way to the toolkit";
	EXPECT_EQ(gdk_color_to_rgba(gdk_color_from_rgb(0x336699u)), 0x336699ffu);
}
