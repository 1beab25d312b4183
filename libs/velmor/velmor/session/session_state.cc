#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <mutex>
#include <sndfile.h>
#include <unistd.h>

#include "temporal/tempo.h"
#include "temporal/tempo_state.h"
#include "zelt/compose.h"

#include "velmor/media/auditioner.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/session_playlists.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/session/search_path_list.h"
#include "velmor/session/scene_changer.h"
#include "velmor/session/session.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/process/graph.h"
#include "velmor/transport/sync_ports.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmor/session/session_directory.h"
#include "velmor/session/session_event.h"
#include "velmor/session/session_command.h"
#include "velmor/session/session_metadata.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/backend/audioengine.h"
#include "velmor/mixer/route.h"
#include "velmor/control/automation_control.h"
#include "velmor/media/audioregion.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/location.h"
#include "velmor/mixer/send.h"
#include "velmor/backend/bundle.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/directory_names.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/template_utils.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/revision.h"
#include "velmor/backend/port.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

using namespace VELMOR;

namespace {

const int state_version = 1000;

std::string
program_name ()
{
	return std::string ("Praxel ") + VELMOR::revision;
}

/* Reads a state file whole. The text of `error` says what was wrong. */
bool
read_state_tree (std::string const& path, XMLTree& tree, std::string& error)
{
	std::ifstream in (path, std::ios::binary);
	if (!in) {
		error = "cannot open the state file \"" + path + "\": " + strerror (errno);
		return false;
	}
	/* read straight into one string: a large session's state is megabytes */
	std::string text;
	in.seekg (0, std::ios::end);
	const std::streamoff size = in.tellg ();
	in.seekg (0, std::ios::beg);
	if (size > 0) {
		text.resize ((size_t) size);
		in.read (&text[0], size);
		text.resize ((size_t) std::max<std::streamsize> (0, in.gcount ()));
	}
	if (text.empty ()) {
		error = "the state file \"" + path + "\" is empty";
		return false;
	}
	std::string xml_error;
	if (!tree.read_buffer (text, xml_error) || !tree.root ()) {
		/* (said here once, with where the document breaks off) */
		error = "the state file \"" + path + "\" is damaged or incomplete (not a well-formed XML document" + (xml_error.empty () ? std::string () : ": " + xml_error) + ")";
		return false;
	}
	if (tree.root ()->name () != "Session") {
		error = "the state file \"" + path + "\" is not a session state file";
		return false;
	}
	return true;
}

/* A history is written just after its state: one older than the state beside it was
 * left by an earlier save (history not saved then, or an interrupted save) and would
 * undo steps of a session that is no longer there. */
bool
history_older_than_state (std::string const& history, std::string const& state)
{
	struct stat hs, ss;
	if (stat (history.c_str (), &hs) != 0 || stat (state.c_str (), &ss) != 0) {
		return false;
	}
	return hs.st_mtim.tv_sec < ss.st_mtim.tv_sec || (hs.st_mtim.tv_sec == ss.st_mtim.tv_sec && hs.st_mtim.tv_nsec < ss.st_mtim.tv_nsec);
}

/* What is read of a loaded state once the load is done: the root, its
 * "ProgramVersion" (a save keeps "created-with") and whether it listed any
 * media (a track given a playlist later tells a lost one from a template's
 * none), not the whole tree, which for a large session is tens of
 * megabytes held for as long as the session is open. */
std::unique_ptr<XMLTree>
loaded_state_kept (XMLTree const& tree)
{
	XMLNode const* root = tree.root ();
	XMLNode* kept = new XMLNode (root->name ());
	if (XMLNode const* pv = root->child ("ProgramVersion")) {
		kept->add_child_copy (*pv);
	}
	if (XMLNode const* media = root->child ("Media")) {
		XMLNode* m = kept->add_child ("Media");
		if (!media->children ().empty ()) {
			/* an empty node of the first list's name stands for them */
			m->add_child (media->children ().front ()->name ().c_str ());
		}
	}
	return std::unique_ptr<XMLTree> (new XMLTree (kept));
}

/* The ports an IO of the state had, as far as the rest of the state tells, when the IO
 * holds none: ports of other routes name them in their connections, and a route has a
 * polarity switch for each audio input and its processors were set up for as many. An IO that nothing
 * names was saved without ports on purpose (the user may remove every port). */
ChanCount
ports_named_elsewhere (XMLNode const& routes, XMLNode const& route, XMLNode const& io)
{
	const std::string name = io.attribute_value ("name");
	const bool input = io.attribute_value ("direction") == "Input";
	ChanCount n;
	if (name.empty ()) {
		return n;
	}
	const std::string audio = name + "/" + (input ? "audio_in " : "audio_out ");
	const std::string midi = name + "/" + (input ? "midi_in " : "midi_out ");
	std::vector<XMLNode const*> todo (1, &routes);
	while (!todo.empty ()) {
		XMLNode const* c = todo.back ();
		todo.pop_back ();
		if (c->name () == "Connection") {
			std::string other = c->attribute_value ("other");
			/* (a name may carry the engine's client prefix) */
			const size_t colon = other.find (':');
			if (colon != std::string::npos && other.compare (0, audio.size (), audio) != 0 && other.compare (0, midi.size (), midi) != 0) {
				other = other.substr (colon + 1);
			}
			for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
				std::string const& prefix = t == DataType::AUDIO ? audio : midi;
				if (other.compare (0, prefix.size (), prefix) == 0) {
					const int k = atoi (other.c_str () + prefix.size ());
					if (k > 0 && k <= 256) {
						n.set (t, std::max<uint32_t> (n.get (t), (uint32_t) k));
					}
				}
			}
		}
		for (auto k : c->children ()) {
			todo.push_back (k);
		}
	}
	if (input && io.attribute_value ("default-type") != "midi") {
		/* the polarity switches, one a channel */
		for (auto c : route.children ("Controllable")) {
			if (c->attribute_value ("parameter") == "phase" && c->has_property ("phase-invert")) {
				n.set (DataType::AUDIO, std::max<uint32_t> (n.get (DataType::AUDIO), (uint32_t) std::min<size_t> (64, c->attribute_value ("phase-invert").size ())));
			}
		}
		for (auto p : route.children ("Processor")) {
			int ci = 0;
			if (p->get_property ("configured-input", ci)) {
				if (ci > 0 && ci <= 256) {
					n.set (DataType::AUDIO, std::max<uint32_t> (n.get (DataType::AUDIO), (uint32_t) ci));
				}
				break;
			}
		}
	}
	return n;
}

/* "2 audio ports and 1 MIDI port" */
std::string
port_count_text (ChanCount const& n)
{
	std::string t;
	for (DataType d : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		const uint32_t k = n.get (d);
		if (k == 0) continue;
		t += (t.empty () ? "" : " and ") + std::to_string (k) + (d == DataType::AUDIO ? " audio port" : " MIDI port") + (k > 1 ? "s" : "");
	}
	return t;
}

/* The state file a save is about to replace, held under a name of its own
 * beside it until the new state is written, then put in place of the
 * backup: the backup is never the one written in part. A hard link holds it
 * without taking room on the disk (a full disk still keeps its backup); a
 * file system without links gets a copy, written whole or not at all. The
 * name it is held under, or "" (with the reason in `why`) when it could not
 * be held. */
std::string
hold_for_backup (std::string const& path, std::string& why)
{
	const std::string held = path + backup_suffix + temp_suffix;
	/* what a save cut short by a crash held */
	::unlink (held.c_str ());
	if (::link (path.c_str (), held.c_str ()) == 0) {
		return held;
	}
	if (copy_file (path, held)) {
		return held;
	}
	why = strerror (errno);
	return std::string ();
}

} // namespace

Session::Session (AudioEngine& eng, std::string const& fullpath, std::string const& snapshot_name, BusProfile const* bus_profile, std::string mix_template, bool unnamed, samplecnt_t sr,
                  FirstSave first_save)
	: HistoryOwner ("session")
	, _engine (eng)
	, _unnamed (unnamed)
	, _writable (true)
	, _is_new (false)
	, _first_save_by_caller (first_save == FirstSave::ByCaller)
	, _had_destructive_tracks (false)
	, _state_of_the_state (Loading | CannotSave | InitialConnecting)
	, _loading_version (state_version)
	, _base_sample_rate (0)
	, _current_sample_rate (0)
	, current_block_size (0)
	, _routes (new RouteList)
	, _vca_manager (nullptr)
	, _selection (nullptr)
	, _locations (nullptr)
	, _bundles (new BundleList)
	, _non_soloed_outs_muted (false)
	, _listen_cnt (0)
	, _solo_isolated_cnt (0)
	, _solo_update_pending (false)
	, _motion_state (Stopped)
	, _transport_sample (0)
	, _transport_speed (0)
	, _default_play_speed (1.0)
	, _requested_speed (0)
	, _requested_return_sample (-1)
	, _return_after_roll (-1)
	, _last_roll_location (0)
	, _last_record_location (0)
	, _locate_pending (false)
	, play_loop (false)
	, _play_range (false)
	, _loop_start (0)
	, _loop_end (0)
	, _range_stop (-1)
	, _record_status (Disabled)
	, _auto_play_legal (false)
	, _session_range_is_free (true)
	, _pending_transport_work (0)
	, _pending_locate_signal (false)
	, _pending_looped_signal (false)
	, _pending_state_signal (false)
	, _punch_in_active (false)
	, _xrun_count (0)
	, _worst_output_latency (0)
	, _worst_input_latency (0)
	, _worst_route_latency (0)
	, _gain_automation_buffer (nullptr)
	, _clicks_cleared_at (0)
	, _butler_run (false)
	, _processor_change_blocked (0)
	, _processor_change_pending (false)
	, _route_deletion_in_progress (false)
	, _cycle_count (0)
	, _rt_test_pending (false)
{
	if (!initialized ()) {
		VELMOR::init ();
	}
	if (!SessionEvent::has_per_thread_pool ()) {
		SessionEvent::create_per_thread_pool ("session", 1024);
	}
	if (fullpath.empty ()) {
		throw SessionException ("No folder was given for the session");
	}
	_path = fullpath;
	while (_path.size () > 1 && _path.back () == '/') {
		_path.pop_back ();
	}
	_name = path_basename (_path);
	_current_snapshot_name = snapshot_name.empty () ? _name : snapshot_name;
	if (session_name_is_legal (_current_snapshot_name)) {
		throw SessionException ("The snapshot name \"" + _current_snapshot_name + "\" holds characters a file name cannot have");
	}
	_session_dir.reset (new SessionDirectory (_path));
	/* the media layer is there before the engine can run a cycle of the session,
	 * which reads it without a lock */
	(void) media ();
	_vca_manager = new VCAManager (*this);
	_selection = new CoreSelection (*this);
	_selection->SelectionChanged.connect_same_thread (_session_connections, [this] () { follow_midi_selection (); });
	_engine.MidiSelectionPortsChanged.connect_same_thread (_session_connections, [this] () { follow_midi_selection (); });
	if (Config) {
		Config->ParameterChanged.connect_same_thread (_session_connections, [this] (std::string const& key) {
			if (key == "midi-input-follows-selection") {
				follow_midi_selection ();
			} else if (key == "initial-program-change") {
				send_initial_programs ();
			}
		});
	}
	_lua_scripts.reset (new SessionScripts (*this));
	_memento_command_factory.reset (new MementoCommandFactory);
	_memento_command_factory->set_lookup ([this] (ZELT::ID const& id) { return history_object_by_id (id); });
	_locations = new Locations (*this);
	_locations->added.connect_same_thread (_session_connections, [this] (Location*) { LocationsModified (); });
	_locations->removed.connect_same_thread (_session_connections, [this] (Location*) { LocationsModified (); });
	_locations->changed.connect_same_thread (_session_connections, [this] () { LocationsModified (); });
	_engine.PortConnectedOrDisconnected.connect_same_thread (_engine_connections, [this] (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool) {
		RoutesReconnected ();
	});
	/* without the resampler there is no vari-speed: back to the normal speed */
	Port::ResamplerQualityChanged.connect_same_thread (_engine_connections, [this] () {
		if (!Port::can_varispeed () && _default_play_speed != 1.0) {
			queue_event (new SessionEvent (SessionEvent::SetDefaultPlaySpeed, SessionEvent::Add, SessionEvent::Immediate, 0, 1.0));
		}
	});

	/* the engine's rate when it runs, else the one asked for (or the state file's) */
	_base_sample_rate = _current_sample_rate = _engine.running () ? _engine.sample_rate () : (sr ? sr : 48000);
	current_block_size = _engine.running () ? _engine.samples_per_cycle () : 1024;
	Temporal::set_most_recent_engine_sample_rate ((int) _current_sample_rate);
	_gain_automation_buffer = new gain_t[8192];
	ensure_buffers (ChanCount (DataType::AUDIO, 2) + ChanCount (DataType::MIDI, 1));

	const std::string statefile = state_file_path (_current_snapshot_name);
	const bool folder_existed = dir_exists (_path);

	try {
		if (!file_exists (statefile)) {
			_is_new = true;
			init_session_folder (true, bus_profile, mix_template);
		} else {
			if (load_state (_current_snapshot_name)) {
				throw SessionException ("cannot load the session state");
			}
			if (ensure_subdirs ()) {
				throw SessionException ("cannot make the folders of the session");
			}
			if (post_engine_init ()) {
				throw SessionException ("cannot set the session up");
			}
			recover_pending_captures ();
		}
	} catch (...) {
		/* a folder this constructor made is taken away again; an existing session is left alone */
		_state_of_the_state = Deletion;
		_engine.remove_session ();
		if (_is_new && !folder_existed) {
			remove_directory (_path);
		}
		delete _locations;
		_locations = nullptr;
		delete _selection;
		_selection = nullptr;
		delete _vca_manager;
		_vca_manager = nullptr;
		delete[] _gain_automation_buffer;
		_gain_automation_buffer = nullptr;
		throw;
	}

	/* what the butler finds for this thread's loop to do (none without a loop: then the
	 * butler does it itself) */
	_owner_loop = ZELT::EventLoop::get_event_loop_for_thread ();
	_owner_calls = new ZELT::EventLoop::InvalidationRecord (__FILE__, __LINE__);
	_butler_run = true;
	_butler = std::thread (&Session::butler_thread, this);
	_state_of_the_state = Clean;
	if (_state_was_pending) {
		/* What was recovered becomes the session's state at once (the state it
		 * replaces is kept as its backup), and the crash data goes. The undo history
		 * saved with the state it replaces stays as it was, written again after the
		 * new state so that it is not taken for an older one: the program reads it
		 * once its windows are there (its steps name their objects, the editor's
		 * among them), and this save would write the empty history of a session not
		 * yet shown over it. */
		const std::string hp = path_join (_path, legalize_for_path (_current_snapshot_name) + history_suffix);
		std::string history;
		const bool had_history = !history_older_than_state (hp, state_file_path (_current_snapshot_name)) && ZELT::read_file (hp, history);
		if (save_state ("")) {
			set_dirty ();
		} else if (had_history && !write_file_atomically (hp, history)) {
			ZELT::warning << "the undo history of \"" << _current_snapshot_name << "\" could not be kept through the crash recovery" << ZELT::endmsg;
		}
	}
	if (!_unnamed) {
		store_recent_sessions (_name, _path);
	}
	/* the transport masters listen for this session from now on */
	TransportMasterManager::instance ().set_session (this);
	SessionLoaded ();
}

