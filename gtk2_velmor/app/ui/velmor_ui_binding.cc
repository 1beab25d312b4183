#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/control/automation_watch.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"

#include "config/gui_object_state.h"
#include "event_loop/timers.h"
#include "windows/velmor_message_dialog.h"
#include "windows/window_manager.h"

#include "program/actions.h"
#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "export/rta_manager.h"
#include "scripting/luainstance.h"
#include "pages/meterbridge.h"
#include "video/video_timeline.h"
#include "velmorcp/basic_ui.h"
#include "velmorcp/control_protocol_manager.h"

using namespace std;

/* A session opened read-only cannot be saved: its Save is greyed out, and
 * says why where the user finds it (the menu entry's tooltip). */
void
VELMOR_UI::explain_save_sensitivity (VELMOR::Session* s)
{
	Glib::RefPtr<Gtk::Action> save = ActionManager::get_action ("Common", "Save", false);
	if (!save) {
		return;
	}
	std::string const why = s && !s->writable ()
	                                ? string_compose (_("This session was opened read-only: its folder %1 could not be written to, so it cannot be saved there. "
	                                                    "Session > Save Session Copy As... saves it elsewhere."),
	                                                  s->path ())
	                                : std::string ();
	save->set_tooltip (why);
	for (Gtk::Widget* w : save->get_proxies ()) {
		if (why.empty ()) {
			w->set_has_tooltip (false);
		} else {
			w->set_tooltip_text (why);
		}
	}
}

void
VELMOR_UI::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);

	/* the cue commands' control-surface base follows the session (it has none without one) */
	basic_ui.reset ();
	basic_ui.reset (new BasicUI (s));

	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, s != nullptr);
	ActionManager::set_sensitive (ActionManager::write_sensitive_actions, s && s->writable ());
	explain_save_sensitivity (s);
	ActionManager::set_sensitive (ActionManager::range_sensitive_actions, s && s->locations () && s->locations ()->num_range_markers () > 0);

	update_path_label ();
	update_sample_rate ();
	session_latency_updated (true);

	/* a session saved with its meterbridge up brings it up again */
	if (!meterbridge && s) {
		bool shown = false;
		if (XMLNode* mb = s->instant_xml (X_("Meterbridge"))) {
			mb->get_property (X_("show-meterbridge"), shown);
		}
		if (shown) {
			meterbridge = Meterbridge::instance ();
			/* its moves and resizes are saved with the other windows' */
			meterbridge->signal_configure_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::configure_handler), true);
		}
	}
	if (meterbridge) {
		meterbridge->set_session (s);
	}

	if (!s) {
		drop_session_windows ();
		map_transport_state ();
		/* the script host ends its session itself (a null session is
		 * nothing to it) */
		if (LuaInstance* li = LuaInstance::instance ()) {
			if (li->session ()) {
				li->session_going_away ();
			}
		}
		VELMOR::ControlProtocolManager::instance ().set_session (nullptr);
		VELMOR::AutomationWatch::instance ()->set_session (nullptr);
		return;
	}

	if (XMLNode* ui = s->extra_xml ("UI", false)) {
		if (XMLNode* gos = ui->child ("GUIObjectState")) {
			gui_object_state->load (*gos);
		}
	}
	LuaInstance::instance ()->set_session (s);
	RTAManager::instance ()->set_session (s);

	WM::Manager::instance ().set_session (s);
	apply_window_settings (false);
	/* the controls that write their automation are sampled while the transport rolls */
	VELMOR::AutomationWatch::instance ()->set_session (s);
	/* the control surfaces asked for start with the session and stop with it */
	VELMOR::ControlProtocolManager::instance ().set_session (s);

	for (AudioClock* c : std::initializer_list<AudioClock*> { primary_clock, secondary_clock, big_clock }) {
		if (c) {
			c->set_session (s);
		}
	}

	/* a video saved with the session comes back (its server is started) */
	get_video_timeline ();

	for (auto c : { roll_controllable, stop_controllable, goto_start_controllable, goto_end_controllable,
	                auto_loop_controllable, play_selection_controllable, rec_controllable }) {
		c->set_session (s);
	}

	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Main", "FlushWastebasket", false)) {
		act->set_sensitive (true);
	}

	ActionManager::set_sensitive (ActionManager::time_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::track_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::route_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::bus_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::vca_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::stripable_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::line_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::point_selection_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::playlist_selection_sensitive_actions, false);

	setup_session_options ();

	blink_connection.disconnect ();
	blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &VELMOR_UI::blink_handler));

	s->SaveSessionRequested.connect (_session_connections, ZELT::MISSING_INVALIDATOR,
	                                 [this] (std::string name) { save_session_at_its_request (name); }, this);
	s->StateSaved.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (std::string) { update_title (); }, this);
	s->AutosaveFailed.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (std::string why) { autosave_failed (why); }, this);
	s->StateSaved.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (std::string) { update_path_label (); }, this);
	s->RecordStateChanged.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] () { record_state_changed (); }, this);
	/* the big clock is lit while a track records: a track armed or disarmed
	 * while the session records changes that */
	s->RecordArmStateChanged.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] () { record_state_changed (); }, this);
	s->TransportStateChange.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] () { map_transport_state (); }, this);
	s->DirtyChanged.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] () { session_dirty_changed (); }, this);
	s->LatencyUpdated.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] () { session_latency_updated (true); }, this);
	/* read again now that changes are heard: a compensation the engine
	 * measured since the first reading above (its first cycles, soon after
	 * a recovery's longer load) was told to nobody */
	session_latency_updated (true);
	s->auto_punch_location_changed.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::Location*) { set_punch_sensitivity (); }, this);
	/* a punch range made longer or shorter may start or stop being one to
	 * record in (the location is not looked at: it may be gone by then) */
	for (ZELT::Signal<void (VELMOR::Location*)>* moved : { &VELMOR::Location::start_changed, &VELMOR::Location::end_changed, &VELMOR::Location::changed }) {
		moved->connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::Location*) { set_punch_sensitivity (); }, this);
	}
	/* (in the engine's thread first, while the session still records at the dropout) */
	s->Xrun.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::samplepos_t p) { xrun_handler (p); }, this);
	if (s->locations ()) {
		s->locations ()->added.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::Location* l) { handle_locations_change (l); }, this);
		s->locations ()->removed.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::Location* l) { handle_locations_change (l); }, this);
	}
	s->config.ParameterChanged.connect (_session_connections, ZELT::MISSING_INVALIDATOR, [this] (std::string p) { session_parameter_changed (p); }, this);

	connect_dependents_to_session (s);

	Glib::signal_idle ().connect (sigc::mem_fun (*this, &VELMOR_UI::first_idle), Glib::PRIORITY_DEFAULT_IDLE);

	start_clocking ();
	map_transport_state ();
	set_punch_sensitivity ();

	second_connection.disconnect ();
	second_connection = Timers::second_connect (sigc::mem_fun (*this, &VELMOR_UI::every_second));
	point_one_second_connection.disconnect ();
	point_one_second_connection = Timers::rapid_connect (sigc::mem_fun (*this, &VELMOR_UI::every_point_one_seconds));
	set_fps_timeout_connection ();

	update_format ();
	update_title ();
}

