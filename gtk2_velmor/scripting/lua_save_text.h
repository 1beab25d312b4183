#pragma once

/* The saved form of stored scripts ("ui_scripts"): assignments of plain
 * values in Lua's syntax,
 *
 *   scripts = {} scripts[1] = {} scripts[1]["n"] = "Name" ...
 *
 * written from a tree of values and read back as data. Reading runs
 * nothing: a text that holds anything but such assignments (a call, a
 * function, byte code) is refused as a whole. */

#include <map>
#include <string>

// Used by the script host to write and read "ui_scripts"; no state of its
// own.
class LuaSaveText
{
public:
	// One value of the saved tree; only the member of its kind is
	// meaningful.
	struct Value {
		enum Kind { Nil, Boolean, Number, String, Table } kind = Nil;
		bool b = false;
		double n = 0;
		std::string s;
		std::map<std::string, Value> t; /* a number key by its decimal text */

		static Value string (std::string const& v)
		{
			Value x;
			x.kind = String;
			x.s = v;
			return x;
		}
		static Value boolean (bool v)
		{
			Value x;
			x.kind = Boolean;
			x.b = v;
			return x;
		}
		static Value table ()
		{
			Value x;
			x.kind = Table;
			return x;
		}
		Value const* field (std::string const& k) const
		{
			auto i = t.find (k);
			return i == t.end () ? nullptr : &i->second;
		}
	};

	/* `name = value`, a table as its assignments one by one */
	static std::string write (std::string const& name, Value const&);

	/* Reads a text that assigns `name` (and its fields); false with the
	 * reason for anything else. */
	static bool read (std::string const& text, std::string const& name, Value&, std::string& why);

	/* a saved form as it is kept in the content of a session's XML node
	 * (base64), and that content read back */
	static std::string to_node_text (std::string const&);
	static std::string from_node_text (std::string const&);

	/* a text quoted the way Lua reads it back */
	static std::string quote (std::string const&);
};
