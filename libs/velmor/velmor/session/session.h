#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

/* a GLib quark (the engine does not need GLib's headers for it) */
typedef unsigned int GQuark;

#include "zelt/signals.h"
#include "zelt/stateful.h"
#include "zelt/xml.h"

#include "velmor/music/scale_provider.h"
#include "zelt/search_path.h"
#include "zelt/progress.h"
#include "zelt/command.h"
#include "zelt/history_owner.h"
#include "zelt/undo.h"
#include "zelt/controllable.h"
#include "temporal/timeline.h"
#include "temporal/tempo.h"
#include "temporal/timecode.h"

#include "velmor/media/cue_marker.h"
#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/config/session_configuration.h"
#include "velmor/process/buffer.h"
#include "velmor/process/retired_versions.h"
#include "velmor/scripting/lua_script_info.h"
#include "velmor/scripting/script_hold.h"

namespace VELMOR {

/* Declared here, defined where the whole type is needed: a member or argument
 * that only points at one does not pull its header into every file that
 * includes the session. */
class AudioEngine;
class SessionScripts;
class Session;
class AutomationControl;
class SessionDirectory;
class SessionEvent;
typedef std::list<std::shared_ptr<AutomationControl>> AutomationControlList;
class GainControl;
struct RouteProcessorChange;
class Route;
class Speakers;
class Track;
class AudioTrack;
class MidiTrack;
class RouteGroup;
class VCA;
class MixerScene;
class SceneChanger;
class Graph;
class IOPlug;
class VCAManager;
class Stripable;
class Location;
class Locations;
class CoreSelection;
class Bundle;
class IO;
class AsyncMIDIPort;
class MidiPort;
class SyncPorts;
class TransportMaster;
class Processor;
class InternalSend;
class Playlist;
class Source;
class AudioFileSource;
class SessionMedia;
class SessionPlaylists;
class Track;
class ExportHandler;
class ExportStatus;
struct ImportStatus;
class PluginInfo;
class MonitorProcessor;
class AudioPort;
class SoloMuteRelease;
struct PresetRecord;

typedef std::list<std::shared_ptr<Route>> RouteList;
typedef std::list<std::shared_ptr<Stripable>> StripableList;
typedef std::list<std::shared_ptr<AudioTrack>> AudioTrackList;
typedef std::list<std::shared_ptr<MidiTrack>> MidiTrackList;
typedef std::list<RouteGroup*> RouteGroupList;
typedef std::vector<std::shared_ptr<Bundle>> BundleList;

/* The channel counts of the master bus of a new session. */
struct BusProfile {
	uint32_t master_out_channels = 2;
	/* the console's mix busses a new session starts with */
	uint32_t praxel_busses = 0;
};

/* A session could not be made or loaded; what() says why. */
class SessionException : public std::exception
{
public:
	explicit SessionException (std::string const& msg) : _message (msg) {}
	const char* what () const noexcept override { return _message.c_str (); }

private:
	std::string _message;
};

/* The state file was written by another program (the text names it). */
class WrongProgram : public std::exception
{
public:
	explicit WrongProgram (std::string const& program) : _program (program) {}
	const char* what () const noexcept override { return _program.c_str (); }

private:
	std::string _program;
};

/* Records which stripables a momentary solo or mute changed, to undo it on release. */
class SoloMuteRelease
{
public:
	SoloMuteRelease (bool was_active);
	void set (std::shared_ptr<Route>);
	void set (std::shared_ptr<RouteList>);
	void set (std::shared_ptr<RouteList>, std::shared_ptr<RouteList>);
	void set (std::shared_ptr<std::list<std::string>>);
	void release (Session*, bool mute) const;

private:
	bool active;
	std::shared_ptr<RouteList> routes_on;
	std::shared_ptr<RouteList> routes_off;
	std::shared_ptr<std::list<std::string>> port_monitors;
};

/* A session: the folder with its state file, the routes, the transport and
 * the processing of every cycle.
 * As a scale provider the session holds the key its tracks take unless
 * they have their own.
 * Made and destroyed in the GUI thread (the thread that made it owns its history
 * and its event loop gets the backend's notifications); process () is the process
 * thread's, the butler's work runs in the butler thread. Calls below are the GUI
 * thread's unless they say otherwise. */
class Session : public ZELT::StatefulDestructible, public ScaleProvider, public ZELT::HistoryOwner
{
public:
	/* the global record state: off, armed (waiting for roll or punch-in), recording */
	enum RecordState {
		Disabled = 0,
		Enabled = 1,
		Recording = 2
	};

	enum ArchiveEncode {
		NO_ENCODE,
		FLAC_16BIT,
		FLAC_24BIT
	};

	/* bits of what the session is going through (dirty, loading, being deleted ...) */
	enum StateOfTheState {
		Clean = 0x0,
		Dirty = 0x1,
		CannotSave = 0x2,
		Deletion = 0x4,
		InitialConnecting = 0x8,
		Loading = 0x10,
		InCleanup = 0x20
	};

	enum SnapshotType {
		NormalSave,
		SnapshotKeep,
		SwitchToSnapshot
	};

	/* The request to save the session as a copy. */
	struct SaveAs {
		std::string new_parent_folder;
		std::string new_name;
		bool switch_to = false;
		bool include_media = true;
		bool copy_media = false;
		bool copy_external = false;
		std::string final_session_folder_name;
		/* (fraction done, files copied, files to copy) -> go on? */
		ZELT::Signal<bool (float, int64_t, int64_t)> Progress;
		std::string failure_message;
	};

	/* Who writes a new session's first state file: the constructor, or the
	 * caller, which saves the session itself once its views have added their
	 * part (the state would otherwise be put into words and written twice) */
	enum class FirstSave { ByConstructor, ByCaller };

	/* Makes a new session in `fullpath` (when it has no state file of that
	 * snapshot) or loads it. Throws SessionException, WrongProgram or
	 * PortManager::PortRegistrationFailure; a half-made new folder is removed.
	 * A new session made with FirstSave::ByCaller has no state file until the
	 * caller saves it (a template's state is written all the same: it is read
	 * from there). */
	Session (AudioEngine&, std::string const& fullpath, std::string const& snapshot_name,
	         BusProfile const* bus_profile = 0, std::string mix_template = "", bool unnamed = false, samplecnt_t samplerate = 0,
	         FirstSave first_save = FirstSave::ByConstructor);
	virtual ~Session ();

	/* ---- naming and folders */
	/* the session folder, its name, and the snapshot in use */
	std::string path () const { return _path; }
	std::string name () const { return _name; }
	std::string snap_name () const { return _current_snapshot_name; }
	std::string raid_path () const;
	/* an unnamed session is not kept in the recent sessions until it is named */
	bool unnamed () const { return _unnamed; }
	void end_unnamed_status () const;
	SessionDirectory const& session_directory () const { return *_session_dir; }
	std::string peak_path () const;
	std::string plugins_dir () const;
	std::string externals_dir () const;
	ZELT::Searchpath source_search_path (DataType) const;

	/* the first character a session name may not hold, or 0 when the name is legal */
	static char session_name_is_legal (std::string const&);
	static bool io_name_is_legal_static (std::string const&);
	bool io_name_is_legal (std::string const&) const;

	/* false for a session folder the program may not write to (nothing records or saves) */
	bool writable () const { return _writable; }
	/* marks the session changed since its last save (DirtyChanged, once); set_clean the other way */
	void set_dirty ();
	void set_clean ();
	bool dirty () const { return _state_of_the_state & Dirty; }
	void set_deletion_in_progress ();
	void clear_deletion_in_progress ();
	bool deletion_in_progress () const { return _state_of_the_state & Deletion; }
	bool loading () const { return _state_of_the_state & Loading; }

	/** What the load of this session had to leave out or repair, each naming what and
	 *  where (empty when the state file was applied as it stands). */
	std::vector<std::string> const& load_problems () const { return _load_problems; }
	/** Where the state file is kept as it was before such a load repaired it (empty when
	 *  nothing was repaired): saving writes the repaired state over the state file, never
	 *  over this copy. */
	std::string const& damaged_state_copy () const { return _damaged_state_copy; }
	/** Called by loading code for something it left out or repaired: @p what names the
	 *  object and what was done ("track \"Bass\": ..."). Outside a load it is a warning. */
	void note_load_problem (std::string const& what);
	/** The object whose state is being applied, for loading code that cannot name it
	 *  itself ("route \"Bass\""; empty outside one). Set for a scope by a LoadPlace. */
	std::string const& load_place () const { return _load_place; }
	class LoadPlace
	{
	public:
		LoadPlace (Session& s, std::string const& place) : _s (s), _was (s._load_place) { s._load_place = place; }
		~LoadPlace () { _s._load_place = _was; }
		LoadPlace (LoadPlace const&) = delete;
		LoadPlace& operator= (LoadPlace const&) = delete;

	private:
		Session& _s;
		std::string _was;
	};
	bool cannot_save () const { return _state_of_the_state & CannotSave; }
	StateOfTheState state_of_the_state () const { return (StateOfTheState) _state_of_the_state.load (); }

	/* ---- saving and state */
	/* Holds saving off while the session is half-way through a change that
	 * must not be written as it stands (an import making its tracks): a save
	 * asked for meanwhile is kept and runs once the last holder lets go. */
	class StateProtector
	{
	public:
		explicit StateProtector (Session*);
		~StateProtector ();
		StateProtector (StateProtector const&) = delete;
		StateProtector& operator= (StateProtector const&) = delete;

	private:
		Session* _session;
	};
	bool save_deferred () const { return _suspend_save.load () > 0; }
	/* Saves asked for while saving was held off and not yet run. */
	size_t n_deferred_saves () const;

