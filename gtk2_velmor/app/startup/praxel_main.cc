/* The program's start-up and run, from the command line to the exit status:
 * what main.cc calls, and what the user-journey tests run in their own
 * process. */

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>
#include <libintl.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/revision.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/application.h"

#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "program/command_line.h"
#include "app/startup/gtk_velmor_enums.h"
#include "program/program.h"
#include "app/startup/startup_env.h"
#include "app/startup/praxel_main.h"
#include "app/ui/velmor_ui.h"

using namespace std;

namespace {

ZELT::TextReceiver text_receiver (PROGRAM_NAME);
std::string localedir = "/usr/local/share/velmor12/locale";
VELMOR_UI* the_ui = nullptr;
volatile sig_atomic_t sigpipe_seen = 0;

gboolean
backend_death_idle (gpointer)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	const std::string backend = engine ? engine->current_backend_name () : std::string ();
	const bool had_run = engine && engine->processed_samples () > 0;
	/* the engine learns of the death here, in the GUI thread: stopping a
	 * backend is no work for a signal handler */
	if (engine) {
		engine->died ();
	}

	VelmorMessageDialog msg (string_compose (_("The audio backend (%1) has failed, or terminated"), backend), false);

	if (had_run) {
		msg.set_secondary_text (string_compose (_("%2 exited unexpectedly, and without notifying %1."), PROGRAM_NAME, backend));
		msg.run ();
		return false;
	}

	msg.set_position (Gtk::WIN_POS_CENTER);
	msg.set_secondary_text (string_compose (_("%2 exited unexpectedly, and without notifying %1.\n\n"
	                                          "This could be due to misconfiguration or to an error inside %2.\n\n"
	                                          "Click OK to exit %1."),
	                                        PROGRAM_NAME, backend));
	msg.run ();
	/* the backend died before it ever ran: start-up failed */
	_exit (1);
}

void
sigpipe_handler (int)
{
	if (sigpipe_seen) {
		return;
	}
	sigpipe_seen = 1;
	g_idle_add (backend_death_idle, nullptr);
}

void
install_sigpipe_handler ()
{
	/* GIO's socket class also ignores SIGPIPE when it is first used, which
	 * would silently replace the handler later on: let that happen now. */
	g_type_class_unref (g_type_class_ref (G_TYPE_SOCKET));

	if (::signal (SIGPIPE, sigpipe_handler) == SIG_ERR) {
		cerr << "Cannot install SIGPIPE error handler" << endl;
	}
}

} // namespace

extern "C" {
void
gui_jack_error ()
{
	VelmorMessageDialog win (string_compose (_("%1 could not connect to the audio backend."), PROGRAM_NAME), false,
	                         Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE);
	win.add_button (Gtk::Stock::QUIT, Gtk::RESPONSE_CLOSE);
	win.set_default_response (Gtk::RESPONSE_CLOSE);
	win.show_all ();
	win.set_position (Gtk::WIN_POS_CENTER);
	if (!VELMOR_COMMAND_LINE::no_splash && the_ui) {
		the_ui->hide_splash ();
	}
	win.run ();
}
}

