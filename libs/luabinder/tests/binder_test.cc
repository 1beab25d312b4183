/* The class binder: registration, calls in both directions, object lifetime
 * and the type checks that keep a script from crashing the program. */

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

using luabinder::LuaException;

namespace {

// Both coordinates start at zero, so origin () and its sum () give 0 with no constructor
// arguments. Point is handled by value: Test.Point (2, 3) followed by p.x = 10 sums to 13.
struct Point {
	Point () {}
	Point (int x_, int y_) : x (x_), y (y_) {}
	int x = 0;
	int y = 0;
	int sum () const { return x + y; }
	static Point origin () { return Point (); }
};

// The values are neither zero-based nor consecutive, so shape_value (Square) gives 4 only if the
// enumerator's value crosses the border, not its position.
enum class Shape { Round = 1, Square = 4 };

// The constructor and destructor keep a running count in alive, which is how the lifetime test
// sees when an object is really destroyed. sound is virtual, so a Dog reached through an Animal
// pointer still answers "woof".
struct Animal {
	explicit Animal (std::string n) : _name (n) { ++alive; }
	virtual ~Animal () { --alive; }
	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	int legs () const { return _legs; }
	void set_legs (int l) { _legs = l; }
	virtual std::string sound () const { return "..."; }
	Point where;
	// Shared by all tests in the process, so a test compares against the count it took at its
	// start, not against zero.
	static int alive;

private:
	std::string _name;
	int _legs = 4;
};
int Animal::alive = 0;

struct Dog : Animal {
	explicit Dog (std::string n) : Animal (n) {}
	std::string sound () const override { return "woof"; }
	// Declared only here and not in Animal: a script holding the Animal that make_dog returns must
	// go through to_dog () before it can call this.
	int fetch (int times) { return times * 2; }
};

struct Unrelated {
	int v = 7;
};

// The elements share ownership, so a list keeps its animals alive by itself.
typedef std::list<std::shared_ptr<Animal>> AnimalList;
// The elements own nothing. A script filling such a list must keep the animals reachable elsewhere
// for as long as the list is read.
typedef std::vector<Animal*> AnimalPtrList;
typedef std::list<int> NumberList;

/* the program side the scripts talk to */
struct Zoo {
	std::shared_ptr<Animal> kept;
	// Not owned, and null until a test sets it; lend () then gives the script nil.
	Animal* borrowed = nullptr;

	// The Dog is returned as a shared Animal, so the script sees class Animal until it casts.
	std::shared_ptr<Animal> make_dog (std::string const& n) { return std::make_shared<Dog> (n); }
	// Unlike a null plain pointer, an empty shared pointer arrives as an object whose isnil () is
	// true. Calling a bound method such as name () on it is an error.
	std::shared_ptr<Animal> nobody () { return std::shared_ptr<Animal> (); }
	void keep (std::shared_ptr<Animal> a) { kept = a; }
	// A reference has no null form, so nil is refused before this runs; maybe below takes a
	// pointer and receives nil as null.
	std::string describe (Animal const& a) { return a.name () + " says " + a.sound (); }
	std::string maybe (Animal* a) { return a ? a->name () : "none"; }
	int shape_value (Shape s) { return (int) s; }
	Animal* lend () { return borrowed; }
	// Each call builds a new list: a plain Animal "cat" first, then a Dog "rex". The tests rely on
	// both the order and the types, since the cast of the first element must fail.
	AnimalList all () { AnimalList l; l.push_back (std::make_shared<Animal> ("cat")); l.push_back (make_dog ("rex")); return l; }
	int count (AnimalList const& l) { return (int) l.size (); }
	AnimalList herd;
	// view and pen hand out the same list. Only the const in the return type differs, and it
	// decides whether a script may change the list.
	AnimalList const& view () const { return herd; }
	AnimalList& pen () { return herd; }
	NumberList numbers;
	NumberList const& numbers_view () const { return numbers; }
	// Deliberately not a LuaException, so a test can tell whether the exception's own type
	// survives the way through the interpreter.
	void fail () { throw std::runtime_error ("the zoo is closed"); }
};

class Binder : public ::testing::Test
{
protected:
	LuaState lua { true, false };
	Zoo zoo;
	std::vector<std::string> printed;
	// Must stay below lua: members are initialised in declaration order, and this initialiser
	// calls into it.
	lua_State* L = lua.state ();

