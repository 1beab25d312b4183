/*
 * Splits and joins folder lists so that names with a ':' survive: "a:b" and "c" are joined as
 * "a\:b:c" and split back into the same two.
 */
#include "velmor/session/search_path_list.h"

namespace VELMOR {

std::vector<std::string>
split_search_path_list (std::string const& s)
{
	std::vector<std::string> v;
	if (s.empty ()) {
		return v;
	}
	std::string cur;
	for (size_t i = 0; i < s.size (); ++i) {
		if (s[i] == '\\' && i + 1 < s.size () && (s[i + 1] == ':' || s[i + 1] == '\\')) {
			cur += s[++i];
		} else if (s[i] == ':') {
			v.push_back (cur);
			cur.clear ();
		} else {
			cur += s[i];
		}
	}
	v.push_back (cur);
	return v;
}

std::string
join_search_path_list (std::vector<std::string> const& v)
{
	std::string s;
	bool first = true;
	for (std::string const& p : v) {
		if (!first) {
			s += ':';
		}
		first = false;
		for (size_t i = 0; i < p.size (); ++i) {
			char const c = p[i];
			if (c == ':') {
				s += "\\:";
			} else if (c == '\\' && i + 1 < p.size () && (p[i + 1] == ':' || p[i + 1] == '\\')) {
				s += "\\\\";
			} else if (c == '\\' && i + 1 == p.size ()) {
				/* a trailing '\' would join the next ':' */
				s += "\\\\";
			} else {
				s += c;
			}
		}
	}
	return s;
}

} // namespace VELMOR
