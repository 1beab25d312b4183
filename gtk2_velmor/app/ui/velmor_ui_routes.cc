/*
 * Turns user requests for new tracks, busses and VCAs, and for cleaning up a session's files, into
 * calls on the loaded session. The add-route dialog's answers are copied into an AddRouteRequest,
 * and add_routes sends that down one of three paths: a Lua route script, a saved route template,
 * or a helper for the wanted type. Clean-up runs on a separate path: the session fills a
 * CleanupReport, which display_cleanup_results shows as a summary and a list of paths. The
 * session, the engine and the editor may each be absent, so the entry points test for what they
 * need before using it. The modal dialogs used here live on the stack and block until they are
 * answered.
 */
#include <libintl.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/mixer/track.h"
#include "velmor/backend/audioengine.h"
#include "velmor/media/cleanup_report.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/plugins/plugin_info.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/utils.h"

#include "waveview/wave_view.h"

#include "dialogs/routes/add_route_dialog.h"
#include "dialogs/routes/duplicate_route_dialog.h"
#include "editing/context/region_selection.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/audio_region_view.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "windows/window_manager.h"

#include "program/program.h"
#include "scripting/script_approval.h"
#include "app/ui/velmor_ui.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"
#include "scripting/lua_scripting.h"
#include "scripting/template_script.h"

// Picks the singular or plural text from this GUI's own message catalogue, using N. The result
// usually still holds %1-style marks for string_compose, so N is often passed twice: once to
// choose the form and once to be printed.
#define P_(Singular, Plural, N) dngettext (GTK_VELMOR_TEXT_DOMAIN, Singular, Plural, N)

// Opens the add-route dialog, or does nothing when the session is missing, read-only or recording.
// The dialog stays up without blocking, so its answers arrive later in add_route_dialog_response.
void
VELMOR_UI::add_route ()
{
	if (!_session || !_session->writable () || _session->actively_recording ()) {
		return;
	}
	WM::ProxyBase* p = proxy ("add-routes");
	// The proxy hands out a general window type, so the cast both recovers the dialog and yields
	// null if the proxy holds something else.
	AddRouteDialog* d = p ? dynamic_cast<AddRouteDialog*> (p->get (true)) : nullptr;
	if (!d) {
		return;
	}
	/* once per dialog: the connection ends with the dialog that made it */
	if (d != _add_route_dialog || !_add_route_response.connected ()) {
		// The response handler works on this pointer rather than asking the proxy again, so it has
		// to be set together with the connection.
		_add_route_dialog = d;
		_add_route_response = d->signal_response ().connect (sigc::mem_fun (*this, &VELMOR_UI::add_route_dialog_response));
	}
	// A dialog already on screen is left as it is: moving it or replacing its script list would
	// disturb answers the user is still giving.
	if (d->get_visible ()) {
		return;
	}
	/* the route set-up scripts as they are now */
	d->set_route_setup_scripts (route_setup_scripts (), [this] (std::string const& path) { return route_setup_info (path); });
	d->set_position (UIConfiguration::instance ().get_default_window_position ());
	d->present ();
}

// Handles a button press in the add-route dialog. Session and engine are tested again because the
// dialog does not block, and either can have gone since it was opened.
void
VELMOR_UI::add_route_dialog_response (int r)
{
	AddRouteDialog* d = _add_route_dialog;
	if (!d) {
		return;
	}
	if (!_session) {
		ZELT::warning << _("You cannot add tracks or busses without a session already loaded.") << endmsg;
		return;
	}
	if (!VELMOR::AudioEngine::instance () || !VELMOR::AudioEngine::instance ()->running ()) {
		if (r == 0 || r == 1) {
			d->dialog_response (r);
			VELMOR_UI_UTILS::engine_is_running ();
		}
		return;
	}
	switch (r) {
		case AddRouteDialog::AddAndClose:
			d->dialog_response (r);
			break;
		case AddRouteDialog::Add:
			d->reset_name_edited ();
			break;
		// Any response other than the two adding ones is passed to the dialog and ends here,
		// before a request is built.
		default:
			d->dialog_response (r);
			return;
	}

	AddRouteRequest req;
	// The conversion goes by numeric value, so the dialog's enumerators and those of
	// AddRouteRequest must keep matching numbers. The same holds for insert_at below.
	req.type = AddRouteRequest::TypeWanted (d->type_wanted ());
	req.count = d->count ();
	req.template_path = d->get_template_path ();
	req.name_template = d->name_template ();
	req.name_template_is_default = d->name_template_is_default ();
	const VELMOR::ChanCount ch = d->channels ();
	req.audio_channels = ch.n_audio ();
	req.midi_channels = ch.n_midi ();
	req.strict_io = d->use_strict_io ();
	req.show_on_cue_page = d->show_on_cue_page ();
	req.insert_at = AddRouteRequest::InsertAt (d->insert_at ());
	req.mode = d->mode ();
	req.group = d->route_group ();
	req.instrument = d->requested_instrument ();
	add_routes (req);
}