	/* Returns 0 on success, and also when saving is held off (see
	 * StateProtector): the save then happens when it is let go. The previous
	 * state file stays untouched unless the new one was written completely. */
	int save_state (std::string snapshot_name = "", bool pending = false, bool switch_to_snapshot = false, bool template_only = false, bool for_archive = false, bool only_used_assets = false);
	int save_template (std::string const& template_name, std::string const& description = "", bool replace_existing = false);
	int save_as (SaveAs&);
	int save_history (std::string const& snapshot_name = "");
	int restore_history (std::string const& snapshot_name);
	/* the region, playlist, source or track of this session with the id, or none:
	 * how a history read back finds the objects of its steps */
	std::shared_ptr<ZELT::StatefulDestructible> history_object_by_id (ZELT::ID const&) const;
	/* Snapshot files of the session folder. A name must be one file name as
	 * it stands (see snapshot_name_problem); the snapshot in use and the
	 * main state are kept, and renaming never replaces another snapshot.
	 * Both answer false, with the reason in `why` when given, when nothing
	 * was changed. */
	bool remove_state (std::string const& snapshot_name, std::string* why = nullptr);
	bool rename_state (std::string const& old_name, std::string const& new_name, std::string* why = nullptr);
	/* Why `name` cannot name a snapshot file, in words for the user; empty
	 * when it can. */
	static std::string snapshot_name_problem (std::string const& name);
	void remove_pending_capture_state ();
	/* A take's state changed (it began, a pass began, MIDI came in, it
	 * ended): the butler writes the pending state again soon, so that a
	 * crash leaves what was recorded named. Any thread. */
	void capture_state_changed ();
	/* Ends the butler thread: after it nothing the session hands off runs,
	 * and no pending state or safety backup is written in the background.
	 * The destructor calls it; a host that lets the process end with the
	 * session still made (its folder gone already) calls it first. GUI
	 * thread. */
	void stop_butler ();
	/* A take runs, or one that ended has still to become regions. */
	bool capture_in_progress () const;
	/* The takes the pending state named and the load put back (what the
	 * user was told of them), empty when none. */
	std::vector<std::string> const& recovered_captures () const { return _recovered_captures; }
	int rename (std::string const&);
	bool maybe_write_autosave ();
	/* Why the last save of the state failed, in words for the user (the file
	 * system's own where it said why); empty once a save succeeded. */
	std::string last_save_error () const;
	/* Seconds between two periodic safety backups: the configured interval,
	 * but at least 10 s (a zero must not make every caller write without
	 * pause). Everyone who schedules them asks here. */
	static uint32_t safety_backup_interval ();
	/* The current state and the files it plays in "<dest>/<name>.tar.xz", which
	 * unpacks into a session called `name` (session_archiving.cc): the audio as
	 * it is or as FLAC, without the sources no region plays when asked, without
	 * exports, other snapshots, backups and peaks; compression the xz level (-1,
	 * none: the lightest). GUI thread; progress by the bytes read, cancelled through `p`.
	 * 0, or -1 (see the log), -2 the archive cannot be made there (or is there
	 * already), -3 a write failed, -4 the compression cannot be set up, -5 the
	 * archive cannot be started. */
	int archive_session (std::string const& dest, std::string const& name, ArchiveEncode compress_audio = FLAC_16BIT, int compression_level = -1, bool only_used_sources = false, ZELT::Progress* p = 0);
	void save_default_options ();

	/** 0 when the state file names its sample rate, data format and program version; a
	 *  count of them missing; -1 when there is no state file, -2 when it is there but does
	 *  not read (damaged, cut short, not a state file), -3 when it is from a newer version.
	 *  @p why (when given) gets the reason of anything but 0. */
	static int get_info_from_path (std::string const& xmlpath, float& sample_rate, SampleFormat& data_format, std::string& program_version, XMLNode* engine_hints = 0,
	                               std::string* why = 0);
	/** The backup a save leaves of the state file it replaces ("<state file>.bak"). */
	static std::string state_backup_path (std::string const& state_file);
	/** Puts the backup of a state file that does not read in its place: the damaged file
	 *  is kept beside it ("<state file>.damaged", numbered when that is taken, given in
	 *  @p kept_as; nothing is deleted), the backup is copied over, and the backup itself
	 *  stays. False, with @p why and the files as they were, when the backup does not read
	 *  either or a file cannot be moved or written. */
	static bool use_state_backup (std::string const& state_file, std::string& kept_as, std::string& why);
	/** The name a damaged state file is kept under by use_state_backup, as things stand. */
	static std::string damaged_state_aside_path (std::string const& state_file);
	static std::string get_snapshot_from_instant (std::string const& session_dir);
	/* The snapshot names in a session folder (state files, without suffix). */
	static std::vector<std::string> possible_states (std::string const& path);
	std::vector<std::string> possible_states () const;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	XMLNode& get_template ();

	/* instant XML: window states of the GUI, kept in "instant.xml" of the session folder */
	void add_instant_xml (XMLNode&, bool write_to_config = true);
	XMLNode* instant_xml (std::string const& str);

	/* ---- configuration */
	SessionConfiguration config;

	/* The session's speaker layout, kept in step with its configuration
	 * key "speaker-config" (read when first asked for, written on every
	 * change); for a panner that places sources between speakers and for
	 * the speaker dialog. */
	std::shared_ptr<Speakers> speakers ();

	/* ---- routes */
	/* Every route of the session, as the list published last (a snapshot, safe to walk in
	 * any thread but the process thread, which reads its own ordered list). The copies
	 * below filter or sort it: mixer order, tracks only, stripables (VCAs too). */
	std::shared_ptr<RouteList const> get_routes () const;
	RouteList get_routelist (bool mixer_order = false, PresentationInfo::Flag fl = PresentationInfo::MixerRoutes) const;
	std::shared_ptr<RouteList> get_tracks () const;
	std::shared_ptr<RouteList> get_routes_with_internal_returns () const;
	StripableList get_stripables () const;
	void get_stripables (StripableList&, PresentationInfo::Flag fl = PresentationInfo::MixerStripables) const;
	uint32_t nroutes () const;
	uint32_t ntracks () const;
	uint32_t nbusses () const;

	/* null when there is no such route (or stripable) */
	std::shared_ptr<Route> route_by_name (std::string const&) const;
	std::shared_ptr<Route> route_by_id (ZELT::ID) const;
	std::shared_ptr<Stripable> stripable_by_id (ZELT::ID) const;
	std::shared_ptr<Stripable> stripable_by_name (std::string const&) const;
	/* the n-th in the mixer's order, for control surfaces; null past the end */
	std::shared_ptr<Route> get_remote_nth_route (PresentationInfo::order_t n) const;
	std::shared_ptr<Stripable> get_remote_nth_stripable (PresentationInfo::order_t n, PresentationInfo::Flag) const;
	std::shared_ptr<Track> track_by_diskstream_id (ZELT::ID) const { return std::shared_ptr<Track> (); }
	std::shared_ptr<AutomationControl> automation_control_by_id (ZELT::ID const&);
	std::shared_ptr<ZELT::Controllable> controllable_by_id (ZELT::ID const&);

	/* New tracks and busses, `how_many` of them, named after the template ("Audio",
	 * "MIDI", "Bus" and a number when empty or several), added at presentation order
	 * `order` and announced by RouteAdded. The list holds those made; it is short (or
	 * empty) when names ran out or ports could not be made; PortRegistrationFailure
	 * is thrown on. A MIDI track's instrument that cannot be loaded is left out. */
	AudioTrackList new_audio_track (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode = Normal, bool input_auto_connect = true, bool trigger_visibility = false);
	MidiTrackList new_midi_track (ChanCount const& input, ChanCount const& output, bool strict_io, std::shared_ptr<PluginInfo> instrument, PresetRecord* pset, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode = Normal, bool input_auto_connect = true, bool trigger_visibility = false);
	RouteList new_audio_route (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::Flag flags, PresentationInfo::order_t order);
	RouteList new_midi_route (RouteGroup* route_group, uint32_t how_many, std::string name_template, bool strict_io, std::shared_ptr<PluginInfo> instrument, PresetRecord*, PresentationInfo::Flag, PresentationInfo::order_t);
	RouteList new_route_from_template (uint32_t how_many, PresentationInfo::order_t insert_at, std::string const& template_path, std::string const& name, PlaylistDisposition pd = NewPlaylist);
	RouteList new_route_from_template (uint32_t how_many, PresentationInfo::order_t insert_at, XMLNode&, std::string const& name, PlaylistDisposition pd = NewPlaylist);
	bool new_audio_routes_tracks_bulk (RouteList& routes, AudioTrackList& tracks, int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode, bool input_auto_connect, bool trigger_visibility);

	/* publishes the new routes (orders made room for at `order`), connects them as the
	 * configuration says and announces RouteAdded */
	void add_routes (RouteList&, bool input_auto_connect, bool output_auto_connect, PresentationInfo::order_t);
	/* takes routes out of the session with the sends that fed them; the master and
	 * monitor busses stay unless "allow-special-bus-removal" is on */
	void remove_route (std::shared_ptr<Route>);
	void remove_routes (std::shared_ptr<RouteList>);
	/* sorts the routes by what feeds what for the process thread (FeedbackDetected when
	 * they loop, SuccessfulGraphSort otherwise) */
	void resort_routes ();
	/* a name of the session's own busses ("Master", "Monitor", "Click", "LTC", "Auditioner") */
	bool route_name_internal (std::string const&) const;
	/* a free route name from `base` ("base n" from number `id` on, which it advances);
	 * false when none is free */
	bool find_route_name (std::string const& base, uint32_t& id, std::string& name, bool definitely_add_number);

	/* the master and monitor busses (null while there is none) */
	std::shared_ptr<Route> master_out () const { return _master_out; }
	std::shared_ptr<Route> monitor_out () const { return _monitor_out; }
	std::shared_ptr<GainControl> master_volume () const;
	void add_monitor_section ();
	/* every route gets its listen send to the monitor bus (when there is one) */
	void setup_monitor_sends ();
	void remove_monitor_section ();
	bool monitor_active () const;

