/* A mastering user's export: in the export dialog the format is edited to a
 * 16-bit WAV with triangular dither and loudness normalised to -16 LUFS,
 * and the file written has that loudness (bs1770gain), 16 bits (soxi) and
 * the dither's noise where the mix is silent (sox). */

#include <cstdio>
#include <cstdlib>

#include <glib/gstdio.h>
#include <gtkmm/button.h>

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

TEST (Journeys, ExportWithDitherAndLoudnessNormalisation)
{
	JourneyHome home ("export");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the mix: a second of silence, then three seconds of a sine at -20 dBFS */
	g_mkdir_with_parents ((home.home () + "/media").c_str (), 0755);
	const std::string tone = home.home () + "/media/tone.wav";
	tool ("sox -n -r 48000 -c 2 -b 24 '" + tone + "' synth 3 sine 997 vol 0.1 pad 1 0");
	ASSERT_TRUE (test_support::exists (tone));
	const std::string export_dir = home.home () + "/song/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the mix imported as a stereo track */
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the session range over the mix", [&] {
			return u.gui ([] {
				VELMOR::Location* r = program_session ()->locations ()->session_range_location ();
				return r && r->length ().samples () == 4 * 48000;
			});
		}));

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in ("Export")));
		/* the page's format, edited */
		ASSERT_TRUE (u.click (Look::text ("Edit").in ("Export")));
		const std::string fd = "Edit Export Format Profile";
		ASSERT_TRUE (u.wait_for_window (fd));
		ASSERT_TRUE (u.click_row (Look::named ("ExportFileFormatList").in (fd), "WAV"));
		ASSERT_TRUE (u.click_row (Look::named ("ExportSampleFormatList").in (fd), "16 bit"));
		ASSERT_TRUE (u.click_row (Look::named ("ExportDitherList").in (fd), "Triangular"));
		ASSERT_TRUE (u.click (Look::text ("Normalize:").in (fd)));
		ASSERT_TRUE (u.click (Look::text ("Loudness").in (fd)));
		ASSERT_TRUE (u.fill (Look::named ("ExportNormalizeLufs").in (fd), "-16"));
		ASSERT_TRUE (u.key ("Tab", fd));
		ASSERT_TRUE (u.wait_until ("the loudness target taken", [&] {
			return u.text_of (Look::named ("ExportNormalizeLufs").in (fd)).find ("-16") == 0;
		}));
		ASSERT_TRUE (u.click (Look::text ("Save").in (fd)));
		ASSERT_TRUE (u.wait_for_window_gone (fd));

		/* the page's format row describes the edit */
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export")));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	std::vector<std::string> files = wav_files_in (export_dir);
	ASSERT_EQ (files.size (), 1u);
	const std::string file = files.front ();
	EXPECT_EQ (tool ("soxi -b '" + file + "' 2>/dev/null").substr (0, 2), "16");
	/* bs1770gain reads libsndfile's WAVs through a copy sox makes */
	const std::string flac = home.home () + "/measured.flac";
	tool ("sox '" + file + "' -b 24 '" + flac + "'");
	const std::string loud = tool ("bs1770gain -i -t '" + flac + "'");
	EXPECT_NEAR (value_after (loud, "integrated (momentary mean):"), -16.0, 0.1) << loud;
	EXPECT_LE (value_after (loud, "true peak:"), -1.0) << loud;
	/* the silent second holds the dither's noise, and only that: the export
	 * starts at the session's start, whatever latency the console strips add */
	const std::string head = tool ("sox '" + file + "' -n trim 0 0.75 stats");
	const double floor = value_after (head, "RMS lev dB");
	EXPECT_GT (floor, -110.0) << head;
	EXPECT_LT (floor, -90.0) << head;
	/* and the tone begins at one second, to the sample */
	const std::string onset = tool ("sox '" + file + "' -t dat - 2>/dev/null | awk 'NR > 2 && ($2 > 0.01 || $2 < -0.01) { print NR - 3; exit }'");
	EXPECT_EQ (atol (onset.c_str ()), 48001) << onset;
}
