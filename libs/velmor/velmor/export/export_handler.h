#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zelt/signals.h"

#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_status.h"
#include "velmor/export/export_timespan.h"

namespace ZELT { template <class T> class RingBuffer; }

namespace VELMOR {

class Session;
class ExportGraph;
class SurroundMasterExport;
class ExportMidiCapture;

/* Makes the elements of an export for the GUI. */
class ExportElementFactory
{
public:
	/* Each call makes a new element owned by the caller's shared pointer (a format
	 * from a saved node, or a copy of one). */
	ExportElementFactory (Session&);
	ExportTimespanPtr add_timespan ();
	ExportChannelConfigPtr add_channel_config ();
	ExportFormatSpecPtr add_format ();
	ExportFormatSpecPtr add_format (XMLNode const&);
	ExportFormatSpecPtr add_format_copy (ExportFormatSpecPtr);
	ExportFilenamePtr add_filename ();
	ExportFilenamePtr add_filename_copy (ExportFilenamePtr);

private:
	Session& _session;
};

/* Runs exports: for each timespan the session plays it (as fast as the
 * machine can, or in real time), the channels' samples go through sample-rate
 * conversion, normalisation, dither and analysis into the files. */
class ExportHandler
{
public:
	/* Owned by the session's media layer. The GUI thread adds configurations and
	 * starts the export; the export runs in a thread of its own, which has the
	 * session play each span; the process thread captures the channels into rings
	 * the export thread drains. The status tells the GUI how far it got. */
	ExportHandler (Session&);
	~ExportHandler ();

	ExportElementFactory& element_factory () { return _factory; }

	/* one file (or one per channel) to write for the span; false when an element is
	 * missing or the configuration has no channels */
	bool add_export_config (ExportTimespanPtr, ExportChannelConfigPtr, ExportFormatSpecPtr, ExportFilenamePtr, std::shared_ptr<void> broadcast_info = std::shared_ptr<void> ());
	/* a span exported for its immersive file alone (its adm_path); false
	 * without one */
	bool add_surround_export (ExportTimespanPtr);
	/* starts the export in the background; 0 when it started */
	int do_export ();
	/* waits until it is over; false on timeout */
	bool wait_until_finished (int timeout_ms = 600000);
	/* waits for a finished export's thread and forgets the configurations and the
	 * files written */
	void reset ();

	std::shared_ptr<ExportStatus> status () const { return _status; }
	/* the paths of the files the last export wrote */
	std::list<std::string> exported_files () const;

	/* process thread */
	void process_cycle (pframes_t nframes, samplepos_t start, bool rolling);

	/* The command run after an exported file: the template is split into
	 * words first (quotes respected), then each code is put in inside its
	 * word, so that a name with spaces or quotes stays one argument. */
	static std::vector<std::string> post_export_arguments (std::string const& command_template, std::map<char, std::string> const& codes);
	/* a field of the session's metadata ("artist", "year" ...; "" when unset) */
	static std::string metadata_value (std::string const& key);
	/* the codes for a file: %f %d %b %n %N and the session's metadata */
	std::map<char, std::string> post_export_codes (std::string const& path, std::string const& timespan_name) const;

	/* ---- upload of the files whose format asks for it (set before do_export) */
	std::string soundcloud_username;
	/* kept in memory only: never logged, saved or put in an address */
	std::string soundcloud_password;
	bool soundcloud_make_public = false;
	bool soundcloud_open_page = false;
	bool soundcloud_downloadable = false;
	/* (total bytes, bytes sent, title) while a file is uploaded, in the export
	 * thread; a handler that returns a negative value stops the upload (and
	 * the export) */
	ZELT::Signal<int (double, double, std::string)> SoundcloudProgress;
	/* the addresses of the uploaded files' pages */
	std::list<std::string> uploaded_urls () const;

private:
	struct Config {
		ExportTimespanPtr timespan;
		ExportChannelConfigPtr channels;
		ExportFormatSpecPtr format;
		ExportFilenamePtr filename;
	};

	void run ();
	int export_timespan (ExportTimespanPtr, std::vector<Config> const&);
	/* after a file is written: upload, then the command; 0 when both went well */
	int post_process (ExportFormatSpecPtr, std::string const& path, std::string const& timespan_name);
	int run_post_export_command (ExportFormatSpecPtr, std::string const& path, std::string const& timespan_name);
	int upload (std::string const& path, std::string const& title);
	/* the CUE, TOC and chapter files the file's format asks for; false on failure */
	bool write_side_files (ExportGraph const&, std::string const& path, ExportTimespanPtr);
	bool wait_for_readers (samplepos_t pos, int timeout_ms);
	/* every plug-in of the session back to silence (Plugin::flush_state) */
	void flush_plugins ();
	/* some 120 ms of cycles on the stopped transport, for what the flush reset to glide back */
	void settle_plugins ();
	/* how late a channel carries the timeline (see Route::output_alignment) */
	samplecnt_t channel_alignment (ExportChannelPtr const&) const;

	Session& _session;
	ExportElementFactory _factory;
	std::shared_ptr<ExportStatus> _status;
	std::vector<Config> _configs;
	std::vector<ExportTimespanPtr> _surround_spans;
	std::thread _thread;
	std::mutex _lock;
	std::list<std::string> _exported;
	std::list<std::string> _uploaded;

	/* capture of the running timespan (process thread -> export thread) */
	std::vector<ExportChannelPtr> _channels;
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> _rings;
	std::atomic<bool> _armed;
	std::atomic<bool> _capture_done;
	std::atomic<bool> _capture_error;
	std::atomic<samplepos_t> _capture_pos;
	samplepos_t _capture_start;
	/* where the transport stops capturing: the span's end, and later by
	 * the latest channel's alignment */
	samplepos_t _capture_end;
	samplepos_t _span_end = 0;
	std::vector<samplecnt_t> _latencies;
	bool _freewheel;
	/* the running span's MIDI files (configurations of MIDI channels only) */
	std::vector<std::unique_ptr<ExportMidiCapture>> _midi;
	/* the running span's immersive file, or none */
	std::unique_ptr<SurroundMasterExport> _surround;
	/* the export thread waits on _data_cond for captured material; while
	 * freewheeling the process thread waits on _space_cond for room (it has
	 * no deadline then) and wakes the export thread when a block is ready */
	std::mutex _data_lock;
	std::condition_variable _data_cond;
	std::condition_variable _space_cond;
	size_t _wake_frames = 0;
};

} /* namespace VELMOR */
