/* The application object's session operations, driven in-process on the
 * dummy backend: create, save, snapshots (named and quick), save-as, rename,
 * close and open, the questions asked while loading, archives with entries
 * that leave their folder, and the start-up machine's road for a command-line
 * session. One application object serves every test; each test works in a
 * folder of its own. */

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <lo/lo.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/toggleaction.h>

#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "widgets/dialogs.h"

#include "velmor/backend/audioengine.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/file_source.h"
#include "velmor/media/source.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/session_directory.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_archive.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/velmor.h"

#include "config/gui_object_state.h"
#include "config/ui_config.h"

#include "program/command_line.h"
#include "dialogs/engine/engine_dialog.h"
#include "app/startup/gtk_velmor_enums.h"
#include "dialogs/session/load_questions.h"
#include "dialogs/session/save_template_dialog.h"
#include "velmor/session/template_utils.h"
#include "zedor2ezu/application.h"

#include "dialogs/session/new_user_wizard.h"
#include "app/support/nsmclient.h"
#include "dialogs/session/session_archive_dialog.h"
#include "dialogs/session/session_dialog.h"
#include "app/startup/startup_fsm.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_ui_settings.h"
#include "editing/rows/route_time_axis_view.h"
#include "pages/trigger_page.h"

#include "session_test_env.h"
#include "../common/wav_bytes.h"

using namespace SessionTest;

namespace {

VELMOR_UI* ui = 0;
std::string root_dir;

::testing::Environment* const ui_env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment ("praxel-ui", false, ui, root_dir));

class SessionOps : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (ui);
		folder_root = new_test_folder (root_dir);
		VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
		if (!e->running ()) {
			ASSERT_TRUE (e->set_backend ("None (Dummy)", "praxel", ""));
			e->current_backend ()->set_sample_rate (48000);
			e->current_backend ()->set_device_name ("Silence");
			ASSERT_EQ (e->start (), 0);
			ui->attach_to_engine ();
		}
	}

	void TearDown () override
	{
		stop_auto_answers ();
		if (ui->session ()) {
			ui->unload_session (false, true);
		}
		run_main_loop (20);
	}

	/* a new session made through the application object */
	VELMOR::Session* create (std::string const& name)
	{
		VELMOR::BusProfile bp;
		bp.master_out_channels = 2;
		EXPECT_EQ (ui->build_session (folder_root + "/" + name, name, "", bp, true, false, Temporal::AudioTime), 0);
		return ui->session ();
	}

	std::string state_file (std::string const& folder, std::string const& snap) { return folder + "/" + snap + ".praxel"; }

	/* the open session as a user has it in front of them: the editor has shown its
	 * rows. Its first idle lets the toolkit catch up in a loop of its own; left
	 * pending, it runs inside the next dialog's loop and keeps that dialog on the
	 * screen after it is answered */
	::testing::AssertionResult session_shown ()
	{
		if (!run_main_loop_until ([] { return PublicEditor::instance () && PublicEditor::instance ()->first_idle_done (); }, 20000)) {
			return ::testing::AssertionFailure () << "the editor never showed the session";
		}
		return ::testing::AssertionSuccess ();
	}

	/* names one more audio source (a file name without a folder) in a
	 * snapshot's state file */
	::testing::AssertionResult add_source_to_state_file (std::string const& folder, std::string const& snap,
	                                                     std::string const& file_name, std::string const& id)
	{
		XMLTree tree;
		if (!tree.read (state_file (folder, snap))) {
			return ::testing::AssertionFailure () << "cannot read " << state_file (folder, snap);
		}
		XMLNode* media = tree.root ()->child ("Media");
		if (!media) {
			return ::testing::AssertionFailure () << "no Media in " << state_file (folder, snap);
		}
		XMLNode* sources = media->child ("Sources");
		if (!sources) {
			sources = media->add_child ("Sources");
		}
		XMLNode* src = sources->add_child ("Source");
		src->set_property ("name", file_name);
		src->set_property ("type", "audio");
		src->set_property ("channel", "0");
		src->set_property ("id", id);
		if (!tree.write (state_file (folder, snap))) {
			return ::testing::AssertionFailure () << "cannot write " << state_file (folder, snap);
		}
		return ::testing::AssertionSuccess ();
	}

	/* a prompter answered with the text given */
	static std::function<void (Gtk::Dialog&)> type_into_prompter (std::string text)
	{
		return [text] (Gtk::Dialog& d) {
			VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (&d);
			ASSERT_TRUE (p);
			p->entry ().set_text (text);
		};
	}

	std::string folder_root;
};

/* A session manager on loopback that answers from a thread of its own (the
 * program waits for it without running anything else). It accepts the
 * announcement and then tells the program to open the first session. */
class ThreadedManager
{
public:
	explicit ThreadedManager (std::string first) : _first (first)
	{
		_st = lo_server_thread_new_with_proto (0, LO_UDP, 0);
		lo_server_thread_add_method (_st, 0, 0, &ThreadedManager::any, this);
		lo_server_thread_start (_st);
	}
	~ThreadedManager ()
	{
		lo_server_thread_stop (_st);
		lo_server_thread_free (_st);
	}

	std::string url () const { return "osc.udp://127.0.0.1:" + std::to_string (lo_server_thread_get_port (_st)) + "/"; }

	void open (std::string const& path)
	{
		std::string to;
		{
			std::lock_guard<std::mutex> lm (_lock);
			to = _client;
		}
		lo_address a = lo_address_new_from_url (to.c_str ());
		lo_send_from (a, lo_server_thread_get_server (_st), LO_TT_IMMEDIATE, "/nsm/client/open", "sss", path.c_str (), "Display", "nPRX");
		lo_address_free (a);
	}

	void save ()
	{
		std::string to;
		{
			std::lock_guard<std::mutex> lm (_lock);
			to = _client;
		}
		lo_address a = lo_address_new_from_url (to.c_str ());
		lo_send_from (a, lo_server_thread_get_server (_st), LO_TT_IMMEDIATE, "/nsm/client/save", "");
		lo_address_free (a);
	}

	/* how many messages came with this path (and first argument, when given) */
	int count (std::string const& path, std::string const& first = "")
	{
		std::lock_guard<std::mutex> lm (_lock);
		int n = 0;
		for (auto const& r : _received) {
			n += r == (first.empty () ? path : path + " " + first);
		}
		return n;
	}

	/* how many answers to the open command came with this path ("/reply" or "/error") */
	int answers (std::string const& path)
	{
		std::lock_guard<std::mutex> lm (_lock);
		int n = 0;
		for (auto const& a : _answers) {
			n += a == path + " /nsm/client/open";
		}
		return n;
	}

private:
	static int any (const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* data)
	{
		ThreadedManager* self = static_cast<ThreadedManager*> (data);
		std::string const p = path;
		lo_address src = lo_message_get_source (msg);
		if (p == "/nsm/server/announce") {
			char* u = lo_address_get_url (src);
			{
				std::lock_guard<std::mutex> lm (self->_lock);
				self->_client = u;
			}
			free (u);
			lo_server s = lo_server_thread_get_server (self->_st);
			lo_send_from (src, s, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce", "hi", "TestNSM", ":server-control:");
			lo_send_from (src, s, LO_TT_IMMEDIATE, "/nsm/client/open", "sss", self->_first.c_str (), "Display", "nPRX");
		} else if ((p == "/reply" || p == "/error") && argc > 0 && types[0] == 's') {
			std::lock_guard<std::mutex> lm (self->_lock);
			self->_answers.push_back (p + " " + std::string (reinterpret_cast<const char*> (argv[0])));
			self->_received.push_back (p + " " + std::string (reinterpret_cast<const char*> (argv[0])));
		} else {
			std::lock_guard<std::mutex> lm (self->_lock);
			self->_received.push_back (p);
		}
		return 0;
	}

	lo_server_thread _st;
	std::string _first;
	std::mutex _lock;
	std::string _client;
	std::vector<std::string> _answers;
	std::vector<std::string> _received;
};

} // namespace

TEST_F (SessionOps, CreateSaveAndQuickSnapshotsLeaveTheirFiles)
{
	VELMOR::Session* s = create ("alpha");
	ASSERT_TRUE (s);
	std::string const folder = folder_root + "/alpha";
	EXPECT_TRUE (exists (state_file (folder, "alpha")));
	EXPECT_TRUE (exists (folder + "/interchange"));

	s->set_dirty ();
	ui->save_state ("", false);
	EXPECT_FALSE (s->dirty ());

	size_t const before = VELMOR::Session::possible_states (folder).size ();
	ui->quick_snapshot_session (false);
	ui->quick_snapshot_session (false);
	EXPECT_EQ (VELMOR::Session::possible_states (folder).size (), before + 2);
	EXPECT_EQ (s->snap_name (), "alpha");
}

TEST_F (SessionOps, AQuickSnapshotNeverOverwritesAnotherSnapshot)
{
	VELMOR::Session* s = create ("beta");
	std::string const folder = folder_root + "/beta";
	/* snapshots with the names of this second and the next already exist */
	std::vector<std::string> taken;
	for (int d = 0; d < 2; ++d) {
		char buf[64];
		time_t t = time (0) + d;
		struct tm tm;
		localtime_r (&t, &tm);
		strftime (buf, sizeof (buf), "%FT%H.%M.%S", &tm);
		s->save_state (buf);
		taken.push_back (buf);
	}
	std::vector<std::string> contents;
	for (auto const& n : taken) {
		write_file (state_file (folder, n) + ".mark", "");
		contents.push_back (read_file (state_file (folder, n)));
	}
	size_t const before = VELMOR::Session::possible_states (folder).size ();
	ui->quick_snapshot_session (false);
	EXPECT_EQ (VELMOR::Session::possible_states (folder).size (), before + 1);
	for (size_t i = 0; i < taken.size (); ++i) {
		EXPECT_EQ (read_file (state_file (folder, taken[i])), contents[i]) << taken[i];
	}
}

