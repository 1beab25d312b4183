/* The folder a test program makes for its home, death tests included. A
 * death test run in a program of its own (the "threadsafe" style) starts
 * the program again and ends without any tear-down: the folder it makes
 * goes inside the one of the program that started it, which removes it with
 * its own. Header only. */

#pragma once

#include <cstdlib>
#include <string>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace test_support {

/* A fresh folder for the program's home: /tmp/<prefix>-XXXXXX; in a death
 * test's own program, <the starting program's home>/<prefix>-XXXXXX. Empty
 * when none could be made. The caller removes it (a death test's program
 * never gets to that, and need not). */
inline std::string
make_program_home (std::string const& prefix)
{
	/* the last home a program made is the one its death tests' programs
	 * make theirs in */
	static char const* const parent_home = "PRAXEL_TEST_PARENT_HOME";
	bool const death_test = !GTEST_FLAG_GET (internal_run_death_test).empty ();
	char const* within = death_test ? getenv (parent_home) : nullptr;
	if (within && Glib::file_test (within, Glib::FILE_TEST_IS_DIR)) {
		std::string tmpl = std::string (within) + "/" + prefix + "-XXXXXX";
		return g_mkdtemp (&tmpl[0]) ? tmpl : std::string ();
	}
	std::string const dir = make_temp_dir (prefix);
	if (!dir.empty () && !death_test) {
		setenv (parent_home, dir.c_str (), 1);
	}
	return dir;
}

} // namespace test_support