void
Session::stop_butler ()
{
	/* the post is counted: seen however soon or late the butler comes to wait */
	_butler_run = false;
	sem_post (&_butler_summons.sem);
	if (_butler.joinable ()) {
		_butler.join ();
	}
}

Session::~Session ()
{
	_state_of_the_state = _state_of_the_state | Deletion;
	_engine.remove_session ();
	if (TransportMasterManager::exists () && TransportMasterManager::instance ().session () == this) {
		TransportMasterManager::instance ().set_session (nullptr);
	}
	stop_butler ();
	/* what scripts hold of routes goes before the routes */
	_lua_scripts.reset ();
	/* calls still queued for the owner's loop find the session gone */
	if (_owner_calls) {
		_owner_calls->invalidate ();
		_owner_calls = nullptr;
	}
	DropReferences ();
	{
		/* takes that never became undo steps */
		std::lock_guard<std::mutex> lm (_capture_commands_lock);
		for (auto& c : _capture_commands) {
			delete c.second;
		}
		_capture_commands.clear ();
	}

	for (auto rg : _route_groups) {
		rg->clear ();
	}
	{
		std::shared_ptr<RouteList const> routes = get_routes ();
		/* every connection undone before the first port goes: the sound
		 * server's notices of the change are waited for once, not once for
		 * each route */
		for (auto const& r : *routes) {
			r->input ()->disconnect_ports ();
			r->output ()->disconnect_ports ();
		}
		for (auto const& r : *routes) {
			r->drop_references ();
		}
	}
	{
		std::lock_guard<std::mutex> glm (_graph_lock);
		_process_graph.reset ();
	}
	{
		std::lock_guard<std::mutex> lm (_route_lock);
		std::atomic_store (&_routes, std::make_shared<RouteList> ());
	}
	_master_out.reset ();
	_monitor_out.reset ();
	_click_io.reset ();
	if (_vkbd_out) {
		_engine.unregister_port (_vkbd_out);
		_vkbd_out.reset ();
	}
	/* before the locations it follows */
	_scene_changer.reset ();
	drop_sync_ports ();
	for (auto rg : _route_groups) {
		delete rg;
	}
	_route_groups.clear ();
	delete _locations;
	delete _selection;
	delete _vca_manager;
	delete[] _gain_automation_buffer;
	{
		std::lock_guard<std::mutex> lm (_event_queue_lock);
		for (auto e : _pending_events) delete e;
		_pending_events.clear ();
	}
	/* the steps hold the session's objects: they go while the session's members are still there */
	HistoryOwner::abort_reversible_command ();
	_history.clear ();
}

std::string
Session::state_file_path (std::string const& snapshot) const
{
	return path_join (_path, legalize_for_path (snapshot) + statefile_suffix);
}

int
Session::ensure_subdirs ()
{
	if (!make_dirs (_path)) {
		return -1;
	}
	return _session_dir->create () ? 0 : -1;
}

void
Session::init_session_folder (bool, BusProfile const* bus_profile, std::string const& mix_template)
{
	if (ensure_subdirs ()) {
		throw SessionException ("Cannot make the session folder \"" + _path + "\"");
	}
	if (!mix_template.empty ()) {
		/* a template's state becomes this session's first state */
		std::string tf = mix_template;
		if (dir_exists (tf)) {
			tf = session_template_dir_to_file (tf);
		}
		XMLTree tree;
		std::string err;
		if (!read_state_tree (tf, tree, err)) {
			throw SessionException ("Cannot use the template: " + err);
		}
		tree.root ()->set_property ("name", _name);
		if (!write_file_atomically (state_file_path (_current_snapshot_name), tree.write_buffer (), &err)) {
			throw SessionException ("Cannot write the state file: " + err);
		}
		if (load_state (_current_snapshot_name) || post_engine_init ()) {
			throw SessionException ("Cannot set the session up from its template");
		}
		store_recent_templates (mix_template);
		return;
	}
	if (create (mix_template, bus_profile)) {
		throw SessionException ("Cannot make the session");
	}
}

int
Session::create (std::string const&, BusProfile const* bus_profile)
{
	config.load_state ();
	_state_tree.reset ();
	const uint32_t master_channels = bus_profile ? bus_profile->master_out_channels : 2;
	if (master_channels > 0) {
		add_master_bus (ChanCount (DataType::AUDIO, master_channels));
	}
	if (Config && Config->get_use_monitor_bus ()) {
		add_monitor_section ();
	}
	if (bus_profile && bus_profile->praxel_busses > 0 && _master_out) {
		add_praxel_busses (bus_profile->praxel_busses);
	}
	if (post_engine_init ()) {
		return -1;
	}
	/* a new session starts without the previous one's title, artist, ... */
	SessionMetadata::Metadata ()->clear_session_data ();
	/* the new session's first state file, unless its maker saves it itself */
	if (!_first_save_by_caller && save_state ("", false, false)) {
		return -1;
	}
	return 0;
}

void
Session::add_master_bus (ChanCount const& count)
{
	std::shared_ptr<Route> master (new Route (*this, "Master", PresentationInfo::MasterOut, DataType::AUDIO));
	master->init ();
	master->input ()->ensure_io (count, false, this);
	master->output ()->ensure_io (count, false, this);
	RouteList rl;
	rl.push_back (master);
	add_routes (rl, false, false, 0);
	_master_out = master;
}

void
Session::add_monitor_section ()
{
	if (_monitor_out || !_master_out) {
		return;
	}
	std::shared_ptr<Route> mon (new Route (*this, "Monitor", PresentationInfo::MonitorOut, DataType::AUDIO));
	mon->init ();
	const ChanCount c = _master_out->n_outputs ();
	mon->input ()->ensure_io (c, false, this);
	mon->output ()->ensure_io (c, false, this);
	RouteList rl;
	rl.push_back (mon);
	add_routes (rl, false, false, 0);
	_monitor_out = mon;
	/* the master feeds the monitor section, which goes to the hardware instead */
	std::vector<std::string> outs;
	if (!Config || Config->get_auto_connect_standard_busses ()) {
		_engine.get_physical_outputs (DataType::AUDIO, outs);
	}
	for (uint32_t i = 0; i < c.n_audio (); ++i) {
		std::vector<std::string> conns;
		_master_out->output ()->audio (i)->get_connections (conns);
		for (auto const& n : conns) {
			_master_out->output ()->audio (i)->disconnect (n);
		}
		_master_out->output ()->audio (i)->connect (mon->input ()->audio (i)->full_name ());
		if (i < outs.size ()) {
			mon->output ()->audio (i)->connect (outs[i]);
		}
	}
	MonitorBusAddedOrRemoved ();
	MonitorChanged ();
}

void
Session::remove_monitor_section ()
{
	if (!_monitor_out) return;
	/* without a monitor bus no hardware input is listened to */
	_engine.monitor_port ().clear_ports (true);
	std::shared_ptr<Route> mon = _monitor_out;
	/* the master goes back to the hardware */
	std::vector<std::string> outs;
	for (uint32_t i = 0; i < mon->n_outputs ().n_audio (); ++i) {
		mon->output ()->audio (i)->get_connections (outs);
	}
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->remove_monitor_send ();
	}
	_monitor_out.reset ();
	{
		std::lock_guard<std::mutex> lm (_route_lock);
		std::shared_ptr<RouteList> n (new RouteList (*_routes));
		n->remove (mon);
		std::atomic_store (&_routes, std::shared_ptr<RouteList> (n));
	}
	resort_routes ();
	run_in_process_thread ([] () {}, 500);
	mon->input ()->disconnect (this);
	mon->output ()->disconnect (this);
	if (_master_out) {
		for (uint32_t i = 0; i < _master_out->n_outputs ().n_audio () && i < outs.size (); ++i) {
			_master_out->output ()->audio (i)->connect (outs[i]);
		}
	}
	mon->drop_references ();
	MonitorBusAddedOrRemoved ();
	MonitorChanged ();
}

