/* The video commands of the application object with a real engine (dummy
 * backend), a session and the stand-in video server on loopback ports:
 * starting, checking and stopping the server, adding and removing a video,
 * and the dialogs involved. */

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"

#include "zelt/pthread_utils.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"

#include "windows/velmor_message_dialog.h"
#include "video/add_video_dialog.h"
#include "video/transcode_video_dialog.h"
#include "video/http_video_server.h"
#include "video/video_server_dialog.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

#include "video_test_util.h"

using namespace std;
using namespace video_test;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using program_fixture::wait_for;

/* Answers the modal dialogs of type D that appear, one after the other,
 * with the given handlers (each returns the response to give). */
/* answer helpers of earlier tests stop when this changes */
int test_generation = 0;

template <typename D>
struct Answers {
	std::vector<std::function<int (D&)>> handlers;
	size_t answered = 0;
};

template <typename D>
std::shared_ptr<Answers<D>>
answer (std::vector<std::function<int (D&)>> handlers)
{
	auto a = std::make_shared<Answers<D>> ();
	a->handlers = handlers;
	const int generation = test_generation;
	Glib::signal_timeout ().connect ([a, generation] () {
		if (generation != test_generation || a->answered >= a->handlers.size ()) {
			return false;
		}
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			D* d = dynamic_cast<D*> (w);
			/* a dialog may reuse the address of the one answered before */
			if (d && g_object_get_data (G_OBJECT (d->gobj ()), "video-test-answered") != a.get () && d->get_visible () && d->get_modal ()) {
				g_object_set_data (G_OBJECT (d->gobj ()), "video-test-answered", a.get ());
				/* RESPONSE_NONE: the dialog answers by itself */
				const int r = a->handlers[a->answered++] (*d);
				if (r != Gtk::RESPONSE_NONE) {
					d->response (r);
				}
				return a->answered < a->handlers.size ();
			}
		}
		return true;
	}, 50);
	return a;
}

void
touch (std::string const& p)
{
	g_mkdir_with_parents (Glib::path_get_dirname (p).c_str (), 0755);
	std::ofstream (p) << "not really a video";
}

std::string
video_dir ()
{
	return session->session_directory ().video_path ();
}

class Video : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-video", tmpdir));
		/* the stand-in server is found as "telvaro" in $PATH */
		fake_server_launcher (bin_dir_first_in_path (tmpdir));

		ASSERT_TRUE (program_fixture::start_program ("praxel-video-test", app));

		session = program_fixture::new_session (tmpdir, app);
		wait_for ([] { return false; }, 200);
	}

	static void TearDownTestSuite ()
	{
		app->stop_video_server (false);
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	void SetUp () override
	{
		++test_generation;
		app->stop_video_server (false);
		VELMOR::Config->set_show_video_server_dialog (true);
		VELMOR::Config->set_video_advanced_setup (true);
		/* nobody listens here */
		VELMOR::Config->set_video_server_url (nobody.url ());
		VELMOR::Config->set_video_server_docroot (video_dir () + "/");
		g_mkdir_with_parents (video_dir ().c_str (), 0755);
	}

	ReservedPort nobody;
};

/* a handler that fills the server dialog and starts the server */
std::function<int (VideoServerDialog&)>
launch_on (int port, std::string docroot = "")
{
	return [port, docroot] (VideoServerDialog& d) {
		d.port_spinner.set_value (port);
		if (!docroot.empty ()) {
			d.docroot_entry.set_text (docroot);
		}
		return (int) Gtk::RESPONSE_ACCEPT;
	};
}

std::function<int (VideoServerDialog&)>
cancel_server_dialog ()
{
	return [] (VideoServerDialog&) { return (int) Gtk::RESPONSE_CANCEL; };
}

} // namespace

