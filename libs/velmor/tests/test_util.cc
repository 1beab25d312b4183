#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <ftw.h>

#include "test_util.h"

namespace VelmorTest {

std::string
make_temp_dir (std::string const& tag)
{
	const char* base = getenv ("TMPDIR");
	std::string tmpl = std::string (base ? base : "/tmp") + "/velmor-" + tag + "-XXXXXX";
	std::vector<char> buf (tmpl.begin (), tmpl.end ());
	buf.push_back ('\0');
	if (!mkdtemp (buf.data ())) {
		throw std::runtime_error ("mkdtemp failed");
	}
	return std::string (buf.data ());
}

static int
rm_entry (const char* path, const struct stat*, int, struct FTW*)
{
	return remove (path);
}

void
remove_tree (std::string const& path)
{
	if (!path.empty ()) {
		nftw (path.c_str (), rm_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
}

void
isolate_user_config (std::string const& dir)
{
	setenv ("VELMOR_CONFIG_HOME", dir.c_str (), 1);
}

bool
wait_for (std::function<bool ()> pred, int timeout_ms)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeout_ms);
	while (std::chrono::steady_clock::now () < end) {
		if (pred ()) {
			return true;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	return pred ();
}

} // namespace VelmorTest
