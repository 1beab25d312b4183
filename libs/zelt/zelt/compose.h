#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace ZELT {

namespace detail {
std::string compose_apply(const std::string& fmt, const std::vector<std::string>& args);

template <typename T>
std::string to_text(const T& v)
{
	std::ostringstream os;
	os.imbue(std::locale::classic()); /* no digit grouping from a user locale */
	os << v;
	return os.str();
}
inline std::string to_text(const std::string& v) { return v; }
inline std::string to_text(const char* v) { return v ? std::string(v) : std::string(); }
} // namespace detail

/** Replaces %1 ... %n in @p fmt by the text of the following arguments.
 *  "%%" gives a single '%'; a placeholder without an argument is left as it stands. */
template <typename... Args>
std::string string_compose(const std::string& fmt, const Args&... args)
{
	std::vector<std::string> texts{detail::to_text(args)...};
	return detail::compose_apply(fmt, texts);
}

} // namespace ZELT
