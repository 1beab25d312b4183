/* The video monitor and the video timeline's operations that drive it, with a
 * real engine (dummy backend), a session, the stand-in video server and a
 * python3 stand-in for the monitor program ("quivara" first on $PATH) that
 * records every command line it receives and answers queries as the monitor
 * does ("@201 key=value"). */

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "app/ui/velmor_ui.h"

#include "video/video_monitor.h"
#include "video/video_timeline.h"

#include "../common/program_fixture.h"
#include "video_suite.h"
#include "quiet_editor.h"

using namespace video_test;
using std::string;

namespace {

/* while this file exists the monitor stand-in answers nothing */
string
silent_file ()
{
	return monitor_silent_file (tmpdir);
}

std::vector<string>
commands ()
{
	return lines_of (commands_file ());
}

/* the commands without the periodic state queries */
std::vector<string>
commands_without_polls ()
{
	std::vector<string> v;
	for (auto const& c : commands ()) {
		if (c.compare (0, 4, "get ") != 0) {
			v.push_back (c);
		}
	}
	return v;
}

size_t
count_of (string const& c)
{
	size_t n = 0;
	for (auto const& l : commands ()) {
		n += l == c;
	}
	return n;
}

bool
has_command (string const& c)
{
	return count_of (c) > 0;
}

void
write_monitor (string const& bin)
{
	write_monitor_stand_in (bin, commands_file (), silent_file ());
}

/* An editor that notes what the video timeline asks of it. */
struct NotingEditor : public video_test::QuietEditor {
	void toggle_quivara_proc (int v) override { proc.push_back (v); }
	void toggle_quivara_viewoption (int what, int state) override { views.push_back (std::make_pair (what, state)); }
	void set_quivara_sensitive (bool yn) override { sensitive = yn; }

	std::vector<int> proc;
	std::vector<std::pair<int, int>> views;
	bool sensitive = false;
};

class VideoMonitorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-video-monitor", tmpdir));
		write_monitor (bin_dir_first_in_path (tmpdir));
		unsetenv ("QVREMOTE");
		ASSERT_NO_FATAL_FAILURE (start_with_video_server ("praxel-video-monitor-test"));
	}

	static void TearDownTestSuite ()
	{
		server.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	void SetUp () override
	{
		::g_unlink (commands_file ().c_str ());
		::g_unlink (silent_file ().c_str ());
	}
};

/* what a monitor announces, collected in the test's thread */
struct States {
	explicit States (VideoMonitor& m)
	{
		m.ViewStateChanged.connect_same_thread (cons, [this] (std::string s) { words.push_back (s); });
	}
	std::vector<string> take ()
	{
		std::vector<string> w;
		w.swap (words);
		return w;
	}
	std::vector<string> words;
	ZELT::ScopedConnectionList cons;
};

} // namespace

