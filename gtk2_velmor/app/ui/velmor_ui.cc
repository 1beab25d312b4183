/*
 * Brings up the application's main UI object and the proxies of its tool windows. The constructor
 * first handles an old configuration, which may end the process, then fills the GUIShell hooks
 * through which other GUI code reaches this object, and after that sets up the keyboard, actions,
 * and engine and session signals. Next, make_proxies creates one named proxy per tool window, so
 * that saved state can be restored, the windows registered and their menu actions enabled or
 * disabled by name. Names shared by the proxies, the two order lists and the "toggle-" actions tie
 * these steps together. XML parser errors are sent to the program's error log.
 */
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>

#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#if __has_include(<libxml/xmlerror.h>)
#include <libxml/xmlerror.h>
// Guards both the two handlers below and their registration in the constructor, so the file still
// builds where the libxml header is absent.
#define PRAXEL_HAVE_LIBXML_ERRORS 1
#endif

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/stateful.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/process_thread.h"
#include "velmor/session/session.h"
#include "velmor/session/session_event.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/gtk_ui.h"

#include "config/gui_object_state.h"
#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

#include "dialogs/library_download_dialog.h"
#include "program/actions.h"
#include "program/command_line.h"
#include "app/shell/key_editor.h"
#include "app/shell/keyboard.h"
#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "velmorcp/control_protocol_manager.h"
#include "velmorcp/generic_midi_control_protocol.h"

#include "app/ui/velmor_ui.h"
#include "preferences/session/session_option_editor.h"
#include "preferences/session/speaker_dialog.h"
#include "midi/virtual_keyboard_window.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/selector/plugin_manager_ui.h"
#include "plugins/windows/plugin_dspload_window.h"
#include "plugins/windows/plugin_gui_x_errors.h"
#include "strips/meters/idleometer.h"
#include "routing/global_port_matrix_window.h"
#include "routing/io_plugin_window.h"
#include "routing/route_params_ui.h"
#include "transport/big_clock_window.h"
#include "editing/locations/location_ui_window.h"
#include "transport/transport_masters_dialog.h"

#include "dialogs/about.h"
#include "dialogs/routes/add_route_dialog.h"
#include "dialogs/bundles/bundle_manager.h"
#include "dialogs/dsp_statistics_window.h"
#include "dialogs/colors/velmor_color_dialog.h"
#include "export/rta_window.h"
#include "video/add_video_dialog.h"
#include "video/export_video_dialog.h"
#include "scripting/lua_script_manager.h"
#include "scripting/lua_window.h"

using namespace std;

// Set by the first VELMOR_UI constructed. Most GUIShell hooks read it at each call and test it for
// null, so they can be called when there is no application object.
VELMOR_UI* VELMOR_UI::theVelmorUI = nullptr;
// A reference, not a second signal: a slot connected through either name hears what is emitted
// through the other.
sigc::signal<void>& VELMOR_UI::CloseAllDialogs = GUIShell::CloseAllDialogs;
sigc::signal<void, Temporal::timepos_t> VELMOR_UI::Clock;

#ifdef PRAXEL_HAVE_LIBXML_ERRORS
namespace {

void
libxml_generic_error_func (void* /* parsing_context*/, const char* msg, ...)
{
	va_list ap;
	char buf[2048];

	va_start (ap, msg);
	// libxml passes a printf format with its arguments. vsnprintf never writes past buf, so a text
	// longer than 2047 characters is cut there and still ends in a null byte.
	vsnprintf (buf, sizeof (buf), msg, ap);
	va_end (ap);
	/* ended here: a message left open would wait for whatever is sent on the
	 * channel next, and be shown glued to it */
	ZELT::error << buf << endmsg;
}

// Takes one libxml error record, flattens its message to a single line and reports it both to the
// error log and to stderr. A null record, or one whose message is null or holds nothing but
// newlines, is dropped without a report.
void
libxml_structured_error_func (void* /* user_data */, xmlError* err)
{
	string msg;

	if (err && err->message) {
		msg = err->message;
	}

	// Newlines are removed, not replaced by spaces: "tag mismatch\n" becomes "tag mismatch", but
	// "a\nb" becomes "ab". The message must be free of them before the empty test below, or a lone
	// newline would be reported as an error with no text.
	string::size_type p;
	while ((p = msg.find ('\n')) != string::npos) {
		msg.erase (p, 1);
	}

	if (msg.empty ()) {
		return;
	}

	if (err->file && err->line) {
		string text = string_compose ("XML error: %1 in %2 at line %3", msg, err->file, err->line);
		if (err->int2) {
			text += string_compose (":%1", err->int2);
		}
		ZELT::error << text << endmsg;
		cerr << text << endl;
	} else {
		ZELT::error << "XML error: " << msg << endmsg;
		cerr << "XML error: " << msg << endl;
	}
}

} // namespace
#endif