TEST_F (SessionOps, NamedSnapshotsAskBeforeOverwritingAndRefuseTheCurrentName)
{
	VELMOR::Session* s = create ("gamma");
	/* the prompters below come once the editor has shown the session */
	ASSERT_TRUE (session_shown ());
	std::string const folder = folder_root + "/gamma";

	AutoAnswer take { "Take Snapshot", Gtk::RESPONSE_ACCEPT, type_into_prompter ("verse") };
	auto_answer (&take);
	ui->snapshot_session (false);
	EXPECT_EQ (take.answered, 1);
	EXPECT_TRUE (exists (state_file (folder, "verse")));
	EXPECT_EQ (s->snap_name (), "gamma");

	/* the current name: refused, the prompter comes back and is cancelled */
	AutoAnswer same { "Take Snapshot", Gtk::RESPONSE_ACCEPT, type_into_prompter ("gamma") };
	AutoAnswer refused { "currently loaded session name cannot be used", Gtk::RESPONSE_OK };
	AutoAnswer cancel_second { "Take Snapshot", Gtk::RESPONSE_CANCEL };
	auto_answer (&same);
	auto_answer (&refused);
	auto_answer (&cancel_second);
	ui->snapshot_session (false);
	EXPECT_EQ (refused.answered, 1);
	stop_auto_answers ();

	/* an existing snapshot name asks before overwriting; refusing brings the prompter back */
	std::string const old = read_file (state_file (folder, "verse"));
	AutoAnswer again { "Take Snapshot", Gtk::RESPONSE_ACCEPT, type_into_prompter ("verse") };
	AutoAnswer keep { "Confirm Snapshot Overwrite", Gtk::RESPONSE_CANCEL };
	AutoAnswer cancel { "Take Snapshot", Gtk::RESPONSE_CANCEL };
	auto_answer (&again);
	auto_answer (&keep);
	auto_answer (&cancel);
	ui->snapshot_session (false);
	EXPECT_EQ (keep.answered, 1);
	EXPECT_EQ (cancel.answered, 1);
	EXPECT_EQ (read_file (state_file (folder, "verse")), old);

	/* a name with a path separator is refused */
	AutoAnswer bad { "Take Snapshot", Gtk::RESPONSE_ACCEPT, type_into_prompter ("../evil") };
	AutoAnswer bad_msg { "snapshot names may not contain", Gtk::RESPONSE_OK };
	AutoAnswer bad_cancel { "Take Snapshot", Gtk::RESPONSE_CANCEL };
	auto_answer (&bad);
	auto_answer (&bad_msg);
	auto_answer (&bad_cancel);
	ui->snapshot_session (false);
	EXPECT_EQ (bad_msg.answered, 1);
	EXPECT_FALSE (exists (folder_root + "/evil.praxel"));

	/* switching to a new snapshot */
	AutoAnswer sw { "Snapshot and switch", Gtk::RESPONSE_ACCEPT, type_into_prompter ("chorus") };
	auto_answer (&sw);
	ui->snapshot_session (true);
	EXPECT_EQ (s->snap_name (), "chorus");
	EXPECT_TRUE (exists (state_file (folder, "chorus")));
}

TEST_F (SessionOps, SaveAsCopiesTheSessionAndRenameRenamesIt)
{
	VELMOR::Session* s = create ("delta");
	ASSERT_TRUE (session_shown ());
	std::string const target_parent = folder_root + "/copies";
	g_mkdir_with_parents (target_parent.c_str (), 0755);

	AutoAnswer sa { "Save As", Gtk::RESPONSE_OK, [target_parent] (Gtk::Dialog& d) {
		SaveAsDialog* sad = dynamic_cast<SaveAsDialog*> (&d);
		ASSERT_TRUE (sad);
		sad->folder ().set_current_folder (target_parent);
		run_main_loop_until ([sad, target_parent] { return sad->new_parent_folder () == target_parent; }, 2000);
		sad->set_name ("delta-copy");
	} };
	auto_answer (&sa);
	ui->save_session_as ();
	EXPECT_EQ (sa.answered, 1);
	EXPECT_TRUE (exists (target_parent + "/delta-copy/delta-copy.praxel"));
	ASSERT_TRUE (ui->session ());
	/* the copy is the session now: the prompters below come once the editor
	 * has shown it */
	ASSERT_TRUE (session_shown ());

	s = ui->session ();
	std::string const folder = s->path ();
	AutoAnswer rn { "Rename Session", Gtk::RESPONSE_ACCEPT, type_into_prompter ("epsilon") };
	auto_answer (&rn);
	ui->rename_session (false);
	EXPECT_EQ (rn.answered, 1);
	EXPECT_EQ (ui->session ()->name (), "epsilon");
	EXPECT_TRUE (exists (state_file (ui->session ()->path (), "epsilon")));

	/* a taken name: message and the prompter again (cancelled) */
	g_mkdir_with_parents ((Glib::path_get_dirname (ui->session ()->path ()) + "/taken").c_str (), 0755);
	AutoAnswer rn2 { "Rename Session", Gtk::RESPONSE_ACCEPT, type_into_prompter ("taken") };
	AutoAnswer in_use { "already in use", Gtk::RESPONSE_OK };
	AutoAnswer rn3 { "Rename Session", Gtk::RESPONSE_CANCEL };
	auto_answer (&rn2);
	auto_answer (&in_use);
	auto_answer (&rn3);
	ui->rename_session (false);
	EXPECT_EQ (in_use.answered, 1);
	EXPECT_EQ (ui->session ()->name (), "epsilon");
}

/* A session handed to the pages: the editor holds its rows while the
 * editor, the mixer and the other pages take the session and its history
 * comes back, and is free again afterwards. */
TEST_F (SessionOps, TheEditorHoldsItsRowsWhileThePagesTakeASession)
{
	std::vector<std::pair<std::string, bool>> heard;
	ZELT::ScopedConnection c;
	VELMOR::BootMessage.connect_same_thread (c, [&heard] (std::string const& m) {
		heard.push_back (std::make_pair (m, PublicEditor::instance () && PublicEditor::instance ()->track_list_suspended ()));
	});
	ASSERT_TRUE (create ("kappa"));
	c.disconnect ();
	for (const char* step : { "Setup Editor", "Setup Mixer", "Reload Session History" }) {
		auto const i = std::find_if (heard.begin (), heard.end (), [step] (std::pair<std::string, bool> const& h) { return h.first == step; });
		ASSERT_NE (i, heard.end ()) << step;
		EXPECT_TRUE (i->second) << "the editor's rows were not held at \"" << step << "\"";
	}
	EXPECT_FALSE (PublicEditor::instance ()->track_list_suspended ());
	EXPECT_TRUE (session_shown ());
}

TEST_F (SessionOps, CloseAndOpenAgain)
{
	create ("zeta");
	std::string const folder = folder_root + "/zeta";
	AutoAnswer dialog { "Recent Sessions", Gtk::RESPONSE_CANCEL };
	auto_answer (&dialog);
	EXPECT_EQ (ui->close_session (), 0);
	EXPECT_FALSE (ui->session ());
	run_main_loop_until ([&] { return dialog.answered > 0; }, 3000);
	EXPECT_EQ (dialog.answered, 1);

	EXPECT_EQ (ui->load_session (folder, "zeta", ""), 0);
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (ui->session ()->name (), "zeta");
	EXPECT_FALSE (ui->session ()->dirty ());
}

namespace {

/* the height a saved snapshot keeps for a row of the GUI's state (the "UI"
 * node the program puts into the session), empty when it keeps none */
std::string
saved_row_height (std::string const& file, std::string const& row_id)
{
	XMLTree tree;
	if (!tree.read (file)) {
		return std::string ();
	}
	XMLNode const* extra = tree.root ()->child ("Extra");
	XMLNode const* gui = extra && extra->child ("UI") ? extra->child ("UI")->child ("GUIObjectState") : nullptr;
	XMLNode const* row = gui ? GUIObjectState::get_node (gui, row_id) : nullptr;
	XMLProperty const* h = row ? row->property ("height") : nullptr;
	return h ? h->value () : std::string ();
}

} // namespace

/* However the user saves their work (saving first before a snapshot that
 * switches, or "Save and close"), the session file takes the GUI's state as
 * it is at that save: a row made taller since the last save is saved tall,
 * and the clip editors' settings are written beside it. */
TEST_F (SessionOps, EverySaveOfTheUsersWorkTakesTheGuiStateAsItIsNow)
{
	struct Case {
		char const* name;
		std::function<void (std::vector<AutoAnswer*>&)> save;
		bool closes;
	};
	std::vector<Case> const cases = {
		{ "closing", [] (std::vector<AutoAnswer*>& a) {
			 a.push_back (new AutoAnswer ("Unsaved Session", Gtk::RESPONSE_ACCEPT)); /* "Save and close" */
			 auto_answer (a.back ());
			 EXPECT_EQ (ui->unload_session (false, false), 0);
		 }, true },
		{ "snapshot", [] (std::vector<AutoAnswer*>& a) {
			 a.push_back (new AutoAnswer ("Unsaved Session", Gtk::RESPONSE_ACCEPT)); /* "Save it first" */
			 a.push_back (new AutoAnswer ("Snapshot and switch", Gtk::RESPONSE_ACCEPT, type_into_prompter ("later")));
			 auto_answer (a[0]);
			 auto_answer (a[1]);
			 ui->snapshot_session (true);
			 EXPECT_EQ (ui->session ()->snap_name (), "later");
		 }, false },
		{ "quick", [] (std::vector<AutoAnswer*>&) { ui->quick_snapshot_session (true); }, false },
	};
	uint32_t const tall = TimeAxisView::preset_height (TimeAxisView::HeightLargest);
	for (Case const& c : cases) {
		std::string const name = std::string ("rows-") + c.name;
		VELMOR::Session* s = create (name);
		ASSERT_TRUE (s) << c.name;
		ASSERT_TRUE (session_shown ()) << c.name;
		std::string const folder = folder_root + "/" + name;
		VELMOR::AudioTrackList const tracks = s->new_audio_track (1, 2, 0, 1, "Tall", 0);
		ASSERT_EQ (tracks.size (), 1u) << c.name;
		RouteTimeAxisView* row = nullptr;
		ASSERT_TRUE (run_main_loop_until ([&] { return (row = PublicEditor::instance ()->rtav_from_route (tracks.front ())) != nullptr; }, 10000)) << c.name;
		std::string const id = row->state_id ();
		ASSERT_NE (row->current_height (), tall) << c.name;

		ui->save_state ("", false);
		std::string const before = saved_row_height (state_file (folder, name), id);
		ASSERT_FALSE (before.empty ()) << c.name << ": the save kept no height of the row";
		ASSERT_NE (before, std::to_string (tall)) << c.name;

		/* the row made taller, and a change to the session, after that save */
		row->set_height (tall);
		ASSERT_EQ (row->current_height (), tall) << c.name;
		std::string const rus = Glib::build_filename (folder, RegionUISettingsManager::file_name);
		ASSERT_EQ (g_unlink (rus.c_str ()), 0) << c.name;
		s->set_dirty ();

		std::vector<AutoAnswer*> answers;
		c.save (answers);
		stop_auto_answers ();
		for (AutoAnswer* a : answers) {
			EXPECT_EQ (a->answered, 1) << c.name << ": " << a->contains;
			delete a;
		}
		EXPECT_EQ (!ui->session (), c.closes) << c.name;
		EXPECT_EQ (saved_row_height (state_file (folder, name), id), std::to_string (tall)) << c.name << ": the row saved as it was at the last save";
		EXPECT_TRUE (exists (rus)) << c.name << ": the clip editors' settings were not saved";
		if (ui->session ()) {
			ui->unload_session (false, true);
		}
	}
}

/* A session loaded into the running program puts the recording page and
 * the cue page where it left them, in a window of their own or among the
 * tabs, and brings neither forward for it: the tab shown is the one the
 * session left shown. */