void
VELMOR_UI::drop_session_windows ()
{
	for (auto n : { "session-options-editor", "speaker-config", "add-video", "bundle-manager" }) {
		if (WM::ProxyBase* p = proxy (n)) {
			p->drop_window ();
		}
	}
}

void
VELMOR_UI::handle_locations_change (VELMOR::Location*)
{
	if (_session && _session->locations ()) {
		ActionManager::set_sensitive (ActionManager::range_sensitive_actions, _session->locations ()->num_range_markers () > 0);
	}
}

int
VELMOR_UI::unload_session (bool hide_stuff, bool force_unload)
{
	if (_session) {
		save_velmor_state ();
	}

	if (!force_unload && _session) {
		if (_session->dirty ()) {
			std::vector<std::string> actions;
			actions.push_back (_("Don't close"));
			if (_session->unnamed ()) {
				actions.push_back (_("Discard"));
			} else {
				actions.push_back (_("Just close"));
			}
			actions.push_back (_("Save and close"));

			switch (ask_about_saving_session (actions)) {
				case -1:
					return 1;
				case 1:
					if (_session->unnamed ()) {
						rename_session (true);
					}
					/* A failed save keeps the session: unsaved work is not thrown away. */
					if (save_state_canfail ("", false)) {
						VelmorMessageDialog msg (main_window,
						                         string_compose (_("%1 was unable to save your session: %2.\n\n"
						                                           "The session stays open: save it under another name\n"
						                                           "or use \"Just close\" to close it without saving."),
						                                         PROGRAM_NAME, last_save_failure ()));
						msg.run ();
						return 1;
					}
					break;
				case 0:
					if (_session->unnamed ()) {
						ask_about_scratch_deletion ();
					}
					break;
			}
		} else if (_session->unnamed ()) {
			ask_about_scratch_deletion ();
		}
	}

	VELMOR::ControlProtocolManager::instance ().tear_down_guis ();

	if (meterbridge) {
		meterbridge->hide ();
		meterbridge->set_session (nullptr);
	}

	if (hide_stuff) {
		CloseAllDialogs ();
		for (ShellPage* p : { editor_page, mixer_page }) {
			if (p && !p->tabbed ()) {
				p->hide ();
			}
		}
		for (auto n : { "audio-connection-manager", "midi-connection-manager", "inspector" }) {
			if (WM::ProxyBase* p = proxy (n)) {
				if (p->get (true)) {
					p->hide ();
				}
			}
		}
	}

	second_connection.disconnect ();
	point_one_second_connection.disconnect ();

	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, false);

	stop_clocking ();
	blink_connection.disconnect ();
	autosave_connection.disconnect ();

	if (video_timeline) {
		video_timeline->sync_session_state ();
		video_timeline->close_session ();
	}

	/* a session opened next never passes through none: the windows made
	 * for this one go before it does */
	drop_session_windows ();

	VELMOR::Session* s = _session;
	_session = nullptr;
	_session_connections.drop_connections ();
	/* the control-surface base must not outlive its session */
	basic_ui.reset ();
	/* nor the controls the automation watcher samples */
	VELMOR::AutomationWatch::instance ()->set_session (nullptr);
	delete s;

	update_title ();
	return 0;
}
