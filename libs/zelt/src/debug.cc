/*
 * Hands out one bit per named debug topic and keeps the set of bits that are switched on. The
 * DEBUG variables take their bits during static initialisation, parse_debug_options() turns names
 * into bits of debug_bits(), and debug_bit_enabled() tests against that set. One mutex guards the
 * name table.
 */
#include "zelt/debug.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

#include "zelt/pthread_utils.h"
#include "zelt/strutils.h"

namespace ZELT {

namespace {
struct DebugRegistry
{
	std::mutex mutex;
	std::map<std::string, DebugBits> bits;
	size_t next = 0;
};
DebugRegistry&
registry()
{
	// Built on first call, so it is ready for static objects in other files, and not deleted, so
	// it still works while statics are destroyed at exit.
	static DebugRegistry* r = new DebugRegistry;
	return *r;
}
} // namespace

DebugBits
new_debug_bit(const char* name)
{
	DebugRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	std::string key = downcase(std::string(name ? name : ""));
	auto i = r.bits.find(key);
	if (i != r.bits.end()) {
		return i->second;
	}
	DebugBits b;
	// With all bits used up, a new name gets an empty set, and debug_bit_enabled() is false for
	// it.
	if (r.next < b.size()) {
		b.set(r.next++);
	}
	r.bits[key] = b;
	return b;
}

DebugBits&
debug_bits()
{
	static DebugBits bits;
	return bits;
}

bool
debug_bit_enabled(const DebugBits& bit)
{
	return (bit & debug_bits()).any();
}

int
parse_debug_options(const char* names_text)
{
	if (!names_text) {
		return -1;
	}
	std::vector<std::string> names;
	tokenize(names_text, ",", names, true);
	DebugRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	int ret = 0;
	for (auto const& n : names) {
		std::string k = downcase(n);
		if (k == "all") {
			// Covers the names registered so far.
			for (auto const& b : r.bits) {
				debug_bits() |= b.second;
			}
			continue;
		}
		auto i = r.bits.find(k);
		if (i == r.bits.end()) {
			// An unknown name does not stop the rest: "pool,xyz" with no topic xyz turns on pool
			// and returns -1.
			ret = -1;
			continue;
		}
		debug_bits() |= i->second;
	}
	return ret;
}

void
list_debug_options()
{
	DebugRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	for (auto const& b : r.bits) {
		std::cout << "\t" << b.first << std::endl;
	}
}

void
debug_print(const char* prefix, const std::string& text)
{
	fprintf(stderr, "%lld %s: %s", static_cast<long long>(get_microseconds()), prefix, text.c_str());
	if (text.empty() || text.back() != '\n') {
		fputc('\n', stderr);
	}
}

namespace DEBUG {
DebugBits Stateful = new_debug_bit("stateful");
DebugBits Properties = new_debug_bit("properties");
DebugBits FileManager = new_debug_bit("filemanager");
DebugBits Pool = new_debug_bit("pool");
DebugBits EventLoop = new_debug_bit("eventloop");
DebugBits AbstractUI = new_debug_bit("abstractui");
DebugBits FileUtils = new_debug_bit("fileutils");
DebugBits Configuration = new_debug_bit("configuration");
DebugBits UndoHistory = new_debug_bit("undohistory");
DebugBits SystemExec = new_debug_bit("systemexec");
DebugBits Threads = new_debug_bit("threads");
} // namespace DEBUG

} // namespace ZELT
