#pragma once

/* A small binder between C++ classes and Lua 5.3.
 *
 * Namespaces are Lua tables reached from the global table; classes are
 * registered inside them with constructors, member functions, properties,
 * data members, constants (enumerations) and static functions. Objects reach
 * Lua as full userdata that hold the native object by value (a copy the
 * interpreter owns), by plain pointer (the program owns the object) or by
 * std::shared_ptr (shared ownership). Every conversion checks the class of
 * the object against the class the native side expects, along the chain of
 * registered base classes: a wrong type becomes a Lua error, never a bad cast.
 *
 * Lua is a C library here: its errors unwind with longjmp, which must not
 * cross C++ frames that own objects. All native calls therefore run inside a
 * try block, argument errors are thrown as `LuaException`, and the Lua error
 * is raised only after every C++ object of the call is gone. A native
 * exception of another kind is carried across the script and thrown again
 * from `call` (see there), so callers see the engine's own exceptions.
 *
 *   luabinder::Namespace (L, "VELMOR")
 *       .begin_class<Thing> ("Thing")
 *           .add_constructor<int> ()
 *           .add_function ("name", &Thing::name)
 *           .add_property ("size", &Thing::size, &Thing::set_size)
 *       .end_class ()
 *       .begin_namespace ("Kind")
 *           .add_constant ("Small", 1)
 *       .end_namespace ();
 */

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace luabinder {

/* Errors of the binding layer: a failed script, a bad argument, a Lua error
 * raised by a script. */
class LuaException : public std::runtime_error
{
public:
	explicit LuaException (std::string const& what) : std::runtime_error (what) {}
};

/* ------------------------------------------------------------ class identity */

/* One per native class (program-wide); the base list lets a pointer of a
 * derived class be converted to any registered base. */
struct ClassInfo {
	struct Base {
		ClassInfo* info;
		void* (*cast) (void*);
	};
	std::vector<Base> bases;
};

template <class T>
ClassInfo&
class_info ()
{
	static ClassInfo info;
	return info;
}

/* The pointer `p` to an object of class `from` seen as class `to`; null when
 * `to` is neither `from` nor one of its registered bases. */
void* cast_to (ClassInfo const* from, ClassInfo const* to, void* p);

/* ------------------------------------------------------------ object holders */

struct Holder {
	virtual ~Holder () {}
	ClassInfo* info = nullptr; /* class the object was handed out as */
	void* ptr = nullptr;       /* the object, as that class */
	bool readonly = false;     /* handed out as a const reference or pointer */
	virtual bool shared () const { return false; }
	virtual std::shared_ptr<void> owner () const { return std::shared_ptr<void> (); }
};

template <class T>
struct ValueHolder : Holder {
	T value;
	template <class... A>
	explicit ValueHolder (A&&... a) : value (std::forward<A> (a)...)
	{
		info = &class_info<T> ();
		ptr = const_cast<void*> (static_cast<void const*> (&value));
	}
};

template <class T>
struct PtrHolder : Holder {
	explicit PtrHolder (T* p)
	{
		info = &class_info<typename std::remove_const<T>::type> ();
		ptr = const_cast<void*> (static_cast<void const*> (p));
		readonly = std::is_const<T>::value;
	}
};

template <class T>
struct SharedHolder : Holder {
	std::shared_ptr<T> sp;
	explicit SharedHolder (std::shared_ptr<T> const& p) : sp (p)
	{
		info = &class_info<typename std::remove_const<T>::type> ();
		ptr = const_cast<void*> (static_cast<void const*> (p.get ()));
	}
	bool shared () const override { return true; }
	std::shared_ptr<void> owner () const override { return std::const_pointer_cast<void> (std::static_pointer_cast<void const> (sp)); }
};

namespace detail {

/* the instance metatable of a class in this interpreter, or an exception */
void push_class_metatable (lua_State*, ClassInfo const*);
bool class_registered (lua_State*, ClassInfo const*);
/* the holder at `idx`, or null when the value is not a bound object */
Holder* to_holder (lua_State*, int idx);
/* a readable name of the value's type, for messages */
std::string type_name (lua_State*, int idx);
std::string class_name (lua_State*, ClassInfo const*);
[[noreturn]] void arg_error (lua_State*, int idx, std::string const& expected);
/* the object at `idx` as class `want` (null object: nullptr); throws when the
 * value is not an object of that class */
void* object_as (lua_State*, int idx, ClassInfo const* want, bool allow_nil);
/* records a native exception to be thrown again by `call` */
void keep_native_exception (std::exception_ptr);

template <class H, class... A>
void
push_holder (lua_State* L, ClassInfo const* info, A&&... a)
{
	push_class_metatable (L, info); /* throws before anything is allocated */
	void* mem = lua_newuserdata (L, sizeof (H));
	H* h = new (mem) H (std::forward<A> (a)...);
	(void) h;
	lua_insert (L, -2);
	lua_setmetatable (L, -2);
}

template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

/* classes that are bound as objects (not strings or shared pointers) */
template <class T>
struct is_object
	: std::integral_constant<bool, std::is_class<T>::value && !std::is_same<T, std::string>::value && !is_shared_ptr<T>::value> {};

} // namespace detail

/* ------------------------------------------------------------ stack traits */

template <class T, class Enable = void>
struct Stack;

template <>
struct Stack<bool> {
	static void push (lua_State* L, bool v) { lua_pushboolean (L, v); }
	static bool get (lua_State* L, int i) { return lua_toboolean (L, i) != 0; }
};

template <class T>
struct Stack<T, typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushinteger (L, (lua_Integer) v); }
	static T get (lua_State* L, int i)
	{
		int ok = 0;
		lua_Integer v = lua_tointegerx (L, i, &ok);
		if (!ok) {
			detail::arg_error (L, i, lua_isnumber (L, i) ? "number has no integer representation" : "integer expected");
		}
		return (T) v;
	}
};

