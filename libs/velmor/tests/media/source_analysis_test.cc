#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/transient_detector.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/cleanup_report.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/source_analysis.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

const int rate = 48000;
/* "within a few ms" */
const samplecnt_t tol = 3 * rate / 1000;

/* Clicks (short decaying bursts) every quarter second over a quiet noise floor. */
std::vector<float>
click_train (samplecnt_t len, std::vector<samplepos_t>& clicks, float floor_level = 0.001f)
{
	std::vector<float> data ((size_t) len, 0.f);
	uint32_t seed = 7;
	for (float& v : data) {
		seed = seed * 1664525u + 1013904223u;
		v = floor_level * ((float) (seed >> 8) / (float) (1 << 24) - 0.5f);
	}
	clicks.clear ();
	for (samplepos_t p = rate / 4 + 123; p + 500 < len; p += rate / 4) {
		clicks.push_back (p);
		for (int i = 0; i < 200; ++i) {
			data[p + i] += 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	return data;
}

/* Clicks every quarter second, each quieter than the one before, over a
 * quiet noise floor: how many of them count as onsets depends on the
 * sensitivity. */
std::vector<float>
fading_clicks (samplecnt_t len)
{
	std::vector<float> data ((size_t) len, 0.f);
	uint32_t seed = 11;
	for (float& v : data) {
		seed = seed * 1664525u + 1013904223u;
		v = 0.002f * ((float) (seed >> 8) / (float) (1 << 24) - 0.5f);
	}
	float level = 0.9f;
	for (samplepos_t p = rate / 4 + 123; p + 500 < len; p += rate / 4) {
		for (int i = 0; i < 200; ++i) {
			data[p + i] += level * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
		level *= 0.7f;
	}
	return data;
}

bool
exists (std::string const& path)
{
	return ::access (path.c_str (), F_OK) == 0;
}

class SourceAnalysisTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		_device = "Loopback";
		MediaEngineTest::SetUp ();
		Config->set_auto_analyse_audio (false);
		Config->set_transient_sensitivity (40.f);
		new_session ("analysis");
	}

	void TearDown () override
	{
		MediaEngineTest::TearDown ();
		if (Config) {
			Config->set_auto_analyse_audio (false);
			Config->set_transient_sensitivity (40.f);
		}
	}

	/* imports a mono file of `data`; its one source */
	std::shared_ptr<AudioSource> import (std::vector<float> const& data, std::string const& name)
	{
		const std::string path = _dir + "/" + name + ".wav";
		EXPECT_TRUE (MediaTest::write_sound_file (path, { data }, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		EXPECT_EQ (st.sources.size (), 1u) << st.error;
		return st.sources.empty () ? std::shared_ptr<AudioSource> () : std::dynamic_pointer_cast<AudioSource> (st.sources.front ());
	}

	/* a region over [start, start + len) of the source */
	std::shared_ptr<AudioRegion> region_of (std::shared_ptr<Source> const& src, samplepos_t start, samplecnt_t len)
	{
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (len));
		plist.add (Properties::name, std::string ("part"));
		return std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (src, plist, true));
	}

	SourceAnalysis& analysis () { return _session->media ().source_analysis (); }

	/* the analysis has finished `n` sources and has nothing left to do */
	::testing::AssertionResult analysed (uint64_t n)
	{
		if (!MediaTest::wait_for ([&] { return analysis ().finished () >= n && analysis ().idle (); }, 20000)) {
			return ::testing::AssertionFailure () << "the analysis finished " << analysis ().finished () << " of " << n;
		}
		if (analysis ().finished () != n) {
			return ::testing::AssertionFailure () << "the analysis finished " << analysis ().finished () << ", not " << n;
		}
		return ::testing::AssertionSuccess ();
	}

	/* a take that ended (or was put back) with the option on: analysed once
	 * in the background, its region's transients at the clicks without a
	 * detector run of its own; off: nothing analysed, no transients */
	void expect_take_analysed_only_when (bool on, AudioRegion& take, std::vector<samplepos_t> const& clicks)
	{
		if (on) {
			ASSERT_TRUE (analysed (1));
		} else {
			std::this_thread::sleep_for (std::chrono::milliseconds (300));
			EXPECT_EQ (analysis ().finished (), 0u);
		}
		const uint64_t runs = TransientDetector::detections ();
		if (on) {
			ASSERT_NO_FATAL_FAILURE (expect_clicks (take.get_transients (), clicks, take.start_sample (), take.length_samples ()));
		} else {
			EXPECT_TRUE (take.get_transients ().empty ());
			EXPECT_FALSE (take.valid_analysed_transients ());
		}
		EXPECT_EQ (TransientDetector::detections (), runs);
	}

	/* saves the session, closes it and opens it again */
	void reopen ()
	{
		ASSERT_EQ (_session->save_state (""), 0);
		_session.reset ();
		new_session (_session_name);
	}

	/* the source's region transients, checked against the clicks inside [start, start + len) */
	void expect_clicks (std::vector<samplepos_t> const& found, std::vector<samplepos_t> const& clicks, samplepos_t start, samplecnt_t len)
	{
		std::vector<samplepos_t> inside;
		for (samplepos_t c : clicks) {
			if (c >= start && c < start + len) {
				inside.push_back (c);
			}
		}
		ASSERT_EQ (found.size (), inside.size ()) << ::testing::PrintToString (found) << " " << ::testing::PrintToString (inside);
		for (size_t i = 0; i < inside.size (); ++i) {
			EXPECT_NEAR ((double) found[i], (double) inside[i], (double) tol) << "click " << i;
		}
	}
};

} // namespace

