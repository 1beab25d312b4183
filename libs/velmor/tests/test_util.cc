#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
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


bool
write_wav (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int bits)
{
	size_t frames = 0;
	for (auto const& c : channels) {
		frames = std::max (frames, c.size ());
	}
	const bool fp = bits == 32;
	const uint16_t nch = (uint16_t) channels.size ();
	const uint16_t width = fp ? 4 : bits == 24 ? 3 : 2;
	const uint32_t data_bytes = (uint32_t) (frames * nch * width);
	std::ofstream f (path, std::ios::binary);
	auto u32 = [&] (uint32_t v) { f.write (reinterpret_cast<char const*> (&v), 4); };
	auto u16 = [&] (uint16_t v) { f.write (reinterpret_cast<char const*> (&v), 2); };
	f.write ("RIFF", 4);
	u32 (36 + data_bytes);
	f.write ("WAVEfmt ", 8);
	u32 (16);
	u16 (fp ? 3 : 1); /* IEEE float or PCM */
	u16 (nch);
	u32 ((uint32_t) rate);
	u32 ((uint32_t) rate * nch * width);
	u16 ((uint16_t) (nch * width));
	u16 ((uint16_t) (width * 8));
	f.write ("data", 4);
	u32 (data_bytes);
	for (size_t i = 0; i < frames; ++i) {
		for (auto const& c : channels) {
			const float x = i < c.size () ? c[i] : 0.f;
			if (fp) {
				f.write (reinterpret_cast<char const*> (&x), 4);
			} else if (width == 3) {
				const int32_t v = (int32_t) lrintf (std::max (-1.f, std::min (1.f, x)) * 8388607.f);
				const char b[3] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff) };
				f.write (b, 3);
			} else {
				u16 ((uint16_t) (int16_t) lrintf (std::max (-1.f, std::min (1.f, x)) * 32767.f));
			}
		}
	}
	return (bool) f;
}

} // namespace VelmorTest
