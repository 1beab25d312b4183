/*
 * Turns enumeration values into text for saving and turns that text back into values, using tables
 * of names registered per type. write() and read() are counterparts: a distinct type gives one
 * name, a bitwise type a comma-separated list, and values or bits without a name go out as numbers
 * that parse_number() takes in again. A type has to be registered before read() can resolve its
 * names. One mutex guards the tables; read(), write() and the registering calls take it, while
 * read_one(), find() and validate() leave locking to their caller.
 */
#include "zelt/enumwriter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

namespace ZELT {

unknown_enumeration::unknown_enumeration(const std::string& type, const std::string& value)
    : _message(string_compose("unknown enumeration value \"%1\" of type %2", value, type))
{
}

EnumWriter&
EnumWriter::instance()
{
	static EnumWriter* w = new EnumWriter; /* lives to the very end of the process */
	return *w;
}

void
EnumWriter::register_distinct(const std::string& type, std::vector<int> values, std::vector<std::string> names)
{
	EnumRegistration er;
	er.bitwise = false;
	er.values = std::move(values);
	er.names = std::move(names);
	// Pads or cuts the names to the number of values, because write() and read_one() index both
	// vectors with one counter.
	er.names.resize(er.values.size());
	std::lock_guard<std::mutex> lm(_mutex);
	_registry[type] = std::move(er);
}

void
EnumWriter::register_bits(const std::string& type, std::vector<int> values, std::vector<std::string> names)
{
	EnumRegistration er;
	er.bitwise = true;
	er.values = std::move(values);
	er.names = std::move(names);
	er.names.resize(er.values.size());
	std::lock_guard<std::mutex> lm(_mutex);
	_registry[type] = std::move(er);
}

bool
EnumWriter::registered(const std::string& type) const
{
	std::lock_guard<std::mutex> lm(_mutex);
	return _registry.find(type) != _registry.end();
}

const EnumWriter::EnumRegistration&
EnumWriter::find(const std::string& type) const
{
	auto i = _registry.find(type);
	if (i == _registry.end()) {
		throw unknown_enumeration(type, "(type not registered)");
	}
	return i->second;
}

void
EnumWriter::add_to_hack_table(const std::string& old_name, const std::string& current_name)
{
	std::lock_guard<std::mutex> lm(_mutex);
	_hack_table[old_name] = current_name;
}

std::string
EnumWriter::validate(const std::string& name) const
{
	// Takes no lock: read() gets here through read_one() with _mutex already held, and a
	// std::mutex must not be locked twice by one thread.
	auto i = _hack_table.find(name);
	return i == _hack_table.end() ? name : i->second;
}

std::string
EnumWriter::write(const std::string& type, int value) const
{
	std::unique_lock<std::mutex> lm(_mutex);
	auto reg = _registry.find(type);
	if (reg == _registry.end()) {
		/* a type nobody registered: keep the value (as its number) rather than lose what
		 * is being saved, and say so once */
		bool first = _unregistered_seen.insert(type).second;
		// Released before the warning goes out, so that no message is sent while _mutex is held.
		lm.unlock();
		if (first) {
			ZELT::warning << string_compose("enumeration type %1 has no registered names; written as numbers", type) << endmsg;
		}
		return std::to_string(value);
	}
	const EnumRegistration& er = reg->second;
	if (!er.bitwise) {
		for (size_t i = 0; i < er.values.size(); ++i) {
			if (er.values[i] == value) {
				return er.names[i];
			}
		}
		return std::to_string(value);
	}
	std::string s;
	int rest = value;
	for (size_t i = 0; i < er.values.size(); ++i) {
		// Tested against value, not rest, so names that overlap are all written. With names A=1
		// and B=4, value 21 gives A and B, leaves rest at 16 and ends as "A,B,0x10"; read() ORs 1,
		// 4 and 16 back to 21. A registered 0 would match any value, hence the first test.
		if (er.values[i] != 0 && (value & er.values[i]) == er.values[i]) {
			if (!s.empty()) {
				s += ',';
			}
			s += er.names[i];
			rest &= ~er.values[i];
		}
	}
	if (rest != 0) {
		/* bits without a name keep their number so that they read back */
		if (!s.empty()) {
			s += ',';
		}
		s += string_compose("0x%1", [&] {
			char buf[16];
			snprintf(buf, sizeof(buf), "%x", static_cast<unsigned>(rest));
			return std::string(buf);
		}());
	}
	return s;
}

static bool
parse_number(const std::string& text, int& v)
{
	std::string t = text;
	strip_whitespace_edges(t);
	if (t.empty()) {
		return false;
	}
	char* end = nullptr;
	long l;
	if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
		l = std::strtol(t.c_str() + 2, &end, 16);
	} else {
		if (!(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+')) {
			return false;
		}
		l = std::strtol(t.c_str(), &end, 10);
	}
	if (!end || *end != '\0') {
		return false;
	}
	// Where long has 64 bits, "0x80000000" is read as 2147483648 and the cast brings back the
	// negative int from which write() printed it.
	v = static_cast<int>(l);
	return true;
}

int
EnumWriter::read_one(const std::string& type, const EnumRegistration& er, const std::string& text) const
{
	std::string name = validate(text);
	for (size_t i = 0; i < er.names.size(); ++i) {
		if (er.names[i] == name) {
			return er.values[i];
		}
	}
	// Letter case is ignored only after no exact match was found, so two names that differ in case
	// alone still give their own values.
	for (size_t i = 0; i < er.names.size(); ++i) {
		if (strcasecmp(er.names[i].c_str(), name.c_str()) == 0) {
			return er.values[i];
		}
	}
	int v;
	if (parse_number(name, v)) {
		return v;
	}
	throw unknown_enumeration(type, text);
}

int
EnumWriter::read(const std::string& type, const std::string& text) const
{
	std::lock_guard<std::mutex> lm(_mutex);
	if (_registry.find(type) == _registry.end()) {
		int v;
		if (parse_number(text, v)) {
			return v; /* what write() gives for a type without names */
		}
	}
	// An unregistered type whose text is not a number ends here, as find() throws.
	const EnumRegistration& er = find(type);
	if (!er.bitwise) {
		std::string t = text;
		strip_whitespace_edges(t);
		return read_one(type, er, t);
	}
	int result = 0;
	std::vector<std::string> words;
	tokenize(text, ",|", words, true);
	for (auto const& w : words) {
		result |= read_one(type, er, w);
	}
	return result;
}

} // namespace ZELT
