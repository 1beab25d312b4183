#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>

namespace ZELT {

/** Debug categories: named bits switched on from a command-line option or the
 *  environment; `DEBUG_TRACE(bit, text)` prints when a bit is on. */
typedef std::bitset<128> DebugBits;

/** A new named bit (up to 128 in the process). */
DebugBits new_debug_bit(const char* name);
/** The bits switched on. */
DebugBits& debug_bits();
/** Switches on the bits named in @p names_text (comma-separated names, any case, or "all").
 *  Returns 0, or -1 when a name is unknown. */
int parse_debug_options(const char* names_text);
void list_debug_options();
void debug_print(const char* prefix, const std::string& text);
bool debug_bit_enabled(const DebugBits& bit);

namespace DEBUG {
extern DebugBits Stateful;
extern DebugBits Properties;
extern DebugBits FileManager;
extern DebugBits Pool;
extern DebugBits EventLoop;
extern DebugBits AbstractUI;
extern DebugBits FileUtils;
extern DebugBits Configuration;
extern DebugBits UndoHistory;
extern DebugBits SystemExec;
extern DebugBits Threads;
} // namespace DEBUG

} // namespace ZELT

#define DEBUG_ENABLED(bits) (((bits) & ZELT::debug_bits()).any())
#define DEBUG_TRACE(bits, str)                                    \
	do {                                                          \
		if (DEBUG_ENABLED(bits)) {                                \
			ZELT::debug_print(#bits, (str));                      \
		}                                                         \
	} while (0)
