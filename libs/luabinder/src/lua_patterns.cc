/* Lua 5.3's pattern matching, each step counted: the same matcher as the
 * standard string library's (a backtracking matcher over the pattern text),
 * with the work it does handed to LuaState::charge every so many steps. */

#include <cctype>
#include <cstddef>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "luabinder/lua_patterns.h"
#include "luabinder/lua_state.h"

namespace {

const char esc = '%';
// A pattern with none of these characters is searched by find as plain text.
const char* const specials = "^$*+?.([%-";
/* nesting of the matcher's own recursion (as the standard library's) */
const int max_depth = 200;
const int max_captures = 32;
// Real captures have lengths from zero up, so negative values can mark states: this one means that
// '(' was passed and its ')' not yet.
const ptrdiff_t cap_unfinished = -1;
const ptrdiff_t cap_position = -2;
/* steps between two reports of the work done */
const uint64_t charge_every = 1024;

inline int
uc (char c)
{
	// Bytes above 127 can be negative as plain char, and the ctype functions need the unsigned
	// char range.
	return (unsigned char) c;
}

// depth counts down the recursion still allowed, level is the number of captures opened so far,
// and steps is the work not yet reported. The pointers refer to Lua strings that it does not own,
// which must stay reachable from Lua while it is in use.
struct MatchState {
	const char* src_init;
	const char* src_end;
	const char* p_end;
	lua_State* L;
	int depth;
	int level;
	uint64_t steps;
	struct {
		const char* init;
		ptrdiff_t len;
	} capture[max_captures];
};

void
count (MatchState* ms, uint64_t n)
{
	ms->steps += n;
	if (ms->steps >= charge_every) {
		const uint64_t s = ms->steps;
		// Cleared first, because charge may leave through a Lua error instead of returning.
		ms->steps = 0;
		LuaState::charge (ms->L, s);
	}
}

const char* match (MatchState*, const char* s, const char* p);

// Turns the digit of a back reference into an index, so '1' gives 0. A '0', a capture not opened
// yet and one still open, as in "(a%1)", raise an error.
int
check_capture (MatchState* ms, int l)
{
	l -= '1';
	if (l < 0 || l >= ms->level || ms->capture[l].len == cap_unfinished) {
		return luaL_error (ms->L, "invalid capture index %%%d", l + 1);
	}
	return l;
}

// Searches from the newest capture down, so that ')' closes the innermost open '('. In "(a(b))"
// the first ')' finds index 1 and the second finds index 0.
int
capture_to_close (MatchState* ms)
{
	for (int level = ms->level - 1; level >= 0; --level) {
		if (ms->capture[level].len == cap_unfinished) {
			return level;
		}
	}
	return luaL_error (ms->L, "invalid pattern capture");
}

const char*
class_end (MatchState* ms, const char* p)
{
	switch (*p++) {
		case esc:
			if (p == ms->p_end) {
				luaL_error (ms->L, "malformed pattern (ends with '%%')");
			}
			return p + 1;
		case '[':
			if (*p == '^') {
				p++;
			}
			// The first character of the set is taken before ']' is looked for, so "[]]" is a set
			// that holds ']'. Stepping over the character after '%' keeps "%]" from closing the
			// set.
			do {
				if (p == ms->p_end) {
					luaL_error (ms->L, "malformed pattern (missing ']')");
				}
				if (*(p++) == esc && p < ms->p_end) {
					p++;
				}
			} while (*p != ']');
			return p + 1;
		default:
			return p;
	}
}

int
match_class (int c, int cl)
{
	int res;
	switch (tolower (cl)) {
		case 'a': res = isalpha (c); break;
		case 'c': res = iscntrl (c); break;
		case 'd': res = isdigit (c); break;
		case 'g': res = isgraph (c); break;
		case 'l': res = islower (c); break;
		case 'p': res = ispunct (c); break;
		case 's': res = isspace (c); break;
		case 'u': res = isupper (c); break;
		case 'w': res = isalnum (c); break;
		case 'x': res = isxdigit (c); break;
		case 'z': res = (c == 0); break;
		default: return cl == c;
	}
	if (isupper (cl)) {
		res = !res;
	}
	return res;
}

/* `p` at the '[', `ec` at the closing ']' */
int
match_bracket_class (int c, const char* p, const char* ec)
{
	int sig = 1;
	if (*(p + 1) == '^') {
		sig = 0;
		p++;
	}
	while (++p < ec) {
		if (*p == esc) {
			p++;
			if (match_class (c, uc (*p))) {
				return sig;
			}
		} else if (*(p + 1) == '-' && p + 2 < ec) {
			// A '-' makes a range if a character follows it before the closing ']'. For "[a-c]" p
			// moves on to 'c' and the bounds are read at p - 2 and p; in "[a-]" both characters
			// stand for themselves.
			p += 2;
			if (uc (*(p - 2)) <= c && c <= uc (*p)) {
				return sig;
			}
		} else if (uc (*p) == c) {
			return sig;
		}
	}
	return !sig;
}

int
single_match (MatchState* ms, const char* s, const char* p, const char* ep)
{
	// Nothing matches at the end, not even '.' or a negated set. This also ends the loops in
	// max_expand and min_expand.
	if (s >= ms->src_end) {
		return 0;
	}
	const int c = uc (*s);
	switch (*p) {
		case '.': return 1;
		case esc: return match_class (c, uc (*(p + 1)));
		case '[': return match_bracket_class (c, p, ep - 1);
		default: return uc (*p) == c;
	}
}

// `p` is at the two delimiters. cont is the nesting still open: for "%b()" on "(a(b))c" it goes 1,
// 2, 1, 0 and the result points at 'c'.
const char*
match_balance (MatchState* ms, const char* s, const char* p)
{
	if (p >= ms->p_end - 1) {
		luaL_error (ms->L, "malformed pattern (missing arguments to '%%b')");
	}
	if (s >= ms->src_end || *s != *p) {
		return nullptr;
	}
	const char* const from = s;
	const int b = *p;
	const int e = *(p + 1);
	int cont = 1;
	while (++s < ms->src_end) {
		// The closer is tested first, so that with two equal delimiters the second one closes
		// instead of nesting deeper.
		if (*s == e) {
			if (--cont == 0) {
				count (ms, s - from);
				return s + 1;
			}
		} else if (*s == b) {
			cont++;
		}
	}
	count (ms, s - from);
	return nullptr;
}

// Greedy: finds the longest run, then tries the rest of the pattern after it, giving back one
// character at a time. For "a*ab" on "aaab" i starts at 3, where "ab" fails against "b", and
// succeeds at 2.
const char*
max_expand (MatchState* ms, const char* s, const char* p, const char* ep)
{
	ptrdiff_t i = 0;
	while (single_match (ms, s + i, p, ep)) {
		i++;
	}
	count (ms, i);
	while (i >= 0) {
		const char* res = match (ms, s + i, ep + 1);
		if (res) {
			return res;
		}
		i--;
	}
	return nullptr;
}

// Lazy: the rest of the pattern is tried before one more character is taken, so the shortest run
// that works wins.
const char*
min_expand (MatchState* ms, const char* s, const char* p, const char* ep)
{
	for (;;) {
		const char* res = match (ms, s, ep + 1);
		if (res) {
			return res;
		}
		if (single_match (ms, s, p, ep)) {
			s++;
		} else {
			return nullptr;
		}
	}
}

// The rest of the pattern is matched inside this call, so that a failure can drop the capture
// before an earlier choice is tried again.
const char*
start_capture (MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
	const int level = ms->level;
	if (level >= max_captures) {
		luaL_error (ms->L, "too many captures");
	}
	ms->capture[level].init = s;
	ms->capture[level].len = what;
	ms->level = level + 1;
	const char* res = match (ms, s, p);
	if (!res) {
		ms->level--;
	}
	return res;
}

const char*
end_capture (MatchState* ms, const char* s, const char* p)
{
	const int l = capture_to_close (ms);
	ms->capture[l].len = s - ms->capture[l].init;
	const char* res = match (ms, s, p);
	if (!res) {
		// Open again for backtracking: another try may reach the ')' at a different place, and
		// capture_to_close must then find this entry.
		ms->capture[l].len = cap_unfinished;
	}
	return res;
}

const char*
match_capture (MatchState* ms, const char* s, int l)
{
	l = check_capture (ms, l);
	const size_t len = ms->capture[l].len;
	count (ms, len);
	if ((size_t) (ms->src_end - s) >= len && memcmp (ms->capture[l].init, s, len) == 0) {
		return s + len;
	}
	return nullptr;
}

// Matches the pattern from p on at s and gives the end of the match, or null. Items with one way
// to go on jump back to init; those that try alternatives or may have to undo a capture call match
// again, mostly through a helper. Long plain patterns thus use no extra depth.
const char*
match (MatchState* ms, const char* s, const char* p)
{
	if (ms->depth-- == 0) {
		luaL_error (ms->L, "pattern too complex");
	}
	count (ms, 1);
init:
	if (p != ms->p_end) {
		switch (*p) {
			case '(':
				if (*(p + 1) == ')') {
					s = start_capture (ms, s, p + 2, cap_position);
				} else {
					s = start_capture (ms, s, p + 1, cap_unfinished);
				}
				break;
			case ')':
				s = end_capture (ms, s, p + 1);
				break;
			case '$':
				if (p + 1 != ms->p_end) {
					goto dflt;
				}
				s = (s == ms->src_end) ? s : nullptr;
				break;
			case esc:
				switch (*(p + 1)) {
					case 'b':
						s = match_balance (ms, s, p + 2);
						if (s) {
							p += 4;
							goto init;
						}
						break;
					case 'f': {
						p += 2;
						if (*p != '[') {
							luaL_error (ms->L, "missing '[' after '%%f' in pattern");
						}
						const char* ep = class_end (ms, p);
						// Outside the subject '\0' is assumed. For "%f[%a]" at the start of "ab",
						// the previous '\0' is not in the set and 'a' is, so it matches and s does
						// not move.
						const char previous = (s == ms->src_init) ? '\0' : *(s - 1);
						const char current = (s < ms->src_end) ? *s : '\0';
						if (!match_bracket_class (uc (previous), p, ep - 1) && match_bracket_class (uc (current), p, ep - 1)) {
							p = ep;
							goto init;
						}
						s = nullptr;
						break;
					}
					case '0': case '1': case '2': case '3': case '4':
					case '5': case '6': case '7': case '8': case '9':
						s = match_capture (ms, s, uc (*(p + 1)));
						if (s) {
							p += 2;
							goto init;
						}
						break;
					default:
						goto dflt;
				}
				break;
			default:
			dflt: {
				// ep may equal p_end. Lua keeps a zero byte after a string, so *ep then reads '\0'
				// and counts as no suffix.
				const char* ep = class_end (ms, p);
				if (!single_match (ms, s, p, ep)) {
					// The character does not fit, but for these three suffixes zero repetitions
					// are a match too.
					if (*ep == '*' || *ep == '?' || *ep == '-') {
						p = ep + 1;
						goto init;
					}
					s = nullptr;
				} else {
					switch (*ep) {
						case '?': {
							const char* res = match (ms, s + 1, ep + 1);
							if (res) {
								s = res;
							} else {
								p = ep + 1;
								goto init;
							}
							break;
						}
						case '+':
							s = max_expand (ms, s + 1, p, ep);
							break;
						case '*':
							s = max_expand (ms, s, p, ep);
							break;
						case '-':
							s = min_expand (ms, s, p, ep);
							break;
						default:
							s++;
							p = ep;
							// This way round makes no new call of match, so the step is counted
							// here.
							count (ms, 1);
							goto init;
					}
				}
				break;
			}
		}
	}
	// Gives the level back, so that depth is at max_depth again once the outermost call returns;
	// reprepare does not reset it.
	ms->depth++;
	return s;
}

void
push_one_capture (MatchState* ms, int i, const char* s, const char* e)
{
	if (i >= ms->level) {
		if (i == 0) {
			lua_pushlstring (ms->L, s, e - s);
		} else {
			luaL_error (ms->L, "invalid capture index %%%d", i + 1);
		}
		return;
	}
	const ptrdiff_t l = ms->capture[i].len;
	if (l == cap_unfinished) {
		luaL_error (ms->L, "unfinished capture");
	}
	if (l == cap_position) {
		lua_pushinteger (ms->L, (ms->capture[i].init - ms->src_init) + 1);
	} else {
		lua_pushlstring (ms->L, ms->capture[i].init, l);
	}
}

int
push_captures (MatchState* ms, const char* s, const char* e)
{
	// find passes a null s because it reports the bounds itself; without captures nothing is
	// pushed then.
	const int n = (ms->level == 0 && s) ? 1 : ms->level;
	luaL_checkstack (ms->L, n, "too many captures");
	for (int i = 0; i < n; i++) {
		push_one_capture (ms, i, s, e);
	}
	return n;
}

bool
no_specials (const char* p, size_t l)
{
	size_t upto = 0;
	// strpbrk stops at a zero byte, so the pieces between zeros are searched in turn. For "a\0b",
	// with length 3, upto goes 0, 2, 4 and the loop ends.
	do {
		if (strpbrk (p + upto, specials)) {
			return false;
		}
		upto += strlen (p + upto) + 1;
	} while (upto <= l);
	return true;
}

void
prepare (MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp)
{
	ms->L = L;
	ms->depth = max_depth;
	ms->src_init = s;
	ms->src_end = s + ls;
	ms->p_end = p + lp;
	ms->level = 0;
	ms->steps = 0;
}

void
reprepare (MatchState* ms)
{
	ms->level = 0;
}

lua_Integer
relative_position (lua_Integer pos, size_t len)
{
	if (pos >= 0) {
		return pos;
	}
	// Negated as unsigned, since the smallest integer has no positive counterpart. With length 5,
	// -1 gives 5, -5 gives 1 and -6 gives 0, which find_aux raises to 1.
	if (0u - (size_t) pos > len) {
		return 0;
	}
	return (lua_Integer) len + pos + 1;
}

int
find_aux (lua_State* L, bool find)
{
	size_t ls, lp;
	const char* s = luaL_checklstring (L, 1, &ls);
	const char* p = luaL_checklstring (L, 2, &lp);
	lua_Integer init = relative_position (luaL_optinteger (L, 3, 1), ls);
	if (init < 1) {
		init = 1;
	} else if (init > (lua_Integer) ls + 1) {
		lua_pushnil (L);
		return 1;
	}
	if (find && (lua_toboolean (L, 4) || no_specials (p, lp))) {
		/* a plain text: glibc's search is linear in the subject */
		const void* hit = lp == 0 ? (const void*) (s + init - 1) : memmem (s + init - 1, ls - (size_t) init + 1, p, lp);
		if (hit) {
			const char* s2 = static_cast<const char*> (hit);
			lua_pushinteger (L, (s2 - s) + 1);
			// The end is inclusive: "ll" in "hello" is at offset 2 and gives 3 and 4.
			lua_pushinteger (L, (s2 - s) + lp);
			return 2;
		}
	} else {
		MatchState ms;
		const char* s1 = s + init - 1;
		const bool anchor = (*p == '^');
		if (anchor) {
			p++;
			lp--;
		}
		prepare (&ms, L, s, ls, p, lp);
		// The body also runs with s1 at src_end, so that "$" or "a*" can match the empty end. An
		// anchored pattern gets one try.
		do {
			reprepare (&ms);
			if (const char* res = match (&ms, s1, p)) {
				if (find) {
					lua_pushinteger (L, (s1 - s) + 1);
					lua_pushinteger (L, res - s);
					return push_captures (&ms, nullptr, nullptr) + 2;
				}
				return push_captures (&ms, s1, res);
			}
		} while (s1++ < ms.src_end && !anchor);
	}
	lua_pushnil (L);
	return 1;
}

int
str_find (lua_State* L)
{
	return find_aux (L, true);
}

int
str_match (lua_State* L)
{
	return find_aux (L, false);
}

struct GMatchState {
	const char* src;
	const char* p;
	const char* lastmatch;
	MatchState ms;
};

int
gmatch_aux (lua_State* L)
{
	GMatchState* gm = static_cast<GMatchState*> (lua_touserdata (L, lua_upvalueindex (3)));
	// The iterator may be called from another coroutine than the one that made it, so results and
	// errors must go to the current L.
	gm->ms.L = L;
	gm->ms.steps = 0;
	for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
		reprepare (&gm->ms);
		const char* e = match (&gm->ms, src, gm->p);
		// An empty match just where the previous one ended is passed over: "%a*" on "abc" gives
		// "abc" and then stops.
		if (e && e != gm->lastmatch) {
			gm->src = gm->lastmatch = e;
			return push_captures (&gm->ms, src, e);
		}
	}
	return 0;
}

