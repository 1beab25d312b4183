/* A region's effect as a user adds and opens it: in the region's
 * properties, a double click on the empty effects list opens the plug-in
 * selector, "Insert Plugin(s)" puts the EQ on the region; a double click on
 * its entry opens its window, titled with the region's and the plug-in's
 * names and kept by the window manager as "RFX-<id>"; the saved session
 * holds that window's state with the kind of editor shown. */

#include <algorithm>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "windows/window_manager.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "plugins/windows/plugin_window_proxy.h"

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Stereo)";

RegionEditor::RegionFxBox*
fx_box ()
{
	RegionView* rv = only_region_view ();
	return rv && rv->region_editor_window () ? rv->region_editor_window ()->region_editor ().fx_box () : nullptr;
}

/* GUI thread: the effects list, and its first entry */
Area
fx_list_area ()
{
	RegionEditor::RegionFxBox* b = fx_box ();
	return b ? on_screen (GTK_WIDGET (b->list ().gobj ())) : Area {};
}

Area
first_entry_area ()
{
	RegionEditor::RegionFxBox* b = fx_box ();
	if (!b || b->entries ().empty ()) {
		return Area {};
	}
	return on_screen (GTK_WIDGET (b->entries ().front ()->action_widget ().gobj ()));
}

std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>>
effects ()
{
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> v;
	if (RegionView* rv = only_region_view ()) {
		rv->region ()->foreach_plugin ([&v] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
			if (auto f = w.lock ()) {
				v.push_back (f);
			}
		});
	}
	return v;
}

} // namespace

TEST (Journeys, ARegionEffectsWindowOpensUnderItsName)
{
	JourneyHome home ("regionfx");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rfx"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return only_region_view () != nullptr; }); }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] { return u.gui ([] { return region_view_area (only_region_view ()); }).width > 400; }));

		/* its properties, and in them the empty effects list */
		u.click_point (u.gui ([] { return region_view_area (only_region_view ()); }).at (0.4, 0.7), 1, 2);
		ASSERT_TRUE (u.wait_for_window ("Region Properties"));
		ASSERT_TRUE (u.wait_until ("the effects list", [&] { return !u.gui ([] { return fx_list_area (); }).empty (); }));

		/* a double click there opens the selector; the EQ goes on the region */
		u.click_point (u.gui ([] { return fx_list_area (); }).at (0.5, 0.5), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the region", [&] { return u.gui ([] { return effects ().size (); }) == 1; }, 5000));
		ASSERT_TRUE (u.wait_until ("its entry", [&] { return !u.gui ([] { return first_entry_area (); }).empty (); }, 5000));

		/* a double click on the entry opens the effect's window under the
		 * region's and the plug-in's names */
		u.click_point (u.gui ([] { return first_entry_area (); }).centre (), 1, 2);
		std::string const region = u.gui ([] { return only_region_view ()->region ()->name (); });
		ASSERT_TRUE (u.wait_for_window (region + ": " + eq));
		std::string const proxy_name = u.gui ([] { return "RFX-" + effects ().front ()->id ().to_s (); });
		bool const managed = u.gui ([&] {
			for (WM::ProxyBase* p : WM::Manager::instance ().proxies ()) {
				if (p->name () == proxy_name) {
					PluginWindowProxy* wp = dynamic_cast<PluginWindowProxy*> (p);
					return wp && wp->window () && wp->window ()->get_mapped ();
				}
			}
			return false;
		});
		EXPECT_TRUE (managed) << "no window proxy " << proxy_name << " with the window shown";
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/region-fx-window.png");
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rfx" }, steps));

	/* the session keeps the window's state under its name, "RFX-" and the
	 * id of the region's effect */
	std::string const saved = test_support::read_file (home.home () + "/rfx/rfx.praxel");
	std::string const head = "<Window name=\"RFX-";
	size_t const at = saved.find (head);
	ASSERT_NE (at, std::string::npos) << "no window state of a region effect";
	std::string const node = saved.substr (at, saved.find ('>', at) - at);
	EXPECT_NE (node.find ("custom-ui="), std::string::npos) << node;
	std::string const id = node.substr (head.size (), node.find ('"', head.size ()) - head.size ());
	EXPECT_NE (saved.find ("id=\"" + id + "\""), std::string::npos) << "no effect with the window's id " << id;
}
