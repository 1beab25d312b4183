#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "velmor/util/types.h"

namespace VELMOR {

class Route;
class Location;
class AutomationControl;
/* Queued by any thread through the session (queue_event) and taken by the
 * process thread at the start of its next cycle, which acts on it at once; the
 * butler frees it afterwards (what it holds may free memory). */
class SessionEventPool;

/* A request to the process thread, or something it does at a given sample.
 * Events are made from per-thread pools so that the process thread can free
 * them without going to the system allocator. */
class SessionEvent
{
public:
	/* What the event asks. The process thread acts on SetTransportSpeed,
	 * SetDefaultPlaySpeed, StartRoll, Locate, LocateRoll, SetLoop, SetPlayAudioRange,
	 * CancelPlayAudioRange, RangeStop, SetRecordEnable and RealTimeOperation; the
	 * other kinds are ignored. */
	enum Type {
		SetTransportSpeed,
		Locate,
		LocateRoll,
		LocateRollLocate,
		SetLoop,
		PunchIn,
		PunchOut,
		RangeStop,
		RangeLocate,
		Overwrite,
		OverwriteAll,
		Audition,
		SetPlayAudioRange,
		CancelPlayAudioRange,
		RealTimeOperation,
		AdjustPlaybackBuffering,
		AdjustCaptureBuffering,
		SetTimecodeTransmission,
		Skip,
		SetDefaultPlaySpeed,
		StartRoll,
		EndRoll,
		TransportStateChange,
		AutoLoop,
		SetRecordEnable,
		SyncCues,
		/* only one of these at a time */
		StopOnce,
		AutoLoopDeclick
	};

	/* kept with the event; the queue only adds */
	enum Action {
		Add,
		Remove,
		Replace,
		Clear
	};

	Type type;
	Action action;
	/* where it acts (Immediate: now) and where it moves the transport to */
	samplepos_t action_sample;
	samplepos_t target_sample;
	/* the flags' meaning depends on the type (SetLoop: on, then whether to leave the
	 * transport rolling; SetRecordEnable: enable) */
	double speed;
	bool yes_or_no;
	bool second_yes_or_no;
	bool third_yes_or_no;
	samplepos_t target2_sample;
	int locate_disposition; /* LocateTransportDisposition */
	TransportRequestSource request_source;
	/* RealTimeOperation: run in the process thread (it must be real-time safe) */
	std::function<void ()> rt_slot;
	/* SetPlayAudioRange: the ranges to play */
	std::list<std::pair<samplepos_t, samplepos_t>> audio_range;
	Location* location;

	static const samplepos_t Immediate = -1;

	SessionEvent (Type t, Action a, samplepos_t when, samplepos_t where, double spd, bool yn = false, bool yn2 = false, bool yn3 = false);
	~SessionEvent () {}

	/* a pointer the type's handler knows the type of */
	void set_ptr (void* p) { ptr = p; }
	void* ptr;
	/* the session's list of events the process thread is done with (freed off it) */
	SessionEvent* next_done;

	/* The pools: the thread that makes events must have one. */
	static void create_per_thread_pool (std::string const& name, uint32_t nitems);
	static bool has_per_thread_pool ();
	static void init_event_pool ();
	/** Pools that still exist: a thread's pool goes when the thread has ended and
	 *  every event made from it has been freed. */
	static int live_pools ();

	/* from the calling thread's pool; a thread without one (or with an empty one)
	 * gets heap memory. delete gives it back where it came from, from any thread */
	void* operator new (size_t);
	void operator delete (void* ptr, size_t);

private:
	friend class SessionEventPool;
};

} /* namespace VELMOR */
