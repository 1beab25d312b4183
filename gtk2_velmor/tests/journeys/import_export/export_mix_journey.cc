/* Exporting the mix as a new user does: a stereo file imported through the
 * import dialog makes the session range; Session > Export > "Export to
 * Audio File(s)..." offers it and writes a file equal to the mix; the
 * dialog's second format page can be added; cancelled and opened again, the
 * dialog still has its format; the playhead is back where it was after the
 * export. On the way, a tooltip given as mark-up reads as text, not as its
 * tags, and the mini locator draws the session once it has a range. */

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "export/export_file_notebook.h"

using namespace journey;

namespace {

/* GUI thread: the session range's start and end in samples, {-1, -1} when none */
std::pair<long long, long long>
session_range ()
{
	VELMOR::Session* s = program_session ();
	VELMOR::Location* l = s ? s->locations ()->session_range_location () : nullptr;
	if (!l) {
		return std::make_pair (-1LL, -1LL);
	}
	return std::make_pair ((long long) l->start ().samples (), (long long) l->end ().samples ());
}

long long
playhead ()
{
	return program_session () ? (long long) program_session ()->transport_sample () : -1;
}

/* GUI thread: the file pages of the export dialog that is up */
int
format_pages (std::string const& dialog)
{
	for (GtkWidget* w : Look::of<Gtk::Notebook> ().in (dialog).find_all ()) {
		if (ExportFileNotebook* nb = dynamic_cast<ExportFileNotebook*> (Glib::wrap (w))) {
			return (int) nb->pages ().size ();
		}
	}
	return -1;
}

} // namespace

TEST (Journeys, ExportTheSessionRangeOfAnImportedMix)
{
	JourneyHome home ("export-mix");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* four seconds of 440 Hz, louder on the left */
	std::string const tone = media + "/tone.wav";
	ASSERT_TRUE (write_stereo_tone (tone, 4.0, 440, 0.5, 0.25));
	std::string const export_dir = home.home () + "/mix/export";
	std::string const dialog = "Export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));

		/* a tooltip given as mark-up reads as its words, not its tags */
		ASSERT_TRUE (u.menu ({ "Window", "Transport Masters" }));
		std::string const masters = "Transport Masters";
		ASSERT_TRUE (u.wait_for_window (masters));
		Area const keep = u.area_of (Look::text ("Keep rolling if sync is lost").in (masters));
		ASSERT_FALSE (keep.empty ());
		u.move_pointer (keep.at (0.4, 0.5));
		u.move_pointer (keep.at (0.5, 0.5));
		ASSERT_TRUE (u.wait_until ("the button's tooltip", [&] { return !shown_tooltip (u).empty (); }));
		std::string const tip = shown_tooltip (u);
		EXPECT_EQ (0u, tip.find ("When enabled, if the signal")) << tip;
		EXPECT_EQ (std::string::npos, tip.find ("<b>")) << tip;
		ASSERT_TRUE (u.key ("<Control>w", masters));
		ASSERT_TRUE (u.wait_for_window_gone (masters));

		/* the mini locator draws nothing while there is no session range */
		Look const locator = Look::named ("MiniLocator").in_main_window ();
		Area const tl = u.area_of (locator);
		ASSERT_FALSE (tl.empty ()) << "the mini locator is not on the screen";
		double const blank = u.drawn_fraction (tl);

		/* no session range before there is anything to play */
		EXPECT_EQ (-1, u.gui ([] { return session_range (); }).first);
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the session range over the imported file", [&] {
			return u.gui ([] { return session_range (); }) == std::make_pair (0LL, 4LL * 48000);
		})) << "the session range is " << u.gui ([] { return session_range (); }).first << " to "
		    << u.gui ([] { return session_range (); }).second;
		/* the mini locator draws the session now */
		ASSERT_TRUE (u.wait_until ("the mini locator drawn", [&] { return u.drawn_fraction (tl) > blank + 0.01; }, 5000))
		        << "drawn: " << u.drawn_fraction (tl) << ", before the import " << blank;

		/* the playhead into the session, with a click on the mini locator */
		u.click_point (tl.at (0.6, 0.5));
		ASSERT_TRUE (u.wait_until ("the playhead moved into the session", [&] { return u.gui ([] { return playhead (); }) > 0; }, 5000));
		long long const before = u.gui ([] { return playhead (); });

		/* the dialog offers the session; a second format page is added and closed again */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in (dialog)));
		ASSERT_EQ (1, u.gui ([&] { return format_pages (dialog); }));
		ASSERT_TRUE (u.click (Look::text ("Add another format").in (dialog)));
		ASSERT_TRUE (u.wait_until ("a second format page", [&] { return u.gui ([&] { return format_pages (dialog); }) == 2; }, 5000));
		ASSERT_TRUE (u.wait_until ("its tab", [&] { return has_text_starting (shown_texts (u, dialog), "Format 2: "); }, 5000));
		EXPECT_FALSE (has_text_starting (shown_texts (u, dialog), "Format 2: No format!"));
		ASSERT_TRUE (u.click (Look::named ("ExportCloseFormatButton").in (dialog).nth (1)));
		ASSERT_TRUE (u.wait_until ("the second page closed", [&] { return u.gui ([&] { return format_pages (dialog); }) == 1; }, 5000));

		/* cancelled and opened again, the dialog has its format */
		ASSERT_TRUE (u.click (Look::text ("Cancel").in (dialog)));
		ASSERT_TRUE (u.wait_for_gone (Look::text ("Analyze Exported Audio")));
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in (dialog)));
		ASSERT_TRUE (u.wait_until ("the page's format", [&] { return has_text_starting (shown_texts (u, dialog), "Format 1: "); }, 5000));
		EXPECT_FALSE (has_text_starting (shown_texts (u, dialog), "Format 1: No format!"));

		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
		/* the playhead is back where it was */
		ASSERT_TRUE (u.wait_until ("the playhead back", [&] { return u.gui ([] { return playhead (); }) == before; }, 5000))
		        << "the playhead is at " << u.gui ([] { return playhead (); }) << ", it was at " << before;

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mix" }, steps));

	/* the file is the session range of the mix: the imported file, sample for sample */
	std::vector<std::string> const files = wav_files_in (export_dir);
	ASSERT_EQ (files.size (), 1u);
	SoundFile const out = SoundFile::read (files.front ());
	ASSERT_TRUE (out.ok);
	EXPECT_EQ (out.channels, 2);
	EXPECT_EQ (out.frames, 4LL * 48000 * out.rate / 48000);
	ASSERT_EQ (out.peak.size (), 2u);
	EXPECT_NEAR (out.peak[0], 0.5, 0.01);
	EXPECT_NEAR (out.peak[1], 0.25, 0.01);
	if (out.rate == 48000) {
		/* (the region's short fades at its ends are part of the mix) */
		std::string const diff = tool ("sox -m -v 1 '" + files.front () + "' -v -1 '" + tone + "' -n trim 0.01 =3.99 stats 2>&1");
		EXPECT_LT (value_after (diff, "RMS lev dB"), -60.0) << diff;
	}
	/* the saved session keeps its range */
	std::string const saved = test_support::read_file (home.home () + "/mix/mix.praxel");
	EXPECT_NE (std::string::npos, saved.find ("IsSessionRange")) << "the saved session has no session range";
}
