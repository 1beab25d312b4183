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

/* The progress of an export, shared with the GUI. */
class ExportStatus
{
public:
	enum Stage { Exporting, Normalizing, Encoding, Tagging, Uploading, Command };

	ExportStatus ();

	void init ();
	bool running () const { return _running.load (); }
	bool aborted () const { return _aborted.load (); }
	bool errors () const { return _errors.load (); }
	/* stops the export (with error_occurred the files are not kept) */
	void abort (bool error_occurred = false);
	/* the export is over (the handler calls it) */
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
