/* The immersive export of the surround master: one broadcast-wave file whose
 * first channels are the 7.1.4 bed as it reaches the master and whose others
 * are the switched-in sends' channels as objects, with "chna" and "axml"
 * chunks that list them and say where each object is. */

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

#include "zelt/file_utils.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/export/simple_export.h"
#include "velmor/export/surround_master_export.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/session/location.h"
#include "velmor/session/session_directory.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

/* the chunks of a RIFF (or RF64) wave file by id */
std::map<std::string, std::string>
wave_chunks (std::string const& path)
{
	std::map<std::string, std::string> out;
	std::ifstream f (path, std::ios::binary);
	std::string b ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
	if (b.size () < 12 || (b.compare (0, 4, "RIFF") && b.compare (0, 4, "RF64")) || b.compare (8, 4, "WAVE")) {
		return out;
	}
	size_t at = 12;
	while (at + 8 <= b.size ()) {
		const std::string id = b.substr (at, 4);
		uint32_t len = 0;
		std::memcpy (&len, b.data () + at + 4, 4);
		if (at + 8 + len > b.size ()) {
			break;
		}
		out[id] = b.substr (at + 8, len);
		at += 8 + len + (len & 1);
	}
	return out;
}

struct ChnaEntry {
	uint16_t track;
	std::string uid;
	std::string track_ref;
	std::string pack_ref;
};

std::vector<ChnaEntry>
chna_entries (std::string const& c, uint16_t& tracks)
{
	std::vector<ChnaEntry> out;
	tracks = 0;
	if (c.size () < 4) {
		return out;
	}
	uint16_t n = 0;
	std::memcpy (&tracks, c.data (), 2);
	std::memcpy (&n, c.data () + 2, 2);
	for (uint16_t i = 0; i < n && 4 + (i + 1) * 40u <= c.size (); ++i) {
		char const* e = c.data () + 4 + i * 40;
		ChnaEntry x;
		std::memcpy (&x.track, e, 2);
		x.uid.assign (e + 2, 12);
		x.track_ref.assign (e + 14, 14);
		x.pack_ref.assign (e + 28, 11);
		out.push_back (x);
	}
	return out;
}

size_t
count_of (std::string const& text, std::string const& what)
{
	size_t n = 0;
	for (size_t at = text.find (what); at != std::string::npos; at = text.find (what, at + 1)) {
		++n;
	}
	return n;
}

/* the positions (X, Y, Z) of the audioBlockFormats of the channel format of this name */
std::vector<std::array<double, 3>>
object_blocks (std::string const& axml, std::string const& name)
{
	std::vector<std::array<double, 3>> out;
	const std::string head = "audioChannelFormatName=\"" + name + "\" typeLabel=\"0003\"";
	const size_t at = axml.find (head);
	if (at == std::string::npos) {
		return out;
	}
	const std::string body = axml.substr (at, axml.find ("</audioChannelFormat>", at) - at);
	std::regex block ("<position coordinate=\"X\">([-0-9.]+)</position>\\s*<position coordinate=\"Y\">([-0-9.]+)</position>\\s*<position coordinate=\"Z\">([-0-9.]+)</position>");
	for (std::sregex_iterator i (body.begin (), body.end (), block), e; i != e; ++i) {
		out.push_back ({ std::stod ((*i)[1]), std::stod ((*i)[2]), std::stod ((*i)[3]) });
	}
	return out;
}

} // namespace

/* A session with a surround master, a stereo track sent to it as two objects
 * and a mono signal routed straight to the master's centre speaker. */
class SurroundExportTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		/* the renderer from the build tree, and nothing from the system's folders */
		char const* was = getenv ("LV2_PATH");
		_lv2_path = was ? was : "";
		setenv ("LV2_PATH", PRAXEL_LV2_DIR, 1);
		LV2World::reload ();
		new_session ("immersive");
		_session->config.set_use_surround_master (true);
		ASSERT_TRUE (_session->surround_master ());
	}

	void TearDown () override
	{
		MediaEngineTest::TearDown ();
		setenv ("LV2_PATH", _lv2_path.c_str (), 1);
		LV2World::reload ();
	}

	/* the objects' track: left and right each a signal of its own */
	std::shared_ptr<AudioTrack> objects_track (samplecnt_t n)
	{
		_left = MediaTest::test_signal (n, 48000, 3, 0.4f);
		_right = MediaTest::test_signal (n, 48000, 8, 0.3f);
		std::shared_ptr<AudioTrack> t = track_playing ({ _left, _right }, "Objects");
		std::shared_ptr<SurroundSend> s = t->surround_send ();
		EXPECT_TRUE (s);
		if (s) {
			s->activate ();
			s->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
			place (s->pannable (0), 0, 0, 0);
			place (s->pannable (1), 1, 1, 1);
		}
		return t;
	}

	/* the bed's track: its left channel to the master's centre input, nothing sent */
	std::shared_ptr<AudioTrack> bed_track (samplecnt_t n)
	{
		_centre = MediaTest::test_signal (n, 48000, 5, 0.25f);
		std::shared_ptr<AudioTrack> t = track_playing ({ _centre, std::vector<float> (n, 0.f) }, "Bed");
		t->output ()->disconnect (nullptr);
		EXPECT_EQ (t->output ()->audio (0)->connect (_session->surround_master ()->input ()->audio (C)->name ()), 0);
		return t;
	}

	static void place (std::shared_ptr<SurroundPannable> p, double x, double y, double z)
	{
		ASSERT_TRUE (p);
		p->pan_pos_x->set_value (x, ZELT::Controllable::NoGroup);
		p->pan_pos_y->set_value (y, ZELT::Controllable::NoGroup);
		p->pan_pos_z->set_value (z, ZELT::Controllable::NoGroup);
	}

	/* the quick export's immersive run over [start, end) into "<name>-adm.wav" */
	bool export_immersive (SimpleExport& se, samplepos_t start, samplepos_t end, std::string const& name)
	{
		se.set_session (_session.get ());
		se.set_range (start, end);
		se.set_name (name);
		ExportProfileManager::TimespanStatePtr st = se.get_manager ()->get_timespans ().front ();
		if (st->timespans->empty ()) {
			st->timespans->push_back (se.get_handler ()->element_factory ().add_timespan ());
		}
		st->timespans->front ()->set_adm_path (se.folder () + "/" + name + "-adm.wav");
		return se.run_export ();
	}

	enum { L, R, C, LFE, Lss, Rss, Lrs, Rrs, Ltf, Rtf, Ltr, Rtr };
	std::string _lv2_path;
	std::vector<float> _left, _right, _centre;
};

/* The file: fourteen channels at 48 kHz (the bed, then the two objects), the
 * bed holding only what reached the master directly and the objects their
 * channel at the send's level, sample for sample from the range's start. */
TEST_F (SurroundExportTest, TheFileHoldsTheBedAndEachObjectSampleForSample)
{
	ASSERT_TRUE (_session->zephal_export_barrier ());
	const samplecnt_t n = 48000;
	objects_track (n);
	bed_track (n);
	EXPECT_EQ (_session->surround_master ()->surround_return ()->adm_channel_count (), 14u);

	const samplepos_t start = 1000, end = 31000;
	SimpleExport se;
	ASSERT_TRUE (export_immersive (se, start, end, "mix")) << _session->get_export_status ()->error_message ();
	const std::string path = se.folder () + "/mix-adm.wav";
	EXPECT_EQ (se.exported_files (), std::list<std::string> { path });

	int rate = 0;
	std::vector<std::vector<float>> out = MediaTest::read_sound_file (path, &rate);
	EXPECT_EQ (rate, 48000);
	ASSERT_EQ (out.size (), 14u);
	ASSERT_EQ (out[0].size (), (size_t) (end - start));
	/* 24-bit samples */
	const float q = 1.f / 8388608.f;
	for (samplecnt_t i = 0; i < end - start; ++i) {
		ASSERT_NEAR (out[C][i], _centre[start + i], q) << i;
		ASSERT_NEAR (out[12][i], 0.5f * _left[start + i], q) << i;
		ASSERT_NEAR (out[13][i], 0.5f * _right[start + i], q) << i;
	}
	/* the objects are not in the bed as well */
	for (int k = 0; k < 12; ++k) {
		if (k == C) {
			continue;
		}
		float peak = 0;
		for (float v : out[k]) peak = std::max (peak, fabsf (v));
		EXPECT_EQ (peak, 0.f) << "bed channel " << k;
	}
}

