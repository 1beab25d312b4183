/*
 * Turns a tree of values into a series of Lua-like assignments and parses that text back without
 * running it as Lua. Writing recurses through the tables; reading pulls tokens from the lexer and
 * puts each assignment into the tree at once, so a table's own assignment has to come before those
 * of its fields. Parse failures return false with a reason in why. Two further functions wrap any
 * bytes in base64 and unwrap them.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <glib.h>

#include "scripting/lua_save_text.h"

namespace {

bool
is_integer_key (std::string const& k)
{
	// Fifteen digits at most keep the number below 2^53, so a double holds it exactly. Longer
	// keys, and ones like "-1" or "1.5", are written quoted; read gives the same key text for
	// either form.
	if (k.empty () || k.size () > 15) {
		return false;
	}
	for (char c : k) {
		if (!isdigit ((unsigned char) c)) {
			return false;
		}
	}
	return true;
}

void
write_value (std::string& out, std::string const& name, LuaSaveText::Value const& v)
{
	out += name;
	out += " = ";
	switch (v.kind) {
		case LuaSaveText::Value::Nil:
			out += "nil ";
			break;
		case LuaSaveText::Value::Boolean:
			out += v.b ? "true " : "false ";
			break;
		case LuaSaveText::Value::Number: {
			char buf[64];
			// Seventeen significant digits are enough to tell any two doubles apart: 0.1 is
			// written as 0.10000000000000001.
			snprintf (buf, sizeof buf, "%.17g ", v.n);
			out += buf;
			break;
		}
		case LuaSaveText::Value::String:
			out += LuaSaveText::quote (v.s);
			out += " ";
			break;
		case LuaSaveText::Value::Table:
			// The empty table goes out before its entries, the order read insists on. A table S
			// whose field a holds true under 1 becomes: S = {} S["a"] = {} S["a"][1] = true
			out += "{} ";
			for (auto const& kv : v.t) {
				const std::string key = is_integer_key (kv.first) ? kv.first : LuaSaveText::quote (kv.first);
				write_value (out, name + "[" + key + "]", kv.second);
			}
			break;
	}
}

/* ---- reading */

struct Token {
	enum Kind { End, Name, String, Number, Punct } kind;
	std::string text;
};

class Lexer
{
public:
	Lexer (std::string const& s) : _s (s), _i (0) {}

	bool next (Token& t, std::string& why)
	{
		while (_i < _s.size () && isspace ((unsigned char) _s[_i])) {
			++_i;
		}
		if (_i >= _s.size ()) {
			t.kind = Token::End;
			return true;
		}
		const char c = _s[_i];
		if (isalpha ((unsigned char) c) || c == '_') {
			size_t b = _i;
			while (_i < _s.size () && (isalnum ((unsigned char) _s[_i]) || _s[_i] == '_')) {
				++_i;
			}
			t.kind = Token::Name;
			t.text = _s.substr (b, _i - b);
			return true;
		}
		if (isdigit ((unsigned char) c) || c == '-') {
			size_t b = _i++;
			// Letters and signs are taken too, so that 1e+05 stays one token. The lexer does not
			// check the form: 12abc is also one token, and as a value it fails later at strtod.
			while (_i < _s.size () && (isalnum ((unsigned char) _s[_i]) || _s[_i] == '.' || _s[_i] == '+' || _s[_i] == '-')) {
				++_i;
			}
			t.kind = Token::Number;
			t.text = _s.substr (b, _i - b);
			return true;
		}
		if (c == '"') {
			return string (t, why);
		}
		if (c == '[' || c == ']' || c == '=' || c == '{' || c == '}') {
			t.kind = Token::Punct;
			t.text = std::string (1, c);
			++_i;
			return true;
		}
		why = "unexpected character in saved scripts";
		return false;
	}

private:
	// Only a reference is kept, so the text must outlive the lexer.
	std::string const& _s;
	size_t _i;

	bool string (Token& t, std::string& why)
	{
		std::string v;
		++_i;
		while (_i < _s.size ()) {
			char c = _s[_i++];
			if (c == '"') {
				t.kind = Token::String;
				t.text = v;
				return true;
			}
			if (c != '\\') {
				v += c;
				continue;
			}
			if (_i >= _s.size ()) {
				break;
			}
			c = _s[_i++];
			switch (c) {
				case 'n': v += '\n'; break;
				// A backslash before a real line break also means a line break, the form Lua's %q
				// writes.
				case '\n': v += '\n'; break;
				case 'r': v += '\r'; break;
				case 't': v += '\t'; break;
				case 'a': v += '\a'; break;
				case 'b': v += '\b'; break;
				case 'f': v += '\f'; break;
				case 'v': v += '\v'; break;
				case '\\': v += '\\'; break;
				case '"': v += '"'; break;
				case '\'': v += '\''; break;
				default:
					if (isdigit ((unsigned char) c)) {
						int n = c - '0';
						// At most three digits belong to one escape: \0012 is byte 1 followed by
						// the character 2. Values above 255, such as \256, are refused.
						for (int k = 0; k < 2 && _i < _s.size () && isdigit ((unsigned char) _s[_i]); ++k) {
							n = n * 10 + (_s[_i++] - '0');
						}
						if (n > 255) {
							why = "bad escape in saved scripts";
							return false;
						}
						v += (char) n;
					} else {
						why = "bad escape in saved scripts";
						return false;
					}
			}
		}
		why = "unfinished text in saved scripts";
		return false;
	}
};

} // namespace

