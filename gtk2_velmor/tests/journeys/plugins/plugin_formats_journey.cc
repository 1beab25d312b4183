/* The plug-in selector's format filter, as a user goes through it: from a
 * strip's processor list the selector comes up showing every format; the
 * filter's list names every format a plug-in can have, and choosing one
 * lists only plug-ins of that format (VST, VST3 and AudioUnit plug-ins are
 * not found on this system: nothing is listed for them). */

#include <algorithm>

#include "common_steps.h"
#include "journey.h"

#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"

#include "widgets/velmor_dropdown.h"

#include "mixer/window/mixer_ui.h"
#include "plugins/selector/plugin_selector.h"

using namespace journey;

namespace {

std::string const selector = "Plugin Selector";

/* GUI thread: what the selector lists now */
std::vector<std::string>
listed ()
{
	PluginSelector* s = Mixer_UI::instance () ? Mixer_UI::instance ()->plugin_selector () : nullptr;
	return s ? s->listed_names () : std::vector<std::string> ();
}

/* GUI thread: whether every name listed is that of a plug-in of the list
 * (a long name is listed shortened, ending in "...") */
bool
all_of_format (std::vector<std::string> const& names, VELMOR::PluginInfoList const& format)
{
	return std::all_of (names.begin (), names.end (), [&] (std::string const& n) {
		std::string const cut = "...";
		bool const shortened = n.size () > cut.size () && n.compare (n.size () - cut.size (), cut.size (), cut) == 0;
		std::string start = shortened ? n.substr (0, n.size () - cut.size ()) : n;
		while (shortened && !start.empty () && start.back () == ' ') {
			start.pop_back ();
		}
		return std::any_of (format.begin (), format.end (), [&] (VELMOR::PluginInfoPtr const& p) {
			return shortened ? p->name.compare (0, start.size (), start) == 0 : p->name == n;
		});
	});
}

} // namespace

TEST (Journeys, ThePluginSelectorsFormatFilterListsOnlyThatFormat)
{
	JourneyHome home ("formats");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "formats"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([] { return processor_list_of ("Audio 1"); }).empty (); }));
		ASSERT_TRUE (open_plugin_selector (u, "Audio 1"));
		/* every plug-in, in every format */
		ASSERT_TRUE (u.click (Look::text ("Show All").in (selector)));
		ASSERT_TRUE (u.wait_until ("plug-ins listed", [&] { return !u.gui ([] { return listed (); }).empty (); }));

		struct Choice {
			char const* format;
			bool some; /* plug-ins of it are found here */
		} const choices[] = { { "VST", false }, { "VST3", false }, { "AudioUnit", false }, { "LADSPA", true }, { "LV2", true } };
		for (Choice const& c : choices) {
			SCOPED_TRACE (c.format);
			ASSERT_TRUE (u.click (Look::of<VelmorWidgets::VelmorDropdown> ().in (selector).nth (0)));
			ASSERT_TRUE (u.click (Look::text (c.format)));
			ASSERT_TRUE (u.wait_for (Look::text (c.format).in (selector)));
			std::string const format = c.format;
			ASSERT_TRUE (u.wait_until ("the list of that format", [&] {
				return u.gui ([&] {
					VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
					std::vector<std::string> const names = listed ();
					if (!c.some) {
						return names.empty ();
					}
					return !names.empty () && all_of_format (names, format == "LV2" ? pm.lv2_plugin_info () : pm.ladspa_plugin_info ());
				});
			})) << ::testing::PrintToString (u.gui ([&] {
				VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
				VELMOR::PluginInfoList const of = format == "LV2" ? pm.lv2_plugin_info () : pm.ladspa_plugin_info ();
				std::vector<std::string> others;
				for (std::string const& n : listed ()) {
					if (!all_of_format ({ n }, of)) {
						others.push_back (n);
					}
				}
				return others;
			}));
		}
		ASSERT_TRUE (u.click (Look::text ("Close").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "formats" }, steps));
}
