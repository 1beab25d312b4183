/* The export report: a page per analysed item in the names' byte order, the
 * file's table (or its error), the waveform views switched for every page,
 * a report of no columns or channels, and the analysis image beside each
 * file, which never replaces an image of that name unasked. */

#include <cstdlib>
#include <fstream>
#include <memory>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/notebook.h>
#include <gtkmm/togglebutton.h>

#include "audiographer/export_analysis.h"

#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "export/cimg_playhead_area.h"
#include "export/cimg_wave_area.h"
#include "export/export_report.h"

#include "mixer_test_env.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

std::shared_ptr<ExportAnalysis>
analysis (size_t n, uint32_t channels)
{
	auto a = std::make_shared<ExportAnalysis> ();
	a->column_count = n;
	a->channel_count = channels;
	a->sample_count = 48000 * 2;
	a->peak_level = 0.5f;
	a->true_peak_level = 0.55f;
	a->true_peak_valid = true;
	a->loudness_valid = true;
	a->curves_valid = true;
	a->integrated_loudness = -20.f;
	a->max_short_term = -18.f;
	a->max_momentary = -16.f;
	a->loudness_range_lu = 3.f;
	a->channel_peaks.assign (channels, std::vector<std::pair<float, float>> (n, std::make_pair (-0.5f, 0.5f)));
	a->marked_columns.assign (channels, std::set<int64_t> ());
	a->spectrum_cells.assign (n, std::vector<float> (20, 0.3f));
	a->reduction_ratios.assign (n, 1.f);
	a->integrated_curve.assign (n, -20.f);
	a->short_term_curve.assign (n, -20.f);
	a->momentary_curve.assign (n, -20.f);
	a->short_term_histogram[300] = 5;
	a->histogram_peak = 5;
	return a;
}

class ExportReportTest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		_dir = Glib::build_filename (Glib::get_tmp_dir (), "praxel-report-" + std::to_string (getpid ()));
		g_mkdir_with_parents (_dir.c_str (), 0755);
		UIConfiguration::instance ().set_save_export_analysis_image (false);
	}
	void TearDown () override
	{
		UIConfiguration::instance ().set_save_export_analysis_image (false);
		for (std::string const& f : Glib::Dir (_dir)) {
			g_unlink (Glib::build_filename (_dir, f).c_str ());
		}
		g_rmdir (_dir.c_str ());
		MixerFixture::TearDown ();
	}

	std::string tone (std::string const& name, int rate = 48000)
	{
		std::string const path = Glib::build_filename (_dir, name);
		std::string const cmd = "sox -n -r " + std::to_string (rate) + " -c 2 -b 16 '" + path + "' synth 2 sine 1000 vol 0.5";
		EXPECT_EQ (system (cmd.c_str ()), 0) << cmd;
		return path;
	}

	std::string _dir;
};

} // namespace

/* From a title: a page per result in byte order, no file table; the Lg and
 * Rf buttons of one page switch the waveforms of every page; nothing at all
 * to draw still opens. */
TEST_F (ExportReportTest, PagesWaveViewsAndEmptyAnalyses)
{
	ExportReport::AnalysisResults r;
	r["b region"] = analysis (300, 2);
	r["B region"] = analysis (300, 1);
	r["nothing"] = analysis (0, 0);
	ExportReport rep ("Audio Report/Analysis", r);
	ASSERT_EQ (rep.notebook ().get_n_pages (), 3);
	std::vector<std::vector<std::string>> const rows = rep.rows ();
	ASSERT_EQ (rows.size (), 3u);
	EXPECT_EQ (rows[0][0], "B region") << "upper case first, as the names sort";
	EXPECT_EQ (rows[1][0], "b region");
	EXPECT_EQ (rows[0][1], "-20.0 LUFS");
	EXPECT_EQ (rows[0][5], "-6.0 dBFS");
	ASSERT_EQ (rep.waves ().size (), 3u) << "one waveform per channel of every page";
	ASSERT_EQ (rep.logscale_buttons ().size (), 2u) << "a page without channels has no toggles";

	bool const was = rep.waves ()[0]->logscale;
	rep.logscale_buttons ()[0]->set_active (!rep.logscale_buttons ()[0]->get_active ());
	for (CimgWaveArea* w : rep.waves ()) {
		EXPECT_NE (w->logscale, was) << "every page's waveforms follow";
	}
	EXPECT_EQ (rep.logscale_buttons ()[1]->get_active (), was) << "the other page's button keeps its state";
	bool const rect = rep.waves ()[0]->rectified;
	rep.rectified_buttons ()[1]->set_active (!rep.rectified_buttons ()[1]->get_active ());
	for (CimgWaveArea* w : rep.waves ()) {
		EXPECT_NE (w->rectified, rect);
		/* the view shown is the one the flags pick: the first (linear) only without either */
		EXPECT_EQ (w->shown () == w->surface (), !w->logscale && !w->rectified);
	}
	EXPECT_TRUE (rep.images ().empty ()) << "no image without files";
}

