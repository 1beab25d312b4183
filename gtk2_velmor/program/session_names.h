#pragma once

/* Small helpers for the names and clock texts of sessions, snapshots and
 * templates. */

#include <string>

#include "temporal/timeline.h"

namespace VELMOR {
class Session;
}

/* The characters of a session, snapshot or template name that the engine
 * refuses (path separators, control characters, a leading ".."), as text for
 * a message; empty when the name is acceptable. */
std::string illegal_name_characters (std::string const& name);

/* The name without control characters and without '/', '\\', ':' and ';'. */
std::string scrub_session_name (std::string const& name);

/* The local time now in the strftime format given. */
std::string local_time_now (char const* format);

/* The time domain that new sessions start with. */
Temporal::TimeDomain default_session_time_domain ();

/* True when `path` names an AAF file: the extension (after the last dot) is
 * the AAF suffix in any case. */
bool path_is_aaf_file (std::string const& path);

/* Reports (on the error log) why Session::get_info_from_path gave `rv` (< 0)
 * for the state file `path`. */
void report_session_info_error (int rv, std::string const& path);

/* Asks whether the existing session at `path` should be opened (Yes/No). */
bool ask_to_open_existing_session (std::string const& path);

/* The title of a window of the session: "name - what - program", the name
 * being the snapshot's when it differs from the session's, marked "*" while
 * the session has unsaved changes; "what - program" with no session. */
std::string session_window_title (VELMOR::Session* session, std::string const& what);