	/* ---- the console's mix busses ("praxel busses", numbered 1 to 12) */
	static constexpr uint32_t max_praxel_busses = 12;
	/* mix bus n + 1 (n counts from 0); empty when the session has none such */
	std::shared_ptr<Route> get_praxel (uint32_t n) const;
	/* Makes mix busses 1 to `count` where they are missing (stereo, on the master
	 * bus) and gives every route its sends to them. Returns the new busses. */
	RouteList add_praxel_busses (uint32_t count = max_praxel_busses);
	/* Assigns every channel (track or plain bus) to bus `bus` (0 the master bus, 1 to
	 * 12 a mix bus) when `yn` is non-zero, or takes them all off it. */
	void set_all_chan_bussing (uint32_t bus, int yn);
	/* Switches the surround sends of every track (or, with `praxel_busses`, of every
	 * mix bus) on or off; a track whose send goes on leaves mix busses 1 to 8, so that
	 * it is not heard twice. */
	void set_all_srnd_bussing (bool praxel_busses, bool yn);

	/* ---- surround: the surround master (made and removed as "use-surround-master"
	 * says), which every other route sends to (see SurroundSend) */
	std::shared_ptr<Route> surround_master () const { return _surround_master; }
	void add_surround_master ();
	void remove_surround_master ();
	/* connects the surround master's outputs to the hardware (see session_mixer.cc) */
	void auto_connect_surround_master ();
	/* whether the surround master can be used here (our own panner and measurement
	 * always can), and whether an immersive export can be made (the renderer plug-in
	 * is installed) */
	bool zephal_barrier () const;
	bool zephal_export_barrier () const;
	ZELT::Signal<void ()> SurroundMasterAddedOrRemoved;
	/* the surround objects in use, as the surround master's strip publishes them */
	ZELT::Signal<void (int)> SurroundObjectCountChanged;

	/* ---- mixer scenes: twelve slots of stored mixer settings (see MixerScene) */
	static const size_t max_mixer_scenes = 12;
	/* the scene of slot n; made (empty) when missing and `create` is set */
	std::shared_ptr<MixerScene> nth_mixer_scene (size_t n, bool create = false);
	/* stores the current settings into slot n */
	bool store_nth_mixer_scene (size_t n);
	/* recalls slot n (for the given routes only); false when it holds nothing */
	bool apply_nth_mixer_scene (size_t n);
	bool apply_nth_mixer_scene (size_t n, RouteList const&);
	/* ---- I/O plug-ins: plug-ins with ports of their own that run before (pre) or
	 * after (post) the routes of every cycle (see IOPlug) */
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> io_plugs () const;
	/* false (and nothing kept) when the plug-in cannot have ports */
	bool load_io_plugin (std::shared_ptr<IOPlug>);
	bool unload_io_plugin (std::shared_ptr<IOPlug>);
	ZELT::Signal<void ()> IOPluginsChanged;

	/* ---- parallel processing: how many threads process the routes (1: the engine's
	 * process thread alone); set from "processor-usage", or here */
	uint32_t process_threads () const;
	void set_process_threads (uint32_t);

	/* the slot last stored or recalled (max_mixer_scenes when none) */
	size_t last_touched_mixer_scene_idx () const { return _last_touched_mixer_scene_idx; }

	/* ---- groups, VCAs, selection */
	/* Route groups, owned by the session (remove_route_group deletes the group);
	 * each change is announced and makes the session dirty. */
	RouteGroup* new_route_group (std::string const&);
	void add_route_group (RouteGroup*);
	void remove_route_group (RouteGroup* rg) { if (rg) remove_route_group (*rg); }
	void remove_route_group (RouteGroup&);
	void reorder_route_groups (std::list<RouteGroup*>);
	RouteGroup* route_group_by_name (std::string const&);
	std::list<RouteGroup*> const& route_groups () const { return _route_groups; }
	void foreach_route_group (std::function<void (RouteGroup*)> f)
	{
		for (auto rg : _route_groups) f (rg);
	}
	/* the VCAs, and the selection of stripables the editor and mixer share */
	VCAManager& vca_manager () { return *_vca_manager; }
	VCAManager* vca_manager_ptr () { return _vca_manager; }
	CoreSelection& selection () const { return *_selection; }

	/* ---- controls */
	/* Sets each control (and, as the disposition says, its group). */
	void set_controls (std::shared_ptr<AutomationControlList>, double val, ZELT::Controllable::GroupControlDisposition);
	void set_control (std::shared_ptr<AutomationControl>, double val, ZELT::Controllable::GroupControlDisposition);
	void add_controllable (std::shared_ptr<ZELT::Controllable>);
	void remove_controllable (ZELT::Controllable*);
	std::shared_ptr<ZELT::Controllable> recently_touched_controllable () const;
	std::shared_ptr<AutomationControl> solo_cut_control () const { return _solo_cut_control; }

	static std::shared_ptr<AutomationControlList> route_list_to_control_list (std::shared_ptr<RouteList>, std::shared_ptr<AutomationControl> (Stripable::*get_control) () const);
	static std::shared_ptr<AutomationControlList> stripable_list_to_control_list (StripableList&, std::shared_ptr<AutomationControl> (Stripable::*get_control) () const);
	template <typename T>
	static std::shared_ptr<AutomationControlList> stripable_list_to_control_list (StripableList& sl, std::shared_ptr<T> (Stripable::*get_control) () const)
	{
		std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
		for (auto const& s : sl) {
			std::shared_ptr<AutomationControl> ac = ((*s).*get_control) ();
			if (ac) cl->push_back (ac);
		}
		return cl;
	}

	/* ---- solo */
	bool soloing () const { return _non_soloed_outs_muted; }
	/* a route is listened to (solo as listen), or a hardware input (the engine's monitor port) */
	bool listening () const;
	bool solo_isolated () const { return _solo_isolated_cnt > 0; }
	/* every route's own solo (or mute) off */
	void cancel_all_solo ();
	void cancel_all_mute ();
	/* a momentary solo: `smr` records what to undo on release; `exclusive` takes every
	 * other solo away first */
	void prepare_momentary_solo (SoloMuteRelease* smr = 0, bool exclusive = false, std::shared_ptr<Route> route = std::shared_ptr<Route> ());
	void clear_all_solo_state (std::shared_ptr<RouteList>);
	bool solo_selection_active ();
	void solo_selection (StripableList&, bool);

	/* What the editor has selected on the timeline: a time range, and the extent of the
	 * selected objects. Set and cleared by the GUI; empty (start == end) when cleared. */
	void set_range_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	void clear_range_selection ();
	void set_object_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	void clear_object_selection ();
	std::pair<Temporal::timepos_t, Temporal::timepos_t> range_selection () const { return _range_selection; }
	std::pair<Temporal::timepos_t, Temporal::timepos_t> object_selection () const { return _object_selection; }
	bool have_range_selection () const { return _range_selection.first != _range_selection.second; }
	bool have_object_selection () const { return _object_selection.first != _object_selection.second; }
	void set_exclusive_input_active (std::shared_ptr<RouteList> rt, bool onoff, bool flip_others = false);

	/* ---- sends */
	/* aux sends to `dest` from the routes given (or from every track and bus, globally);
	 * routes that would loop, and the session's own busses, are left out */
	void add_internal_sends (std::shared_ptr<Route> dest, Placement p, std::shared_ptr<RouteList> senders);
	void add_internal_send (std::shared_ptr<Route>, Placement p, std::shared_ptr<Route>);
	void add_internal_send (std::shared_ptr<Route>, std::shared_ptr<Processor>, std::shared_ptr<Route>);
	void globally_add_internal_sends (std::shared_ptr<Route> dest, Placement p, bool);
	void globally_set_send_gains_to_zero (std::shared_ptr<Route> dest);
	void globally_set_send_gains_to_unity (std::shared_ptr<Route> dest);
	void globally_set_send_gains_from_track (std::shared_ptr<Route> dest);

	/* ---- bundles */
	/* the session's bundles of ports, shown in the routing grid */
	void add_bundle (std::shared_ptr<Bundle>, bool emit_signal = true);
	void remove_bundle (std::shared_ptr<Bundle>);
	std::shared_ptr<Bundle> bundle_by_name (std::string) const;
	std::shared_ptr<BundleList const> bundles () const;

	/* ---- cue launching (trigger_session.cc): the columns of the cue grid are the
	 * trigger-visible tracks in presentation order, the rows their slots */
	std::shared_ptr<RouteList> trigger_tracks () const;
	void trigger_cue_row (int32_t row);
	void trigger_stop_all (bool now);
	/* The slot of any track whose trigger has this id, or none. */
	std::shared_ptr<class Trigger> trigger_by_id (ZELT::ID const&) const;
	/* a box with a slot armed to record into / a box enabled for cue recording */
	std::shared_ptr<class TriggerBox> armed_triggerbox () const;
	std::shared_ptr<class TriggerBox> rec_enabled_triggerbox () const;