void
Session::setup_vkbd ()
{
	if (_vkbd_out) {
		return;
	}
	try {
		_vkbd_out = std::dynamic_pointer_cast<AsyncMIDIPort> (_engine.register_output_port (DataType::MIDI, "x-virtual-keyboard", true));
	} catch (std::exception const& e) {
		ZELT::warning << "The virtual keyboard has no port: " << e.what () << ZELT::endmsg;
	}
	if (_vkbd_out) {
		_vkbd_out->set_pretty_name ("Virtual Keyboard");
	}
}

namespace VELMOR {
/* the click sounds are swapped under this lock; the process thread only tries
 * it (session_process.cc) */
std::mutex& click_sounds_lock ();
}

namespace {

/* the first channel of a sound file, empty when it cannot be read */
std::vector<Sample>
read_click_sound (std::string const& path)
{
	std::vector<Sample> data;
	if (path.empty ()) {
		return data;
	}
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		ZELT::warning << "Cannot read the click sound \"" << path << "\": " << sf_strerror (nullptr) << ZELT::endmsg;
		return data;
	}
	if (info.channels > 0 && info.frames > 0) {
		std::vector<float> frames ((size_t) info.frames * info.channels);
		const sf_count_t got = sf_readf_float (sf, frames.data (), info.frames);
		data.resize (got > 0 ? (size_t) got : 0);
		for (size_t i = 0; i < data.size (); ++i) {
			data[i] = frames[i * info.channels];
		}
	}
	sf_close (sf);
	return data;
}

/* the click's sounds, read from the user's files ("click-sound",
 * "click-emphasis-sound") and swapped in for those the process thread plays;
 * each one that is not set or cannot be read is the built-in click: a short
 * decaying tone, higher on the first beat of a bar */
void
load_click_sounds (std::vector<Sample>& click_data, std::vector<Sample>& emphasis_data, samplecnt_t sample_rate)
{
	std::vector<Sample> click = read_click_sound (Config ? Config->get_click_sound () : std::string ());
	std::vector<Sample> emphasis = read_click_sound (Config ? Config->get_click_emphasis_sound () : std::string ());
	const samplecnt_t sr = sample_rate ? sample_rate : 48000;
	const samplecnt_t len = sr / 50;
	for (auto* d : { &click, &emphasis }) {
		if (!d->empty ()) {
			continue;
		}
		const double hz = d == &click ? 1000.0 : 1500.0;
		d->resize (len);
		for (samplecnt_t i = 0; i < len; ++i) {
			const double env = exp (-6.0 * i / (double) len);
			(*d)[i] = (Sample) (0.5 * env * sin (2.0 * M_PI * hz * i / sr));
		}
	}
	{
		std::lock_guard<std::mutex> lm (click_sounds_lock ());
		click_data.swap (click);
		emphasis_data.swap (emphasis);
	}
	/* the sounds replaced are freed here, outside the lock */
}

} // namespace

void
Session::setup_click ()
{
	if (!_click_io) {
		_click_io.reset (new IO (*this, "Click", IO::Output, DataType::AUDIO));
		_click_gain.reset (new GainControl (*this, Noktal::Parameter (GainAutomation)));
		_click_gain->set_value (Config ? Config->get_click_gain () : 1.0, ZELT::Controllable::NoGroup);
		std::vector<std::string> outs;
		_engine.get_physical_outputs (DataType::AUDIO, outs);
		const uint32_t n = outs.empty () ? 1 : std::min<size_t> (2, outs.size ());
		_click_io->ensure_io (ChanCount (DataType::AUDIO, n), false, this);
		for (uint32_t i = 0; i < n && i < outs.size (); ++i) {
			_click_io->audio (i)->connect (outs[i]);
		}
		_clicks.reserve (64);
		_click_points.reserve (64);
		_grid_points.reserve (256);
	}
}

namespace {
/* JACK keeps the connections between the sound card's ports itself (they
 * are the server's, not the session's); the backends of our own forget them */
bool
backend_keeps_hardware_connections (AudioEngine& e)
{
	std::shared_ptr<AudioBackend> be = e.current_backend ();
	return !be || be->name () == "JACK";
}

/* whether `name` is one of the sound card's ports (capture or playback) */
bool
is_hardware_port (AudioEngine& e, std::string const& name)
{
	for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		std::vector<std::string> ins, outs;
		e.get_physical_inputs (t, ins);
		e.get_physical_outputs (t, outs);
		if (std::find (ins.begin (), ins.end (), name) != ins.end () || std::find (outs.begin (), outs.end (), name) != outs.end ()) {
			return true;
		}
	}
	return false;
}
} // namespace

/* The sound card's captures wired straight to its playbacks (a hardware
 * monitor path the user made in the connection manager), for the backends
 * that do not keep them. */
XMLNode*
Session::hardware_connections_state () const
{
	if (backend_keeps_hardware_connections (_engine) || !_engine.running ()) {
		return nullptr;
	}
	XMLNode* node = nullptr;
	for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		std::vector<std::string> captures, playbacks;
		_engine.get_physical_inputs (t, captures);
		_engine.get_physical_outputs (t, playbacks);
		for (auto const& c : captures) {
			std::vector<std::string> conns;
			_engine.get_connections (c, conns);
			for (auto const& p : conns) {
				if (std::find (playbacks.begin (), playbacks.end (), p) == playbacks.end ()) {
					continue;
				}
				if (!node) {
					node = new XMLNode ("HardwareConnections");
				}
				XMLNode* n = node->add_child ("Connection");
				n->set_property ("source", c);
				n->set_property ("destination", p);
			}
		}
	}
	return node;
}

/* On load, with "restore-hardware-connections": the saved connections between
 * the sound card's own ports are made again. Only ports of the sound card are
 * touched, whatever the file says. */
void
Session::restore_hardware_connections ()
{
	if (_hardware_connections.empty () || !Config || !Config->get_restore_hardware_connections () || backend_keeps_hardware_connections (_engine)) {
		return;
	}
	for (auto const& c : _hardware_connections) {
		if (is_hardware_port (_engine, c.first) && is_hardware_port (_engine, c.second)) {
			_engine.connect (c.first, c.second);
		}
	}
}

void
Session::hookup_io ()
{
	/* the master goes to the hardware, unless the user wires the main outs himself */
	if (_master_out && !_monitor_out && (!Config || Config->get_auto_connect_standard_busses ())) {
		std::vector<std::string> outs;
		_engine.get_physical_outputs (DataType::AUDIO, outs);
		for (uint32_t i = 0; i < _master_out->n_outputs ().n_audio () && i < outs.size (); ++i) {
			if (!_master_out->output ()->audio (i)->connected ()) {
				_master_out->output ()->audio (i)->connect (outs[i]);
			}
		}
	}
	_state_of_the_state = _state_of_the_state & ~InitialConnecting;
}

int
Session::post_engine_init ()
{
	if (!_solo_cut_control) {
		std::shared_ptr<SoloCutControl> sc (new SoloCutControl (*this));
		_solo_cut_control = sc;
		if (Config) {
			Config->ParameterChanged.connect_same_thread (_session_connections, [this, sc] (std::string const& key) {
				sc->config_changed (key);
				if (key == "listen-position" || key == "pfl-position" || key == "afl-position") {
					auto const held = get_routes ();
					for (auto const& r : *held) {
						r->listen_position_changed ();
					}
				} else if (key == "solo-control-is-listen-control") {
					update_route_solo_state ();
				} else if (key == "click-sound" || key == "click-emphasis-sound") {
					load_click_sounds (_click_data, _click_emphasis_data, _current_sample_rate);
				} else if (key == "click-gain") {
					if (_click_gain) {
						_click_gain->set_value (Config->get_click_gain (), ZELT::Controllable::NoGroup);
					}
				} else if (key == "use-monitor-bus") {
					/* the monitor section comes and goes with its option */
					if (Config->get_use_monitor_bus ()) {
						add_monitor_section ();
					} else {
						remove_monitor_section ();
					}
				}
			});
		}
		/* the region fades turned on or off for the whole session: every
		 * audio playlist plays differently from now on */
		config.ParameterChanged.connect_same_thread (_session_connections, [this] (std::string const& key) {
			if (key != "use-region-fades" || !playlists ()) {
				return;
			}
			playlists ()->foreach ([] (std::shared_ptr<Playlist> pl) {
				if (pl->data_type () == DataType::AUDIO) {
					pl->ContentsChanged ();
				}
			});
		});
		/* a hardware input listened to is heard in place of the rest, as a
		 * listened route is: the solo state shows it */
		_engine.monitor_port ().MonitorInputChanged.connect_same_thread (_session_connections, [this] (std::string, bool) { SoloChanged (); });
		/* the sound card's bundles follow its ports (another device, the engine restarted) */
		_engine.PortRegisteredOrUnregistered.connect_same_thread (_engine_connections, [this] () { setup_bundles (); });
	}
	setup_monitor_sends ();
	setup_surround ();
	setup_click ();
	load_click_sounds (_click_data, _click_emphasis_data, _current_sample_rate);
	setup_vkbd ();
	if (!_scene_changer) {
		_scene_changer.reset (new SceneChanger (*this));
	}
	setup_sync_ports ();
	setup_bundles ();
	hookup_io ();
	restore_hardware_connections ();
	_engine.reconnect_ports ();
	resort_routes ();
	update_route_solo_state ();
	update_latency_compensation (true);
	_state_of_the_state = _state_of_the_state & ~(CannotSave | Loading);
	_engine.set_session (this);
	send_initial_programs ();
	return 0;
}

void
Session::send_initial_programs ()
{
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (r)) {
			mt->send_initial_program ();
		}
	}
}

/* ---- loading */

int
Session::load_state (std::string const& snapshot_name)
{
	std::string path = state_file_path (snapshot_name);
	const std::string pending = path_join (_path, legalize_for_path (snapshot_name) + pending_suffix);

	/* a pending state is what a crash left while recording: use it when the user wants */
	if (file_exists (pending)) {
		const int answer = AskAboutPendingState ().value_or (0);
		if (answer) {
			path = pending;
			_state_was_pending = true;
		}
	}

	std::unique_ptr<XMLTree> tree (new XMLTree);
	std::string error;
	if (!read_state_tree (path, *tree, error)) {
		throw SessionException (error);
	}
	XMLNode& root (*tree->root ());

	int version = 0;
	if (!root.get_property ("version", version)) {
		throw SessionException ("the state file \"" + path + "\" has no format version");
	}
	if (version > state_version) {
		throw SessionException ("the state file \"" + path + "\" was written by a newer program version");
	}
	XMLNode* pv = root.child ("ProgramVersion");
	if (pv) {
		std::string created;
		if (pv->get_property ("created-with", created) && created.compare (0, 6, "Praxel") != 0) {
			throw WrongProgram (created);
		}
	}
	if (version < state_version) {
		/* The next save writes the current format over this file; keep the
		 * file as it is for the older program, once (a later load of a copy
		 * never replaces the first backup), and tell the user where it is. */
		const std::string backup = path + "." + std::to_string (version) + backup_suffix;
		if (file_exists (backup) || ZELT::copy_file (path, backup)) {
			VersionMismatch (path, backup);
		} else {
			ZELT::warning << "could not keep a copy of \"" << path << "\" in its older format as \"" << backup << "\"" << ZELT::endmsg;
		}
	}

	/* the sample rate of the session against the engine's */
	samplecnt_t sr = 0;
	if (root.get_property ("sample-rate", sr) && sr > 0) {
		if (_engine.running () && sr != _engine.sample_rate ()) {
			const int answer = AskAboutSampleRateMismatch (sr, _engine.sample_rate ()).value_or (0);
			if (answer) {
				throw SessionException ("the session's sample rate differs from the engine's and loading was cancelled");
			}
			NotifyAboutSampleRateMismatch (sr, _engine.sample_rate ());
		} else if (!_engine.running ()) {
			_base_sample_rate = _current_sample_rate = sr;
		}
	}

	_loading_version = version;
	ZELT::Stateful::loading_state_version = version;
	/* it is not writable when the folder is not */
	_writable = access (_path.c_str (), W_OK) == 0;

	if (_state_was_pending) {
		/* the takes that were still being recorded go back in once the tracks are there */
		if (XMLNode const* pc = root.child ("PendingCapture")) {
			_pending_captures.reset (new XMLNode (*pc));
		}
	}
	_state_tree = std::move (tree);
	_load_problems.clear ();
	_damaged_state_copy.clear ();
	if (set_state (*_state_tree->root (), version)) {
		throw SessionException ("the state file \"" + path + "\" could not be applied");
	}
	if (!_load_problems.empty ()) {
		keep_damaged_state (path);
	}
	_state_tree = loaded_state_kept (*_state_tree);
	return 0;
}