// C++ builds the base class before the members, so Zedor2ezu::UI has had the command line before
// the clocks are made in this list. The editor, mixer and other pages start as null and are not
// made in this constructor's body, so whatever runs from here has to allow for their absence. The
// order of the steps in the body matters: several look up by name what an earlier one has put in
// place.
VELMOR_UI::VELMOR_UI (int* argcp, char** argvp[], const char* localedir)
	: Zedor2ezu::UI (PROGRAM_NAME, "gui", argcp, argvp)
	, session_loading (false)
	, startup_fsm (nullptr)
	, _nsm (nullptr)
	, _session_stage_loading (false)
	, _session_stage_building (false)
	, save_as_dialog (nullptr)
	, gui_object_state (new GUIObjectState)
	, primary_clock (new MainClock ("primary", "transport", MainClock::PrimaryClock))
	, secondary_clock (new MainClock ("secondary", "secondary", MainClock::SecondaryClock))
	, big_clock (new AudioClock ("bigclock", false, "big", true, true, false, false))
	, video_timeline (nullptr)
	, ignore_dual_punch (false)
	, main_window_visibility (nullptr)
	, main_vpacker (false, 0)
	, editor (nullptr)
	, mixer (nullptr)
	, recorder (nullptr)
	, trigger_page (nullptr)
	, rc_option_editor (nullptr)
	, meterbridge (nullptr)
	, editor_page (nullptr)
	, mixer_page (nullptr)
	, recorder_page (nullptr)
	, trigger_page_tab (nullptr)
	, preferences_page (nullptr)
	, nsm_last_dirty (false)
	, _shared_popup_menu (nullptr)
	, error_alert_button (VelmorWidgets::VelmorButton::just_led_default_elements)
	, menu_bar (nullptr)
	, numpad_entry_active (false)
	, numpad_marker_number (0)
	, video_server_process (nullptr)
	, _configure_pending (false)
	, last_configure_time (0)
	, have_disk_speed_dialog_displayed (false)
	, _disk_speed_dialog (nullptr)
	, status_bar_visibility ("status-bar")
	, keyboard (nullptr)
	, process_thread (new VELMOR::ProcessThread)
	, error_alert_state (0)
	, _last_error_blink (false)
	, rec_enabled_streams (0)
	, _last_wall_clock_minute (-1)
	, _exit_status (0)
	, _finishing (false)
{
	Zedor2ezu::init (localedir);

	UIConfiguration::instance ().post_gui_init ();

	startup_splash ();
	flush_pending (0);

	if (take_old_configuration ()) {
		/* the copied files are read at the next start; nothing of this run
		 * may write over them */
		fflush (stdout);
		fflush (stderr);
		// _exit ends the process without running atexit handlers or static destructors, which
		// could still save something. It doesn't flush stdio either, hence the two fflush calls
		// before it.
		_exit (0);
	}

	button_height_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);

	// Set before the hooks are filled and before any later step that reaches the application
	// through this pointer. If another object is already registered, that one stays, and the hooks
	// that go through theVelmorUI keep serving it.
	if (theVelmorUI == nullptr) {
		theVelmorUI = this;
	}

	main_window_visibility = new Zedor2ezu::VisibilityTracker (main_window);

#ifdef PRAXEL_HAVE_LIBXML_ERRORS
	// Installed before the settings are read further down, so that parse errors from there on come
	// through these handlers. Both handlers ignore the context pointer, so nothing in them depends
	// on this object's lifetime.
	xmlSetGenericErrorFunc (this, libxml_generic_error_func);
	xmlSetStructuredErrorFunc (this, libxml_structured_error_func);
