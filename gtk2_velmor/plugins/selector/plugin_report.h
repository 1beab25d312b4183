#pragma once

/* How the processor box and the plug-in windows tell people that the engine
 * refused something: a modal message with one OK button (a warning on the
 * log when the program runs without dialogs). Tests and headless callers may
 * replace it. */

#include <functional>
#include <string>

namespace PluginReport {

/* (title, text) */
extern std::function<void (std::string const&, std::string const&)> report;

} // namespace PluginReport