TEST_F (Video, ServerDialogOffersSafeDefaults)
{
	struct Case {
		bool advanced;
		std::string configured_docroot;
		bool docroot_row;
		bool port_sensitive;
		std::string docroot;
	};
	const std::string parent = Glib::path_get_dirname (session->path ()) + "/";
	const Case cases[] = {
		/* the whole file system is never offered: the session's parent instead */
		{ false, "", false, false, parent },
		{ true, "", true, true, parent },
		{ true, "/", true, true, parent },
		{ true, tmpdir + "/media/", true, true, tmpdir + "/media/" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.configured_docroot + (c.advanced ? " advanced" : " plain"));
		VELMOR::Config->set_video_advanced_setup (c.advanced);
		VELMOR::Config->set_video_server_docroot (c.configured_docroot);
		VideoServerDialog d (session);
		EXPECT_EQ (c.docroot_row, d.docroot_row_shown ());
		EXPECT_EQ (c.docroot_row, d.docroot_entry.get_parent () != nullptr);
		EXPECT_EQ (c.port_sensitive, d.port_spinner.is_sensitive ());
		EXPECT_EQ (1554, d.port_spinner.get_value_as_int ());
		EXPECT_EQ (256, d.cache_spinner.get_value_as_int ());
		EXPECT_EQ (c.docroot, d.get_docroot ());
		EXPECT_EQ ("127.0.0.1", d.address_combo.get_active_text ());
		EXPECT_EQ (tmpdir + "/bin/telvaro", d.executable_entry.get_text ()) << "found in $PATH";
		EXPECT_FALSE (d.dont_show_check.get_active ());

		double lo, hi;
		d.port_spinner.get_range (lo, hi);
		EXPECT_EQ (1025, lo);
		EXPECT_EQ (65535, hi);
		/* no port beyond the last one */
		d.port_spinner.set_value (65536);
		EXPECT_EQ (65535, d.port_spinner.get_value_as_int ());
		d.port_spinner.set_value (1554);
		d.cache_spinner.get_range (lo, hi);
		EXPECT_EQ (32, lo);
		EXPECT_EQ (32768, hi);

		d.docroot_chosen ("/srv/video");
		EXPECT_EQ ("/srv/video/", d.get_docroot ());
		d.docroot_chosen ("");
		EXPECT_EQ ("/", d.get_docroot ());
		d.executable_chosen ("");
		EXPECT_EQ (tmpdir + "/bin/telvaro", d.executable_entry.get_text ());
	}
}

/* Without the server program the dialog says so itself (not only the log),
 * and Execute brings it back, saying so again, until the user closes it; the
 * tick box "Do not show this dialog again" starts as the option says: ticked
 * only while the option to show the dialog is off. */
TEST_F (Video, AMissingServerProgramIsSaidInTheDialog)
{
	const std::string path = Glib::getenv ("PATH");
	Glib::setenv ("PATH", "/nonexistent-video-bin", true);
	for (bool show : { true, false }) {
		SCOPED_TRACE (show ? "dialog asked for" : "dialog not asked for");
		VELMOR::Config->set_show_video_server_dialog (show);
		VideoServerDialog d (session);
		EXPECT_FALSE (d.server_program_found ());
		EXPECT_EQ (0u, d.reason ().find ("The external video server 'telvaro' can not be found.")) << d.reason ();
		EXPECT_EQ (!show, d.dont_show_check.get_active ());
	}
	VELMOR::Config->set_show_video_server_dialog (true);
	std::vector<std::string> shown_reasons;
	auto a = answer<VideoServerDialog> ({ [&shown_reasons] (VideoServerDialog& d) {
		                                      shown_reasons.push_back (d.reason ());
		                                      return (int) Gtk::RESPONSE_ACCEPT;
	                                      },
		                              [&shown_reasons] (VideoServerDialog& d) {
		                                      shown_reasons.push_back (d.reason ());
		                                      return (int) Gtk::RESPONSE_CANCEL;
	                                      } });
	auto m = answer<VelmorMessageDialog> ({ [] (VelmorMessageDialog&) { return (int) Gtk::RESPONSE_OK; } });
	EXPECT_FALSE (app->start_video_server (nullptr, false));
	Glib::setenv ("PATH", path, true);
	EXPECT_EQ (2u, a->answered) << "the dialog comes back";
	EXPECT_EQ (0u, m->answered) << "no message besides the dialog";
	ASSERT_EQ (2u, shown_reasons.size ());
	for (std::string const& r : shown_reasons) {
		EXPECT_NE (std::string::npos, r.find ("can not be found")) << r;
	}
	m->handlers.clear ();
}

TEST_F (Video, ARunningServerIsUsedAsItIs)
{
	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	auto a = answer<VideoServerDialog> ({ cancel_server_dialog () });
	EXPECT_TRUE (app->start_video_server (nullptr, false));
	EXPECT_EQ (0u, a->answered) << "no dialog";
	EXPECT_EQ (nullptr, app->launched_video_server ());
	EXPECT_TRUE (app->get_video_timeline ()->check_server_docroot ());
	a->handlers.clear ();
}

