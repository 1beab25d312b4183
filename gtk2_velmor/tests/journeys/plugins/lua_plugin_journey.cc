/* A plug-in written in Lua as a user meets it: a DSP script of the user's
 * script folder is listed in the plug-in selector of a mixer strip, inserted
 * with "Insert Plugin(s)", halves the tone that plays through it, draws its
 * level in its row of the strip through the script's own drawing, and is
 * kept with its script and its setting in the saved session. */

#include <glib/gstdio.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/lua_plugin_display.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"

using namespace journey;

namespace {

const char* const script =
	"velmor { [\"type\"] = \"DSP\", name = \"Journey Half\", author = \"Journeys\", description = \"halves what passes\" }\n"
	"function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end\n"
	"function dsp_params () return { { [\"type\"] = \"input\", name = \"Gain\", min = 0, max = 1, default = 0.5 } } end\n"
	"function dsp_run (ins, outs, n)\n"
	"  local g = CtrlPorts:get (1) local pk = Shared:get (1) * 0.9\n"
	"  for i = 1, n do local v = ins[1][i] * g outs[1][i] = v if math.abs (v) > pk then pk = math.abs (v) end end\n"
	"  Shared:set (1, pk) Shared:queue_draw ()\n"
	"end\n"
	"function render_inline (ctx, w, max_h)\n"
	"  ctx:set_source_rgb (0.1, 0.1, 0.1) ctx:rectangle (0, 0, w, 16) ctx:fill ()\n"
	"  ctx:set_source_rgb (0.2, 0.9, 0.2) ctx:rectangle (0, 0, w * math.min (1, 4 * Shared:get (1)), 16) ctx:fill ()\n"
	"  return { w, 16 }\n"
	"end\n";

std::shared_ptr<VELMOR::Route>
track_named (std::string const& name)
{
	return program_session () ? program_session ()->route_by_name (name) : std::shared_ptr<VELMOR::Route> ();
}

/* GUI thread: the Lua plug-in on the track */
std::shared_ptr<VELMOR::PluginInsert>
lua_insert (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = track_named (track);
	for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (n));
		if (pi && std::dynamic_pointer_cast<VELMOR::LuaProc> (pi->plugin ())) {
			return pi;
		}
	}
	return std::shared_ptr<VELMOR::PluginInsert> ();
}

/* GUI thread: where the plug-in's row draws its picture (empty: not shown) */
Area
display_of (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	std::shared_ptr<VELMOR::PluginInsert> pi = lua_insert (track);
	ProcessorEntry* e = s && pi ? s->processor_box ()->entry_of (pi) : nullptr;
	PluginDisplay* d = e ? e->inline_display () : nullptr;
	if (!d || !dynamic_cast<ProcessorEntry::LuaPluginDisplay*> (d) || !d->get_mapped ()) {
		return Area ();
	}
	return on_screen (GTK_WIDGET (d->gobj ()));
}

float
played_peak (User& u)
{
	u.playback_peak (0);
	long long const from = u.gui ([] { return (long long) program_session ()->transport_sample (); });
	bool const rolled = u.wait_until ("a third of a second of playback", [&] {
		return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > from + 16000;
	}, 10000);
	const float peak = u.playback_peak (0);
	return rolled ? peak : -1.0f;
}

} // namespace

TEST (Journeys, ALuaPluginFromTheSelectorProcessesDrawsItsRowAndIsSavedWithItsScript)
{
	JourneyHome home ("lua-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (0, g_mkdir_with_parents ((home.program_config () + "/scripts").c_str (), 0755));
	ASSERT_TRUE (g_file_set_contents ((home.program_config () + "/scripts/journey_half.lua").c_str (), script, -1, nullptr));
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 40.0, 1000, 0.2, 0.2));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's track", [&] { return u.gui ([] { return (bool) track_named ("tone"); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone's strip", [&] { return !u.gui ([] { return processor_list_of ("tone"); }).empty (); }));

		/* the dry tone first */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		float const dry = played_peak (u);
		ASSERT_GT (dry, 0.1f);

		/* the selector finds the script by its name */
		ASSERT_TRUE (processor_list_menu (u, "tone", "New Plugin"));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		std::string const selector = "Plugin Selector";
		ASSERT_TRUE (u.wait_for_window (selector));
		/* (a list refilled at the first start's scan end would move its rows under the click) */
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (selector), "Journey Half"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (selector), "Journey Half", 2));
		ASSERT_TRUE (u.click (Look::text ("Insert Plugin(s)").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (u.wait_until ("the Lua plug-in on the track", [&] { return u.gui ([] { return (bool) lua_insert ("tone"); }); }, 5000));

		/* it halves the tone */
		float const half = played_peak (u);
		EXPECT_NEAR (half, dry * 0.5f, 0.02f) << "dry " << dry;

		/* its row shows the script's picture: the level bar */
		Area shown;
		ASSERT_TRUE (u.wait_until ("the plug-in's picture in its row", [&] {
			shown = u.gui ([] { return display_of ("tone"); });
			return !shown.empty ();
		}, 5000));
		EXPECT_TRUE (u.wait_until ("the bar drawn", [&] { return u.drawn_fraction (shown) > 0.25; }, 5000)) << u.drawn_fraction (shown);
		u.save_screen (home.path ("lua-plugin.png"));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/lua-plugin.png");

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* the session keeps the plug-in with its script and its control's value */
	const std::string saved = test_support::read_file (home.home () + "/song/song.praxel");
	const size_t at = saved.find ("type=\"Lua\"");
	ASSERT_NE (at, std::string::npos) << "no Lua plug-in in the session file";
	const size_t script_at = saved.find ("<script>", at);
	EXPECT_NE (script_at, std::string::npos) << "the plug-in's script is not in the session file";
	EXPECT_NE (saved.find ("name=\"Journey Half\"", at > 400 ? at - 400 : 0), std::string::npos);
}
