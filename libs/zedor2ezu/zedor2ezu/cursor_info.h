#pragma once

#include <map>
#include <string>

namespace Zedor2ezu {

/** Hot spots of the cursors of a cursor set, read from a "hotspots" file: one cursor a
 *  line, "name x y" (pixels from the image's top left), '#' starts a comment. */
struct CursorInfo {
	CursorInfo(std::string const& n, int hx, int hy) : name(n), x(hx), y(hy) {}

	std::string name;
	int x;
	int y;

	/** Reads a hot-spot file, replacing entries of the same name. Lines that do not read
	 *  are skipped. Returns 0, or -1 when the file cannot be opened. */
	static int load_cursor_info(std::string const& path);
	/** The record of a cursor, or null. */
	static CursorInfo* lookup_cursor_info(std::string const& name);
	/** Forgets every record. */
	static void drop_cursor_info();

private:
	typedef std::map<std::string, CursorInfo*> Infos;
	static Infos infos;
};

} // namespace Zedor2ezu