void
Session::note_load_problem (std::string const& what)
{
	if (!loading ()) {
		ZELT::warning << what << ZELT::endmsg;
		return;
	}
	_load_problems.push_back (what);
}

/* A load that left something out or repaired it keeps the state file as it was, beside
 * it, for as long as the user wants it: the next save writes the repaired state over the
 * state file (and its ".bak" then holds the damaged one only until the save after). A copy
 * kept by an earlier load of the same file is used again; a different one is never
 * overwritten. */
void
Session::keep_damaged_state (std::string const& path)
{
	std::string original;
	ZELT::read_file (path, original);
	std::string copy;
	for (int n = 1; n < 1000 && copy.empty (); ++n) {
		const std::string candidate = path + ".original" + (n > 1 ? "-" + std::to_string (n) : std::string ());
		std::string there;
		if (!file_exists (candidate)) {
			if (ZELT::copy_file (path, candidate)) {
				copy = candidate;
			}
			break;
		}
		if (ZELT::read_file (candidate, there) && there == original) {
			copy = candidate;
		}
	}
	_damaged_state_copy = copy;

	/* the message lists the first repairs, and counts the others (all of them
	 * are in the log): a file that lost much would need a message taller than
	 * the screen, its OK out of reach */
	const size_t listed = 8;
	std::string list;
	for (size_t i = 0; i < _load_problems.size (); ++i) {
		ZELT::warning << "loading \"" << path << "\": " << _load_problems[i] << ZELT::endmsg;
		if (i < listed) {
			list += "\n\xe2\x80\xa2 " + _load_problems[i];
		}
	}
	if (_load_problems.size () > listed) {
		list += "\n\xe2\x80\xa2 and " + std::to_string (_load_problems.size () - listed) + " more, listed in the log";
	}
	std::string text = "Praxel had to repair the session state \"" + path + "\" while loading it:" + list + "\n\n";
	if (copy.empty ()) {
		text += "The state file as it was could not be copied: saving the session writes the repaired state over it.";
	} else {
		text += "The state file as it was is kept as \"" + copy + "\"; saving the session writes the repaired state over \"" + path + "\", never over that copy.";
	}
	Dialog (text);
}

std::shared_ptr<Route>
Session::XMLRouteFactory (XMLNode const& node, int version)
{
	std::string name;
	node.get_property ("name", name);
	XMLNode* pi = node.child (PresentationInfo::state_node_name.c_str ());
	PresentationInfo::Flag flags = pi ? PresentationInfo::get_flags (*pi) : PresentationInfo::Flag (0);
	std::string dt;
	node.get_property ("default-type", dt);
	DataType type (dt.empty () ? std::string ("audio") : dt);
	if ((flags & PresentationInfo::TypeMask) == 0) {
		/* The kind of route is kept in its presentation information; without it the rest of
		 * its state still tells: a track names its playlist, only the master has the
		 * main volume stage. */
		bool has_volume = false;
		for (auto c : node.children ()) {
			if (c->name () == "Processor" && c->attribute_value ("type") == "main-volume") {
				has_volume = true;
			}
		}
		PresentationInfo::Flag kind;
		const char* what;
		if (node.has_property ("audio-playlist")) {
			kind = PresentationInfo::AudioTrack;
			what = "an audio track";
		} else if (node.has_property ("midi-playlist")) {
			kind = PresentationInfo::MidiTrack;
			what = "a MIDI track";
		} else if (has_volume && !_master_out) {
			kind = PresentationInfo::MasterOut;
			what = "the master bus";
		} else if (type == DataType::MIDI) {
			kind = PresentationInfo::MidiBus;
			what = "a MIDI bus";
		} else {
			kind = PresentationInfo::AudioBus;
			what = "an audio bus";
		}
		flags = PresentationInfo::Flag ((flags & ~PresentationInfo::TypeMask) | kind);
		note_load_problem ("route \"" + name + "\": its kind " + (pi ? "does not read" : "is missing") + "; the rest of its state shows " + what +
		                   ", and it was loaded as one");
	}
	std::shared_ptr<Route> r;
	if (flags & PresentationInfo::AudioTrack) {
		std::shared_ptr<AudioTrack> t (new AudioTrack (*this, name));
		r = t;
	} else if (flags & PresentationInfo::MidiTrack) {
		std::shared_ptr<MidiTrack> t (new MidiTrack (*this, name));
		r = t;
	} else {
		r.reset (new Route (*this, name, flags, type));
	}
	r->init ();
	int mode;
	if (node.get_property ("mode", mode) && mode == Destructive) {
		_had_destructive_tracks = true;
	}
	if (r->set_state (node, version)) {
		return std::shared_ptr<Route> ();
	}
	return r;
}

int
Session::load_routes (XMLNode const& node, int version)
{
	RouteList new_routes;
	_routes_as_loaded.clear ();
	std::map<std::string, std::string> names_by_id;
	/* the routes whose inputs or outputs were made again with none of their ports in
	 * the state: connected afterwards as a new session's would be */
	struct Remade {
		std::shared_ptr<Route> route;
		bool inputs = false;
		bool outputs = false;
	};
	std::vector<Remade> remade;
	/* no route has a port in the state: every one went (a damaged file), and outputs
	 * that nothing names are made as a new session's are, not left without ports as
	 * a user may leave a route's */
	bool no_port_at_all = true;
	for (auto c : node.children ("Route")) {
		for (auto io : c->children (IO::state_node_name)) {
			no_port_at_all = no_port_at_all && io->children ("Port").empty ();
		}
	}
	auto master_channels = [&] () -> uint32_t {
		for (auto const& m : new_routes) {
			if (m->is_master () && m->n_inputs ().n_audio () > 0) return m->n_inputs ().n_audio ();
		}
		return _master_out && _master_out->n_inputs ().n_audio () > 0 ? _master_out->n_inputs ().n_audio () : 2;
	};
	for (auto c : node.children ()) {
		if (c->name () != "Route") continue;
		std::shared_ptr<Route> r = XMLRouteFactory (*c, version);
		if (!r) {
			return -1;
		}
		/* ids must be unique: a second route with the same id gets one of its own (its
		 * group membership then comes from its own state, see set_state_internal) */
		const std::string id = r->id ().to_s ();
		auto const same = names_by_id.find (id);
		bool duplicate = false;
		if (same != names_by_id.end ()) {
			r->reset_id ();
			duplicate = true;
			note_load_problem ("route \"" + r->name () + "\": it had the same id (" + id + ") as route \"" + same->second + "\"; it was given a new one");
		} else {
			names_by_id[id] = r->name ();
		}
		/* an IO whose ports went from the state, all or some, gets back the ones the rest
		 * of the state names */
		for (auto io : c->children (IO::state_node_name)) {
			const bool input = io->attribute_value ("direction") == "Input";
			std::shared_ptr<IO> mine = input ? r->input () : r->output ();
			if (!mine) continue;
			ChanCount want = ports_named_elsewhere (node, *c, *io);
			const ChanCount have = mine->n_ports ();
			bool as_new = false;
			if (no_port_at_all && !input && want.n_total () == 0 && have.n_total () == 0 && io->attribute_value ("default-type") != "midi") {
				/* a new route's outputs: as many as the master has inputs (the master's own,
				 * as many as its inputs) */
				want.set (DataType::AUDIO, r->is_master () ? std::max<uint32_t> (1, r->n_inputs ().n_audio ()) : master_channels ());
				as_new = true;
			}
			if (want.n_audio () <= have.n_audio () && want.n_midi () <= have.n_midi ()) continue;
			ChanCount made;
			for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
				made.set (t, std::max (want.get (t), have.get (t)));
			}
			const std::string what = "route \"" + r->name () + "\": its " + (input ? "inputs" : "outputs");
			if (io->children ("Port").empty ()) {
				mine->ensure_io (made, true, this);
				note_load_problem (as_new ? what + " have no ports in the state, and no route of it has any; they were made again as a new session's are (" + port_count_text (want) + ")"
				                          : what + " have no ports in the state, though the rest of the state names " + port_count_text (want) + "; they were made again");
				if (remade.empty () || remade.back ().route != r) {
					remade.push_back (Remade { r });
				}
				(input ? remade.back ().inputs : remade.back ().outputs) = true;
				continue;
			}
			/* Some are left: made by count, they took the places of the ones before them
			 * (the first port with the second's connections). Each port takes back the
			 * connections saved under its own name. */
			std::string missing;
			size_t n_missing = 0;
			for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
				for (uint32_t k = 1; k <= made.get (t); ++k) {
					const std::string pn = mine->name () + "/" + (t == DataType::AUDIO ? (input ? "audio_in " : "audio_out ") : (input ? "midi_in " : "midi_out ")) +
					                       std::to_string (k);
					bool saved = false;
					for (auto p : io->children ("Port")) {
						saved = saved || p->attribute_value ("name") == pn;
					}
					if (!saved) {
						missing += (missing.empty () ? "\"" : ", \"") + pn + "\"";
						++n_missing;
					}
				}
			}
			mine->ensure_io (made, true, this);
			mine->take_connections_by_name (*io);
			note_load_problem (what + " lack the port" + (n_missing > 1 ? "s " : " ") + missing + " in the state, though the rest of the state names " +
			                   (n_missing > 1 ? "them; they were" : "it; it was") + " made again");
		}
		new_routes.push_back (r);
		_routes_as_loaded.push_back (LoadedRoute { c, r, duplicate, id });
	}
	add_routes (new_routes, false, false, PresentationInfo::max_order);
	/* orders come from the state, not from adding */
	for (auto const& l : _routes_as_loaded) {
		XMLNode* pi = l.node->child (PresentationInfo::state_node_name.c_str ());
		if (pi) {
			l.route->presentation_info ().set_state (*pi, version);
		}
	}
	/* ports made again with nothing to say where they went: connected as a new
	 * session's are (a track's inputs to the sound card's, outputs to the master,
	 * as the auto-connect options say; the master's outputs to the sound card's),
	 * or the repaired session played silence */
	for (auto const& m : remade) {
		if (m.route->is_master () || m.route->is_monitor ()) {
			continue; /* (hookup_io connects the master's outputs that have nothing) */
		}
		auto_connect_route (m.route, m.inputs, m.outputs);
	}
	/* sends find their targets now that every route exists */
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->resolve_send_targets ();
		/* and a route has its sends to every mix bus there is */
		r->ensure_bus_sends ();
		r->ensure_surround_send ();
	}
	return 0;
}

