/* The export report: a page per analysed item in the names' byte order, the
 * file's table (or its error), the waveform views switched for every page,
 * a report of no columns or channels, and the analysis image beside each
 * file, which never replaces an image of that name unasked. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <typeinfo>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "audiographer/export_analysis.h"

#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "export/cimg_area.h"
#include "export/cimg_playhead_area.h"
#include "export/cimg_wave_area.h"
#include "export/export_report.h"
#include "shared_widgets/audio_clock.h"

#include "../common/test_support.h"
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

	/* a stereo 16-bit broadcast wave of `frames` frames at `rate`, stamped
	 * as recorded at sample `stamp` of its own rate */
	std::string stamped (std::string const& name, int rate, int frames, int64_t stamp)
	{
		std::string const path = Glib::build_filename (_dir, name);
		std::string const py = "import struct\n"
		                       "rate, frames, stamp = " + std::to_string (rate) + ", " + std::to_string (frames) + ", " + std::to_string (stamp) + "\n"
		                       "bext = b'\\0' * 338 + struct.pack('<IIH', stamp & 0xffffffff, stamp >> 32, 1) + b'\\0' * 254\n"
		                       "fmt = struct.pack('<HHIIHH', 1, 2, rate, rate * 4, 4, 16)\n"
		                       "data = b'\\0' * (frames * 4)\n"
		                       "body = b'WAVE' + b'bext' + struct.pack('<I', len(bext)) + bext + b'fmt ' + struct.pack('<I', 16) + fmt"
		                       " + b'data' + struct.pack('<I', len(data)) + data\n"
		                       "open('" + path + "', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)\n";
		std::string const script = path + ".py";
		Glib::file_set_contents (script, py);
		EXPECT_EQ (system (("python3 '" + script + "'").c_str ()), 0);
		g_unlink (script.c_str ());
		return path;
	}

	std::string _dir;
};

/* the widget of a table whose cell starts at (left, top) */
Gtk::Widget*
cell (Gtk::Table& t, guint left, guint top)
{
	for (Gtk::Widget* w : t.get_children ()) {
		guint l = 0, tp = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &l, "top-attach", &tp, nullptr);
		if (l == left && tp == top) {
			return w;
		}
	}
	return nullptr;
}

std::string
text_at (Gtk::Table& t, guint left, guint top)
{
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (cell (t, left, top));
	return l ? l->get_text ().raw () : std::string ("(no label)");
}

/* the file table of page p: the first table of the page's box */
Gtk::Table&
file_table (ExportReport& rep, int p)
{
	Gtk::Box* page = dynamic_cast<Gtk::Box*> (rep.notebook ().get_nth_page (p));
	EXPECT_TRUE (page);
	std::vector<Gtk::Widget*> const children = page ? std::vector<Gtk::Widget*> (page->get_children ()) : std::vector<Gtk::Widget*> ();
	Gtk::Table* t = children.empty () ? nullptr : dynamic_cast<Gtk::Table*> (children.front ());
	EXPECT_TRUE (t);
	return *t;
}

} // namespace

/* The file table of a page: the path and an "Open Folder" that opens the
 * file's folder; the format, channels and "%1 Hz" of the file; the length
 * and the recorded-at timecode as the session counts them (the file's
 * samples scaled by the session's rate over the file's, rounded); a file that
 * cannot be read shows "Error:" and why, and nothing else of it. */