TEST_F (SessionOps, ALoadedSessionPutsThePagesWhereItLeftThemWithoutBringingThemForward)
{
	ASSERT_TRUE (create ("places"));
	std::string const folder = folder_root + "/places";
	ShellPage* recorder = ui->page_by_name ("recorder");
	ShellPage* cues = ui->page_by_name ("trigger");
	ShellPage* editor = ui->page_by_name ("editor");
	ASSERT_TRUE (recorder && cues && editor);
	for (ShellPage* p : { recorder, cues }) {
		if (!p->tabbed ()) {
			p->attach ();
		}
	}
	editor->make_visible ();
	ASSERT_EQ ("editor", ui->current_tab_name ());

	struct Case {
		const char* what;
		bool recorder_tabbed, cues_tabbed;
	} const cases[] = {
		{ "the recording page in its own window", false, true },
		{ "both in windows of their own", false, false },
		{ "the cue page back among the tabs", false, true },
		{ "both among the tabs", true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (0, ui->unload_session (false, true));
		run_main_loop (50);
		/* the session's window state as it was saved, with the places asked for */
		std::string const instant = folder + "/instant.xml";
		XMLTree tree;
		ASSERT_TRUE (tree.read (instant));
		ASSERT_TRUE (tree.root ());
		const std::pair<const char*, bool> places[] = { { "Recorder", c.recorder_tabbed }, { "TriggerPage", c.cues_tabbed } };
		for (auto const& pl : places) {
			XMLNode* n = tree.root ()->child (pl.first);
			ASSERT_TRUE (n) << pl.first;
			XMLNode* w = n->child ("Window");
			ASSERT_TRUE (w) << pl.first;
			w->set_property ("tabbed", pl.second);
			w->set_property ("visible", true);
		}
		XMLNode* main = tree.root ()->child ("Main");
		ASSERT_TRUE (main);
		main->set_property ("current-tab", "editor");
		ASSERT_TRUE (tree.write (instant));

		ASSERT_EQ (0, ui->load_session (folder, "places", ""));
		ASSERT_TRUE (ui->session ());
		run_main_loop (100);
		EXPECT_EQ (c.recorder_tabbed, recorder->tabbed ());
		EXPECT_EQ (!c.recorder_tabbed, recorder->window_visible ());
		EXPECT_EQ (c.cues_tabbed, cues->tabbed ());
		EXPECT_EQ (!c.cues_tabbed, cues->window_visible ());
		EXPECT_EQ ("editor", ui->current_tab_name ()) << "a page came to the front";
	}
	for (ShellPage* p : { recorder, cues }) {
		if (!p->tabbed ()) {
			p->attach ();
		}
	}
}

/* A session whose window state holds nothing of the cue page shows the
 * page's sidebar and properties area, whatever the session before it left
 * hidden; one that holds the page's state gets it back. */
TEST_F (SessionOps, ASessionWithoutCuePageStateShowsThePagesAreas)
{
	ASSERT_TRUE (create ("hides"));
	TriggerPage* cues = dynamic_cast<TriggerPage*> (ui->page_by_name ("trigger"));
	ASSERT_TRUE (cues);
	Glib::RefPtr<Gtk::ToggleAction> list = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (cues->actions ()->get_action ("ToggleTriggerList"));
	Glib::RefPtr<Gtk::ToggleAction> props = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (cues->actions ()->get_action ("ToggleTriggerProps"));
	ASSERT_TRUE (list && props);
	list->set_active (false);
	props->set_active (false);
	ASSERT_FALSE (cues->att_right_visible ());
	ASSERT_EQ (0, ui->unload_session (false, true));
	run_main_loop (50);

	ASSERT_TRUE (create ("plain"));
	ASSERT_EQ (0, ui->unload_session (false, true));
	run_main_loop (50);
	/* its window state, without the cue page's */
	std::string const instant = folder_root + "/plain/instant.xml";
	{
		XMLTree tree;
		ASSERT_TRUE (tree.read (instant));
		ASSERT_TRUE (tree.root ());
		tree.root ()->remove_nodes_and_delete ("TriggerPage");
		ASSERT_TRUE (tree.write (instant));
	}

	ASSERT_EQ (0, ui->load_session (folder_root + "/hides", "hides", ""));
	run_main_loop (100);
	EXPECT_FALSE (list->get_active ()) << "the session's own state";
	EXPECT_FALSE (cues->att_right_visible ());
	ASSERT_EQ (0, ui->unload_session (false, true));
	run_main_loop (50);

	ASSERT_EQ (0, ui->load_session (folder_root + "/plain", "plain", ""));
	run_main_loop (100);
	EXPECT_TRUE (list->get_active ());
	EXPECT_TRUE (cues->att_right_visible ()) << "the sidebar";
	EXPECT_TRUE (props->get_active ());
	EXPECT_TRUE (cues->att_bottom_visible ()) << "the properties area";
}

/* The cue page bound to a session that saved its properties area hidden
 * by the button: the load ends, the page takes the saved state as a use of
 * the button, and, no slot being chosen, shows the area again with its
 * button saying so; from then on a slot chosen keeps the area shown. */
TEST_F (SessionOps, ACuePageStateWithItsPropertiesHiddenLoadsAndTheButtonFollowsTheArea)
{
	ASSERT_TRUE (create ("hiddenprops"));
	/* (the page, made now, keeps its state in the session) */
	TriggerPage* cues = dynamic_cast<TriggerPage*> (ui->page_by_name ("trigger"));
	ASSERT_TRUE (cues);
	VELMOR::AudioTrackList tl = ui->session ()->new_audio_track (1, 2, nullptr, 1, "cue", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (tl.size (), 1u);
	tl.clear ();
	ui->save_state ("", false);
	ASSERT_EQ (0, ui->unload_session (false, true));
	run_main_loop (50);
	/* as a page whose area its button had hidden leaves it */
	std::string const instant = folder_root + "/hiddenprops/instant.xml";
	{
		XMLTree tree;
		ASSERT_TRUE (tree.read (instant));
		ASSERT_TRUE (tree.root ());
		XMLNode* page = tree.root ()->child ("TriggerPage");
		ASSERT_TRUE (page);
		page->set_property ("show-trigger-properties", false);
		int windows = 0;
		for (XMLNode* c : page->children ("Window")) {
			c->set_property ("att-bottom", false);
			++windows;
		}
		EXPECT_EQ (windows, 1);
		ASSERT_TRUE (tree.write (instant));
	}

	ASSERT_EQ (0, ui->load_session (folder_root + "/hiddenprops", "hiddenprops", ""));
	run_main_loop (100);
	ASSERT_EQ (cues, ui->page_by_name ("trigger"));
	EXPECT_EQ (cues->session (), ui->session ());
	Glib::RefPtr<Gtk::ToggleAction> props = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (cues->actions ()->get_action ("ToggleTriggerProps"));
	ASSERT_TRUE (props);
	EXPECT_TRUE (cues->bottom_pane_toggled ()) << "the saved state is a use of the button";
	EXPECT_TRUE (cues->att_bottom_visible ()) << "no slot is chosen";
	EXPECT_TRUE (props->get_active ()) << "the action says what the area does";
	EXPECT_TRUE (cues->bottom_attachment_button.get_active ()) << "the button says what the area does";

	std::shared_ptr<VELMOR::RouteList const> routes = ui->session ()->get_routes ();
	std::shared_ptr<VELMOR::Track> cue;
	for (std::shared_ptr<VELMOR::Route> const& r : *routes) {
		if (r->name () == "cue") {
			cue = std::dynamic_pointer_cast<VELMOR::Track> (r);
		}
	}
	ASSERT_TRUE (cue && cue->triggerbox ());
	PublicEditor::instance ()->get_selection ().set (cue->triggerbox ()->trigger (0));
	run_main_loop (50);
	EXPECT_TRUE (cues->att_bottom_visible ()) << "a slot chosen";
	EXPECT_TRUE (props->get_active ());
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	run_main_loop (20);
}

/* "New..." and closing keep a clean session open while the session dialog
 * shows; the video's state (the monitor off here) is written into it first,
 * as when the session is saved or closed. */
TEST_F (SessionOps, TheSessionDialogAfterStartUpFirstKeepsTheVideoStateInTheSession)
{
	create ("theta");
	ASSERT_TRUE (ui->current_video_timeline ());
	XMLNode stale ("Videomonitor");
	stale.set_property ("active", true);
	ui->session ()->add_extra_xml (*new XMLNode (stale));
	ui->session ()->set_clean ();

	AutoAnswer dialog { "Session Setup", Gtk::RESPONSE_CANCEL };
	auto_answer (&dialog);
	EXPECT_EQ (ui->start_session_load (true), 0);
	run_main_loop_until ([&] { return dialog.answered > 0; }, 3000);
	EXPECT_EQ (dialog.answered, 1);
	/* a clean session stays while the dialog shows */
	ASSERT_TRUE (ui->session ());
	XMLNode* vm = ui->session ()->extra_xml ("Videomonitor");
	ASSERT_TRUE (vm);
	bool active = true;
	ASSERT_TRUE (vm->get_property ("active", active));
	EXPECT_FALSE (active);
}

TEST_F (SessionOps, ASessionAtAnotherRateAsksBeforeLoading)
{
	/* a session saved at 44.1 kHz */
	std::string const folder = folder_root + "/eta";
	{
		VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
		e->stop ();
		e->current_backend ()->set_sample_rate (44100);
		ASSERT_EQ (e->start (), 0);
		create ("eta");
		ui->unload_session (false, true);
		e->stop ();
		e->current_backend ()->set_sample_rate (48000);
		ASSERT_EQ (e->start (), 0);
	}

	AutoAnswer refuse { "Sample Rate Mismatch", Gtk::RESPONSE_REJECT };
	AutoAnswer error { "Loading Error", Gtk::RESPONSE_OK };
	auto_answer (&refuse);
	auto_answer (&error);
	EXPECT_EQ (ui->load_session (folder, "eta", ""), -1);
	EXPECT_EQ (refuse.answered, 1);
	ASSERT_FALSE (refuse.seen.empty ());
	EXPECT_NE (refuse.seen[0].find ("44100 Hz"), std::string::npos) << refuse.seen[0];
	EXPECT_NE (refuse.seen[0].find ("48000 Hz"), std::string::npos) << refuse.seen[0];
	EXPECT_FALSE (ui->session ());
	stop_auto_answers ();

	AutoAnswer accept { "Sample Rate Mismatch", Gtk::RESPONSE_ACCEPT };
	AutoAnswer note { "Reconfigure the Audio Engine", Gtk::RESPONSE_OK };
	auto_answer (&accept);
	auto_answer (&note);
	EXPECT_EQ (ui->load_session (folder, "eta", ""), 0);
	EXPECT_TRUE (ui->session ());
	run_main_loop_until ([&] { return note.answered > 0; }, 3000);
	EXPECT_EQ (note.answered, 1);
}

TEST_F (SessionOps, AMissingFileIsAskedAbout)
{
	create ("theta");
	std::string const folder = folder_root + "/theta";
	ui->unload_session (false, true);

	/* the state file names a source whose file is gone */
	ASSERT_TRUE (add_source_to_state_file (folder, "theta", "gone.wav", "987654321"));

	AutoAnswer q { "Missing File", Gtk::RESPONSE_OK, [] (Gtk::Dialog& d) {
		MissingFileDialog* m = dynamic_cast<MissingFileDialog*> (&d);
		ASSERT_TRUE (m);
		m->skip_button ().set_active (true);
	} };
	auto_answer (&q);
	ui->load_session (folder, "theta", "");
	EXPECT_EQ (q.answered, 1);
	ASSERT_FALSE (q.seen.empty ());
	EXPECT_NE (q.seen[0].find ("gone.wav"), std::string::npos);
	EXPECT_TRUE (ui->session ());
}

/* a mono 16-bit WAV file of n samples */
void
write_wav (std::string const& path, uint32_t n)
{
	write_file (path, test_support::silent_wav_bytes (n));
}

TEST_F (SessionOps, AFileFoundInTwoFoldersIsAskedAboutAndTheChoiceIsUsed)
{
	VELMOR::Session* s = create ("omicron");
	ASSERT_TRUE (s);
	std::string const folder = folder_root + "/omicron";
	std::string const own = s->session_directory ().sound_path ();
	std::string const extra = folder_root + "/library";
	g_mkdir_with_parents (extra.c_str (), 0755);
	write_wav (own + "/twice.wav", 4800);
	write_wav (extra + "/twice.wav", 9600);
	s->config.set_audio_search_path (extra);
	ui->save_state ("", false);
	ui->unload_session (false, true);

	/* the state file names the file without a folder */
	ASSERT_TRUE (add_source_to_state_file (folder, "omicron", "twice.wav", "987654322"));

	/* as the start-up hook connects it */
	ZELT::ScopedConnectionList connections;
	VELMOR::FileSource::AmbiguousFileName.connect_same_thread (connections, [] (std::string f, std::vector<std::string> h) {
		return ui->ambiguous_file (f, h);
	});

	struct {
		int choose; /* -1: the answer as offered */
		std::string expected;
	} const cases[] = {
		{ 1, extra + "/twice.wav" },
		{ -1, own + "/twice.wav" },
	};
	for (auto const& c : cases) {
		int const choose = c.choose;
		AutoAnswer q { "Ambiguous File", Gtk::RESPONSE_OK, [choose] (Gtk::Dialog& d) {
			AmbiguousFileDialog* a = dynamic_cast<AmbiguousFileDialog*> (&d);
			ASSERT_TRUE (a);
			ASSERT_EQ (a->choices ().size (), 2u);
			if (choose >= 0) {
				a->choices ()[choose]->set_active (true);
			}
		} };
		auto_answer (&q);
		EXPECT_EQ (ui->load_session (folder, "omicron", ""), 0);
		EXPECT_EQ (q.answered, 1);
		ASSERT_FALSE (q.seen.empty ());
		EXPECT_NE (q.seen[0].find ("twice.wav"), std::string::npos) << q.seen[0];
		ASSERT_TRUE (ui->session ());
		std::string used;
		for (auto const& kv : ui->session ()->get_sources ()) {
			if (auto f = std::dynamic_pointer_cast<VELMOR::FileSource> (kv.second)) {
				if (f->path ().find ("twice.wav") != std::string::npos) {
					used = f->path ();
				}
			}
		}
		EXPECT_EQ (used, c.expected) << c.choose;
		stop_auto_answers ();
		ui->unload_session (false, true);
	}
}

TEST_F (SessionOps, AnArchiveWithAnEntryLeavingItsFolderIsRefused)
{
	/* an archive whose entry climbs out of the folder it is unpacked into (-P
	 * keeps the ".." that tar would otherwise take out of the name) */
	std::string const stage = folder_root + "/stage";
	g_mkdir_with_parents ((stage + "/s").c_str (), 0755);
	write_file (stage + "/escaped.txt", "x");
	write_file (stage + "/s/s.praxel", "<Session/>");
	std::string const archive = folder_root + "/evil.tar.xz";
	std::string const cmd = "cd '" + stage + "/s' && tar -cJPf '" + archive + "' s.praxel ../escaped.txt 2>/dev/null";
	ASSERT_EQ (system (cmd.c_str ()), 0);

	std::string const parent = folder_root + "/unpack";
	g_mkdir_with_parents (parent.c_str (), 0755);
	VELMOR::Config->set_default_session_parent_dir (parent);

	SessionDialog* sd = new SessionDialog (SessionDialog::Open, "", "", "", true);
	sd->show ();
	sd->existing_chooser ().set_filename (archive);
	run_main_loop_until ([&] { return sd->existing_chooser ().get_filename () == archive; }, 2000);
	AutoAnswer refused { "Extracting session-archive failed", Gtk::RESPONSE_OK };
	auto_answer (&refused);
	ui->session_dialog_response_handler (Gtk::RESPONSE_ACCEPT, sd);
	EXPECT_EQ (refused.answered, 1);
	EXPECT_FALSE (exists (folder_root + "/escaped.txt"));
	EXPECT_FALSE (exists (parent + "/../escaped.txt") && read_file (parent + "/../escaped.txt") == "x" && !exists (stage + "/escaped.txt"));
	EXPECT_FALSE (ui->session ());
	VELMOR::Config->set_default_session_parent_dir (root_dir + "/home");
	delete sd;
}

/* Saving the session as a template asks for its name and a description
 * (not modally); the description goes with the template without the blank
 * lines it ends in. The same name again asks before overwriting; declined,
 * the dialog stays for another name. */
TEST_F (SessionOps, SaveAsTemplateAsksForANameAndADescription)
{
	auto dialog = [] () -> SaveTemplateDialog* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			SaveTemplateDialog* d = dynamic_cast<SaveTemplateDialog*> (w);
			if (d && d->get_visible ()) {
				return d;
			}
		}
		return nullptr;
	};
	auto description_of = [] (std::string const& name) {
		std::vector<VELMOR::TemplateInfo> list;
		VELMOR::find_session_templates (list, true);
		for (auto const& t : list) {
			if (t.name == name) {
				return t.description;
			}
		}
		return std::string ("(none)");
	};
	create ("templated");
	ui->save_template ();
	SaveTemplateDialog* d = dialog ();
	ASSERT_TRUE (d);
	EXPECT_FALSE (d->get_modal ());
	EXPECT_EQ ("templated", d->get_template_name ());
	d->name_entry ().set_text ("Tracking Setup");
	d->description_view ().get_buffer ()->set_text ("  drums and bass\nfor the first day\n\n \n");
	EXPECT_EQ ("  drums and bass\nfor the first day", d->get_description ());
	d->response (Gtk::RESPONSE_ACCEPT);
	run_main_loop (50);
	EXPECT_FALSE (dialog ());
	EXPECT_EQ ("  drums and bass\nfor the first day", description_of ("Tracking Setup"));

	/* again under that name, with another description: the overwrite is declined */
	ui->save_template ();
	d = dialog ();
	ASSERT_TRUE (d);
	d->name_entry ().set_text ("Tracking Setup");
	d->description_view ().get_buffer ()->set_text ("overdubs");
	AutoAnswer decline ("already exists", Gtk::RESPONSE_CANCEL);
	auto_answer (&decline);
	d->response (Gtk::RESPONSE_ACCEPT);
	run_main_loop (50);
	EXPECT_EQ (1, decline.answered);
	EXPECT_EQ (d, dialog ()) << "the dialog stays for another name";
	EXPECT_EQ ("  drums and bass\nfor the first day", description_of ("Tracking Setup"));
	d->response (Gtk::RESPONSE_CANCEL);
	run_main_loop (50);
	EXPECT_FALSE (dialog ());
	stop_auto_answers ();
}