	void SetUp () override
	{
		lua.set_print ([this] (std::string const& s) { printed.push_back (s); });
		// Order matters between Animal and Dog, because derive_class throws when its base is not
		// yet registered. The cast to Dog may be bound before Dog is, since it is used only once
		// scripts run.
		luabinder::Namespace (L, "Test")
			.begin_class<Point> ("Point")
				.add_constructor<int, int> ()
				.add_data ("x", &Point::x)
				.add_data ("y", &Point::y)
				.add_function ("sum", &Point::sum)
				.add_static_function ("origin", &Point::origin)
				.add_constant ("ONE", Point (1, 1)) /* an object constant: the interpreter keeps a copy */
			.end_class ()
			.begin_class<Animal> ("Animal")
				.add_function ("name", &Animal::name)
				.add_function ("set_name", &Animal::set_name)
				.add_function ("sound", &Animal::sound)
				.add_property ("legs", &Animal::legs, &Animal::set_legs)
				.add_property ("title", [] (Animal const* a) { return "the " + a->name (); })
				.add_data ("where", &Animal::where)
				.add_cast<Dog> ("to_dog")
			.end_class ()
			.derive_class<Dog, Animal> ("Dog")
				.add_function ("fetch", &Dog::fetch)
				.add_function ("dog_name", &Animal::name) /* a base's member, bound for the derived class */
			.end_class ()
			.begin_class<Unrelated> ("Unrelated")
				.add_constructor<> ()
			.end_class ()
			.add_list<AnimalList> ("AnimalList")
			.add_list<AnimalPtrList> ("AnimalPtrList")
			.add_const_list<NumberList> ("NumberList")
			.begin_class<Zoo> ("Zoo")
				.add_function ("make_dog", &Zoo::make_dog)
				.add_function ("nobody", &Zoo::nobody)
				.add_function ("keep", &Zoo::keep)
				.add_function ("describe", &Zoo::describe)
				.add_function ("maybe", &Zoo::maybe)
				.add_function ("shape_value", &Zoo::shape_value)
				.add_function ("lend", &Zoo::lend)
				.add_function ("all", &Zoo::all)
				.add_function ("count", &Zoo::count)
				.add_function ("fail", &Zoo::fail)
				.add_function ("view", &Zoo::view)
				.add_function ("pen", &Zoo::pen)
				.add_function ("numbers_view", &Zoo::numbers_view)
			.end_class ()
			.begin_namespace ("Shape")
				.add_constant ("Round", Shape::Round)
				.add_constant ("Square", Shape::Square)
			.end_namespace ()
			.add_function ("twice", [] (int v) { return 2 * v; });
		// Because the object is shared and not copied, what a test puts in zoo.borrowed or
		// zoo.herd is seen by scripts, and what a script keeps shows up in zoo.kept.
		luabinder::push (L, zoo); /* by reference */
		lua_setglobal (L, "zoo");
		EXPECT_EQ (0, lua_gettop (L)) << "registration leaves the stack as it was";
	}

	/* runs `code`, which must `return` one value, and gives it as text */
	std::string eval (std::string const& code)
	{
		// EXPECT and not ASSERT, because the fatal form returns void and cannot be used in a
		// function that gives a value.
		EXPECT_EQ (LUA_OK, luaL_loadstring (L, code.c_str ()));
		// A script error leaves here as an exception, which the test framework reports as a
		// failure of the running test.
		lua.call (0, 1);
		// This pushes the text as a second value and also works for nil and booleans, hence the
		// expected "nil" and "true". The text is copied before the pop because the pointer holds
		// only while the string is on the stack; the pop then takes both result and text.
		std::string r = luaL_tolstring (L, -1, nullptr);
		lua_pop (L, 2);
		return r;
	}