TEST_F (ExportReportTest, TheFileTableShowsTheFileAsTheSessionCountsIt)
{
	double const sr = _session->nominal_sample_rate ();
	struct Case {
		int rate;
		int frames;
		int64_t stamp;
		char const* rate_text;
	};
	for (Case const& c : { Case { (int) sr, 96000, 480000, sr == 48000 ? "48000 Hz" : "" }, Case { 44100, 88201, 441001, "44100 Hz" },
	                       Case { 96000, 95999, 1, "96000 Hz" }, Case { 22050, 22050, 0, "22050 Hz" } }) {
		SCOPED_TRACE (c.rate);
		std::string const f = stamped ("at" + std::to_string (c.rate) + ".wav", c.rate, c.frames, c.stamp);
		auto status = std::make_shared<ExportStatus> ();
		status->result_map[f] = analysis (200, 2);
		ExportReport rep (_session.get (), status);
		Gtk::Table& t = file_table (rep, 0);
		EXPECT_EQ (text_at (t, 0, 0), "File:");
		EXPECT_EQ (text_at (t, 1, 0), f);
		EXPECT_EQ (text_at (t, 0, 1), "Format:");
		EXPECT_FALSE (text_at (t, 1, 1).empty ());
		EXPECT_EQ (text_at (t, 1, 1).find ('\n'), std::string::npos) << "one line";
		EXPECT_EQ (text_at (t, 0, 2), "Channels:");
		EXPECT_EQ (text_at (t, 1, 2), "2");
		EXPECT_EQ (text_at (t, 0, 3), "Sample Rate:");
		if (*c.rate_text) {
			EXPECT_EQ (text_at (t, 1, 3), c.rate_text);
		}
		EXPECT_EQ (text_at (t, 2, 2), "Duration:");
		EXPECT_EQ (text_at (t, 2, 3), "Timecode:");
		AudioClock* len = dynamic_cast<AudioClock*> (cell (t, 3, 2));
		AudioClock* tc = dynamic_cast<AudioClock*> (cell (t, 3, 3));
		ASSERT_TRUE (len && tc);
		double const q = sr / c.rate;
		EXPECT_EQ (len->name (), "sfboxLengthClock");
		EXPECT_EQ (len->mode (), AudioClock::MinSec);
		EXPECT_EQ (len->current_duration ().samples (), (int64_t) (q * c.frames + 0.5));
		EXPECT_EQ (tc->name (), "sfboxTimecodeClock");
		EXPECT_EQ (tc->mode (), AudioClock::Timecode);
		EXPECT_EQ (tc->last_when ().samples (), (int64_t) (q * c.stamp + 0.5));
	}

	/* "Open Folder" opens the folder that holds the file */
	std::string const opened = Glib::build_filename (_dir, "opened");
	std::string const opener = Glib::build_filename (_dir, "opener.sh");
	test_support::write_file (opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
	ASSERT_EQ (g_chmod (opener.c_str (), 0755), 0);
	char const* old_opener = getenv ("PRAXEL_URI_OPENER");
	std::string const saved_opener = old_opener ? old_opener : "";
	setenv ("PRAXEL_URI_OPENER", opener.c_str (), 1);
	{
		std::string const f = tone ("folder.wav");
		auto status = std::make_shared<ExportStatus> ();
		status->result_map[f] = analysis (200, 2);
		ExportReport rep (_session.get (), status);
		Gtk::Button* of = dynamic_cast<Gtk::Button*> (cell (file_table (rep, 0), 3, 0));
		ASSERT_TRUE (of);
		EXPECT_EQ (of->get_label (), "Open Folder");
		of->clicked ();
		EXPECT_TRUE (run_until ([&] { return test_support::exists (opened) && test_support::read_file (opened) == _dir; }))
		        << (test_support::exists (opened) ? test_support::read_file (opened) : std::string ("(not opened)"));
	}
	setenv ("PRAXEL_URI_OPENER", saved_opener.c_str (), 1);
	g_unlink (opened.c_str ());
	g_unlink (opener.c_str ());

	/* a file that is no sound file: its error in row 1, nothing more of it */
	std::string const junk = Glib::build_filename (_dir, "junk.wav");
	Glib::file_set_contents (junk, std::string (4096, 'j'));
	auto status = std::make_shared<ExportStatus> ();
	status->result_map[junk] = analysis (200, 2);
	ExportReport rep (_session.get (), status);
	Gtk::Table& t = file_table (rep, 0);
	EXPECT_EQ (text_at (t, 1, 0), junk);
	EXPECT_EQ (text_at (t, 0, 1), "Error:");
	EXPECT_NE (text_at (t, 1, 1), "(no label)");
	EXPECT_FALSE (text_at (t, 1, 1).empty ());
	guint right = 0;
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), cell (t, 1, 1)->gobj (), "right-attach", &right, nullptr);
	EXPECT_EQ (right, 4u) << "the error spans the table";
	for (guint top : { 2u, 3u }) {
		for (guint left = 0; left < 4; ++left) {
			EXPECT_FALSE (cell (t, left, top)) << left << "," << top;
		}
	}
	EXPECT_FALSE (rep.play_button ()) << "nothing to hear";
}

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

