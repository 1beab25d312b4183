// One master (sk_master): a created master writes its audio through a ring
// buffer and a writer thread, collects the object metadata and completes the
// ADM description when it is closed; an opened master gives back the layout
// and settings of a master on disk.
#pragma once

#include "admstore/adm_document.h"
#include "admstore/bw64_writer.h"
#include "admstore/master_settings.h"
#include "admstore/spsc_ring.h"

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace admstore {

// Behind an sk_master handle, made and destroyed on a non-real-time thread.
// A created master has three threads at it: the audio thread in write, its
// own writer thread (started by create, stopped by close or destruction)
// draining both rings to the file and the metadata, and the caller of flush
// and close, which must not overlap a write (admstore.h).
class MasterFile {
public:
	// Where the master's messages go (a level of kit_log_level and a text);
	// called from the thread that made the master, never from write.
	typedef std::function<void(int level, const std::string& text)> Log;

	enum {
		RING_FRAMES = 96000,       // audio the disk may fall behind by
		RING_EVENTS = 16384,       // metadata records likewise
		CONVERT_FRAMES = 32        // frames converted per step on the audio thread
	};

	explicit MasterFile(Log log) : _log(std::move(log)) {}
	~MasterFile();
	MasterFile(const MasterFile&) = delete;
	MasterFile& operator=(const MasterFile&) = delete;

	// Once per MasterFile, one or the other. open reads the channel table
	// from "pxmd", or else from the ADM of a master of another tool.
	kit_status create(const std::string& path, const sk_master_desc& desc);
	kit_status open(const std::string& path);

	// Audio thread (see admstore.h): converts to 24-bit a CONVERT_FRAMES
	// stretch at a time on the stack and pushes it and the records into the
	// rings, then wakes the writer.
	kit_status write(const float* const* ptrs, uint32_t start, uint32_t frames, const kit_event* events,
	                 uint32_t event_count);
	// Blocks until the writer has written and flushed everything pushed so far.
	kit_status flush();
	// Completes a created master; closes an opened one.
	kit_status close();

	// The descriptor; its channel table is the master's own copy.
	const sk_master_desc& desc() const { return _desc; }
	MasterSettings& settings() { return _settings; }
	const std::string& path() const { return _path; }
	uint32_t channel_count() const { return _desc.channel_count; }

private:
	void writer_main();
	void drain();
	void collect(const kit_event& ev);
	AdmDocument compose() const;
	void stop_writer();

	Log _log;
	std::string _path;
	bool _created = false;
	sk_master_desc _desc{};
	MasterSettings _settings;
	Bw64Writer _writer;
	uint32_t _frame_bytes = 0;
	// master channel of each input channel index, -1 for none
	int _master_of_input[SK_MAX_CHANNELS];

	// Shared between the audio thread, the writer thread and flush/close.
	SpscRing _audio, _events;
	std::thread _thread;
	sem_t _wake;
	bool _wake_made = false;
	std::atomic<bool> _stop{false}, _failed{false};
	std::atomic<uint64_t> _flush_asked{0};
	std::mutex _flush_mutex;
	std::condition_variable _flush_done_cv;
	uint64_t _flush_done = 0;

	// Writer thread only (and close, after the writer has stopped).
	std::vector<std::vector<AdmBlock>> _blocks;   // per master channel
};

} // namespace admstore