	/* runs `code`, which must fail; gives the error text */
	std::string error_of (std::string const& code)
	{
		EXPECT_EQ (LUA_OK, luaL_loadstring (L, code.c_str ()));
		try {
			lua.call (0, 0);
		} catch (LuaException const& e) {
			// A failed call must leave neither the function nor the error value behind.
			EXPECT_EQ (0, lua_gettop (L));
			return e.what ();
		}
		// Reached only when the script ran through. The empty string returned next makes the
		// caller's search for the error text fail too.
		ADD_FAILURE () << "no error from: " << code;
		return std::string ();
	}
};

} // namespace

TEST_F (Binder, CallsConvertValuesBothWays)
{
	struct Case {
		const char* code;
		const char* result;
	} const cases[] = {
		{ "return Test.twice (21)", "42" },
		{ "return Test.Point (2, 3):sum ()", "5" },
		{ "local p = Test.Point (2, 3); p.x = 10; return p.x + p.y", "13" },
		{ "return Test.Point.origin ():sum ()", "0" },
		{ "collectgarbage () return Test.Point.ONE:sum ()", "2" },
		{ "return zoo:make_dog ('rex'):name ()", "rex" },
		{ "return zoo:make_dog ('rex'):sound ()", "woof" },
		{ "local d = zoo:make_dog ('rex'); d:set_name ('max'); return d:name ()", "max" },
		{ "local d = zoo:make_dog ('rex'); d.legs = 3; return d.legs", "3" },
		{ "return zoo:make_dog ('rex').title", "the rex" },
		{ "return zoo:describe (zoo:make_dog ('rex'))", "rex says woof" },
		{ "return zoo:maybe (nil)", "none" },
		{ "return zoo:shape_value (Test.Shape.Square)", "4" },
		{ "return zoo:make_dog ('rex'):to_dog ():fetch (4)", "8" },
		{ "return zoo:make_dog ('rex'):to_dog ():dog_name ()", "rex" },
		{ "return zoo:make_dog ('rex'):to_dog ():name ()", "rex" },
		{ "return zoo:make_dog ('rex').no_such_member", "nil" },
		{ "local d = zoo:make_dog ('rex'); d.where = Test.Point (1, 2); return d.where:sum ()", "3" },
		{ "local d = zoo:make_dog ('rex'); d.where.x = 5; return d.where.x", "5" },
	};
	// All cases of a test run in the one interpreter. The last one, d.where.x = 5 read back as 5,
	// holds only if indexing where reaches the member inside the animal and not a temporary copy.
	for (auto const& c : cases) {
		EXPECT_EQ (c.result, eval (c.code)) << c.code;
	}
}

TEST_F (Binder, WrongTypesAreLuaErrorsNotCrashes)
{
	// An empty error_part marks a script that must succeed. The argument number in "bad argument
	// #2" counts the object before the colon as the first. dog_name wants a Dog although the bound
	// function belongs to Animal: the class it was registered for decides.
	struct Case {
		const char* code;
		const char* error_part;
	} const cases[] = {
		{ "zoo:describe (nil)", "nil passed to reference" },
		{ "zoo:describe (Test.Unrelated ())", "bad argument #2 (Animal expected, got Unrelated)" },
		{ "zoo:describe (42)", "Animal expected, got number" },
		{ "zoo:keep (zoo:lend ())", "" }, /* nil is an empty shared pointer: fine */
		{ "Test.twice ('x')", "integer expected, got string" },
		{ "Test.twice (1.5)", "no integer representation" },
		{ "local d = zoo:make_dog ('rex'); d.sound (Test.Point (1, 1))", "Animal expected, got Point" },
		{ "local d = zoo:make_dog ('rex'); d.sound ()", "method called on an empty (nil) object" },
		{ "local f = zoo:make_dog ('rex'):to_dog ().fetch; f (zoo:make_dog ('x'), 1)", "Dog expected, got Animal" },
		{ "local f = zoo:make_dog ('rex'):to_dog ().dog_name; f (zoo:make_dog ('x'))", "Dog expected, got Animal" },
		{ "zoo:nobody ():name ()", "method called on an empty (nil) object" },
		{ "zoo:make_dog ('rex').title = 'x'", "no writable member 'title' in class Animal" },
		{ "Test.Shape.Round = 7", "'Round' is a read-only constant" },
		{ "zoo:count ({})", "AnimalList expected, got table" },
		{ "local f = Test.Point (1, 2).sum; f (zoo)", "Point expected, got Zoo" },
		{ "getmetatable (zoo:make_dog ('x')).__gc ()", "attempt to call a nil value" },
		{ "error ('from the script')", "from the script" },
	};
	for (auto const& c : cases) {
		// The added "return 0" supplies the one value eval needs.
		if (!*c.error_part) {
			EXPECT_NO_THROW (eval (std::string (c.code) + " return 0")) << c.code;
			continue;
		}
		// The message after << is evaluated only on failure, so a passing case runs its script
		// once.
		EXPECT_NE (std::string::npos, error_of (c.code).find (c.error_part)) << c.code << " -> " << error_of (c.code);
	}
	/* the object a shared pointer was kept from is still usable */
	EXPECT_EQ ("woof", eval ("return zoo:make_dog ('a'):sound ()"));
}

