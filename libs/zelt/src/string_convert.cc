/*
 * Converts numbers and booleans to text and back, with '.' as the decimal point in any locale. The
 * string_to_ functions are strict: apart from white space around it, the whole text must be a
 * value in range, or they return false and leave the output alone. The ato functions are lenient:
 * they read a number at the start of the text, ignore what follows it and give 0 when there is
 * none.
 */
#include "zelt/string_convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZELT {

namespace {

/* the text without white space around it */
void
trimmed(const std::string& s, const char*& b, const char*& e)
{
	// Both pointers point into s, which must outlive them. Text of nothing but white space ends
	// with b == e.
	b = s.data();
	e = s.data() + s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(*b))) {
		++b;
	}
	while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) {
		--e;
	}
}

/* the number's text: trimmed, a leading '+' dropped; false when nothing
 * (or a second sign) is left to parse */
bool
number_text(const std::string& s, const char*& b, const char*& e)
{
	trimmed(s, b, e);
	if (b == e) {
		return false;
	}
	// from_chars does not accept a '+', so it is skipped here; without the check for a second
	// sign, "+-5" would be read as -5.
	if (*b == '+') {
		++b;
		if (b == e || *b == '-' || *b == '+') {
			return false;
		}
	}
	return true;
}

template <typename T>
bool
parse_integer(const std::string& s, T& v)
{
	const char *b, *e;
	if (!number_text(s, b, e)) {
		return false;
	}
	// Parsing into tmp keeps v untouched on failure. "12x" fails because r.ptr stops before e,
	// "40000" for an int16_t because r.ec reports the range, and "-1" for unsigned types because
	// from_chars takes no minus sign there.
	T tmp;
	auto r = std::from_chars(b, e, tmp, 10);
	if (r.ec != std::errc() || r.ptr != e) {
		return false;
	}
	v = tmp;
	return true;
}

template <typename T>
bool
parse_float(const std::string& s, T& v)
{
	const char *b, *e;
	if (!number_text(s, b, e)) {
		return false;
	}
	T tmp;
	auto r = std::from_chars(b, e, tmp, std::chars_format::general);
	// "1,5" stops at the comma and "1e400" does not fit a double, so both fail.
	if (r.ec != std::errc() || r.ptr != e) {
		/* "inf", "nan" are accepted by from_chars; out of range is not */
		return false;
	}
	v = tmp;
	return true;
}

template <typename T>
std::string
format_number(T v)
{
	// Floating point values get the shortest text that reads back as the same value, such as
	// "0.1". The longest results, like -2.2250738585072014e-308, have 24 characters, so the buffer
	// cannot run out.
	char buf[64];
	auto r = std::to_chars(buf, buf + sizeof(buf), v);
	return std::string(buf, r.ptr);
}

} // namespace

std::string bool_to_string(bool v) { return v ? "1" : "0"; }
std::string int16_to_string(int16_t v) { return format_number(v); }
std::string uint16_to_string(uint16_t v) { return format_number(v); }
std::string int32_to_string(int32_t v) { return format_number(v); }
std::string uint32_to_string(uint32_t v) { return format_number(v); }
std::string int64_to_string(int64_t v) { return format_number(v); }
std::string uint64_to_string(uint64_t v) { return format_number(v); }
std::string float_to_string(float v) { return format_number(v); }
std::string double_to_string(double v) { return format_number(v); }

// Ignores case and outer white space, so " On " is true. Other text, even "2", returns false and
// leaves v unchanged.
bool
string_to_bool(const std::string& s, bool& v)
{
	const char *b, *e;
	trimmed(s, b, e);
	std::string t(b, e);
	for (auto& c : t) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	if (t == "1" || t == "yes" || t == "y" || t == "true" || t == "t" || t == "on") {
		v = true;
		return true;
	}
	if (t == "0" || t == "no" || t == "n" || t == "false" || t == "f" || t == "off") {
		v = false;
		return true;
	}
	return false;
}

bool string_to_int16(const std::string& s, int16_t& v) { return parse_integer(s, v); }
bool string_to_uint16(const std::string& s, uint16_t& v) { return parse_integer(s, v); }
bool string_to_int32(const std::string& s, int32_t& v) { return parse_integer(s, v); }
bool string_to_uint32(const std::string& s, uint32_t& v) { return parse_integer(s, v); }
bool string_to_int64(const std::string& s, int64_t& v) { return parse_integer(s, v); }
bool string_to_uint64(const std::string& s, uint64_t& v) { return parse_integer(s, v); }
bool string_to_float(const std::string& s, float& v) { return parse_float(s, v); }
bool string_to_double(const std::string& s, double& v) { return parse_float(s, v); }

namespace {

const char*
skip_space(const std::string& s)
{
	const char* b = s.c_str();
	while (*b && std::isspace(static_cast<unsigned char>(*b))) {
		++b;
	}
	return b;
}

template <typename T>
T
leading_integer(const std::string& s)
{
	const char* b = skip_space(s);
	const char* e = s.c_str() + s.size();
	bool neg = false;
	if (b < e && (*b == '+' || *b == '-')) {
		neg = *b == '-';
		++b;
	}
	/* read as unsigned magnitude, clamp to the type */
	uint64_t mag = 0;
	// The lowest value of a signed type lies one further from zero than the highest, so a minus
	// sign raises the limit by one: for int, 2147483648 instead of 2147483647.
	const uint64_t limit = neg ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1 : static_cast<uint64_t>(std::numeric_limits<T>::max());
	for (; b < e && std::isdigit(static_cast<unsigned char>(*b)); ++b) {
		mag = mag * 10 + static_cast<uint64_t>(*b - '0');
		if (mag > limit) {
			mag = limit;
		}
	}
	if (neg) {
		// T cannot hold the negative limit as a positive number, so the minimum is returned
		// directly instead of being negated.
		return mag == limit ? std::numeric_limits<T>::min() : -static_cast<T>(mag);
	}
	return static_cast<T>(mag);
}

} // namespace

int atoi(const std::string& s) { return leading_integer<int>(s); }
long atol(const std::string& s) { return leading_integer<long>(s); }
int64_t atoll(const std::string& s) { return leading_integer<int64_t>(s); }

// "1.5 dB" gives 1.5; text without a number and values out of range give 0.
double
atof(const std::string& s)
{
	const char* b = skip_space(s);
	const char* e = s.c_str() + s.size();
	if (b < e && *b == '+') {
		++b;
	}
	double v = 0.0;
	auto r = std::from_chars(b, e, v, std::chars_format::general);
	if (r.ec == std::errc::result_out_of_range) {
		return 0.0;
	}
	if (r.ec != std::errc()) {
		return 0.0;
	}
	return v;
}

} // namespace ZELT
