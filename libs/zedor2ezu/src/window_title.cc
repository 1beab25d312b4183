/*
 * Builds a title from its non-empty parts, so "A", then "", then "B" gives "A - B" without a stray
 * separator.
 */
#include "zedor2ezu/window_title.h"

namespace Zedor2ezu {

char const* const WindowTitle::separator = " - ";

WindowTitle::WindowTitle(std::string const& title)
{
	*this += title;
}

void
WindowTitle::operator+=(std::string const& part)
{
	if (part.empty()) {
		return;
	}
	if (!_title.empty()) {
		_title += separator;
	}
	_title += part;
	_parts.push_back(part);
}

} // namespace Zedor2ezu