TEST_F (Binder, SharedObjectsLiveAsLongAsLuaOrTheProgramHoldsThem)
{
	const int before = Animal::alive;
	eval ("d = zoo:make_dog ('rex') return 0");
	// d is a global, so the dog outlives the chunk that made it.
	EXPECT_EQ (before + 1, Animal::alive);
	/* the program keeps a reference; Lua lets go of its own */
	eval ("zoo:keep (d) d = nil return 0");
	// Setting d to nil only makes the handle unreachable. Its share is given up when it is
	// collected, so without this the count after the reset below would still include the dog.
	lua.collect_garbage ();
	ASSERT_TRUE (zoo.kept);
	EXPECT_EQ ("rex", zoo.kept->name ());
	EXPECT_EQ (before + 1, Animal::alive);
	zoo.kept.reset ();
	EXPECT_EQ (before, Animal::alive);

	/* a plain pointer of the program is never deleted by Lua */
	Dog lent ("lent");
	// lent lives on this test's stack, so scripts may use the pointer only until the body returns,
	// and a delete from Lua would hit memory that never came from the heap.
	zoo.borrowed = &lent;
	EXPECT_EQ ("lent", eval ("return zoo:lend ():name ()"));
	/* but it cannot pass for a shared object */
	EXPECT_NE (std::string::npos, error_of ("zoo:keep (zoo:lend ())").find ("shared object of class Animal expected"));
	// Collects the handles left by both lend () calls, so a wrong delete would happen before the
	// next check.
	lua.collect_garbage ();
	EXPECT_EQ ("lent", lent.name ());

	/* empty shared pointers are objects that say so */
	EXPECT_EQ ("true", eval ("return zoo:nobody ():isnil ()"));
	EXPECT_EQ ("false", eval ("return zoo:make_dog ('x'):isnil ()"));
	/* two handles of one object compare equal, also through a base class */
	EXPECT_EQ ("true", eval ("local d = zoo:make_dog ('x'); return d == d:to_dog ()"));
	// Two dogs with equal names are two objects: equality goes by identity, not by content.
	EXPECT_EQ ("false", eval ("return zoo:make_dog ('x') == zoo:make_dog ('x')"));
	/* a cast that does not fit is nil */
	EXPECT_EQ ("nil", eval ("local c = zoo:all ():front (); return c:to_dog ()"));
}

