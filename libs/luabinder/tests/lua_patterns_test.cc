/* The counted pattern functions: what the standard library answers, and a
 * pattern that backtracks without end stopped by the interpreter's bounds. */

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "luabinder/lua_state.h"

namespace {

/* what `code` (an expression list) gives, each value as text, in a state */
std::string
results (lua_State* L, std::string const& code)
{
	const std::string chunk = "local r = table.pack (" + code + ") local o = {} for i = 1, r.n do o[#o + 1] = type (r[i]) .. ':' .. tostring (r[i]) end return table.concat (o, ' ')";
	if (luaL_loadstring (L, chunk.c_str ()) != LUA_OK || lua_pcall (L, 0, 1, 0) != LUA_OK) {
		/* an error is a result too: the same error text is expected */
		std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "?";
		lua_pop (L, 1);
		/* without the chunk's position, which differs by state */
		const size_t colon = e.find (": ");
		return "error:" + (colon == std::string::npos ? e : e.substr (colon + 2));
	}
	std::string r = lua_tostring (L, -1);
	lua_pop (L, 1);
	return r;
}

} // namespace

TEST (LuaPatterns, AnswerAsTheStandardLibraryDoes)
{
	lua_State* plain = luaL_newstate ();
	luaL_openlibs (plain);
	LuaState ours (true, false);
	ours.set_work_limit (100000000);

	const std::vector<std::string> cases = {
		/* find: plain and patterns, positions, anchors, init */
		"string.find ('hello world', 'o w')",
		"string.find ('hello world', 'o', 6)",
		"string.find ('hello world', 'l+')",
		"string.find ('hello', '')",
		"string.find ('hello', '', 10)",
		"string.find ('hello', 'l', -2)",
		"string.find ('a.b', '.', 1, true)",
		"string.find ('hello', '^h')",
		"string.find ('hello', '^e')",
		"string.find ('key = value', '(%w+)%s*=%s*(%w+)')",
		"string.find ('THE (quick) fox', '%((%a+)%)')",
		"string.find ('abc', '()b()')",
		"string.find ('a\\0b', '%z')",
		/* match: classes, sets, ranges, negations, quantifiers */
		"string.match ('  trim  ', '^%s*(.-)%s*$')",
		"string.match ('2024-05-17', '(%d+)-(%d+)-(%d+)')",
		"string.match ('x = [[abc]]', '%[(%[?)(.-)%]%1%]')",
		"string.match ('abc123', '[%a]+')",
		"string.match ('abc123', '[^%a]+')",
		"string.match ('hello', '[a-f]+')",
		"string.match ('ab-cd', '[%w-]+')",
		"string.match ('aaa', 'a-b')",
		"string.match ('aaab', 'a-b')",
		"string.match ('color colour', 'colou?r', 7)",
		"string.match ('f(a(b)c)d', '%b()')",
		"string.match ('THE (quick) fox', '%f[%a]%a+', 5)",
		"string.match ('hello', '(h)(e)(l)(l)(o)')",
		"string.match ('abab', '(ab)%1')",
		"string.match ('abc', '.-$')",
		"string.match ('x', '%')",
		"string.match ('x', '[a')",
		"string.match ('x', '(x')",
		"string.match ('x', 'x)')",
		"string.match ('x', '%1')",
		"string.match ('x', '%f')",
		/* gsub: strings, captures, tables, functions, counts, anchors */
		"string.gsub ('hello world', 'o', '0')",
		"string.gsub ('hello world', '(%w+)', '<%1>')",
		"string.gsub ('hello world', '%w+', '%0 %0', 1)",
		"string.gsub ('abc', '', '-')",
		"string.gsub ('abc', '^', '>')",
		"string.gsub ('$name is $age', '%$(%w+)', { name = 'Ann', age = 7 })",
		"string.gsub ('a b c', '%a', function (c) if c ~= 'b' then return c:upper () end end)",
		"string.gsub ('abc', 'b', '%%')",
		"string.gsub ('abc', 'b', '%x')",
		"string.gsub ('abc', '()', '%1')",
		"string.gsub ('abc', 'b', {})",
		"string.gsub ('abc', 'b', true)",
		/* gmatch and methods on strings */
		"(function () local t = {} for k, v in string.gmatch ('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat (t, ',') end) ()",
		"(function () local t = {} for w in ('one two  three'):gmatch ('%a+') do t[#t + 1] = w end return table.concat (t, '|') end) ()",
		"(function () local n = 0 for w in ('abc'):gmatch ('') do n = n + 1 end return n end) ()",
		"('x.y.z'):find ('.', 2, true)",
		"('x.y.z'):gsub ('%.', '/')",
	};
	for (std::string const& c : cases) {
		EXPECT_EQ (results (plain, c), results (ours.state (), c)) << c;
	}
	lua_close (plain);
}

TEST (LuaPatterns, BacktrackingWithoutEndIsStoppedByTheBounds)
{
	/* each of these takes the standard library minutes or more */
	const std::vector<std::string> hogs = {
		"string.find (string.rep ('a', 40), string.rep ('a*', 20) .. 'b')",
		"string.match (string.rep ('a', 5000), string.rep ('.-', 12) .. 'x')",
		"string.gsub (string.rep ('a', 3000), string.rep ('a?', 30) .. 'b', '')",
		"for w in string.gmatch (string.rep ('ab', 2000), string.rep ('.*', 8) .. 'c') do end",
		"string.find (string.rep ('(', 100000), '%b()')",
	};
	for (std::string const& h : hogs) {
		for (int bound = 0; bound < 2; ++bound) {
			LuaState l (true, true);
			std::string said;
			l.set_print ([&] (std::string const& s) { said = s; });
			/* by the work done, and by the time taken */
			if (bound == 0) {
				l.set_work_limit (2000000);
			} else {
				l.set_time_limit (0.2);
			}
			EXPECT_NE (0, l.do_command (h)) << h;
			EXPECT_NE (std::string::npos, said.find ("took too long")) << h << ": " << said;
			/* and the interpreter is usable again */
			EXPECT_EQ (0, l.do_command ("assert (string.find ('abc', 'b') == 2)")) << h;
		}
	}
}
