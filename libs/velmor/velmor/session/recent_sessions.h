#pragma once

#include <deque>
#include <string>
#include <utility>

namespace VELMOR {

/* The sessions the user opened last: (name, full path of the folder), newest first. */
typedef std::deque<std::pair<std::string, std::string>> RecentSessions;

int read_recent_sessions (RecentSessions&);
int read_recent_templates (std::deque<std::string>&);
/* Puts the session first, keeping at most "max-recent-sessions" entries. */
int store_recent_sessions (std::string const& name, std::string const& path);
int store_recent_templates (std::string const& session_template_full_name);
/* Removes every entry of this folder. Returns 0, or 1 when it was not listed. */
int remove_recent_sessions (std::string const& path);
/* Keeps only the first `n` entries (and those that still exist). */
int write_recent_sessions (RecentSessions&);

} /* namespace VELMOR */
