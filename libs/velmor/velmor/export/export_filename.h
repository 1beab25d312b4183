#pragma once

#include <memory>
#include <string>

#include "velmor/export/export_format.h"

class XMLNode;

namespace VELMOR {

class Session;
class ExportTimespan;
class ExportChannelConfiguration;

/* How exported files are named: "<label>_<session>_<timespan>_<format>_<date>_<time>.<ext>"
 * with the parts the user chose, in the chosen folder. */
class ExportFilename
{
public:
	/* dates as 2026-01-31 (ISO) or 20260131 (BE), with a short year when asked; the
	 * time as 1405 or 14.05 */
	enum DateFormat { D_None = 0, D_ISO, D_ISOShortY, D_BE, D_BEShortY };
	enum TimeFormat { T_None = 0, T_NoDelim, T_Delim };

	/* the session's export folder, label empty; GUI thread */
	ExportFilename (Session&);

	std::string get_folder () const { return _folder; }
	void set_folder (std::string const& f) { _folder = f; }
	std::string get_label () const { return _label; }
	void set_label (std::string const& l) { _label = l; }
	void set_timespan (std::shared_ptr<ExportTimespan> t) { _timespan = t; }
	void set_channel_config (std::shared_ptr<ExportChannelConfiguration> c) { _channel_config = c; }
	void set_channel (uint32_t c) { _channel = c; }

	/* which parts the file name has */
	bool include_label = true;
	bool include_session = false;
	/* the session part is the snapshot's name rather than the session's */
	bool use_session_snapshot_name = false;
	bool include_revision = false;
	bool include_channel_config = false;
	bool include_format_name = false;
	bool include_channel = false;
	bool include_timespan = true;
	bool include_time = false;
	bool include_date = false;
	DateFormat date_format = D_None;
	TimeFormat time_format = T_None;
	uint32_t revision = 1;

	/* a date or time format; None leaves the date (time) out of the name */
	void set_date_format (DateFormat);
	void set_time_format (TimeFormat);
	/* how the format writes now's date (time), or "No Date" ("No Time") */
	std::string get_date_format_str (DateFormat) const;
	std::string get_time_format_str (TimeFormat) const;

	/* the full path of the file for a format */
	std::string get_path (ExportFormatSpecPtr) const;

	/* the folder is kept only when it is not the session's export folder */
	XMLNode& get_state () const;
	int set_state (XMLNode const&);

private:
	Session& _session;
	std::string _folder;
	std::string _label;
	std::shared_ptr<ExportTimespan> _timespan;
	std::shared_ptr<ExportChannelConfiguration> _channel_config;
	uint32_t _channel = 0;
};

typedef std::shared_ptr<ExportFilename> ExportFilenamePtr;

} /* namespace VELMOR */