/* A file that cannot be read takes only its own page's file section away:
 * the pages after it still show their files, write their images and can be
 * auditioned. */
TEST_F (ExportReportTest, AnUnreadableFileSparesTheLaterPages)
{
	UIConfiguration::instance ().set_save_export_analysis_image (true);
	std::string const gone = Glib::build_filename (_dir, "a-gone.wav");
	std::string const later = tone ("b-later.wav");
	auto status = std::make_shared<ExportStatus> ();
	status->result_map[gone] = analysis (200, 2);
	status->result_map[later] = analysis (200, 2);
	ExportReport rep (_session.get (), status);
	ASSERT_EQ (rep.notebook ().get_n_pages (), 2);
	ASSERT_EQ (rep.images ().size (), 1u);
	EXPECT_EQ (rep.images ()[0], Glib::build_filename (_dir, "b-later.png"));
	ASSERT_EQ (rep.image_headers ().size (), 1u);
	EXPECT_EQ (rep.image_headers ()[0][3].second, "48000 Hz") << "the later file's own table";
	ASSERT_TRUE (rep.play_button ()) << "a page with a file to hear";
	ASSERT_TRUE (rep.stop_button ());

	/* the unreadable page plays nothing; the later one its file */
	rep.play_button ()->clicked ();
	EXPECT_EQ (rep.audition_page (), -1);
	EXPECT_FALSE (_session->is_auditioning ());
	rep.notebook ().set_current_page (1);
	rep.play_button ()->clicked ();
	ASSERT_TRUE (run_until ([&] { return rep.stop_button ()->is_sensitive (); }));
	EXPECT_EQ (rep.audition_page (), 1);
	rep.stop_button ()->clicked ();
	ASSERT_TRUE (run_until ([&] { return rep.audition_page () == -1; }));

	/* nothing readable at all: nothing to play */
	auto none = std::make_shared<ExportStatus> ();
	none->result_map[gone] = analysis (200, 2);
	ExportReport empty (_session.get (), none);
	EXPECT_FALSE (empty.play_button ());
}

/* The playhead image: clicks in the audition range give their fraction of
 * it, ends included; the line moves only by half a pixel or more, and is
 * not drawn at either end. */
