/*
 * Binds C++ classes, functions and constants to Lua through metatables. A class's metatable is
 * kept in the registry under the address of its ClassInfo, with tables for methods, getters and
 * setters and a link to the base class's metatable. Objects are userdata that contain a Holder,
 * and member access by a script walks that chain of metatables. Registration works on the Lua
 * stack: a Namespace object stands for one table left there, so nested ones must be closed in
 * reverse order. Running a script goes through call, which turns Lua errors into C++ exceptions.
 */
#include <cstring>

#include "luabinder/luabinder.h"

using namespace luabinder;

namespace {

/* keys of the metatables this binder makes */
char const* const k_classinfo = "__classinfo";
char const* const k_methods = "__methods";
char const* const k_propget = "__propget";
char const* const k_propset = "__propset";
// Holds the base class's metatable itself, not its name.
char const* const k_parent = "__parent";
// Found in a namespace's metatable, unlike the keys above, which belong to classes.
char const* const k_consts = "__consts";

/* A native exception thrown by a bound function while a script ran; `call`
 * throws it again once the interpreter has unwound. */
thread_local std::exception_ptr pending_exception;
thread_local std::string pending_message;

bool
is_bound_metatable (lua_State* L, int idx)
{
	lua_getfield (L, idx, k_classinfo);
	const bool yes = lua_type (L, -1) == LUA_TLIGHTUSERDATA;
	lua_pop (L, 1);
	return yes;
}

int
instance_gc (lua_State* L)
{
	if (Holder* h = detail::to_holder (L, 1)) {
		// Only the destructor is run; the memory of the userdata belongs to Lua, which frees it.
		h->~Holder ();
	}
	return 0;
}

int
instance_isnil (lua_State* L)
{
	Holder* h = detail::to_holder (L, 1);
	lua_pushboolean (L, !h || !h->ptr);
	return 1;
}

bool
same_object (Holder* a, Holder* b)
{
	if (!a || !b) {
		return false;
	}
	if (!a->ptr || !b->ptr) {
		return a->ptr == b->ptr;
	}
	// A base part may lie at another address than the whole object, so the pointers are compared
	// after a cast to the other's class, tried in both directions. Two empty holders were found
	// equal above.
	if (void* p = cast_to (a->info, b->info, a->ptr)) {
		return p == b->ptr;
	}
	if (void* p = cast_to (b->info, a->info, b->ptr)) {
		return p == a->ptr;
	}
	return false;
}

int
instance_eq (lua_State* L)
{
	lua_pushboolean (L, same_object (detail::to_holder (L, 1), detail::to_holder (L, 2)));
	return 1;
}

int
instance_sameinstance (lua_State* L)
{
	return instance_eq (L);
}

/* obj.key: a method, a property (through its getter) or a built-in; looked
 * up along the chain of base classes */
int
instance_index (lua_State* L)
{
	lua_settop (L, 2);
	lua_getmetatable (L, 1); /* 3 */
	// Slot 3 holds the metatable being searched and is replaced by its parent until that is nil. A
	// derived class thus hides its base's members, and within one class a method comes before a
	// property.
	while (lua_istable (L, 3)) {
		lua_getfield (L, 3, k_methods);
		lua_pushvalue (L, 2);
		lua_rawget (L, -2);
		if (!lua_isnil (L, -1)) {
			return 1;
		}
		lua_pop (L, 2);
		lua_getfield (L, 3, k_propget);
		lua_pushvalue (L, 2);
		lua_rawget (L, -2);
		if (lua_isfunction (L, -1)) {
			lua_pushvalue (L, 1);
			lua_call (L, 1, 1);
			return 1;
		}
		lua_pop (L, 2);
		lua_getfield (L, 3, k_parent);
		lua_replace (L, 3);
	}
	// Looked at last, so a class can have its own member of these names. The type is tested
	// because lua_tostring would change a number key in place.
	if (lua_type (L, 2) == LUA_TSTRING) {
		char const* k = lua_tostring (L, 2);
		if (!strcmp (k, "isnil")) {
			lua_pushcfunction (L, instance_isnil);
			return 1;
		}
		if (!strcmp (k, "sameinstance")) {
			lua_pushcfunction (L, instance_sameinstance);
			return 1;
		}
	}
	lua_pushnil (L);
	return 1;
}

/* obj.key = value: only properties with a setter */
int
instance_newindex (lua_State* L)
{
	lua_settop (L, 3);
	lua_getmetatable (L, 1); /* 4 */
	while (lua_istable (L, 4)) {
		lua_getfield (L, 4, k_propset);
		lua_pushvalue (L, 2);
		lua_rawget (L, -2);
		if (lua_isfunction (L, -1)) {
			lua_pushvalue (L, 1);
			lua_pushvalue (L, 3);
			lua_call (L, 2, 0);
			return 0;
		}
		lua_pop (L, 2);
		lua_getfield (L, 4, k_parent);
		lua_replace (L, 4);
	}
	// Fetched again for the class name, because slot 4 has become nil by the end of the loop.
	lua_getmetatable (L, 1);
	lua_getfield (L, -1, "__name");
	char const* cls = lua_tostring (L, -1);
	char const* key = luaL_tolstring (L, 2, nullptr);
	return luaL_error (L, "no writable member '%s' in class %s", key, cls ? cls : "?");
}

/* namespace.key = value: constants stay as they are */
int
namespace_newindex (lua_State* L)
{
	// Lua calls this for keys that the table itself does not have. Constants are kept in the
	// k_consts table instead, so assigning to one always arrives here; an ordinary key does so
	// just until it is first set.
	lua_settop (L, 3);
	lua_getmetatable (L, 1);
	lua_getfield (L, -1, k_consts);
	lua_pushvalue (L, 2);
	lua_rawget (L, -2);
	if (!lua_isnil (L, -1)) {
		return luaL_error (L, "'%s' is a read-only constant", luaL_tolstring (L, 2, nullptr));
	}
	lua_settop (L, 3);
	lua_rawset (L, 1);
	return 0;
}

/* gives the table at the top the metatable of a namespace, unless it has one */
void
make_namespace (lua_State* L)
{
	if (lua_getmetatable (L, -1)) {
		lua_pop (L, 1);
		return;
	}
	lua_createtable (L, 0, 4);
	lua_newtable (L);
	// The same table serves as k_consts and as __index, which is how scripts read constants.
	lua_pushvalue (L, -1);
	lua_setfield (L, -3, k_consts);
	lua_setfield (L, -2, "__index");
	lua_pushcfunction (L, namespace_newindex);
	lua_setfield (L, -2, "__newindex");
	lua_pushliteral (L, "namespace");
	lua_setfield (L, -2, "__metatable");
	lua_setmetatable (L, -2);
}

} // namespace

