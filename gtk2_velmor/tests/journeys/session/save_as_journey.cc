/* Copies of a session saved with Session > "Save Session Copy As...", as a
 * user makes them before trying something out: one without copies of its
 * media (the files stay in the first session's folder), the program going
 * on in it; and an empty one, the program staying where it is. Each opens
 * later without a question about missing files: the first with the tone on
 * its track, read from the first session's folder; the empty one with the
 * track and no region. A copy opens with the session's undo steps. */

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include "zedor2ezu/actions.h"

#include "velmor/media/region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the regions on the track `name`, and how many of their
 * sources were not found ({-1, -1} without the track) */
std::pair<int, int>
regions_and_missing (std::string const& name)
{
	std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (program_session ()->route_by_name (name));
	if (!t || !t->playlist ()) {
		return std::make_pair (-1, -1);
	}
	int regions = 0, missing = 0;
	for (auto const& r : t->playlist ()->region_list ()) {
		++regions;
		for (uint32_t n = 0; n < r->n_channels (); ++n) {
			missing += r->source (n)->missing () ? 1 : 0;
		}
	}
	return std::make_pair (regions, missing);
}

/* The session `name` is open once the program is up, and no question about
 * a missing file was asked on the way. */
::testing::AssertionResult
opened_without_missing_files (User& u, std::string const& name)
{
	::testing::AssertionResult r = u.wait_until ("the session " + name + " open, or a question", [&] {
		return u.window_shown ("Missing File") || u.main_window_title ().find (name) == 0;
	}, 60000);
	if (r && u.window_shown ("Missing File")) {
		return ::testing::AssertionFailure () << "opening " << name << " asked about a missing file";
	}
	return r;
}

/* GUI thread: the Edit menu's "Undo" entry as it reads, "" when greyed */
std::string
undo_offered ()
{
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/Main/Edit/undo"));
	Gtk::Label* l = item ? dynamic_cast<Gtk::Label*> (item->get_child ()) : nullptr;
	return l && item->is_sensitive () ? std::string (l->get_text ()) : std::string ();
}

} // namespace

TEST (Journeys, SessionCopiesWithoutTheirMediaAndEmptyOnesOpenWithNothingMissing)
{
	JourneyHome home ("save-as");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.25));
	std::string const copy = home.home () + "/copy";
	std::string const bare = home.home () + "/bare";

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone on its track", [&] { return u.gui ([] { return regions_and_missing ("tone"); }) == std::make_pair (1, 0); }));
		ASSERT_TRUE (save_with_the_keys (u));

		/* a copy that leaves the media where they are; the program goes on in it */
		ASSERT_TRUE (save_a_copy_as (u, "copy", { "Copy media to new session" }, "copy"));
		EXPECT_EQ (copy, u.gui ([] { return program_session ()->path (); }));
		EXPECT_TRUE (wav_files_in (copy + "/interchange/copy/audiofiles").empty ()) << "the media were copied";
		/* a change in the copy, saved */
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));

		/* an empty copy, the program staying in the first copy */
		ASSERT_TRUE (save_a_copy_as (u, "bare", { "Newly-saved session should be empty", "Switch to newly-saved version" }, "copy"));
		/* the program stays where it was, so the copy is known by its file */
		EXPECT_TRUE (u.wait_until ("the empty copy saved", [&] { return test_support::exists (bare + "/bare.praxel"); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));

	Steps const copied = [&] (User& u) {
		ASSERT_TRUE (opened_without_missing_files (u, "copy"));
		EXPECT_EQ (std::make_pair (1, 0), u.gui ([] { return regions_and_missing ("tone"); })) << "(regions, sources not found)";
		EXPECT_NE (std::string::npos, test_support::read_file (copy + "/copy.praxel").find ("mark1")) << "the change in the copy was not kept";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { copy }, copied));

	Steps const emptied = [&] (User& u) {
		ASSERT_TRUE (opened_without_missing_files (u, "bare"));
		EXPECT_EQ (std::make_pair (0, 0), u.gui ([] { return regions_and_missing ("tone"); })) << "(regions, sources not found)";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { bare }, emptied));
}