TEST_F (ExportReportTest, PlayheadClicksAndTheHalfPixelRule)
{
	Cairo::RefPtr<Cairo::ImageSurface> white = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 160, 30);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (white);
		cr->set_source_rgb (1, 1, 1);
		cr->paint ();
	}
	Gtk::Window win;
	CimgPlayheadArea area (white, false, 20.f, 100.f);
	win.add (area);
	win.show_all ();
	ASSERT_TRUE (run_until ([&] { return area.get_mapped (); }));

	std::vector<float> seeks;
	area.seek_signal.connect ([&] (float f) { seeks.push_back (f); });
	struct Click {
		double x;
		guint button;
		bool seeks;
		float fraction;
	} const clicks[] = {
		{ 20, 1, true, 0.f },    /* the range's left end */
		{ 120, 1, true, 1.f },   /* its right end */
		{ 45, 1, true, 0.25f },
		{ 19.5, 1, false, 0 },   /* left of it */
		{ 120.5, 1, false, 0 },  /* right of it */
		{ 70, 3, false, 0 },     /* another button */
	};
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.x);
		seeks.clear ();
		GdkEvent* ev = gdk_event_new (GDK_BUTTON_PRESS);
		ev->button.window = GDK_WINDOW (g_object_ref (area.get_window ()->gobj ()));
		ev->button.x = c.x;
		ev->button.y = 10;
		ev->button.button = c.button;
		ev->button.time = GDK_CURRENT_TIME;
		EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (area.gobj ()), ev)) << "consumed in every case";
		gdk_event_free (ev);
		if (c.seeks) {
			ASSERT_EQ (seeks.size (), 1u);
			EXPECT_FLOAT_EQ (seeks[0], c.fraction);
		} else {
			EXPECT_TRUE (seeks.empty ());
		}
	}

	/* the red in a column of the shown widget */
	auto red_at = [&] (int x) {
		gdk_window_process_all_updates ();
		Gtk::Allocation const a = area.get_allocation ();
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, area.get_window ()->gobj (), 0, a.get_x () + x, a.get_y () + 15, 0, 0, 1, 1);
		if (!pb) {
			return false;
		}
		guchar const* p = gdk_pixbuf_get_pixels (pb);
		bool const red = p[0] > 200 && p[1] < 100 && p[2] < 100;
		g_object_unref (pb);
		return red;
	};
	EXPECT_FALSE (red_at (70)) << "hidden to begin with";
	area.set_playhead (0.5f);
	EXPECT_TRUE (run_until ([&] { return red_at (70); }));
	/* under half a pixel: kept where it was */
	area.set_playhead (0.504f);
	EXPECT_FLOAT_EQ (area.playhead (), 0.5f);
	area.set_playhead (0.506f);
	EXPECT_FLOAT_EQ (area.playhead (), 0.506f);
	/* at either end it is not drawn, and the old line is gone */
	for (float end : { 0.f, 1.f }) {
		SCOPED_TRACE (end);
		area.set_playhead (0.5f);
		ASSERT_TRUE (run_until ([&] { return red_at (70); }));
		area.set_playhead (end);
		EXPECT_FLOAT_EQ (area.playhead (), end);
		EXPECT_TRUE (run_until ([&] { return !red_at (70); }));
		EXPECT_FALSE (red_at (20 + (int) (end * 100)));
	}

	/* an empty range: no seeks, the playhead stays */
	CimgPlayheadArea none (white, false, 20.f, 0.f);
	bool sought = false;
	none.seek_signal.connect ([&] (float) { sought = true; });
	win.remove ();
	win.add (none);
	none.show ();
	ASSERT_TRUE (run_until ([&] { return none.get_mapped (); }));
	GdkEvent* ev = gdk_event_new (GDK_BUTTON_PRESS);
	ev->button.window = GDK_WINDOW (g_object_ref (none.get_window ()->gobj ()));
	ev->button.x = 20;
	ev->button.button = 1;
	gtk_widget_event (GTK_WIDGET (none.gobj ()), ev);
	gdk_event_free (ev);
	EXPECT_FALSE (sought);
	none.set_playhead (0.5f);
	EXPECT_FLOAT_EQ (none.playhead (), -1.f);
}

namespace {

/* The images of a page as the report lays them out: the three of the top
 * row (peak figures, histogram, loudness figures), and the conformity table
 * (the plain image in the graphs' column below the spectrogram), or null. */
struct PageImages {
	Cairo::RefPtr<Cairo::ImageSurface> peak, histogram, loudness, conformity;
};

PageImages
page_images (ExportReport& rep, int page)
{
	PageImages out;
	Gtk::Box* box = dynamic_cast<Gtk::Box*> (rep.notebook ().get_nth_page (page));
	if (!box) {
		return out;
	}
	std::vector<Gtk::Widget*> const tables = box->get_children ();
	if (tables.size () < 2) {
		return out;
	}
	Gtk::Table* graphs = dynamic_cast<Gtk::Table*> (tables[1]);
	if (!graphs) {
		return out;
	}
	for (Gtk::Widget* w : graphs->get_children ()) {
		guint left = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (graphs->gobj ()), w->gobj (), "left-attach", &left, "top-attach", &top, nullptr);
		if (Gtk::HBox* row = dynamic_cast<Gtk::HBox*> (w)) {
			std::vector<Gtk::Widget*> const three = row->get_children ();
			if (three.size () == 3 && top == 0) {
				out.peak = dynamic_cast<CimgArea*> (three[0])->surface ();
				out.histogram = dynamic_cast<CimgArea*> (three[1])->surface ();
				out.loudness = dynamic_cast<CimgArea*> (three[2])->surface ();
			}
		} else if (left == 0 && typeid (*w) == typeid (CimgArea)) {
			out.conformity = dynamic_cast<CimgArea*> (w)->surface ();
		}
	}
	return out;
}

