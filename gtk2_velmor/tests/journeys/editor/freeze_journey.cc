/* Freezing a track that has a plug-in after its fader, from the track's own
 * menu, as a user does to free the processor: the program says first that the
 * fader's level goes into the render (it said nothing, and left everything
 * after the fader running), the plug-in and the fader stop running, the track
 * plays the render, and the saved session keeps it frozen; unfreezing puts
 * them back. */

#include "velmor/mixer/amp.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "editing/rows/route_time_axis_view.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "../../common/test_support.h"

using namespace journey;

namespace {

char const* const eq_uri = "urn:praxel:lv2/lv2/vq-eq/stereo";

/* GUI thread: the track of the tone, and the EQ after its fader */
std::shared_ptr<VELMOR::Track>
tone_track ()
{
	RouteTimeAxisView* row = editor_row ("tone");
	return row ? row->track () : std::shared_ptr<VELMOR::Track> ();
}

std::shared_ptr<VELMOR::PluginInsert>
eq_of (std::shared_ptr<VELMOR::Track> const& t)
{
	for (auto const& p : t->processors ()) {
		if (std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p)) {
			if (pi->plugin () && pi->plugin ()->unique_id () == eq_uri) {
				return pi;
			}
		}
	}
	return std::shared_ptr<VELMOR::PluginInsert> ();
}

bool
eq_after_the_fader ()
{
	std::shared_ptr<VELMOR::Track> t = tone_track ();
	if (!t) {
		return false;
	}
	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, eq_uri)) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, eq_uri);
	VELMOR::PluginPtr plugin = info ? info->load (*program_session ()) : VELMOR::PluginPtr ();
	if (!plugin) {
		return false;
	}
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*program_session (), plugin));
	return t->add_processor (insert, VELMOR::PostFader) == 0;
}

/* frozen, with the EQ and the fader stopped (or, unfrozen, running again) */
bool
state_is (bool frozen)
{
	std::shared_ptr<VELMOR::Track> t = tone_track ();
	std::shared_ptr<VELMOR::PluginInsert> eq = t ? eq_of (t) : std::shared_ptr<VELMOR::PluginInsert> ();
	if (!eq) {
		return false;
	}
	return (t->freeze_state () == VELMOR::Track::Frozen) == frozen && eq->active () != frozen && t->amp ()->active () != frozen;
}

} // namespace

TEST (Journeys, FreezingATrackWithAPluginAfterItsFaderSaysSoAndStopsThemBoth)
{
	JourneyHome home ("freeze");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_the_tone (u));
		ASSERT_TRUE (u.gui ([] { return eq_after_the_fader (); })) << "no EQ put after the fader";
		ASSERT_TRUE (u.wait_until ("the EQ running", [&] { return u.gui ([] { return state_is (false); }); }, 5000));

		/* the track's menu, from its lane past the region */
		Area const frame = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (frame.empty ());
		u.click_point (Point { frame.x + frame.width + 60, frame.y + frame.height / 2 }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Freeze" }));
		ASSERT_TRUE (u.wait_until ("told what the freeze takes", [&] {
			return u.gui ([] { return message_showing ("This track has processing after its fader.") != nullptr; });
		}, 10000)) << "the freeze said nothing of the processing after the fader";
		ASSERT_TRUE (u.click (Look::text ("Freeze anyway").is<Gtk::Button> ()));
		ASSERT_TRUE (u.wait_until ("the track frozen, the EQ and the fader stopped", [&] { return u.gui ([] { return state_is (true); }); }, 30000));
		ASSERT_TRUE (save_with_the_keys (u));
		/* the saved session is the frozen one */
		EXPECT_NE (test_support::read_file (home.home () + "/song/song.praxel").find ("<FreezeInfo state=\"1\""), std::string::npos)
		        << "the saved track is not frozen";

		/* and back */
		u.click_point (Point { frame.x + frame.width + 60, frame.y + frame.height / 2 }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Unfreeze" }));
		ASSERT_TRUE (u.wait_until ("the EQ and the fader running again", [&] { return u.gui ([] { return state_is (false); }); }, 10000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
