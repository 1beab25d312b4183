#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include "velmor/util/types.h"

namespace VELMOR {

class LV2World;
class Session;
class SurroundReturn;

/* The immersive export of the surround master: one ADM broadcast-wave file
 * (a BW64 file whose "chna" and "axml" chunks list the bed and the objects,
 * with each object's movements) written by the surround renderer plug-in
 * (zu-zephal), which the export hosts for the length of the file.
 *
 * The surround master's return captures for it (SurroundReturn::start_capture):
 * the bed as it arrives at the master and each channel of every surround send
 * that is switched in as an object with its place in the room. The bed goes to
 * the file's first channels (a 7.1.4 DirectSpeakers bed), the objects after
 * it, each object's place as metadata whenever it changes.
 *
 * `open` and `close` run on the export thread while the process thread does not
 * run `process`; `process` runs on the process thread, after the cycle's routes. */
class SurroundMasterExport
{
public:
	SurroundMasterExport (Session&);
	~SurroundMasterExport ();

	/* the renderer is installed (an immersive export can be offered) */
	static bool available ();

	/* Loads the renderer, tells it the channels and opens the file at `path`
	 * for an export of the timeline from `start`, in cycles of up to `frames`
	 * samples. False with `error ()` when it cannot. */
	bool open (std::string const& path, samplepos_t start, uint32_t frames);
	/* One cycle: its first `n` of `nframes` samples belong to the file; the
	 * first and the last cycle of the export say so. */
	void process (pframes_t nframes, samplecnt_t n, bool first, bool last);
	/* Completes the file (`keep`) or deletes it; false with `error ()` when the
	 * file could not be completed. */
	bool close (bool keep);

	std::string error () const;
	uint32_t n_objects () const { return _n_objects; }
	std::string path () const { return _path; }

private:
	static const LilvPlugin* find_plugin (LV2World&);
	static int log_printf (LV2_Log_Handle, LV2_URID type, char const* fmt, ...);
	static int log_vprintf (LV2_Log_Handle, LV2_URID type, char const* fmt, va_list);
	void note_error (std::string const&);
	/* as note_error, safe in the process thread */
	void note_rt_error (char const*);
	void connect (pframes_t nframes);
	void begin_messages ();
	void end_messages ();
	void message_head (uint32_t at, LV2_URID type, LV2_Atom_Forge_Frame&);
	void key (LV2_URID);
	void release ();

	Session& _session;
	std::shared_ptr<LV2World> _world;
	std::shared_ptr<SurroundReturn> _return;
	LilvInstance* _instance = nullptr;
	struct ExportInterface {
		int (*start) (void* instance, char const* path, LV2_Options_Option const* options);
		int (*stop) (void* instance);
	};
	ExportInterface const* _export = nullptr;
	bool _started = false;
	std::string _path;
	uint32_t _n_objects = 0;
	uint32_t _frames = 0;

	LV2_Log_Log _log;
	mutable std::mutex _error_lock;
	std::string _error;
	char _rt_error[512] = {};
	std::atomic<int> _rt_error_state { 0 }; /* 0 none, 1 being written, 2 there */

	/* the renderer's message types and keys, mapped before the process thread needs them */
	struct Urids {
		LV2_URID Settings, ChannelCount, Channel, BinauralRenderMode;
		LV2_URID ChannelDescription, ChannelTypes, ChannelBedIds;
		LV2_URID MetaData, PosX, PosY, PosZ, Size, Snap, ElevationEnable, Ramp, Zones;
		LV2_URID ExportStart, ExportStop, frame;
	};
	Urids _u;
	LV2_Atom_Forge _forge;
	LV2_Atom_Forge_Frame _sequence;
	std::vector<uint64_t> _control;
	std::vector<uint64_t> _notify;
	std::vector<Sample> _silence;
	std::vector<std::vector<Sample>> _outputs;
	float _reserved = 0.f;
	float _latency = 0.f;
	/* the places last told, per object */
	struct Told {
		float x, y, z, size;
		bool snap;
	};
	std::vector<Told> _told;
};

} /* namespace VELMOR */