	/* ---- transport */
	/* Transport requests: any thread; each is queued for the process thread, which
	 * acts on it at the start of its next cycle (TransportStateChange, Located and
	 * PositionChanged tell what happened). A locate before 0 goes to 0. */
	void request_locate (samplepos_t sample, bool force = false, LocateTransportDisposition ltd = RollIfAppropriate, TransportRequestSource origin = TRS_UI);
	/* All notes off, all sound off and sustain off on the 16 channels of every MIDI
	 * track's output, in the next cycle. */
	void midi_panic ();
	/* With "midi-input-follows-selection": the physical MIDI inputs the user marked
	 * to follow the selection feed the first selected MIDI track, and no other
	 * MIDI track; without a MIDI track selected they stay where they are. GUI
	 * thread (selection changes, the option or the marks changed). */
	void follow_midi_selection ();
	/* each MIDI track without a program of its own sends "initial-program-change" */
	void send_initial_programs ();
	void request_roll (TransportRequestSource origin = TRS_UI);
	void request_stop (bool abort = false, bool clear_state = false, TransportRequestSource origin = TRS_UI);
	void request_transport_speed (double speed, TransportRequestSource origin = TRS_UI);
	/* The grid a stop waits for ("stop-on-grid"): every bar_mod-th bar, or
	 * beats in beat_div divisions; (0, 0) for none (a grid of time, not music). */
	void set_transport_grid (uint32_t bar_mod, uint32_t beat_div);
	/* refused for a speed other than 1 while the resampler is off (Port::can_varispeed) */
	void request_default_play_speed (double speed, TransportRequestSource origin = TRS_UI);
	void request_transport_speed_nonzero (double, TransportRequestSource origin = TRS_UI);
	/* A rolling transport goes back to the default play speed. */
	void reset_transport_speed (TransportRequestSource origin = TRS_UI);
	void request_play_loop (bool yn, bool leave_rolling = false);
	bool get_play_loop () const { return play_loop; }
	/* For the disk reader and writer: true when, while looping forwards, the cycle
	 * [start, end) passes the loop end. The samples from loop_end on belong at
	 * loop_start (the transport then moves on to loop_start + (end - loop_end)). */
	bool loop_wrap_in_cycle (samplepos_t start, samplepos_t end, samplepos_t& loop_start, samplepos_t& loop_end) const;
	void request_play_range (std::list<std::pair<samplepos_t, samplepos_t>>*, bool leave_rolling = false);
	void request_cancel_play_range ();
	void request_bounded_roll (samplepos_t start, samplepos_t end);
	/* Roll from `start`; when the transport next stops (not aborted) it goes
	 * back to `return_to`, whatever auto-return says. */
	void request_roll_at_and_return (samplepos_t start, samplepos_t return_to);
	bool get_play_range () const { return _play_range; }
	/* Records after a count-in: the transport rolls from a bar before the
	 * playhead with the click on, and recording starts at the playhead. */
	void request_count_in_record ();
	/* Records with a pre-roll: the transport rolls from `preroll` samples
	 * before `rec_in` (from 0 when that is nearer), playing as usual, and
	 * recording starts at `rec_in`, so the take holds nothing of the
	 * pre-roll. While rolling recording starts at once. */
	void request_preroll_record_trim (samplepos_t rec_in, samplecnt_t preroll);
	/* The pre-roll before `pos` in samples: "preroll-seconds", or when that is
	 * negative as many bars of the meter at `pos`; never more than `pos`
	 * when counted in bars. */
	samplecnt_t preroll_samples (samplepos_t pos) const;
	/* the session range's end (stopping), or its start (rolling when asked) */
	void goto_end ();
	void goto_start (bool and_roll = false);
	void use_rf_shuttle_speed ();
	void allow_auto_play (bool yn);
	void request_sync_source (SyncSource);
	/* Follow this master from the next cycle on (external sync on); null goes back
	 * to the session's own clock. */
	void request_sync_source (std::shared_ptr<TransportMaster>);
	bool synced_to_engine () const;
	bool transport_master_is_external () const { return config.get_external_sync (); }
	bool transport_locked () const;

	/* Arms recording (refused for a read-only session); while rolling without punch-in
	 * recording starts at once. `rt_context`: called in the process thread, so the
	 * announcement waits for the next GUI-thread look. step_back_from_record keeps the
	 * session armed but stops recording. */
	void maybe_enable_record (bool rt_context = false);
	void disable_record (bool rt_context, bool force = false);
	void step_back_from_record ();
	RecordState record_status () const { return (RecordState) _record_status.load (); }
	bool actively_recording () const { return record_status () == Recording; }
	bool record_enabling_legal () const;
	bool have_rec_enabled_track () const;
	bool have_rec_disabled_track () const;
	void set_all_tracks_record_enabled (bool);

	/* the playhead, as the process thread moved it in its last cycle; any thread */
	samplepos_t transport_sample () const { return _transport_sample; }
	samplepos_t record_location () const { return _last_record_location; }
	/* process thread: where recording began inside this cycle (a count-in
	 * ends mid-cycle), -1 when it did not; what the writers take of the
	 * cycle starts there */
	samplepos_t record_start_in_cycle () const { return _record_start_in_cycle; }
	/* What the listener hears now: the transport position less the output latency while rolling. */
	samplepos_t audible_sample (bool* latent_locate = 0) const;
	samplepos_t requested_return_sample () const { return _requested_return_sample; }
	void set_requested_return_sample (samplepos_t return_to);
	samplepos_t last_transport_start () const { return _last_roll_location; }
	/* What was heard when the roll began, until the butler has begun the
	 * roll's write passes (-1 otherwise): a control that writes before then
	 * begins its pass there. */
	samplepos_t roll_began_heard () const { return _roll_began_heard.load (std::memory_order_acquire); }

	double transport_speed (bool incl_preroll = false) const;
	double actual_speed () const;
	double default_play_speed () const { return _default_play_speed; }
	bool transport_stopped () const;
	bool transport_stopped_or_stopping () const;
	bool transport_state_rolling () const;
	bool transport_rolling () const;
	bool locate_pending () const;
	bool locate_initiated () const;
	bool declick_in_progress () const { return false; }
	bool transport_will_roll_forwards () const;

