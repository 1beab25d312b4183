/*
 * Reads cursor hot spots from a text file into a table shared by the whole process, one "name x y"
 * per line, with # starting a comment. The table owns its entries.
 */
#include "zedor2ezu/cursor_info.h"

#include <climits>
#include <fstream>
#include <sstream>

namespace Zedor2ezu {

CursorInfo::Infos CursorInfo::infos;

int
CursorInfo::load_cursor_info(std::string const& path)
{
	std::ifstream in(path);
	if (!in) {
		return -1;
	}
	std::string line;
	while (std::getline(in, line)) {
		std::string::size_type const hash = line.find('#');
		if (hash != std::string::npos) {
			line.erase(hash);
		}
		std::istringstream is(line);
		is.imbue(std::locale::classic());
		std::string name;
		long x, y;
		if (!(is >> name >> x >> y)) {
			continue;
		}
		std::string rest;
		// Anything after the second number makes the whole line invalid; it is skipped like other
		// bad lines, and the load still returns 0.
		if (is >> rest) {
			continue;
		}
		/* a hot spot lies inside a cursor image: keep numbers of any sane size only */
		if (x < 0 || y < 0 || x > 1024 || y > 1024) {
			continue;
		}
		Infos::iterator i = infos.find(name);
		if (i != infos.end()) {
			// Updated in place, so pointers from lookup_cursor_info stay valid across a reload;
			// drop_cursor_info ends them.
			i->second->x = (int) x;
			i->second->y = (int) y;
		} else {
			infos[name] = new CursorInfo(name, (int) x, (int) y);
		}
	}
	return 0;
}

CursorInfo*
CursorInfo::lookup_cursor_info(std::string const& name)
{
	Infos::iterator i = infos.find(name);
	return i == infos.end() ? nullptr : i->second;
}

void
CursorInfo::drop_cursor_info()
{
	for (auto& i : infos) {
		delete i.second;
	}
	infos.clear();
}

} // namespace Zedor2ezu
