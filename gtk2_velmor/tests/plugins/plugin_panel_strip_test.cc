/* The plug-in panel strip's rebuilds: a queued rebuild and one run at once
 * make one rebuild, and a queued rebuild runs once. */

#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "plugins/windows/plugin_panel_strip.h"

namespace {

void
run_pending_events ()
{
	for (int i = 0; i < 200 && Glib::MainContext::get_default ()->iteration (false); ++i) {
	}
}

} // namespace

TEST (PluginPanelStripTest, ARebuildAtOnceTakesTheQueuedOneAlong)
{
	Gtk::HBox box;
	int fills = 0;
	PluginPanelStrip strip (box, [&fills] { ++fills; });

	strip.queue_rebuild ();
	strip.queue_rebuild ();
	EXPECT_TRUE (strip.rebuild_pending ());
	strip.rebuild ();
	EXPECT_EQ (fills, 1);
	EXPECT_FALSE (strip.rebuild_pending ());
	run_pending_events ();
	EXPECT_EQ (fills, 1) << "the queued rebuild still ran after the one at once";

	strip.queue_rebuild ();
	run_pending_events ();
	EXPECT_EQ (fills, 2) << "a queued rebuild runs once";
	EXPECT_FALSE (strip.rebuild_pending ());
}