template <class T>
struct Stack<T, typename std::enable_if<std::is_floating_point<T>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushnumber (L, (lua_Number) v); }
	static T get (lua_State* L, int i)
	{
		int ok = 0;
		lua_Number v = lua_tonumberx (L, i, &ok);
		if (!ok) {
			detail::arg_error (L, i, "number expected");
		}
		return (T) v;
	}
};

/* enumerations cross as integers */
template <class T>
struct Stack<T, typename std::enable_if<std::is_enum<T>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushinteger (L, (lua_Integer) v); }
	static T get (lua_State* L, int i) { return (T) Stack<long long>::get (L, i); }
};

template <>
struct Stack<std::string> {
	static void push (lua_State* L, std::string const& s) { lua_pushlstring (L, s.data (), s.size ()); }
	static std::string get (lua_State* L, int i)
	{
		if (lua_type (L, i) != LUA_TSTRING && lua_type (L, i) != LUA_TNUMBER) {
			detail::arg_error (L, i, "string expected");
		}
		size_t len = 0;
		char const* s = lua_tolstring (L, i, &len);
		return std::string (s, len);
	}
};

template <>
struct Stack<char const*> {
	static void push (lua_State* L, char const* s)
	{
		if (s) {
			lua_pushstring (L, s);
		} else {
			lua_pushnil (L);
		}
	}
	static char const* get (lua_State* L, int i)
	{
		if (lua_isnil (L, i)) {
			return nullptr;
		}
		if (lua_type (L, i) != LUA_TSTRING && lua_type (L, i) != LUA_TNUMBER) {
			detail::arg_error (L, i, "string expected");
		}
		return lua_tostring (L, i);
	}
};

/* objects by pointer: a null pointer is nil */
template <class T>
struct Stack<T*, typename std::enable_if<detail::is_object<typename std::remove_const<T>::type>::value>::type> {
	typedef typename std::remove_const<T>::type C;
	static void push (lua_State* L, T* p)
	{
		if (!p) {
			lua_pushnil (L);
			return;
		}
		detail::push_holder<PtrHolder<T>> (L, &class_info<C> (), p);
	}
	static T* get (lua_State* L, int i) { return static_cast<T*> (detail::object_as (L, i, &class_info<C> (), true)); }
};

