#pragma once

#include <string>
#include <vector>

namespace Zedor2ezu {

/** A window title built from parts, joined by the separator " - ":
 *  WindowTitle t("mysession"); t += "Mixer"; t += "Praxel";  gives "mysession - Mixer - Praxel". */
class WindowTitle
{
public:
	WindowTitle() {}
	explicit WindowTitle(std::string const& title);

	/** Adds a further part (an empty text adds nothing). */
	void operator+=(std::string const& part);

	std::string const& get_string() const { return _title; }
	std::vector<std::string> const& parts() const { return _parts; }

	static char const* const separator;

private:
	std::vector<std::string> _parts;
	std::string _title;
};

} // namespace Zedor2ezu