/* The chunks: "chna" gives each of the fourteen tracks its pack (the bed's
 * DirectSpeakers pack for the first twelve, an Objects pack each for the two
 * others); "axml" names the 7.1.4 speakers and places the objects where their
 * pannables were, and follows an object that moves. */
TEST_F (SurroundExportTest, TheChunksListTheBedAndTheObjectsWithTheirPlaces)
{
	const samplecnt_t n = 48000;
	std::shared_ptr<AudioTrack> t = objects_track (n);
	bed_track (n);
	/* the right channel moves from the left to the right wall while it plays */
	std::shared_ptr<SurroundPannable> p = t->surround_send ()->pannable (1);
	std::shared_ptr<AutomationList> al = p->pan_pos_x->alist ();
	ASSERT_TRUE (al);
	al->add (Temporal::timepos_t (0), 0.0);
	al->add (Temporal::timepos_t (24000), 0.0);
	al->add (Temporal::timepos_t (24001), 1.0);
	al->add (Temporal::timepos_t (n), 1.0);
	p->pan_pos_x->set_automation_state (Play);

	SimpleExport se;
	ASSERT_TRUE (export_immersive (se, 0, n, "placed")) << _session->get_export_status ()->error_message ();
	std::map<std::string, std::string> chunks = wave_chunks (se.folder () + "/placed-adm.wav");
	ASSERT_TRUE (chunks.count ("chna"));
	ASSERT_TRUE (chunks.count ("axml"));
	ASSERT_TRUE (chunks.count ("data"));

	uint16_t tracks = 0;
	std::vector<ChnaEntry> e = chna_entries (chunks["chna"], tracks);
	EXPECT_EQ (tracks, 14u);
	ASSERT_EQ (e.size (), 14u);
	for (uint16_t i = 0; i < 14; ++i) {
		SCOPED_TRACE (i);
		EXPECT_EQ (e[i].track, i + 1);
		EXPECT_EQ (e[i].pack_ref.substr (0, 7), i < 12 ? "AP_0001" : "AP_0003");
		EXPECT_EQ (e[i].track_ref.substr (0, 7), i < 12 ? "AT_0001" : "AT_0003");
	}
	EXPECT_NE (e[12].pack_ref, e[13].pack_ref);

	std::string const& axml = chunks["axml"];
	EXPECT_NE (axml.find ("<audioProgramme "), std::string::npos);
	/* one bed and two objects */
	EXPECT_EQ (count_of (axml, "<audioObject "), 3u);
	EXPECT_EQ (count_of (axml, "typeDefinition=\"DirectSpeakers\">"), 12u + 1u);
	EXPECT_EQ (count_of (axml, "<audioTrackUID "), 14u);
	for (char const* label : { "M+030", "M-030", "M+000", "LFE1", "M+090", "M-090", "M+135", "M-135", "U+045", "U-045", "U+135", "U-135" }) {
		EXPECT_NE (axml.find (std::string ("<speakerLabel>") + label + "</speakerLabel>"), std::string::npos) << label;
	}
	/* the left channel stays at the front left on the floor */
	std::vector<std::array<double, 3>> b1 = object_blocks (axml, "Object 1");
	ASSERT_EQ (b1.size (), 1u) << axml;
	EXPECT_NEAR (b1[0][0], -1.0, 1e-5);
	EXPECT_NEAR (b1[0][1], 1.0, 1e-5);
	EXPECT_NEAR (b1[0][2], 0.0, 1e-5);
	/* the right one starts at the rear left at the ceiling and ends on the right */
	std::vector<std::array<double, 3>> b2 = object_blocks (axml, "Object 2");
	ASSERT_GE (b2.size (), 2u) << axml;
	EXPECT_NEAR (b2.front ()[0], -1.0, 1e-5);
	EXPECT_NEAR (b2.front ()[1], -1.0, 1e-5);
	EXPECT_NEAR (b2.front ()[2], 1.0, 1e-5);
	EXPECT_NEAR (b2.back ()[0], 1.0, 1e-5);
	EXPECT_NEAR (b2.back ()[2], 1.0, 1e-5);
}

/* What keeps the file from being written fails the export and leaves no file:
 * an export aborted while it runs, a session without a surround master. */