int
str_gmatch (lua_State* L)
{
	size_t ls, lp;
	const char* s = luaL_checklstring (L, 1, &ls);
	const char* p = luaL_checklstring (L, 2, &lp);
	/* the subject and the pattern stay with the closure, out of the collector's reach */
	lua_settop (L, 2);
	GMatchState* gm = static_cast<GMatchState*> (lua_newuserdata (L, sizeof (GMatchState)));
	prepare (&gm->ms, L, s, ls, p, lp);
	gm->src = s;
	// No anchor is taken off here and match has no case for '^', so in gmatch it stands for
	// itself.
	gm->p = p;
	gm->lastmatch = nullptr;
	lua_pushcclosure (L, gmatch_aux, 3);
	return 1;
}

void
add_s (MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
	lua_State* L = ms->L;
	size_t l;
	const char* news = lua_tolstring (L, 3, &l);
	for (size_t i = 0; i < l; i++) {
		if (news[i] != esc) {
			luaL_addchar (b, news[i]);
			continue;
		}
		i++;
		// A '%' at the very end reads the zero byte after the string here, and so raises the error
		// below.
		if (!isdigit (uc (news[i]))) {
			if (news[i] != esc) {
				luaL_error (L, "invalid use of '%c' in replacement string", esc);
			}
			luaL_addchar (b, news[i]);
		} else if (news[i] == '0') {
			luaL_addlstring (b, s, e - s);
		} else {
			push_one_capture (ms, news[i] - '1', s, e);
			// A position capture is an integer and needs converting. The original is removed
			// because luaL_addvalue takes one value from the top, with the buffer's own slot below
			// it.
			luaL_tolstring (L, -1, nullptr);
			lua_remove (L, -2);
			luaL_addvalue (b);
		}
	}
	count (ms, l);
}