TEST_F (VideoMonitorTest, RepliesFillTheTableAndAnnounceViewStates)
{
	VideoMonitor m (nullptr, tmpdir + "/bin/quivara");
	States states (m);
	unsigned int key = 0;
	ZELT::ScopedConnection kc;
	m.RemoteKeyPressed.connect_same_thread (kc, [&key] (unsigned int k) { key = k; });

	/* without a refresh pending, a value announces only when it changed */
	m.parse_output ("@201 windowontop=1\n", 0);
	EXPECT_EQ (std::vector<string> { "quivara-window-ontop-on" }, states.take ());
	m.parse_output ("@201 windowontop=1\n", 0);
	EXPECT_TRUE (states.take ().empty ());
	EXPECT_EQ ("1", m.get_custom_setting ("window ontop"));

	/* the OSD mode without its bit 64, stored as received */
	m.parse_output ("@201 osdmode=74\n", 0);
	EXPECT_EQ (10, m.osd_mode ());
	EXPECT_EQ ((std::vector<string> { "quivara-window-osd-frame-off", "quivara-window-osd-timecode-on", "quivara-window-osd-box-on" }), states.take ());
	EXPECT_EQ ("74", m.get_custom_setting ("osd mode"));

	/* a comment is cut, the blank before it stays; two replies in one piece;
	 * a reply in two pieces */
	m.parse_output ("@201 offset=12 # frames\n@201 windowpos=1,2\n@201 fullscr", 0);
	m.parse_output ("een=1\n", 0);
	EXPECT_EQ ("12 ", m.get_custom_setting ("set offset"));
	EXPECT_EQ ("1,2", m.get_custom_setting ("window xy"));
	EXPECT_EQ ("1", m.get_custom_setting ("window zoom"));
	EXPECT_EQ (std::vector<string> { "quivara-window-fullscreen-on" }, states.take ());
	EXPECT_EQ (2 | 1 | 64 | 16 | 4, m.received_mask ());

	/* keys; other 3xx codes, unknown keys, foreign lines and comments holding
	 * the "=" are ignored */
	m.parse_output ("@310 keypress=65\n", 0);
	EXPECT_EQ (65u, key);
	key = 0;
	for (const char* l : { "@311 keypress=66\n", "@310 other=67\n", "@201 nothing=1\n", "hello\n", "@201 letterbox # =1\n", "@2\n" }) {
		m.parse_output (l, 0);
	}
	EXPECT_EQ (0u, key);
	EXPECT_TRUE (states.take ().empty ());
	EXPECT_EQ ("", m.get_custom_setting ("window letterbox"));
	EXPECT_EQ (0u, m.settings ().count ("window letterbox")) << "asking does not add an entry";

	/* the table is saved with the session and read back; only the program's
	 * own settings, as plain text, are ever replayed */
	m.set_custom_setting ("quit", "");
	m.set_custom_setting ("window size", "640x360\nquit");
	m.set_session (session);
	m.save_session ();
	XMLNode* qv = session->extra_xml ("QVSettings");
	ASSERT_NE (nullptr, qv);
	EXPECT_EQ (7u, qv->children ().size ());
	XMLNode* bad = qv->add_child ("QVSetting");
	bad->set_property ("v", string ("no key"));
	VideoMonitor other (nullptr, tmpdir + "/bin/quivara");
	other.set_session (session);
	EXPECT_EQ (7u, other.settings ().size ()) << "an entry without a key is skipped";
	EXPECT_EQ ("1,2", other.get_custom_setting ("window xy"));
	EXPECT_TRUE (VideoMonitor::replayable ("window xy", "1,2"));
	EXPECT_FALSE (VideoMonitor::replayable ("quit", ""));
	EXPECT_FALSE (VideoMonitor::replayable ("window size", "640x360\nquit"));
	session->add_extra_xml (*new XMLNode ("QVSettings"));
	m.set_session (nullptr);
	other.set_session (nullptr);
}