TEST_F (Binder, ListsIterateAndConvert)
{
	EXPECT_EQ ("2", eval ("return zoo:all ():size ()"));
	EXPECT_EQ ("cat,rex,", eval ("local s = '' for a in zoo:all ():iter () do s = s .. a:name () .. ',' end return s"));
	// table () gives an ordinary Lua table counting from 1, so index 2 is the second animal.
	EXPECT_EQ ("rex", eval ("return zoo:all ():table ()[2]:name ()"));
	EXPECT_EQ ("rex", eval ("return zoo:all ():back ():name ()"));
	// add appends the two elements of the table and push_back one more, giving 3.
	EXPECT_EQ ("3", eval ("local l = Test.AnimalList (); l:add ({ zoo:make_dog ('a'), zoo:make_dog ('b') }); "
	                      "l:push_back (zoo:make_dog ('c')); return zoo:count (l)"));
	EXPECT_EQ ("true", eval ("return Test.AnimalList ():empty ()"));
	// front () on an empty C++ list is undefined, so the binder has to refuse before it gets
	// there.
	EXPECT_NE (std::string::npos, error_of ("Test.AnimalList ():front ()").find ("front of an empty list"));
	EXPECT_NE (std::string::npos, error_of ("Test.AnimalList ():add ({ 1 })").find ("Animal expected, got number"));
}

TEST_F (Binder, ListsReverseAndDropRepeatsAndTheProgramsConstListsStayAsTheyAre)
{
	/* names written in list order after the script's changes */
	char const* const names = "local s = '' for a in l:iter () do s = s .. a:name () end return s";
	// l is global because a second chunk reads it after setup has ended. unique drops only
	// neighbours that are equal: a, a, b, b, a becomes a, b, a. In the pointer case the global
	// keep holds the dogs, as the list does not.
	struct {
		char const* setup;
		char const* result;
	} const cases[] = {
		{ "local a, b = zoo:make_dog ('a'), zoo:make_dog ('b'); l = Test.AnimalList (); l:add ({ a, b, b, a }); l:reverse ()", "abba" },
		{ "local a, b = zoo:make_dog ('a'), zoo:make_dog ('b'); l = Test.AnimalList (); l:add ({ a, a, b, b, a }); l:unique ()", "aba" },
		{ "local a, b = zoo:make_dog ('a'), zoo:make_dog ('b'); l = Test.AnimalList (); l:add ({ a, b }); l:reverse ()", "ba" },
		/* equal names are not the same animal: both stay */
		{ "l = Test.AnimalList (); l:add ({ zoo:make_dog ('a'), zoo:make_dog ('a') }); l:unique ()", "aa" },
		{ "l = Test.AnimalList (); l:reverse (); l:unique ()", "" },
		/* a list of plain pointers */
		{ "local a, b = zoo:make_dog ('a'), zoo:make_dog ('b'); keep = { a, b }; l = Test.AnimalPtrList (); l:push_back (a); l:push_back (a); l:push_back (b); l:unique (); l:reverse ()", "ba" },
	};
	for (auto const& c : cases) {
		// Fatal on failure, since otherwise the next line would read the l left by the previous
		// case.
		ASSERT_EQ (LUA_OK, luaL_dostring (L, c.setup)) << c.setup;
		EXPECT_EQ (c.result, eval (names)) << c.setup;
	}

	/* the program's own list, handed out changeable and read-only */
	zoo.herd.push_back (std::make_shared<Animal> ("x"));
	zoo.herd.push_back (std::make_shared<Animal> ("y"));
	ASSERT_EQ (LUA_OK, luaL_dostring (L, "zoo:pen ():reverse ()"));
	EXPECT_EQ ("y", zoo.herd.front ()->name ());
	// Even add ({}), which would change nothing, is refused.
	for (char const* change : { "zoo:view ():reverse ()", "zoo:view ():unique ()", "zoo:view ():clear ()", "zoo:view ():push_back (zoo:make_dog ('z'))", "zoo:view ():add ({})" }) {
		EXPECT_NE (std::string::npos, error_of (change).find ("a read-only list cannot be changed")) << change;
	}
	EXPECT_EQ (2u, zoo.herd.size ());
	EXPECT_EQ ("y", zoo.herd.front ()->name ());
	EXPECT_EQ ("2", eval ("return zoo:view ():size ()"));
	EXPECT_EQ ("x", eval ("return zoo:view ():back ():name ()"));

	/* a read-only list class: reading, and reversing a list of the script's own */
	zoo.numbers = { 1, 2, 3 };
	EXPECT_EQ ("3", eval ("return zoo:numbers_view ():table ()[3]"));
	// A class from add_const_list lacks the changing members altogether, so looking one up gives
	// nil, as for any unknown name.
	EXPECT_EQ ("nil", eval ("return Test.NumberList ().push_back"));
	EXPECT_EQ ("nil", eval ("return Test.NumberList ().unique"));
	EXPECT_EQ ("nil", eval ("return Test.NumberList ().clear"));
	// reverse is still offered and works on a list the script made; on the program's const list
	// below the same call is an error. The class and the constness of the object are two separate
	// limits.
	EXPECT_EQ ("true", eval ("local n = Test.NumberList (); n:reverse (); return n:empty ()"));
	EXPECT_NE (std::string::npos, error_of ("zoo:numbers_view ():reverse ()").find ("read-only"));
	EXPECT_EQ (1, zoo.numbers.front ());
}