/* pixels of an image near a colour, and the rows they lie in */
struct Found {
	int count = 0;
	int first_row = -1, last_row = -1;
};

Found
find_colour (Cairo::RefPtr<Cairo::ImageSurface> const& s, int r, int g, int b, int tolerance = 12)
{
	Found f;
	if (!s) {
		return f;
	}
	s->flush ();
	for (int y = 0; y < s->get_height (); ++y) {
		for (int x = 0; x < s->get_width (); ++x) {
			unsigned char const* d = s->get_data () + y * s->get_stride () + x * 4;
			if (std::abs (d[2] - r) <= tolerance && std::abs (d[1] - g) <= tolerance && std::abs (d[0] - b) <= tolerance) {
				++f.count;
				if (f.first_row < 0) {
					f.first_row = y;
				}
				f.last_row = y;
			}
		}
	}
	return f;
}

/* the marks of one colour: groups of such pixels apart from each other,
 * by the centres of their extents */
std::vector<std::pair<int, int>>
marks_of (Cairo::RefPtr<Cairo::ImageSurface> const& s, int from_x, int r, int g, int b)
{
	s->flush ();
	int const w = s->get_width (), h = s->get_height ();
	std::vector<int> seen (w * h, 0);
	auto is = [&] (int x, int y) {
		unsigned char const* d = s->get_data () + y * s->get_stride () + x * 4;
		return std::abs (d[2] - r) <= 40 && std::abs (d[1] - g) <= 40 && std::abs (d[0] - b) <= 40 && d[3] > 200;
	};
	std::vector<std::pair<int, int>> out;
	for (int y = 0; y < h; ++y) {
		for (int x = from_x; x < w; ++x) {
			if (seen[y * w + x] || !is (x, y)) {
				continue;
			}
			/* a glyph: every such pixel within two of another */
			std::vector<std::pair<int, int>> todo = { { x, y } };
			seen[y * w + x] = 1;
			int x0 = x, y0 = y, x1 = x, y1 = y;
			while (!todo.empty ()) {
				auto [cx, cy] = todo.back ();
				todo.pop_back ();
				x0 = std::min (x0, cx);
				y0 = std::min (y0, cy);
				x1 = std::max (x1, cx);
				y1 = std::max (y1, cy);
				for (int dy = -2; dy <= 2; ++dy) {
					for (int dx = -2; dx <= 2; ++dx) {
						int const nx = cx + dx, ny = cy + dy;
						if (nx >= from_x && nx < w && ny >= 0 && ny < h && !seen[ny * w + nx] && is (nx, ny)) {
							seen[ny * w + nx] = 1;
							todo.push_back ({ nx, ny });
						}
					}
				}
			}
			out.push_back ({ (x0 + x1) / 2, (y0 + y1) / 2 });
		}
	}
	return out;
}

} // namespace

/* The peak figures' colours: 0 dBFS and over red, above -1 dBFS orange,
 * else grey; the normalisation gain grey at exactly 1, green under +12 dB,
 * orange under +18 dB, red from there, and orange for any cut. */