/* Routes without a master in the state: the master's own state was lost, as every session
 * has one. A new master with as many inputs as the routes connected to (two when none did)
 * is made before the routes are, so their connections come back as they were. */
void
Session::repair_missing_master (XMLNode const& routes)
{
	if (_master_out) {
		return;
	}
	const std::string prefix = "Master/";
	uint32_t inputs = 0;
	std::vector<XMLNode const*> todo (1, &routes);
	while (!todo.empty ()) {
		XMLNode const* n = todo.back ();
		todo.pop_back ();
		if (n->name () == "Route") {
			PresentationInfo::Flag f = PresentationInfo::Flag (0);
			if (XMLNode* pi = n->child (PresentationInfo::state_node_name.c_str ())) {
				f = PresentationInfo::get_flags (*pi);
			}
			bool has_volume = false;
			for (auto c : n->children ()) {
				has_volume = has_volume || (c->name () == "Processor" && c->attribute_value ("type") == "main-volume");
			}
			if ((f & PresentationInfo::MasterOut) || n->attribute_value ("name") == "Master" || has_volume) {
				return; /* there is a master (perhaps one whose kind must be repaired) */
			}
		}
		if (n->name () == "Connection") {
			const std::string other = n->attribute_value ("other");
			const std::string in = prefix + "audio_in ";
			if (other.compare (0, in.size (), in) == 0) {
				inputs = std::max<uint32_t> (inputs, (uint32_t) std::min (64, std::max (1, atoi (other.c_str () + in.size ()))));
			}
		}
		for (auto c : n->children ()) {
			todo.push_back (c);
		}
	}
	if (routes.children ("Route").empty ()) {
		return; /* (said with the routes that are missing) */
	}
	add_master_bus (ChanCount (DataType::AUDIO, std::max<uint32_t> (2, inputs)));
	note_load_problem (std::string ("the master bus is missing") + (inputs ? ", though routes connect to it" : "") + "; a new one with " +
	                   std::to_string (std::max<uint32_t> (2, inputs)) + " channels was made, without the old one's settings and plug-ins");
}

int
Session::set_state (XMLNode const& node, int version)
{
	return set_state_internal (node, version);
}

int
Session::set_state_internal (XMLNode const& node, int version)
{
	if (node.name () != "Session") {
		return -1;
	}
	_state_of_the_state = _state_of_the_state | CannotSave | Loading;
	set_id (node);
	bool yn;
	if (node.get_property ("end-is-free", yn)) {
		_session_range_is_free = yn;
	}

	XMLNode* child;
	if ((child = node.child ("Config")) != 0) {
		config.set_state (*child, version);
	}
	/* a session saved without its description shows none (the user's own details stay) */
	if ((child = node.child ("Metadata")) != 0) {
		SessionMetadata::Metadata ()->set_state (*child, version);
	} else {
		SessionMetadata::Metadata ()->clear_session_data ();
	}
	if ((child = node.child ("TempoMap")) != 0) {
		Temporal::TempoMap::WritableSharedPtr tm = Temporal::TempoMap::write_copy ();
		if (tm->set_state (*child, version) == 0) {
			Temporal::TempoMap::update (tm);
		} else {
			Temporal::TempoMap::abort_update ();
			note_load_problem ("the tempo map does not read (" + Temporal::last_tempo_state_error () + "); the session's tempos and meters were not loaded");
		}
	}
	if ((child = node.child (ScaleProvider::scale_state_node_name)) != 0) {
		set_scale_state (*child);
	}
	if ((child = node.child ("Locations")) != 0) {
		if (_locations->set_state (*child, version)) {
			return -1;
		}
	}
	_hardware_connections.clear ();
	if ((child = node.child ("HardwareConnections")) != 0) {
		for (auto c : child->children ()) {
			std::string src, dst;
			if (c->name () == "Connection" && c->get_property ("source", src) && c->get_property ("destination", dst)) {
				_hardware_connections.emplace_back (src, dst);
			}
		}
	}
	if ((child = node.child ("Bundles")) != 0) {
		for (auto b : child->children ()) {
			if (b->name () == "InputBundle" || b->name () == "OutputBundle") {
				add_bundle (std::shared_ptr<Bundle> (new UserBundle (*b, b->name () == "InputBundle")), false);
			}
		}
	}
	if ((child = node.child (VCAManager::xml_node_name.c_str ())) != 0) {
		_vca_manager->set_state (*child, version);
	}
	/* media layer: sources, regions, playlists (before the tracks use them) */
	if (load_media_state (node, version)) {
		return -1;
	}
	if ((child = node.child ("Routes")) != 0) {
		repair_missing_master (*child);
		if (load_routes (*child, version)) {
			return -1;
		}
	}
	if (!_master_out && (!child || child->children ("Route").empty ())) {
		/* not even a master: every session has one, so its state was lost */
		add_master_bus (ChanCount (DataType::AUDIO, 2));
		note_load_problem (std::string (child ? "the session's routes are all missing" : "the session's list of routes is missing") +
		                   ", the master bus too; a new stereo master bus was made");
	}
	if ((child = node.child ("RouteGroups")) != 0) {
		for (auto g : child->children ()) {
			if (g->name () != "RouteGroup") continue;
			std::string n;
			g->get_property ("name", n);
			RouteGroup* rg = new RouteGroup (*this, n);
			add_route_group (rg);
			rg->set_state (*g, version);
		}
	}
	/* a group lists its routes by id: for routes that shared one, each route's own state
	 * says which group it belongs to */
	for (auto const& l : _routes_as_loaded) {
		bool shared = l.duplicate;
		for (auto const& o : _routes_as_loaded) {
			shared = shared || (o.duplicate && o.saved_id == l.saved_id);
		}
		if (!shared) continue;
		RouteGroup* want = nullptr;
		std::string gn;
		if (l.node->get_property ("route-group", gn) && !gn.empty ()) {
			want = route_group_by_name (gn);
		}
		if (l.route->route_group () != want) {
			if (l.route->route_group ()) {
				l.route->route_group ()->remove (l.route);
			}
			if (want) {
				want->add (l.route);
			}
		}
	}
	_routes_as_loaded.clear ();
	/* routes and VCAs find their masters */
	Slavable::Assign (_vca_manager);
	for (auto rg : _route_groups) {
		if (rg->group_master_number () > 0) {
			std::shared_ptr<VCA> v = _vca_manager->vca_by_number (rg->group_master_number ());
			if (v) rg->assign_master (v);
		}
	}
	if ((child = node.child ("Auditioner")) != 0) {
		XMLNode* io = child->child (IO::state_node_name.c_str ());
		std::shared_ptr<Auditioner> aud = io ? media ().auditioner (true) : std::shared_ptr<Auditioner> ();
		if (aud && aud->output ()) {
			/* the saved connections, in place of the first ones */
			for (uint32_t i = 0; i < aud->output ()->n_ports ().n_total (); ++i) {
				aud->output ()->nth (i)->disconnect_all ();
			}
			aud->output ()->set_state (*io, version);
		}
	}
	if ((child = node.child ("Click")) != 0) {
		setup_click ();
		XMLNode* io = child->child (IO::state_node_name.c_str ());
		if (io) {
			_click_io->set_state (*io, version);
		}
		XMLNode* gc = child->child ("Controllable");
		if (gc) {
			_click_gain->set_state (*gc, version);
		}
	}
	if ((child = node.child ("SyncPorts")) != 0) {
		if (_sync_ports) {
			_sync_ports->set_state (*child, version);
		} else {
			/* the ports come with the engine: their connections wait for them */
			delete _pending_sync_ports_state;
			_pending_sync_ports_state = new XMLNode (*child);
		}
	}
	if ((child = node.child ("Selection")) != 0) {
		_selection->set_state (*child, version);
	}
	if ((child = node.child ("MixerScenes")) != 0) {
		set_mixer_scenes_state (*child, version);
	}
	if ((child = node.child ("IOPlugins")) != 0) {
		set_io_plugs_state (*child, version);
	}
	if ((child = node.child ("Scripts")) != 0) {
		_lua_scripts->set_state (*child);
	}
	if ((child = node.child ("Extra")) != 0) {
		save_extra_xml (node);
	}
	return 0;
}

/* ---- saving */

XMLNode&
Session::get_state () const
{
	return state (false);
}

XMLNode&
Session::get_template ()
{
	return state (true);
}

XMLNode&
Session::state (bool save_template, bool) const
{
	XMLNode* node = new XMLNode ("Session");
	node->set_property ("version", state_version);
	node->set_property ("name", _name);
	node->set_property ("id", id ().to_s ());
	node->set_property ("sample-rate", _base_sample_rate);
	node->set_property ("end-is-free", _session_range_is_free);

	XMLNode* pv = node->add_child ("ProgramVersion");
	std::string created = program_name ();
	if (_state_tree && _state_tree->root ()) {
		XMLNode* old = _state_tree->root ()->child ("ProgramVersion");
		if (old) old->get_property ("created-with", created);
	}
	pv->set_property ("created-with", created);
	pv->set_property ("modified-with", program_name ());

	XMLNode* hints = node->add_child ("EngineHints");
	hints->set_property ("backend", _engine.current_backend_name ());
	std::shared_ptr<AudioBackend> be = _engine.current_backend ();
	hints->set_property ("input-device", be ? (be->use_separate_input_and_output_devices () ? be->input_device_name () : be->device_name ()) : std::string ());
	hints->set_property ("output-device", be ? (be->use_separate_input_and_output_devices () ? be->output_device_name () : be->device_name ()) : std::string ());

	node->add_child_nocopy (const_cast<SessionConfiguration&> (config).get_variables ());
	node->add_child_nocopy (SessionMetadata::Metadata ()->get_state ());
	node->add_child_nocopy (Temporal::TempoMap::use ()->get_state ());
	if (!save_template) {
		node->add_child_nocopy (_locations->get_state ());
	} else {
		/* a template keeps the range markers but not the session's own range */
		XMLNode& ln = _locations->get_state ();
		node->add_child_nocopy (ln);
	}

	XMLNode* bnode = node->add_child ("Bundles");
	auto const held = bundles ();
	for (auto const& b : *held) {
		std::shared_ptr<UserBundle> ub = std::dynamic_pointer_cast<UserBundle> (b);
		if (ub) bnode->add_child_nocopy (ub->get_state ());
	}

	node->add_child_nocopy (_vca_manager->get_state ());
	if (own_key ()) {
		node->add_child_nocopy (scale_state ());
	}

	/* media layer: sources, regions, playlists */
	node->add_child_nocopy (media_state (save_template));
	XMLNode* routes = node->add_child ("Routes");
	{
		/* saved in presentation order, so that the file is the same each time */
		RouteList rl (get_routes ()->begin (), get_routes ()->end ());
		rl.sort ([] (std::shared_ptr<Route> a, std::shared_ptr<Route> b) {
			if (a->presentation_info ().order () != b->presentation_info ().order ()) {
				return a->presentation_info ().order () < b->presentation_info ().order ();
			}
			return a->id () < b->id ();
		});
		for (auto const& r : rl) {
			if (r->presentation_info ().transient ()) {
				/* half made by an import, or made only for now */
				continue;
			}
			routes->add_child_nocopy (r->state (save_template));
		}
	}

	XMLNode* groups = node->add_child ("RouteGroups");
	for (auto rg : _route_groups) {
		groups->add_child_nocopy (rg->get_state ());
	}

	if (_click_io) {
		XMLNode* click = node->add_child ("Click");
		click->add_child_nocopy (_click_io->get_state ());
		click->add_child_nocopy (_click_gain->get_state ());
	}

	/* where auditions are heard, once the auditioner was made */
	if (std::shared_ptr<Auditioner> aud = media ().auditioner (false)) {
		if (aud->output ()) {
			node->add_child ("Auditioner")->add_child_nocopy (aud->output ()->get_state ());
		}
	}

	if (_sync_ports && !save_template) {
		node->add_child_nocopy (_sync_ports->get_state ());
	}
	if (XMLNode* hw = hardware_connections_state ()) {
		node->add_child_nocopy (*hw);
	}
	node->add_child_nocopy (_selection->get_state ());
	if (!save_template) {
		node->add_child_nocopy (mixer_scenes_state ());
		node->add_child_nocopy (io_plugs_state ());
	}
	node->add_child_nocopy (_lua_scripts->get_state ());

	if (_extra_xml) {
		node->add_child_copy (*_extra_xml);
	}
	return *node;
}