TEST_F (Binder, MemberKindsNameWhatAClassOffers)
{
	// A property with getter and setter, or a data member, counts as "property", one with only a
	// getter as "readonly". An empty kind means the class itself has no such name, even if a
	// relative does.
	struct {
		luabinder::ClassInfo const* info;
		char const* name;
		char const* kind;
	} const cases[] = {
		{ &luabinder::class_info<Animal> (), "name", "function" },
		{ &luabinder::class_info<Animal> (), "to_dog", "function" },
		{ &luabinder::class_info<Animal> (), "legs", "property" },
		{ &luabinder::class_info<Animal> (), "where", "property" },
		{ &luabinder::class_info<Animal> (), "title", "readonly" },
		{ &luabinder::class_info<Animal> (), "fetch", "" },
		/* a base's names are the base's */
		{ &luabinder::class_info<Dog> (), "fetch", "function" },
		{ &luabinder::class_info<Dog> (), "name", "" },
		{ &luabinder::class_info<AnimalList> (), "unique", "function" },
		{ &luabinder::class_info<NumberList> (), "reverse", "function" },
		{ &luabinder::class_info<NumberList> (), "clear", "" },
		/* a class never registered */
		{ &luabinder::class_info<std::string> (), "size", "" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.kind, luabinder::member_kind (L, c.info, c.name)) << c.name;
	}
	EXPECT_EQ (0, lua_gettop (L));
}

TEST_F (Binder, NativeExceptionsComeBackAsThemselves)
{
	ASSERT_EQ (LUA_OK, luaL_loadstring (L, "zoo:fail ()"));
	// The C++ exception must come out with its own type, and the stack must be as empty as after a
	// Lua error.
	EXPECT_THROW (lua.call (0, 0), std::runtime_error);
	EXPECT_EQ (0, lua_gettop (L));
	/* a script that catches it goes on; a later error of its own is a Lua error */
	EXPECT_EQ ("false", eval ("return pcall (function () zoo:fail () end)"));
	// If the caught zoo exception were still remembered, it would be thrown here in place of
	// "mine", and error_of would not catch it.
	EXPECT_NE (std::string::npos, error_of ("pcall (function () zoo:fail () end) error ('mine')").find ("mine"));
	/* registering a class on a base that is not registered is refused at once */
	struct Child : Unrelated {};
	struct Unknown {};
	struct Orphan : Unknown {};
	// The extra parentheses keep the commas of the template arguments from splitting the macro's
	// arguments. Unrelated was registered in SetUp, so this base is found.
	EXPECT_NO_THROW ((luabinder::Namespace (L, "Test").derive_class<Child, Unrelated> ("Child").end_class ()));
	EXPECT_THROW ((luabinder::Namespace (L, "Test").derive_class<Orphan, Unknown> ("Orphan").end_class ()), LuaException);
	// The refused chain was abandoned before its closing calls, yet nothing may remain on the
	// stack.
	EXPECT_EQ (0, lua_gettop (L));
}