TEST_F (ExportReportTest, SummaryFiguresAreColouredByTheirLevels)
{
	int const RED[3] = { 255, 26, 26 }, ORANGE[3] = { 255, 179, 0 }, GREY[3] = { 179, 179, 179 }, GREEN[3] = { 26, 255, 26 }, GAIN_ORANGE[3] = { 255, 179, 26 };
	struct Case {
		char const* what;
		double peak_db;
		bool normalised;
		double gain; /* linear */
		int const* value_colour;
		int const* gain_colour;
	};
	auto lin = [] (double db) { return std::pow (10.0, db / 20.0); };
	Case const cases[] = {
		{ "a peak of 0 dBFS", 0.0, false, 1, RED, nullptr },
		{ "a peak over full scale", 1.0, false, 1, RED, nullptr },
		{ "a peak of -0.5 dBFS", -0.5, false, 1, ORANGE, nullptr },
		{ "a peak of -1.0 dBFS", -1.0, false, 1, GREY, nullptr },
		{ "a peak of -20 dBFS", -20.0, false, 1, GREY, nullptr },
		{ "no gain", -20.0, true, 1.0, GREY, GREY },
		{ "a gain of +11.9 dB", -20.0, true, lin (11.9), GREY, GREEN },
		{ "a gain of +12.0 dB", -20.0, true, lin (12.0), GREY, GAIN_ORANGE },
		{ "a gain of +18.0 dB", -20.0, true, lin (18.0), GREY, RED },
		{ "a cut", -20.0, true, 0.5, GREY, GAIN_ORANGE },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportReport::AnalysisResults r;
		std::shared_ptr<ExportAnalysis> a = analysis (400, 1);
		a->peak_level = (float) lin (c.peak_db);
		a->true_peak_valid = false;
		a->normalised = c.normalised;
		a->normalisation_gain = (float) c.gain;
		r["item"] = a;
		ExportReport rep ("Report", r);
		PageImages const im = page_images (rep, 0);
		ASSERT_TRUE (im.peak);
		int const* const others[] = { RED, ORANGE, GREEN };
		Found const value = find_colour (im.peak, c.value_colour[0], c.value_colour[1], c.value_colour[2]);
		EXPECT_GT (value.count, 10) << "the peak's figure in its colour";
		for (int const* o : others) {
			if (o != c.value_colour && o != c.gain_colour) {
				EXPECT_EQ (find_colour (im.peak, o[0], o[1], o[2], 8).count, 0) << "nothing in " << o[0] << " " << o[1] << " " << o[2];
			}
		}
		if (c.gain_colour) {
			/* the gain is the last line: below the peak's figure */
			/* (a small figure: few of its pixels are of the full colour) */
			Found const gain = find_colour (im.peak, c.gain_colour[0], c.gain_colour[1], c.gain_colour[2]);
			EXPECT_GT (gain.count, 3) << "the gain's figure in its colour";
			EXPECT_GT (gain.last_row, im.peak->get_height () / 2);
		}
	}
}

/* The loudness figures: "Not Available" alone without a loudness; when too
 * short to integrate, the maxima's line only when both are measured. */
TEST_F (ExportReportTest, LoudnessFiguresWhenMeasuredTooShortOrMissing)
{
	struct Case {
		char const* what;
		bool valid;
		float integrated, range, short_term, momentary;
		bool lines_below_middle; /* figures in the lower part of the image */
	};
	Case const cases[] = {
		{ "measured", true, -20.f, 3.f, -18.f, -16.f, true },
		{ "too short, maxima measured", true, -200.f, 0.f, -18.f, -16.f, true },
		{ "too short, no short-term maximum", true, -200.f, 0.f, -200.f, -16.f, false },
		{ "not measured", false, -20.f, 3.f, -18.f, -16.f, false },
	};
	int const GREY[3] = { 179, 179, 179 };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportReport::AnalysisResults r;
		std::shared_ptr<ExportAnalysis> a = analysis (400, 1);
		a->loudness_valid = c.valid;
		a->integrated_loudness = c.integrated;
		a->loudness_range_lu = c.range;
		a->max_short_term = c.short_term;
		a->max_momentary = c.momentary;
		r["item"] = a;
		ExportReport rep ("Report", r);
		PageImages const im = page_images (rep, 0);
		ASSERT_TRUE (im.loudness);
		Found const grey = find_colour (im.loudness, GREY[0], GREY[1], GREY[2]);
		ASSERT_GT (grey.count, 10);
		int const h = im.loudness->get_height ();
		EXPECT_EQ (grey.last_row > h * 3 / 4, c.lines_below_middle) << "last lit row " << grey.last_row << " of " << h;
		if (!c.valid) {
			/* one paragraph in the middle */
			EXPECT_GT (grey.first_row, h / 5);
			EXPECT_NEAR ((grey.first_row + grey.last_row) / 2.0, h / 2.0, h / 8.0);
		}
	}
}