	/* the session range (0 when there is none) */
	samplepos_t current_start_sample () const;
	samplepos_t current_end_sample () const;
	Temporal::timepos_t current_start () const { return Temporal::timepos_t (current_start_sample ()); }
	Temporal::timepos_t current_end () const { return Temporal::timepos_t (current_end_sample ()); }
	/* makes the session range (or moves it); nothing when end is not after start.
	 * maybe_update_session_range only widens it, and not while loading. */
	void set_session_extents (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	void maybe_update_session_range (Temporal::timepos_t const&, Temporal::timepos_t const&);
	bool session_range_is_free () const { return _session_range_is_free; }
	void set_session_range_is_free (bool);
	bool loop_is_possible () const;
	/* a punch range to record in: one whose end lies after its start */
	bool punch_is_possible () const;

	/* the session's markers and ranges, owned by the session */
	Locations* locations () const { return _locations; }

	/* ---- time */
	/* the engine's rate now, and the one the session was made at */
	samplecnt_t sample_rate () const { return _current_sample_rate; }
	samplecnt_t nominal_sample_rate () const { return _base_sample_rate; }
	pframes_t get_block_size () const { return current_block_size; }
	samplecnt_t worst_output_latency () const { return _worst_output_latency; }
	samplecnt_t worst_input_latency () const { return _worst_input_latency; }
	samplecnt_t worst_route_latency () const { return _worst_route_latency; }
	samplecnt_t io_latency () const { return _worst_output_latency + _worst_input_latency; }
	/* how far behind what was heard a capture lands: the inputs' latency */
	samplecnt_t capture_offset () const { return _worst_input_latency; }

	/* Timecode of the session's format ("timecode-format"), with its offset when asked. */
	double timecode_frames_per_second () const;
	bool timecode_drop_frames () const;
	samplecnt_t timecode_duration () const;
	void timecode_duration (samplecnt_t, Timecode::Time&) const;
	void sample_to_timecode (samplepos_t sample, Timecode::Time& timecode, bool use_offset, bool use_subframes) const;
	void timecode_to_sample (Timecode::Time& timecode, samplepos_t& sample, bool use_offset, bool use_subframes) const;
	/* An offset written as timecode ("[-| ]HH:MM:SS:FF", as the
	 * "slave-timecode-offset" and "timecode-generator-offset" options hold
	 * it) in samples at the session's format and rate; negative with a
	 * leading "-", 0 for a text that is no timecode. */
	samplecnt_t timecode_offset_samples (std::string const& text) const;
	void timecode_time (Timecode::Time&);
	void timecode_time (samplepos_t when, Timecode::Time&);
	void timecode_time_subframes (samplepos_t when, Timecode::Time&);
	samplepos_t convert_to_samples (AnyTime const&);

	/* ---- click */
	/* the metronome's outputs and gain (none until the engine runs the session) */
	std::shared_ptr<IO> click_io () { return _click_io; }
	/* The virtual keyboard's MIDI output ("x-virtual-keyboard", shown as "Virtual Keyboard"):
	 * write to it from the GUI thread, the events leave in the next cycle. */
	std::shared_ptr<AsyncMIDIPort> vkbd_output_port () const { return _vkbd_out; }
	/* The MIDI output "Scene out", which sends the scene change of every
	 * location that playback passes (none while the engine has no ports) */
	SceneChanger* scene_changer () const { return _scene_changer.get (); }

	/* ---- the session's own sync ports and timecode output (session_sync.cc,
	 * transport/sync_ports.h): MTC, MIDI clock and MMC out, MMC in, LTC out;
	 * their connections are saved with the session. None before the engine
	 * runs the session. */
	std::shared_ptr<MidiPort> mtc_output_port () const;
	std::shared_ptr<MidiPort> midi_clock_output_port () const;
	std::shared_ptr<MidiPort> mmc_output_port () const;
	std::shared_ptr<MidiPort> mmc_input_port () const;
	std::shared_ptr<AudioPort> ltc_output_port () const;
	SyncPorts* sync_ports () const { return _sync_ports; }
	/* GUI thread: with "send-mmc" on, an MMC locate to `pos` (as timecode of
	 * the session's format) leaves the MMC output at the next cycle */
	void send_mmc_locate (samplepos_t pos);
	/* GUI thread: timecode output pauses (and goes on) once the process
	 * thread has taken the request, which timecode_transmission_suspended
	 * then reports */
	void request_suspend_timecode_transmission ();
	void request_resume_timecode_transmission ();
	bool timecode_transmission_suspended () const;
	std::shared_ptr<GainControl> click_gain () { return _click_gain; }
	void click_cycle (BufferSet&, samplepos_t start, samplepos_t end, pframes_t nframes);

	/* ---- undo: the history's steps as every history owner builds them, the
	 * observer told of each, and the session dirty once one is stored */
	void begin_reversible_command (std::string const& cmd_name) override;
	/* one of the `Operations` quarks: the step is named by its text, and
	 * `current_operations_contains` tells while it is open */
	void begin_reversible_command (GQuark);
	/* without an open step the command is dropped */
	void commit_reversible_command (ZELT::Command* cmd = 0) override;
	void abort_reversible_command () override;
	/* without an open step the command is dropped, quietly */
	void add_command (ZELT::Command* const cmd) override;
	/* whether a step of that operation is open (at any level of nesting) */
	bool current_operations_contains (GQuark) const;
	/* told of every step this session builds (null: nobody); see UndoStepObserver */
	void set_undo_step_observer (class UndoStepObserver* o) { _undo_step_observer = o; }
	class UndoStepObserver* undo_step_observer () const { return _undo_step_observer; }
	/* undo and redo `n` steps of the history; nothing past its ends */
	void undo (uint32_t n);
	void redo (uint32_t n);
	/* A take's changes to the playlists, handed over by each track's disk
	 * writer once its part is on disk (in the butler thread). They become one
	 * undo step "capture" per take, in the thread that owns the history (the
	 * one that made the session), once every track of the take is done and
	 * no other step is being built. */
	void add_capture_command (ZELT::Command*, uint64_t capture_cycle);
	/* Material brought in (a take, an import) from `a` to `b` makes the
	 * session range, or widens it, in the session's own thread (called from
	 * any thread). */
	void widen_session_range (Temporal::timepos_t const& a, Temporal::timepos_t const& b);
	/* a track's disk writer has finished its part of a take (with or without
	 * a change handed over) */
	void capture_part_done ();
	/* the history's thread: makes the undo steps of the finished takes */
	void commit_capture_commands ();
	size_t n_pending_capture_commands () const;
	ZELT::UndoHistory& history () { return _history; }
	uint32_t undo_depth () const { return _history.undo_depth (); }
	uint32_t redo_depth () const { return _history.redo_depth (); }
	std::string next_undo () const { return _history.next_undo (); }
	std::string next_redo () const { return _history.next_redo (); }
	bool collected_undo_commands () const { return _current_trans && !_current_trans->empty (); }
	/* memento commands: an object whose undo steps are memento commands
	 * registers under its id, so that `restore_history` rebuilds its saved steps;
	 * the entry goes when the object is destroyed (a null object removes it). */
	void register_with_memento_command_factory (ZELT::ID, ZELT::StatefulDestructible*);

	/* ---- tempo mapping: a change of the tempo map that must leave the
	 * material where it sounds. `start_domain_bounce` notes where everything
	 * of the info's `from` domain lies, in its `to` domain, under the map in
	 * use now; `finish_domain_bounce`, once the new map is in use, puts it
	 * back there in its own domain and adds the changes to the open undo
	 * operation (regions, what MIDI regions play of their sources and
	 * automation always; location markers when the info says to move
	 * markers, locked ones always). A MIDI region whose part of a shared
	 * source overlaps another region's is given a copy of the source first.
	 * A start replaces one never finished; a finish without a start does
	 * nothing. GUI thread. */
	void start_domain_bounce (Temporal::DomainBounceInfo&);
	void finish_domain_bounce (Temporal::DomainBounceInfo&);
	/* while a bounce runs, where it holds a location (in its `to` domain);
	 * false for a location it does not hold */
	bool domain_bounce_place (Location const*, Temporal::timepos_t& start, Temporal::timepos_t& end) const;

	/* ---- engine */
	AudioEngine& engine () { return _engine; }
	AudioEngine const& engine () const { return _engine; }
	/* the engine tells the session it started, halted or recovered from an x-run */
	void engine_running ();
	void engine_halted ();
	void xrun_recovery ();
	/* a connection was made or (connected false) broken somewhere */
	void port_connections_changed (bool connected = true);
	void set_block_size (pframes_t);
	void update_latency (bool playback);
	/* recomputes every route's latency and the delays that line them up (LatencyUpdated) */
	void update_latency_compensation (bool force = false);
	void reset_xrun_count ();
	uint32_t get_xrun_count () const { return _xrun_count; }
	/* The take being recorded, or the last one: how long it is (0 before the
	 * first) and the x-runs while it was recorded. Any thread. */
	samplecnt_t capture_duration () const { return _capture_length.load (std::memory_order_relaxed); }
	uint32_t capture_xruns () const { return _capture_xruns.load (std::memory_order_relaxed); }
	/* dropouts (xruns) while the last real-time export ran; 0 after a freewheeling one */
	uint32_t export_xruns () const { return _export_xruns; }
	/* the GUI: true once after a dropout stopped this session's recording
	 * ("stop recording on xrun"), for the user to be told why */
	bool take_xrun_stop_notice () { return _xrun_stopped_recording.exchange (false); }
	/* the export handler: a real-time export's capture begins (the count starts
	 * from 0 and counts) or ends (the count stays as it is) */
	void count_export_xruns (bool yn);
	void auto_connect_route (std::shared_ptr<Route>, bool connect_inputs, bool connect_outputs, ChanCount const& input_start = ChanCount (), ChanCount const& output_start = ChanCount ());

	/* Process thread.
	 * Runs one cycle: the queued events, the transport, every route in process order,
	 * the session's own ports. Real-time safe; the buffers below are for the process
	 * threads, valid during the cycle. */
	void process (pframes_t nframes);
	BufferSet& get_scratch_buffers (ChanCount count = ChanCount ());
	BufferSet& get_mix_buffers (ChanCount count = ChanCount ());
	BufferSet& get_noinplace_buffers (ChanCount count = ChanCount ());
	BufferSet& get_route_buffers (ChanCount count = ChanCount (), bool silence = true);
	gain_t* gain_automation_buffer () const { return _gain_automation_buffer; }
	ChanCount max_channels () const;

	/* ---- signals */
	/* Signals of the session, emitted in the thread that made the change: the GUI
	 * thread for its own calls; the process thread's changes (transport, record) are
	 * announced afterwards by the butler thread. */
	ZELT::Signal<void ()> DirtyChanged;
	ZELT::Signal<void (std::string)> StateSaved;
	ZELT::Signal<void ()> StateReady;
	ZELT::Signal<void ()> SessionSaveUnderway;
	ZELT::Signal<void ()> TransportStateChange;
	ZELT::Signal<void (samplepos_t)> PositionChanged;
	ZELT::Signal<void ()> Located;
	ZELT::Signal<void ()> TransportLooped;
	ZELT::Signal<void (samplepos_t)> Xrun;
	ZELT::Signal<void ()> RecordStateChanged;
	ZELT::Signal<void ()> RecordArmStateChanged;
	ZELT::Signal<void (bool)> SoloActive;
	ZELT::Signal<void ()> SoloChanged;
	ZELT::Signal<void ()> IsolatedChanged;
	ZELT::Signal<void ()> MonitorChanged;
	ZELT::Signal<void ()> MonitorBusAddedOrRemoved;
	ZELT::Signal<void (RouteList&)> RouteAdded;
	ZELT::Signal<void (RouteGroup*)> RouteGroupAdded;
	ZELT::Signal<void ()> RouteGroupRemoved;
	ZELT::Signal<void ()> RouteGroupsReordered;
	ZELT::Signal<void (RouteGroup*)> RouteGroupPropertyChanged;
	/* a marker or range was added, removed or changed */
	ZELT::Signal<void ()> LocationsModified;
	/* a connection of the session's ports changed */
	ZELT::Signal<void ()> RoutesReconnected;
	/* a route's processors changed (the route's own change record) */
	ZELT::Signal<void (RouteProcessorChange)> RouteProcessorsChanged;
	ZELT::Signal<void (RouteGroup*, std::weak_ptr<Route>)> RouteAddedToRouteGroup;
	ZELT::Signal<void (RouteGroup*, std::weak_ptr<Route>)> RouteRemovedFromRouteGroup;
	ZELT::Signal<void ()> BundleAddedOrRemoved;
	ZELT::Signal<void (samplepos_t)> StartTimeChanged;
	ZELT::Signal<void (samplepos_t)> EndTimeChanged;
	ZELT::Signal<void (Location*)> auto_loop_location_changed;
	ZELT::Signal<void (Location*)> auto_punch_location_changed;
	ZELT::Signal<void ()> locations_modified;
	ZELT::Signal<void (bool)> StepEditStatusChange;
	ZELT::Signal<void ()> SuccessfulGraphSort;
	ZELT::Signal<void ()> FeedbackDetected;
	ZELT::Signal<void ()> LatencyUpdated;
	ZELT::Signal<void (std::string)> SaveSessionRequested;
	/* the periodic backup of the state could not be written, and why (in the
	 * thread that wrote it) */
	ZELT::Signal<void (std::string)> AutosaveFailed;
	ZELT::Signal<void ()> SessionLoaded;
	ZELT::Signal<void (std::string, std::string, bool, samplepos_t)> Exported;
	ZELT::Signal<void ()> route_groups_changed;
	ZELT::Signal<void ()> ClickSoundChanged;

	/* class-wide questions and announcements
	 * Questions a load asks the program (answered through the handler's return value)
	 * and announcements to every session. */
	static ZELT::Signal<int ()> AskAboutPendingState;
	static ZELT::Signal<int (samplecnt_t, samplecnt_t)> AskAboutSampleRateMismatch;
	static ZELT::Signal<void (samplecnt_t, samplecnt_t)> NotifyAboutSampleRateMismatch;
	static ZELT::Signal<void (std::string, std::string)> VersionMismatch;
	static ZELT::Signal<int (Session*, std::string, DataType)> MissingFile;
	static ZELT::Signal<int (std::shared_ptr<Playlist>)> AskAboutPlaylistDeletion;
	static ZELT::Signal<void (std::string)> Dialog;
	static ZELT::Signal<void ()> Quit;
	static ZELT::Signal<void ()> RouteTemplatesChanged;
	static ZELT::Signal<void ()> FinishedLoadingSession;
	static ZELT::Signal<void (samplepos_t)> StartTimeChangedStatic;
	static ZELT::Signal<void ()> SendFeedback;

	/* While alive, processor changes of routes do not resort the graph until the end. */
	class ProcessorChangeBlocker
	{
	public:
		ProcessorChangeBlocker (Session* s, bool rc = true);
		~ProcessorChangeBlocker ();

	private:
		Session* _session;
		bool _reconfigure_on_delete;
	};

	/* Whether a session manager (a client of the program) looks after this session:
	 * the program then saves through the manager's requests. */
	void set_session_manager (bool yn) { _session_manager = yn; }
	bool session_manager () const { return _session_manager; }

	/* Plug-in handling on load (set before constructing a session). */
	static void set_disable_all_loaded_plugins (bool yn) { _disable_all_loaded_plugins = yn; }
	static bool get_disable_all_loaded_plugins () { return _disable_all_loaded_plugins; }
	static void set_bypass_all_loaded_plugins (bool yn) { _bypass_all_loaded_plugins = yn; }
	static bool get_bypass_all_loaded_plugins () { return _bypass_all_loaded_plugins; }
	static bool _disable_all_loaded_plugins;
	static bool _bypass_all_loaded_plugins;
	static unsigned int next_name_id ();

	/* ---- plug-in hosting */
	/* The folder for the files of one plug-in insert's state (inside the session's
	 * plug-ins folder; made when first used). */
	std::string plugins_state_dir (ZELT::ID const& insert) const;
	/* Any thread, the process thread included: a plug-in changed its latency; the
	 * butler recomputes the compensation. */
	void request_latency_update () { _latency_update_pending.store (true, std::memory_order_release); }

	/* What could not be loaded.
	 * a plug-in of the loaded state that could not be made, on a route, and why */
	void note_unknown_processor (std::string const& type, std::string const& route_name, std::string const& why = std::string ());
	std::list<std::string> unknown_processors () const;
	bool had_destructive_tracks () const { return _had_destructive_tracks; }

	/* ---- media layer: sources, playlists, disk i/o, import and export
	 * (defined in session_media.cc, owned by the media layer) */
	SessionMedia& media () const;
	std::shared_ptr<SessionPlaylists> playlists () const;
	typedef std::map<ZELT::ID, std::shared_ptr<Source>> SourceMap;
	SourceMap get_sources () const;
	void add_source (std::shared_ptr<Source>);
	void remove_source (std::weak_ptr<Source>, bool drop_references = true);
	/* a source left the session (emitted by remove_source, before its
	 * references are dropped) */
	ZELT::Signal<void (std::weak_ptr<Source>)> SourceRemoved;
	/* null when the session has no such source */
	std::shared_ptr<Source> source_by_id (ZELT::ID const&) const;
	std::shared_ptr<AudioFileSource> audio_source_by_path_and_channel (std::string const&, uint16_t) const;
	uint32_t count_sources_by_origin (std::string const&);
	std::list<std::string> missing_filesources (DataType) const;
	/* the media's part of the session state ("Media") and its loading */
	XMLNode& media_state (bool save_template) const;
	int load_media_state (XMLNode const& session_node, int version);
	/* a new track gets its disk reader and writer and its first playlist */
	void setup_track_media (Track&);
	/* a loaded track takes the playlist its state names */
	void set_track_media_state (Track&, XMLNode const&);
	void import_files (ImportStatus&);
	ExportHandler& get_export_handler ();
	std::shared_ptr<ExportStatus> get_export_status ();
	/* process thread: the media layer's share of a cycle (export capture), after the routes */
	void media_process_cycle (pframes_t nframes, samplepos_t start, bool rolling);
	/* Recording room left on the session's disk for one stream, in samples
	 * at the session rate; empty when it cannot be told. */
	std::optional<samplecnt_t> available_capture_duration () const;
	/* Clean-up (velmor/cleanup_report.h): moves the session's media files
	 * that nothing uses (no playlist, no other snapshot) to the dead-files
	 * folder, deletes what lies there, rebuilds the peak files. 0 = done. */
	int cleanup_sources (struct CleanupReport&);
	int cleanup_trash_sources (struct CleanupReport&);
	/* Whether `path`, every link in it followed, lies inside the session's
	 * folder: the only files the engine ever removes or moves away. */
	bool holds_file (std::string const& path) const;
	/* Removes `path` when the session holds it (a file gone already counts
	 * as removed); a file elsewhere is left where it is, with a warning. */
	bool remove_own_file (std::string const& path) const;
	bool can_cleanup_peakfiles () const;
	int cleanup_peakfiles ();
	/* Auditioning one region on its own (velmor/auditioner.h) */
	std::shared_ptr<class Auditioner> the_auditioner () const;
	void audition_region (std::shared_ptr<class Region>);
	void cancel_audition ();
	bool is_auditioning () const;
	/* an audition began (true) or ended (false) */
	ZELT::Signal<void (bool)> AuditionActive;
	/* The sources the last recording pass wrote (every track that took part). */
	std::list<std::shared_ptr<Source>> last_capture_sources () const;
	bool have_last_capture_sources () const;
	/* Destroys the last capture: its regions leave every playlist and its files are deleted (no undo). */
	void remove_last_capture ();
	/* Cue markers added while recording, at timeline positions. Each capture
	 * that ends puts the ones inside its takes onto its new sources; the set
	 * is emptied once recording has stopped and every capture is finished
	 * (what lay outside all takes is dropped then). Any thread. */
	void add_pending_cue_marker (CueMarker const&);
	CueMarkers pending_cue_markers () const;
	/* butler threads: a capture was finished, or the transport stopped;
	 * empties the set when no capture is running or left to finish */
	void maybe_drop_pending_cue_markers ();
	/* The tracks whose playlist has a region at `pos`. */
	std::shared_ptr<RouteList> get_routes_with_regions_at (Temporal::timepos_t const& pos) const;
	/* True when a track plays the playlist. */
	bool playlist_is_active (std::shared_ptr<Playlist>) const;
	/* New empty MIDI files of the session: named after `name`, or after the track. */
	std::shared_ptr<class MidiSource> create_midi_source_for_session (std::string const& name);
	std::shared_ptr<class MidiSource> create_midi_source_by_stealing_name (std::shared_ptr<Track>);
	/* Section operations over every track and the markers (one undoable
	 * step): copy or cut [start, end) and insert it at `to`, open a gap of
	 * its length at `to`, or delete it closing the gap. */
	void cut_copy_section (Temporal::timepos_t const& start, Temporal::timepos_t const& end, Temporal::timepos_t const& to, SectionOperation op);
	/* Copies every media file the session uses from outside its folder
	 * into it and uses the copies; `progress (n, count, name)` before each
	 * file. 0 when every file was copied. */
	int bring_all_sources_into_session (std::function<void (uint32_t, uint32_t, std::string)> progress);
	/* Forgets the regions no playlist uses (whole-file regions of sources
	 * still in use stay). */
	void cleanup_regions ();
	/* Splits a MIDI region into one region per MIDI channel it uses (each on
	 * a new MIDI file), in its playlist, in place of it. */
	void deinterlace_midi_region (std::shared_ptr<class MidiRegion>);

	/* Cycles run since the session was made (process thread counts). */
	uint64_t cycle_count () const { return _cycle_count; }

	/* The graph: whether a feeds b, directly or through other routes (from the last sort). */
	bool route_feeds (Route const* a, Route const* b) const;
	bool route_direct_feeds (Route const* a, Route const* b) const;
	/* route order: the routes as the process thread runs them (from the last sort) */
	std::shared_ptr<RouteList const> get_routes_in_process_order () const;

	/* automation notifications: announce on the calling thread, never the
	 * process thread, the control values that automation playback changed since
	 * the last call, one `Changed` per control. The butler calls it. */
	void deliver_automation_changes ();

	/* loop and punch ranges: cached whenever the locations change, so the
	 * process thread and the disk writer read them without locks or location
	 * pointers. False when the session has no such range (the figures are then
	 * left as they were). */
	bool loop_range (samplepos_t& start, samplepos_t& end) const;
	bool punch_range (samplepos_t& in, samplepos_t& out) const;
	/* Re-reads the loop and punch locations (not on the process thread): a removed
	 * punch range stops punching, a removed loop range stops looping. */
	void update_loop_punch_ranges ();

	/* Engine load this cycle: the share of the period used (0..100). */
	float dsp_load () const;

	/* any thread: hands the event to the process thread (which takes it next cycle) */
	void queue_event (SessionEvent*);
	void request_input_change_handling () {}
	void send_immediate_mmc (int) {}

	static int vst_current_loading_id () { return 0; }

	/* monitoring helpers used by routes */
	MonitorChoice session_monitoring () const { return config.get_session_monitoring (); }
	bool auto_input () const { return config.get_auto_input (); }

	/* for routes: notify when solo or graph changes */
	void route_solo_changed (bool self_solo_change, ZELT::Controllable::GroupControlDisposition, std::weak_ptr<Route>);
	void route_solo_isolated_changed (std::weak_ptr<Route>);
	void route_mute_changed ();
	void route_processors_changed (RouteProcessorChange const&);
	void update_route_solo_state (std::shared_ptr<RouteList> r = std::shared_ptr<RouteList> ());
	void route_removed_from_route_group (RouteGroup*, std::weak_ptr<Route>);
	void route_added_to_route_group (RouteGroup*, std::weak_ptr<Route>);

	/* a free path in the session's sound folder for a new file named after `name`
	 * (with the channel when there are several) */
	std::string new_audio_source_path (std::string const&, uint32_t nchans, uint32_t chan, bool take_required);

	/* for tests: run `f` in the process thread at the start of the next cycle and wait */
	bool run_in_process_thread (std::function<void ()> f, int timeout_ms = 2000);

	/* ---- session scripts: run every cycle, saved with the session (SessionScripts) */
	/* throws luabinder::LuaException for a script that does not compile,
	 * std::runtime_error for a name that is empty or taken */
	void register_lua_function (std::string const& name, std::string const& script, LuaScriptParamList const& args);
	bool unregister_lua_function (std::string const& name);
	std::vector<std::string> registered_lua_functions () const;
	SessionScripts& lua_scripts () const { return *_lua_scripts; }

	/* The scripts the session's state brought that wait for the user (see
	 * ScriptHold): its session scripts, then its Lua DSP plug-ins by track. */
	std::vector<HeldScript> held_scripts () const;
	/* starts them all (session scripts with files and programs when so said);
	 * the plug-ins are made in their places and run */
	void run_held_scripts (bool with_files_and_programs = false);

protected:
	friend class AudioEngine;
	friend class Route;

	/* the session's key changed: saved with the session */
	void key_changed () override { set_dirty (); }

private:
	void init_session_folder (bool new_session, BusProfile const*, std::string const& mix_template);
	int ensure_subdirs ();
	int create (std::string const& mix_template, BusProfile const*);
	int load_state (std::string const& snapshot_name);
	int post_engine_init ();
	void setup_click ();
	void setup_bundles ();
	void hookup_io ();
	/* connections between the sound card's own ports, saved and restored for
	 * the backends that forget them */
	XMLNode* hardware_connections_state () const;
	void restore_hardware_connections ();
	std::vector<std::pair<std::string, std::string>> _hardware_connections;
	void add_master_bus (ChanCount const&);
	std::string state_file_path (std::string const& snapshot) const;
	int set_state_internal (XMLNode const&, int version);
	int load_routes (XMLNode const&, int version);
	std::shared_ptr<Route> XMLRouteFactory (XMLNode const&, int version);
	int load_route_groups (XMLNode const&, int version);
	int load_bundles (XMLNode const&);
	XMLNode& state (bool save_template, bool for_archive = false) const;
	void setup_route_connections (std::shared_ptr<Route>);
	void update_route_record_state ();
	void set_dirty_internal ();

	/* process thread */
	void process_event (SessionEvent*);
	void process_events ();
	void do_locate (samplepos_t target, bool with_roll, bool with_flush, bool for_loop_end, bool force);
	void start_transport (bool after_loop = false);
	void stop_transport (bool abort = false, bool clear_state = false);
	void set_transport_speed (double speed, bool abort = false, bool clear_state = false);
	void set_play_loop (bool yn, bool change_transport_state);
	void unset_play_loop (bool change_transport_state = false);
	void set_play_range (std::list<std::pair<samplepos_t, samplepos_t>>&, bool leave_rolling);
	void unset_play_range ();
	bool maybe_stop (samplepos_t limit);
	void non_realtime_stop (bool abort);
	void non_realtime_locate ();
	void post_transport ();
	void butler_work ();
	void butler_thread ();

	void resort_routes_using (std::shared_ptr<RouteList>);
	void publish_route_order (std::shared_ptr<RouteList>);
	std::shared_ptr<RouteList> topological_sort (std::shared_ptr<RouteList>, bool& feedback);

	void realtime_stop (bool abort, bool clear_state);
	/* Process thread, each cycle while external sync is on: moves the transport
	 * after the current transport master (session_sync.cc). */
	void follow_transport_master (pframes_t nframes, samplepos_t now);
	bool _chase_rolling = false; ///< the transport rolls because the master does
	void realtime_locate (bool for_loop_end);
	void ensure_buffers (ChanCount howmany = ChanCount ());
	void ensure_buffers (ChanCount howmany, pframes_t block);
	void set_sample_rate (samplecnt_t);

	AudioEngine& _engine;
	std::string _path;
	std::string _name;
	std::string _current_snapshot_name;
	bool _unnamed;
	bool _writable;
	mutable std::mutex _capture_commands_lock;
	std::vector<std::pair<uint64_t, ZELT::Command*>> _capture_commands;
	std::atomic<bool> _capture_commit_queued { false };
	/* how far finished takes widen the session range, until the owner's loop applies it */
	bool _range_widening_pending = false;
	Temporal::timepos_t _range_widening_start;
	Temporal::timepos_t _range_widening_end;
	void apply_pending_range_widening ();
	bool captures_unfinished () const;
	void finish_takes_before_saving ();
	mutable std::mutex _save_error_lock;
	std::string _save_error;
	/* notes why a save failed; `status` */
	int save_failed (std::string const& why, int status);
	bool _is_new;
	/* a new session's first state file is left to the caller */
	bool _first_save_by_caller = false;
	bool _had_destructive_tracks;
	std::unique_ptr<SessionDirectory> _session_dir;
	std::shared_ptr<Speakers> _speakers;
	ZELT::ScopedConnection _speakers_changed;
	std::atomic<int> _state_of_the_state;
	/* holders of a StateProtector, and the saves they held back (snapshot
	 * name, pending, switch to it), in the order asked for */
	std::atomic<int> _suspend_save {0};
	struct DeferredSave {
		std::string snapshot_name;
		bool pending;
		bool switch_to_snapshot;
	};
	std::vector<DeferredSave> _deferred_saves;
	mutable std::mutex _deferred_save_lock;
	void run_deferred_saves ();
	bool _session_manager = false;
	std::unique_ptr<XMLTree> _state_tree;
	std::vector<std::string> _load_problems;
	std::string _load_place;
	/* the routes of the state being loaded, each with its node, in the order of the file */
	struct LoadedRoute {
		XMLNode const* node;
		std::shared_ptr<Route> route;
		bool duplicate;       /* its id was another route's: it has a new one */
		std::string saved_id; /* the id in the file */
	};
	std::vector<LoadedRoute> _routes_as_loaded;
	void repair_missing_master (XMLNode const& routes);
	/* the running takes, for the pending state ("PendingCapture"), or none */
	XMLNode* pending_captures_state () const;
	/* what of unfinished takes the pending state that was loaded held */
	std::unique_ptr<XMLNode> _pending_captures;
	/* the state loaded was the pending one: it holds changes not saved */
	bool _state_was_pending = false;
	std::vector<std::string> _recovered_captures;
	void recover_pending_captures ();
	std::atomic<bool> _capture_state_due { false };
	/* butler: writes the pending state when a take asked for it, at most
	 * once a second */
	void maybe_write_capture_state (std::chrono::steady_clock::time_point& last);
	std::string _damaged_state_copy;
	void keep_damaged_state (std::string const& path);
	std::unique_ptr<XMLNode> _instant_xml;
	int _loading_version;

	samplecnt_t _base_sample_rate;
	samplecnt_t _current_sample_rate;
	/* read by the process threads; set once the buffers are as large */
	std::atomic<pframes_t> current_block_size;

	/* routes: replaced, never edited in place (the process thread reads them) */
	mutable std::mutex _route_lock;
	std::shared_ptr<RouteList> _routes;
	std::shared_ptr<Route> _master_out;
	std::shared_ptr<Route> _monitor_out;
	std::list<RouteGroup*> _route_groups;
	VCAManager* _vca_manager;
	CoreSelection* _selection;
	Locations* _locations;
	std::shared_ptr<BundleList> _bundles;
	std::set<std::shared_ptr<ZELT::Controllable>> _controllables;
	mutable std::mutex _controllables_lock;
	std::weak_ptr<ZELT::Controllable> _recently_touched_controllable;
	std::shared_ptr<AutomationControl> _solo_cut_control;

	/* solo */
	std::atomic<bool> _non_soloed_outs_muted;
	/* solo of the editor's selection: what it soloed, and the solos it found */
	bool _solo_selection_active = false;
	std::vector<std::weak_ptr<AutomationControl>> _solo_selection_soloed;
	std::vector<std::weak_ptr<AutomationControl>> _solo_selection_restore;
	std::atomic<int32_t> _listen_cnt;
	std::atomic<int32_t> _solo_isolated_cnt;
	bool _solo_update_pending;
	std::recursive_mutex _solo_lock;

	/* transport (process thread writes, others read) */
	enum MotionState {
		Stopped,
		Rolling,
		DeclickToStop,
		DeclickToLocate,
		WaitingForLocate
	};
	std::atomic<int> _motion_state;
	std::atomic<samplepos_t> _transport_sample;
	std::atomic<double> _transport_speed;
	std::atomic<double> _default_play_speed;
	std::atomic<double> _requested_speed;
	/* the roll ran (for a while) at another speed than the default play
	 * speed: a rewind, a fast-forward or a shuttle */
	std::atomic<bool> _winding { false };
	/* the editor's grid, for a stop on it: every bar_mod-th bar, or beats in
	 * beat_div divisions (both 0: no musical grid) */
	std::atomic<uint32_t> _grid_bar_mod { 0 };
	std::atomic<uint32_t> _grid_beat_div { 0 };
	std::atomic<samplepos_t> _grid_stop { -1 };
	Temporal::TempoMapPoints _grid_points; /* reserved: the process thread looks up the grid */
	bool defer_stop_to_grid ();
	/* a timecode format the chased master runs at (-1: none to take) */
	std::atomic<int> _pending_timecode_format { -1 };
	std::atomic<samplepos_t> _requested_return_sample;
	std::atomic<samplepos_t> _return_after_roll;
	std::atomic<samplepos_t> _last_roll_location;
	std::atomic<samplepos_t> _roll_began_heard { -1 };
	std::atomic<samplepos_t> _last_record_location;
	samplepos_t _record_start_in_cycle = -1;
	std::atomic<samplecnt_t> _capture_length { 0 };
	std::atomic<uint32_t> _capture_xruns { 0 };
	/* set where a dropout stops the recording, taken by the GUI */
	std::atomic<bool> _xrun_stopped_recording { false };
	/* process thread or GUI: recording begins a new take */
	void capture_take_begins ();
	std::atomic<bool> _locate_pending;
	std::atomic<bool> play_loop;
	std::atomic<bool> _play_range;
	std::atomic<samplepos_t> _loop_start;
	std::atomic<samplepos_t> _loop_end;
	std::atomic<samplepos_t> _range_stop;
	std::list<std::pair<samplepos_t, samplepos_t>> current_audio_range;
	std::atomic<int> _record_status;
	mutable std::mutex _pending_cue_lock;
	CueMarkers _pending_cue_markers; /* under _pending_cue_lock */
	std::atomic<bool> _auto_play_legal;
	bool _session_range_is_free;
	std::pair<Temporal::timepos_t, Temporal::timepos_t> _range_selection;
	std::pair<Temporal::timepos_t, Temporal::timepos_t> _object_selection;
	std::atomic<int> _pending_transport_work;
	std::atomic<bool> _pending_locate_signal;
	std::atomic<bool> _pending_looped_signal;
	std::atomic<bool> _pending_state_signal;
	std::atomic<bool> _punch_in_active;
	/* loop and punch ranges: the session's one copy of them; the count is odd
	 * while an update writes them */
	std::atomic<uint32_t> _range_cache_seq { 0 };
	std::mutex _range_cache_lock;
	std::atomic<samplepos_t> _cached_loop_start { -1 }, _cached_loop_end { -1 };
	std::atomic<samplepos_t> _cached_punch_in { -1 }, _cached_punch_out { -1 };
	std::atomic<uint32_t> _xrun_count;
	std::atomic<uint32_t> _export_xruns { 0 };
	std::atomic<bool> _counting_export_xruns { false };

	/* events from other threads to the process thread */
	std::mutex _event_queue_lock;
	std::vector<SessionEvent*> _pending_events;
	std::vector<SessionEvent*> _rt_events;

	/* process thread hand-offs to the butler: events done with, which are freed
	 * there, and the positions of xruns that want a marker, added there */
	std::atomic<SessionEvent*> _done_events { nullptr };
	static const uint32_t xrun_marker_queue_size = 64;
	samplepos_t _xrun_marker_queue[xrun_marker_queue_size];
	std::atomic<uint32_t> _xrun_marker_write { 0 };
	std::atomic<uint32_t> _xrun_marker_read { 0 };
	void free_done_events ();
	void add_queued_xrun_markers ();

	/* the process view: the routes in process order as the process thread walks
	 * them, without reference counting; rebuilt whenever the order changes. A replaced
	 * view, and with it the last reference to a removed route, is released by the butler
	 * once no cycle can see it. */
	struct ProcessView;
	struct ProcessViews {
		std::atomic<ProcessView const*> current { nullptr };
		std::mutex lock;
		RetiredVersions<ProcessView> retired; /* under lock */
		bool hooked = false;
		ProcessViews ();
		~ProcessViews ();
	};
	ProcessViews _process_views;
	ZELT::ScopedConnectionList _process_view_connections;
	/* the pool of process threads that runs the routes along their graph (made with
	 * the first process view; its size follows "processor-usage") */
	std::unique_ptr<Graph> _graph;
	/* process thread: every route rested in the last cycle the graph ran */
	bool _all_routes_rested = false;
	ZELT::ScopedConnection _processor_usage_connection;
	void setup_graph ();
	void rebuild_process_view ();
	void release_process_views (bool all);

	/* latency: the figures are read by the process thread as they are updated */
	std::atomic<samplecnt_t> _worst_output_latency;
	std::atomic<samplecnt_t> _worst_input_latency;
	std::atomic<samplecnt_t> _worst_route_latency;
	/* one update at a time: the backend's latency notice comes on its own thread,
	 * beside the butler's and the GUI's (recursive: a route whose latency changes
	 * during an update asks for another) */
	std::recursive_mutex _latency_update_lock;

	/* buffers of the process thread */
	BufferSet _scratch_buffers;
	BufferSet _mix_buffers;
	BufferSet _noinplace_buffers;
	BufferSet _route_buffers;
	/* set while the buffers above (and the other process threads') grow: no cycle
	 * runs the session meanwhile */
	std::atomic<bool> _growing_buffers { false };
	/* The buffers are sized by more than one thread at a time: the engine's
	 * start and the backend's notice of its period (from the backend's own
	 * thread, late on a loaded machine) both do. Two growing one set free each
	 * other's buffers, and the first to end would let the cycles run on while
	 * the other still moves them. */
	std::recursive_mutex _grow_lock;
	gain_t* _gain_automation_buffer;

	/* click */
	std::shared_ptr<IO> _click_io;
	std::shared_ptr<AsyncMIDIPort> _vkbd_out;
	void setup_vkbd ();
	std::unique_ptr<SceneChanger> _scene_changer;
	SyncPorts* _sync_ports = nullptr;
	XMLNode* _pending_sync_ports_state = nullptr;
	void setup_sync_ports ();
	void drop_sync_ports ();
	std::shared_ptr<GainControl> _click_gain;
	std::vector<Sample> _click_data;
	std::vector<Sample> _click_emphasis_data;
	struct Click {
		samplepos_t start;
		samplecnt_t offset;
		bool emphasis;
	};
	std::vector<Click> _clicks;
	Temporal::TempoMapPoints _click_points; /* the beats of one cycle, kept to spare the process thread an allocation */
	samplepos_t _clicks_cleared_at;

	/* butler: non-real-time work that the process thread asks for */
	std::thread _butler;
	std::atomic<bool> _butler_run;
	/* the summonses, counted: one posted while the butler is in a round makes it run
	 * another at once (a post never blocks, so the process thread may post) */
	struct ButlerSummons {
		ButlerSummons () { sem_init (&sem, 0, 0); }
		~ButlerSummons () { sem_destroy (&sem); }
		sem_t sem;
	};
	ButlerSummons _butler_summons;
	/* any thread, the process thread too: the butler runs a round soon */
	void summon_butler ();

	mutable std::mutex _io_plugs_lock;
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> _io_plugs; /* under _io_plugs_lock */
	/* the I/O plug-ins as saved, of a session opened in safe mode (none is created): saved back so */
	std::vector<XMLNode> _io_plugs_kept;
	XMLNode& io_plugs_state () const;
	void set_io_plugs_state (XMLNode const&, int version);
	std::shared_ptr<Route> _surround_master;
	ZELT::ScopedConnection _surround_config_connection;
	void setup_surround ();
	std::vector<std::shared_ptr<MixerScene>> _mixer_scenes;
	size_t _last_touched_mixer_scene_idx = max_mixer_scenes;
	XMLNode& mixer_scenes_state () const;
	void set_mixer_scenes_state (XMLNode const&, int version);
	std::list<std::string> _unknown_processors;
	std::atomic<bool> _latency_update_pending { false };
	int _processor_change_blocked;
	bool _processor_change_pending;
	bool _route_deletion_in_progress;

	struct DomainBounce;
	std::shared_ptr<DomainBounce> _domain_bounce;
	/* memento commands */
	std::shared_ptr<class MementoCommandFactory> _memento_command_factory;
	void keep_history_regions (XMLNode& history) const;
	class UndoStepObserver* _undo_step_observer = nullptr;
	std::atomic<uint64_t> _cycle_count;
	/* the last cycle freewheeled: the transport masters sat it out */
	bool _masters_sat_out = false;
	/* the transport's state as the last cycle's routes saw it (process thread) */
	mutable std::mutex _graph_lock;
	std::map<Route const*, std::set<Route const*>> _direct_graph;
	std::map<Route const*, std::set<Route const*>> _reach_graph;
	/* route graph by position in the process order: built by the sort, read by the
	 * latency update; its order is the one process order (get_routes_in_process_order) */
	struct ProcessGraph {
		std::shared_ptr<RouteList const> order;
		std::vector<std::vector<size_t>> fed_by;   /* positions of the routes that feed each one */
		std::vector<std::vector<size_t>> feeds_to; /* positions of the routes each one feeds */
	};
	std::shared_ptr<ProcessGraph const> _process_graph; /* under _graph_lock */
	std::recursive_mutex _resort_lock;
	std::atomic<bool> _resort_pending {false};
	/* a connection was broken: side-chain sends left unconnected go. The butler only
	 * looks for them; the loop of the thread that made the session (the GUI's) takes
	 * them out, so processor lists change on one thread only. */
	std::atomic<bool> _disconnection_pending {false};
	std::atomic<bool> _send_removal_queued {false};
	ZELT::EventLoop* _owner_loop = nullptr;
	ZELT::EventLoop::InvalidationRecord* _owner_calls = nullptr;
	bool has_disconnected_sends () const;
	void remove_disconnected_sends ();
	std::function<void ()> _rt_test_fn;
	std::atomic<bool> _rt_test_pending;

	/* media layer (session_media.cc) */
	mutable std::shared_ptr<SessionMedia> _media;

	ZELT::ScopedConnectionList _session_connections;

	ZELT::ScopedConnectionList _engine_connections;
	ZELT::ScopedConnectionList _location_connections;
	ZELT::ScopedConnection _auto_loop_connection;
	ZELT::ScopedConnection _auto_punch_connection;

	/* the session's scripts (made with the session, gone before its routes) */
	std::unique_ptr<SessionScripts> _lua_scripts;

	friend class SoloMuteRelease;
	friend class ProcessorChangeBlocker;
};

} /* namespace VELMOR */