int
Session::save_state (std::string snapshot_name, bool pending, bool switch_to_snapshot, bool template_only, bool for_archive, bool only_used_assets)
{
	if (!_writable) {
		return save_failed ("the session folder " + _path + " could not be written to when the session was opened", 1);
	}
	if (_state_of_the_state & CannotSave) {
		return save_failed ("the session cannot be saved while it is being loaded or closed", 1);
	}
	if (snapshot_name.empty ()) {
		snapshot_name = _current_snapshot_name;
	} else if (session_name_is_legal (snapshot_name)) {
		return save_failed ("the name \"" + snapshot_name + "\" holds characters a file name cannot have", -1);
	}
	if (!pending && !template_only && !for_archive) {
		finish_takes_before_saving ();
	}
	if (_suspend_save.load () > 0 && !template_only && !for_archive) {
		/* written once the change under way is complete; the same save asked
		 * for twice is written once */
		std::lock_guard<std::mutex> lm (_deferred_save_lock);
		bool known = false;
		for (auto const& d : _deferred_saves) {
			known = known || (d.snapshot_name == snapshot_name && d.pending == pending && d.switch_to_snapshot == switch_to_snapshot);
		}
		if (!known) {
			_deferred_saves.push_back (DeferredSave { snapshot_name, pending, switch_to_snapshot });
		}
		return 0;
	}
	SessionSaveUnderway ();

	if (!pending && !template_only) {
		/* MIDI edited since the last save goes to its files with the state; a
		 * state saved without them would be taken for holding the edits */
		for (auto const& s : get_sources ()) {
			std::string why;
			if (!s.second->session_saved (why)) {
				return save_failed (why, -1);
			}
		}
	}

	const std::string base = legalize_for_path (snapshot_name);
	const std::string path = path_join (_path, base + (pending ? pending_suffix : statefile_suffix));

	XMLTree tree;
	{
		/* a take that ends meanwhile is in the one or in the other */
		std::unique_lock<std::recursive_mutex> handover (DiskWriter::take_handover_lock (), std::defer_lock);
		if (pending && !template_only && !for_archive) {
			handover.lock ();
		}
		tree.set_root (&state (template_only, for_archive));
		if (handover.owns_lock ()) {
			/* takes still being recorded: what a crash now would leave of them */
			if (XMLNode* pc = pending_captures_state ()) {
				tree.root ()->add_child_nocopy (*pc);
			}
		}
	}
	const std::string text = tree.write_buffer ();
	if (text.empty ()) {
		return save_failed ("the session's state could not be put into words", -1);
	}

	/* the state we are about to replace becomes the backup once the new one is written */
	const bool replacing = !pending && file_exists (path);
	std::string no_backup;
	const std::string held = replacing ? hold_for_backup (path, no_backup) : std::string ();
	std::string err;
	if (!write_file_atomically (path, text, &err)) {
		/* the previous state file and its backup are still there, unchanged */
		if (!held.empty ()) {
			::unlink (held.c_str ());
		}
		return save_failed (err, -1);
	}
	if (!held.empty () && ::rename (held.c_str (), (path + backup_suffix).c_str ()) != 0) {
		no_backup = strerror (errno);
		::unlink (held.c_str ());
	}
	if (!no_backup.empty ()) {
		ZELT::warning << ZELT::string_compose ("the session was saved, but its backup could not be made (%1): \"%2\" is still the one made before", no_backup, path + backup_suffix) << ZELT::endmsg;
	}
	{
		std::lock_guard<std::mutex> lm (_save_error_lock);
		_save_error.clear ();
	}

	if (!pending) {
		if (capture_in_progress ()) {
			/* the take under way is not in this state: the pending one keeps naming it */
			if (snapshot_name == _current_snapshot_name || switch_to_snapshot) {
				if (switch_to_snapshot) {
					_current_snapshot_name = snapshot_name;
				}
				save_state ("", true);
			}
		} else if (!template_only && !for_archive && (snapshot_name == _current_snapshot_name || switch_to_snapshot)) {
			/* a copy under another name leaves the crash data of the current snapshot alone */
			remove_pending_capture_state ();
		}
		/* the undo history goes with the snapshot it belongs to; an older one left
		 * beside this new state (history not saved, or not written) would be applied
		 * to it at the next load: it goes */
		if (!template_only && !for_archive) {
			const bool saved = Config && Config->get_save_history () && save_history (snapshot_name) == 0;
			const std::string hp = path_join (_path, base + history_suffix);
			if (!saved && file_exists (hp)) {
				unlink (hp.c_str ());
			}
		}
		if (switch_to_snapshot) {
			_current_snapshot_name = snapshot_name;
		}
		if (snapshot_name == _current_snapshot_name) {
			set_clean ();
		}
		StateSaved (snapshot_name);
	}
	return 0;
}

void
Session::widen_session_range (Temporal::timepos_t const& a, Temporal::timepos_t const& b)
{
	if (loading () || deletion_in_progress ()) {
		return;
	}
	if (_owner_loop && ZELT::EventLoop::get_event_loop_for_thread () != _owner_loop) {
		/* a take finished in the butler: the range changes where the session lives
		 * (or sooner, in a save that waits for the take) */
		{
			std::lock_guard<std::mutex> lm (_capture_commands_lock);
			if (_range_widening_pending) {
				_range_widening_start = std::min (_range_widening_start, a);
				_range_widening_end = std::max (_range_widening_end, b);
			} else {
				_range_widening_pending = true;
				_range_widening_start = a;
				_range_widening_end = b;
			}
		}
		_owner_loop->call_slot (_owner_calls, [this] () { apply_pending_range_widening (); });
		return;
	}
	maybe_update_session_range (a, b);
}

void
Session::apply_pending_range_widening ()
{
	Temporal::timepos_t a, b;
	{
		std::lock_guard<std::mutex> lm (_capture_commands_lock);
		if (!_range_widening_pending) {
			return;
		}
		_range_widening_pending = false;
		a = _range_widening_start;
		b = _range_widening_end;
	}
	maybe_update_session_range (a, b);
}

int
Session::save_failed (std::string const& why, int status)
{
	{
		std::lock_guard<std::mutex> lm (_save_error_lock);
		_save_error = why;
	}
	ZELT::error << "Could not save the session \"" << _name << "\": " << why << ZELT::endmsg;
	return status;
}

std::string
Session::last_save_error () const
{
	std::lock_guard<std::mutex> lm (_save_error_lock);
	return _save_error;
}

Session::StateProtector::StateProtector (Session* s)
	: _session (s)
{
	if (_session) {
		_session->_suspend_save.fetch_add (1);
	}
}

Session::StateProtector::~StateProtector ()
{
	if (_session && _session->_suspend_save.fetch_sub (1) == 1) {
		_session->run_deferred_saves ();
	}
}

size_t
Session::n_deferred_saves () const
{
	std::lock_guard<std::mutex> lm (_deferred_save_lock);
	return _deferred_saves.size ();
}

void
Session::run_deferred_saves ()
{
	std::vector<DeferredSave> todo;
	{
		std::lock_guard<std::mutex> lm (_deferred_save_lock);
		todo.swap (_deferred_saves);
	}
	for (auto const& d : todo) {
		if (save_state (d.snapshot_name, d.pending, d.switch_to_snapshot) < 0) {
			/* nobody waits for this answer any more: the log has to tell */
			ZELT::error << "Could not save the session state \""
			            << (d.snapshot_name.empty () ? _current_snapshot_name : d.snapshot_name)
			            << "\" that was held back while the session was being changed" << ZELT::endmsg;
		}
	}
}

std::string
Session::snapshot_name_problem (std::string const& name)
{
	if (name.empty ()) {
		return "a snapshot needs a name";
	}
	if (name[0] == '.' || session_name_is_legal (name) || legalize_for_path (name) != name) {
		/* it must name one file of the session folder as it stands: no
		 * folder, no hidden file, nothing the file system would change */
		return ZELT::string_compose ("\"%1\" cannot name a snapshot file: no \"/\", \"\\\", \":\", \";\", control characters or leading \".\"", name);
	}
	return std::string ();
}

bool
Session::remove_state (std::string const& snapshot_name, std::string* why)
{
	std::string problem = snapshot_name_problem (snapshot_name);
	if (problem.empty ()) {
		if (!_writable) {
			problem = "the session is read-only";
		} else if (snapshot_name == _current_snapshot_name || snapshot_name == _name) {
			problem = ZELT::string_compose ("\"%1\" is the snapshot in use or the session's main state", snapshot_name);
		} else if (!file_exists (state_file_path (snapshot_name))) {
			problem = ZELT::string_compose ("there is no snapshot \"%1\"", snapshot_name);
		}
	}
	if (!problem.empty ()) {
		if (why) {
			*why = problem;
		}
		return false;
	}
	const std::string p = state_file_path (snapshot_name);
	/* the snapshot itself becomes its backup (no copy that a full disk could cut) */
	if (::rename (p.c_str (), (p + backup_suffix).c_str ()) != 0) {
		if (why) {
			*why = ZELT::string_compose ("the file \"%1\" could not be removed: %2", p, strerror (errno));
		}
		return false;
	}
	const std::string h = path_join (_path, snapshot_name + history_suffix);
	if (file_exists (h)) {
		::unlink (h.c_str ());
	}
	StateSaved (snapshot_name);
	return true;
}

bool
Session::rename_state (std::string const& old_name, std::string const& new_name, std::string* why)
{
	std::string problem = snapshot_name_problem (old_name);
	if (problem.empty ()) {
		problem = snapshot_name_problem (new_name);
	}
	if (problem.empty ()) {
		if (!_writable) {
			problem = "the session is read-only";
		} else if (old_name == _current_snapshot_name || old_name == _name) {
			problem = ZELT::string_compose ("\"%1\" is the snapshot in use or the session's main state", old_name);
		} else if (old_name == new_name) {
			problem = "the new name is the old one";
		} else if (!file_exists (state_file_path (old_name))) {
			problem = ZELT::string_compose ("there is no snapshot \"%1\"", old_name);
		} else if (file_exists (state_file_path (new_name))) {
			/* never replace a snapshot by renaming another onto it */
			problem = ZELT::string_compose ("a snapshot named \"%1\" exists already", new_name);
		}
	}
	if (!problem.empty ()) {
		if (why) {
			*why = problem;
		}
		return false;
	}
	const std::string o = state_file_path (old_name);
	const std::string n = state_file_path (new_name);
	if (::rename (o.c_str (), n.c_str ()) != 0) {
		if (why) {
			*why = ZELT::string_compose ("the file \"%1\" could not be renamed: %2", o, strerror (errno));
		}
		return false;
	}
	const std::string ho = path_join (_path, old_name + history_suffix);
	const std::string hn = path_join (_path, new_name + history_suffix);
	if (file_exists (ho) && !file_exists (hn)) {
		::rename (ho.c_str (), hn.c_str ());
	}
	StateSaved (new_name);
	return true;
}

