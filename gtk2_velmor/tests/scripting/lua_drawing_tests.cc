/* The drawing vocabulary of GUI scripts: number arrays, the drawing context,
 * off-screen images and text layouts, in an interpreter that has only it. */

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "lua_drawing/lua_cairo_image_surface.h"
#include "lua_drawing/lua_pango_layout.h"
#include "scripting/luainstance.h"

namespace {

class Drawing : public ::testing::Test
{
public:
	void SetUp () override
	{
		lua.reset (new LuaState (true, true));
		lua->set_print ([this] (std::string const& s) { printed.push_back (s); });
		LuaInstance::bind_cairo (lua->state ());
	}

	/* the value of a Lua expression, as text ("error: ..." when it fails) */
	std::string eval (std::string const& expr)
	{
		printed.clear ();
		if (lua->do_command ("print (tostring (" + expr + "))") != 0) {
			return "error";
		}
		return printed.empty () ? std::string () : printed.back ();
	}
	bool runs (std::string const& code) { return lua->do_command (code) == 0; }

	std::unique_ptr<LuaState> lua;
	std::vector<std::string> printed;
};

/* the ARGB32 pixel at (x, y) of an image */
uint32_t
pixel (cairo_surface_t* s, int x, int y)
{
	cairo_surface_flush (s);
	unsigned char const* d = cairo_image_surface_get_data (s);
	return *reinterpret_cast<uint32_t const*> (d + y * cairo_image_surface_get_stride (s) + 4 * x);
}

} // namespace

TEST_F (Drawing, ConstantsHaveCairosValuesAndAreReadOnly)
{
	struct {
		char const* expr;
		char const* value;
	} const cases[] = {
		{ "Cairo.LineCap.Butt", "0" },       { "Cairo.LineCap.Square", "2" },   { "Cairo.LineJoin.Bevel", "2" },
		{ "Cairo.Operator.Clear", "0" },     { "Cairo.Operator.Over", "2" },    { "Cairo.Operator.Add", "12" },
		{ "Cairo.Format.ARGB32", "0" },      { "Cairo.Format.RGB24", "1" },     { "Cairo.Format.A8", "nil" },
		{ "Cairo.EllipsizeMode.End", "3" },  { "Cairo.Alignment.Center", "1" }, { "Cairo.WrapMode.WordChar", "2" },
		{ "Cairo.Operator.Xor", "nil" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (eval (c.expr), c.value) << c.expr;
	}
	EXPECT_FALSE (runs ("Cairo.Operator.Add = 3"));
	EXPECT_EQ (eval ("Cairo.Operator.Add"), "12");
}

TEST_F (Drawing, VectorsAndArrayViewsStayInsideTheirRun)
{
	ASSERT_TRUE (runs ("v = C.DoubleVector ()"));
	EXPECT_EQ (eval ("v:to_array ()"), "nil"); /* no storage yet */
	EXPECT_EQ (eval ("v:empty ()"), "true");
	ASSERT_TRUE (runs ("v:push_back (1) a = v:to_array ()"));
	EXPECT_EQ (eval ("a[1]"), "1.0");
	ASSERT_TRUE (runs ("w = v:add ({ 2, 3, 4 })"));
	EXPECT_EQ (eval ("v:size ()"), "4");
	EXPECT_EQ (eval ("w:size ()"), "4");
	EXPECT_EQ (eval ("v:at (3)"), "4.0");
	EXPECT_FALSE (runs ("return v:at (4)"));
	EXPECT_FALSE (runs ("v:add (5)"));
	EXPECT_FALSE (runs ("v:add ({ 'x' })"));
	ASSERT_TRUE (runs ("s = 0 for x in v:iter () do s = s + x end"));
	EXPECT_EQ (eval ("s"), "10.0");
	EXPECT_EQ (eval ("#v:table ()"), "4");

	/* a view reads and writes the vector, also after it grew */
	ASSERT_TRUE (runs ("a[2] = 20 v:push_back (5)"));
	EXPECT_EQ (eval ("v:at (1)"), "20.0");
	EXPECT_EQ (eval ("a[5]"), "5.0");
	ASSERT_TRUE (runs ("b = a:offset (1)"));
	EXPECT_EQ (eval ("b[1]"), "20.0");
	EXPECT_EQ (eval ("a:offset (5)"), "nil");
	EXPECT_EQ (eval ("a:sameinstance (a:array ())"), "true");
	EXPECT_EQ (eval ("a:sameinstance (b)"), "false");
	ASSERT_TRUE (runs ("a:set_table ({ 7, 8 }, 2) t = a:get_table (3)"));
	EXPECT_EQ (eval ("t[1] + t[2] + t[3]"), "18.0");

	/* outside the run: an error, never a stray read or write */
	for (char const* bad : { "return a[0]", "return a[6]", "a[6] = 1", "a[-1] = 1", "return b[5]", "return a:get_table (7)", "a:set_table ({}, 9)" }) {
		EXPECT_FALSE (runs (bad)) << bad;
	}
	/* the view keeps its run when the vector is gone */
	ASSERT_TRUE (runs ("v = nil w = nil collectgarbage () collectgarbage ()"));
	EXPECT_EQ (eval ("a[1]"), "7.0");
}

TEST_F (Drawing, ImagesDrawAndAreShownShifted)
{
	ASSERT_TRUE (runs ("img = Cairo.ImageSurface (Cairo.Format.ARGB32, 10, 5)"));
	EXPECT_EQ (eval ("img:get_width ()"), "10");
	EXPECT_EQ (eval ("img:get_height ()"), "5");
	EXPECT_GE (std::stoi (eval ("img:get_stride ()")), 40);
	for (char const* bad : { "Cairo.ImageSurface (1.5, 2, 2)", "Cairo.ImageSurface (0, -1, 2)", "Cairo.ImageSurface (77, 2, 2)", "Cairo.ImageSurface (0, 100000, 2)" }) {
		EXPECT_FALSE (runs (bad)) << bad;
	}

	/* a red square drawn into a small image, painted into the caller's
	 * context 3 and 4 pixels further */
	ASSERT_TRUE (runs ("function paint_onto (cr)"
	                   "  local small = Cairo.ImageSurface (Cairo.Format.ARGB32, 2, 2)"
	                   "  local c = small:context ()"
	                   "  c:set_source_rgb (1, 0, 0) c:rectangle (0, 0, 2, 2) c:fill ()"
	                   "  small:set_as_source (cr, 3, 4) cr:paint ()"
	                   "end"));
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, 8, 8);
	cairo_t* cr = cairo_create (s);
	{
		Cairo::Context ctx (cr, false);
		lua_State* L = lua->state ();
		lua_getglobal (L, "paint_onto");
		luabinder::push (L, &ctx);
		lua->call (1, 0);
	}
	EXPECT_EQ (pixel (s, 3, 4), 0xffff0000u);
	EXPECT_EQ (pixel (s, 4, 5), 0xffff0000u);
	EXPECT_EQ (pixel (s, 2, 4), 0u);
	EXPECT_EQ (pixel (s, 5, 4), 0u);
	cairo_destroy (cr);
	cairo_surface_destroy (s);

	/* an image's context keeps the image as long as it is held */
	ASSERT_TRUE (runs ("c = Cairo.ImageSurface (Cairo.Format.RGB24, 4, 4):context () collectgarbage () collectgarbage ()"));
	EXPECT_TRUE (runs ("c:set_source_rgb (0, 1, 0) c:paint ()"));
	/* arguments of the wrong kind are errors */
	EXPECT_FALSE (runs ("c:set_operator (99)"));
	EXPECT_FALSE (runs ("c:move_to ('a', 1)"));
	EXPECT_FALSE (runs ("img:set_as_source (nil, 0, 0)"));
}