/* With the option on, an imported file of clicks is analysed in the
 * background: a region of it has its transients at the clicks inside it at
 * once, without a detector run of its own, and the result lies in the
 * session's analysis folder. With it off nothing is analysed. */
TEST_F (SourceAnalysisTest, ImportedAudioIsAnalysedOnlyWhenAsked)
{
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (3 * rate, clicks);
	for (bool on : { true, false }) {
		SCOPED_TRACE (on ? "on" : "off");
		Config->set_auto_analyse_audio (on);
		std::shared_ptr<AudioSource> src = import (data, on ? "clicks-on" : "clicks-off");
		ASSERT_TRUE (src);
		if (on) {
			ASSERT_TRUE (analysed (1));
		} else {
			std::this_thread::sleep_for (std::chrono::milliseconds (300));
			EXPECT_EQ (analysis ().finished (), 1u) << "nothing more was analysed";
		}
		const uint64_t runs = TransientDetector::detections ();
		std::shared_ptr<AudioRegion> whole = region_of (src, 0, src->length_samples ());
		std::shared_ptr<AudioRegion> second = region_of (src, rate, rate);
		if (on) {
			ASSERT_NO_FATAL_FAILURE (expect_clicks (whole->get_transients (), clicks, 0, src->length_samples ()));
			ASSERT_NO_FATAL_FAILURE (expect_clicks (second->get_transients (), clicks, rate, rate));
			/* what splitting at and tabbing to transients take: timeline positions */
			std::shared_ptr<AudioRegion> placed = region_of (src, rate, rate);
			placed->set_position (timepos_t (5 * rate));
			std::vector<samplepos_t> at;
			for (samplepos_t t : TransientDetector::region_transients (placed, rate)) {
				at.push_back (t - 5 * rate + rate);
			}
			ASSERT_NO_FATAL_FAILURE (expect_clicks (at, clicks, rate, rate));
			EXPECT_TRUE (whole->valid_analysed_transients ());
			EXPECT_TRUE (exists (src->analysis_file ())) << src->analysis_file ();
			EXPECT_EQ (src->analysis_file ().find (_session->session_directory ().analysis_path () + "/"), 0u);
		} else {
			EXPECT_TRUE (whole->get_transients ().empty ());
			EXPECT_FALSE (whole->valid_analysed_transients ());
			EXPECT_FALSE (exists (src->analysis_file ()));
		}
		EXPECT_EQ (TransientDetector::detections (), runs) << "the regions ran no detector";
	}
}

