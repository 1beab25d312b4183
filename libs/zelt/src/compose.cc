/*
 * Puts arguments into a format in a single pass, so a "%1" inside an argument's own text is not
 * replaced.
 */
#include "zelt/compose.h"

#include <cctype>

namespace ZELT {
namespace detail {

std::string compose_apply(const std::string& fmt, const std::vector<std::string>& args)
{
	std::string out;
	out.reserve(fmt.size() + 16 * args.size());
	for (size_t i = 0; i < fmt.size(); ++i) {
		char c = fmt[i];
		if (c != '%' || i + 1 >= fmt.size()) {
			out += c;
			continue;
		}
		if (fmt[i + 1] == '%') {
			out += '%';
			++i;
			continue;
		}
		size_t j = i + 1;
		size_t n = 0;
		while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) {
			n = n * 10 + static_cast<size_t>(fmt[j] - '0');
			++j;
		}
		// A number without an argument stays as written: with two arguments "%3" is copied, while
		// "%2" gives args[1].
		if (j == i + 1 || n == 0 || n > args.size()) {
			out.append(fmt, i, j - i);
		} else {
			out += args[n - 1];
		}
		i = j - 1;
	}
	return out;
}

} // namespace detail
} // namespace ZELT