int
praxel_main (int argc, char* argv[])
{
	/* before anything makes this version's configuration folder: a first run
	 * of it may take an older version's files (the application object asks) */
	VELMOR::check_for_old_configuration_files ();

	/* libcurl is loaded and set up by the first download or upload (zelt/curl_library.h) */

	{
		int r = StartupEnv::fixup_bundle_environment (argc, argv, localedir);
		if (r) {
			exit (r);
		}
	}

	if (VELMOR::translations_are_enabled ()) {
		if (!setlocale (LC_ALL, "")) {
			cerr << "localization call failed, " << PROGRAM_NAME << " will not be translated" << endl;
		}
	} else {
		StartupEnv::apply_locale_debug_bits ();
	}

	/* the environment is set: fontconfig reads its configuration and our
	 * fonts while the engine's configuration is read, and they are there
	 * before the toolkit measures or draws any text */
	StartupEnv::start_loading_custom_fonts ();

	bindtextdomain (GTK_VELMOR_TEXT_DOMAIN, localedir.c_str ());
	bind_textdomain_codeset (GTK_VELMOR_TEXT_DOMAIN, "UTF-8");

	pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, 0);

	text_receiver.listen_to (ZELT::debug);
	text_receiver.listen_to (ZELT::info);
	text_receiver.listen_to (ZELT::warning);
	text_receiver.listen_to (ZELT::error);
	text_receiver.listen_to (ZELT::fatal);

	for (int i = 1; i < argc; ++i) {
		if (strncmp (argv[i], "--gtk", 5) == 0 || strncmp (argv[i], "--gdk", 5) == 0) {
			gtk_parse_args (&argc, &argv);
			break;
		}
	}

	if (VELMOR_COMMAND_LINE::parse_opts (argc, argv)) {
		StartupEnv::wait_for_custom_fonts ();
		exit (1);
	}

	cout << PROGRAM_NAME << PROGRAM_VERSION << _(" (built using ") << VELMOR::revision
#ifdef __GNUC__
	     << _(" and GCC version ") << __VERSION__
#endif
	     << ")" << endl;

	if (VELMOR_COMMAND_LINE::just_version) {
		StartupEnv::wait_for_custom_fonts ();
		exit (0);
	}

	/* a start without the splash screen (a terminal start) says who holds
	 * the rights and that there is no warranty */
	if (VELMOR_COMMAND_LINE::no_splash) {
		cout << _("Copyright (C) the Praxel developers") << endl
		     << _("Praxel comes with ABSOLUTELY NO WARRANTY. It is free software, and you may redistribute it under the terms of its licence.")
		     << endl;
	}

	const bool initialized = VELMOR::init (VELMOR_COMMAND_LINE::try_hw_optimization, localedir.c_str ());
	if (!initialized) {
		StartupEnv::wait_for_custom_fonts ();
		ZELT::error << string_compose (_("could not initialize %1."), PROGRAM_NAME) << endmsg;
		if (!getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
			Gtk::Main main (argc, argv, true);
			Gtk::MessageDialog msg (string_compose (_("Could not initialize %1 (likely due to corrupt config files).\n"
			                                          "Run %1 from a commandline for more information."),
			                                        PROGRAM_NAME),
			                        false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
			msg.run ();
		}
		exit (1);
	}

	/* a start that looks for no new plug-ins reads their index: read in a
	 * thread of its own while the windows are built, and taken once the
	 * engine runs (a first start has none, a scan drops what was read) */
	if (VELMOR::Config && !VELMOR::Config->get_discover_plugins_on_start ()) {
		VELMOR::PluginManager::instance ().read_cache_ahead ();
	}

	install_sigpipe_handler ();

	setup_gtk_velmor_enums ();

	/* (the GUI's configuration is read beside the fonts too; its set-up
	 * before the toolkit's sets variables of the environment) */
	UIConfiguration& ui_config = UIConfiguration::instance ();
	StartupEnv::wait_for_custom_fonts ();
	if (ui_config.pre_gui_init ()) {
		ZELT::error << _("Could not complete pre-GUI initialization") << endmsg;
		exit (1);
	}

	try {
		the_ui = new VELMOR_UI (&argc, &argv, localedir.c_str ());
	} catch (failed_constructor& err) {
		ZELT::error << string_compose (_("could not create %1 GUI"), PROGRAM_NAME) << endmsg;
		exit (1);
	}

	/* the toolkit's start-up ignores SIGPIPE process-wide: put the handler back */
	install_sigpipe_handler ();

	the_ui->run (text_receiver);

	const int status = the_ui->exit_status ();

	Zedor2ezu::Application::instance ()->cleanup ();
	delete the_ui;
	the_ui = nullptr;
	VELMOR::cleanup ();
	ZELT::pthread_cancel_all ();

	return status;
}