TEST_F (VideoMonitorTest, TheTimelineStartsDrivesAndStopsTheMonitor)
{
	NotingEditor editor;
	VideoTimeLine vtl (&editor, 0);
	ASSERT_TRUE (vtl.monitor_program_found ()) << "the stand-in passes the version check";
	vtl.set_session (session);
	ASSERT_TRUE (vtl.video_file_info ("clip.mov", true));
	EXPECT_TRUE (editor.sensitive);
	session->config.set_use_video_file_fps (true);
	session->config.set_videotimeline_pullup (false);
	vtl.set_video_offset (2000);

	/* settings saved with the session come back to the monitor */
	XMLNode* qv = new XMLNode ("QVSettings");
	for (auto const& kv : { std::make_pair ("window xy", "30,40"), std::make_pair ("quit", ""), std::make_pair ("window size", "1x1\nquit") }) {
		XMLNode* c = qv->add_child ("QVSetting");
		c->set_property ("k", string (kv.first));
		c->set_property ("v", string (kv.second));
	}
	session->add_extra_xml (*qv);
	session->set_clean ();

	vtl.open_video_monitor ();
	VideoMonitor* m = vtl.video_monitor ();
	ASSERT_NE (nullptr, m);
	ASSERT_TRUE (m->is_started ());
	EXPECT_TRUE (session->dirty ()) << "the monitor's state changed";
	/* (the stand-in can take seconds to start on a busy machine) */
	EXPECT_TRUE (wait_for ([] { return has_command ("window xy 30,40"); }, 30000));
	iterate_for (100);
	const std::vector<string> opened = commands ();
	const string load = "load " + session->session_directory ().video_path () + "/clip.mov";
	std::vector<string> in_order;
	for (auto const& c : opened) {
		if (c.compare (0, 9, "osd font ") != 0) {
			in_order.push_back (c);
		}
	}
	/* what the opening sent, from the load on; the monitor's periodic state
	 * queries may follow it, once the stand-in was slow to start */
	auto const from = std::find (in_order.rbegin (), in_order.rend (), load);
	ASSERT_NE (in_order.rend (), from) << "the video is loaded";
	std::vector<string> const sent (from.base () - 1, in_order.end ());
	ASSERT_GE (sent.size (), 11u);
	EXPECT_EQ ((std::vector<string> { load, "set fps -1", "window resize 100%", "window ontop on", "set seekmode 1", "set override 504",
	                                  "notify keyboard", "notify settings", "window letterbox on", "osd mode 10", "window xy 30,40" }),
	           std::vector<string> (sent.begin (), sent.begin () + 11))
	    << "the unsafe entries are not replayed";
	for (size_t i = 11; i < sent.size (); ++i) {
		EXPECT_EQ (0u, sent[i].compare (0, 4, "get ")) << "only state queries come after the opening: " << sent[i];
	}
	EXPECT_EQ (std::vector<int> { 1 }, editor.proc);
	EXPECT_TRUE (m->manual_seek_mode ());

	/* the offset in video frames (25 fps), sign inverted, sent once per value */
	const double rate = session->nominal_sample_rate ();
	::g_unlink (commands_file ().c_str ());
	vtl.set_video_offset ((int64_t) (rate * 2));
	vtl.vmon_update ();
	vtl.vmon_update ();
	/* seeks: a position before the start is frame 0; the same frame twice
	 * sends one seek */
	vtl.manual_seek_video_monitor ((int64_t) (rate * 4));
	vtl.manual_seek_video_monitor ((int64_t) (rate * 4 + 10));
	vtl.manual_seek_video_monitor (-5000);
	EXPECT_TRUE (wait_for ([] { return has_command ("seek 0"); }, 3000));
	EXPECT_EQ ((std::vector<string> { "set offset -50", "seek 100", "seek 0" }), commands_without_polls ());

	/* view options: the OSD bits are sent only when they change */
	::g_unlink (commands_file ().c_str ());
	vtl.control_video_monitor (3, 1);
	vtl.control_video_monitor (2, 1);
	vtl.control_video_monitor (1, 0);
	vtl.control_video_monitor (7, 0);
	vtl.control_video_monitor (9, 1);
	EXPECT_TRUE (wait_for ([] { return has_command ("window resize 100%"); }, 3000));
	EXPECT_EQ ((std::vector<string> { "osd mode 11", "window ontop off", "window resize 100%" }), commands_without_polls ());

	/* following the engine instead of being seeked */
	::g_unlink (commands_file ().c_str ());
	const VELMOR::SyncSource was = VELMOR::Config->get_sync_source ();
	VELMOR::Config->set_sync_source (VELMOR::Engine);
	session->config.set_external_sync (true);
	EXPECT_TRUE (wait_for ([m] { return !m->manual_seek_mode (); }, 3000));
	session->config.set_external_sync (false);
	EXPECT_TRUE (wait_for ([m] { return m->manual_seek_mode (); }, 3000));
	VELMOR::Config->set_sync_source (was);
	EXPECT_TRUE (wait_for ([] { return has_command ("jack disconnect"); }, 3000));
	EXPECT_EQ ((std::vector<string> { "jack connect", "jack disconnect" }), commands_without_polls ());

	/* a save asks for the final state, notes the running monitor and keeps
	 * its settings */
	ASSERT_EQ (0, session->save_state (""));
	bool active = false;
	ASSERT_NE (nullptr, session->extra_xml ("Videomonitor"));
	EXPECT_TRUE (session->extra_xml ("Videomonitor")->get_property ("active", active));
	EXPECT_TRUE (active);

	/* quitting: the seven queries, then "quit"; the program's end is noted */
	::g_unlink (commands_file ().c_str ());
	editor.views.clear ();
	vtl.close_video_monitor ();
	EXPECT_TRUE (wait_for ([&vtl] { return vtl.video_monitor () == nullptr; }, 5000));
	{
		/* queries sent before (the save's, the periodic ones) may reach a slow
		 * stand-in only now: they come first */
		std::vector<string> const closing = commands ();
		ASSERT_GE (closing.size (), 8u);
		EXPECT_EQ ((std::vector<string> { "get windowsize", "get windowpos", "get letterbox", "get fullscreen", "get ontop", "get offset", "get osdcfg", "quit" }),
		           std::vector<string> (closing.end () - 8, closing.end ()));
		for (size_t i = 0; i + 8 < closing.size (); ++i) {
			EXPECT_EQ (0u, closing[i].compare (0, 4, "get ")) << closing[i];
		}
	}
	iterate_for (200);
	EXPECT_EQ (0, editor.proc.back ()) << "the monitor action shows it stopped";
	qv = session->extra_xml ("QVSettings");
	ASSERT_NE (nullptr, qv);
	std::map<string, string> saved;
	for (XMLNode const* c : qv->children ()) {
		string k, v;
		c->get_property ("k", k);
		c->get_property ("v", v);
		saved[k] = v;
	}
	EXPECT_EQ ("640x360", saved["window size"]) << "the table holds the program's final state";
	EXPECT_EQ ("74 ", saved["osd mode"]);

	vtl.set_session (nullptr);
	session->config.set_use_video_file_fps (false);
	session->config.set_videotimeline_pullup (true);
	session->add_extra_xml (*new XMLNode ("QVSettings"));
}

