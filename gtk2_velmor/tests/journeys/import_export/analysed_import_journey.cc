/* Audio analysed as it comes in, as a user asks for it: Window >
 * Preferences, Metering, "Enable automatic analysis of audio" ticked; a file
 * of clicks imported through the import window then shows a transient line
 * at each click on its region, with nothing else asked of the region, and the
 * saved session keeps the analysis in its "analysis" folder. */

#include <cmath>
#include <vector>

#include <dirent.h>
#include <sndfile.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/region.h"

#include "editing/regions/audio_region_view.h"

using namespace journey;

namespace {

const int rate = 48000;

/* "media/clicks.wav": a mono click every half second, after a quarter
 * second of silence; the clicks' positions in the file */
std::vector<long long>
clicks_in_media (JourneyHome const& home)
{
	std::vector<float> data (3 * rate, 0.f);
	std::vector<long long> at;
	for (long long p = rate / 4; p + 500 < (long long) data.size (); p += rate / 2) {
		at.push_back (p);
		for (int i = 0; i < 200; ++i) {
			data[p + i] = 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	SF_INFO info = {};
	info.channels = 1;
	info.samplerate = rate;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open ((home.media () + "/clicks.wav").c_str (), SFM_WRITE, &info);
	if (!sf) {
		return {};
	}
	sf_writef_float (sf, data.data (), (sf_count_t) data.size ());
	sf_close (sf);
	return at;
}

/* GUI thread: the timeline positions of the transient lines on the only
 * region's view, less the region's position */
std::vector<long long>
shown_transients ()
{
	std::vector<long long> v;
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (only_region_view ());
	if (arv) {
		for (auto const& f : arv->transient_lines ()) {
			v.push_back (f.position - arv->region ()->position_sample ());
		}
	}
	return v;
}

/* the files in a folder whose names end in `suffix` */
size_t
files_ending (std::string const& dir, std::string const& suffix)
{
	size_t n = 0;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string name (e->d_name);
			if (name.size () > suffix.size () && name.compare (name.size () - suffix.size (), suffix.size (), suffix) == 0) {
				++n;
			}
		}
		closedir (d);
	}
	return n;
}

} // namespace

TEST (Journeys, ImportedAudioShowsItsTransientsWhenAnalysedAutomatically)
{
	JourneyHome home ("analysed");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::vector<long long> clicks = clicks_in_media (home);
	ASSERT_EQ (6u, clicks.size ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "analysed"));
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Metering"));
		ASSERT_TRUE (u.click (Look::text ("Enable automatic analysis of audio").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the option on", [&] { return u.gui ([] { return VELMOR::Config->get_auto_analyse_audio (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));

		ASSERT_TRUE (import_files (u, "media", { "clicks.wav" }));
		std::vector<long long> shown;
		EXPECT_TRUE (u.wait_until ("a line at each click", [&] {
			shown = u.gui ([] { return shown_transients (); });
			return shown.size () == clicks.size ();
		})) << shown.size () << " lines";
		for (size_t i = 0; i < shown.size () && i < clicks.size (); ++i) {
			EXPECT_NEAR ((double) shown[i], (double) clicks[i], 3e-3 * rate) << "click " << i;
		}
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "analysed" }, steps));

	EXPECT_EQ (1u, files_ending (home.home () + "/analysed/analysis", ".onsets"));
	EXPECT_EQ ("1", saved_option (test_support::read_file (home.program_config () + "/config"), "auto-analyse-audio"));
}