std::vector<std::string>
Session::possible_states (std::string const& path)
{
	std::vector<std::string> r;
	DIR* d = opendir (path.c_str ());
	if (!d) {
		return r;
	}
	const std::string suf = statefile_suffix;
	while (struct dirent* e = readdir (d)) {
		const std::string n = e->d_name;
		if (n.size () > suf.size () && n.compare (n.size () - suf.size (), suf.size (), suf) == 0) {
			r.push_back (n.substr (0, n.size () - suf.size ()));
		}
	}
	closedir (d);
	std::sort (r.begin (), r.end ());
	return r;
}

std::vector<std::string>
Session::possible_states () const
{
	return possible_states (_path);
}

int
Session::get_info_from_path (std::string const& xmlpath, float& sample_rate, SampleFormat& data_format, std::string& program_version, XMLNode* engine_hints,
                             std::string* why)
{
	std::string ignored;
	std::string& reason = why ? *why : ignored;
	if (!file_exists (xmlpath)) {
		reason = "there is no state file \"" + xmlpath + "\"";
		return -1;
	}
	XMLTree tree;
	if (!read_state_tree (xmlpath, tree, reason)) {
		return -2;
	}
	XMLNode* root = tree.root ();
	int found = 0;
	int version = 0;
	if (root->get_property ("version", version) && version > state_version) {
		reason = "the state file \"" + xmlpath + "\" was written by a newer program version";
		return -3;
	}
	std::string missing;
	float sr;
	if (root->get_property ("sample-rate", sr)) {
		sample_rate = sr;
		++found;
	} else {
		missing = "its sample rate";
	}
	XMLNode* cfg = root->child ("Config");
	if (cfg) {
		for (auto o : cfg->children ()) {
			std::string n, v;
			if (o->get_property ("name", n) && n == "native-file-data-format" && o->get_property ("value", v)) {
				try {
					data_format = (SampleFormat) ZELT::EnumWriter::instance ().read (typeid (SampleFormat).name (), v);
					++found;
				} catch (...) {
				}
			}
		}
	}
	if (found < (missing.empty () ? 2 : 1)) {
		missing += std::string (missing.empty () ? "" : ", ") + "its sample format";
	}
	XMLNode* pv = root->child ("ProgramVersion");
	if (pv && pv->get_property ("modified-with", program_version)) {
		++found;
	} else {
		missing += std::string (missing.empty () ? "" : ", ") + "the version of the program that saved it";
	}
	if (found != 3) {
		reason = "the state file \"" + xmlpath + "\" does not name " + missing;
	}
	XMLNode* hints = root->child ("EngineHints");
	if (hints && engine_hints) {
		*engine_hints = *hints;
	}
	/* 0: everything there; > 0: some of it is missing */
	return found == 3 ? 0 : (3 - found);
}

std::string
Session::state_backup_path (std::string const& state_file)
{
	return state_file + backup_suffix;
}

std::string
Session::damaged_state_aside_path (std::string const& state_file)
{
	for (int n = 1; n < 1000; ++n) {
		const std::string candidate = state_file + ".damaged" + (n > 1 ? "-" + std::to_string (n) : std::string ());
		if (!file_exists (candidate)) {
			return candidate;
		}
	}
	return std::string ();
}

bool
Session::use_state_backup (std::string const& state_file, std::string& kept_as, std::string& why)
{
	const std::string backup = state_backup_path (state_file);
	XMLTree tree;
	std::string text;
	if (!file_exists (backup)) {
		why = "there is no backup \"" + backup + "\"";
		return false;
	}
	if (!read_state_tree (backup, tree, why) || !ZELT::read_file (backup, text)) {
		return false;
	}
	/* the damaged file stays, under a name of its own */
	kept_as = damaged_state_aside_path (state_file);
	if (kept_as.empty () || ::rename (state_file.c_str (), kept_as.c_str ())) {
		why = "the damaged file \"" + state_file + "\" could not be moved aside: " + (kept_as.empty () ? "every name for it is taken" : strerror (errno));
		kept_as.clear ();
		return false;
	}
	std::string err;
	if (!write_file_atomically (state_file, text, &err)) {
		::rename (kept_as.c_str (), state_file.c_str ());
		why = "the backup could not be written in its place: " + err;
		kept_as.clear ();
		return false;
	}
	return true;
}

std::string
Session::get_snapshot_from_instant (std::string const& session_dir)
{
	const std::string p = path_join (session_dir, "instant.xml");
	std::ifstream in (p);
	if (!in) return std::string ();
	std::stringstream ss;
	ss << in.rdbuf ();
	XMLTree tree;
	if (!tree.read_buffer (ss.str ()) || !tree.root ()) return std::string ();
	XMLNode* ls = tree.root ()->child ("LastUsedSnapshot");
	std::string name;
	if (ls) ls->get_property ("name", name);
	return name;
}

void
Session::add_instant_xml (XMLNode& node, bool write_to_config)
{
	if (_writable) {
		if (!_instant_xml) {
			instant_xml ("");
		}
		_instant_xml->remove_nodes_and_delete (node.name ());
		_instant_xml->add_child_copy (node);
		XMLTree tree;
		tree.set_root (new XMLNode (*_instant_xml));
		write_file_atomically (path_join (_path, "instant.xml"), tree.write_buffer ());
	}
	if (write_to_config && Config) {
		Config->add_instant_xml (node);
	}
}

XMLNode*
Session::instant_xml (std::string const& node_name)
{
	if (!_instant_xml) {
		const std::string p = path_join (_path, "instant.xml");
		std::ifstream in (p);
		std::stringstream ss;
		if (in) ss << in.rdbuf ();
		XMLTree tree;
		if (in && tree.read_buffer (ss.str ()) && tree.root ()) {
			_instant_xml.reset (new XMLNode (*tree.root ()));
		} else {
			_instant_xml.reset (new XMLNode ("instant"));
		}
	}
	return _instant_xml->child (node_name.c_str ());
}

void
Session::set_dirty ()
{
	if (loading () || deletion_in_progress ()) {
		return;
	}
	const int old = _state_of_the_state.fetch_or (Dirty);
	if (!(old & Dirty)) {
		DirtyChanged ();
	}
}

void
Session::set_clean ()
{
	const int old = _state_of_the_state.fetch_and (~Dirty);
	if (old & Dirty) {
		DirtyChanged ();
	}
}

void
Session::set_deletion_in_progress ()
{
	_state_of_the_state = _state_of_the_state | Deletion;
}

void
Session::clear_deletion_in_progress ()
{
	_state_of_the_state = _state_of_the_state & ~Deletion;
}

void
Session::end_unnamed_status () const
{
	const_cast<Session*> (this)->_unnamed = false;
}

std::string Session::raid_path () const { return _path; }
std::string Session::peak_path () const { return _session_dir->peak_path (); }
std::string Session::plugins_dir () const { return _session_dir->plugins_path (); }
std::string Session::externals_dir () const { return _session_dir->externals_path (); }

ZELT::Searchpath
Session::source_search_path (DataType type) const
{
	ZELT::Searchpath sp;
	sp.add_directory (type == DataType::MIDI ? _session_dir->midi_path () : _session_dir->sound_path ());
	for (std::string const& d : split_search_path_list (type == DataType::MIDI ? config.get_midi_search_path () : config.get_audio_search_path ())) {
		if (!d.empty ()) {
			sp.add_directory (d);
		}
	}
	return sp;
}

void
Session::save_default_options ()
{
	config.save_state ();
}

int
Session::save_template (std::string const& template_name, std::string const& description, bool replace_existing)
{
	if (template_name.empty () || session_name_is_legal (template_name)) {
		return -1;
	}
	const std::string dir = path_join (user_template_directory (), legalize_for_path (template_name));
	const std::string file = path_join (dir, legalize_for_path (template_name) + template_suffix);
	if (file_exists (file) && !replace_existing) {
		return -2;
	}
	if (!make_dirs (dir)) {
		return -1;
	}
	XMLTree tree;
	XMLNode& root = state (true);
	if (!description.empty ()) {
		XMLNode* d = root.add_child ("description");
		d->add_content (description);
	}
	tree.set_root (&root);
	if (!write_file_atomically (file, tree.write_buffer ())) {
		return -1;
	}
	/* plug-in state files of the session go with the template */
	if (dir_exists (plugins_dir ())) {
		copy_recurse (plugins_dir (), path_join (dir, plugins_dir_name));
	}
	return 0;
}

int
Session::rename (std::string const& new_name)
{
	if (new_name.empty () || session_name_is_legal (new_name)) {
		return -2;
	}
	if (new_name == _name) {
		return 0;
	}
	const std::string parent = path_dirname (_path);
	const std::string new_path = path_join (parent, legalize_for_path (new_name));
	if (file_exists (new_path)) {
		/* the name is taken */
		return -1;
	}
	/* the interchange folder carries the session's name */
	const std::string old_inter = path_join (path_join (_path, interchange_dir_name), legalize_for_path (_name));
	const std::string new_inter = path_join (path_join (_path, interchange_dir_name), legalize_for_path (new_name));
	if (dir_exists (old_inter) && ::rename (old_inter.c_str (), new_inter.c_str ())) {
		return -3;
	}
	/* the state files of the session's own name follow */
	for (const char* suf : { statefile_suffix, pending_suffix, history_suffix }) {
		const std::string o = path_join (_path, legalize_for_path (_name) + suf);
		if (file_exists (o)) {
			::rename (o.c_str (), path_join (_path, legalize_for_path (new_name) + suf).c_str ());
		}
	}
	if (::rename (_path.c_str (), new_path.c_str ())) {
		return -4;
	}
	const std::string old_path = _path;
	if (_current_snapshot_name == _name) {
		_current_snapshot_name = new_name;
	}
	_name = new_name;
	_path = new_path;
	*_session_dir = new_path;
	remove_recent_sessions (old_path);
	store_recent_sessions (_name, _path);
	_unnamed = false;
	save_state ("", false, false);
	return 0;
}

