/* Opening the preferences changes no option: in a fresh home, the options a
 * run without them saves are what a run that opens and leaves them saves
 * (the waveform clip level's default, above its slider's range, included). */

#include <map>
#include <regex>
#include <string>

#include <gtkmm/entry.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "config/ui_config.h"

using namespace journey;

namespace {

/* every option an option file's text holds, by name */
std::map<std::string, std::string>
options_in (std::string const& text)
{
	std::map<std::string, std::string> options;
	std::regex const option ("<Option name=\"([^\"]*)\" value=\"([^\"]*)\"");
	for (std::sregex_iterator i (text.begin (), text.end (), option), end; i != end; ++i) {
		options[(*i)[1]] = (*i)[2];
	}
	return options;
}

std::string
listed (std::map<std::string, std::string> const& options)
{
	std::string s;
	for (auto const& o : options) {
		s += o.first + "=" + o.second + "\n";
	}
	return s;
}

} // namespace

TEST (Journeys, OpeningPreferencesLeavesTheSavedOptionsAlone)
{
	JourneyHome home ("prefs-untouched");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const ui_config = home.program_config () + "/ui_config";

	/* a first run saves what a start saves */
	Steps const plain = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "untouched"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "untouched" }, plain));
	std::map<std::string, std::string> const before = options_in (test_support::read_file (ui_config));

	/* the second opens the preferences, looks and goes back to the editor */
	Steps const with_preferences = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "looked"));
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.wait_for (Look::named ("ShadedEntry").is<Gtk::Entry> ().in_main_window ()));
		/* the clip level's page, whose slider tops out below the level */
		ASSERT_TRUE (u.click (Look::named ("ShadedEntry").is<Gtk::Entry> ().in_main_window ()));
		ASSERT_TRUE (u.type ("clip\n"));
		ASSERT_TRUE (u.wait_for (Look::text ("Waveform Clip Level (dBFS):")));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		/* the level as it was while the program runs */
		EXPECT_DOUBLE_EQ (u.gui ([] { return UIConfiguration::instance ().get_waveform_clip_level (); }), -0.0933967);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "looked" }, with_preferences));
	std::map<std::string, std::string> const after = options_in (test_support::read_file (ui_config));

	EXPECT_EQ (listed (after), listed (before));
	EXPECT_EQ (after.count ("waveform-clip-level"), 0u) << "the default is not saved";
}