#endif

	ActionManager::init ();

	/* the hooks through which the GUI's foundation reaches this object */
	GUIShell::key_event_handler = [this] (GdkEventKey* ev, Gtk::Window* win) { return key_event_handler (ev, win); };
	GUIShell::shared_popup_menu = [this] () { return shared_popup_menu (); };
	GUIShell::main_window = [this] () { return &main_window; };
	// Evaluated at each call, so the answer turns true once the editor exists. Like the other
	// hooks here that capture this, it is bound to this object and valid while the object lives;
	// the later ones look up theVelmorUI instead.
	GUIShell::editor_exists = [this] () { return editor != nullptr; };
	GUIShell::primary_clock_mode = [this] () { return primary_clock ? (int) primary_clock->mode () : 0; };
	/* these go to the program's one application object, theVelmorUI, as the
	 * areas that ask through them did before */
	auto on_the_application = [] (void (VELMOR_UI::*command) ()) {
		// The member pointer is captured by value, while theVelmorUI is read when the hook is
		// called. With no application object the command is silently skipped.
		return [command] () {
			if (theVelmorUI) {
				(theVelmorUI->*command) ();
			}
		};
	};
	GUIShell::add_route = on_the_application (&VELMOR_UI::add_route);
	GUIShell::show_mixer_prefs = on_the_application (&VELMOR_UI::show_mixer_prefs);
	GUIShell::reset_focus = [] (Gtk::Widget* w) {
		if (theVelmorUI) {
			theVelmorUI->reset_focus (w);
		}
	};
	// Gives null when there is no application object, as do the other hooks that return a pointer
	// through theVelmorUI; callers have to test the result.
	GUIShell::clock_mode_settings = [] () -> XMLNode* { return theVelmorUI ? theVelmorUI->clock_mode_settings () : nullptr; };
	GUIShell::gui_state = [] () -> GUIObjectState* { return theVelmorUI ? theVelmorUI->gui_state () : nullptr; };
	GUIShell::show_realtime_analyzer = on_the_application (&VELMOR_UI::show_realtime_analyzer);
	GUIShell::duplicate_routes = on_the_application (&VELMOR_UI::start_duplicate_routes);
	GUIShell::show_plugin_manager = on_the_application (&VELMOR_UI::show_plugin_manager);
	GUIShell::show_plugin_prefs = on_the_application (&VELMOR_UI::show_plugin_prefs);
	GUIShell::popup_error = [] (std::string const& text) {
		if (theVelmorUI) {
			theVelmorUI->popup_error (text);
		}
	};
	// The result says whether there was an application to ask, not whether a track came into
	// being: true is returned whatever session_add_midi_route does.
	GUIShell::add_instrument_track = [] (std::shared_ptr<VELMOR::PluginInfo> instrument, VELMOR::PresetRecord* preset) {
		if (!theVelmorUI) {
			return false;
		}
		theVelmorUI->session_add_midi_route (true, nullptr, 1, _("MIDI"), VELMOR::Config->get_strict_io (), VELMOR::PresentationInfo::max_order,
		                                     false, instrument, preset);
		return true;
	};
	GUIShell::page_tabbable = [] (std::string const& name) -> VelmorWidgets::Tabbable* {
		return theVelmorUI ? theVelmorUI->tabbable_by_name (name) : nullptr;
	};
	// Null can mean three things here: no application object, no page of that name, or a page that
	// has no window to give.
	GUIShell::page_own_window = [] (std::string const& name) -> Gtk::Window* {
		ShellPage* page = theVelmorUI ? theVelmorUI->page_by_name (name, false) : nullptr;
		return page ? page->get (false) : nullptr;
	};
	/* the mixer's selector, not its strips: those wait until the mixer shows */
	GUIShell::plugin_selector = [] () { return Mixer_UI::instance_without_strips ()->plugin_selector (); };
	GUIShell::tearoff_settings = [] (char const* name) -> XMLNode* { return theVelmorUI ? theVelmorUI->tearoff_settings (name) : nullptr; };
	GUIShell::video_timeline = [] () -> VideoTimeLine* { return theVelmorUI ? theVelmorUI->get_video_timeline () : nullptr; };
	GUIShell::start_video_server = [] () {
		if (theVelmorUI) {
			theVelmorUI->start_video_server ((Gtk::Window*) 0, false);
		}
	};
	GUIShell::flush_video_cache = [] (bool local_cache_only) {
		if (theVelmorUI) {
			theVelmorUI->flush_videotimeline_cache (local_cache_only);
		}
	};

	keyboard = new VelmorKeyboard (*this);
	// The kept settings go into the keyboard before setup_keybindings, so the bindings are set up
	// with them in place. With no kept node the keyboard stays as constructed.
	XMLNode* node = keyboard_settings ();
	if (node) {
		keyboard->set_state (*node, ZELT::Stateful::loading_state_version);
	}
	keyboard->setup_keybindings ();

	global_bindings = Zedor2ezu::Bindings::get_bindings ("Global");
	// A missing set is reported but doesn't stop the start: global_bindings stays null, so code
	// that uses it has to test it.
	if (!global_bindings) {
		ZELT::error << _("Global keybindings are missing") << endmsg;
	}

	// Has to come before the lookups of "toggle-" actions further down. Those skip an action they
	// can't find without a word, so one installed later would be left out of
	// session_sensitive_actions.
	install_actions ();

	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &VELMOR_UI::parameter_changed));
	{
		// The same handler that hears later changes is also passed over the parameters as they now
		// stand, so initial values and changes are applied by one piece of code. parameter_changed
		// therefore runs during construction, before the proxies exist.
		std::function<void (std::string)> pc (sigc::mem_fun (*this, &VELMOR_UI::parameter_changed));
		UIConfiguration::instance ().map_parameters (pc);
	}

	/* engine and session signals */
	/* a recording or playback whose disk could not keep up tells the user */
	VELMOR::DiskWriter::Overrun.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                     [this] (VELMOR::DiskWriter*) { disk_overrun_handler (); }, this);
	VELMOR::DiskReader::Underrun.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                      [this] (VELMOR::DiskReader*) { disk_underrun_handler (); }, this);
	/* a disk that takes no more stops the recording: the user hears of it at once */
	VELMOR::DiskWriter::WriteFailed.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                         [this] (VELMOR::DiskWriter*, std::string why, std::string track) { disk_write_failed (track, why); }, this);
	VELMOR::Session::VersionMismatch.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                          [this] (std::string a, std::string b) { session_format_mismatch (a, b); }, this);
	VELMOR::Session::Dialog.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                 [this] (std::string m) { session_dialog (m); }, this);
	// This signal, the sample rate question and MissingFile need an answer, so they are connected
	// with connect_same_thread: the slot runs inside the emission and its return value goes back
	// to the emitter. A call posted to the GUI thread, as with the plain notices around them,
	// could not return one.
	VELMOR::Session::AskAboutPendingState.connect_same_thread (lifetime_connections, [this] () { return pending_state_dialog (); });
	VELMOR::Session::AskAboutSampleRateMismatch.connect_same_thread (lifetime_connections,
	                                                                [this] (VELMOR::samplecnt_t a, VELMOR::samplecnt_t b) { return sr_mismatch_dialog (a, b); });
	VELMOR::Session::NotifyAboutSampleRateMismatch.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                                        [this] (VELMOR::samplecnt_t a, VELMOR::samplecnt_t b) { sr_mismatch_message (a, b); }, this);
	VELMOR::Session::Quit.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] () { finish (); }, this);
	VELMOR::Session::MissingFile.connect_same_thread (lifetime_connections,
	                                                 [this] (VELMOR::Session* s, std::string p, VELMOR::DataType t) { return missing_file (s, p, t); });
	/* a long task of the GUI thread that reports its progress (ProgressReporter) has
	 * the window drawn and answering from inside the task: at once in this thread,
	 * posted from any other */
	VELMOR::GUIIdle.connect_direct_in_loop_thread (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] () { gui_idle_handler (); }, this);
	/* a plug-in that could not be started says why, in a message of its own */
	VELMOR::LadspaPlugin::RequestPopup.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
	                                            [this] (std::string m) { request_popup (m); }, this);
	/* a plug-in that puts out samples that are not numbers (silenced by the engine): named once */
	VELMOR::PluginInsert::NonFiniteOutput.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] (std::string plugin, std::string route) {
		// An empty route name selects the text that has no %2; the other text would show an empty
		// pair of quotes.
		popup_info (route.empty () ? ZELT::string_compose (_("The plugin \"%1\" puts out samples that are not numbers or are infinite (NaN, inf).\n\n"
		                                                       "They are silenced: nothing after the plugin hears them."), plugin)
		                           : ZELT::string_compose (_("The plugin \"%1\" on \"%2\" puts out samples that are not numbers or are infinite (NaN, inf).\n\n"
		                                                       "They are silenced: nothing after the plugin hears them."), plugin, route));
	}, this);
	/* an X error about a window that is gone (another program's, looked at
	 * by a pointer query as it closed, or one destroyed under the toolkit)
	 * is passed over from the start, not only once a plug-in's GUI is open:
	 * GTK's own handler ends the program on it */
	PluginGuiXErrors::install ();
	/* a plug-in's own GUI whose connection to the X server was closed from
	 * outside (its window's client killed): its window closed, said once */
	PluginGuiXErrors::GuiLost.connect ([this] (std::string plugin, std::string route) {
		popup_info (route.empty () ? ZELT::string_compose (_("The window of the plugin \"%1\" was closed from outside: its connection to the X server is gone.\n\n"
		                                                       "The plugin goes on working. Open its editor again to get its window back."), plugin)
		                           : ZELT::string_compose (_("The window of the plugin \"%1\" on \"%2\" was closed from outside: its connection to the X server is gone.\n\n"
		                                                       "The plugin goes on working. Open its editor again to get its window back."), plugin, route));
	});

	set_flat_buttons ();

	theme_changed.connect (sigc::mem_fun (*this, &VELMOR_UI::on_theme_changed));
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VELMOR_UI::on_theme_changed));
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &VELMOR_UI::on_theme_changed));

	setup_profile ();

	// The pool belongs to the thread that makes it, so this has to run in the GUI thread, and
	// before that thread creates its first session event.
	VELMOR::SessionEvent::create_per_thread_pool ("GUI", 4096);

	// Placed after the connection to DPIReset above, so that a reset announced from here reaches
	// on_theme_changed.
	UIConfiguration::instance ().reset_dpi ();

	// Everything below that calls proxy () or reads _windowless depends on this: earlier, each
	// lookup would give null, and the windows would be neither restored nor registered.
	make_proxies ();

	/* the control surfaces that come with the program */
	VELMOR::ControlProtocolManager::instance ().register_protocol (VELMOR::GenericMidiControlProtocol::descriptor ());

	// Null when there is no configuration or it holds no "UI" node, as with a first start; the
	// proxies then keep the state they were made with.
	XMLNode* ui_xml = VELMOR::Config ? VELMOR::Config->extra_xml ("UI") : nullptr;
	if (ui_xml) {
		// Names the proxies that get saved state back. "audio-midi-setup" and "library-downloader"
		// are registered below but are not in this list, so nothing is restored for them here. A
		// new tool window needs a row in make_proxies and its name in the lists; a name with no
		// proxy is skipped silently, so a misspelling shows up as a window that forgets its state.
		static const char* restore_order[] = {
			"key-editor", "session-options-editor", "speaker-config", "about", "add-routes", "add-video",
			"inspector", "bundle-manager", "locations", "big-clock", "big-transport", "virtual-keyboard",
			"audio-connection-manager", "midi-connection-manager", "luawindow", "rtawindow", "video-export",
			"script-manager", "idle-o-meter", "io-plugins", "plugin-manager", "plugin-dsp-load",
			"dsp-statistics", "transport-masters"
		};
		for (auto n : restore_order) {
			if (WM::ProxyBase* p = proxy (n)) {
				// Each proxy is handed the whole "UI" node, not a part cut out for it, and picks
				// its own entry.
				p->set_state (*ui_xml, 0);
			}
		}
	}

	WM::Manager::instance ().set_transient_for (&main_window);

	static const char* register_order[] = {
		"key-editor", "session-options-editor", "speaker-config", "about", "add-routes", "add-video",
		"inspector", "audio-midi-setup", "video-export", "script-manager", "bundle-manager", "locations",
		"big-clock", "big-transport", "virtual-keyboard", "library-downloader", "audio-connection-manager",
		"midi-connection-manager", "luawindow", "rtawindow", "idle-o-meter", "io-plugins", "plugin-manager",
		"plugin-dsp-load", "dsp-statistics", "transport-masters"
	};
	for (auto n : register_order) {
		if (WM::ProxyBase* p = proxy (n)) {
			WM::Manager::instance ().register_window (p);
		}
	}

	// These windows are about a loaded session, so their menu actions join the list of those that
	// follow the session. Four of them have creators in make_proxies that return null without a
	// session: the options editor, the two connection managers and the bundle manager.
	for (auto n : { "session-options-editor", "transport-masters", "audio-connection-manager", "midi-connection-manager", "io-plugins", "bundle-manager" }) {
		if (_windowless.count (n)) {
			continue; /* stays insensitive, with or without a session */
		}
		// The action's name is the window's name with a prefix: "io-plugins" becomes
		// "toggle-io-plugins" in the group "Window". The lookup may come back empty, hence the
		// test before it is added.
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", std::string ("toggle-") + n, false);
		if (act) {
			ActionManager::session_sensitive_actions.push_back (act);
		}
	}
	/* a menu entry that would open nothing is not offered */
	for (auto const& n : _windowless) {
		set_window_action_sensitive (n, false);
	}

	if (WM::ProxyBase* p = proxy ("add-routes")) {
		p->set_state_mask (Zedor2ezu::WindowProxy::StateMask (2));
	}

	UIConfiguration::instance ().load_rc_file (false, true);

	/* every colour chooser of the program, not only ours, offers the palette
	 * kept in the options, and a swatch changed in any of them is kept */
	VelmorColorDialog::initialize_color_palette ();

	// Passed on whether the option is set or not, so a false here also clears a block set earlier.
	VELMOR::Port::set_connecting_blocked (VELMOR_COMMAND_LINE::no_connect_ports);
}

