#pragma once

/* One toolkit and one GUI event loop for the whole test program (the toolkit cannot be
 * started twice), plus a private temporary folder per test. */

#include <string>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "zedor2ezu/gtk_ui.h"

namespace Zedor2ezuTest {

class GuiEnvironment : public ::testing::Environment
{
public:
	void SetUp() override;
	void TearDown() override;
	static Zedor2ezu::UI* ui;
};

/** Runs the main loop until `done` is true or `ms` milliseconds passed. */
template <typename F>
bool
run_until(F done, int ms = 2000)
{
	gint64 const end = g_get_monotonic_time() + (gint64) ms * 1000;
	while (!done()) {
		if (g_get_monotonic_time() > end) {
			return false;
		}
		g_main_context_iteration(nullptr, FALSE);
		g_usleep(1000);
	}
	return true;
}

/** A fresh folder, removed with everything in it when the object goes. */
class TempDir
{
public:
	TempDir();
	~TempDir();
	std::string const& path() const { return _path; }
	std::string file(std::string const& name) const;

private:
	std::string _path;
};

} // namespace Zedor2ezuTest