/* A capture that ends is analysed as an import is: the take's region has
 * its transients at the clicks it recorded; nothing with the option off. */
TEST_F (SourceAnalysisTest, AFinishedCaptureIsAnalysedOnlyWhenAsked)
{
	/* over silence: where the player's material begins is no onset */
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (2 * rate, clicks, 0.f);
	for (bool on : { true, false }) {
		SCOPED_TRACE (on ? "on" : "off");
		Config->set_auto_analyse_audio (false);
		_session.reset ();
		new_session (on ? "capture-on" : "capture-off");
		std::shared_ptr<AudioSource> played = import (data, on ? "player-on" : "player-off");
		ASSERT_TRUE (played);
		std::shared_ptr<AudioTrack> player = _session->new_audio_track (1, 2, 0, 1, "player", PresentationInfo::max_order).front ();
		player->main_outs ()->panner_shell ()->set_bypassed (true);
		std::shared_ptr<AudioRegion> pr = region_of (played, 0, played->length_samples ());
		pr->set_fade_in_active (false);
		pr->set_fade_out_active (false);
		player->playlist ()->add_region (pr, timepos_t (1000));
		std::shared_ptr<AudioTrack> taker = _session->new_audio_track (1, 2, 0, 1, "taker", PresentationInfo::max_order).front ();
		taker->input ()->disconnect (this);
		taker->input ()->connect (taker->input ()->audio (0), "system:capture_1", this);
		taker->output ()->disconnect (this);
		taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (taker->record_enabled ());

		/* the player's own file came before the option was set */
		Config->set_auto_analyse_audio (on);
		_session->maybe_enable_record ();
		run_cycles (10);
		_session->request_roll ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > 2 * rate + 8000; }, 20000));
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		ASSERT_TRUE (taker->disk_writer ()->wait_until_finished (10000));
		ASSERT_EQ (taker->playlist ()->n_regions (), 1u);
		std::shared_ptr<AudioRegion> take = std::dynamic_pointer_cast<AudioRegion> (taker->playlist ()->region_list ().front ());
		ASSERT_TRUE (take);

		/* where the clicks came in: the first loud sample after a quiet stretch */
		std::vector<float> got ((size_t) take->length_samples ());
		ASSERT_EQ (take->audio_source (0)->read (got.data (), take->start_sample (), take->length_samples ()), take->length_samples ());
		std::vector<samplepos_t> heard;
		samplepos_t last_loud = -rate;
		for (size_t i = 0; i < got.size (); ++i) {
			if (std::fabs (got[i]) > 0.1f) {
				if ((samplepos_t) i - last_loud > rate / 10) {
					heard.push_back (take->start_sample () + (samplepos_t) i);
				}
				last_loud = (samplepos_t) i;
			}
		}
		ASSERT_GE (heard.size (), 6u) << "the clicks were recorded";

		ASSERT_NO_FATAL_FAILURE (expect_take_analysed_only_when (on, *take, heard));
	}
}

/* A take put back after a crash (from the capture state the session left)
 * is analysed as a take that ended is: its region has its transients at the
 * clicks of its file without a detector run; nothing with the option off. */
