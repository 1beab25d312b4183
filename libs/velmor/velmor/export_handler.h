#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zelt/signals.h"

#include "velmor/export_channel_configuration.h"
#include "velmor/export_filename.h"
#include "velmor/export_format.h"
#include "velmor/export_status.h"
#include "velmor/export_timespan.h"

namespace ZELT { template <class T> class RingBuffer; }

namespace VELMOR {

class Session;
class ExportGraph;

/* Makes the elements of an export for the GUI. */
class ExportElementFactory
{
public:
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
	ExportHandler (Session&);
	~ExportHandler ();

	ExportElementFactory& element_factory () { return _factory; }

	bool add_export_config (ExportTimespanPtr, ExportChannelConfigPtr, ExportFormatSpecPtr, ExportFilenamePtr, std::shared_ptr<void> broadcast_info = std::shared_ptr<void> ());
	/* starts the export in the background; 0 when it started */
	int do_export ();
	/* waits until it is over; false on timeout */
	bool wait_until_finished (int timeout_ms = 600000);
	void reset ();

	std::shared_ptr<ExportStatus> status () const { return _status; }
	std::list<std::string> exported_files () const;

	/* process thread */
	void process_cycle (pframes_t nframes, samplepos_t start, bool rolling);

private:
	struct Config {
		ExportTimespanPtr timespan;
		ExportChannelConfigPtr channels;
		ExportFormatSpecPtr format;
		ExportFilenamePtr filename;
	};

	void run ();
	int export_timespan (ExportTimespanPtr, std::vector<Config> const&);
	bool wait_for_readers (samplepos_t pos, int timeout_ms);

	Session& _session;
	ExportElementFactory _factory;
	std::shared_ptr<ExportStatus> _status;
	std::vector<Config> _configs;
	std::thread _thread;
	std::mutex _lock;
	std::list<std::string> _exported;

	/* capture of the running timespan (process thread -> export thread) */
	std::vector<ExportChannelPtr> _channels;
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> _rings;
	std::atomic<bool> _armed;
	std::atomic<bool> _capture_done;
	std::atomic<bool> _capture_error;
	std::atomic<samplepos_t> _capture_pos;
	samplepos_t _capture_end;
	bool _freewheel;
};

} /* namespace VELMOR */
