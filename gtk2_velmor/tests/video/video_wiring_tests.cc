/* How the application object hands video and transport work to the other
 * parts of the program: the "add-video" tool window is the real add-video
 * dialog (and the Open Video command uses that same dialog), and the
 * editor's transition to roll leaves an outside transport master alone.
 * Runs with a real engine (dummy backend), a session and the stand-in video
 * server on a loopback port. */

#include <cstdlib>
#include <string>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"

#include "config/ui_config.h"
#include "windows/window_manager.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"

#include "editing/editor/editor.h"

#include "video/add_video_dialog.h"

#include "../common/program_fixture.h"
#include "video_test_util.h"

using namespace video_test;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using program_fixture::iterate_for;
using program_fixture::wait_for;

std::string
video_dir ()
{
	return session->session_directory ().video_path ();
}

class VideoWiring : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-video-wiring", tmpdir));
		ASSERT_TRUE (program_fixture::start_program ("praxel-video-wiring-test", app));
		session = program_fixture::new_session (tmpdir, app);
		ASSERT_NE (nullptr, session);
		iterate_for (200);
	}

	static void TearDownTestSuite ()
	{
		app->stop_video_server (false);
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

} // namespace

/* The "add-video" window is made by its proxy as the add-video dialog of the
 * session, and Open Video runs that very dialog rather than one of its own. */
TEST_F (VideoWiring, TheAddVideoWindowIsTheRealDialog)
{
	WM::ProxyBase* p = app->window_proxy ("add-video");
	ASSERT_NE (nullptr, p);
	EXPECT_EQ (nullptr, p->get (false)) << "made on first need only";

	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", "toggle-add-video", false);
	ASSERT_TRUE (act);
	act->activate ();
	iterate_for (100);

	AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (p->get (false));
	ASSERT_NE (nullptr, d) << "the window action opens the add-video dialog";
	EXPECT_TRUE (d->get_visible ());
	EXPECT_EQ (session, d->session ());
	d->hide ();
	iterate_for (50);

	/* Open Video (with a server to talk to) runs the proxy's dialog */
	g_mkdir_with_parents (video_dir ().c_str (), 0755);
	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	VELMOR::Config->set_video_advanced_setup (true);
	VELMOR::Config->set_video_server_url (server.url ());
	VELMOR::Config->set_video_server_docroot (video_dir () + "/");

	AddVideoDialog* ran = nullptr;
	Glib::signal_timeout ().connect ([&ran] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			AddVideoDialog* a = dynamic_cast<AddVideoDialog*> (w);
			if (a && a->get_visible () && a->get_modal ()) {
				ran = a;
				a->response (Gtk::RESPONSE_CANCEL);
				return false;
			}
		}
		return true;
	}, 50);
	app->add_video (nullptr);
	EXPECT_EQ (d, ran);
	EXPECT_EQ (d, p->get (false));
	EXPECT_FALSE (d->get_visible ());
	EXPECT_EQ (nullptr, session->extra_xml ("Videotimeline")) << "cancelled: no video";
}

/* With external sync on and a master other than the engine's clock, the
 * editor's transition to roll (either direction) leaves the transport to that
 * master; with the engine's own clock the same call rolls. */
TEST_F (VideoWiring, EditorTransitionToRollLeavesAnOutsideMasterAlone)
{
	Editor editor;
	editor.set_session (session);
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	const VELMOR::SyncSource was = VELMOR::Config->get_sync_source ();
	const bool was_external = session->config.get_external_sync ();
	VELMOR::Config->set_sync_source (VELMOR::MTC);
	session->config.set_external_sync (true);
	ASSERT_TRUE (app->transport_master_in_charge ());

	for (bool forward : { true, false }) {
		editor.transition_to_rolling (forward);
		iterate_for (300);
		EXPECT_FALSE (session->transport_rolling ()) << (forward ? "forward" : "reverse");
		session->request_stop (false, false, VELMOR::TRS_UI);
		wait_for ([] { return !session->transport_rolling (); }, 2000);
	}

	session->config.set_external_sync (was_external);
	VELMOR::Config->set_sync_source (was);
	ASSERT_FALSE (app->transport_master_in_charge ());
	editor.transition_to_rolling (true);
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	session->request_stop (false, false, VELMOR::TRS_UI);
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	editor.set_session (nullptr);
}