TEST_F (Video, TheProgramLaunchesChecksAndStopsItsServer)
{
	Messages messages;
	const ReservedPort reserved;
	const int port = reserved.port ();
	const std::string docroot = tmpdir + "/media/";
	g_mkdir_with_parents (docroot.c_str (), 0755);

	auto a = answer<VideoServerDialog> ({ launch_on (port, docroot) });
	ASSERT_TRUE (app->start_video_server (nullptr, false));
	EXPECT_EQ (1u, a->answered);
	ASSERT_NE (nullptr, app->launched_video_server ());
	EXPECT_EQ ("http://127.0.0.1:" + std::to_string (port) + "/", VELMOR::Config->get_video_server_url ());
	EXPECT_EQ (docroot, VELMOR::Config->get_video_server_docroot ());
	EXPECT_TRUE (VELMOR::Config->get_video_advanced_setup ());
	EXPECT_TRUE (app->get_video_timeline ()->check_server ());

	/* a second start finds it running */
	EXPECT_TRUE (app->start_video_server (nullptr, false));

	app->stop_video_server (false);
	EXPECT_EQ (nullptr, app->launched_video_server ());
	EXPECT_TRUE (wait_for ([] { return !app->get_video_timeline ()->check_server (); }, 5000));
	EXPECT_FALSE (messages.has ("mismatch"));

	/* removing the video ends the server the program started */
	a = answer<VideoServerDialog> ({ launch_on (port, docroot) });
	ASSERT_TRUE (app->start_video_server (nullptr, false));
	ASSERT_NE (nullptr, app->launched_video_server ());
	app->remove_video ();
	EXPECT_EQ (nullptr, app->launched_video_server ());
	EXPECT_TRUE (wait_for ([] { return !app->get_video_timeline ()->check_server (); }, 5000));
}

/* A start from the dialog that fails says why on the warning channel and
 * brings the dialog back, saying why above its form, until the user closes
 * it (or a server answers). */