TEST_F (SessionOps, TheSessionDialogCreatesASessionFromATemplate)
{
	/* a user template made from a session with a track */
	{
		VELMOR::Session* s = create ("source");
		s->new_audio_track (1, 2, 0, 1, "Vox", 0);
		ASSERT_EQ (s->save_template ("Vocals", "one track"), 0);
		ui->unload_session (false, true);
	}

	SessionDialog* sd = new SessionDialog (SessionDialog::New, "", "", "", true);
	sd->show ();
	sd->folder_chooser ().set_current_folder (folder_root);
	run_main_loop_until ([&] { return sd->folder_chooser ().get_filename () == folder_root; }, 2000);
	sd->name_entry ().set_text ("from-template");
	Glib::RefPtr<Gtk::TreeModel> model = sd->template_view ().get_model ();
	bool selected = false;
	for (auto it = model->children ().begin (); it != model->children ().end (); ++it) {
		std::string name;
		it->get_value (0, name);
		if (name == "Vocals") {
			sd->template_view ().get_selection ()->select (it);
			selected = true;
		}
	}
	ASSERT_TRUE (selected);
	ui->session_dialog_response_handler (Gtk::RESPONSE_ACCEPT, sd);
	run_main_loop (50);
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (ui->session ()->name (), "from-template");
	EXPECT_TRUE (exists (folder_root + "/from-template/from-template.praxel"));
	EXPECT_TRUE (ui->session ()->route_by_name ("Vox"));
	/* the name was typed programmatically, not with keys: the session counts as unnamed */
	EXPECT_TRUE (ui->session ()->unnamed ());
}

TEST_F (SessionOps, TheStartUpMachineCreatesTheCommandLineSessionWithoutADialog)
{
	std::string const folder = folder_root + "/cli";
	touch_been_here_before ();
	VELMOR_COMMAND_LINE::session_name = folder;
	VELMOR_COMMAND_LINE::new_session = true;

	StartupFSM fsm (*ui->engine_control (true));
	StartupFSM::Result result = StartupFSM::ExitProgram;
	bool got = false;
	fsm.signal_response ().connect ([&] (StartupFSM::Result r) { result = r; got = true; });
	EXPECT_EQ (fsm.state (), StartupFSM::WaitingForSessionPath);
	fsm.start ();
	EXPECT_TRUE (got);
	EXPECT_EQ (result, StartupFSM::LoadSession);
	EXPECT_TRUE (fsm.session_is_new_value ());
	EXPECT_EQ (fsm.session_path_value (), folder);
	EXPECT_EQ (fsm.session_name_value (), "cli");
	EXPECT_EQ (fsm.bus_profile_channels (), 2);
	EXPECT_FALSE (fsm.current_session_dialog ());

	VELMOR_COMMAND_LINE::session_name.clear ();
	VELMOR_COMMAND_LINE::new_session = false;
}

/* A template named on the command line with a new session is looked for
 * among the user's templates, then among the scripts that set up a
 * session (a script of the name wins); a name found nowhere names a folder
 * of the user's template folder. */
