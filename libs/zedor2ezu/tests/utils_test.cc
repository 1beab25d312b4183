/*
 * Tests markup escaping by parsing the escaped text back, and rounded rectangles by measuring the
 * path drawn on a small image surface.
 */
#include <gtest/gtest.h>

#include "zedor2ezu/utils.h"

using namespace Zedor2ezu;

TEST(Utils, MarkupEscape)
{
	struct Case { char const* in; char const* out; };
	Case const cases[] = {
		{ "plain", "plain" },
		{ "a < b && c > d", "a &lt; b &amp;&amp; c &gt; d" },
		{ "<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;" },
		{ "it's \"quoted\"", "it&apos;s &quot;quoted&quot;" },
		{ "&amp;", "&amp;amp;" },
		{ "", "" },
		{ "Ünïcödé ♪", "Ünïcödé ♪" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ(markup_escape_text(c.in), c.out);
		/* the escaped text must parse as markup and show the original text */
		char* plain = nullptr;
		GError* err = nullptr;
		// The length -1 means the text ends at its null byte, and 0 means that no accelerator
		// marker is looked for.
		ASSERT_TRUE(pango_parse_markup(markup_escape_text(c.in).c_str(), -1, 0, nullptr, &plain, nullptr, &err)) << c.in;
		EXPECT_STREQ(plain, c.in);
		g_free(plain);
	}
}

TEST(Utils, RoundedRectangleStaysInsideItsBox)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
	cairo_t* cr = cairo_create(s);
	// Zero and negative radii give square corners, and 500 exceeds the 30 by 40 box. With radius
	// 4, the point 0.2 inside the corner is about 5.4 from the arc's centre, so it lies outside.
	double const radii[] = { -3.0, 0.0, 4.0, 500.0 };
	for (double r : radii) {
		// Without a new path, the extents would include the earlier shapes.
		cairo_new_path(cr);
		rounded_rectangle(cr, 10, 20, 30, 40, r);
		double x1, y1, x2, y2;
		cairo_path_extents(cr, &x1, &y1, &x2, &y2);
		EXPECT_NEAR(x1, 10, 1e-6) << r;
		EXPECT_NEAR(y1, 20, 1e-6) << r;
		EXPECT_NEAR(x2, 40, 1e-6) << r;
		EXPECT_NEAR(y2, 60, 1e-6) << r;
		/* a rounded corner leaves the box's corner itself outside the shape */
		EXPECT_EQ(cairo_in_fill(cr, 10.2, 20.2), r <= 0.0) << r;
	}
	cairo_destroy(cr);
	cairo_surface_destroy(s);
}
