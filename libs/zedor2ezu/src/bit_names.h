/* Inside the library only: naming the set bits of a modifier mask. */
#pragma once

#include <string>

namespace Zedor2ezu {

/* The names of the entries of `names` (records with `bit` and `name`) whose
 * bits are set in mask, in table order, joined with "+". */
template <typename Names, typename Mask>
std::string
join_bit_names(Names const& names, Mask mask)
{
	std::string out;
	for (auto const& n : names) {
		if (mask & n.bit) {
			if (!out.empty()) {
				out += '+';
			}
			out += n.name;
		}
	}
	return out;
}

} // namespace Zedor2ezu