/* With files: the image beside each file under its name (only the last
 * extension replaced); an image of that name stays unless the user says
 * to replace it; a file that cannot be read gets no image. */
TEST_F (ExportReportTest, AnalysisImagesNeverReplaceAFileUnasked)
{
	UIConfiguration::instance ().set_save_export_analysis_image (true);
	std::string const a = tone ("take.1.wav");
	std::string const png = Glib::build_filename (_dir, "take.1.png");
	EXPECT_EQ (ExportReport::image_path (a), png);
	EXPECT_EQ (ExportReport::image_path (Glib::build_filename (_dir, "take.1.flac")), png);

	auto status = std::make_shared<ExportStatus> ();
	status->result_map[a] = analysis (400, 2);
	{
		ExportReport rep (_session.get (), status);
		ASSERT_EQ (rep.images ().size (), 1u);
		EXPECT_EQ (rep.images ()[0], png);
		/* the header: file and channels, format and rate, then the file's
		 * timecode (through the session) and its duration to the millisecond */
		ASSERT_EQ (rep.image_headers ().size (), 1u);
		std::vector<std::pair<std::string, std::string>> const& hd = rep.image_headers ()[0];
		ASSERT_EQ (hd.size (), 6u);
		EXPECT_EQ (hd[0].first, "File:");
		EXPECT_EQ (hd[0].second.compare (0, 10, "take.1.wav"), 0) << hd[0].second;
		EXPECT_EQ (hd[1], std::make_pair (std::string ("Channels:"), std::string ("2")));
		EXPECT_EQ (hd[3], std::make_pair (std::string ("Sample Rate:"), std::string ("48000 Hz")));
		EXPECT_EQ (hd[4].first, "Timecode:");
		EXPECT_EQ (hd[4].second, " 00:00:00:00");
		EXPECT_EQ (hd[5].first, "Duration:");
		EXPECT_EQ (hd[5].second, " 00:00:02:00") << "two seconds at a thousand frames a second";
	}
	ASSERT_TRUE (Glib::file_test (png, Glib::FILE_TEST_EXISTS));
	std::string const written = Glib::file_get_contents (png);
	EXPECT_EQ (written.compare (1, 3, "PNG"), 0);

	/* the user's own picture of that name: kept when the question is cancelled */
	Glib::file_set_contents (png, "mine");
	{
		StripsTest::DialogScript script ({ { "exists already", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); } } });
		ExportReport rep (_session.get (), status);
		EXPECT_EQ (script.done (), 1u) << "asked";
		EXPECT_TRUE (rep.images ().empty ());
	}
	EXPECT_EQ (Glib::file_get_contents (png), "mine");
	{
		StripsTest::DialogScript script ({ { "exists already", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_ACCEPT); } } });
		ExportReport rep (_session.get (), status);
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_NE (Glib::file_get_contents (png), "mine") << "replaced when the user said so";

	/* a file that is not there: no image, and the report still opens */
	auto missing = std::make_shared<ExportStatus> ();
	missing->result_map[Glib::build_filename (_dir, "gone.wav")] = analysis (100, 1);
	{
		ExportReport rep (_session.get (), missing);
		EXPECT_EQ (rep.notebook ().get_n_pages (), 1);
		EXPECT_TRUE (rep.images ().empty ());
	}
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (_dir, "gone.png"), Glib::FILE_TEST_EXISTS));
}