/* A session save never waits for the monitor: it writes the state the
 * monitor last reported and asks for the current one; what arrives later
 * marks the session modified, and the next save keeps it. */
TEST_F (VideoMonitorTest, ASaveKeepsTheLastReportedStateWithoutWaiting)
{
	NotingEditor editor;
	VideoTimeLine vtl (&editor, 0);
	vtl.set_session (session);
	ASSERT_TRUE (vtl.video_file_info ("clip.mov", true));
	vtl.open_video_monitor ();
	VideoMonitor* m = vtl.video_monitor ();
	ASSERT_NE (nullptr, m);
	ASSERT_TRUE (m->is_started ());
	m->query_full_state (false);
	ASSERT_TRUE (wait_for ([m] { return m->received_mask () == 127; }, 30000)) << "the monitor told its state once";
	iterate_for (100);

	auto saved = [] () {
		std::map<string, string> kv;
		if (XMLNode* qv = session->extra_xml ("QVSettings")) {
			for (XMLNode const* c : qv->children ()) {
				string k, v;
				c->get_property ("k", k);
				c->get_property ("v", v);
				kv[k] = v;
			}
		}
		return kv;
	};

	/* from now on it answers nothing */
	std::ofstream (silent_file ()) << "";
	::g_unlink (commands_file ().c_str ());
	for (int i = 0; i < 10; ++i) {
		vtl.sync_session_state ();
	}
	EXPECT_EQ ("640x360", saved ()["window size"]) << "the last reported state is written";
	EXPECT_EQ ("10,20", saved ()["window xy"]);
	EXPECT_TRUE (wait_for ([] { return count_of ("get windowsize") >= 10; }, 5000)) << "each save asks for the current state";

	/* an answer that comes after the save makes the session modified, and
	 * the next save keeps it */
	session->set_clean ();
	m->parse_output ("@201 windowsize=800x450\n", 0);
	EXPECT_TRUE (wait_for ([] { return session->dirty (); }, 3000));
	ASSERT_EQ (0, session->save_state (""));
	EXPECT_EQ ("800x450", saved ()["window size"]);

	::g_unlink (silent_file ().c_str ());
	vtl.close_video_monitor ();
	EXPECT_TRUE (wait_for ([&vtl] { return vtl.video_monitor () == nullptr; }, 5000));
	vtl.set_session (nullptr);
	session->add_extra_xml (*new XMLNode ("QVSettings"));
}