// Goes depth first through the bases, adjusting the pointer at each step, and takes the first path
// that reaches `to`. Classes are the same if their ClassInfo addresses are. Null means no path, or
// a null argument.
void*
luabinder::cast_to (ClassInfo const* from, ClassInfo const* to, void* p)
{
	if (!from || !to || !p) {
		return nullptr;
	}
	if (from == to) {
		return p;
	}
	for (auto const& b : from->bases) {
		if (void* r = cast_to (b.info, to, b.cast (p))) {
			return r;
		}
	}
	return nullptr;
}

bool
detail::class_registered (lua_State* L, ClassInfo const* info)
{
	const bool yes = lua_rawgetp (L, LUA_REGISTRYINDEX, info) == LUA_TTABLE;
	lua_pop (L, 1);
	return yes;
}

void
detail::push_class_metatable (lua_State* L, ClassInfo const* info)
{
	if (lua_rawgetp (L, LUA_REGISTRYINDEX, info) != LUA_TTABLE) {
		lua_pop (L, 1);
		throw LuaException ("a value of a class that is not registered");
	}
}

// Gives null for anything that is not a full userdata with a metatable made here, so callers can
// pass any stack value. The stack is left as it was.
Holder*
detail::to_holder (lua_State* L, int idx)
{
	if (lua_type (L, idx) != LUA_TUSERDATA || !lua_getmetatable (L, idx)) {
		return nullptr;
	}
	const bool ours = is_bound_metatable (L, -1);
	lua_pop (L, 1);
	return ours ? static_cast<Holder*> (lua_touserdata (L, idx)) : nullptr;
}

