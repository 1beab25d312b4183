/* The drawing vocabulary of GUI scripts: number arrays ("C"), the cairo
 * context with its enumerations, off-screen images and text layouts
 * ("Cairo"). */

#include <cmath>
#include <stdexcept>

#include <cairomm/context.h>

#include "luabinder/luabinder.h"

#include "lua_drawing/lua_cairo_image_surface.h"
#include "lua_drawing/lua_double_array.h"
#include "lua_drawing/lua_cairo.h"
#include "lua_drawing/lua_pango_layout.h"

using luabinder::LuaException;
using LuaCairo::DoubleArray;
using LuaCairo::DoubleVector;
using LuaCairo::ImageSurface;
// Pango's C headers already declare a global PangoLayout, so the script class goes by another name
// here instead of being pulled in with a using declaration like the others.
typedef LuaCairo::PangoLayout ScriptLayout;

namespace {

/* the drawing classes' refusals become script errors */
template <class F>
auto
guarded (F f) -> decltype (f ())
{
	// Only std::invalid_argument is translated, keeping its text; other exceptions pass through
	// untouched. The trailing return type lets the same wrapper serve callables that return an
	// object and those that return nothing.
	try {
		return f ();
	} catch (std::invalid_argument const& e) {
		throw LuaException (e.what ());
	}
}

// Turns a count from a script into a size_t. The sign has to be tested first: -1 would otherwise
// become the largest size_t. The upper bound is left to the callers, which compare the result with
// the array's size.
size_t
count_arg (lua_Integer n)
{
	if (n < 0) {
		throw LuaException ("invalid count");
	}
	return (size_t) n;
}

// Accepts 0 up to and including last, the highest value of the enumeration. The test is made on
// the 64-bit value, before narrowing: 4294967296 is refused here, while cast to int first it would
// usually turn into 0 and pass as a valid choice. The text in what completes the message, as in
// "unknown line cap".
int
checked_enum (int64_t v, int last, char const* what)
{
	if (v < 0 || v > last) {
		throw LuaException (std::string ("unknown ") + what);
	}
	return (int) v;
}

// Reads a[i] with the array at stack index 1 and the key at 2. Scripts count from 1 and the array
// from 0, so a[1] reads element 0. Testing i < 1 before the cast matters, since a[0] would
// otherwise ask for element (size_t) -1. Reading past the end is an error and not nil, so a script
// cannot find the end by looking for nil.
int
array_index (lua_State* L)
{
	DoubleArray const& a = luabinder::Stack<DoubleArray const&>::get (L, 1);
	int ok = 0;
	const lua_Integer i = lua_tointegerx (L, 2, &ok);
	double v = 0;
	if (!ok || i < 1 || !a.get ((size_t) (i - 1), v)) {
		throw LuaException ("array index out of range");
	}
	lua_pushnumber (L, v);
	return 1;
}

// Handles a[i] = x, with the new value at stack index 3 and the same shift by one: a[3] = x writes
// element 2. The value is fetched before the array is touched, so a value that cannot be converted
// leaves the element as it was. Assigning past the end does not grow the array.
int
array_newindex (lua_State* L)
{
	DoubleArray& a = luabinder::Stack<DoubleArray&>::get (L, 1);
	int ok = 0;
	const lua_Integer i = lua_tointegerx (L, 2, &ok);
	if (!ok) {
		throw LuaException ("an array index is a number");
	}
	const double v = luabinder::Stack<double>::get (L, 3);
	if (i < 1 || !a.set ((size_t) (i - 1), v)) {
		throw LuaException ("array index out of range");
	}
	return 0;
}

/* runs an element access, its refusals as script errors */
int
element_access (lua_State* L, int (*f) (lua_State*))
{
	// A real result count is 0 or more, so -1 is free to mean that the access failed and a message
	// is on the stack.
	int rv = -1;
	try {
		rv = f (L);
	} catch (std::exception const& e) {
		// Lua makes its own copy of the text, which therefore outlives the exception.
		lua_pushstring (L, e.what ());
	}
	// lua_error does not return, and may leave by longjmp, so it is called only after the handler
	// has ended and the exception object is gone. The conversion is needed because the two
	// metamethods are registered directly with lua_pushcclosure, and a C++ exception should not
	// travel through the interpreter's C frames.
	return rv < 0 ? lua_error (L) : rv;
}

// The __index metamethod. The test looks at the key's actual type, so a[1] reads an element while
// a["1"] is looked up as a name, even though Lua could convert that string to a number.
int
indexed_get (lua_State* L)
{
	if (lua_type (L, 2) == LUA_TNUMBER) {
		return element_access (L, array_index);
	}
	/* names: the binder's own lookup */
	lua_pushvalue (L, lua_upvalueindex (1));
	// Puts the saved lookup under its arguments, as lua_call expects: the stack goes from (array,
	// key) to (lookup, array, key), and top - 1 gives 2 arguments.
	lua_insert (L, 1);
	lua_call (L, lua_gettop (L) - 1, 1);
	return 1;
}

// The __newindex metamethod, the counterpart of indexed_get. Here the stack holds array, key and
// value, so the saved handler is called with 3 arguments and gives no result.
int
indexed_set (lua_State* L)
{
	if (lua_type (L, 2) == LUA_TNUMBER) {
		return element_access (L, array_newindex);
	}
	lua_pushvalue (L, lua_upvalueindex (1));
	lua_insert (L, 1);
	lua_call (L, lua_gettop (L) - 1, 0);
	return 0;
}

/* a[i] and a[i] = x on the class's instances: numbers go to the elements,
 * names to the binder's lookup of functions */
void
add_array_indexing (lua_State* L)
{
	// Wraps the metamethods that are already in the class's metatable, so it has to run after the
	// class has been registered. Each old metamethod is taken out, stored as upvalue 1 of the new
	// closure and called from there for keys that are not numbers; without it a:get_table (n) and
	// the other named functions would no longer be found.
	luabinder::detail::push_class_metatable (L, &luabinder::class_info<DoubleArray> ());
	// An absolute index, which stays right while values are pushed and popped above the metatable.
	const int mt = lua_gettop (L);
	lua_getfield (L, mt, "__index");
	// Takes the old __index off the stack as its upvalue, leaving the closure for lua_setfield to
	// consume.
	lua_pushcclosure (L, indexed_get, 1);
	lua_setfield (L, mt, "__index");
	lua_getfield (L, mt, "__newindex");
	lua_pushcclosure (L, indexed_set, 1);
	lua_setfield (L, mt, "__newindex");
	lua_pop (L, 1);
}

/* the drawing context a function is handed: a render function's, or an
 * image's */
Cairo::Context&
context_arg (lua_State* L, int i)
{
	return luabinder::Stack<Cairo::Context&>::get (L, i);
}

} // namespace