/* The conformity table: the ten reported built-in presets judged by an
 * integrated loudness of -14 LUFS (three too loud, one too quiet, six
 * conforming), laid out in as many columns as fit, at most five; no table
 * at -180 LUFS or below, or without a true peak. */
TEST_F (ExportReportTest, ConformityTableJudgesTheReportedPresets)
{
	struct Case {
		char const* what;
		size_t columns;
		float integrated;
		bool true_peak;
		bool table;
		int table_columns; /* expected, or 0 for "as many as fit" */
	};
	Case const cases[] = {
		{ "wide", 1000, -14.f, true, true, 5 },
		{ "narrow", 300, -14.f, true, true, 0 },
		{ "at -180 LUFS", 1000, -180.f, true, false, 0 },
		{ "without a true peak", 1000, -14.f, false, false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportReport::AnalysisResults r;
		std::shared_ptr<ExportAnalysis> a = analysis (c.columns, 1);
		a->integrated_loudness = c.integrated;
		a->peak_level = std::pow (10.f, -3.f / 20.f);
		a->true_peak_level = std::pow (10.f, -2.5f / 20.f);
		a->true_peak_valid = c.true_peak;
		r["item"] = a;
		ExportReport rep ("Report", r);
		PageImages const im = page_images (rep, 0);
		ASSERT_TRUE (im.peak) << "the page is laid out";
		if (!c.table) {
			EXPECT_FALSE (im.conformity);
			continue;
		}
		ASSERT_TRUE (im.conformity);
		int const margin = im.conformity->get_width () - (int) c.columns;
		ASSERT_GT (margin, 0);
		unsigned char const* d = im.conformity->get_data ();
		EXPECT_EQ (d[3], 0) << "the margin is transparent";

		std::vector<std::pair<int, int>> const loud = marks_of (im.conformity, margin, 255, 0, 0);
		std::vector<std::pair<int, int>> const quiet = marks_of (im.conformity, margin, 153, 179, 0);
		std::vector<std::pair<int, int>> const fine = marks_of (im.conformity, margin, 26, 255, 26);
		EXPECT_EQ (loud.size (), 3u) << "EBU R128, AES Streaming and Apple Music are too loud";
		EXPECT_EQ (quiet.size (), 1u) << "Soundcloud wants it louder";
		EXPECT_EQ (fine.size (), 6u);

		/* the table's columns and rows: the marks' centres, grouped where
		 * they lie close together */
		std::vector<int> xs, ys;
		for (auto const* set : { &loud, &quiet, &fine }) {
			for (auto const& m : *set) {
				xs.push_back (m.first);
				ys.push_back (m.second);
			}
		}
		auto groups = [] (std::vector<int> v, int gap) {
			std::sort (v.begin (), v.end ());
			int n = v.empty () ? 0 : 1;
			for (size_t i = 1; i < v.size (); ++i) {
				n += v[i] - v[i - 1] > gap;
			}
			return n;
		};
		int const k = groups (xs, 12);
		EXPECT_LE (k, 5);
		if (c.table_columns) {
			EXPECT_EQ (k, c.table_columns);
		}
		EXPECT_EQ (groups (ys, 5), (10 + k - 1) / k) << k << " columns";
	}
}