/* ---- tool-window proxies */

namespace {

/* A window of another part of the program that does not exist yet: the
 * proxy keeps its name, label and saved state, and makes no window. */
VelmorWindow*
no_window ()
{
	// The address of this function doubles as a mark: make_proxies compares creators with it to
	// find the windows that can't be opened. A lambda returning null in its place would not be
	// recognised, and the menu entry would stay enabled.
	return nullptr;
}

} // namespace

// Makes a proxy for each row of a table, in row order, and appends it to _proxies. The creators
// capture this, so they read _session when they run and not when the table is built: a window
// first opened after a session was loaded gets that session. Running this twice would add each
// name a second time, and proxy () would keep finding the first.
void
VELMOR_UI::make_proxies ()
{
	typedef WM::ProxyWithConstructor<VelmorWindow> P;

	struct Row {
		const char* name;
		std::string label;
		std::function<VelmorWindow* ()> creator;
	};

	std::vector<Row> rows = {
		{ "speaker-config", _("Speaker Configuration"), [this] () -> VelmorWindow* {
			 SpeakerDialog* w = new SpeakerDialog ();
			 // The dialog takes the session's speakers, not the session, so without a session
			 // there is nothing to hand over and it opens as constructed.
			 if (_session) {
				 w->set_speakers (_session->speakers ());
			 }
			 return w;
		 } },
		{ "add-routes", _("Add Tracks/Busses"), no_window },
		{ "about", _("About"), no_window },
		{ "locations", S_("Ranges|Locations"), [this] () -> VelmorWindow* {
			 LocationUIWindow* w = new LocationUIWindow ();
			 // _session is null when the window is made before a session is loaded, and is passed
			 // on as it is; the other creators that call set_session without a test do the same.
			 w->set_session (_session);
			 return w;
		 } },
		{ "inspector", _("Tracks and Busses"), [this] () -> VelmorWindow* {
			 RouteParams_UI* w = new RouteParams_UI ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "audio-midi-setup", _("Audio/MIDI Setup"), no_window },
		{ "video-export", _("Video Export Dialog"), nullptr },
		{ "script-manager", _("Script Manager"), [this] () -> VelmorWindow* {
			 LuaScriptManager* w = new LuaScriptManager ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "idle-o-meter", _("Idle'o'Meter"), no_window },
		{ "io-plugins", _("I/O Plugins"), [this] () -> VelmorWindow* {
			 IOPluginWindow* w = new IOPluginWindow ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "plugin-manager", _("Plugin Manager"), [] () -> VelmorWindow* { return new PluginManagerUI (); } },
		{ "plugin-dsp-load", _("Plugin DSP Load"), [this] () -> VelmorWindow* {
			 PluginDSPLoadWindow* w = new PluginDSPLoadWindow ();
			 if (_session) {
				 w->set_session (_session);
			 }
			 return w;
		 } },
		{ "dsp-statistics", _("Performance Meters"), [this] () -> VelmorWindow* {
			 DspStatisticsWindow* w = new DspStatisticsWindow ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "transport-masters", _("Transport Masters"), [this] () -> VelmorWindow* {
			 TransportMastersWindow* w = new TransportMastersWindow ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "session-options-editor", _("Properties"), [this] () -> VelmorWindow* {
			 /* the window is made for the session loaded now, and goes with it */
			 return _session ? new SessionOptionEditor (_session) : nullptr;
		 } },
		{ "add-video", _("Add Video"), no_window },
		{ "bundle-manager", _("Bundle Manager"), no_window },
		{ "big-clock", _("Big Clock"), [this] () -> VelmorWindow* {
			 // The window shows the big_clock made in the constructor instead of one of its own.
			 // It takes the clock by reference, so the clock must exist before the window is made
			 // and for as long as the window uses it.
			 BigClockWindow* w = new BigClockWindow (*big_clock);
			 w->set_session (_session);
			 return w;
		 } },
		{ "big-transport", _("Transport Controls"), [this] () -> VelmorWindow* {
			 BigTransportWindow* w = new BigTransportWindow ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "virtual-keyboard", _("Virtual Keyboard"), [this] () -> VelmorWindow* {
			 VirtualKeyboardWindow* w = new VirtualKeyboardWindow ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "library-downloader", _("Library Downloader"), no_window },
		{ "audio-connection-manager", _("Audio Connections"), [this] () -> VelmorWindow* {
			 // No session means no window: the creator returns null, and whoever asks the proxy
			 // for its window has to accept that. The menu action is in the session-sensitive list
			 // for the same reason.
			 return _session ? new GlobalPortMatrixWindow (_session, VELMOR::DataType::AUDIO) : nullptr;
		 } },
		{ "midi-connection-manager", _("MIDI Connections"), [this] () -> VelmorWindow* {
			 return _session ? new GlobalPortMatrixWindow (_session, VELMOR::DataType::MIDI) : nullptr;
		 } },
		{ "key-editor", _("Keyboard Shortcuts"), [] () -> VelmorWindow* { return KeyEditor::create_with_tabs (); } },
		{ "luawindow", S_("Window|Scripting"), [this] () -> VelmorWindow* {
			 // Asks for the shared instance instead of making a window, so it may already have
			 // been in use, and its session is set again here.
			 LuaWindow* w = LuaWindow::instance ();
			 w->set_session (_session);
			 return w;
		 } },
		{ "rtawindow", S_("Window|Realtime Analyzer"), [this] () -> VelmorWindow* {
			 RTAWindow* w = new RTAWindow ();
			 w->set_session (_session);
			 return w;
		 } },
	};

	// Rows whose window has a class of its own to keep in the proxy's type are handled by the
	// branches, which use the row's name and label but make the window with their own lambda; the
	// creator in such a row is never called. Each branch ends in continue, or the row would get a
	// second, generic proxy. Names are compared as std::string because comparing two char pointers
	// would compare addresses.
	for (auto& r : rows) {
		if (std::string (r.name) == "add-routes") {
			_proxies.push_back (new WM::ProxyWithConstructor<AddRouteDialog> (r.name, r.label, [] () { return new AddRouteDialog (); }));
			continue;
		}
		if (std::string (r.name) == "bundle-manager") {
			/* it lists the bundles of the session it is made for */
			_proxies.push_back (new WM::ProxyWithConstructor<BundleManager> (r.name, r.label, [this] () { return _session ? new BundleManager (_session) : nullptr; }));
			continue;
		}
		if (std::string (r.name) == "about") {
			_proxies.push_back (new WM::ProxyWithConstructor<About> (r.name, r.label, [] () { return new About (); }));
			continue;
		}
		if (std::string (r.name) == "library-downloader") {
			_proxies.push_back (new WM::ProxyWithConstructor<LibraryDownloadDialog> (r.name, r.label, [] () { return new LibraryDownloadDialog (); }));
			continue;
		}
		if (std::string (r.name) == "idle-o-meter") {
			_proxies.push_back (new WM::ProxyWithConstructor<IdleOMeter> (r.name, r.label, [] () { return new IdleOMeter (); }));
			continue;
		}
		if (std::string (r.name) == "video-export") {
			_proxies.push_back (new WM::ProxyWithConstructor<ExportVideoDialog> (r.name, r.label, [] () { return new ExportVideoDialog (); }));
			continue;
		}
		if (std::string (r.name) == "add-video") {
			_proxies.push_back (new WM::ProxyWithConstructor<AddVideoDialog> (r.name, r.label, [this] () { return create_add_video_dialog (); }));
			continue;
		}
		// target () gives a pointer to the stored callable if it is a plain function of exactly
		// this type, and null for a lambda, so the lambdas drop out before the address is
		// compared. For "locations" it is null and the row is passed over. "audio-midi-setup"
		// holds no_window and is entered in _windowless; the other rows with no_window, such as
		// "about", were taken by a branch above and never get here.
		if (r.creator && r.creator.target<VelmorWindow* (*) ()> () && *r.creator.target<VelmorWindow* (*) ()> () == &no_window) {
			_windowless.insert (r.name);
		}
		_proxies.push_back (new P (r.name, r.label, r.creator));
	}
}

// Searches in row order and returns the first proxy of that name, or null for an unknown one. The
// proxy stays owned by this object's list; callers must not delete it.
WM::ProxyBase*
VELMOR_UI::proxy (char const* name) const
{
	for (auto p : _proxies) {
		if (p->name () == name) {
			return p;
		}
	}
	return nullptr;
}

WM::ProxyBase*
VELMOR_UI::window_proxy (std::string const& name)
{
	return proxy (name.c_str ());
}

// Tells whether the name leads to a window that can be shown. "about" gives true even before it
// was first opened, because it isn't in _windowless. "audio-midi-setup" is in that set, so it
// gives true only when its proxy already holds a window. An unknown name gives false.
bool
VELMOR_UI::has_window (std::string const& name) const
{
	WM::ProxyBase* p = proxy (name.c_str ());
	return p && (p->get (false) || !_windowless.count (name));
}

void
VELMOR_UI::set_window_action_sensitive (std::string const& name, bool yn)
{
	// A window without a "toggle-" action is passed over, so the call may be made for any name.
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", "toggle-" + name, false)) {
		act->set_sensitive (yn);
	}
}

Gtk::Label&
VELMOR_UI::status_label (std::string const& which)
{
	if (which == "WallClock") return wall_clock_label;
	if (which == "Disk") return disk_space_label;
	if (which == "TCFormat") return timecode_format_label;
	if (which == "Latency") return latency_info_label;
	if (which == "PDC") return pdc_info_label;
	if (which == "DSP") return dsp_load_label;
	if (which == "Peakfile") return peak_thread_work_label;
	if (which == "Audio") return sample_rate_label;
	if (which == "Format") return format_label;
	if (which == "Path") return session_path_label;
	// Any name not matched above ends here, so a misspelled one returns the snapshot label without
	// a warning, and text meant for another label would appear there. A new label needs its own
	// line before this one.
	return snapshot_name_label;
}