/* objects by reference: nil is refused */
template <class T>
struct Stack<T&, typename std::enable_if<detail::is_object<typename std::remove_const<T>::type>::value>::type> {
	typedef typename std::remove_const<T>::type C;
	static void push (lua_State* L, T& r) { detail::push_holder<PtrHolder<T>> (L, &class_info<C> (), &r); }
	static T& get (lua_State* L, int i)
	{
		void* p = detail::object_as (L, i, &class_info<C> (), false);
		return *static_cast<T*> (p);
	}
};

/* objects by value: the interpreter owns a copy */
template <class T>
struct Stack<T, typename std::enable_if<detail::is_object<T>::value>::type> {
	static void push (lua_State* L, T const& v) { detail::push_holder<ValueHolder<T>> (L, &class_info<T> (), v); }
	static void push (lua_State* L, T&& v) { detail::push_holder<ValueHolder<T>> (L, &class_info<T> (), std::move (v)); }
	static T const& get (lua_State* L, int i) { return Stack<T const&>::get (L, i); }
};

/* shared objects: an empty pointer still reaches Lua as an object (test it
 * with `isnil`); nil gives an empty pointer */
template <class T>
struct Stack<std::shared_ptr<T>> {
	typedef typename std::remove_const<T>::type C;
	static void push (lua_State* L, std::shared_ptr<T> const& p) { detail::push_holder<SharedHolder<T>> (L, &class_info<C> (), p); }
	static std::shared_ptr<T> get (lua_State* L, int i)
	{
		if (lua_isnil (L, i) || lua_isnone (L, i)) {
			return std::shared_ptr<T> ();
		}
		void* p = detail::object_as (L, i, &class_info<C> (), true);
		Holder* h = detail::to_holder (L, i);
		if (!h->shared ()) {
			detail::arg_error (L, i, "shared object of class " + detail::class_name (L, &class_info<C> ()) + " expected");
		}
		return std::shared_ptr<T> (h->owner (), static_cast<T*> (p));
	}
};