TEST_F (SessionOps, TheStartUpMachineFindsTheCommandLineTemplateByName)
{
	touch_been_here_before ();
	{
		VELMOR::Session* s = create ("templates-source");
		ASSERT_EQ (s->save_template ("Vocals", "one track"), 0);
		ASSERT_EQ (s->save_template ("Both", "a template and a script"), 0);
		ui->unload_session (false, true);
	}
	std::string vocals;
	{
		std::vector<VELMOR::TemplateInfo> list;
		VELMOR::find_session_templates (list, false);
		for (auto const& t : list) {
			if (t.name == "Vocals") {
				vocals = t.path;
			}
		}
	}
	ASSERT_FALSE (vocals.empty ());
	std::string const scripts = VELMOR::LuaScripting::user_script_dir ();
	std::string const band = scripts + "/band.lua";
	std::string const choir = scripts + "/choir.lua";
	std::string const both = scripts + "/both.lua";
	write_file (band, "velmor { type = 'SessionInit', name = 'Live Band' }\nfunction factory () return function () end end\n");
	write_file (choir, "velmor { type = 'EditorAction', name = 'Choir' }\nfunction factory () return function () end end\n"
	                   "function session_setup () return true end\n");
	write_file (both, "velmor { type = 'SessionInit', name = 'Both' }\nfunction factory () return function () end end\n");
	VELMOR::LuaScripting::instance ().refresh ();

	struct {
		std::string name;
		std::string expected;
	} const cases[] = {
		{ "Vocals", vocals },
		{ "Live Band", "urn:velmor:" + band },
		{ "Choir", "urn:velmor:" + choir },
		{ "Both", "urn:velmor:" + both },
		{ "Nowhere", Glib::build_filename (VELMOR::user_template_directory (), "Nowhere") },
	};
	int n = 0;
	for (auto const& c : cases) {
		VELMOR_COMMAND_LINE::session_name = folder_root + "/cli-template-" + std::to_string (++n);
		VELMOR_COMMAND_LINE::new_session = true;
		VELMOR_COMMAND_LINE::load_template = c.name;
		StartupFSM fsm (*ui->engine_control (true));
		StartupFSM::Result result = StartupFSM::ExitProgram;
		fsm.signal_response ().connect ([&] (StartupFSM::Result r) { result = r; });
		fsm.start ();
		EXPECT_EQ (result, StartupFSM::LoadSession) << c.name;
		EXPECT_EQ (fsm.session_template_value (), c.expected) << c.name;
		EXPECT_FALSE (fsm.current_session_dialog ()) << c.name;
	}
	VELMOR_COMMAND_LINE::session_name.clear ();
	VELMOR_COMMAND_LINE::new_session = false;
	VELMOR_COMMAND_LINE::load_template.clear ();
	for (std::string const& f : { band, choir, both }) {
		::unlink (f.c_str ());
	}
	VELMOR::LuaScripting::instance ().refresh ();
}

TEST_F (SessionOps, ASessionRefusedOnTheCommandLineSaysWhyOverTheSessionDialog)
{
	/* once, the session dialog came up with no word on why the named session was not opened */
	touch_been_here_before ();
	std::string const damaged = folder_root + "/damaged";
	ASSERT_EQ (g_mkdir_with_parents (damaged.c_str (), 0755), 0);
	ASSERT_TRUE (ZELT::write_file_atomically (state_file (damaged, "damaged"), "<Session version=\"7000\"><Routes>"));
	struct {
		std::string path;
		char const* reason;
	} const cases[] = {
		{ folder_root + "/nowhere", "There is no session at" },
		{ damaged, "is damaged or incomplete" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.path);
		VELMOR_COMMAND_LINE::session_name = c.path;
		VELMOR_COMMAND_LINE::new_session = false;
		StartupFSM fsm (*ui->engine_control (true));
		bool got = false;
		fsm.signal_response ().connect ([&] (StartupFSM::Result) { got = true; });
		AutoAnswer why { c.reason, Gtk::RESPONSE_OK };
		auto_answer (&why);
		fsm.start ();
		run_main_loop_until ([&] { return why.answered > 0; }, 3000);
		EXPECT_EQ (why.answered, 1);
		EXPECT_NE (fsm.command_line_refusal ().find (c.path), std::string::npos) << fsm.command_line_refusal ();
		/* the other ways on are offered */
		EXPECT_TRUE (fsm.current_session_dialog ());
		EXPECT_FALSE (got);
		stop_auto_answers ();
	}
	VELMOR_COMMAND_LINE::session_name.clear ();
}

/* A state file cut short (a full disk, a crash): said once, in one window, before the
 * open session is closed; its intact backup is offered in its place. "Cancel" keeps the
 * open session; "Open the Backup" opens it, the damaged file kept aside. Once this said
 * the file was damaged, then twice that it did not exist, with the XML error four times,
 * offered nothing, and had closed the open session already. */
TEST_F (SessionOps, ACutStateFileIsSaidOnceItsBackupOfferedAndTheOpenSessionKept)
{
	/* "cut", saved twice (its backup has no "Bass"), then its state file cut short */
	create ("cut");
	ASSERT_TRUE (ui->session ());
	ui->save_state ("", false);
	ui->session ()->new_audio_track (1, 2, 0, 1, "Bass", 0);
	ui->save_state ("", false);
	std::string const cut_folder = folder_root + "/cut";
	std::string const sf = state_file (cut_folder, "cut");
	ui->unload_session (false, true);
	std::string whole;
	ASSERT_TRUE (ZELT::read_file (sf, whole));
	std::string const damaged = whole.substr (0, whole.size () / 3);
	std::string backup;
	ASSERT_TRUE (ZELT::read_file (sf + ".bak", backup));
	ASSERT_TRUE (ZELT::write_file_atomically (sf, damaged));

	create ("open");
	ASSERT_TRUE (ui->session ());
	ui->save_state ("", false);
	ASSERT_TRUE (session_shown ());

	struct Case {
		const char* what;
		bool backup_there;
		bool session_open; /* "open" is open while it is asked for */
		const char* window;
		int answer;
		bool opened;
	} const cases[] = {
		/* (the load's own failure message: nothing else to offer) */
		{ "no backup: told, the open session stays", false, true, "Loading Error", Gtk::RESPONSE_OK, false },
		{ "the backup declined: the open session stays", true, true, "Damaged Session File", Gtk::RESPONSE_CANCEL, false },
		{ "the backup taken", true, true, "Damaged Session File", Gtk::RESPONSE_ACCEPT, true },
		{ "no session open, the backup taken", true, false, "Damaged Session File", Gtk::RESPONSE_ACCEPT, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.backup_there) {
			ASSERT_TRUE (ZELT::write_file_atomically (sf + ".bak", backup));
		} else {
			::g_unlink ((sf + ".bak").c_str ());
		}
		ASSERT_TRUE (ZELT::write_file_atomically (sf, damaged));
		::g_unlink ((sf + ".damaged").c_str ());
		if (!c.session_open) {
			ui->unload_session (false, true);
		} else if (!ui->session () || ui->session ()->name () != "open") {
			ASSERT_EQ (ui->load_session (folder_root + "/open", "open", ""), 0);
			ASSERT_TRUE (session_shown ());
		}
		ui->clear_errors ();
		AutoAnswer told { c.window, c.answer };
		/* anything else said about it is said twice */
		AutoAnswer more { "cut", Gtk::RESPONSE_OK };
		auto_answer (&told);
		auto_answer (&more);
		EXPECT_EQ (ui->load_session (cut_folder, "cut", ""), c.opened ? 0 : -1);
		run_main_loop (200);
		stop_auto_answers ();
		ASSERT_EQ (told.answered, 1);
		EXPECT_EQ (more.answered, 0) << more.seen[0];
		std::string const& t = told.seen[0];
		/* the reason once, with where the file breaks off */
		EXPECT_NE (t.find ("the state file \"" + sf + "\" is damaged or incomplete (not a well-formed XML document: line "), std::string::npos) << t;
		EXPECT_EQ (t.find ("does not exist"), std::string::npos) << t;
		EXPECT_EQ (t.find ("line "), t.rfind ("line ")) << t;
		EXPECT_NE (t.find (c.backup_there ? "Open the Backup" : "did not load successfully"), std::string::npos) << t;
		std::ostringstream errors;
		ui->dump_errors (errors, 0);
		EXPECT_EQ (errors.str (), "") << "the error log says it again";
		if (!c.opened) {
			ASSERT_TRUE (ui->session ());
			EXPECT_EQ (ui->session ()->name (), "open");
			std::string now;
			ZELT::read_file (sf, now);
			EXPECT_EQ (now, damaged) << "the damaged file was touched";
			continue;
		}
		/* the backup is the session now; the damaged file is kept, not deleted */
		ASSERT_TRUE (ui->session ());
		EXPECT_EQ (ui->session ()->name (), "cut");
		EXPECT_FALSE (ui->session ()->route_by_name ("Bass"));
		std::string kept;
		ASSERT_TRUE (ZELT::read_file (sf + ".damaged", kept));
		EXPECT_EQ (kept, damaged);
		EXPECT_NE (t.find ("cut.praxel.damaged"), std::string::npos) << t;
	}

	/* named on the command line at start-up: the same question, and with the backup
	 * taken the start-up goes on to load the session (from the session dialog, a
	 * damaged file once ended the program) */
	ui->unload_session (false, true);
	ASSERT_TRUE (ZELT::write_file_atomically (sf, damaged));
	::g_unlink ((sf + ".damaged").c_str ());
	touch_been_here_before ();
	VELMOR_COMMAND_LINE::session_name = cut_folder;
	VELMOR_COMMAND_LINE::new_session = false;
	{
		StartupFSM fsm (*ui->engine_control (true));
		StartupFSM::Result result = StartupFSM::ExitProgram;
		bool got = false;
		fsm.signal_response ().connect ([&] (StartupFSM::Result r) { result = r; got = true; });
		AutoAnswer told { "Damaged Session File", Gtk::RESPONSE_ACCEPT };
		auto_answer (&told);
		fsm.start ();
		run_main_loop_until ([&] { return got; }, 5000);
		stop_auto_answers ();
		EXPECT_EQ (told.answered, 1);
		EXPECT_TRUE (got);
		EXPECT_EQ (result, StartupFSM::LoadSession);
		EXPECT_EQ (fsm.session_name_value (), "cut");
		std::string now;
		ZELT::read_file (sf, now);
		EXPECT_EQ (now, backup);
	}
	VELMOR_COMMAND_LINE::session_name.clear ();
}

/* A damaged state file without a backup chosen in the start-up's session dialog: said
 * once, and the dialog comes again for another choice (it once ended the program with
 * "Something went seriously wrong"). */
TEST_F (SessionOps, ADamagedSessionChosenAtStartUpIsRefusedAndTheDialogComesAgain)
{
	touch_been_here_before ();
	std::string const damaged = folder_root + "/broken";
	ASSERT_EQ (g_mkdir_with_parents (damaged.c_str (), 0755), 0);
	ASSERT_TRUE (ZELT::write_file_atomically (state_file (damaged, "broken"), "<Session version=\"7000\"><Routes>"));
	StartupFSM fsm (*ui->engine_control (true));
	bool got = false;
	fsm.signal_response ().connect ([&] (StartupFSM::Result) { got = true; });
	fsm.start ();
	ASSERT_TRUE (fsm.current_session_dialog ());
	SessionDialog* sd = fsm.current_session_dialog ();
	sd->notebook ().set_current_page (2);
	sd->existing_chooser ().set_filename (state_file (damaged, "broken"));
	run_main_loop_until ([&] { return sd->existing_chooser ().get_filename () == state_file (damaged, "broken"); }, 2000);
	AutoAnswer told { "is damaged or incomplete", Gtk::RESPONSE_OK };
	AutoAnswer again { "is damaged or incomplete", Gtk::RESPONSE_OK };
	auto_answer (&told);
	auto_answer (&again);
	fsm.dialog_response_handler (Gtk::RESPONSE_ACCEPT, StartupFSM::NewSessionDialog);
	run_main_loop (200);
	stop_auto_answers ();
	EXPECT_EQ (told.answered, 1);
	EXPECT_EQ (again.answered, 0) << again.seen[0];
	ASSERT_FALSE (told.seen.empty ());
	EXPECT_NE (told.seen[0].find ("Session not loaded"), std::string::npos) << told.seen[0];
	EXPECT_FALSE (got) << "the start-up ended";
	EXPECT_EQ (fsm.current_session_dialog (), sd);
	EXPECT_TRUE (sd->get_visible ());
}