TEST_F (Video, AFailedStartSaysWhyAndAsksAgain)
{
	const std::string docroot = tmpdir + "/media/";
	g_mkdir_with_parents (docroot.c_str (), 0755);
	const std::string not_executable = tmpdir + "/not-executable";
	touch (not_executable);

	const std::string elsewhere = fake_server_launcher (tmpdir, "telvaro-elsewhere", "FAKE_VIDEO_SERVER_DOCROOT=/somewhere/else");

	struct Case {
		const char* name;
		std::function<int (VideoServerDialog&)> first;
		const char* message;
	};
	const ReservedPort reserved;
	const int port = reserved.port ();
	const Case cases[] = {
		{ "docroot mismatch",
		  [elsewhere, port, docroot] (VideoServerDialog& d) { d.executable_entry.set_text (elsewhere); return launch_on (port, docroot) (d); },
		  "serves another folder" },
		{ "whole file system", launch_on (port, "/"), "may not be the root of a file system" },
		{ "missing docroot", launch_on (port, tmpdir + "/nowhere/"), "Specified docroot is not an existing directory." },
		{ "not executable",
		  [not_executable, port] (VideoServerDialog& d) { d.executable_entry.set_text (not_executable); d.port_spinner.set_value (port); return (int) Gtk::RESPONSE_ACCEPT; },
		  "Given Video Server is not an executable file." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const ReservedPort configured;
		VELMOR::Config->set_video_server_url (configured.url ());
		Messages messages;
		std::string shown_again;
		auto a = answer<VideoServerDialog> ({ c.first, [&shown_again] (VideoServerDialog& d) {
			                                      shown_again = d.reason ();
			                                      return (int) Gtk::RESPONSE_CANCEL;
		                                      } });
		auto m = answer<VelmorMessageDialog> ({ [] (VelmorMessageDialog&) { return (int) Gtk::RESPONSE_OK; } });
		EXPECT_FALSE (app->start_video_server (nullptr, false));
		EXPECT_EQ (2u, a->answered) << "the dialog comes back";
		EXPECT_NE (std::string::npos, shown_again.find (c.message)) << shown_again;
		EXPECT_TRUE (messages.has ("Could not connect to the Video Server.")) << "the second attempt";
		EXPECT_EQ (0u, m->answered) << "no message besides the dialog";
		m->handlers.clear ();
		EXPECT_EQ (nullptr, app->launched_video_server ());
		app->stop_video_server (false);
	}
}

TEST_F (Video, WithoutTheDialogTheFirstAttemptUsesItsDefaults)
{
	/* the configured program is not there: the default from $PATH is used, an
	 * unusable one is reported and the dialog comes up */
	VELMOR::Config->set_show_video_server_dialog (false);
	fake_server_launcher (tmpdir + "/bin", "telvaro", "FAKE_VIDEO_SERVER_SILENT=1");
	Messages messages;
	std::string shown_reason;
	auto a = answer<VideoServerDialog> ({ [&shown_reason] (VideoServerDialog& d) {
		shown_reason = d.reason ();
		return (int) Gtk::RESPONSE_CANCEL;
	} });
	EXPECT_FALSE (app->start_video_server (nullptr, false));
	/* a server that never answers is given its time and then reported; it
	 * was given up while it still ran (not because it went away) */
	EXPECT_TRUE (messages.has ("Video-server was started but does not respond to requests..."));
	EXPECT_EQ ("Video-server was started but does not respond to requests...", shown_reason) << "the dialog says why it comes up";
	ASSERT_NE (nullptr, app->launched_video_server ());
	EXPECT_TRUE (app->launched_video_server ()->is_running ());
	EXPECT_EQ (1u, a->answered);
	fake_server_launcher (tmpdir + "/bin");
	app->stop_video_server (false);
}

/* A server that takes each connection and never answers: every status
 * check gives up in seconds, the wait for the server ends after its six
 * seconds and it is reported (not a program held by requests that wait
 * a minute each, 120 times over). */
TEST_F (Video, AServerThatNeverAnswersIsGivenUp)
{
	const std::string mute = fake_server_launcher (tmpdir, "telvaro-mute", "FAKE_VIDEO_SERVER_MUTE=1");
	const ReservedPort reserved;
	const int port = reserved.port ();
	Messages messages;
	auto a = answer<VideoServerDialog> ({
		[mute, port] (VideoServerDialog& d) {
			d.executable_entry.set_text (mute);
			d.port_spinner.set_value (port);
			return (int) Gtk::RESPONSE_ACCEPT;
		},
		cancel_server_dialog () });
	EXPECT_FALSE (app->start_video_server (nullptr, false));
	EXPECT_TRUE (messages.has ("Video-server was started but does not respond to requests..."));
	EXPECT_EQ (2u, a->answered) << "given up, and the dialog back";
	app->stop_video_server (false);
}

TEST_F (Video, AddVideoDialogListsPreviewsAndFilters)
{
	touch (video_dir () + "/clip.mov");
	touch (video_dir () + "/sub/inner.mp4");
	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	AddVideoDialog d (session);
	d.show ();
	ASSERT_TRUE (wait_for ([&] { return d.index_list ().get_model ()->children ().size () == 2; }, 5000));
	EXPECT_EQ ("/", d.folder_text ());
	EXPECT_FALSE (d.ok ()->is_sensitive ());

	auto row_named = [&d] (std::string const& name) -> Gtk::TreePath {
		Glib::RefPtr<Gtk::TreeModel> m = d.index_list ().get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			Glib::ustring n;
			i->get_value (1, n);
			if (n == name) {
				return m->get_path (i);
			}
		}
		return Gtk::TreePath ();
	};

	/* a file previews; its information is shown */
	d.index_list ().get_selection ()->select (row_named ("clip.mov"));
	EXPECT_TRUE (d.ok ()->is_sensitive ());
	EXPECT_EQ ("clip.mov", d.previewed_path ());
	EXPECT_EQ (" 16:9", d.aspect_text ());
	EXPECT_EQ (" 25 fps", d.fps_text ());
	EXPECT_NE (std::string::npos, d.start_text ().find ("00:00:00:00")) << d.start_text ();
	EXPECT_NE (std::string::npos, d.end_text ().find ("00:00:10:00")) << d.end_text ();
	Glib::RefPtr<Gdk::Pixbuf> p = d.preview ();
	auto px = [&p] (int x, int y) { return p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels (); };
	/* 16:9 is 240 x 135, placed 22 rows down on black */
	EXPECT_EQ (0, px (120, 10)[1]);
	EXPECT_EQ (128, px (120, 22)[1]);
	EXPECT_EQ (128, px (120, 156)[1]);
	EXPECT_EQ (0, px (120, 170)[1]);
	EXPECT_EQ (0, px (120, 60)[0]) << "frame 0";
	d.seek ().set_value (500);
	EXPECT_EQ (125, px (120, 60)[0]) << "the middle of 250 frames";

	/* a folder makes OK insensitive; activating it lists it, with ".." */
	d.index_list ().get_selection ()->select (row_named ("sub"));
	EXPECT_FALSE (d.ok ()->is_sensitive ());
	EXPECT_EQ ("", d.previewed_path ());
	EXPECT_EQ ("-", d.fps_text ());
	d.telvaro_list_view_activated (row_named ("sub"), nullptr);
	EXPECT_EQ ("/sub/", d.folder_text ());
	ASSERT_EQ (2u, d.index_list ().get_model ()->children ().size ());
	EXPECT_TRUE (row_named ("..") == Gtk::TreePath ("0"));
	d.telvaro_list_view_activated (row_named (".."), nullptr);
	EXPECT_EQ ("/", d.folder_text ());

	/* a file of the index below a loopback server's docroot is a local file */
	d.index_list ().get_selection ()->select (row_named ("clip.mov"));
	bool local = false;
	EXPECT_EQ (video_dir () + "/clip.mov", d.file_name (local));
	EXPECT_TRUE (local);
	EXPECT_EQ (0, d.import_option ());

	struct Name {
		const char* name;
		bool video;
	};
	for (Name const& n : { Name { "a.mp4", true }, Name { "A.MP4", true }, Name { "a.Mp4", false }, Name { "a.webm", true }, Name { "a.txt", false } }) {
		EXPECT_EQ (n.video, d.video_file_filter (n.name)) << n.name;
	}

	/* without the advanced setup only the file chooser is offered */
	d.hide ();
	VELMOR::Config->set_video_advanced_setup (false);
	d.show ();
	EXPECT_EQ (nullptr, d.notebook ().get_parent ());
	EXPECT_EQ (1, d.import_option ());
	d.file_name (local);
	EXPECT_TRUE (local);
	d.hide ();

	EXPECT_EQ (" 2.35:1", AddVideoDialog::aspect_label (2.35));
	EXPECT_EQ (" 16:9", AddVideoDialog::aspect_label (1.777));
	EXPECT_EQ (" 1:1", AddVideoDialog::aspect_label (1.0));
}