namespace detail {

/* how a parameter of type P is read from the stack */
template <class P, class Enable = void>
struct Arg {
	typedef typename std::decay<P>::type D;
	static decltype (auto) get (lua_State* L, int i) { return Stack<D>::get (L, i); }
};

template <class P>
struct Arg<P, typename std::enable_if<std::is_lvalue_reference<P>::value && is_object<typename std::decay<P>::type>::value>::type> {
	static P get (lua_State* L, int i) { return Stack<P>::get (L, i); }
};

template <class P>
struct Arg<P, typename std::enable_if<std::is_pointer<P>::value && is_object<typename std::remove_cv<typename std::remove_pointer<P>::type>::type>::value>::type> {
	static P get (lua_State* L, int i) { return Stack<P>::get (L, i); }
};

/* how a result of type R is pushed */
template <class R>
void
push_result (lua_State* L, R&& r)
{
	typedef typename std::remove_reference<R>::type V;
	if constexpr (std::is_lvalue_reference<R>::value && is_object<typename std::remove_const<V>::type>::value) {
		Stack<V&>::push (L, r);
	} else {
		Stack<typename std::decay<R>::type>::push (L, std::forward<R> (r));
	}
}

/* ---- function signatures */

template <class M>
struct CallSig;

template <class R, class X, class... A>
struct CallSig<R (X::*) (A...) const> {
	typedef R Result;
	typedef void Self;
	static constexpr bool member = false;
	template <template <class...> class Y> using Args = Y<A...>;
};

template <class R, class X, class... A>
struct CallSig<R (X::*) (A...)> : CallSig<R (X::*) (A...) const> {};

/* lambdas and other function objects: never a member of anything */
template <class F>
struct Sig : CallSig<decltype (&F::operator ())> {};

template <class R, class... A>
struct Sig<R (*) (A...)> {
	typedef R Result;
	typedef void Self;
	static constexpr bool member = false;
	template <template <class...> class X> using Args = X<A...>;
};

template <class R, class C, class... A>
struct Sig<R (C::*) (A...)> {
	typedef R Result;
	typedef C Self;
	static constexpr bool member = true;
	template <template <class...> class X> using Args = X<A...>;
};

template <class R, class C, class... A>
struct Sig<R (C::*) (A...) const> {
	typedef R Result;
	typedef C Self;
	static constexpr bool member = true;
	template <template <class...> class X> using Args = X<A...>;
};

template <class... A>
struct TypeList {};

template <class R, class F, class... A, std::size_t... I>
int
invoke_with (lua_State* L, F&& f, int base, TypeList<A...>, std::index_sequence<I...>)
{
	if constexpr (std::is_void<R>::value) {
		f (Arg<A>::get (L, base + (int) I)...);
		return 0;
	} else {
		push_result<R> (L, f (Arg<A>::get (L, base + (int) I)...));
		return 1;
	}
}

template <class... A>
constexpr std::size_t
count_of (TypeList<A...>)
{
	return sizeof... (A);
}

/* Calls `f` (a free function, a lambda or a member function; for a member
 * function the object is argument 1) with the Lua arguments from `base` on. */
template <class F>
int
invoke (lua_State* L, F& f, int base)
{
	typedef Sig<F> S;
	typedef typename S::Result R;
	typedef typename S::template Args<TypeList> Args;
	constexpr std::size_t n = count_of (Args ());
	if constexpr (S::member) {
		typedef typename S::Self C;
		C* self = static_cast<C*> (object_as (L, base, &class_info<C> (), true));
		if (!self) {
			throw LuaException ("method called on an empty (nil) object");
		}
		return invoke_with<R> (L, [self, &f] (auto&&... a) -> decltype (auto) { return (self->*f) (std::forward<decltype (a)> (a)...); }, base + 1, Args (),
		                       std::make_index_sequence<n> ());
	} else {
		return invoke_with<R> (L, f, base, Args (), std::make_index_sequence<n> ());
	}
}

template <class F>
struct is_raw : std::is_convertible<F, int (*) (lua_State*)> {};

/* The Lua side of every bound callable: the callable lives in upvalue 1; a
 * light userdata in upvalue 2 names the class that argument 1 must be a
 * (non-empty) object of. */
template <class F, int Base>
int
thunk (lua_State* L)
{
	int rv = -1;
	try {
		if (lua_type (L, lua_upvalueindex (2)) == LUA_TLIGHTUSERDATA) {
			ClassInfo const* self = static_cast<ClassInfo const*> (lua_touserdata (L, lua_upvalueindex (2)));
			if (!object_as (L, 1, self, true)) {
				throw LuaException ("method called on an empty (nil) object");
			}
		}
		F& f = *static_cast<F*> (lua_touserdata (L, lua_upvalueindex (1)));
		if constexpr (is_raw<F>::value) {
			rv = f (L);
		} else {
			rv = invoke (L, f, Base);
		}
	} catch (LuaException const& e) {
		lua_pushstring (L, e.what ());
	} catch (std::exception const& e) {
		keep_native_exception (std::current_exception ());
		lua_pushstring (L, e.what ());
	} catch (...) {
		keep_native_exception (std::current_exception ());
		lua_pushstring (L, "native exception");
	}
	if (rv < 0) {
		return lua_error (L); /* nothing of the C++ call is alive any more */
	}
	return rv;
}

template <class F>
int
gc_callable (lua_State* L)
{
	static_cast<F*> (lua_touserdata (L, 1))->~F ();
	return 0;
}

/* pushes a C closure that calls `f` with the Lua arguments from `Base` on;
 * with `self`, argument 1 must be an object of that class. A callable that
 * takes the raw interpreter (int (lua_State*)) is called as it is. */
template <int Base, class F>
void
push_callable (lua_State* L, F f, ClassInfo const* self = nullptr)
{
	void* mem = lua_newuserdata (L, sizeof (F));
	new (mem) F (std::move (f));
	if (!std::is_trivially_destructible<F>::value) {
		lua_createtable (L, 0, 1);
		lua_pushcfunction (L, &gc_callable<F>);
		lua_setfield (L, -2, "__gc");
		lua_setmetatable (L, -2);
	}
	if (self) {
		lua_pushlightuserdata (L, const_cast<ClassInfo*> (self));
	} else {
		lua_pushnil (L);
	}
	lua_pushcclosure (L, &thunk<F, Base>, 2);
}

/* A member function of T or of one of its bases, bound for objects of T:
 * the object is checked as a T (the class the script sees), then called. */
template <class T, class R, class C, class... A>
auto
bind_to (R (C::*f) (A...))
{
	return [f] (T* self, A... a) -> R { return (self->*f) (std::forward<A> (a)...); };
}

template <class T, class R, class C, class... A>
auto
bind_to (R (C::*f) (A...) const)
{
	return [f] (T const* self, A... a) -> R { return (self->*f) (std::forward<A> (a)...); };
}

template <class T, class F>
F
bind_to (F f)
{
	return f;
}

/* ---- tables behind namespaces and classes (luabinder.cc) */

/* leaves the namespace table `name` of the table at the top (created when
 * missing) on the stack, above it */
void open_namespace (lua_State*, char const* name);
/* sets a read-only constant of the namespace table at the top */
void set_constant (lua_State*, char const* name); /* value at the top, table below */
/* creates the instance metatable and the static table of a class inside the
 * namespace table at the top; leaves [static table, metatable] on the stack */
void open_class (lua_State*, char const* name, ClassInfo* info, ClassInfo* base);
/* adds a member to the table `field` ("__methods", "__propget", "__propset")
 * of the metatable at `mt` (value at the top) */
void set_member (lua_State*, int mt, char const* field, char const* name);
/* makes the closure at the top the constructor of the static table at `st` */
void set_constructor (lua_State*, int st);

} // namespace detail