TEST_F (Drawing, TextLayoutsKeepTheirSettings)
{
	ASSERT_TRUE (runs ("img = Cairo.ImageSurface (Cairo.Format.ARGB32, 200, 40)"
	                   "l = Cairo.PangoLayout (img:context (), 'Sans 10')"));
	ASSERT_TRUE (runs ("w, h = l:get_pixel_size ()"));
	EXPECT_EQ (eval ("w"), "0");
	EXPECT_EQ (eval ("type (h)"), "number");
	ASSERT_TRUE (runs ("l:set_text ('Praxel') w, h = l:get_pixel_size ()"));
	EXPECT_EQ (eval ("l:get_text ()"), "Praxel");
	EXPECT_GT (std::stoi (eval ("w")), 0);
	ASSERT_TRUE (runs ("l:set_markup ('<b>bold</b>')"));
	EXPECT_EQ (eval ("l:get_text ()"), "bold");

	ASSERT_TRUE (runs ("l:set_wrap (Cairo.WrapMode.WordChar) l:set_alignment (Cairo.Alignment.Right) l:set_ellipsize (Cairo.EllipsizeMode.Middle)"));
	EXPECT_EQ (eval ("l:get_wrap ()"), "2");
	EXPECT_EQ (eval ("l:get_alignment ()"), "2");
	EXPECT_EQ (eval ("l:get_ellipsize ()"), "2");
	EXPECT_FALSE (runs ("l:set_wrap (3)"));
	EXPECT_FALSE (runs ("l:set_ellipsize (-1)"));
	EXPECT_EQ (eval ("l:get_wrap ()"), "2");

	/* widths in pixels become Pango units, truncated */
	struct {
		char const* pixels;
		int units;
	} const widths[] = { { "0.75", 768 }, { "2.9", 2969 }, { "-5", -1 }, { "1e300", 2147483647 } };
	for (auto const& w : widths) {
		ASSERT_TRUE (runs (std::string ("l:set_width (") + w.pixels + ")"));
		ASSERT_TRUE (runs ("lw = nil"));
		/* read back through the layout the object holds */
		lua_State* L = lua->state ();
		lua_getglobal (L, "l");
		LuaCairo::PangoLayout* pl = luabinder::Stack<LuaCairo::PangoLayout*>::get (L, -1);
		lua_pop (L, 1);
		ASSERT_TRUE (pl);
		EXPECT_EQ (pl->get_width (), w.units) << w.pixels;
	}

	/* drawn text leaves ink, its outline makes a path */
	ASSERT_TRUE (runs ("l:set_width (200) l:set_text ('MMMM') c = img:context () c:set_source_rgb (1, 1, 1) c:move_to (0, 0) l:show_in_cairo_context (c)"));
	ASSERT_TRUE (runs ("c:begin_new_path () l:layout_cairo_path (c) c:fill ()"));
}
