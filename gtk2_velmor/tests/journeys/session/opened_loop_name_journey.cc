/* A session whose loop range carries a name of its own (one written by
 * another program, or by hand) opens as it was saved: the range keeps its
 * name, the session has nothing unsaved, and saving it again writes the
 * name it had. */

#include <chrono>
#include <filesystem>
#include <string>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"

using namespace journey;

namespace {

VELMOR::Location*
loop ()
{
	return program_session ()->locations ()->auto_loop_location ();
}

/* the saved loop range's line of the session file, "" when none */
std::string
saved_loop_line (std::string const& file)
{
	std::string const text = test_support::read_file (file);
	std::string::size_type const flag = text.find ("IsAutoLoop");
	if (flag == std::string::npos) {
		return std::string ();
	}
	std::string::size_type const from = text.rfind ('<', flag);
	std::string::size_type const to = text.find ('>', flag);
	return text.substr (from, to == std::string::npos ? std::string::npos : to - from + 1);
}

} // namespace

TEST (Journeys, AnOpenedSessionKeepsItsLoopRangesName)
{
	JourneyHome home ("loop-name");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const file = home.home () + "/song/song.praxel";

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the range bar", [&] { return !u.gui ([] { return ruler_bar (Editor::RulerRange); }).empty (); }));
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerRange); });
		u.click_point (Point { bar.x + 200, bar.y + bar.height / 2 }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Add...", "Loop Range" }));
		ASSERT_TRUE (u.wait_until ("the loop range", [&] { return u.gui ([] { return loop () != nullptr; }); }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));

	/* the loop range renamed in the file, as another program may have */
	std::string text = test_support::read_file (file);
	std::string const line = saved_loop_line (file);
	ASSERT_NE (std::string::npos, line.find ("name=\"Loop\"")) << line;
	std::string renamed = line;
	renamed.replace (renamed.find ("name=\"Loop\""), 11, "name=\"cycle\"");
	text.replace (text.find (line), line.size (), renamed);
	test_support::write_file (file, text);

	std::string const told = home.path ("told");
	Steps const opening = [&] (User& u) {
		/* (a title starting with the name: no "*", nothing unsaved) */
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the editor bound and settled", [&] {
			return u.gui ([] { return program_editor () && program_editor ()->first_idle_done () && !program_editor ()->pending_initial_locate (); });
		}));
		std::string const name = u.gui ([] { return loop () ? loop ()->name () : std::string ("no loop range"); });
		bool const clean = u.gui ([] { return !program_session ()->dirty (); });
		std::string const title = u.main_window_title ();
		/* saved again: the file written anew */
		auto const before = std::filesystem::last_write_time (file);
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session written", [&] { return std::filesystem::last_write_time (file) != before; }));
		test_support::write_file (told, name + (clean ? ", clean" : ", with unsaved changes") + ", title " + title);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/song" }, opening));
	std::string const heard = test_support::read_file (told);
	EXPECT_EQ (0u, heard.find ("cycle, clean, title song")) << heard;
	EXPECT_NE (std::string::npos, saved_loop_line (file).find ("name=\"cycle\"")) << saved_loop_line (file);
}