/* Copies without their media, and empty ones, made onto a small disk, from a
 * session whose exports (7 MB of mixes) are more than that disk holds: each
 * copy is made, its state and settings there, no export in it. Once the
 * exports went into every copy, and the copy failed for want of room. */
TEST (Journeys, SessionCopiesWithoutMediaLeaveTheExportsBehindAndFitASmallDisk)
{
	JourneyHome home ("save-as-small");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	options.small_disk_kb = 3 * 1024;
	std::string const disk = options.small_disk;
	/* the copies go where new sessions go: the small disk */
	test_support::write_file (home.program_config () + "/config",
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Praxel>\n  <Config>\n"
	                          "    <Option name=\"default-session-parent-dir\" value=\"" + disk + "\"/>\n"
	                          "  </Config>\n</Praxel>\n");
	std::string const song = home.home () + "/song";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the mixes exported from it so far */
		ASSERT_TRUE (write_stereo_tone (song + "/export/song.wav", 20.0, 440, 0.5, 0.5));
		ASSERT_TRUE (write_stereo_tone (song + "/export/song-2.wav", 20.0, 220, 0.5, 0.5));
		ASSERT_GT (SoundFile::read (song + "/export/song.wav").frames, 0);

		/* without its media, staying in the session */
		ASSERT_TRUE (save_a_copy_as (u, "copy", { "Copy media to new session", "Switch to newly-saved version" }, "song"));
		ASSERT_TRUE (u.wait_until ("the copy on the small disk", [&] { return test_support::exists (disk + "/copy/copy.praxel"); }, 10000))
		    << "the copy was not made (its exports did not fit)";
		/* and an empty one (the dialog keeps the choices above) */
		ASSERT_TRUE (save_a_copy_as (u, "bare", { "Newly-saved session should be empty" }, "song"));
		ASSERT_TRUE (u.wait_until ("the empty copy on the small disk", [&] { return test_support::exists (disk + "/bare/bare.praxel"); }, 10000))
		    << "the empty copy was not made (its exports did not fit)";
		for (std::string const& c : { disk + "/copy", disk + "/bare" }) {
			EXPECT_TRUE (files_in (c + "/export", ".wav").empty ()) << c << " holds the exports";
			EXPECT_TRUE (test_support::exists (c + "/plugins")) << c;
		}
		EXPECT_FALSE (u.window_shown ("Save As")) << "a copy failed";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", song }, steps, options));
}

/* A copy opens with the undo steps of the session it was made from: Editor >
 * Undo offers the last of them, and undoes it. Once the copy kept the steps
 * under the old session's name and opened with nothing to undo. */
TEST (Journeys, ASessionCopyOpensWithItsUndoSteps)
{
	JourneyHome home ("save-as-undo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const copy = home.home () + "/copy";

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the mark", [&] { return u.gui ([] { return marks (); }) == 1; }));
		ASSERT_TRUE (u.wait_until ("the mark offered to undo", [&] { return u.gui ([] { return undo_offered (); }) == "Undo (add marker)"; }))
		    << u.gui ([] { return undo_offered (); });
		ASSERT_TRUE (save_with_the_keys (u));
		/* a copy, the program staying in the session */
		ASSERT_TRUE (save_a_copy_as (u, "copy", { "Switch to newly-saved version" }, "song"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));
	EXPECT_TRUE (test_support::exists (copy + "/copy.history"));

	Steps const undoing = [&] (User& u) {
		ASSERT_TRUE (opened_without_missing_files (u, "copy"));
		ASSERT_TRUE (u.wait_until ("the copy's step offered to undo", [&] { return u.gui ([] { return undo_offered (); }) == "Undo (add marker)"; }))
		    << "Editor > Undo offers \"" << u.gui ([] { return undo_offered (); }) << "\"";
		ASSERT_TRUE (u.menu ({ "Editor", "Undo (add marker)" }));
		EXPECT_TRUE (u.wait_until ("the mark undone", [&] { return u.gui ([] { return marks (); }) == 0; }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { copy }, undoing));
}