TEST_F (SessionOps, ARepairedSessionSaysWhatWasRepaired)
{
	create ("mended");
	std::string const folder = folder_root + "/mended";
	ui->unload_session (false, true);
	XMLTree tree;
	ASSERT_TRUE (tree.read (state_file (folder, "mended")));
	XMLNode* locations = tree.root ()->child ("Locations");
	ASSERT_TRUE (locations);
	XMLNode* l = locations->add_child ("Location");
	l->set_property ("name", std::string ("verse"));
	l->set_property ("start", std::string ("a0"));
	l->set_property ("end", std::string ("nowhere"));
	ASSERT_TRUE (tree.write ());
	AutoAnswer told { "\"verse\"", Gtk::RESPONSE_OK };
	auto_answer (&told);
	EXPECT_EQ (ui->load_session (folder, "mended", ""), 0);
	run_main_loop_until ([&] { return told.answered > 0; }, 3000);
	EXPECT_EQ (told.answered, 1);
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (exists (state_file (folder, "mended") + ".original"));
	stop_auto_answers ();
}

/* Each plug-in of the session that is not had here is named in "Missing Plugins"
 * with its track and the reason (once only the log had the reasons). */
TEST_F (SessionOps, EachMissingPluginIsListedWithItsTrackAndWhy)
{
	create ("plugs");
	ASSERT_TRUE (ui->session ());
	ui->session ()->new_audio_track (1, 2, 0, 1, "Gtr", 0);
	ui->save_state ("", false);
	std::string const folder = folder_root + "/plugs";
	ui->unload_session (false, true);

	XMLTree tree;
	ASSERT_TRUE (tree.read (state_file (folder, "plugs")));
	XMLNode* gtr = nullptr;
	for (XMLNode* r : tree.root ()->child ("Routes")->children ("Route")) {
		if (r->attribute_value ("name") == "Gtr") gtr = r;
	}
	ASSERT_TRUE (gtr);
	/* a library that is installed but refuses to make an instance: the row carries
	 * the loader's own reason, not only that it failed */
	std::string const failing = std::string (PRAXEL_TEST_LADSPA_DIR) + "/failing_ladspa.so";
	ASSERT_TRUE (Glib::file_test (failing, Glib::FILE_TEST_EXISTS)) << failing;
	/* LV2 bundles that are installed and broken: what the scan found wrong is the
	 * reason, with the bundle, not "not installed" */
	std::string const lv2 = folder_root + "/lv2";
	auto bundle = [&] (std::string const& name, std::vector<std::pair<std::string, std::string>> const& files) {
		std::string const b = lv2 + "/" + name;
		g_mkdir_with_parents (b.c_str (), 0755);
		for (auto const& f : files) {
			ZELT::write_file_atomically (b + "/" + f.first, f.second);
		}
		return b;
	};
	auto manifest = [] (std::string const& uri, std::string const& binary, std::string const& data) {
		return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n<" + uri +
		       "> a lv2:Plugin ;\n  lv2:binary <" + binary + "> ;\n  rdfs:seeAlso <" + data + "> .\n";
	};
	auto description = [] (std::string const& uri) {
		return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix doap: <http://usefulinc.com/ns/doap#> .\n<" + uri +
		       "> a lv2:Plugin ;\n  doap:name \"Broken\" ;\n  lv2:port [ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] .\n";
	};
	std::string const bad_data = bundle ("bad-data.lv2", { { "manifest.ttl", manifest ("urn:praxel:test:bad-data", "bad.so", "bad.ttl") },
	                                                       { "bad.ttl", "@prefix doap: <http://usefulinc.com/ns/doap#> .\n<urn:praxel:test:bad-data> doap:name \"Bad ;\n" },
	                                                       { "bad.so", "not a library" } });
	/* (cut short, as a full disk leaves a file) */
	std::string const bad_manifest = bundle ("bad-manifest.lv2", { { "manifest.ttl", manifest ("urn:praxel:test:bad-manifest", "plug.so", "plug.ttl").substr (0, 150) },
	                                                               { "plug.ttl", description ("urn:praxel:test:bad-manifest") } });
	std::string const no_binary = bundle ("no-binary.lv2", { { "manifest.ttl", manifest ("urn:praxel:test:no-binary", "gone.so", "plug.ttl") },
	                                                         { "plug.ttl", description ("urn:praxel:test:no-binary") } });
	const char* old_lv2_path = getenv ("LV2_PATH");
	std::string const saved_lv2_path = old_lv2_path ? old_lv2_path : "";
	setenv ("LV2_PATH", lv2.c_str (), 1);
	const char* old_ladspa_path = getenv ("LADSPA_PATH");
	std::string const saved_ladspa_path = old_ladspa_path ? old_ladspa_path : "";
	setenv ("LADSPA_PATH", PRAXEL_TEST_LADSPA_DIR, 1);
	VELMOR::PluginManager::instance ().refresh ();
	ASSERT_TRUE (VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "4242"));
	struct Plug {
		char const* name;
		char const* type;
		char const* uid;
		std::string why;
	} const plugs[] = {
		{ "Shimmer", "LV2", "urn:praxel:test:not-here", "Shimmer (Gtr): it is not installed here (no LV2 plug-in \"urn:praxel:test:not-here\" was found)" },
		{ "Tape", "VST9", "77", "Tape (Gtr): its kind of plug-in (\"VST9\") is not one this program loads" },
		{ "Nameless", "LADSPA", "", "Nameless (Gtr): the session does not say which plug-in it is" },
		{ "Failing", "LADSPA", "4242",
		  "Failing (Gtr): it is installed (\"" + failing + "\") but could not be loaded or started: the LADSPA plug-in \"Failing\" refused to make an instance at " },
		{ "BadData", "LV2", "urn:praxel:test:bad-data",
		  "BadData (Gtr): it is installed (\"" + bad_data + "/\") but the plug-in scan left it out: the description of urn:praxel:test:bad-data is incomplete or malformed (" +
		      bad_data + "/bad.ttl:" },
		{ "BadManifest", "LV2", "urn:praxel:test:bad-manifest", "BadManifest (Gtr): it is installed (\"" + bad_manifest + "/\") but the plug-in scan left it out: " },
		{ "NoBinary", "LV2", "urn:praxel:test:no-binary",
		  "NoBinary (Gtr): it is installed (\"" + no_binary + "/\") but the plug-in scan left it out: the binary of urn:praxel:test:no-binary is missing from the bundle (\"" +
		      no_binary + "/gone.so\"); it is left out" },
	};
	int id = 990000;
	for (Plug const& p : plugs) {
		XMLNode* n = gtr->add_child ("Processor");
		n->set_property ("id", std::to_string (id++));
		n->set_property ("name", std::string (p.name));
		n->set_property ("type", std::string (p.type));
		if (*p.uid) {
			n->set_property ("unique-id", std::string (p.uid));
		}
		n->set_property ("active", std::string ("1"));
	}
	ASSERT_TRUE (tree.write ());

	UIConfiguration::instance ().set_show_manager_if_plugins_are_missing (false);
	AutoAnswer told { "Missing Plugins", Gtk::RESPONSE_NO };
	auto_answer (&told);
	EXPECT_EQ (ui->load_session (folder, "plugs", ""), 0);
	run_main_loop_until ([&] { return told.answered > 0; }, 3000);
	stop_auto_answers ();
	if (old_ladspa_path) {
		setenv ("LADSPA_PATH", saved_ladspa_path.c_str (), 1);
	} else {
		unsetenv ("LADSPA_PATH");
	}
	if (old_lv2_path) {
		setenv ("LV2_PATH", saved_lv2_path.c_str (), 1);
	} else {
		unsetenv ("LV2_PATH");
	}
	ASSERT_EQ (told.answered, 1);
	ASSERT_EQ (told.seen.size (), 1u);
	for (Plug const& p : plugs) {
		EXPECT_NE (told.seen[0].find (p.why), std::string::npos) << p.name << " in:\n" << told.seen[0];
	}
	/* the cut manifest is named where the scan found it cut */
	EXPECT_NE (told.seen[0].find (bad_manifest + "/manifest.ttl:"), std::string::npos) << told.seen[0];
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (ui->session ()->route_by_name ("Gtr"));
	UIConfiguration::instance ().set_show_manager_if_plugins_are_missing (true);
}

/* "Missing Plugins" after a load: "Yes" (offered while the plug-in index was
 * never built) scans every plug-in and then shows the plug-in manager; "No"
 * scans nothing, and the manager comes only when the option asks for it. */
TEST_F (SessionOps, MissingPluginsYesScansAndOpensThePluginManager)
{
	create ("rescan");
	ASSERT_TRUE (ui->session ());
	ui->session ()->new_audio_track (1, 2, 0, 1, "Keys", 0);
	ui->save_state ("", false);
	std::string const folder = folder_root + "/rescan";
	ui->unload_session (false, true);
	XMLTree tree;
	ASSERT_TRUE (tree.read (state_file (folder, "rescan")));
	for (XMLNode* r : tree.root ()->child ("Routes")->children ("Route")) {
		if (r->attribute_value ("name") == "Keys") {
			XMLNode* n = r->add_child ("Processor");
			n->set_property ("id", std::string ("991234"));
			n->set_property ("name", std::string ("Shimmer"));
			n->set_property ("type", std::string ("LV2"));
			n->set_property ("unique-id", std::string ("urn:praxel:test:not-here"));
			n->set_property ("active", std::string ("1"));
		}
	}
	ASSERT_TRUE (tree.write ());

	VELMOR::PluginManager& pm (VELMOR::PluginManager::instance ());
	std::string const cache = Glib::build_filename (VELMOR::user_config_directory (), "plugin_cache");
	auto manager_shown = [] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_title () == "Plugin Manager" && w->get_visible ()) {
				return true;
			}
		}
		return false;
	};
	auto hide_manager = [] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_title () == "Plugin Manager") {
				w->hide ();
			}
		}
	};
	struct Case {
		bool index_built;
		int answer;
		bool manager_option;
		bool scanned;
		bool manager;
	} const cases[] = {
		{ false, Gtk::RESPONSE_YES, false, true, true },
		{ false, Gtk::RESPONSE_NO, false, false, false },
		{ false, Gtk::RESPONSE_NO, true, false, true },
		{ true, Gtk::RESPONSE_OK, false, false, false },
		{ true, Gtk::RESPONSE_OK, true, false, true },
	};
	bool const option_before = UIConfiguration::instance ().get_show_manager_if_plugins_are_missing ();
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.index_built) + " " + std::to_string (c.answer) + " " + std::to_string (c.manager_option));
		if (c.index_built) {
			pm.refresh ();
			ASSERT_TRUE (pm.cache_valid ());
		} else {
			g_unlink (cache.c_str ());
			ASSERT_FALSE (pm.cache_valid ());
		}
		hide_manager ();
		UIConfiguration::instance ().set_show_manager_if_plugins_are_missing (c.manager_option);
		std::atomic<int> scan_messages { 0 };
		ZELT::ScopedConnection scanning;
		VELMOR::PluginManager::PluginScanMessage.connect_same_thread (scanning, [&] (std::string kind, std::string, bool) {
			scan_messages += kind != "closeme";
		});
		AutoAnswer told { "Missing Plugins", c.answer };
		auto_answer (&told);
		EXPECT_EQ (ui->load_session (folder, "rescan", ""), 0);
		run_main_loop_until ([&] { return told.answered > 0; }, 3000);
		stop_auto_answers ();
		EXPECT_EQ (told.answered, 1);
		EXPECT_EQ (scan_messages.load () > 0, c.scanned);
		if (c.scanned) {
			EXPECT_TRUE (pm.cache_valid ()) << "the scan left no index";
		}
		/* the loader shows the manager before it returns */
		test_support::drain_events ();
		EXPECT_EQ (manager_shown (), c.manager);
		hide_manager ();
		ui->unload_session (false, true);
	}
	UIConfiguration::instance ().set_show_manager_if_plugins_are_missing (option_before);
}