/* With files and a session: Play auditions the shown page's file (Stop
 * lights, the tab shows it plays, the playheads move), a click in a graph
 * of that page seeks, Stop ends it and the report is idle again. */
TEST_F (ExportReportTest, AuditionPlaysTheShownPagesFile)
{
	std::string const a = tone ("a.wav");
	std::string const b = tone ("b.wav");
	auto status = std::make_shared<ExportStatus> ();
	status->result_map[a] = analysis (400, 2);
	status->result_map[b] = analysis (400, 2);
	ExportReport rep (_session.get (), status);
	ASSERT_TRUE (rep.play_button ());
	ASSERT_TRUE (rep.stop_button ());
	EXPECT_FALSE (rep.stop_button ()->is_sensitive ());
	EXPECT_FALSE (rep.tab_shows_playing (0));

	rep.play_button ()->clicked ();
	EXPECT_EQ (rep.audition_page (), 0);
	ASSERT_TRUE (run_until ([&] { return rep.stop_button ()->is_sensitive (); }));
	EXPECT_FALSE (rep.play_button ()->is_sensitive ());
	EXPECT_TRUE (rep.tab_shows_playing (0));
	EXPECT_FALSE (rep.tab_shows_playing (1));
	EXPECT_TRUE (_session->is_auditioning ());
	ASSERT_FALSE (rep.playheads (0).empty ());
	CimgPlayheadArea* wave = rep.playheads (0).front ();
	ASSERT_TRUE (run_until ([&] { return wave->playhead () > 0.f; })) << "the playhead follows";

	/* a click in the other page's graph does nothing; in this page's, it seeks */
	rep.playheads (1).front ()->seek_signal (0.9f);
	float const before = wave->playhead ();
	wave->seek_signal (0.75f);
	ASSERT_TRUE (run_until ([&] { return wave->playhead () >= 0.7f; })) << "from " << before;

	rep.stop_button ()->clicked ();
	ASSERT_TRUE (run_until ([&] { return rep.audition_page () == -1; }));
	EXPECT_FALSE (_session->is_auditioning ());
	EXPECT_TRUE (rep.play_button ()->is_sensitive ());
	EXPECT_FALSE (rep.stop_button ()->is_sensitive ());
	EXPECT_FALSE (rep.tab_shows_playing (0));
	EXPECT_EQ (wave->playhead (), -1.f);
}

/* A file of the session's rate is auditioned as it is; one of another rate
 * through a rate converter, lasting as long as the file does. */
TEST_F (ExportReportTest, AFileOfAnotherRateIsAuditionedThroughARateConverter)
{
	double const sr = _session->nominal_sample_rate ();
	struct Case {
		int rate;
		bool converted;
	};
	for (Case const& c : { Case { (int) sr, false }, Case { 44100, true }, Case { 96000, true } }) {
		SCOPED_TRACE (c.rate);
		auto status = std::make_shared<ExportStatus> ();
		status->result_map[tone ("r" + std::to_string (c.rate) + ".wav", c.rate)] = analysis (400, 2);
		ExportReport rep (_session.get (), status);
		ASSERT_TRUE (rep.play_button ());
		rep.play_button ()->clicked ();
		ASSERT_TRUE (run_until ([&] { return rep.stop_button ()->is_sensitive (); }));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (_session->the_auditioner ()->region ());
		ASSERT_TRUE (r);
		ASSERT_EQ (r->n_channels (), 2u);
		for (uint32_t n = 0; n < 2; ++n) {
			EXPECT_EQ ((bool) std::dynamic_pointer_cast<SrcFileSource> (r->audio_source (n)), c.converted);
		}
		EXPECT_NEAR ((double) r->length ().samples (), 2 * sr, 2) << "two seconds at the session's rate";
		rep.stop_button ()->clicked ();
		ASSERT_TRUE (run_until ([&] { return rep.audition_page () == -1; }));
	}
}
