#pragma once

#include <memory>
#include <string>

#include "velmor/util/types.h"

namespace VELMOR {

class ExportStatus;

/* The stretch of the timeline an export takes. */
class ExportTimespan
{
public:
	/* an empty span sharing the export's status; the GUI thread fills it in */
	ExportTimespan (std::shared_ptr<ExportStatus> status, samplecnt_t frames_per_cycle = 0);

	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	/* the id of the location it was made from ("selection" for the edit selection) */
	std::string range_id () const { return _range_id; }
	void set_range_id (std::string const& id) { _range_id = id; }
	/* [start, end) in samples */
	void set_range (samplepos_t start, samplepos_t end);
	samplepos_t get_start () const { return _start; }
	samplepos_t get_end () const { return _end; }
	samplecnt_t get_length () const { return _end - _start; }
	/* played in real time (for outboard gear) instead of as fast as possible */
	bool realtime () const { return _realtime; }
	void set_realtime (bool yn) { _realtime = yn; }
	/* the surround master's immersive (ADM broadcast-wave) file of this span,
	 * written besides the span's other files; empty for none */
	std::string adm_path () const { return _adm_path; }
	void set_adm_path (std::string const& p) { _adm_path = p; }

	/* by start, then end */
	bool operator< (ExportTimespan const& o) const { return _start < o._start || (_start == o._start && _end < o._end); }

private:
	std::shared_ptr<ExportStatus> _status;
	samplepos_t _start;
	samplepos_t _end;
	std::string _name;
	std::string _range_id;
	std::string _adm_path;
	bool _realtime;
};

typedef std::shared_ptr<ExportTimespan> ExportTimespanPtr;

} /* namespace VELMOR */