TEST_F (SessionOps, TheStartUpMachineRefusesAnIllegalNewName)
{
	touch_been_here_before ();
	StartupFSM fsm (*ui->engine_control (true));
	bool got = false;
	fsm.signal_response ().connect ([&] (StartupFSM::Result) { got = true; });
	fsm.start ();
	ASSERT_TRUE (fsm.current_session_dialog ());
	SessionDialog* sd = fsm.current_session_dialog ();
	sd->notebook ().set_current_page (0);
	sd->folder_chooser ().set_current_folder (folder_root);
	run_main_loop_until ([&] { return sd->folder_chooser ().get_filename () == folder_root; }, 2000);
	/* a typed separator or colon is named in a message and taken out of the name */
	AutoAnswer msg { "session names may not contain", Gtk::RESPONSE_OK };
	auto_answer (&msg);
	sd->name_entry ().set_text ("dir/na:me");
	EXPECT_EQ (msg.answered, 1);
	EXPECT_EQ (sd->name_entry ().get_text (), "dirname");
	stop_auto_answers ();
	fsm.dialog_response_handler (Gtk::RESPONSE_ACCEPT, StartupFSM::NewSessionDialog);
	EXPECT_TRUE (got);
	EXPECT_EQ (fsm.session_path_value (), folder_root + "/dirname");
	EXPECT_EQ (fsm.session_name_value (), "dirname");
	EXPECT_TRUE (fsm.session_is_new_value ());
}

TEST_F (SessionOps, AnArchivedSessionUnpacksIntoAWorkingSession)
{
	VELMOR::Session* s = create ("iota");
	ASSERT_TRUE (s);
	s->new_audio_track (1, 2, 0, 1, "Bass", 0);
	ui->save_state ("", false);
	std::string const out = folder_root + "/archives";
	g_mkdir_with_parents (out.c_str (), 0755);

	AutoAnswer sad { "Zip/Archive Current Session", Gtk::RESPONSE_OK, [out] (Gtk::Dialog& d) {
		SessionArchiveDialog* a = dynamic_cast<SessionArchiveDialog*> (&d);
		ASSERT_TRUE (a);
		a->set_target_folder (out);
		run_main_loop_until ([a, out] { return a->target_folder () == out; }, 2000);
		a->set_name ("iota-packed");
		a->set_compression_level (0);
	} };
	auto_answer (&sad);
	ui->archive_session ();
	EXPECT_EQ (sad.answered, 1);
	std::string const archive = out + "/iota-packed" + VELMOR::session_archive_suffix;
	ASSERT_TRUE (exists (archive));

	/* unpacked elsewhere it opens as the same session */
	std::string const elsewhere = folder_root + "/restored";
	std::string path, snap;
	ASSERT_EQ (VELMOR::inflate_session (archive, elsewhere, path, snap), 0);
	EXPECT_TRUE (exists (state_file (path, snap)));
	ui->unload_session (false, true);
	EXPECT_EQ (ui->load_session (path, snap, ""), 0);
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (ui->session ()->route_by_name ("Bass"));

	/* a second archive of that name is not offered over the first */
	AutoAnswer again { "Zip/Archive Current Session", Gtk::RESPONSE_CANCEL, [out] (Gtk::Dialog& d) {
		SessionArchiveDialog* a = dynamic_cast<SessionArchiveDialog*> (&d);
		ASSERT_TRUE (a);
		a->set_target_folder (out);
		run_main_loop_until ([a, out] { return a->target_folder () == out; }, 2000);
		a->set_name ("iota-packed");
		EXPECT_FALSE (a->get_widget_for_response (Gtk::RESPONSE_OK)->is_sensitive ());
	} };
	auto_answer (&again);
	ui->archive_session ();
	EXPECT_EQ (again.answered, 1);
}

TEST_F (SessionOps, ADemoSessionChosenInTheDialogIsUnpackedAndOpened)
{
	/* a demo archive served on loopback */
	std::string const www = folder_root + "/www";
	g_mkdir_with_parents (www.c_str (), 0755);
	create ("kappa");
	ui->session ()->new_audio_track (1, 2, 0, 1, "Drums", 0);
	ui->save_state ("", false);
	ui->unload_session (false, true);
	std::string const cmd = "tar -cJf '" + www + "/kappa.tar.xz' -C '" + folder_root + "' kappa";
	ASSERT_EQ (system (cmd.c_str ()), 0);
	WebServer server;
	ASSERT_TRUE (server.start (www, folder_root));
	write_file (www + "/index.xml", "<Library><Sessions><Resource name=\"Kappa\" url=\"" + server.url ("kappa.tar.xz") +
	                                    "\" file=\"kappa.tar.xz\" size=\"2 MB\"/></Sessions></Library>");
	VELMOR::Config->set_demo_session_index_url (server.url ("index.xml"));

	SessionDialog* sd = new SessionDialog (SessionDialog::Recent, "", "", "", true);
	sd->signal_response ().connect (sigc::bind (sigc::mem_fun (*ui, &VELMOR_UI::session_dialog_response_handler), sd));
	sd->show ();
	sd->notebook ().set_current_page (3);
	std::string const parent = folder_root + "/demos";
	g_mkdir_with_parents (parent.c_str (), 0755);
	sd->demo_folder ().set_current_folder (parent);
	run_main_loop_until ([&] { return sd->demo_folder ().get_filename () == parent; }, 2000);
	ASSERT_EQ (sd->demo_view ().get_model ()->children ().size (), 1u);
	sd->demo_view ().get_selection ()->select (sd->demo_view ().get_model ()->children ().begin ());
	sd->demo_name ().set_text ("Groove");
	sd->open_pressed ();
	run_main_loop (50);
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (ui->session ()->path (), parent + "/Groove");
	EXPECT_EQ (ui->session ()->snap_name (), "Groove");
	EXPECT_TRUE (ui->session ()->route_by_name ("Drums"));
	VELMOR::Config->set_demo_session_index_url ("");
}

TEST_F (SessionOps, OlderStateFilesAreNotedAndNewerOnesRefused)
{
	create ("lambda");
	std::string const folder = folder_root + "/lambda";
	ui->unload_session (false, true);
	std::string const original = read_file (state_file (folder, "lambda"));

	struct {
		char const* version;
		char const* question;
		int result;
	} const cases[] = {
		{ "999", "from an older version", 0 },
		{ "2000", "Loading Error", -1 },
	};
	for (auto const& c : cases) {
		XMLTree tree;
		ASSERT_TRUE (tree.read_buffer (original));
		tree.root ()->set_property ("version", std::string (c.version));
		ASSERT_TRUE (tree.write (state_file (folder, "lambda")));
		AutoAnswer q { c.question, Gtk::RESPONSE_OK };
		auto_answer (&q);
		EXPECT_EQ (ui->load_session (folder, "lambda", ""), c.result) << c.version;
		run_main_loop_until ([&] { return q.answered > 0; }, 3000);
		EXPECT_EQ (q.answered, 1) << c.version;
		EXPECT_EQ (ui->session () != 0, c.result == 0) << c.version;
		stop_auto_answers ();
		if (ui->session ()) {
			ui->unload_session (false, true);
		}
	}
}

TEST_F (SessionOps, AutosaveWritesThePendingStateOnlyWhenDirtyAndEnabled)
{
	VELMOR::Session* s = create ("mu");
	ASSERT_TRUE (s);
	std::string const folder = folder_root + "/mu";
	std::string const pending = folder + "/mu" + VELMOR::pending_suffix;
	std::string const saved = read_file (state_file (folder, "mu"));

	struct {
		bool dirty;
		bool enabled;
		bool written;
	} const cases[] = {
		{ false, true, false },
		{ true, false, false },
		{ true, true, true },
	};
	for (auto const& c : cases) {
		g_unlink (pending.c_str ());
		VELMOR::Config->set_periodic_safety_backups (c.enabled);
		if (c.dirty) {
			s->set_dirty ();
		}
		EXPECT_TRUE (ui->autosave_session ());
		EXPECT_EQ (exists (pending), c.written) << c.dirty << c.enabled;
		EXPECT_EQ (read_file (state_file (folder, "mu")), saved);
	}
	VELMOR::Config->set_periodic_safety_backups (true);
}

TEST_F (SessionOps, TheFirstRunWizardLeadsToANewSessionOrEndsTheProgram)
{
	struct {
		int answer;
		bool session_dialog_next;
	} const cases[] = {
		{ Gtk::RESPONSE_APPLY, true },
		{ Gtk::RESPONSE_CLOSE, false },
	};
	for (auto const& c : cases) {
		g_unlink (VELMOR::been_here_before_path ().c_str ());
		StartupFSM fsm (*ui->engine_control (true));
		std::vector<StartupFSM::Result> results;
		fsm.signal_response ().connect ([&] (StartupFSM::Result r) { results.push_back (r); });
		EXPECT_EQ (fsm.state (), StartupFSM::WaitingForNewUser);
		fsm.start ();
		ASSERT_TRUE (fsm.current_new_user_dialog ());
		if (c.answer == Gtk::RESPONSE_CLOSE) {
			/* the window closed as its close button does it */
			NewUserWizard* w = fsm.current_new_user_dialog ();
			ASSERT_TRUE (run_main_loop_until ([&] { return (bool) w->get_window (); }, 2000));
			GdkEvent* ev = gdk_event_new (GDK_DELETE);
			ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
			ev->any.send_event = TRUE;
			gtk_main_do_event (ev);
			gdk_event_free (ev);
		} else {
			fsm.current_new_user_dialog ()->response (c.answer);
		}
		run_main_loop (20);
		EXPECT_EQ (exists (VELMOR::been_here_before_path ()), c.session_dialog_next) << c.answer;
		if (c.session_dialog_next) {
			EXPECT_TRUE (results.empty ());
			ASSERT_TRUE (fsm.current_session_dialog ());
			/* a first run always starts on the new-session page */
			EXPECT_EQ (fsm.current_session_dialog ()->notebook ().get_current_page (), 0);
		} else {
			EXPECT_EQ (results, std::vector<StartupFSM::Result> { StartupFSM::ExitProgram });
		}
	}
	touch_been_here_before ();
}

/* A first run with a new session named on the command line ("praxel -N
 * <folder>"): the wizard comes first, and after it the session dialog on its
 * new-session page; the command line's session is not taken up on this road
 * (nothing is made, nothing reported). */
