#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zelt/signals.h"

#include "audiographer/export_analysis.h"
#include "velmor/util/types.h"

namespace VELMOR {

/* The progress of an export, shared with the GUI.
 * Written by the export thread, read by the GUI thread without locks (the error
 * text under a lock). The counts are of samples and timespans done so far. */
class ExportStatus
{
public:
	/* what the export does now (active_job) */
	enum Stage { Exporting, Normalizing, Encoding, Tagging, Uploading, Command };

	ExportStatus ();

	/* back to a new export's state (not running, no error, nothing done) */
	void init ();
	bool running () const { return _running.load (); }
	bool aborted () const { return _aborted.load (); }
	bool errors () const { return _errors.load (); }
	/* stops the export (with error_occurred the files are not kept) */
	void abort (bool error_occurred = false);
	/* the export is over (the handler calls it)
	 * not running any more; Finished is emitted in the calling (export) thread */
	void finish (TransportRequestSource = TRS_Engine);
	void set_running (bool yn) { _running = yn; }

	std::string error_message () const;
	void set_error (std::string const&);

	/* announced when the export finished or was aborted */
	ZELT::Signal<void (TransportRequestSource)> Finished;

	std::atomic<int> active_job;
	std::atomic<uint32_t> total_timespans;
	std::atomic<uint32_t> timespan;
	std::string timespan_name;
	std::atomic<int64_t> total_samples;
	std::atomic<int64_t> processed_samples;
	std::atomic<int64_t> total_samples_current_timespan;
	std::atomic<int64_t> processed_samples_current_timespan;
	std::atomic<uint32_t> total_postprocessing_cycles;
	std::atomic<uint32_t> current_postprocessing_cycle;

	typedef std::map<std::string, ExportAnalysisPtr> AnalysisMap;
	/* the analysis of each file written, by its path */
	AnalysisMap result_map;

private:
	std::atomic<bool> _running;
	std::atomic<bool> _aborted;
	std::atomic<bool> _errors;
	mutable std::mutex _lock;
	std::string _error;
};

typedef std::shared_ptr<ExportStatus> ExportStatusPtr;

} /* namespace VELMOR */
