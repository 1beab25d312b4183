#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VELMOR {

/* What a clean-up of the session's media did: the files it moved or
 * deleted (full paths, in the order handled) and their size in bytes. */
struct CleanupReport {
	std::vector<std::string> paths;
	uint64_t space = 0;
};

} /* namespace VELMOR */
