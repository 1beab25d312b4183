/*
 * Builds the path of an export file from a set of switchable name parts, and saves and restores
 * those choices as an XML node. The setters and set_state only change fields; get_path reads them
 * on each call and joins the enabled parts, so the result follows the current settings, session
 * names and clock. The folder starts as the session's export folder and is replaced only by
 * set_state. The time span, channel configuration and channel number are not part of the saved
 * state, so they have to be supplied again after a restore.
 */
#include <cmath>
#include <cstring>
#include <ctime>

#include "velmor/export/export_filename.h"

#include "zelt/compose.h"
#include "zelt/xml.h"

#include "velmor/session/session_directory.h"
#include "velmor/export/export_timespan.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

// D_None also lands in the default pattern, so callers must decide beforehand whether a date is
// wanted at all.
char const*
date_pattern (ExportFilename::DateFormat f)
{
	switch (f) {
	case ExportFilename::D_ISOShortY: return "%y-%m-%d";
	case ExportFilename::D_BE: return "%Y%m%d";
	case ExportFilename::D_BEShortY: return "%y%m%d";
	default: return "%Y-%m-%d";
	}
}

// Local time, through the reentrant localtime_r. The buffer must hold the expanded pattern; the
// longest one used here, "%Y-%m-%d", gives 10 characters for a four-digit year.
std::string
now_as (char const* pattern)
{
	time_t t = time (0);
	struct tm tm;
	localtime_r (&t, &tm);
	char buf[64];
	strftime (buf, sizeof (buf), pattern, &tm);
	return buf;
}

} // namespace

// Keeps the format and its include flag in step: D_None switches the date off, any other value
// switches it on.
void
ExportFilename::set_date_format (DateFormat f)
{
	date_format = f;
	include_date = f != D_None;
}

void
ExportFilename::set_time_format (TimeFormat f)
{
	time_format = f;
	include_time = f != T_None;
}

std::string
ExportFilename::get_date_format_str (DateFormat f) const
{
	return f == D_None ? std::string ("No Date") : now_as (date_pattern (f));
}

std::string
ExportFilename::get_time_format_str (TimeFormat f) const
{
	switch (f) {
	case T_None: return "No Time";
	case T_Delim: return now_as ("%H.%M");
	default: return now_as ("%H%M");
	}
}

ExportFilename::ExportFilename (Session& s)
	: _session (s)
	, _folder (s.session_directory ().export_path ())
{
}

// With label "mix", revision 2, only those two parts enabled and a format whose extension is
// "wav", the file name is "mix_r2.wav". Date and time come from the clock at the call, so two
// calls a minute apart can give different paths.
std::string
ExportFilename::get_path (ExportFormatSpecPtr fmt) const
{
	std::string name;
	// Empty parts are dropped before the separator is added, so an unset label leaves no stray
	// "_".
	auto add = [&] (std::string const& part) {
		if (part.empty ()) {
			return;
		}
		if (!name.empty ()) {
			name += "_";
		}
		name += part;
	};
	if (include_label) {
		add (_label);
	}
	if (include_session) {
		add (use_session_snapshot_name ? _session.snap_name () : _session.name ());
	}
	if (include_revision) {
		add (string_compose ("r%1", revision));
	}
	// An enabled part whose object is not set is skipped silently.
	if (include_timespan && _timespan) {
		add (_timespan->name ());
	}
	if (include_channel_config && _channel_config) {
		add (_channel_config->name ());
	}
	if (include_channel) {
		add (string_compose ("channel%1", _channel));
	}
	if (include_format_name && fmt) {
		add (fmt->name ());
	}
	if (include_date || include_time) {
		// One clock reading serves both parts, so date and time cannot fall on either side of
		// midnight.
		time_t t = time (0);
		struct tm tm;
		localtime_r (&t, &tm);
		char buf[64];
		if (include_date) {
			strftime (buf, sizeof (buf), date_pattern (date_format), &tm);
			add (buf);
		}
		if (include_time) {
			strftime (buf, sizeof (buf), time_format == T_Delim ? "%H.%M" : "%H%M", &tm);
			add (buf);
		}
	}
	// Guards against a file name that is nothing but an extension when no part contributed.
	if (name.empty ()) {
		name = _session.snap_name ();
	}
	// Applied to the joined name only; the folder must keep its slashes.
	name = legalize_for_path (name);
	return _folder + "/" + name + (fmt ? "." + fmt->extension () : std::string ());
}

// The node is allocated here and not kept, so releasing it falls to the caller.
XMLNode&
ExportFilename::get_state () const
{
	XMLNode* node = new XMLNode ("ExportFilename");
	// Written only when it differs from the default, so state without a folder takes the export
	// folder of whichever session loads it.
	if (_folder != _session.session_directory ().export_path ()) {
		node->set_property ("folder", _folder);
	}
	node->set_property ("label", _label);
	node->set_property ("include-label", include_label);
	node->set_property ("include-session", include_session);
	node->set_property ("use-snapshot-name", use_session_snapshot_name);
	node->set_property ("include-revision", include_revision);
	node->set_property ("include-channel-config", include_channel_config);
	node->set_property ("include-format-name", include_format_name);
	node->set_property ("include-channel", include_channel);
	node->set_property ("include-timespan", include_timespan);
	node->set_property ("include-time", include_time);
	node->set_property ("include-date", include_date);
	node->set_property ("date-format", (int) date_format);
	node->set_property ("time-format", (int) time_format);
	node->set_property ("revision", revision);
	return *node;
}

int
ExportFilename::set_state (XMLNode const& node)
{
	if (node.name () != "ExportFilename") {
		return -1;
	}
	std::string folder;
	if (node.get_property ("folder", folder) && !folder.empty ()) {
		_folder = folder;
	} else {
		_folder = _session.session_directory ().export_path ();
	}
	node.get_property ("label", _label);
	node.get_property ("include-label", include_label);
	node.get_property ("include-session", include_session);
	// Has to follow the reading of include-session, whose value the fallback copies.
	if (!node.get_property ("use-snapshot-name", use_session_snapshot_name)) {
		/* kept before the choice existed: the snapshot's name was used */
		use_session_snapshot_name = include_session;
	}
	node.get_property ("include-revision", include_revision);
	node.get_property ("include-channel-config", include_channel_config);
	node.get_property ("include-format-name", include_format_name);
	node.get_property ("include-channel", include_channel);
	node.get_property ("include-timespan", include_timespan);
	node.get_property ("include-time", include_time);
	node.get_property ("include-date", include_date);
	int v;
	// A number outside the enum's range leaves the current format in place. The include flags are
	// restored separately, not derived from the format as in the setters.
	if (node.get_property ("date-format", v) && v >= D_None && v <= D_BEShortY) {
		date_format = (DateFormat) v;
	}
	if (node.get_property ("time-format", v) && v >= T_None && v <= T_Delim) {
		time_format = (TimeFormat) v;
	}
	node.get_property ("revision", revision);
	return 0;
}
