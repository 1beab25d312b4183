/*
 * Decides whether a script text that came with a state may run while holding is on, by asking the
 * approval function given to begin and then comparing the text with the files of the script
 * folders.
 */
#include "zelt/file_utils.h"

#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/script_hold.h"

using namespace VELMOR;

namespace {
std::function<bool (std::string const&)> approved_texts;
bool hold_on = false;
} // namespace

void
ScriptHold::begin (std::function<bool (std::string const&)> approved)
{
	approved_texts = approved;
	hold_on = true;
}

void
ScriptHold::end ()
{
	hold_on = false;
	approved_texts = nullptr;
}

bool
ScriptHold::holding ()
{
	return hold_on;
}

bool
ScriptHold::of_script_folders (std::string const& text)
{
	for (LuaScriptInfo::ScriptType t : { LuaScriptInfo::DSP, LuaScriptInfo::Session }) {
		for (LuaScriptInfoPtr const& i : LuaScripting::instance ().scripts (t)) {
			std::string file;
			// The file must equal the text byte for byte. For a 10-byte text 11 is passed to
			// read_file, so that a longer file cut at that size still differs.
			if (i && ZELT::read_file (i->path, file, text.size () + 1) && file == text) {
				return true;
			}
		}
	}
	return false;
}

bool
ScriptHold::holds (std::string const& text)
{
	if (!hold_on) {
		return false;
	}
	// An approval function that is empty or throws approves nothing, and the script folders then
	// decide alone.
	if (approved_texts) {
		try {
			if (approved_texts (text)) {
				return false;
			}
		} catch (...) {
		}
	}
	return !of_script_folders (text);
}
