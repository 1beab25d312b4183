/* The program's debug categories are known to the debug registry by their
 * names once the program is loaded; the curve check samples a curve through
 * the points of a file and prints nothing for a file without points. */

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/startup/gui_debug.h"

TEST (GuiDebug, CategoriesAreRegisteredByName)
{
	for (const char* name : { "drags", "cutnpaste", "accelerators", "guitiming", "enginecontrol", "guistartup", "trackdrag" }) {
		ZELT::debug_bits ().reset ();
		EXPECT_EQ (0, ZELT::parse_debug_options (name)) << name;
	}
	ZELT::debug_bits ().reset ();
	EXPECT_EQ (0, ZELT::parse_debug_options ("Drags"));
	EXPECT_TRUE (ZELT::debug_bit_enabled (ZELT::DEBUG::Drags));
	EXPECT_FALSE (ZELT::debug_bit_enabled (ZELT::DEBUG::TrackDrag));
	ZELT::debug_bits ().reset ();
	EXPECT_EQ (-1, ZELT::parse_debug_options ("nosuchcategory"));
}

TEST (GuiDebug, CurveTestPrintsSamplesOrNothing)
{
	char dir[] = "/tmp/praxel-curvetest-XXXXXX";
	ASSERT_TRUE (mkdtemp (dir));
	const std::string points = std::string (dir) + "/points", empty = std::string (dir) + "/empty", out = std::string (dir) + "/out";
	std::ofstream (points) << "0 0\n1000 1\n";
	std::ofstream (empty) << "no numbers here\n";
	auto run = [&out] (std::string const& file) {
		fflush (stdout);
		FILE* saved = fdopen (dup (fileno (stdout)), "w");
		EXPECT_TRUE (freopen (out.c_str (), "w", stdout));
		EXPECT_EQ (0, curvetest (file));
		fflush (stdout);
		dup2 (fileno (saved), fileno (stdout));
		fclose (saved);
		std::ifstream in (out);
		return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	};
	const std::string text = run (points);
	int lines = 0;
	for (char c : text) {
		lines += c == '\n';
	}
	EXPECT_EQ (1024, lines);
	EXPECT_EQ (0u, text.find ("0 0\n"));
	EXPECT_EQ ("", run (empty)) << "no point, no range: nothing printed";
	EXPECT_EQ ("", run (std::string (dir) + "/missing"));
	unlink (points.c_str ());
	unlink (empty.c_str ());
	unlink (out.c_str ());
	rmdir (dir);
}