/* A listing is the server's word: an entry that climbs out of the document
 * root maps to no local file, and a folder row on another host is not
 * followed. */
TEST_F (Video, AddVideoDialogKeepsToTheDocrootAndTheServer)
{
	touch (video_dir () + "/hostile/inner.mov");
	/* what the hostile entries point at, next to the document root */
	const std::string outside = Glib::path_get_dirname (video_dir ()) + "/outside.mov";
	touch (outside);
	const std::string log = tmpdir + "/hostile-requests.log";
	FakeServer server (video_dir () + "/", log);
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	AddVideoDialog d (session);
	d.show ();
	auto row_named = [&d] (std::string const& name) -> Gtk::TreePath {
		Glib::RefPtr<Gtk::TreeModel> m = d.index_list ().get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			Glib::ustring n;
			i->get_value (1, n);
			if (n == name) {
				return m->get_path (i);
			}
		}
		return Gtk::TreePath ();
	};
	ASSERT_TRUE (wait_for ([&] { return !row_named ("hostile").empty (); }, 5000));
	d.telvaro_list_view_activated (row_named ("hostile"), nullptr);
	ASSERT_EQ ("/hostile/", d.folder_text ());
	ASSERT_FALSE (row_named ("away").empty ());

	for (const char* name : { "escape.mov", "rooted.mov" }) {
		SCOPED_TRACE (name);
		ASSERT_FALSE (row_named (name).empty ());
		d.index_list ().get_selection ()->select (row_named (name));
		bool local = true;
		const std::string f = d.file_name (local);
		EXPECT_FALSE (local) << f;
		EXPECT_NE (outside, f);
	}
	/* the file inside is still a local one */
	d.index_list ().get_selection ()->select (row_named ("inner.mov"));
	bool local = false;
	EXPECT_EQ (video_dir () + "/hostile/inner.mov", d.file_name (local));
	EXPECT_TRUE (local);

	/* the other host's folder: the listing stays, nothing was asked of it */
	const size_t rows = d.index_list ().get_model ()->children ().size ();
	d.telvaro_list_view_activated (row_named ("away"), nullptr);
	EXPECT_EQ ("/hostile/", d.folder_text ());
	EXPECT_EQ (rows, d.index_list ().get_model ()->children ().size ());
	std::ifstream f (log);
	const std::string asked ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
	EXPECT_EQ (std::string::npos, asked.find ("away"));
	d.hide ();
}

