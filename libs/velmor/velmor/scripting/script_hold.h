#pragma once

/* Scripts that come with a state someone else may have made (a session, a
 * template, a snapshot) are held: loaded and kept, saved back as they came,
 * but not run (session scripts not started, Lua DSP plug-ins inactive) until
 * the user lets them. While the program reads such a state it says which
 * texts the user let run before; a script of the script folders (the user's
 * own, the installed ones) is never held. */

#include <functional>
#include <string>

namespace VELMOR {

// Static functions only; the reading of a session's state is in one thread.
class ScriptHold
{
public:
	/* From now on until end (): scripts of the state being read whose text
	 * `approved` does not know (and that are not of the script folders) are held. */
	static void begin (std::function<bool (std::string const& text)> approved);
	static void end ();
	static bool holding ();

	/* holding, and the text is neither approved nor of the script folders */
	static bool holds (std::string const& text);

	/* the text is that of a script file of the script folders */
	static bool of_script_folders (std::string const& text);
};

/* A script a session holds, as it is shown to the user. */
struct HeldScript {
	enum Kind { SessionScript, DSPPlugin } kind;
	std::string name;  /* the script's name (a plug-in's: its name) */
	std::string where; /* the plug-in's track; empty for a session script */
	std::string text;
};

} // namespace VELMOR