// Registers everything on one Lua state. Functions written with typed parameters leave the
// conversion of arguments and result to the binder; those taking a lua_State* read the stack
// themselves and return how many results they pushed. The latter form is used where tables, nil,
// several results or closures are involved.
void
LuaCairo::bind (lua_State* L)
{
	luabinder::Namespace (L, "C")
		.begin_class<DoubleArray> ("DoubleArray")
			.add_function ("array", [] (DoubleArray const* a) { return *a; })
			.add_function ("get_table", [] (lua_State* L) -> int {
				DoubleArray const& a = luabinder::Stack<DoubleArray const&>::get (L, 1);
				// The count is required and may be smaller than the array, which copies just its
				// beginning. Because n is checked against the size first, the result of a.get in
				// the loop needs no test.
				const size_t n = count_arg (luabinder::Stack<lua_Integer>::get (L, 2));
				if (n > a.size ()) {
					throw LuaException ("array index out of range");
				}
				lua_createtable (L, (int) n, 0);
				for (size_t i = 0; i < n; ++i) {
					double v = 0;
					a.get (i, v);
					lua_pushnumber (L, v);
					// Stores the value and pops it, so the table is back on top for the next
					// round. Element 0 lands at key 1.
					lua_rawseti (L, -2, (lua_Integer) i + 1);
				}
				return 1;
			})
			.add_function ("set_table", [] (lua_State* L) -> int {
				DoubleArray& a = luabinder::Stack<DoubleArray&>::get (L, 1);
				// lua_rawgeti must only be used on a table, so this test has to come before the
				// loop.
				if (!lua_istable (L, 2)) {
					throw LuaException ("argument is not a table");
				}
				const size_t n = count_arg (luabinder::Stack<lua_Integer>::get (L, 3));
				if (n > a.size ()) {
					throw LuaException ("array index out of range");
				}
				for (size_t i = 0; i < n; ++i) {
					// Raw access ignores metamethods: only what is stored in the table itself
					// counts. A hole reads as nil, which fails the number test below, while a
					// numeric string such as "2.5" is accepted as 2.5.
					lua_rawgeti (L, 2, (lua_Integer) i + 1);
					int ok = 0;
					const double v = lua_tonumberx (L, -1, &ok);
					// Popped before the test, so the stack is level both for the next round and
					// when the error is thrown. Entries copied before a bad one stay written in
					// the array.
					lua_pop (L, 1);
					if (!ok) {
						throw LuaException ("a table entry is not a number");
					}
					a.set (i, v);
				}
				return 0;
			})
			.add_function ("sameinstance", [] (DoubleArray const* a, DoubleArray const& o) { return a->same_instance (o); })
			.add_function ("offset", [] (lua_State* L) -> int {
				DoubleArray const& a = luabinder::Stack<DoubleArray const&>::get (L, 1);
				const size_t n = count_arg (luabinder::Stack<lua_Integer>::get (L, 2));
				// The offset counts elements from 0, unlike a[i]. With 4 elements, offset 3 gives
				// a view that starts at the last one, and offset 4 gives nil.
				if (n >= a.size ()) {
					lua_pushnil (L); /* a view pointing nowhere */
				} else {
					luabinder::push (L, a.offset (n));
				}
				return 1;
			})
		.end_class ()
		.begin_class<DoubleVector> ("DoubleVector")
			.add_constructor<> ()
			.add_function ("empty", [] (DoubleVector const* v) { return v->values ().empty (); })
			.add_function ("size", [] (DoubleVector const* v) { return (int64_t) v->values ().size (); })
			.add_function ("at", [] (DoubleVector const* v, int64_t i) {
				// Positions count from 0 here, so at (0) is the first value, whereas the tables
				// made by table () start at key 1. The sign is tested before the unsigned
				// comparison.
				if (i < 0 || (uint64_t) i >= v->values ().size ()) {
					throw LuaException ("vector index out of range");
				}
				return v->values ()[(size_t) i];
			})
			.add_function ("iter", [] (lua_State* L) -> int {
				// Fetched only for its type check, so that a wrong argument fails in this call and
				// not later inside the loop.
				luabinder::Stack<DoubleVector const&>::get (L, 1);
				lua_pushvalue (L, 1);
				lua_pushinteger (L, 0);
				// The closure carries its whole state: upvalue 1 is the vector, which keeps it
				// from being collected during the loop, and upvalue 2 is the position of the next
				// value, starting at 0.
				lua_pushcclosure (L, [] (lua_State* L) -> int {
					DoubleVector const& v = luabinder::Stack<DoubleVector const&>::get (L, lua_upvalueindex (1));
					const lua_Integer i = lua_tointeger (L, lua_upvalueindex (2));
					// The size is read again at each step, so values appended during the loop are
					// visited too and clearing the vector ends it. Returning no result reads as
					// nil, which stops a generic for.
					if (i < 0 || (size_t) i >= v.values ().size ()) {
						return 0;
					}
					// The position advances before the value is pushed. For the values 5 and 7 the
					// first call stores 1 and returns 5, the second stores 2 and returns 7, and
					// the third returns nothing.
					lua_pushinteger (L, i + 1);
					lua_replace (L, lua_upvalueindex (2));
					lua_pushnumber (L, v.values ()[(size_t) i]);
					return 1;
				}, 2);
				return 1;
			})
			.add_function ("table", [] (lua_State* L) -> int {
				DoubleVector const& v = luabinder::Stack<DoubleVector const&>::get (L, 1);
				lua_createtable (L, (int) v.values ().size (), 0);
				lua_Integer k = 0;
				for (double x : v.values ()) {
					lua_pushnumber (L, x);
					// k is raised before use, so the first value gets key 1.
					lua_rawseti (L, -2, ++k);
				}
				return 1;
			})
			.add_function ("push_back", [] (DoubleVector* v, double x) { v->values ().push_back (x); })
			.add_function ("clear", [] (DoubleVector* v) { v->values ().clear (); })
			.add_function ("reserve", [] (DoubleVector* v, int64_t n) {
				// Caps a script's request at 16777216 values, which is 128 MiB of 8-byte doubles.
				if (n < 0 || n > (1 << 24)) {
					throw LuaException ("invalid size");
				}
				v->values ().reserve ((size_t) n);
			})
			.add_function ("to_array", [] (lua_State* L) -> int {
				DoubleVector const& v = luabinder::Stack<DoubleVector const&>::get (L, 1);
				if (v.values ().empty ()) {
					lua_pushnil (L); /* no storage yet */
				} else {
					// The array is built on the vector's storage, starting at element 0, and not
					// on a fresh copy of the values.
					luabinder::push (L, DoubleArray (v.storage (), 0));
				}
				return 1;
			})
			.add_function ("add", [] (lua_State* L) -> int {
				DoubleVector& v = luabinder::Stack<DoubleVector&>::get (L, 1);
				if (!lua_istable (L, 2)) {
					throw LuaException ("argument is not a table");
				}
				// A nil key starts the traversal. lua_next visits every key, not just 1 to n, and
				// in no defined order, so a script that needs its order kept should use push_back.
				lua_pushnil (L);
				while (lua_next (L, 2)) {
					int ok = 0;
					const double x = lua_tonumberx (L, -1, &ok);
					// Drops the value but keeps the key, which lua_next needs to find the
					// following entry.
					lua_pop (L, 1);
					if (!ok) {
						// The key is still on the stack when the loop is left early. Values
						// appended before the bad entry remain in the vector.
						lua_pop (L, 1);
						throw LuaException ("a table entry is not a number");
					}
					v.values ().push_back (x);
				}
				// The script gets a separate vector with all values, old and new, while the one it
				// called on has been extended in place.
				DoubleVector copy;
				copy.values () = v.values ();
				luabinder::push (L, std::move (copy));
				return 1;
			})
		.end_class ();
	// Both metamethods of DoubleArray exist only now that its class is complete.
	add_array_indexing (L);

	luabinder::Namespace cairo (L, "Cairo");
	// No constructor is registered for this class: a script is handed a context or takes one from
	// an ImageSurface.
	cairo.begin_class<Cairo::Context> ("Context")
		.add_function ("save", [] (Cairo::Context* c) { c->save (); })
		.add_function ("restore", [] (Cairo::Context* c) { c->restore (); })
		.add_function ("set_operator", [] (Cairo::Context* c, int64_t op) {
			// Any operator cairo numbers up to this last one is accepted, though only four have
			// names in the Operator namespace below.
			c->set_operator ((Cairo::Operator) checked_enum (op, CAIRO_OPERATOR_HSL_LUMINOSITY, "operator"));
		})
		.add_function ("set_source_rgb", [] (Cairo::Context* c, double r, double g, double b) { c->set_source_rgb (r, g, b); })
		.add_function ("set_source_rgba", [] (Cairo::Context* c, double r, double g, double b, double a) { c->set_source_rgba (r, g, b, a); })
		.add_function ("set_line_width", [] (Cairo::Context* c, double w) { c->set_line_width (w); })
		.add_function ("set_line_cap", [] (Cairo::Context* c, int64_t v) { c->set_line_cap ((Cairo::LineCap) checked_enum (v, CAIRO_LINE_CAP_SQUARE, "line cap")); })
		.add_function ("set_line_join", [] (Cairo::Context* c, int64_t v) { c->set_line_join ((Cairo::LineJoin) checked_enum (v, CAIRO_LINE_JOIN_BEVEL, "line join")); })
		.add_function ("set_dash", [] (Cairo::Context* c, DoubleVector const& dashes, double offset) {
			// A copy is passed on, so the script's vector cannot be altered through this call.
			std::vector<double> d (dashes.values ());
			c->set_dash (d, offset);
		})
		.add_function ("unset_dash", [] (Cairo::Context* c) { c->unset_dash (); })
		.add_function ("translate", [] (Cairo::Context* c, double x, double y) { c->translate (x, y); })
		.add_function ("scale", [] (Cairo::Context* c, double x, double y) { c->scale (x, y); })
		.add_function ("rotate", [] (Cairo::Context* c, double a) { c->rotate (a); })
		.add_function ("begin_new_path", [] (Cairo::Context* c) { c->begin_new_path (); })
		.add_function ("begin_new_sub_path", [] (Cairo::Context* c) { c->begin_new_sub_path (); })
		.add_function ("move_to", [] (Cairo::Context* c, double x, double y) { c->move_to (x, y); })
		.add_function ("line_to", [] (Cairo::Context* c, double x, double y) { c->line_to (x, y); })
		.add_function ("curve_to", [] (Cairo::Context* c, double x1, double y1, double x2, double y2, double x3, double y3) { c->curve_to (x1, y1, x2, y2, x3, y3); })
		.add_function ("arc", [] (Cairo::Context* c, double x, double y, double r, double a1, double a2) { c->arc (x, y, r, a1, a2); })
		.add_function ("arc_negative", [] (Cairo::Context* c, double x, double y, double r, double a1, double a2) { c->arc_negative (x, y, r, a1, a2); })
		.add_function ("rel_move_to", [] (Cairo::Context* c, double x, double y) { c->rel_move_to (x, y); })
		.add_function ("rel_line_to", [] (Cairo::Context* c, double x, double y) { c->rel_line_to (x, y); })
		.add_function ("rel_curve_to", [] (Cairo::Context* c, double x1, double y1, double x2, double y2, double x3, double y3) { c->rel_curve_to (x1, y1, x2, y2, x3, y3); })
		.add_function ("rectangle", [] (Cairo::Context* c, double x, double y, double w, double h) { c->rectangle (x, y, w, h); })
		.add_function ("close_path", [] (Cairo::Context* c) { c->close_path (); })
		.add_function ("paint", [] (Cairo::Context* c) { c->paint (); })
		.add_function ("paint_with_alpha", [] (Cairo::Context* c, double a) { c->paint_with_alpha (a); })
		.add_function ("stroke", [] (Cairo::Context* c) { c->stroke (); })
		.add_function ("stroke_preserve", [] (Cairo::Context* c) { c->stroke_preserve (); })
		.add_function ("fill", [] (Cairo::Context* c) { c->fill (); })
		.add_function ("fill_preserve", [] (Cairo::Context* c) { c->fill_preserve (); })
		.add_function ("reset_clip", [] (Cairo::Context* c) { c->reset_clip (); })
		.add_function ("clip", [] (Cairo::Context* c) { c->clip (); })
		.add_function ("clip_preserve", [] (Cairo::Context* c) { c->clip_preserve (); })
		.add_function ("set_font_size", [] (Cairo::Context* c, double s) { c->set_font_size (s); })
		.add_function ("show_text", [] (Cairo::Context* c, std::string const& t) { c->show_text (t); })
	.end_class ()
	.begin_namespace ("LineCap")
		.add_constant ("Butt", (int64_t) CAIRO_LINE_CAP_BUTT)
		.add_constant ("Round", (int64_t) CAIRO_LINE_CAP_ROUND)
		.add_constant ("Square", (int64_t) CAIRO_LINE_CAP_SQUARE)
	.end_namespace ()
	.begin_namespace ("LineJoin")
		.add_constant ("Miter", (int64_t) CAIRO_LINE_JOIN_MITER)
		.add_constant ("Round", (int64_t) CAIRO_LINE_JOIN_ROUND)
		.add_constant ("Bevel", (int64_t) CAIRO_LINE_JOIN_BEVEL)
	.end_namespace ()
	.begin_namespace ("Operator")
		.add_constant ("Clear", (int64_t) CAIRO_OPERATOR_CLEAR)
		.add_constant ("Source", (int64_t) CAIRO_OPERATOR_SOURCE)
		.add_constant ("Over", (int64_t) CAIRO_OPERATOR_OVER)
		.add_constant ("Add", (int64_t) CAIRO_OPERATOR_ADD)
	.end_namespace ()
	.begin_namespace ("Format")
		.add_constant ("ARGB32", (int64_t) CAIRO_FORMAT_ARGB32)
		.add_constant ("RGB24", (int64_t) CAIRO_FORMAT_RGB24)
	.end_namespace ()
	.begin_class<ImageSurface> ("ImageSurface")
		.add_constructor_function ([] (int64_t format, int64_t width, int64_t height) {
			// Both dimensions may be 0 to 65535. The limits are checked on the 64-bit values so
			// that the casts to int below cannot change them; whether the format itself is usable
			// is left to the image class, whose std::invalid_argument becomes a script error
			// through guarded.
			if (format < 0 || format > 0xffff || width < 0 || width > 0xffff || height < 0 || height > 0xffff) {
				throw LuaException ("invalid image format or size");
			}
			return guarded ([&] { return std::make_shared<ImageSurface> ((int) format, (int) width, (int) height); });
		})
		.add_function ("set_as_source", [] (ImageSurface* s, Cairo::Context& cr, int64_t x, int64_t y) { s->set_as_source (cr, (int) x, (int) y); })
		.add_function ("context", [] (lua_State* L) -> int {
			/* the context keeps its image alive as long as a script holds it */
			std::shared_ptr<ImageSurface> s = luabinder::Stack<std::shared_ptr<ImageSurface>>::get (L, 1);
			// The aliasing constructor of shared_ptr: the pointer leads to the context, while the
			// ownership counted is that of the image s.
			luabinder::push (L, std::shared_ptr<Cairo::Context> (s, s->context ()));
			return 1;
		})
		.add_function ("get_stride", [] (ImageSurface const* s) { return (int64_t) s->get_stride (); })
		.add_function ("get_width", [] (ImageSurface const* s) { return (int64_t) s->get_width (); })
		.add_function ("get_height", [] (ImageSurface const* s) { return (int64_t) s->get_height (); })
	.end_class ()
	.begin_class<ScriptLayout> ("PangoLayout")
		.add_constructor_function ([] (lua_State* L) -> int {
			// The script's own arguments begin at stack index 2, with the context first and the
			// font text after it.
			Cairo::Context& cr = context_arg (L, 2);
			const std::string font = luabinder::Stack<std::string>::get (L, 3);
			luabinder::push (L, std::make_shared<ScriptLayout> (cr, font));
			return 1;
		})
		.add_function ("get_pixel_size", [] (lua_State* L) -> int {
			ScriptLayout const& l = luabinder::Stack<ScriptLayout const&>::get (L, 1);
			int w = 0, h = 0;
			l.get_pixel_size (w, h);
			// Two results in this order, so a script writes w, h = layout:get_pixel_size ().
			lua_pushinteger (L, w);
			lua_pushinteger (L, h);
			return 2;
		})
		.add_function ("get_text", [] (ScriptLayout const* l) { return l->get_text (); })
		.add_function ("set_text", [] (ScriptLayout* l, std::string const& t) { l->set_text (t); })
		.add_function ("show_in_cairo_context", [] (ScriptLayout* l, Cairo::Context& cr) { l->show_in_cairo_context (cr); })
		.add_function ("layout_cairo_path", [] (ScriptLayout* l, Cairo::Context& cr) { l->layout_cairo_path (cr); })
		.add_function ("set_markup", [] (ScriptLayout* l, std::string const& m) { l->set_markup (m); })
		.add_function ("set_width", [] (ScriptLayout* l, double w) { l->set_width (w); })
		.add_function ("set_ellipsize", [] (ScriptLayout* l, int64_t m) { guarded ([&] { l->set_ellipsize ((int) checked_enum (m, PANGO_ELLIPSIZE_END, "ellipsize mode")); }); })
		.add_function ("get_ellipsize", [] (ScriptLayout const* l) { return (int64_t) l->get_ellipsize (); })
		.add_function ("is_ellipsized", [] (ScriptLayout const* l) { return l->is_ellipsized (); })
		.add_function ("set_alignment", [] (ScriptLayout* l, int64_t a) { guarded ([&] { l->set_alignment ((int) checked_enum (a, PANGO_ALIGN_RIGHT, "alignment")); }); })
		.add_function ("get_alignment", [] (ScriptLayout const* l) { return (int64_t) l->get_alignment (); })
		.add_function ("set_wrap", [] (ScriptLayout* l, int64_t m) { guarded ([&] { l->set_wrap ((int) checked_enum (m, PANGO_WRAP_WORD_CHAR, "wrap mode")); }); })
		.add_function ("get_wrap", [] (ScriptLayout const* l) { return (int64_t) l->get_wrap (); })
		.add_function ("is_wrapped", [] (ScriptLayout const* l) { return l->is_wrapped (); })
	.end_class ()
	.begin_namespace ("EllipsizeMode")
		.add_constant ("None", (int64_t) PANGO_ELLIPSIZE_NONE)
		.add_constant ("Start", (int64_t) PANGO_ELLIPSIZE_START)
		.add_constant ("Middle", (int64_t) PANGO_ELLIPSIZE_MIDDLE)
		.add_constant ("End", (int64_t) PANGO_ELLIPSIZE_END)
	.end_namespace ()
	.begin_namespace ("Alignment")
		.add_constant ("Left", (int64_t) PANGO_ALIGN_LEFT)
		.add_constant ("Center", (int64_t) PANGO_ALIGN_CENTER)
		.add_constant ("Right", (int64_t) PANGO_ALIGN_RIGHT)
	.end_namespace ()
	.begin_namespace ("WrapMode")
		.add_constant ("Word", (int64_t) PANGO_WRAP_WORD)
		.add_constant ("Char", (int64_t) PANGO_WRAP_CHAR)
		.add_constant ("WordChar", (int64_t) PANGO_WRAP_WORD_CHAR)
	.end_namespace ();
}