/* ------------------------------------------------------------ registration */

class Namespace;

template <class T>
class Class
{
public:
	Class (Namespace* parent, lua_State* L) : _parent (parent), _L (L) {}

	/* `ClassName (args...)` in Lua makes an object owned by the interpreter */
	template <class... A>
	Class& add_constructor ()
	{
		detail::push_callable<2> (_L, [] (A... a) { return T (a...); });
		detail::set_constructor (_L, -3);
		return *this;
	}

	/* `ClassName (args...)` calls `make`, which returns the new object (to
	 * check the arguments first, for instance) */
	template <class F>
	Class& add_constructor_function (F make)
	{
		detail::push_callable<2> (_L, make);
		detail::set_constructor (_L, -3);
		return *this;
	}

	/* a member function, or any callable whose first parameter is T* or T& */
	template <class F>
	Class& add_function (char const* name, F f)
	{
		push_member (f);
		detail::set_member (_L, -2, "__methods", name);
		return *this;
	}

	/* a field read through `get` and, when given, written through `set` */
	template <class G>
	Class& add_property (char const* name, G get)
	{
		push_member (get);
		detail::set_member (_L, -2, "__propget", name);
		return *this;
	}

	template <class G, class S>
	Class& add_property (char const* name, G get, S set)
	{
		add_property (name, get);
		push_member (set);
		detail::set_member (_L, -2, "__propset", name);
		return *this;
	}

	/* a field bound to a data member: read by reference, assigned by copy */
	template <class V>
	Class& add_data (char const* name, V T::*member, bool writable = true)
	{
		add_property (name, [member] (T* self) -> V& { return self->*member; });
		if (writable) {
			push_member ([member] (T* self, V const& v) { self->*member = v; });
			detail::set_member (_L, -2, "__propset", name);
		}
		return *this;
	}

	/* `ClassName.name (...)`: a function of the class table */
	template <class F>
	Class& add_static_function (char const* name, F f)
	{
		detail::push_callable<1> (_L, f);
		lua_setfield (_L, -3, name);
		return *this;
	}

	/* "to_<x>": the same object seen as class U, or nil when it is not one */
	template <class U>
	Class& add_cast (char const* name)
	{
		push_member ([] (lua_State* L) -> int {
			Holder* h = detail::to_holder (L, 1);
			T* self = static_cast<T*> (detail::object_as (L, 1, &class_info<T> (), true));
			U* u = self ? dynamic_cast<U*> (self) : nullptr;
			if (!u) {
				lua_pushnil (L);
			} else if (h->shared ()) {
				Stack<std::shared_ptr<U>>::push (L, std::shared_ptr<U> (h->owner (), u));
			} else {
				Stack<U*>::push (L, u);
			}
			return 1;
		}, false);
		detail::set_member (_L, -2, "__methods", name);
		return *this;
	}