TEST_F (SourceAnalysisTest, ATakePutBackAfterACrashIsAnalysedOnlyWhenAsked)
{
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (2 * rate, clicks);
	for (bool on : { true, false }) {
		SCOPED_TRACE (on ? "on" : "off");
		Config->set_auto_analyse_audio (false);
		_session.reset ();
		new_session (on ? "recovered-on" : "recovered-off");
		std::shared_ptr<AudioTrack> taker = _session->new_audio_track (1, 2, 0, 1, "taker", PresentationInfo::max_order).front ();
		/* the file the crashed take left in the sound folder, and the state that names it */
		const std::string file = "taker-left.wav";
		ASSERT_TRUE (MediaTest::write_sound_file (_session->session_directory ().sound_path () + "/" + file, { data }, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		XMLNode left ("Capture");
		left.set_property ("track", taker->name ());
		left.set_property ("type", std::string ("audio"));
		left.set_property ("captured", (int64_t) data.size ());
		XMLNode* t = left.add_child ("Take");
		t->set_property ("position", (int64_t) 1000);
		t->set_property ("offset", (int64_t) 0);
		XMLNode* f = left.add_child ("File");
		f->set_property ("name", file);
		f->set_property ("channel", (uint32_t) 0);

		Config->set_auto_analyse_audio (on);
		std::string report;
		ASSERT_EQ (taker->disk_writer ()->recover_capture (left, report), 1u) << report;
		ASSERT_EQ (taker->playlist ()->n_regions (), 1u);
		std::shared_ptr<AudioRegion> take = std::dynamic_pointer_cast<AudioRegion> (taker->playlist ()->region_list ().front ());
		ASSERT_TRUE (take);
		ASSERT_EQ (take->length_samples (), (samplecnt_t) data.size ());

		ASSERT_NO_FATAL_FAILURE (expect_take_analysed_only_when (on, *take, clicks));
		if (on) {
			EXPECT_TRUE (take->valid_analysed_transients ());
		}
	}
}

/* A region whose sources hold no analysis that fits analyses its own
 * material at the same "transient-sensitivity" the background analysis
 * uses: the region has the same onsets whichever of them found them, at any
 * setting. */
TEST_F (SourceAnalysisTest, ARegionsOwnAnalysisFindsWhatTheBackgroundAnalysisFinds)
{
	const std::vector<float> data = fading_clicks (4 * rate);
	const float percents[] = { 10.f, 90.f };
	std::vector<std::vector<samplepos_t>> background_at;
	uint64_t done = 0;
	for (float percent : percents) {
		SCOPED_TRACE (::testing::Message () << "at " << percent << "%");
		Config->set_transient_sensitivity (percent);
		std::shared_ptr<AudioSource> src = import (data, "fading-" + std::to_string ((int) percent));
		ASSERT_TRUE (src);
		const samplecnt_t len = src->length_samples ();

		/* not analysed yet: the region runs the detector on its material */
		uint64_t runs = TransientDetector::detections ();
		const std::vector<samplepos_t> own = TransientDetector::region_transients (region_of (src, 0, len), rate);
		EXPECT_EQ (TransientDetector::detections (), runs + 1) << "the region did not analyse its material";

		analysis ().queue (src);
		ASSERT_TRUE (analysed (++done));
		runs = TransientDetector::detections ();
		const std::vector<samplepos_t> background = TransientDetector::region_transients (region_of (src, 0, len), rate);
		EXPECT_EQ (TransientDetector::detections (), runs) << "the background analysis was not used";
		ASSERT_GE (background.size (), 2u);
		EXPECT_EQ (own, background);
		background_at.push_back (background);
	}
	/* (the material tells the settings apart: otherwise the above shows nothing) */
	EXPECT_LT (background_at[0].size (), background_at[1].size ());
}

/* The analysis is read back with the session and used as it is, without a
 * run of the detector; one that no longer fits its source (another
 * sensitivity, another length) is ignored and made again. */
TEST_F (SourceAnalysisTest, TheAnalysisIsKeptAcrossSaveAndReload)
{
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (3 * rate, clicks);
	Config->set_auto_analyse_audio (true);
	std::shared_ptr<AudioSource> src = import (data, "kept");
	ASSERT_TRUE (src);
	ASSERT_TRUE (analysed (1));
	const ZELT::ID id = src->id ();
	const samplecnt_t len = src->length_samples ();
	const std::string file = src->analysis_file ();
	src.reset ();

	ASSERT_NO_FATAL_FAILURE (reopen ());
	{
		const uint64_t runs = TransientDetector::detections ();
		std::shared_ptr<AudioSource> again = std::dynamic_pointer_cast<AudioSource> (_session->source_by_id (id));
		ASSERT_TRUE (again);
		std::shared_ptr<AudioRegion> r = region_of (again, 0, len);
		ASSERT_NO_FATAL_FAILURE (expect_clicks (r->get_transients (), clicks, 0, len));
		std::this_thread::sleep_for (std::chrono::milliseconds (300));
		EXPECT_EQ (analysis ().finished (), 0u) << "nothing was analysed again";
		EXPECT_EQ (TransientDetector::detections (), runs);
	}

	/* another sensitivity: made again at the new one */
	Config->set_transient_sensitivity (70.f);
	ASSERT_NO_FATAL_FAILURE (reopen ());
	ASSERT_TRUE (analysed (1));
	std::vector<samplepos_t> at_70;
	{
		std::shared_ptr<AudioSource> again = std::dynamic_pointer_cast<AudioSource> (_session->source_by_id (id));
		ASSERT_TRUE (again);
		std::vector<samplepos_t> found;
		EXPECT_TRUE (again->analysed_transients (70.f, found));
		EXPECT_FALSE (again->analysed_transients (40.f, found));
		AudioSource::Onsets o;
		ASSERT_TRUE (SourceAnalysis::read_file (file, _session->session_directory ().analysis_path (), o));
		EXPECT_NEAR (o.sensitivity, 70.f, 0.01f);
		EXPECT_EQ (o.positions, found);
		at_70 = found;
		EXPECT_GE (at_70.size (), clicks.size ());
	}

	/* a file that speaks of another length (the audio was changed outside
	 * the session): ignored, and made again */
	{
		AudioSource::Onsets o;
		ASSERT_TRUE (SourceAnalysis::read_file (file, _session->session_directory ().analysis_path (), o));
		o.length = len + 1000;
		o.positions = { 5 };
		ASSERT_TRUE (SourceAnalysis::write_file (file, _session->session_directory ().analysis_path (), o));
	}
	ASSERT_NO_FATAL_FAILURE (reopen ());
	{
		std::shared_ptr<AudioSource> again = std::dynamic_pointer_cast<AudioSource> (_session->source_by_id (id));
		ASSERT_TRUE (again);
		ASSERT_TRUE (analysed (1));
		std::shared_ptr<AudioRegion> r = region_of (again, 0, len);
		EXPECT_EQ (r->get_transients (), at_70);
		AudioSource::Onsets o;
		ASSERT_TRUE (SourceAnalysis::read_file (file, _session->session_directory ().analysis_path (), o));
		EXPECT_EQ (o.length, len);
	}
}

/* A source that leaves the session takes its analysis file with it. */
TEST_F (SourceAnalysisTest, TheAnalysisGoesWithItsSource)
{
	std::vector<samplepos_t> clicks;
	Config->set_auto_analyse_audio (true);
	std::shared_ptr<AudioSource> src = import (click_train (rate, clicks), "gone");
	ASSERT_TRUE (src);
	ASSERT_TRUE (analysed (1));
	const std::string file = src->analysis_file ();
	ASSERT_TRUE (exists (file));
	src.reset ();
	CleanupReport rep;
	ASSERT_EQ (_session->cleanup_sources (rep), 0);
	EXPECT_FALSE (exists (file)) << "an unused source's analysis is dropped with it";
}

/* An analysis file from someone else is read only when it is a modest
 * regular file inside the session's analysis folder and holds a consistent
 * result; anything else is ignored, never taken as positions or a length. */
TEST_F (SourceAnalysisTest, AStrangersAnalysisFileIsNotTrusted)
{
	const std::string folder = _session->session_directory ().analysis_path ();
	ASSERT_EQ (::access (folder.c_str (), F_OK), 0);
	const std::string path = folder + "/1234.onsets";
	const std::string outside = _dir + "/outside.onsets";
	const std::string good = "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 3\n10\n200\n999\n";
	const struct {
		const char* what;
		std::string text;
		bool link_outside;
		off_t size;
		bool accepted;
	} cases[] = {
		{ "a consistent result", good, false, 0, true },
		{ "none found", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 0\n", false, 0, true },
		{ "a link out of the session", good, true, 0, false },
		{ "another format", "velmor-onsets 2\nlength 1000\nsensitivity 40.000\ncount 1\n10\n", false, 0, false },
		{ "a position past the end", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 2\n10\n1000\n", false, 0, false },
		{ "a negative position", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 2\n-5\n10\n", false, 0, false },
		{ "out of order", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 2\n300\n200\n", false, 0, false },
		{ "fewer than counted", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 4\n10\n20\n", false, 0, false },
		{ "more than counted", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 1\n10\n20\n", false, 0, false },
		{ "a huge count", "velmor-onsets 1\nlength 99999999999\nsensitivity 40.000\ncount 99999999999\n10\n", false, 0, false },
		{ "a count beyond the length", "velmor-onsets 1\nlength 2\nsensitivity 40.000\ncount 3\n0\n1\n", false, 0, false },
		{ "a negative length", "velmor-onsets 1\nlength -1000\nsensitivity 40.000\ncount 1\n10\n", false, 0, false },
		{ "a sensitivity that is no number", "velmor-onsets 1\nlength 1000\nsensitivity nan\ncount 1\n10\n", false, 0, false },
		{ "text in the positions", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 1\n1e3\n", false, 0, false },
		{ "a number too big to be one", "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 1\n99999999999999999999\n", false, 0, false },
		{ "a file too large", good, false, SourceAnalysis::max_file_bytes + 1, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		::unlink (path.c_str ());
		const std::string target = c.link_outside ? outside : path;
		{
			std::ofstream out (target.c_str (), std::ios::binary | std::ios::trunc);
			out << c.text;
		}
		if (c.size) {
			ASSERT_EQ (::truncate (target.c_str (), c.size), 0);
		}
		if (c.link_outside) {
			ASSERT_EQ (::symlink (outside.c_str (), path.c_str ()), 0);
		}
		AudioSource::Onsets o;
		o.length = 77;
		const bool ok = SourceAnalysis::read_file (path, folder, o);
		EXPECT_EQ (ok, c.accepted);
		if (!ok) {
			EXPECT_EQ (o.length, 77) << "nothing of it was taken";
		} else if (c.text == good) {
			EXPECT_EQ (o.length, 1000);
			EXPECT_EQ (o.positions, (std::vector<samplepos_t> { 10, 200, 999 }));
		}
	}
	::unlink (path.c_str ());

	/* a source of the session whose file is bad has no analysis */
	std::vector<samplepos_t> clicks;
	std::shared_ptr<AudioSource> src = import (click_train (rate, clicks), "bad");
	ASSERT_TRUE (src);
	{
		std::ofstream out (src->analysis_file ().c_str (), std::ios::binary | std::ios::trunc);
		out << "velmor-onsets 1\nlength " << src->length_samples () << "\nsensitivity 40.000\ncount 2\n" << src->length_samples () + 5 << "\n" << src->length_samples () + 9 << "\n";
	}
	std::vector<samplepos_t> found;
	EXPECT_FALSE (src->analysed_transients (40.f, found));
	EXPECT_FALSE (region_of (src, 0, src->length_samples ())->adopt_source_transients ());
}

/* A session from someone else may leave links in its analysis folder, or
 * make the folder itself a link to elsewhere: the analysis is neither
 * written through them nor read from where they lead. */
TEST_F (SourceAnalysisTest, NothingIsWrittenOrReadThroughALinkOutOfTheAnalysisFolder)
{
	const std::string folder = _session->session_directory ().analysis_path ();
	ASSERT_EQ (::access (folder.c_str (), F_OK), 0);
	const std::string elsewhere = _dir + "/elsewhere";
	ASSERT_EQ (::mkdir (elsewhere.c_str (), 0755), 0);
	const std::string kept = elsewhere + "/kept";
	{
		std::ofstream out (kept.c_str ());
		out << "the user's file\n";
	}
	auto text_of = [] (std::string const& f) {
		std::ifstream in (f.c_str ());
		std::stringstream t;
		t << in.rdbuf ();
		return t.str ();
	};
	AudioSource::Onsets o;
	o.length = 1000;
	o.sensitivity = 40.f;
	o.positions = { 10, 200 };

	/* a link where the temporary file goes, and one in the file's own name */
	const std::string path = folder + "/55.onsets";
	ASSERT_EQ (::symlink (kept.c_str (), (path + ".tmp").c_str ()), 0);
	EXPECT_TRUE (SourceAnalysis::write_file (path, folder, o));
	const std::string named = folder + "/56.onsets";
	ASSERT_EQ (::symlink (kept.c_str (), named.c_str ()), 0);
	EXPECT_TRUE (SourceAnalysis::write_file (named, folder, o));
	EXPECT_EQ (text_of (kept), "the user's file\n") << "written through a link";
	for (std::string const& f : { path, named }) {
		SCOPED_TRACE (f);
		struct stat st;
		ASSERT_EQ (::lstat (f.c_str (), &st), 0);
		EXPECT_TRUE (S_ISREG (st.st_mode)) << "the analysis is a file of the folder's own";
		AudioSource::Onsets back;
		EXPECT_TRUE (SourceAnalysis::read_file (f, folder, back));
		EXPECT_EQ (back.positions, o.positions);
	}

	/* names that lead out of the folder */
	EXPECT_FALSE (SourceAnalysis::write_file (folder + "/../57.onsets", folder, o));
	EXPECT_FALSE (SourceAnalysis::write_file (elsewhere + "/58.onsets", folder, o));
	EXPECT_FALSE (exists (_session->session_directory ().root_path () + "/57.onsets"));
	EXPECT_FALSE (exists (elsewhere + "/58.onsets"));

	/* the folder itself a link to elsewhere */
	ASSERT_EQ (::rename (folder.c_str (), (folder + ".own").c_str ()), 0);
	ASSERT_EQ (::symlink (elsewhere.c_str (), folder.c_str ()), 0);
	{
		std::ofstream out ((elsewhere + "/59.onsets").c_str ());
		out << "velmor-onsets 1\nlength 1000\nsensitivity 40.000\ncount 1\n10\n";
	}
	AudioSource::Onsets back;
	back.length = 77;
	EXPECT_FALSE (SourceAnalysis::read_file (folder + "/59.onsets", folder, back));
	EXPECT_EQ (back.length, 77);
	EXPECT_FALSE (SourceAnalysis::write_file (folder + "/60.onsets", folder, o));
	EXPECT_FALSE (exists (elsewhere + "/60.onsets"));

	/* and a source analysed in the background keeps its result in memory only */
	Config->set_auto_analyse_audio (true);
	std::vector<samplepos_t> clicks;
	std::shared_ptr<AudioSource> src = import (click_train (rate, clicks), "linked");
	ASSERT_TRUE (src);
	ASSERT_TRUE (analysed (1));
	EXPECT_FALSE (exists (elsewhere + "/" + src->id ().to_s () + ".onsets"));
	std::vector<samplepos_t> found;
	EXPECT_TRUE (src->analysed_transients (40.f, found));
	ASSERT_NO_FATAL_FAILURE (expect_clicks (found, clicks, 0, src->length_samples ()));
}

namespace {

/* A source that takes its time over each block it reads, and counts them. */
class SlowSource : public AudioSource
{
public:
	SlowSource (Session& s, samplecnt_t len, std::shared_ptr<std::atomic<int>> reads)
		: AudioSource (s, "slow")
		, _reads (reads)
	{
		update_length (len);
	}
	float sample_rate () const override { return (float) rate; }

protected:
	samplecnt_t read_unlocked (Sample* dst, samplepos_t, samplecnt_t cnt) const override
	{
		++*_reads;
		std::this_thread::sleep_for (std::chrono::milliseconds (40));
		std::fill (dst, dst + cnt, 0.f);
		return cnt;
	}
	samplecnt_t write_unlocked (Sample const*, samplecnt_t) override { return 0; }

private:
	std::shared_ptr<std::atomic<int>> _reads;
};

} // namespace

/* A session closed while a source is being analysed closes at once: the
 * analysis gives up within the block it is reading, writes nothing and reads
 * no more; the sources queued behind it are never read. */
TEST_F (SourceAnalysisTest, ASessionClosedDuringTheAnalysisStopsIt)
{
	Config->set_auto_analyse_audio (true);
	auto reads = std::make_shared<std::atomic<int>> (0);
	auto behind = std::make_shared<std::atomic<int>> (0);
	/* a hundred blocks: four seconds of reading */
	const samplecnt_t len = 100 * SourceAnalysis::block;
	std::shared_ptr<AudioSource> slow (new SlowSource (*_session, len, reads));
	std::shared_ptr<AudioSource> next (new SlowSource (*_session, len, behind));
	_session->add_source (slow);
	_session->add_source (next);
	const std::string file = slow->analysis_file ();
	_session->media ().analyse_new_source (slow);
	_session->media ().analyse_new_source (next);
	slow.reset ();
	next.reset ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return reads->load () >= 3; }, 5000));

	/* (a close that waited for the analysis would see all hundred blocks read) */
	const int at_close = reads->load ();
	_session.reset ();
	EXPECT_LE (reads->load (), at_close + 1) << "at most the block under way was finished";
	std::this_thread::sleep_for (std::chrono::milliseconds (200));
	EXPECT_LE (reads->load (), at_close + 1);
	EXPECT_EQ (behind->load (), 0);
	EXPECT_FALSE (exists (file));
}

/* A source whose audio cannot be read is passed over with a warning, and the
 * next one is analysed all the same. */
TEST_F (SourceAnalysisTest, AnUnreadableSourceIsSkipped)
{
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (rate, clicks);
	const std::string path = _dir + "/short.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (path, { data }, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	std::shared_ptr<AudioSource> broken = std::dynamic_pointer_cast<AudioSource> (
	        SourceFactory::createExternal (DataType::AUDIO, *_session, path, 0, Source::Flag (0), true, false));
	ASSERT_TRUE (broken);
	_session->add_source (broken);
	/* the file loses its audio behind the source's back */
	ASSERT_EQ (::truncate (path.c_str (), 100), 0);

	Config->set_auto_analyse_audio (true);
	_session->media ().analyse_new_source (broken);
	std::shared_ptr<AudioSource> fine = import (data, "fine");
	ASSERT_TRUE (fine);
	ASSERT_TRUE (analysed (1));
	std::vector<samplepos_t> found;
	EXPECT_FALSE (broken->analysed_transients (40.f, found));
	EXPECT_FALSE (exists (broken->analysis_file ()));
	EXPECT_TRUE (fine->analysed_transients (40.f, found));
	EXPECT_EQ (found.size (), clicks.size ());
}

/* What the background analysis holds stays bounded: a source longer than
 * its limit is left to the analysis of its regions when one is asked for,
 * with a word in the log, and the next source is analysed as ever. */
TEST_F (SourceAnalysisTest, ASourceLongerThanTheLimitIsLeftAlone)
{
	std::vector<samplepos_t> clicks;
	const std::vector<float> data = click_train (rate, clicks);
	std::vector<samplepos_t> long_clicks;
	const std::vector<float> long_data = click_train (3 * rate, long_clicks);
	analysis ().set_longest ((int64_t) data.size ());
	Config->set_auto_analyse_audio (true);
	std::shared_ptr<AudioSource> too_long = import (long_data, "long");
	std::shared_ptr<AudioSource> fine = import (data, "fine");
	ASSERT_TRUE (too_long && fine);
	ASSERT_TRUE (analysed (1));
	std::vector<samplepos_t> found;
	EXPECT_FALSE (too_long->analysed_transients (40.f, found));
	EXPECT_FALSE (exists (too_long->analysis_file ()));
	EXPECT_TRUE (fine->analysed_transients (40.f, found));
	EXPECT_EQ (found.size (), clicks.size ());
}
