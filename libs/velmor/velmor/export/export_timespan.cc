/*
 * Sets up a time span and keeps its range valid, with 0 <= start <= end.
 */
#include <algorithm>

#include "velmor/export/export_timespan.h"

#include "zelt/compose.h"

#include "velmor/export/export_status.h"

using namespace VELMOR;
using ZELT::string_compose;

ExportTimespan::ExportTimespan (std::shared_ptr<ExportStatus> status, samplecnt_t)
	: _status (status)
	, _start (0)
	, _end (0)
	, _realtime (false)
{
}

void
ExportTimespan::set_range (samplepos_t start, samplepos_t end)
{
	_start = std::max<samplepos_t> (0, start);
	// Compared with the clamped start: (-100, 50) becomes 0 to 50, (200, 100) becomes 200 to 200,
	// so get_length() is never negative.
	_end = std::max (_start, end);
}