std::string
LuaSaveText::quote (std::string const& s)
{
	std::string q = "\"";
	for (unsigned char c : s) {
		if (c == '"' || c == '\\') {
			q += '\\';
			q += (char) c;
		} else if (c == '\n') {
			q += "\\n";
		} else if (c == '\r') {
			q += "\\r";
		} else if (c < 32 || c == 127) {
			char buf[8];
			// Always three digits, because with fewer the reader would take a digit that follows
			// in the text as part of the escape. Bytes from 128 up pass unchanged, which leaves
			// UTF-8 readable.
			snprintf (buf, sizeof buf, "\\%03d", c);
			q += buf;
		} else {
			q += (char) c;
		}
	}
	q += "\"";
	return q;
}

std::string
LuaSaveText::write (std::string const& name, Value const& v)
{
	std::string out;
	write_value (out, name, v);
	return out;
}

bool
LuaSaveText::read (std::string const& text, std::string const& name, Value& root, std::string& why)
{
	Lexer lex (text);
	Token t;
	// Cleared before parsing, and filled as statements are read, so after a failure root may hold
	// part of the data.
	root = Value ();
	bool assigned = false;
	for (;;) {
		if (!lex.next (t, why)) {
			return false;
		}
		if (t.kind == Token::End) {
			break;
		}
		if (t.kind != Token::Name || t.text != name) {
			why = "saved scripts hold something other than their data";
			return false;
		}
		/* the path: name [key] [key] ... = */
		std::vector<std::string> path;
		for (;;) {
			if (!lex.next (t, why)) {
				return false;
			}
			if (t.kind == Token::Punct && t.text == "=") {
				break;
			}
			if (!(t.kind == Token::Punct && t.text == "[")) {
				why = "saved scripts hold something other than their data";
				return false;
			}
			if (!lex.next (t, why)) {
				return false;
			}
			if (t.kind != Token::String && t.kind != Token::Number) {
				why = "bad key in saved scripts";
				return false;
			}
			path.push_back (t.text);
			if (!lex.next (t, why)) {
				return false;
			}
			if (!(t.kind == Token::Punct && t.text == "]")) {
				why = "bad key in saved scripts";
				return false;
			}
		}
		/* the value */
		Value v;
		if (!lex.next (t, why)) {
			return false;
		}
		// Only the empty constructor is accepted; entries come as assignments of their own.
		if (t.kind == Token::Punct && t.text == "{") {
			if (!lex.next (t, why)) {
				return false;
			}
			if (!(t.kind == Token::Punct && t.text == "}")) {
				why = "saved scripts hold something other than their data";
				return false;
			}
			v.kind = Value::Table;
		} else if (t.kind == Token::String) {
			v.kind = Value::String;
			v.s = t.text;
		} else if (t.kind == Token::Number) {
			char* end = nullptr;
			v.kind = Value::Number;
			v.n = strtod (t.text.c_str (), &end);
			if (!end || *end) {
				why = "bad number in saved scripts";
				return false;
			}
		} else if (t.kind == Token::Name && (t.text == "true" || t.text == "false")) {
			v.kind = Value::Boolean;
			v.b = t.text == "true";
		} else if (t.kind == Token::Name && t.text == "nil") {
			v.kind = Value::Nil;
		} else {
			why = "saved scripts hold something other than their data";
			return false;
		}
		/* into the tree */
		if (path.empty ()) {
			// A bare name replaces the whole tree, dropping any fields read before it.
			root = v;
			assigned = true;
			continue;
		}
		if (!assigned || root.kind != Value::Table) {
			why = "saved scripts assign a field before its table";
			return false;
		}
		Value* at = &root;
		// Stops one key short of the end: each table on the way must already exist, while the last
		// key may be new.
		for (size_t i = 0; i + 1 < path.size (); ++i) {
			auto f = at->t.find (path[i]);
			if (f == at->t.end () || f->second.kind != Value::Table) {
				why = "saved scripts assign a field before its table";
				return false;
			}
			at = &f->second;
		}
		if (v.kind == Value::Nil) {
			// As in Lua, assigning nil removes the field, so a nil entry that was written does not
			// come back as an entry.
			at->t.erase (path.back ());
		} else {
			at->t[path.back ()] = v;
		}
	}
	// Empty or blank text ends here, whereas an explicit nil for the name counts as assigned and
	// succeeds.
	if (!assigned) {
		why = "no saved scripts";
		return false;
	}
	return true;
}

std::string
LuaSaveText::to_node_text (std::string const& s)
{
	gchar* b = g_base64_encode (reinterpret_cast<guchar const*> (s.data ()), s.size ());
	std::string r (b);
	g_free (b);
	return r;
}

std::string
LuaSaveText::from_node_text (std::string const& s)
{
	gsize len = 0;
	guchar* d = g_base64_decode (s.c_str (), &len);
	// Built with the decoded length, so zero bytes inside the data are kept.
	std::string r (reinterpret_cast<char*> (d), len);
	g_free (d);
	return r;
}