int
Session::save_as (SaveAs& saveas)
{
	if (saveas.new_name.empty () || session_name_is_legal (saveas.new_name)) {
		saveas.failure_message = "The name \"" + saveas.new_name + "\" cannot be used for a session";
		return -1;
	}
	const std::string to_dir = path_join (saveas.new_parent_folder, legalize_for_path (saveas.new_name));
	if (file_exists (to_dir)) {
		saveas.failure_message = "The folder \"" + to_dir + "\" exists already";
		return -1;
	}
	if (!make_dirs (to_dir)) {
		saveas.failure_message = "Cannot make the folder \"" + to_dir + "\": " + strerror (errno);
		return -1;
	}
	saveas.final_session_folder_name = to_dir;

	/* what is copied: the session folder's files, media only when asked, and with them
	 * what was made of them (exports, analyses: a copy without its media has no use for
	 * them, and they may be most of the folder) */
	const bool with_media = saveas.include_media && saveas.copy_media;
	std::vector<std::pair<std::string, std::string>> files;
	std::function<void (std::string const&, std::string const&)> walk = [&] (std::string const& from, std::string const& rel) {
		DIR* d = opendir (from.c_str ());
		if (!d) return;
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n == "." || n == "..") continue;
			const std::string full = path_join (from, n);
			const std::string r = rel.empty () ? n : path_join (rel, n);
			if (dir_exists (full)) {
				if (!with_media && (r == interchange_dir_name || r == export_dir_name || r == analysis_dir_name || r == externals_dir_name)) continue;
				if (r == peak_dir_name || r == dead_dir_name || r == "backup") continue;
				walk (full, r);
			} else {
				const std::string suf = statefile_suffix;
				/* the state is written fresh under the new name */
				if (n.size () > suf.size () && n.compare (n.size () - suf.size (), suf.size (), suf) == 0) continue;
				/* and so is the current snapshot's undo history */
				if (rel.empty () && n == legalize_for_path (_current_snapshot_name) + history_suffix) continue;
				if (n.find (backup_suffix) != std::string::npos || n.find (pending_suffix) != std::string::npos) continue;
				files.push_back (std::make_pair (full, r));
			}
		}
		closedir (d);
	};
	walk (_path, "");
	int64_t done = 0;
	const int64_t total = files.size ();
	for (auto const& f : files) {
		std::string r = f.second;
		/* the interchange folder is named after the session */
		const std::string inter = std::string (interchange_dir_name) + "/" + legalize_for_path (_name) + "/";
		if (r.compare (0, inter.size (), inter) == 0) {
			r = std::string (interchange_dir_name) + "/" + legalize_for_path (saveas.new_name) + "/" + r.substr (inter.size ());
		}
		const std::string dest = path_join (to_dir, r);
		make_dirs (path_dirname (dest));
		if (!copy_file (f.first, dest)) {
			saveas.failure_message = "Cannot copy \"" + f.first + "\": " + strerror (errno);
			remove_directory (to_dir);
			return -1;
		}
		++done;
		if (!saveas.Progress ((float) done / std::max<int64_t> (1, total), done, total).value_or (true)) {
			saveas.failure_message = "Cancelled";
			remove_directory (to_dir);
			return -1;
		}
	}
	SessionDirectory sd (to_dir);
	if (!sd.create ()) {
		saveas.failure_message = std::string ("Cannot make the folders of the copy: ") + strerror (errno);
		remove_directory (to_dir);
		return -1;
	}
	/* media left where they are: the copy looks for them in this session's
	 * folders, after its own */
	const bool media_stay = saveas.include_media && !saveas.copy_media;
	const std::string audio_paths = config.get_audio_search_path ();
	const std::string midi_paths = config.get_midi_search_path ();
	if (media_stay) {
		for (bool midi : { false, true }) {
			std::vector<std::string> dirs = split_search_path_list (midi ? midi_paths : audio_paths);
			const std::string here = midi ? _session_dir->midi_path () : _session_dir->sound_path ();
			if (std::find (dirs.begin (), dirs.end (), here) == dirs.end ()) {
				dirs.push_back (here);
			}
			dirs.erase (std::remove (dirs.begin (), dirs.end (), std::string ()), dirs.end ());
			if (midi) {
				config.set_midi_search_path (join_search_path_list (dirs));
			} else {
				config.set_audio_search_path (join_search_path_list (dirs));
			}
		}
	}
	XMLTree tree;
	/* an empty copy has the session's tracks and settings, none of its media */
	XMLNode& root = state (!saveas.include_media);
	root.set_property ("name", saveas.new_name);
	tree.set_root (&root);
	std::string err;
	const bool written = write_file_atomically (path_join (to_dir, legalize_for_path (saveas.new_name) + statefile_suffix), tree.write_buffer (), &err);
	/* the copy opens with the undo steps made here, under its own name (an
	 * empty copy has nothing they could act on) */
	bool history_written = true;
	if (written && saveas.include_media && Config && Config->get_save_history ()) {
		XMLTree htree;
		XMLNode& hroot = _history.get_state (Config->get_save_history_depth ());
		htree.set_root (&hroot);
		keep_history_regions (hroot);
		history_written = write_file_atomically (path_join (to_dir, legalize_for_path (saveas.new_name) + history_suffix), htree.write_buffer (), &err);
	}
	if (media_stay && (!written || !history_written || !saveas.switch_to)) {
		/* only the copy looks there, unless this session goes on as the copy */
		config.set_audio_search_path (audio_paths);
		config.set_midi_search_path (midi_paths);
	}
	if (!written || !history_written) {
		saveas.failure_message = err;
		remove_directory (to_dir);
		return -1;
	}
	if (saveas.switch_to) {
		_path = to_dir;
		_name = saveas.new_name;
		_current_snapshot_name = saveas.new_name;
		*_session_dir = to_dir;
		_unnamed = false;
		store_recent_sessions (_name, _path);
		set_clean ();
	}
	return 0;
}

uint32_t
Session::safety_backup_interval ()
{
	return std::max<uint32_t> (10, Config ? Config->get_periodic_safety_backup_interval () : 120);
}

bool
Session::maybe_write_autosave ()
{
	if (dirty () && Config && Config->get_periodic_safety_backups ()) {
		if (save_state ("", true) == 0) {
			return true;
		}
		AutosaveFailed (last_save_error ());
	}
	return false;
}

int
Session::save_history (std::string const& snapshot_name)
{
	if (!Config || !Config->get_save_history ()) {
		return 0;
	}
	const std::string name = snapshot_name.empty () ? _current_snapshot_name : snapshot_name;
	const std::string path = path_join (_path, legalize_for_path (name) + history_suffix);
	XMLTree tree;
	XMLNode& root = _history.get_state (Config->get_save_history_depth ());
	tree.set_root (&root);
	keep_history_regions (root);
	return write_file_atomically (path, tree.write_buffer ()) ? 0 : -1;
}

namespace {
/* the ids of the regions a saved history names: the objects of its commands and
 * the members of the region lists it changes */
void
history_region_ids (XMLNode const& node, std::set<ZELT::ID>& ids)
{
	std::string v;
	if (node.get_property ("obj-id", v)) {
		ids.insert (ZELT::ID (v));
	}
	if (node.name () == ZELT::property_name (VELMOR::Properties::regions.property_id)) {
		for (char const* end : { "from", "to" }) {
			if (node.get_property (end, v)) {
				std::istringstream is (v);
				std::string one;
				while (is >> one) {
					ids.insert (ZELT::ID (one));
				}
			}
		}
	}
	for (auto const* c : node.children ()) {
		if (!c->is_content ()) {
			history_region_ids (*c, ids);
		}
	}
}
} // namespace

void
Session::keep_history_regions (XMLNode& root) const
{
	/* Regions that undo would bring back (the one a split replaced, a removed one)
	 * are on no playlist, so the session's state does not hold them: the history
	 * keeps them itself. */
	std::set<ZELT::ID> ids;
	history_region_ids (root, ids);
	std::set<ZELT::ID> on_playlists;
	for (auto const& pl : playlists ()->all ()) {
		if (pl->hidden ()) {
			/* not saved with the session (a cut buffer's, for one) */
			continue;
		}
		for (auto const& r : pl->region_list ()) {
			on_playlists.insert (r->id ());
		}
	}
	XMLNode* kept = nullptr;
	for (auto const& id : ids) {
		if (on_playlists.count (id)) {
			continue;
		}
		std::shared_ptr<Region> r = RegionFactory::region_by_id (id);
		if (!r || &r->session () != this || (r->whole_file () && !r->uses_temporary_source ())) {
			continue;
		}
		if (!kept) {
			kept = root.add_child ("Regions");
		}
		kept->add_child_nocopy (r->get_state ());
	}
}

std::shared_ptr<ZELT::StatefulDestructible>
Session::history_object_by_id (ZELT::ID const& id) const
{
	if (std::shared_ptr<Region> r = RegionFactory::region_by_id (id)) {
		if (&r->session () == this) {
			return r;
		}
	}
	if (std::shared_ptr<Playlist> pl = playlists ()->by_id (id)) {
		return pl;
	}
	if (std::shared_ptr<Source> src = source_by_id (id)) {
		return src;
	}
	if (std::shared_ptr<Route> rt = route_by_id (id)) {
		return rt;
	}
	/* automation lists: those of the routes and their processors, and region envelopes */
	std::shared_ptr<AutomationList> found;
	const auto search = [&id, &found] (Automatable const& a) {
		for (auto const& c : a.controls ()) {
			if (c.second && c.second->alist () && c.second->alist ()->id () == id) {
				found = c.second->alist ();
				return;
			}
		}
	};
	for (auto const& rt : *get_routes ()) {
		search (*rt);
		if (found) {
			return found;
		}
		rt->foreach_processor ([&search, &found] (std::weak_ptr<Processor> wp) {
			std::shared_ptr<Processor> p = wp.lock ();
			if (p && !found) {
				search (*p);
			}
		});
		if (found) {
			return found;
		}
	}
	for (auto const& r : RegionFactory::regions_of_session (*this)) {
		if (std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r)) {
			if (ar->envelope () && ar->envelope ()->id () == id) {
				return ar->envelope ();
			}
		}
	}
	return std::shared_ptr<ZELT::StatefulDestructible> ();
}

int
Session::restore_history (std::string const& snapshot_name)
{
	/* Rebuilds the memento commands of registered objects; the newest steps come
	 * back as far as every command of each step could be rebuilt (undo never skips
	 * a step it cannot take back). Other steps are left to the layers that made them. */
	const std::string name = snapshot_name.empty () ? _current_snapshot_name : snapshot_name;
	const std::string path = path_join (_path, legalize_for_path (name) + history_suffix);
	_history.clear ();
	if (!file_exists (path)) {
		return 1;
	}
	/* (one older than its state would undo steps of a session that is no longer there) */
	if (history_older_than_state (path, state_file_path (name))) {
		return 1;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "UndoHistory") {
		return -1;
	}
	/* the regions only the history knows come back first, under their own ids */
	if (XMLNode const* kept = tree.root ()->child ("Regions")) {
		for (auto const* c : kept->children ("Region")) {
			std::string rid;
			if (!c->get_property ("id", rid) || RegionFactory::region_by_id (ZELT::ID (rid))) {
				continue;
			}
			/* one whose sources are gone leaves its steps out (they cannot be rebuilt) */
			RegionFactory::create (*this, *c, false);
		}
	}
	std::vector<ZELT::UndoTransaction*> steps;
	for (auto const* c : tree.root ()->children ()) {
		if (c->is_content () || c->name () == "Regions") {
			continue;
		}
		ZELT::UndoTransaction* ut = _memento_command_factory->transaction_from_state (*c);
		if (!ut) {
			/* what came before cannot be reached by undo */
			for (auto s : steps) {
				delete s;
			}
			steps.clear ();
			continue;
		}
		steps.push_back (ut);
	}
	_memento_command_factory->end_rebuild ();
	for (auto s : steps) {
		_history.add (s);
	}
	return 0;
}

void
Session::register_with_memento_command_factory (ZELT::ID id, ZELT::StatefulDestructible* ptr)
{
	if (!_memento_command_factory) {
		return;
	}
	_memento_command_factory->register_object (id, ptr);
}

/* ---- session scripts */

void
Session::register_lua_function (std::string const& name, std::string const& script, LuaScriptParamList const& args)
{
	_lua_scripts->add (name, script, args);
	set_dirty ();
}

bool
Session::unregister_lua_function (std::string const& name)
{
	if (!_lua_scripts->remove (name)) {
		return false;
	}
	set_dirty ();
	return true;
}

std::vector<std::string>
Session::registered_lua_functions () const
{
	return _lua_scripts->names ();
}

std::vector<HeldScript>
Session::held_scripts () const
{
	std::vector<HeldScript> h;
	for (auto const& s : _lua_scripts->held ()) {
		h.push_back (HeldScript { HeldScript::SessionScript, s.first, std::string (), s.second });
	}
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		for (auto const& u : r->held_script_processors ()) {
			h.push_back (HeldScript { HeldScript::DSPPlugin, u->name (), r->name (), u->held_script () });
		}
	}
	return h;
}

void
Session::run_held_scripts (bool with_files_and_programs)
{
	_lua_scripts->run_held (with_files_and_programs);
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		r->run_held_scripts ();
	}
}