void
add_value (MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr)
{
	lua_State* L = ms->L;
	switch (tr) {
		case LUA_TFUNCTION: {
			lua_pushvalue (L, 3);
			const int n = push_captures (ms, s, e);
			lua_call (L, n, 1);
			break;
		}
		case LUA_TTABLE:
			push_one_capture (ms, 0, s, e);
			lua_gettable (L, 3);
			break;
		default:
			add_s (ms, b, s, e);
			return;
	}
	// With nil or false from the function or table, the matched text stays as it was.
	if (!lua_toboolean (L, -1)) {
		lua_pop (L, 1);
		lua_pushlstring (L, s, e - s);
	} else if (!lua_isstring (L, -1)) {
		luaL_error (L, "invalid replacement value (a %s)", luaL_typename (L, -1));
	}
	luaL_addvalue (b);
}

int
str_gsub (lua_State* L)
{
	size_t srcl, lp;
	const char* src = luaL_checklstring (L, 1, &srcl);
	const char* p = luaL_checklstring (L, 2, &lp);
	const char* lastmatch = nullptr;
	const int tr = lua_type (L, 3);
	// A subject of n characters has n + 1 places for a match, so the default cuts nothing off:
	// replacing "" by "-" in "ab" gives "-a-b-" and 3.
	const lua_Integer max_s = luaL_optinteger (L, 4, srcl + 1);
	const bool anchor = (*p == '^');
	lua_Integer n = 0;
	luaL_argcheck (L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3, "string/function/table expected");
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	if (anchor) {
		p++;
		lp--;
	}
	MatchState ms;
	prepare (&ms, L, src, srcl, p, lp);
	while (n < max_s) {
		reprepare (&ms);
		const char* e = match (&ms, src, p);
		if (e && e != lastmatch) {
			n++;
			add_value (&ms, &b, src, e, tr);
			src = lastmatch = e;
		} else if (src < ms.src_end) {
			luaL_addchar (&b, *src++);
		} else {
			break;
		}
		if (anchor) {
			break;
		}
	}
	luaL_addlstring (&b, src, ms.src_end - src);
	luaL_pushresult (&b);
	lua_pushinteger (L, n);
	return 2;
}

} // namespace

void
luabinder::bound_string_patterns (lua_State* L)
{
	lua_getglobal (L, "string");
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		return;
	}
	const luaL_Reg fns[] = {
		{ "find", str_find },
		{ "match", str_match },
		{ "gmatch", str_gmatch },
		{ "gsub", str_gsub },
		{ nullptr, nullptr },
	};
	// The entries are replaced in the library table itself, so method calls such as s:find(p)
	// reach these functions too.
	luaL_setfuncs (L, fns, 0);
	lua_pop (L, 1);
}
