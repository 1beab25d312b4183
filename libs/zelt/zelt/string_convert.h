#pragma once

/* Text forms of numbers and booleans, independent of the locale.
 *
 * The writers give the shortest text that reads back to the same value (floating point
 * included). The readers return false and leave the value alone when the whole text (white
 * space around it aside) is not a valid number of the type, or is out of its range.
 * Booleans are written "1" / "0" and read from "1", "0", "yes", "no", "y", "n", "true",
 * "false", "t", "f", "on", "off" (any case).
 */

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "zelt/enumwriter.h"

namespace ZELT {

std::string bool_to_string(bool v);
std::string int16_to_string(int16_t v);
std::string uint16_to_string(uint16_t v);
std::string int32_to_string(int32_t v);
std::string uint32_to_string(uint32_t v);
std::string int64_to_string(int64_t v);
std::string uint64_to_string(uint64_t v);
std::string float_to_string(float v);
std::string double_to_string(double v);

bool string_to_bool(const std::string& s, bool& v);
bool string_to_int16(const std::string& s, int16_t& v);
bool string_to_uint16(const std::string& s, uint16_t& v);
bool string_to_int32(const std::string& s, int32_t& v);
bool string_to_uint32(const std::string& s, uint32_t& v);
bool string_to_int64(const std::string& s, int64_t& v);
bool string_to_uint64(const std::string& s, uint64_t& v);
bool string_to_float(const std::string& s, float& v);
bool string_to_double(const std::string& s, double& v);

/** Lenient readers in the manner of the C library: read the leading number and stop at
 *  the first character that does not belong to it ("44.1kHz" gives 44.1); 0 when there is
 *  none. Locale independent. */
int atoi(const std::string& s);
long atol(const std::string& s);
int64_t atoll(const std::string& s);
double atof(const std::string& s);

namespace detail {
template <typename T, typename = void>
struct has_to_s : std::false_type
{
};
template <typename T>
struct has_to_s<T, std::void_t<decltype(std::declval<const T&>().to_s())>> : std::true_type
{
};
template <typename T, typename = void>
struct has_str : std::false_type
{
};
template <typename T>
struct has_str<T, std::void_t<decltype(std::declval<const T&>().str())>> : std::true_type
{
};
template <typename T, typename = void>
struct has_string_to : std::false_type
{
};
template <typename T>
struct has_string_to<T, std::void_t<decltype(bool(std::declval<T&>().string_to(std::declval<const std::string&>())))>>
    : std::true_type
{
};
} // namespace detail

/** Generic forms used by XML properties, Property<T> and ConfigVariable<T>: numbers and
 *  booleans as above, strings as they are, enumerations by EnumWriter name. */
template <typename T>
std::string to_string(const T& v)
{
	if constexpr (std::is_same<T, std::string>::value) {
		return v;
	} else if constexpr (std::is_same<T, bool>::value) {
		return bool_to_string(v);
	} else if constexpr (std::is_enum<T>::value) {
		return EnumWriter::instance().write(typeid(T).name(), static_cast<int>(v));
	} else if constexpr (std::is_floating_point<T>::value) {
		if constexpr (sizeof(T) <= sizeof(float)) {
			return float_to_string(v);
		} else {
			return double_to_string(static_cast<double>(v));
		}
	} else if constexpr (std::is_integral<T>::value) {
		if constexpr (std::is_signed<T>::value) {
			return int64_to_string(static_cast<int64_t>(v));
		} else {
			return uint64_to_string(static_cast<uint64_t>(v));
		}
	} else if constexpr (detail::has_to_s<T>::value) {
		return v.to_s(); /* types with their own text form */
	} else {
		static_assert(detail::has_str<T>::value, "no text form: give the type to_s() or str(), or specialise ZELT::to_string");
		return v.str();
	}
}

inline std::string to_string(const char* v) { return v ? std::string(v) : std::string(); }

template <typename T>
bool string_to(const std::string& s, T& v)
{
	if constexpr (std::is_same<T, std::string>::value) {
		v = s;
		return true;
	} else if constexpr (std::is_same<T, bool>::value) {
		return string_to_bool(s, v);
	} else if constexpr (std::is_enum<T>::value) {
		try {
			v = static_cast<T>(EnumWriter::instance().read(typeid(T).name(), s));
			return true;
		} catch (...) {
			return false;
		}
	} else if constexpr (std::is_floating_point<T>::value) {
		double d;
		if (!string_to_double(s, d)) {
			return false;
		}
		v = static_cast<T>(d);
		return true;
	} else if constexpr (std::is_integral<T>::value) {
		if constexpr (std::is_signed<T>::value) {
			int64_t i;
			if (!string_to_int64(s, i) || i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
			    i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
				return false;
			}
			v = static_cast<T>(i);
		} else {
			uint64_t i;
			if (!string_to_uint64(s, i) || i > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
				return false;
			}
			v = static_cast<T>(i);
		}
		return true;
	} else if constexpr (detail::has_string_to<T>::value) {
		/* types that read their own text form and say whether it was valid */
		T t(v);
		if (!t.string_to(s)) {
			return false;
		}
		v = t;
		return true;
	} else {
		static_assert(std::is_constructible<T, std::string>::value,
		              "no text reader: give the type bool string_to(std::string const&) or a constructor from std::string");
		try {
			T t(s); /* types constructible from their text form (ID, ...) */
			v = t;
			return true;
		} catch (...) {
			return false;
		}
	}
}

} // namespace ZELT