// Turns the wished-for place into a presentation order. With a selected track at order 4,
// BeforeSelection gives 4 and AfterSelection gives 5. First gives 0 whatever is selected, while an
// empty selection, a missing editor or any other choice gives max_order.
uint32_t
VELMOR_UI::translate_order (AddRouteRequest::InsertAt where)
{
	if (where == AddRouteRequest::First) {
		return 0;
	}
	const VELMOR::StripableList sel = editor ? editor->selected_stripables () : VELMOR::StripableList ();
	if (sel.empty ()) {
		return VELMOR::PresentationInfo::max_order;
	}
	/* only a track or bus row places new routes: a VCA's order counts
	 * among the VCAs, not among the routes */
	auto route_order = [] (std::shared_ptr<VELMOR::Stripable> const& s, uint32_t& order) {
		if (!std::dynamic_pointer_cast<VELMOR::Route> (s)) {
			return false;
		}
		order = s->presentation_info ().order ();
		return true;
	};
	uint32_t order = 0;
	switch (where) {
		case AddRouteRequest::BeforeSelection:
			// The conditional operator finishes the call before it evaluates its second operand,
			// so order has been filled in by the time it is read.
			return route_order (sel.front (), order) ? order : VELMOR::PresentationInfo::max_order;
		// With several strips selected only the last one in the list counts here, as only the
		// first does for BeforeSelection. If that one is no route the result is max_order, even
		// when others in the selection are routes.
		case AddRouteRequest::AfterSelection:
			return route_order (sel.back (), order) ? order + 1 : VELMOR::PresentationInfo::max_order;
		default:
			return VELMOR::PresentationInfo::max_order;
	}
}

void
VELMOR_UI::display_insufficient_ports_message ()
{
	VelmorMessageDialog msg (main_window, string_compose (_("There are insufficient ports available\n"
	                                                        "to create a new track or bus.\n"
	                                                        "You should save %1, exit and\n"
	                                                        "restart with more ports."),
	                                                      PROGRAM_NAME));
	msg.run ();
}

// Asks for a channel count in a modal dialog. It returns true and writes count only on OK; on
// Cancel or when the window is closed, count keeps the caller's value.
bool
VELMOR_UI::ask_custom_channel_count (bool for_track, uint32_t& count)
{
	VelmorDialog d (_("Custom Channel"), true, false);
	d.set_border_width (12);
	Gtk::HBox hbox (false, 6);
	Gtk::Label label (for_track ? _("Audio Channels for new track:") : _("Audio Channels for new bus:"));
	// Starts at 2 and allows 0 to 121, in steps of 1 or pages of 10. Zero can be chosen, so
	// callers can't take a true result to mean at least one channel.
	Gtk::Adjustment adj (2, 0, 121, 1, 10, 0);
	Gtk::SpinButton spin (adj, 1, 0);
	hbox.pack_start (label, false, false);
	hbox.pack_start (spin, false, false);
	d.get_vbox ()->pack_start (hbox, false, false);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);
	d.set_position (UIConfiguration::instance ().get_default_window_position ());
	d.show_all ();
	if (d.run () != Gtk::RESPONSE_OK) {
		/* Cancel adds nothing */
		return false;
	}
	count = (uint32_t) spin.get_value_as_int ();
	return true;
}

