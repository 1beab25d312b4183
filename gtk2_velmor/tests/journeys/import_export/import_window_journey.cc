/* The import window as a user meets it: Ctrl+I opens it; two stereo files
 * picked together, one track per channel, copied: four mono tracks show in
 * the editor, the session's sound folder holds the copies with each file's
 * channels, and the quick export then offers the session's range with a
 * preset to export it. */

#include <algorithm>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxentry.h>
#include <gtkmm/treeview.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "export/simple_export_dialog.h"
#include "import/sound_file_omega.h"

#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the quick export dialog that is up, or null */
SimpleExportDialog*
quick_export ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		SimpleExportDialog* d = dynamic_cast<SimpleExportDialog*> (w);
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

} // namespace

TEST (Journeys, ImportWindowOneTrackPerChannelThenQuickExportTheSession)
{
	JourneyHome home ("importwin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* three and two seconds: left louder than right, and the other way round */
	ASSERT_TRUE (write_stereo_tone (media + "/one.wav", 3.0, 440, 0.5, 0.25));
	ASSERT_TRUE (write_stereo_tone (media + "/two.wav", 2.0, 220, 0.2, 0.4));
	std::string const sounds = home.home () + "/split/interchange/split/audiofiles";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "split"));

		ASSERT_TRUE (u.key ("<Control>i"));
		std::string const dialog = "Add Existing Media";
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.wait_for (Look::text ("Copy audio files to session").in (dialog)));
		EXPECT_TRUE (u.gui ([] { return import_window () && import_window ()->copy_files_btn.get_active (); })) << "copying is the default";

		ASSERT_TRUE (import_files (u, "media", { "one.wav", "two.wav" }, "one track per channel"));

		/* four tracks, one channel of one file on each */
		ASSERT_TRUE (u.wait_until ("four tracks", [&] {
			return u.gui ([] {
				int n = 0;
				for (auto const& r : *program_session ()->get_routes ()) {
					n += std::dynamic_pointer_cast<VELMOR::Track> (r) != nullptr;
				}
				return n;
			}) == 4;
		}));
		ASSERT_TRUE (u.wait_for (Look::named ("AudioTrackControlsBase*").nth (3).in_main_window ())) << "the fourth track's row is not shown";

		/* the copies: four mono files, a channel of the originals each */
		std::vector<std::string> const copies = wav_files_in (sounds);
		ASSERT_EQ (copies.size (), 4u) << "in " << sounds;
		std::vector<double> peaks;
		std::vector<long long> lengths;
		for (std::string const& c : copies) {
			SoundFile const f = SoundFile::read (c);
			ASSERT_TRUE (f.ok) << c;
			EXPECT_EQ (f.channels, 1) << c;
			peaks.push_back (f.peak[0]);
			lengths.push_back (f.frames);
		}
		std::sort (peaks.begin (), peaks.end ());
		std::sort (lengths.begin (), lengths.end ());
		std::vector<double> const want = { 0.2, 0.25, 0.4, 0.5 };
		for (size_t i = 0; i < 4; ++i) {
			EXPECT_NEAR (peaks[i], want[i], 0.01) << "copy " << i;
		}
		EXPECT_EQ (lengths, (std::vector<long long> { 96000, 96000, 144000, 144000 }));

		/* the quick export offers the session's whole range */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Quick Audio Export..." }));
		ASSERT_TRUE (u.wait_for_window ("Quick Audio Export"));
		ASSERT_TRUE (u.wait_until ("the session's range offered", [&] {
			return u.gui ([] {
				SimpleExportDialog* d = quick_export ();
				if (!d) {
					return false;
				}
				for (auto const& r : d->ranges ()) {
					if (r.label == "Session start to session end") {
						return r.end - r.start >= 144000;
					}
				}
				return false;
			});
		}));
		/* a new home has the program's presets: one is chosen, Export works */
		EXPECT_TRUE (u.gui ([] { return quick_export () && quick_export ()->export_button ()->get_sensitive (); })) << "no preset to export with";
		/* its presets are a plain list to choose from, in name order */
		std::vector<std::string> const listed = u.gui ([] { return quick_export () ? quick_export ()->preset_selector ().listed () : std::vector<std::string> (); });
		EXPECT_GT (listed.size (), 1u);
		for (size_t i = 1; i < listed.size (); ++i) {
			EXPECT_LE (g_utf8_collate (listed[i - 1].c_str (), listed[i].c_str ()), 0) << listed[i - 1] << " listed before " << listed[i];
		}
		EXPECT_FALSE (u.gui ([] { return quick_export () && dynamic_cast<Gtk::ComboBoxEntry*> (&quick_export ()->preset_selector ().combo ()); })) << "the quick export's presets take typed text";
		ASSERT_TRUE (u.key ("Escape", "Quick Audio Export"));
		ASSERT_TRUE (u.wait_for_window_gone ("Quick Audio Export"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "split" }, steps));
	EXPECT_EQ (wav_files_in (sounds).size (), 4u);
}