TEST_F (Video, AddingAndRemovingAVideo)
{
	touch (video_dir () + "/clip.mov");
	touch (video_dir () + "/zerofps.mov");
	const std::string log = tmpdir + "/requests.log";
	FakeServer server (video_dir () + "/", log);
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");
	session->set_clean ();
	auto requests = [&log] {
		std::ifstream f (log);
		return std::string ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
	};

	auto choose = [] (std::string const& name) {
		return [name] (AddVideoDialog& d) {
			wait_for ([&d] { return d.index_list ().get_model ()->children ().size () > 0; }, 5000);
			Glib::RefPtr<Gtk::TreeModel> m = d.index_list ().get_model ();
			for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
				Glib::ustring n;
				i->get_value (1, n);
				if (n == name) {
					d.index_list ().get_selection ()->select (i);
				}
			}
			return (int) Gtk::RESPONSE_ACCEPT;
		};
	};

	/* cancelled: nothing changes */
	auto a = answer<AddVideoDialog> ({ [] (AddVideoDialog&) { return (int) Gtk::RESPONSE_CANCEL; } });
	app->add_video (nullptr);
	EXPECT_EQ (1u, a->answered);
	/* no video recorded (a video removed earlier in this session leaves an empty node) */
	XMLNode const* vt = session->extra_xml ("Videotimeline");
	EXPECT_TRUE (!vt || !vt->has_property ("Filename"));
	EXPECT_FALSE (session->dirty ());

	a = answer<AddVideoDialog> ({ choose ("clip.mov") });
	app->add_video (nullptr);
	EXPECT_EQ (1u, a->answered);

	XMLNode* node = session->extra_xml ("Videotimeline");
	ASSERT_NE (nullptr, node);
	std::string filename, original;
	bool local = false, autofps = false;
	EXPECT_TRUE (node->get_property ("Filename", filename));
	EXPECT_EQ ("clip.mov", filename) << "relative to the session's video folder";
	EXPECT_TRUE (node->get_property ("LocalFile", local));
	EXPECT_TRUE (local);
	EXPECT_TRUE (node->get_property ("AutoFPS", autofps));
	EXPECT_TRUE (autofps);
	EXPECT_TRUE (node->get_property ("OriginalVideoFile", original));
	EXPECT_EQ (video_dir () + "/clip.mov", original);
	EXPECT_TRUE (session->dirty ());

	VideoTimeLine* vtl = app->get_video_timeline ();
	EXPECT_EQ (session->nominal_sample_rate () * 10, vtl->video_duration ()) << "250 frames at 25 fps";
	EXPECT_EQ (Timecode::timecode_25, session->config.get_timecode_format ()) << "the session follows the video's frame rate";

	/* saving the session writes the timeline's state into the node */
	vtl->set_video_offset (4800);
	vtl->set_offset_locked (true);
	ASSERT_EQ (0, session->save_state (""));
	{
		std::ifstream f (session->path () + "/" + session->snap_name () + ".praxel");
		const std::string saved ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
		EXPECT_NE (std::string::npos, saved.find ("VideoOffset=\"4800\"")) << "the saved file holds the offset";
	}
	int64_t off = 0;
	bool lock = false;
	EXPECT_TRUE (node->get_property ("VideoOffset", off));
	EXPECT_EQ (4800, off);
	EXPECT_TRUE (node->get_property ("VideoOffsetLock", lock));
	EXPECT_TRUE (lock);
	ASSERT_NE (nullptr, session->extra_xml ("Videomonitor"));

	/* a timeline bound to the session later restores the video */
	{
		VideoTimeLine other (nullptr, 0, false);
		other.set_session (session);
		EXPECT_EQ (4800, other.video_offset ());
		EXPECT_TRUE (other.offset_locked ());
		EXPECT_TRUE (other.auto_session_fps ());
		EXPECT_EQ (session->nominal_sample_rate () * 10, other.video_duration ());
		EXPECT_EQ (video_dir () + "/clip.mov", other.video_filename ());

		/* the undo state carries the offset of the last undo step */
		other.set_video_offset (9600);
		std::unique_ptr<XMLNode> before (&other.get_state ());
		other.save_undo ();
		std::unique_ptr<XMLNode> after (&other.get_state ());
		before->get_property ("VideoOffset", off);
		EXPECT_EQ (4800, off);
		after->get_property ("VideoOffset", off);
		EXPECT_EQ (9600, off);
		other.set_state (*before, 0);
		EXPECT_EQ (4800, other.video_offset ());
		other.set_session (nullptr);
	}

	/* flushing asks the server to drop its frames and reads the file again */
	const size_t before_flush = requests ().size ();
	app->flush_videotimeline_cache (false);
	const std::string after = requests ().substr (before_flush);
	EXPECT_NE (std::string::npos, after.find ("/admin/flush_cache")) << after;
	EXPECT_NE (std::string::npos, after.find ("/info/?file=clip.mov")) << after;
	EXPECT_TRUE (vtl->flush_pending ());
	EXPECT_EQ (session->nominal_sample_rate () * 10, vtl->video_duration ());
	/* the local refresh asks the server nothing */
	const size_t before_local = requests ().size ();
	app->flush_videotimeline_cache (true);
	EXPECT_EQ (before_local, requests ().size ());

	app->remove_video ();
	EXPECT_EQ (0, vtl->video_duration ());
	EXPECT_EQ (0, vtl->video_offset ());
	EXPECT_FALSE (vtl->offset_locked ());
	for (const char* n : { "Videotimeline", "Videomonitor", "Videoexport" }) {
		XMLNode* e = session->extra_xml (n);
		ASSERT_NE (nullptr, e) << n;
		EXPECT_TRUE (e->properties ().empty ()) << n;
	}

	/* a file the server cannot read adds nothing */
	Messages messages;
	a = answer<AddVideoDialog> ({ choose ("zerofps.mov") });
	app->add_video (nullptr);
	EXPECT_TRUE (messages.has ("Parsing video file info failed."));
	EXPECT_TRUE (session->extra_xml ("Videotimeline")->properties ().empty ());
}