// Carries out a request in a fixed order: checks, insert position, script, template, then the
// built-in types. A false result means a check failed, the user cancelled, or the script or
// template path failed. For the built-in types true only says that the request was passed on,
// since the helpers report their own errors and return nothing.
bool
VELMOR_UI::add_routes (AddRouteRequest const& r)
{
	if (!_session) {
		ZELT::warning << _("You cannot add tracks or busses without a session already loaded.") << endmsg;
		return false;
	}
	if (!VELMOR::AudioEngine::instance () || !VELMOR::AudioEngine::instance ()->running ()) {
		VelmorMessageDialog msg (main_window, string_compose (_("The audio backend is not running: %1 cannot add tracks or busses."), PROGRAM_NAME));
		msg.run ();
		return false;
	}
	if (r.count < 1) {
		return false;
	}

	// Worked out before any route is made, because it depends on the selection and on the orders
	// as they stand now.
	const uint32_t order = translate_order (r.insert_at);

	if (!r.template_path.empty () && r.template_path.compare (0, 11, "urn:velmor:") == 0) {
		/* a route-template script: it builds the routes itself */
		return meta_route_setup (r.template_path.substr (11), r);
	}

	/* the track list redraws once, after all routes are in */
	struct RedisplaySuspension {
		// Borrowed, and may be null when there is no editor; both the constructor and the
		// destructor test it. Pairing the two calls through an object's lifetime ends the
		// suspension on each return below, including a cancelled channel question.
		PublicEditor* e;
		RedisplaySuspension (PublicEditor* ed) : e (ed) { if (e) e->enter_track_list_suspension (); }
		~RedisplaySuspension () { if (e) e->leave_track_list_suspension (); }
	} suspension (editor);

	if (!r.template_path.empty ()) {
		const std::string name = r.name_template_is_default ? std::string () : r.name_template;
		/* the template's Lua DSP plug-ins came with a file someone else may
		 * have made: held, as a session's are, until the user lets them run */
		const std::string origin = string_compose (_("the route template \"%1\""), Glib::path_get_basename (r.template_path));
		ScriptApproval::ask_for_session_scripts (origin);
		VELMOR::RouteList added = _session->new_route_from_template (r.count, order, r.template_path, name, VELMOR::NewPlaylist);
		// Paired with ask_for_session_scripts above, so that asking covers just the loading of
		// this template and not whatever is loaded next.
		ScriptApproval::stop_asking ();
		if (added.empty ()) {
			ZELT::warning << string_compose (_("Cannot add routes from the template \"%1\"."), r.template_path) << endmsg;
			return false;
		}
		// Comes after the routes are in the session, since it deals with what was held back while
		// they were being made.
		ScriptApproval::ask_to_run_held (&main_window_ref (), _session, string_compose (_("The route template \"%1\""), Glib::path_get_basename (r.template_path)));
		return true;
	}

	// A local copy, because the request is const and the channel question may replace the number.
	uint32_t inputs = r.audio_channels;
	// No audio and no MIDI channels stands for a custom count that the user has yet to give. VCAs
	// are left out because create_vca takes no channel count, and scripts and templates have
	// already returned by now.
	if (r.type != AddRouteRequest::VCAMaster && r.audio_channels == 0 && r.midi_channels == 0) {
		if (!ask_custom_channel_count (r.type == AddRouteRequest::AudioTrack, inputs)) {
			return false;
		}
	}

	// Outputs normally match the inputs plus the MIDI channels: 2 audio and 1 MIDI give 3. When
	// auto-connecting to the master they follow its audio inputs instead, so a mono track feeding
	// a stereo master gets 2. Without a master bus they fall back to the audio input count.
	uint32_t outputs = inputs + r.midi_channels;
	const int auto_connect = VELMOR::Config ? (int) VELMOR::Config->get_output_auto_connect () : 0;
	// The setting is a set of bits, so it is tested with a mask rather than compared for equality.
	if (auto_connect & VELMOR::AutoConnectMaster) {
		outputs = _session->master_out () ? _session->master_out ()->n_inputs ().n_audio () : inputs;
	}

	// Stays alive until the function returns, so it spans the whole switch and all the routes made
	// there.
	VELMOR::Session::ProcessorChangeBlocker pcb (_session, true);

	switch (r.type) {
		case AddRouteRequest::AudioTrack:
			session_add_audio_route (true, inputs, outputs, r.mode, r.group, r.count, r.name_template, r.strict_io, order, r.show_on_cue_page);
			break;
		case AddRouteRequest::MidiTrack:
			session_add_midi_route (true, r.group, r.count, r.name_template, r.strict_io, order, r.show_on_cue_page, r.instrument);
			break;
		case AddRouteRequest::AudioBus:
			session_add_audio_route (false, inputs, outputs, VELMOR::Normal, r.group, r.count, r.name_template, r.strict_io, order, false);
			break;
		case AddRouteRequest::MidiBus:
			session_add_midi_route (false, r.group, r.count, r.name_template, r.strict_io, order, false, r.instrument);
			break;
		// VCAs take only a count and a name; the insert position worked out above is not applied
		// to them.
		case AddRouteRequest::VCAMaster:
			_session->vca_manager ().create_vca (r.count, r.name_template);
			break;
		// Foldback busses get as many outputs as inputs, so the master-based output count is not
		// used for them, and neither is the insert position.
		case AddRouteRequest::FoldbackBus:
			session_add_foldback_bus (inputs, r.count, r.name_template);
			/* shown, also when it is shown already: activating the toggle
			 * would hide a strip already up */
			if (Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false)) {
				act->set_active (true);
			}
			break;
	}
	return true;
}