TEST_F (SurroundExportTest, WhatCannotBeWrittenLeavesNoFile)
{
	objects_track (48000);
	{
		/* an aborted export deletes what it had begun */
		SimpleExport se;
		ZELT::ScopedConnection c;
		int polls = 0;
		std::shared_ptr<ExportStatus> st = _session->get_export_status ();
		GUIIdle.connect_same_thread (c, [&] () {
			/* once the file is being written */
			if (!st->aborted () && st->processed_samples_current_timespan > 0) {
				++polls;
				st->abort (false);
			}
		});
		EXPECT_FALSE (export_immersive (se, 0, 48000 * 120, "aborted"));
		EXPECT_EQ (polls, 1);
		EXPECT_TRUE (st->aborted ());
		EXPECT_FALSE (ZELT::is_regular_file (se.folder () + "/aborted-adm.wav"));
		EXPECT_TRUE (se.exported_files ().empty ());
	}
	{
		_session->config.set_use_surround_master (false);
		ASSERT_FALSE (_session->surround_master ());
		SimpleExport se;
		EXPECT_FALSE (export_immersive (se, 0, 4800, "none"));
		EXPECT_FALSE (ZELT::is_regular_file (se.folder () + "/none-adm.wav"));
	}
}

/* Ranges inside one process cycle, of exactly one and just over one cycle
 * (256 samples here), and starting inside a cycle are written whole: the
 * file's length is the range's and its first and last samples are the
 * range's. */
TEST_F (SurroundExportTest, ShortRangesAreWrittenWhole)
{
	objects_track (48000);
	struct Case {
		samplepos_t start;
		samplepos_t end;
	} const cases[] = {
		{ 0, 100 }, { 0, 256 }, { 0, 257 }, { 300, 301 }, { 1000, 1513 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.start) + " to " + std::to_string (c.end));
		SimpleExport se;
		ASSERT_TRUE (export_immersive (se, c.start, c.end, "short")) << _session->get_export_status ()->error_message ();
		std::vector<std::vector<float>> out = MediaTest::read_sound_file (se.folder () + "/short-adm.wav");
		ASSERT_EQ (out.size (), 14u);
		const size_t n = (size_t) (c.end - c.start);
		ASSERT_EQ (out[12].size (), n);
		const float q = 1.f / 8388608.f;
		EXPECT_NEAR (out[12].front (), 0.5f * _left[c.start], q);
		EXPECT_NEAR (out[12].back (), 0.5f * _left[c.end - 1], q);
		EXPECT_NEAR (out[13].back (), 0.5f * _right[c.end - 1], q);
	}
}

/* The file's format takes 48 and 96 kHz: at 96 kHz the file is written at
 * that rate; at 44.1 kHz the export fails, says why and leaves no file. */
TEST_F (SurroundExportTest, TheFileIsWrittenAtTheRatesItTakes)
{
	struct Case {
		uint32_t rate;
		bool written;
	} const cases[] = { { 96000, true }, { 44100, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.rate);
		_session.reset ();
		_engine->stop ();
		_dummy->set_sample_rate (c.rate);
		ASSERT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
		new_session ("immersive-" + std::to_string (c.rate));
		_session->config.set_use_surround_master (true);
		ASSERT_TRUE (_session->surround_master ());
		ASSERT_EQ (_session->sample_rate (), c.rate);
		SimpleExport se;
		EXPECT_EQ (export_immersive (se, 0, c.rate / 10, "rated"), c.written);
		const std::string file = se.folder () + "/rated-adm.wav";
		if (c.written) {
			int rate = 0;
			std::vector<std::vector<float>> out = MediaTest::read_sound_file (file, &rate);
			EXPECT_EQ (rate, (int) c.rate);
			ASSERT_EQ (out.size (), 12u);
			EXPECT_EQ (out[0].size (), (size_t) c.rate / 10);
		} else {
			const std::string e = _session->get_export_status ()->error_message ();
			EXPECT_NE (e.find ("48 kHz or 96 kHz, not at 44100 Hz"), std::string::npos) << e;
			EXPECT_NE (e.find ("rated-adm.wav"), std::string::npos) << e;
			EXPECT_FALSE (ZELT::is_regular_file (file));
			EXPECT_TRUE (se.exported_files ().empty ());
		}
	}
}