	/* a constant of the class table (an enumeration value, for instance) */
	template <class V>
	Class& add_constant (char const* name, V v)
	{
		lua_pushvalue (_L, -2);
		detail::push_result<V> (_L, std::move (v)); /* a copy the interpreter owns */
		detail::set_constant (_L, name);
		lua_pop (_L, 1);
		return *this;
	}

	Namespace& end_class ()
	{
		lua_pop (_L, 2);
		return *_parent;
	}

private:
	Namespace* _parent;
	lua_State* _L;

	template <class F>
	void push_member (F f, bool check_self = true)
	{
		detail::push_callable<1> (_L, detail::bind_to<T> (f), check_self ? &class_info<T> () : nullptr);
	}
};

class Namespace
{
public:
	/* the global namespace `name` (created when missing) */
	Namespace (lua_State* L, char const* name);
	~Namespace ();

	Namespace (Namespace&& o) : _L (o._L), _parent (o._parent), _open (o._open) { o._open = false; }
	Namespace (Namespace const&) = delete;

	Namespace begin_namespace (char const* name);
	Namespace& end_namespace ();

	template <class T>
	Class<T> begin_class (char const* name)
	{
		detail::open_class (_L, name, &class_info<T> (), nullptr);
		return Class<T> (this, _L);
	}

	/* a class whose objects also are objects of `Base` (already registered) */
	template <class T, class Base>
	Class<T> derive_class (char const* name)
	{
		static_assert (std::is_base_of<Base, T>::value, "not a base class");
		ClassInfo& info = class_info<T> ();
		bool known = false;
		for (auto const& b : info.bases) {
			known = known || b.info == &class_info<Base> ();
		}
		if (!known) {
			info.bases.push_back ({ &class_info<Base> (), [] (void* p) -> void* { return static_cast<Base*> (static_cast<T*> (p)); } });
		}
		detail::open_class (_L, name, &info, &class_info<Base> ());
		return Class<T> (this, _L);
	}

	/* a list class for a standard container (std::list, std::vector) of
	 * values, pointers or shared pointers: "empty", "size", "reverse",
	 * "front", "back", "iter", "table", "clear", "push_back" and "add"
	 * (append the entries of a Lua table); lists of pointers or shared
	 * pointers also "unique" (drop repeated neighbours). The class table
	 * makes an empty list. A list handed out as a const reference cannot be
	 * changed: its changing functions raise an error. */
	template <class C>
	Namespace& add_list (char const* name);

	/* a list class that scripts only read: "empty", "size", "reverse",
	 * "front", "back", "iter" and "table" ("reverse" only on a list a script
	 * made, not on one of the program's) */
	template <class C>
	Namespace& add_const_list (char const* name);

	template <class F>
	Namespace& add_function (char const* name, F f)
	{
		detail::push_callable<1> (_L, f);
		lua_setfield (_L, -2, name);
		return *this;
	}

	template <class V>
	Namespace& add_constant (char const* name, V v)
	{
		detail::push_result<V> (_L, std::move (v)); /* a copy the interpreter owns */
		detail::set_constant (_L, name);
		return *this;
	}

	lua_State* state () const { return _L; }

private:
	Namespace (lua_State* L, Namespace* parent) : _L (L), _parent (parent) {}
	lua_State* _L;
	Namespace* _parent = nullptr;
	bool _open = true;
};

/* Pushes a value as a script sees it: an lvalue object by reference (the
 * program keeps owning it), an rvalue object as a copy, a shared pointer as a
 * shared object, a plain value as the Lua value. */
template <class T>
void
push (lua_State* L, T&& v)
{
	detail::push_result<T> (L, std::forward<T> (v));
}

/* What a registered class offers scripts under one of its own names (its
 * bases' names not included): "function", "property" (read and assigned),
 * "readonly" (a property only read), or "" for nothing. For checks of a
 * binding table. */
std::string member_kind (lua_State*, ClassInfo const*, std::string const& name);