/* ---- route-template scripts */

std::map<std::string, std::string>
VELMOR_UI::route_setup_info (std::string const& script_path)
{
	std::map<std::string, std::string> info;
	// The callback writes to a local by reference, so it must have finished by the time
	// run_template_script returns.
	run_template_script (script_path, _session, editor, [&info] (LuaState& lua) {
		lua_State* L = lua.state ();
		lua_getglobal (L, "route_setup");
		if (!lua_isfunction (L, -1)) {
			// lua_getglobal pushes a value even when the name is undefined (nil), so it has to be
			// popped to leave the stack as it was found.
			lua_pop (L, 1);
			return;
		}
		// Takes no arguments and leaves one result on the Lua stack, from which
		// template_script_settings builds the map.
		lua.call (0, 1);
		info = template_script_settings (lua);
	});
	return info;
}

// Builds routes through a script's factory function. The request's fields are handed over in one
// Lua table, whose keys are the names scripts look up, so renaming a key breaks the scripts that
// read it.
bool
VELMOR_UI::meta_route_setup (std::string const& script_path, AddRouteRequest const& r)
{
	if (r.count < 1) {
		return false;
	}
	const uint32_t order = translate_order (r.insert_at);
	const TemplateScriptResult res = run_template_script (script_path, _session, editor, [&] (LuaState& lua) {
		lua_State* L = lua.state ();
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			return;
		}
		/* the dialog's answers */
		lua_newtable (L);
		// Each push puts the value above the table, which is why the table is at -2. lua_setfield
		// then pops the value, leaving the table on top for the next pair.
		luabinder::push (L, r.name_template);
		lua_setfield (L, -2, "name");
		luabinder::push (L, order);
		lua_setfield (L, -2, "insert_at");
		luabinder::Stack<VELMOR::RouteGroup*>::push (L, r.group);
		lua_setfield (L, -2, "group");
		luabinder::push (L, r.strict_io);
		lua_setfield (L, -2, "strict_io");
		/* the chosen instrument's description (an empty one, isnil, without) */
		luabinder::Stack<std::shared_ptr<VELMOR::PluginInfo>>::push (L, r.instrument);
		lua_setfield (L, -2, "instrument");
		luabinder::push (L, r.mode);
		lua_setfield (L, -2, "track_mode");
		luabinder::push (L, r.audio_channels);
		lua_setfield (L, -2, "channels");
		luabinder::push (L, r.count);
		lua_setfield (L, -2, "how_many");
		// Consumes the table and the factory and leaves a single result on top. The next call runs
		// that result with no arguments, so a factory that returns anything not callable ends in a
		// Lua error.
		lua.call (1, 1);
		/* the factory hands back the function that builds the routes */
		lua.call (0, 0);
	});
	switch (res) {
		case TemplateScriptResult::Done:
			return true;
		// Kept apart from the other failures because it gets the same message as an exception in
		// the session_add helpers.
		case TemplateScriptResult::NativeError:
			display_insufficient_ports_message ();
			return false;
		default:
			return false;
	}
}

