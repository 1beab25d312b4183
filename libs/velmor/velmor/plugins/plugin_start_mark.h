#pragma once

#include <string>
#include <vector>

#include "velmor/plugins/plugin_types.h"

namespace VELMOR {

/* A plug-in that crashes while it is created takes the whole program with it:
 * no host can catch that. What it can do is know it the next time. Each
 * plug-in being created (its library loaded, its instance made and switched
 * on) is marked in a small file of the user's configuration folder
 * ("plugin_starting") before, and the mark is taken away after. A mark found
 * by the next run names a plug-in that crashed the program: it goes into the
 * list of plug-ins that crash ("plugin_crashes"), which the loaders consult
 * before they create one, so that such a plug-in is named and not started
 * again (until its file changes, or the user asks for another try). The next
 * session opened is offered in safe mode, naming it (`untold`).
 *
 * Any thread that creates plug-ins (never the process thread); the files are
 * written under one lock. */
class PluginStartMark
{
public:
	struct Entry {
		PluginType type = LADSPA;
		std::string unique_id;
		std::string name;
		/* the library or bundle */
		std::string path;
	};

	/* marks one plug-in being created for the scope's life (several at once,
	 * from several threads, are all marked) */
	class Scope
	{
	public:
		Scope (PluginType, std::string const& unique_id, std::string const& name, std::string const& path);
		~Scope ();
		Scope (Scope const&) = delete;
		Scope& operator= (Scope const&) = delete;

	private:
		Entry _entry;
	};

	/* true when the plug-in crashed the program while it was created and its
	 * file did not change since; `why` then says so in a line for the user */
	static bool crashed_before (PluginType, std::string const& unique_id, std::string& why);
	/* the plug-ins known to crash that the user was not yet told of (those a
	 * run that went down left marked); each is told once */
	static std::vector<Entry> untold ();
	/* records a plug-in that crashed while a test of it was started elsewhere
	 * (a trial start in a process of its own): as if it had crashed here */
	static void note_crash (Entry const&, std::string const& how);
	/* the user asks to try it again */
	static void forget (PluginType, std::string const& unique_id);
	/* the user asks to try again every plug-in of a library, or of an LV2
	 * bundle (a folder): those that crashed from it are forgotten */
	static void forget_from (PluginType, std::string const& path);
	/* every plug-in known to crash */
	static std::vector<Entry> known ();

	/* the files, in the user's configuration folder */
	static std::string mark_path ();
	static std::string list_path ();
};

} /* namespace VELMOR */
