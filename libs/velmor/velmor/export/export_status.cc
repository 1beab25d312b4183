/*
 * Keeps the state of an export as flags and counters that other threads can poll. abort() and
 * set_error() only raise flags; the export counts as running until finish() clears that and emits
 * Finished.
 */
#include "velmor/export/export_status.h"

#include "zelt/compose.h"

using namespace VELMOR;
using ZELT::string_compose;

ExportStatus::ExportStatus ()
	: _running (false)
	, _aborted (false)
	, _errors (false)
{
	init ();
}

void
ExportStatus::init ()
{
	_running = false;
	_aborted = false;
	_errors = false;
	active_job = Exporting;
	total_timespans = 0;
	timespan = 0;
	timespan_name.clear ();
	total_samples = 0;
	processed_samples = 0;
	total_samples_current_timespan = 0;
	processed_samples_current_timespan = 0;
	total_postprocessing_cycles = 0;
	current_postprocessing_cycle = 0;
	result_map.clear ();
	std::lock_guard<std::mutex> lm (_lock);
	_error.clear ();
}

void
ExportStatus::abort (bool error_occurred)
{
	_aborted = true;
	if (error_occurred) {
		_errors = true;
	}
}

void
ExportStatus::finish (TransportRequestSource trs)
{
	// Cleared before the signal, so that slots of Finished already find running() false.
	_running = false;
	Finished (trs);
}

std::string
ExportStatus::error_message () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _error;
}

void
ExportStatus::set_error (std::string const& e)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_error = e;
	}
	// Raised after the text is stored: whoever sees errors() through this call finds the message
	// in place.
	_errors = true;
}