TEST_F (Video, VideoFrameRateSetsTheSessionsTimecode)
{
	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	struct Case {
		const char* fps;
		int format; /* -1: unchanged */
	};
	const Case cases[] = {
		{ "23.976", Timecode::timecode_23976 }, { "24", Timecode::timecode_24 }, { "24.976", Timecode::timecode_24976 },
		{ "29.97", Timecode::timecode_2997drop }, { "30", Timecode::timecode_30 }, { "59.94", Timecode::timecode_5994 },
		{ "60", Timecode::timecode_60 }, { "25", Timecode::timecode_25 }, { "48", -1 },
	};
	VideoTimeLine vtl (nullptr, 0, false);
	vtl.set_session (session);
	vtl.set_auto_session_fps (true);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.fps);
		const std::string name = std::string ("clip@") + c.fps + ".mov";
		touch (video_dir () + "/" + name);
		/* a session rate other than the video's */
		const Timecode::TimecodeFormat before = std::string (c.fps) == "24" ? Timecode::timecode_25 : Timecode::timecode_24;
		session->config.set_timecode_format (before);
		session->config.set_video_pullup (4.1667f);
		Messages messages;
		ASSERT_TRUE (vtl.video_file_info (name, true));
		if (c.format < 0) {
			EXPECT_EQ (before, session->config.get_timecode_format ());
			EXPECT_TRUE (messages.has ("Failed to set session-framerate: '48' does not have a corresponding option setting in Praxel."));
		} else {
			EXPECT_EQ (c.format, session->config.get_timecode_format ());
		}
		EXPECT_EQ (0.0f, session->config.get_video_pullup ());
		EXPECT_GT (vtl.get_apv (), 0);
	}
	vtl.set_session (nullptr);
	EXPECT_EQ (-1, vtl.get_apv ());
}

namespace {

/* A mono 16-bit WAV file of linear timecode: @p lead seconds of silence,
 * then @p count frames at 25 fps from hour 1 on. */
void
write_ltc_wav (std::string const& path, int rate, double lead, int count)
{
	const double fps = 25.0;
	const double bit_len = rate / (fps * 80.0);
	std::vector<int16_t> out ((size_t) (lead * rate), 0);
	double pos = out.size ();
	int16_t level = 16000;
	for (int n = 0; n < count; ++n) {
		const int frame = n % 25, secs = n / 25;
		int bits[80] = { 0 };
		auto put = [&bits] (int first, int len, int v) {
			for (int i = 0; i < len; ++i) {
				bits[first + i] = (v >> i) & 1;
			}
		};
		put (0, 4, frame % 10);
		put (8, 2, frame / 10);
		put (16, 4, secs % 10);
		put (24, 3, secs / 10);
		put (48, 4, 1); /* hour 1 */
		const int sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
		for (int i = 0; i < 16; ++i) {
			bits[64 + i] = sync[i];
		}
		for (int b : bits) {
			level = -level;
			while (out.size () < pos + bit_len / 2) {
				out.push_back (level);
			}
			if (b) {
				level = -level;
			}
			while (out.size () < pos + bit_len) {
				out.push_back (level);
			}
			pos += bit_len;
		}
	}
	out.resize (out.size () + rate / 10, 0);

	write_mono16_wav (path, rate, out);
}

/* ffprobe and ffmpeg stand-ins: every input is 640 x 480 at 25 fps, 10 s,
 * with one mono audio stream; ffmpeg writes its output file (the audio
 * from @p audio) and reports progress. */
void
write_fake_transcoder (std::string const& bin, std::string const& audio)
{
	const std::string probe = bin + "/ffprobe";
	FILE* f = fopen (probe.c_str (), "w");
	fprintf (f, "#!/bin/sh\n"
	            "echo 'format,filename=x,duration=10.0'\n"
	            "echo 'stream,index=0,codec_name=h264,codec_long_name=H264,profile=High,codec_type=video,width=640,height=480,r_frame_rate=25/1,duration=10.0'\n"
	            "echo 'stream,index=1,codec_name=pcm_s16le,codec_long_name=PCM,profile=x,codec_type=audio,sample_fmt=s16,sample_rate=48000,channels=1'\n");
	fclose (f);
	const std::string mpeg = bin + "/ffmpeg";
	f = fopen (mpeg.c_str (), "w");
	fprintf (f, "#!/bin/sh\n"
	            "for a; do out=\"$a\"; done\n"
	            "case \"$*\" in *pcm_f32le*) cp '%s' \"$out\"; echo 'size= 1kB time=00:00:05.00 bitrate=' ;; *) echo video > \"$out\"; echo 'frame=  125 fps=0.0' ;; esac\n",
	         audio.c_str ());
	fclose (f);
	chmod (probe.c_str (), 0755);
	chmod (mpeg.c_str (), 0755);
}

} // namespace