// Creates audio tracks or audio busses. The mode and trigger_visibility arguments reach the
// session only for tracks; the bus call has no place for them.
void
VELMOR_UI::session_add_audio_route (bool track, int inputs, int outputs, VELMOR::TrackMode mode, VELMOR::RouteGroup* group,
                                    uint32_t how_many, std::string const& name_template, bool strict_io, uint32_t order,
                                    bool trigger_visibility)
{
	if (!_session) {
		return;
	}
	try {
		if (track) {
			VELMOR::AudioTrackList tracks = _session->new_audio_track (inputs, outputs, group, how_many, name_template, order, mode, true, trigger_visibility);
			// A short list is reported but not undone: if 8 were asked for and 5 came back, the 5
			// stay and still get strict I/O below. The number in the message is the 8 requested,
			// not the 3 missing.
			if (tracks.size () != how_many) {
				ZELT::error << string_compose (P_ ("could not create %1 new audio track", "could not create %1 new audio tracks", how_many), how_many) << endmsg;
			}
			if (strict_io) {
				for (auto const& t : tracks) {
					t->set_strict_io (true);
				}
			}
		} else {
			VELMOR::RouteList routes = _session->new_audio_route (inputs, outputs, group, how_many, name_template, VELMOR::PresentationInfo::AudioBus, order);
			if (routes.size () != how_many) {
				ZELT::error << string_compose (P_ ("could not create %1 new audio bus", "could not create %1 new audio busses", how_many), how_many) << endmsg;
			}
			if (strict_io) {
				for (auto const& rt : routes) {
					rt->set_strict_io (true);
				}
			}
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// Creates MIDI tracks or MIDI busses, with the chosen instrument and preset passed straight to the
// session.
void
VELMOR_UI::session_add_midi_route (bool track, VELMOR::RouteGroup* group, uint32_t how_many, std::string const& name_template,
                                   bool /*strict_io*/, uint32_t order, bool trigger_visibility, std::shared_ptr<VELMOR::PluginInfo> instrument,
                                   VELMOR::PresetRecord* preset)
{
	if (!_session) {
		ZELT::warning << _("You cannot add a track without a session already loaded.") << endmsg;
		return;
	}
	try {
		if (track) {
			// One MIDI channel, used for both input and output of the track. Any audio channels in
			// the request are not passed on here.
			VELMOR::ChanCount one (VELMOR::DataType::MIDI, 1);
			VELMOR::MidiTrackList tracks = _session->new_midi_track (one, one, true, instrument, preset, group,
			                                                         how_many, name_template, order, VELMOR::Normal, true, trigger_visibility);
			if (tracks.size () != how_many) {
				ZELT::error << string_compose (P_ ("could not create %1 new mixed track", "could not create %1 new mixed tracks", how_many), how_many) << endmsg;
			}
		} else {
			VELMOR::RouteList routes = _session->new_midi_route (group, how_many, name_template, true, instrument, preset,
			                                                     VELMOR::PresentationInfo::MidiBus, order);
			if (routes.size () != how_many) {
				ZELT::error << string_compose (P_ ("could not create %1 new Midi Bus", "could not create %1 new Midi Busses", how_many), how_many) << endmsg;
			}
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// Unlike its two siblings this does not test for a session, so the caller must have done so;
// add_routes does at its start.
void
VELMOR_UI::session_add_foldback_bus (int channels, uint32_t how_many, std::string const& name_template)
{
	try {
		// There is no route group, and the all-ones order takes the place of a position chosen by
		// the user.
		VELMOR::RouteList routes = _session->new_audio_route (channels, channels, nullptr, how_many, name_template,
		                                                      VELMOR::PresentationInfo::FoldbackBus, (uint32_t) -1);
		if (routes.size () != how_many) {
			ZELT::error << string_compose (P_ ("could not create %1 new foldback bus", "could not create %1 new foldback busses", how_many), how_many) << endmsg;
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// The dialog is created at the first use and kept for later ones. Each opening calls restart with
// the current session, and the dialog is shown only if that returns 0.
void
VELMOR_UI::start_duplicate_routes ()
{
	if (!duplicate_routes_dialog) {
		// The selection is fetched each time the dialog calls this, not once when the dialog is
		// made. It captures nothing, so it depends on no object that might go away during the
		// dialog's long life.
		duplicate_routes_dialog = new DuplicateRouteDialog ([] () {
			PublicEditor* ed = PublicEditor::instance ();
			return ed ? ed->selected_stripables () : VELMOR::StripableList ();
		});
	}
	if (duplicate_routes_dialog->restart (_session) == 0) {
		duplicate_routes_dialog->present ();
	}
}

// Moves unused source files to the session's dead folder after the user confirms. The results
// appear only if the session reports success.
void
VELMOR_UI::cleanup ()
{
	if (!_session) {
		return;
	}

	VelmorMessageDialog checker (_("Are you sure you want to clean-up?"), true, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE);
	checker.set_title (_("Clean-up"));
	checker.set_secondary_text (_("Clean-up is a destructive operation.\n"
	                              "ALL undo/redo information will be lost if you clean-up.\n"
	                              "Clean-up will move all unused files to a \"dead\" location."));
	checker.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	checker.add_button (_("Clean-up"), Gtk::RESPONSE_ACCEPT);
	// Enter picks Cancel, so a stray key press can't start an operation that discards the undo
	// history.
	checker.set_default_response (Gtk::RESPONSE_CANCEL);
	checker.set_name (X_("CleanupDialog"));
	checker.set_wmclass (X_("velmor_cleanup"), PROGRAM_NAME);
	checker.set_position (UIConfiguration::instance ().get_default_window_position ());

	if (checker.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	checker.hide ();

	VELMOR::CleanupReport rep;
	if (editor) {
		editor->prepare_for_cleanup ();
	}
	/* the moved files can only be flushed after a restart */
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (X_("Main"), X_("FlushWastebasket"), false)) {
		act->set_sensitive (false);
	}
	const int r = _session->cleanup_sources (rep);
	// Must follow each prepare_for_cleanup, so it runs before the result is looked at, whether
	// clean-up succeeded or not.
	if (editor) {
		editor->finish_cleanup ();
	}
	if (r == 0) {
		display_cleanup_results (rep, _("Cleaned Files"), false);
	}
}

// Deletes what an earlier clean-up moved aside. It shares the result window with cleanup, and the
// true flag selects the wording for deleted files.
void
VELMOR_UI::flush_trash ()
{
	if (!_session) {
		return;
	}
	VELMOR::CleanupReport rep;
	if (_session->cleanup_trash_sources (rep) == 0) {
		display_cleanup_results (rep, _("deleted file"), true);
	}
}

void
VELMOR_UI::cleanup_peakfiles ()
{
	if (!_session || !_session->can_cleanup_peakfiles ()) {
		return;
	}
	/* the waves read the peak files while they draw: they come down before
	 * the files go, and come back waiting for the rebuilt peaks */
	std::vector<AudioRegionView*> views;
	if (editor) {
		RegionSelection rs;
		editor->get_regions_after (rs, Temporal::timepos_t (VELMOR::samplepos_t (0)), TrackViewList ());
		for (RegionView* rv : rs.by_layer ()) {
			// Regions of other kinds have no audio waves, and the cast leaves them out.
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				views.push_back (arv);
			}
		}
	}
	for (AudioRegionView* arv : views) {
		arv->delete_waves ();
	}
	_session->cleanup_peakfiles ();
	// Cleared before the waves are created again, so that new waves do not pick up cached drawings
	// made from the removed peak files.
	VelmorWaveView::WaveView::clear_cache ();
	for (AudioRegionView* arv : views) {
		arv->create_waves ();
	}
}

// Splits a byte count into a number and a prefix for the word "bytes". The units are decimal and
// the division rounds down: 999999 gives 999 kilo, and 2500000 gives 2 mega. Above that giga is
// the largest unit, so 5000000000000 gives 5000 giga.
void
VELMOR_UI_SUPPORT::cleanup_size (uint64_t bytes, uint64_t& value, std::string& unit)
{
	/* whole units, counted in integers: a float loses digits above 16 MiB */
	if (bytes <= 999) {
		value = bytes;
		unit = "";
	} else if (bytes <= 999999) {
		value = bytes / 1000;
		unit = _("kilo");
	} else if (bytes <= 999999999) {
		value = bytes / 1000000;
		unit = _("mega");
	} else {
		value = bytes / 1000000000;
		unit = _("giga");
	}
}

// Builds the text for the result window as Pango markup. Three files and 2500000 bytes, deleted,
// read "The following 3 files were deleted from ..., releasing 2 megabytes of disk space".
std::string
VELMOR_UI_SUPPORT::cleanup_summary (size_t files, bool deleted, std::string const& dead_folder, uint64_t bytes)
{
	uint64_t value;
	std::string unit;
	cleanup_size (bytes, value, unit);
	// A folder name holding & or < would otherwise make the markup invalid, and the label could
	// not show the text.
	const std::string folder = Zedor2ezu::markup_escape_text (dead_folder);
	if (deleted) {
		// The marks are numbered, so the singular can leave out %1 while %2 to %4 keep their
		// meaning. Changing the argument order means changing both forms and their translations.
		return string_compose (P_ ("The following file was deleted from %2,\n"
		                           "releasing %3 %4bytes of disk space",
		                           "The following %1 files were deleted from %2,\n"
		                           "releasing %3 %4bytes of disk space",
		                           files),
		                       files, folder, value, unit, PROGRAM_NAME);
	}
	return string_compose (P_ ("The following file was not in use and \n"
	                           "has been moved to: %2\n\n"
	                           "After a restart of %5\n\n"
	                           "<span face=\"mono\">Session -> Clean-up -> Flush Wastebasket</span>\n\n"
	                           "will release an additional %3 %4bytes of disk space.\n",
	                           "The following %1 files were not in use and \n"
	                           "have been moved to: %2\n\n"
	                           "After a restart of %5\n\n"
	                           "<span face=\"mono\">Session -> Clean-up -> Flush Wastebasket</span>\n\n"
	                           "will release an additional %3 %4bytes of disk space.\n",
	                           files),
	                       files, folder, value, unit, PROGRAM_NAME);
}

// Shows what a clean-up did and waits until the user closes the window. An empty report gets a
// short explanation instead of an empty list.
void
VELMOR_UI::display_cleanup_results (VELMOR::CleanupReport const& rep, const char* list_title, bool msg_delete)
{
	if (rep.paths.empty ()) {
		VelmorMessageDialog msgd (main_window, _("No files were ready for clean-up"), true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
		msgd.set_title (_("Clean-up"));
		msgd.set_secondary_text (_("If this seems surprising, \n"
		                           "check for any existing snapshots.\n"
		                           "These may still include regions that\n"
		                           "require some unused files to continue to exist."));
		msgd.run ();
		return;
	}

	struct CleanupResultsModelColumns : public Gtk::TreeModel::ColumnRecord {
		CleanupResultsModelColumns ()
		{
			// Columns must be registered before the list store is created from this record, and
			// doing it in the constructor ensures that.
			add (visible_name);
			add (fullpath);
		}
		Gtk::TreeModelColumn<std::string> visible_name;
		Gtk::TreeModelColumn<std::string> fullpath;
	};

	VelmorDialog results (_("Clean-up"), true, false);
	CleanupResultsModelColumns columns;
	Glib::RefPtr<Gtk::ListStore> model = Gtk::ListStore::create (columns);
	Gtk::TreeView view;
	Gtk::ScrolledWindow list_scroller;
	Gtk::Label txt;
	Gtk::VBox dvbox;
	Gtk::HBox dhbox;
	Gtk::HBox ddhbox;

	view.set_model (model);
	view.append_column (list_title, columns.visible_name);
	view.set_headers_visible (true);
	view.set_headers_clickable (false);
	view.set_reorderable (false);
	view.set_name (X_("CleanupResultsList"));

	for (std::string const& p : rep.paths) {
		Gtk::TreeModel::Row row = *(model->append ());
		row[columns.visible_name] = p;
		row[columns.fullpath] = p;
	}

	list_scroller.add (view);
	list_scroller.set_size_request (-1, 150);
	// Without horizontal scrolling the list asks for the full width of its longest path, while
	// long lists scroll vertically within the 150 pixels requested above.
	list_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	VELMOR::SessionDirectory sdir (_session ? _session->path () : std::string ());
	txt.set_markup (VELMOR_UI_SUPPORT::cleanup_summary (rep.paths.size (), msg_delete, sdir.dead_path (), rep.space));

	// Managed, so the box it is packed into deletes it. The other widgets are locals and go when
	// the function returns, which is after run has ended.
	Gtk::Image* dimage = manage (new Gtk::Image (Gtk::Stock::DIALOG_INFO, Gtk::ICON_SIZE_DIALOG));
	dimage->set_alignment (0.0, 0.0);
	dhbox.pack_start (*dimage, true, false, 5);
	dhbox.pack_start (txt, true, false, 5);
	dvbox.pack_start (dhbox, true, false, 5);
	dvbox.pack_start (list_scroller, true, false, 5);
	ddhbox.pack_start (dvbox, true, false, 5);
	results.get_vbox ()->pack_start (ddhbox, true, false, 5);

	results.add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	results.set_default_response (Gtk::RESPONSE_CLOSE);
	results.set_position (UIConfiguration::instance ().get_default_window_position ());
	results.set_resizable (false);
	results.show_all_children ();
	results.run ();
}