/* Calls the function below `nargs` arguments at the top, leaving `nresults`
 * results. A Lua error throws LuaException with its text; a native exception
 * that a bound function threw during the call is thrown again as itself.
 * Nothing is left on the stack when it throws. */
void call (lua_State*, int nargs, int nresults);

/* ------------------------------------------------------------ list classes */

namespace detail {

template <class C>
void
push_list_table (lua_State* L, C const& c)
{
	lua_createtable (L, (int) c.size (), 0);
	lua_Integer i = 0;
	for (auto const& e : c) {
		push_result<typename C::value_type const&> (L, e);
		lua_rawseti (L, -2, ++i);
	}
}

int list_iter_next (lua_State*);

} // namespace detail

namespace detail {

/* the list at argument 1, to be changed: not one handed out read-only */
template <class C>
C*
changeable_list (lua_State* L)
{
	C* c = static_cast<C*> (object_as (L, 1, &class_info<C> (), false));
	if (to_holder (L, 1)->readonly) {
		throw LuaException ("a read-only list cannot be changed");
	}
	return c;
}

template <class E>
struct is_pointer_element : std::integral_constant<bool, std::is_pointer<E>::value || is_shared_ptr<E>::value> {};

} // namespace detail

template <class C>
Namespace&
Namespace::add_const_list (char const* name)
{
	typedef typename C::value_type E;
	begin_class<C> (name)
		.template add_constructor<> ()
		.add_function ("empty", [] (C const* c) { return c->empty (); })
		.add_function ("size", [] (C const* c) { return (lua_Integer) c->size (); })
		.add_function ("reverse", [] (lua_State* L) -> int {
			C* c = detail::changeable_list<C> (L);
			std::reverse (c->begin (), c->end ());
			return 0;
		})
		.add_function ("front", [] (C const* c) -> E {
			if (c->empty ()) {
				throw LuaException ("front of an empty list");
			}
			return c->front ();
		})
		.add_function ("back", [] (C const* c) -> E {
			if (c->empty ()) {
				throw LuaException ("back of an empty list");
			}
			return c->back ();
		})
		.add_function ("table", [] (lua_State* L) -> int {
			C* c = static_cast<C*> (detail::object_as (L, 1, &class_info<C> (), false));
			detail::push_list_table (L, *c);
			return 1;
		})
		.add_function ("iter", [] (lua_State* L) -> int {
			/* iterates over a snapshot: changing the list meanwhile is harmless */
			C* c = static_cast<C*> (detail::object_as (L, 1, &class_info<C> (), false));
			detail::push_list_table (L, *c);
			lua_pushinteger (L, 0);
			lua_pushcclosure (L, &detail::list_iter_next, 2);
			return 1;
		})
		.end_class ();
	return *this;
}

template <class C>
Namespace&
Namespace::add_list (char const* name)
{
	typedef typename C::value_type E;
	add_const_list<C> (name);
	Class<C> c = begin_class<C> (name);
	if constexpr (detail::is_pointer_element<E>::value) {
		c.add_function ("unique", [] (lua_State* L) -> int {
			C* c = detail::changeable_list<C> (L);
			c->erase (std::unique (c->begin (), c->end ()), c->end ());
			return 0;
		});
	}
	c.add_function ("clear", [] (lua_State* L) -> int {
		detail::changeable_list<C> (L)->clear ();
		return 0;
	});
	c.add_function ("push_back", [] (lua_State* L) -> int {
		C* c = detail::changeable_list<C> (L);
		c->push_back (detail::Arg<E>::get (L, 2));
		return 0;
	});
	c.add_function ("add", [] (lua_State* L) -> int {
		C* c = detail::changeable_list<C> (L);
		if (!lua_istable (L, 2)) {
			detail::arg_error (L, 2, "table expected");
		}
		const lua_Integer n = (lua_Integer) lua_rawlen (L, 2);
		for (lua_Integer i = 1; i <= n; ++i) {
			lua_rawgeti (L, 2, i);
			c->push_back (detail::Arg<E>::get (L, -1));
			lua_pop (L, 1);
		}
		return 0;
	});
	c.end_class ();
	return *this;
}

} // namespace luabinder