/* Through the session's export handler: a span with the master's file and
 * the immersive file writes both from one pass, also in real time (when the
 * process thread writes the immersive file on its deadline). */
TEST_F (SurroundExportTest, ASpanWritesTheMastersFileAndTheImmersiveFileTogether)
{
	objects_track (48000);
	bed_track (48000);
	for (bool realtime : { false, true }) {
		SCOPED_TRACE (realtime ? "real time" : "freewheeling");
		const std::string tag = realtime ? "rt" : "fw";
		/* (the immersive file's folder is made as the other's is) */
		const std::string adm = _dir + "/both/immersive/" + tag + "-adm.wav";
		ExportHandler& h = _session->get_export_handler ();
		h.reset ();
		ExportTimespanPtr ts = h.element_factory ().add_timespan ();
		ts->set_range (2000, 2000 + 9600);
		ts->set_name ("both");
		ts->set_realtime (realtime);
		ts->set_adm_path (adm);
		ExportChannelConfigPtr cc = h.element_factory ().add_channel_config ();
		std::list<ExportChannelPtr> chans;
		PortExportChannel::create_from_outputs (chans, _session->master_out ());
		for (auto const& c : chans) {
			cc->register_channel (c);
		}
		ExportFormatSpecPtr fmt = h.element_factory ().add_format ();
		fmt->set_format_id (ExportFormatBase::F_WAV);
		fmt->set_sample_format (ExportFormatBase::SF_Float);
		ExportFilenamePtr fn = h.element_factory ().add_filename ();
		fn->set_folder (_dir + "/both");
		fn->set_label (tag);
		ASSERT_TRUE (h.add_export_config (ts, cc, fmt, fn));
		ASSERT_EQ (h.do_export (), 0);
		ASSERT_TRUE (h.wait_until_finished ());
		ASSERT_FALSE (_session->get_export_status ()->errors ()) << _session->get_export_status ()->error_message ();
		std::list<std::string> files = h.exported_files ();
		ASSERT_EQ (files.size (), 2u);
		EXPECT_EQ (std::count (files.begin (), files.end (), adm), 1);
		std::vector<std::vector<float>> immersive = MediaTest::read_sound_file (adm);
		ASSERT_EQ (immersive.size (), 14u);
		ASSERT_EQ (immersive[12].size (), 9600u);
		const float q = 1.f / 8388608.f;
		for (size_t i = 0; i < 9600; ++i) {
			ASSERT_NEAR (immersive[12][i], 0.5f * _left[2000 + i], q) << i;
			ASSERT_NEAR (immersive[C][i], _centre[2000 + i], q) << i;
		}
		for (auto const& f : files) {
			if (f != adm) {
				EXPECT_EQ (MediaTest::read_sound_file (f).size (), 2u) << f;
			}
		}
	}
}

/* The immersive file's path is for the run that was given it: the next run of
 * the same quick export is an ordinary one again (with no preset chosen it
 * exports nothing), and writes no second immersive file. */
TEST_F (SurroundExportTest, TheNextRunIsNoLongerImmersive)
{
	ASSERT_TRUE (_session->zephal_export_barrier ());
	const samplecnt_t n = 48000;
	objects_track (n);
	bed_track (n);
	SimpleExport se;
	ASSERT_TRUE (export_immersive (se, 1000, 11000, "first")) << _session->get_export_status ()->error_message ();
	const std::string first = se.folder () + "/first-adm.wav";
	EXPECT_EQ (se.exported_files (), std::list<std::string> { first });
	ASSERT_EQ (std::remove (first.c_str ()), 0);
	auto exists = [] (std::string const& p) { return std::ifstream (p).good (); };
	se.set_range (1000, 11000);
	se.set_name ("second");
	EXPECT_FALSE (se.run_export ()) << "an ordinary run with no preset";
	EXPECT_TRUE (se.exported_files ().empty ());
	EXPECT_FALSE (exists (first));
	EXPECT_FALSE (exists (se.folder () + "/second-adm.wav"));
	/* and a run given the path again is immersive */
	ASSERT_TRUE (export_immersive (se, 1000, 11000, "third")) << _session->get_export_status ()->error_message ();
	EXPECT_EQ (se.exported_files (), std::list<std::string> { se.folder () + "/third-adm.wav" });
}

