#pragma once

/* What the script index knows of one script file (its descriptor), and the
 * parameters a script declares for its instances. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VELMOR {

/* What the script index knows of one script from its descriptor: a plain value,
 * shared by pointer between the index and the windows that list scripts. */
struct LuaScriptInfo {
	/* the numbers are stored with hooks and handed between windows: never renumber */
	enum ScriptType {
		Invalid = 0,
		DSP = 1,
		Session = 2,      /* runs every process cycle */
		EditorHook = 3,   /* called on GUI signals */
		EditorAction = 4, /* run on request (shortcut slots, the console) */
		Snippet = 5,      /* a bit of code for the console */
		SessionInit = 6,  /* sets up a new session */
	};

	/* what else an action script can do */
	enum ScriptSubType {
		None = 0,
		RouteSetup = 1,   /* defines "route_setup": it sets up new routes */
		SessionSetup = 2, /* defines "session_setup": it sets up a new session */
	};

	/* the type's name ("DSP", "Session", "EditorAction" ...) */
	static std::string type2str (ScriptType);
	/* "EditorAction" ... ; Invalid for anything else */
	static ScriptType str2type (std::string const&);

	ScriptType type = Invalid;
	uint32_t subtype = None;
	std::string name;
	std::string path; /* empty for a script read from text */
	std::string unique_id;
	std::string author;
	std::string license;
	std::string category;
	std::string description;
	bool factory = false; /* defines "factory" */

	/* the action sets up new routes (offered in the add-track dialog) */
	bool route_setup () const { return subtype & RouteSetup; }
};

typedef std::shared_ptr<LuaScriptInfo> LuaScriptInfoPtr;
typedef std::vector<LuaScriptInfoPtr> LuaScriptList;

/* One parameter a script declares (its "action_params" or "sess_params"
 * function returns a table of them by name). */
struct LuaScriptParam {
	LuaScriptParam (std::string const& n, std::string const& t, std::string const& d, bool o, bool p)
		: name (n), title (t), dflt (d), optional (o), preseeded (p), is_set (!d.empty ()), value (d)
	{
	}

	std::string name;
	std::string title;
	std::string dflt;
	bool optional;
	bool preseeded; /* the caller has given the value already */
	bool is_set;    /* an optional parameter was chosen */
	std::string value;
};

typedef std::shared_ptr<LuaScriptParam> LuaScriptParamPtr;
typedef std::vector<LuaScriptParamPtr> LuaScriptParamList;

} // namespace VELMOR