TEST_F (Video, TranscodedVideoIsAlignedByItsTimecode)
{
	const int rate = session->nominal_sample_rate ();
	const std::string wav = tmpdir + "/ltc-source.wav";
	write_ltc_wav (wav, rate, 0.4, 20);
	write_fake_transcoder (tmpdir + "/bin", wav);
	const std::string input = tmpdir + "/camera/take.mov";
	touch (input);

	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	/* the transcode dialog shows what the probe found */
	{
		TranscodeVideoDialog t (session, input);
		EXPECT_EQ (4u, t.scale_choice ().get_model ()->children ().size ()) << "original, 352, 320, 176";
		EXPECT_EQ (480, t.height_spinner ().get_value_as_int ());
		EXPECT_EQ (5370, t.bitrate_spinner ().get_value_as_int ());
		EXPECT_EQ (1, t.import_option ());
		EXPECT_EQ (video_dir () + "/take.avi", t.output_file ());
		EXPECT_FALSE (t.ltc_option ().is_sensitive ());
		t.video_choice ().set_active (2);
		EXPECT_EQ (1, t.audio_choice ().get_active_row_number ()) << "audio only takes the first stream";
		EXPECT_FALSE (t.ltc_option ().is_sensitive ());
		t.video_choice ().set_active (1);
		EXPECT_TRUE (t.ltc_option ().is_sensitive ());
	}

	auto pick = answer<AddVideoDialog> ({ [input] (AddVideoDialog& d) {
		d.notebook ().set_current_page (1);
		d.chooser ().set_filename (input);
		wait_for ([&d, input] { return d.chooser ().get_filename () == input; }, 5000);
		return (int) Gtk::RESPONSE_ACCEPT;
	} });
	auto transcode = answer<TranscodeVideoDialog> ({ [] (TranscodeVideoDialog& t) {
		t.audio_choice ().set_active (1);
		t.ltc_option ().set_active (true);
		t.launch_transcode ();
		return (int) Gtk::RESPONSE_NONE;
	} });

	Messages messages;
	app->add_video (nullptr);
	EXPECT_EQ (1u, pick->answered);
	EXPECT_EQ (1u, transcode->answered);

	XMLNode* node = session->extra_xml ("Videotimeline");
	ASSERT_NE (nullptr, node);
	std::string filename, original;
	node->get_property ("Filename", filename);
	node->get_property ("OriginalVideoFile", original);
	EXPECT_EQ ("take.avi", filename);
	EXPECT_EQ (input, original);
	EXPECT_TRUE (Glib::file_test (video_dir () + "/take.avi", Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (video_dir () + "/take.avi.wav", Glib::FILE_TEST_EXISTS)) << "the timecode audio is removed";

	/* timecode 01:00:00:00 sits 0.4 s into the recording: the video starts
	 * at one hour less 0.4 s, in whole video frames */
	const double apv = rate / 25.0;
	const double expected = rint ((3600.0 - 0.4) * rate / apv) * apv;
	EXPECT_NEAR (expected, app->get_video_timeline ()->video_offset (), 1.0);
	EXPECT_TRUE (messages.has ("Align video-start to"));
}

/* An ffmpeg that is found but cannot be started (its interpreter is
 * missing): the dialog says that the run failed to start, once, and
 * answers cancel once, for a video copy and for the audio alone. */
TEST_F (Video, AToolThatCannotStartIsSaidOnce)
{
	const std::string wav = tmpdir + "/unused.wav";
	write_fake_transcoder (tmpdir + "/bin", wav);
	const std::string input = tmpdir + "/camera/stuck.mov";
	touch (input);

	FakeServer server (video_dir () + "/");
	ASSERT_TRUE (server.answers ());
	use_video_server (server, video_dir () + "/");

	struct Case {
		const char* what;
		int video_row, audio_row;
		const char* said;
	} const cases[] = {
		{ "a video copy", 1, 0, "Transcoding Failed." },
		{ "the audio alone", 2, 1, "Audio Extraction Failed." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		write_fake_transcoder (tmpdir + "/bin", wav);
		TranscodeVideoDialog t (session, input);
		ASSERT_EQ (video_dir () + "/stuck.avi", t.output_file ());
		t.video_choice ().set_active (c.video_row);
		t.audio_choice ().set_active (c.audio_row);
		{
			std::ofstream (tmpdir + "/bin/ffmpeg") << "#!/nonexistent/interpreter\n";
		}
		std::vector<int> answers;
		t.signal_response ().connect ([&answers] (int r) { answers.push_back (r); });
		Messages messages;
		t.launch_transcode ();
		wait_for ([] { return false; }, 100);
		EXPECT_EQ (std::vector<int> { Gtk::RESPONSE_CANCEL }, answers);
		EXPECT_TRUE (messages.has (c.said));
		EXPECT_FALSE (messages.has ("Video transcoding failed.")) << "a run that never started did not fail";
	}
	write_fake_transcoder (tmpdir + "/bin", wav);
}