std::string
detail::class_name (lua_State* L, ClassInfo const* info)
{
	std::string n = "?";
	if (lua_rawgetp (L, LUA_REGISTRYINDEX, info) == LUA_TTABLE) {
		lua_getfield (L, -1, "__name");
		if (lua_type (L, -1) == LUA_TSTRING) {
			n = lua_tostring (L, -1);
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	return n;
}

std::string
detail::type_name (lua_State* L, int idx)
{
	if (Holder* h = to_holder (L, idx)) {
		return class_name (L, h->info);
	}
	return luaL_typename (L, idx);
}

// Always throws. If the text ends in "expected", the actual type is added: a number as argument 2
// for "A expected" gives "bad argument #2 (A expected, got number)".
void
detail::arg_error (lua_State* L, int idx, std::string const& what)
{
	std::string msg = "bad argument #" + std::to_string (idx) + " (" + what;
	if (what.size () >= 8 && what.compare (what.size () - 8, 8, "expected") == 0) {
		msg += ", got " + type_name (L, idx);
	}
	throw LuaException (msg + ")");
}

// allow_nil is for parameters that may be null pointers: nil, a missing argument and an empty
// holder then give null, and otherwise throw. A wrong class throws in both cases.
void*
detail::object_as (lua_State* L, int idx, ClassInfo const* want, bool allow_nil)
{
	if (lua_isnoneornil (L, idx)) {
		if (allow_nil) {
			return nullptr;
		}
		throw LuaException ("nil passed to reference");
	}
	Holder* h = to_holder (L, idx);
	if (!h) {
		arg_error (L, idx, class_name (L, want) + " expected");
	}
	if (!h->ptr) {
		/* an empty shared pointer */
		if (allow_nil) {
			return nullptr;
		}
		throw LuaException ("empty object passed to reference");
	}
	void* p = cast_to (h->info, want, h->ptr);
	if (!p) {
		arg_error (L, idx, class_name (L, want) + " expected");
	}
	return p;
}

// Stores the exception along with its message; call later compares that text with the Lua error to
// tell whether the two belong together. Throwing it again here is the way to get at what().
void
detail::keep_native_exception (std::exception_ptr e)
{
	pending_exception = e;
	try {
		std::rethrow_exception (e);
	} catch (std::exception const& x) {
		pending_message = x.what ();
	} catch (...) {
		pending_message = "native exception";
	}
}

// Looks at the class's own tables and not at its bases. The result is empty for an unknown name,
// an unregistered class, or a property with a setter but no getter.
std::string
luabinder::member_kind (lua_State* L, ClassInfo const* info, std::string const& name)
{
	if (lua_rawgetp (L, LUA_REGISTRYINDEX, info) != LUA_TTABLE) {
		lua_pop (L, 1);
		return std::string ();
	}
	auto has = [L, &name] (char const* field) {
		bool yes = false;
		if (lua_getfield (L, -1, field) == LUA_TTABLE) {
			yes = lua_getfield (L, -1, name.c_str ()) != LUA_TNIL;
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
		return yes;
	};
	std::string kind;
	if (has (k_methods)) {
		kind = "function";
	} else if (has (k_propget)) {
		kind = has (k_propset) ? "property" : "readonly";
	}
	lua_pop (L, 1);
	return kind;
}

// Upvalue 1 is the list and upvalue 2 the index last returned, so the closure needs no arguments.
// The first nil element ends the iteration.
int
detail::list_iter_next (lua_State* L)
{
	const lua_Integer i = lua_tointeger (L, lua_upvalueindex (2)) + 1;
	lua_rawgeti (L, lua_upvalueindex (1), i);
	if (lua_isnil (L, -1)) {
		return 0;
	}
	lua_pushinteger (L, i);
	lua_replace (L, lua_upvalueindex (2));
	return 1;
}

void
detail::open_namespace (lua_State* L, char const* name)
{
	lua_getfield (L, -1, name);
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		lua_newtable (L);
		lua_pushvalue (L, -1);
		lua_setfield (L, -3, name);
	}
	make_namespace (L);
}

void
detail::set_constant (lua_State* L, char const* name)
{
	/* [table, value] */
	if (!lua_getmetatable (L, -2)) {
		lua_pop (L, 1);
		throw LuaException (std::string ("constant '") + name + "' outside a namespace");
	}
	lua_getfield (L, -1, k_consts);
	if (!lua_istable (L, -1)) {
		lua_pop (L, 3);
		throw LuaException (std::string ("constant '") + name + "' outside a namespace");
	}
	// The stack is now table, value, metatable, constants, so -3 is the value. Popping three
	// afterwards leaves just the table.
	lua_pushvalue (L, -3);
	lua_setfield (L, -2, name);
	lua_pop (L, 3);
}

// Leaves the class table and, above it, the metatable on the stack, whether the class is new or
// reopened. The base is checked first, so a missing one throws before anything is changed.
void
detail::open_class (lua_State* L, char const* name, ClassInfo* info, ClassInfo* base)
{
	/* [namespace] */
	if (base && !class_registered (L, base)) {
		throw LuaException (std::string ("base class of '") + name + "' is not registered");
	}
	open_namespace (L, name); /* the class table: constructor, statics, constants */

	if (lua_rawgetp (L, LUA_REGISTRYINDEX, info) == LUA_TTABLE) {
		return; /* reopened */
	}
	lua_pop (L, 1);
	lua_createtable (L, 0, 12);
	lua_pushlightuserdata (L, info);
	lua_setfield (L, -2, k_classinfo);
	lua_pushstring (L, name);
	lua_setfield (L, -2, "__name");
	lua_newtable (L);
	lua_setfield (L, -2, k_methods);
	lua_newtable (L);
	lua_setfield (L, -2, k_propget);
	lua_newtable (L);
	lua_setfield (L, -2, k_propset);
	if (base) {
		lua_rawgetp (L, LUA_REGISTRYINDEX, base);
		lua_setfield (L, -2, k_parent);
	}
	lua_pushcfunction (L, instance_index);
	lua_setfield (L, -2, "__index");
	lua_pushcfunction (L, instance_newindex);
	lua_setfield (L, -2, "__newindex");
	lua_pushcfunction (L, instance_gc);
	lua_setfield (L, -2, "__gc");
	lua_pushcfunction (L, instance_eq);
	lua_setfield (L, -2, "__eq");
	/* scripts get no hold of the metatable (and so of __gc) */
	lua_pushstring (L, name);
	lua_setfield (L, -2, "__metatable");
	// One copy goes into the registry and the other stays on the stack for the caller.
	lua_pushvalue (L, -1);
	lua_rawsetp (L, LUA_REGISTRYINDEX, info);
}

// Takes the value from the top of the stack and files it under name in the given table of the
// metatable. mt is made absolute first, because a relative index would shift with the pushes.
void
detail::set_member (lua_State* L, int mt, char const* field, char const* name)
{
	mt = lua_absindex (L, mt);
	lua_getfield (L, mt, field);
	lua_insert (L, -2);
	lua_setfield (L, -2, name);
	lua_pop (L, 1);
}

// Stored in the class table's own metatable, which open_namespace has made, so that a script
// creates an object by calling the class table.
void
detail::set_constructor (lua_State* L, int st)
{
	st = lua_absindex (L, st);
	lua_getmetatable (L, st);
	lua_insert (L, -2);
	lua_setfield (L, -2, "__call");
	lua_pop (L, 1);
}

/* ------------------------------------------------------------ Namespace */

Namespace::Namespace (lua_State* L, char const* name)
	: _L (L)
{
	lua_pushglobaltable (L);
	detail::open_namespace (L, name);
	lua_remove (L, -2);
}

Namespace::~Namespace ()
{
	if (_open) {
		lua_pop (_L, 1);
	}
}

Namespace
Namespace::begin_namespace (char const* name)
{
	detail::open_namespace (_L, name);
	// The child keeps a pointer to this object, which must therefore outlive it and stay in place.
	return Namespace (_L, this);
}

Namespace&
Namespace::end_namespace ()
{
	if (_open) {
		lua_pop (_L, 1);
		// Keeps the destructor from popping a second time.
		_open = false;
	}
	if (!_parent) {
		throw LuaException ("end of a namespace that was not begun");
	}
	return *_parent;
}

/* ------------------------------------------------------------ calls */

void
luabinder::call (lua_State* L, int nargs, int nresults)
{
	pending_exception = nullptr;
	if (lua_pcall (L, nargs, nresults, 0) == LUA_OK) {
		// A script may have caught a native exception and still finished, so what was kept is
		// dropped.
		pending_exception = nullptr;
		return;
	}
	std::string msg;
	if (lua_type (L, -1) == LUA_TSTRING) {
		msg = lua_tostring (L, -1);
	} else if (lua_isnil (L, -1)) {
		msg = "error object is nil";
	} else {
		msg = std::string ("error object is a ") + luaL_typename (L, -1) + " value";
	}
	lua_pop (L, 1);
	/* the script failed because of that native exception (and did not
	 * catch it and fail for a reason of its own later) */
	std::exception_ptr e = pending_exception;
	pending_exception = nullptr;
	// With equal messages the original exception is thrown again, keeping its C++ type. If the
	// script caught it and then failed with another text, the caller gets a LuaException with that
	// text.
	if (e && msg == pending_message) {
		std::rethrow_exception (e);
	}
	throw LuaException (msg);
}