TEST_F (VideoMonitorTest, AFileTheMonitorCannotLoadEndsIt)
{
	VideoMonitor m (nullptr, tmpdir + "/bin/quivara");
	m.set_session (session);
	bool ended = false;
	m.ProcessEnded.connect ([&ended] () { ended = true; });
	Messages messages;
	ASSERT_TRUE (m.start ());
	m.open (tmpdir + "/missing.mov");
	EXPECT_TRUE (wait_for ([&ended] { return ended; }, 30000));
	EXPECT_TRUE (messages.has ("Video Monitor: File Not Found."));
	EXPECT_FALSE (m.is_started ());
	EXPECT_TRUE (has_command ("quit"));

	/* the offset arithmetic at the video's own frame rate: 2000 samples at
	 * 48 kHz and 24 fps is one frame */
	::g_unlink (commands_file ().c_str ());
	session->config.set_use_video_file_fps (true);
	session->config.set_videotimeline_pullup (false);
	ASSERT_TRUE (m.start ());
	m.fps = 24;
	m.set_offset ((int64_t) (2000.0 * session->nominal_sample_rate () / 48000.0));
	m.set_offset ((int64_t) (2000.0 * session->nominal_sample_rate () / 48000.0));
	m.set_offset (VideoMonitor::no_offset);
	/* quitting gives the monitor a moment only: a stand-in still starting
	 * on a busy machine would be ended before it read anything */
	EXPECT_TRUE (wait_for ([] { return has_command ("set offset -1"); }, 30000));
	m.quit ();
	EXPECT_FALSE (m.is_started ());
	EXPECT_EQ (1u, count_of ("set offset -1"));
	EXPECT_EQ (1u, count_of ("quit"));
	session->config.set_use_video_file_fps (false);
	session->config.set_videotimeline_pullup (true);
	m.set_session (nullptr);
}

/* Moving the video is one undo step "Move Video"; undo and redo restore the
 * offset, also after the history was saved with the session and read back. */
TEST_F (VideoMonitorTest, MovingTheVideoIsOneUndoStep)
{
	XMLNode* vt = new XMLNode ("Videotimeline");
	vt->set_property ("Filename", string ("clip.mov"));
	vt->set_property ("LocalFile", true);
	session->add_extra_xml (*vt);
	XMLNode* vm = new XMLNode ("Videomonitor");
	vm->set_property ("active", false);
	session->add_extra_xml (*vm);
	session->history ().clear ();

	/* the program's timeline: undo refreshes the video through the program */
	VideoTimeLine* vtl = app->get_video_timeline ();
	vtl->set_session (nullptr);
	vtl->set_session (session);
	ASSERT_EQ (0, vtl->video_offset ());

	vtl->move_video (4800);
	vtl->move_video (9600);
	EXPECT_EQ (2u, session->history ().undo_depth ());
	EXPECT_EQ ("Move Video", session->next_undo ());
	EXPECT_TRUE (session->dirty ());

	session->undo (1);
	EXPECT_EQ (4800, vtl->video_offset ());
	session->undo (1);
	EXPECT_EQ (0, vtl->video_offset ());
	session->redo (1);
	EXPECT_EQ (4800, vtl->video_offset ());

	/* the history goes with the session and comes back for this timeline */
	ASSERT_EQ (0, session->save_state (""));
	session->history ().clear ();
	ASSERT_EQ (0, session->restore_history (""));
	EXPECT_EQ (1u, session->history ().undo_depth ());
	vtl->set_video_offset (123);
	session->undo (1);
	EXPECT_EQ (0, vtl->video_offset ());
	session->redo (1);
	EXPECT_EQ (4800, vtl->video_offset ());

	session->history ().clear ();
	vtl->set_session (nullptr);
	session->add_extra_xml (*new XMLNode ("Videotimeline"));
}