TEST_F (SessionOps, AfterTheFirstRunWizardTheSessionDialogComesWhateverTheCommandLineNamed)
{
	std::string const folder = folder_root + "/first-cli";
	g_unlink (VELMOR::been_here_before_path ().c_str ());
	VELMOR_COMMAND_LINE::session_name = folder;
	VELMOR_COMMAND_LINE::new_session = true;

	StartupFSM fsm (*ui->engine_control (true));
	std::vector<StartupFSM::Result> results;
	fsm.signal_response ().connect ([&] (StartupFSM::Result r) { results.push_back (r); });
	EXPECT_EQ (fsm.state (), StartupFSM::WaitingForNewUser);
	fsm.start ();
	ASSERT_TRUE (fsm.current_new_user_dialog ());
	fsm.current_new_user_dialog ()->response (Gtk::RESPONSE_APPLY);
	run_main_loop (20);
	EXPECT_TRUE (results.empty ());
	EXPECT_EQ (fsm.state (), StartupFSM::WaitingForSessionPath);
	ASSERT_TRUE (fsm.current_session_dialog ());
	EXPECT_EQ (fsm.current_session_dialog ()->notebook ().get_current_page (), 0);
	EXPECT_TRUE (fsm.session_path_value ().empty ()) << fsm.session_path_value ();
	EXPECT_TRUE (fsm.session_name_value ().empty ()) << fsm.session_name_value ();
	EXPECT_FALSE (exists (folder));

	VELMOR_COMMAND_LINE::session_name.clear ();
	VELMOR_COMMAND_LINE::new_session = false;
	touch_been_here_before ();
}

TEST_F (SessionOps, UnderASessionManagerSwitchingAsksAboutUnsavedWorkAndSavesAndDirtyStateAreReported)
{
	if (!JackServer::available ()) {
		GTEST_SKIP () << "jackd is not installed";
	}
	JackServer jack;
	ASSERT_TRUE (jack.start (44100, 512));

	std::string const first = folder_root + "/managed";
	std::string const second = folder_root + "/other";
	ThreadedManager manager (first);
	/* as the start-up hook connects it */
	struct Connected {
		sigc::connection c;
		~Connected () { c.disconnect (); }
	} load { Zedor2ezu::Application::instance ()->ShouldLoad.connect (sigc::mem_fun (*ui, &VELMOR_UI::load_from_application_api)) };
	setenv ("NSM_URL", manager.url ().c_str (), 1);
	int const started = ui->nsm_init ();
	unsetenv ("NSM_URL");
	ASSERT_EQ (started, 0);
	NSM_Client* nsm = ui->nsm_client ();
	ASSERT_TRUE (nsm);
	ASSERT_TRUE (ui->session ());
	/* the manager's session runs on the JACK server */
	EXPECT_EQ (ui->session ()->path (), first);
	EXPECT_EQ (VELMOR::AudioEngine::instance ()->current_backend_name (), "JACK");
	EXPECT_EQ (VELMOR::AudioEngine::instance ()->sample_rate (), 44100);
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.answers ("/reply") == 1; }, 10000));

	/* unsaved work */
	ui->session ()->new_audio_track (1, 2, 0, 1, "Keep", 0);
	ui->session ()->set_dirty ();
	ASSERT_TRUE (ui->session ()->dirty ());

	/* "Don't close": the work stays and the manager hears that nothing was opened */
	AutoAnswer keep { "Unsaved Session", Gtk::RESPONSE_REJECT };
	auto_answer (&keep);
	manager.open (second);
	EXPECT_TRUE (run_main_loop_until ([&] { nsm->check (0); return keep.answered > 0; }, 5000));
	stop_auto_answers ();
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (ui->session ()->path (), first);
	EXPECT_TRUE (ui->session ()->dirty ());
	EXPECT_TRUE (ui->session ()->route_by_name ("Keep"));
	EXPECT_FALSE (exists (second));
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.answers ("/error") == 1; }, 10000));
	EXPECT_EQ (manager.answers ("/reply"), 1);

	/* "Save and close": the work is saved, then the other session opens */
	AutoAnswer save { "Unsaved Session", Gtk::RESPONSE_ACCEPT };
	auto_answer (&save);
	manager.open (second);
	/* the answer, the save and the switch all happen within one check, however
	 * long they take; the manager's thread hears the reply after it */
	EXPECT_TRUE (run_main_loop_until ([&] { nsm->check (0); return save.answered > 0; }, 10000));
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.answers ("/reply") == 2; }, 10000));
	stop_auto_answers ();
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (ui->session ()->path (), second);
	EXPECT_NE (read_file (state_file (first, "managed")).find ("Keep"), std::string::npos);

	/* the manager hears of each change of the dirty state once (the application's
	 * once-a-second timer reports it), and its save request saves the session */
	VELMOR::Session* s = ui->session ();
	run_main_loop (1300);
	ASSERT_FALSE (s->dirty ());
	/* the manager has heard that the new session is clean */
	ASSERT_TRUE (run_main_loop_until ([&] { return manager.count ("/nsm/client/is_clean") == manager.count ("/nsm/client/is_dirty"); }, 10000));
	int const dirty0 = manager.count ("/nsm/client/is_dirty");
	int const clean0 = manager.count ("/nsm/client/is_clean");
	s->new_audio_track (1, 2, 0, 1, "Later", 0);
	s->set_dirty ();
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.count ("/nsm/client/is_dirty") == dirty0 + 1; }, 10000));
	manager.save ();
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.count ("/reply", "/nsm/client/save") == 1; }, 10000));
	EXPECT_FALSE (s->dirty ());
	EXPECT_NE (read_file (state_file (second, "other")).find ("Later"), std::string::npos);
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.count ("/nsm/client/is_clean") == clean0 + 1; }, 10000));
	s->set_dirty ();
	EXPECT_TRUE (run_main_loop_until ([&] { return manager.count ("/nsm/client/is_dirty") == dirty0 + 2; }, 10000));
	run_main_loop (1200);
	EXPECT_EQ (manager.count ("/nsm/client/is_dirty"), dirty0 + 2);
	EXPECT_EQ (manager.count ("/nsm/client/is_clean"), clean0 + 1);

	ui->unload_session (false, true);
	VELMOR::AudioEngine::instance ()->stop ();
	jack.stop ();
}

TEST_F (SessionOps, APreReleaseBuildShowsItsNoteFirstUnlessTheUserSworeToHeedIt)
{
	touch_been_here_before ();
	std::string const marker =
	        VELMOR::user_config_directory (-1) + "/.i_swear_that_i_will_heed_the_guidelines_stated_in_the_pre_release_dialog";
	struct {
		char const* version;
		bool marker;
		bool note;
	} const cases[] = {
		{ "9.1.pre0", false, true },
		{ "9.1.pre0-42", false, true },
		{ "9.1.pre0", true, false },
		{ "9.1", false, false },
	};
	for (auto const& c : cases) {
		g_unlink (marker.c_str ());
		if (c.marker) {
			write_file (marker, "");
		}
		StartupFSM fsm (*ui->engine_control (true), c.version);
		std::vector<StartupFSM::Result> results;
		fsm.signal_response ().connect ([&] (StartupFSM::Result r) { results.push_back (r); });
		EXPECT_EQ (fsm.state (), c.note ? StartupFSM::WaitingForPreRelease : StartupFSM::WaitingForSessionPath) << c.version << c.marker;
		fsm.start ();
		if (c.note) {
			ASSERT_TRUE (fsm.current_pre_release_dialog ());
			EXPECT_TRUE (fsm.current_pre_release_dialog ()->get_visible ());
			EXPECT_NE (dialog_texts (*fsm.current_pre_release_dialog ()).find (std::string ("build of Praxel ") + c.version), std::string::npos)
			        << dialog_texts (*fsm.current_pre_release_dialog ());
			EXPECT_FALSE (fsm.current_session_dialog ());
			/* a document handed over by the desktop does not end the note */
			fsm.dialog_response_handler (Gtk::RESPONSE_OK, StartupFSM::ApplicationPseudoDialog);
			EXPECT_EQ (fsm.state (), StartupFSM::WaitingForPreRelease);
			EXPECT_FALSE (fsm.current_session_dialog ());
			fsm.current_pre_release_dialog ()->response (Gtk::RESPONSE_OK);
			run_main_loop (20);
			EXPECT_FALSE (fsm.current_pre_release_dialog ());
		}
		/* then, or at once, the session dialog; nothing is decided yet */
		EXPECT_EQ (fsm.state (), StartupFSM::WaitingForSessionPath) << c.version;
		EXPECT_TRUE (fsm.current_session_dialog ()) << c.version;
		EXPECT_TRUE (results.empty ()) << c.version;
		/* the program never writes the marker itself */
		EXPECT_EQ (exists (marker), c.marker) << c.version;
	}
}

TEST_F (SessionOps, TheStartUpMachineWaitsForTheEngineDialogBeforeTheSessionIsLoaded)
{
	if (!JackServer::available ()) {
		GTEST_SKIP () << "jackd is not installed";
	}
	touch_been_here_before ();
	std::string const folder = folder_root + "/jacked";
	VELMOR_COMMAND_LINE::session_name = folder;
	VELMOR_COMMAND_LINE::new_session = true;
	struct Restore {
		~Restore ()
		{
			VELMOR_COMMAND_LINE::session_name.clear ();
			VELMOR_COMMAND_LINE::new_session = false;
		}
	} restore;

	/* a backend that wants setting up, and no server yet */
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	e->stop ();
	EngineControl* ec = ui->engine_control (true);
	ec->backend_panel ().backend_combo.set_active_text ("JACK");
	ASSERT_EQ (e->current_backend_name (), "JACK");
	ASSERT_FALSE (e->running ());

	struct {
		bool start; /* start the engine in the dialog, or close the dialog */
		std::vector<StartupFSM::Result> results;
	} const cases[] = {
		{ false, { StartupFSM::ExitProgram } },
		{ true, { StartupFSM::LoadSession } },
	};
	for (auto const& c : cases) {
		StartupFSM fsm (*ec);
		std::vector<StartupFSM::Result> results;
		fsm.signal_response ().connect ([&] (StartupFSM::Result r) { results.push_back (r); });
		fsm.start ();
		/* the session is known, the engine is not: the engine dialog comes */
		EXPECT_EQ (fsm.state (), StartupFSM::WaitingForEngineParams) << c.start;
		EXPECT_TRUE (ec->get_visible ()) << c.start;
		EXPECT_TRUE (results.empty ()) << c.start;
		EXPECT_EQ (fsm.session_path_value (), folder);

		JackServer jack;
		if (c.start) {
			ASSERT_TRUE (jack.start (48000, 256));
			ec->device_panel ().device_combo.set_active_text ("Default");
			ec->start_stop_button_clicked ();
			ASSERT_TRUE (e->running ()) << e->last_backend_error ();
			/* the engine runs: the dialog goes, and the machine hands over the session */
			EXPECT_FALSE (ec->get_visible ());
		} else {
			ec->response (Gtk::RESPONSE_CANCEL);
		}
		run_main_loop (20);
		EXPECT_EQ (results, c.results) << c.start;
		EXPECT_FALSE (exists (folder)) << "the machine never builds the session itself";
		e->stop ();
	}
}
