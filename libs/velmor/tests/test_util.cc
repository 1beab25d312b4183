/*
 * Helpers for tests: scratch folders, a private configuration, a session engine on the dummy
 * backend, and hand-built tar and WAV bytes. Several of them change state of the whole process,
 * namely environment variables, the file size limit and the SIGXFSZ handler, so what they set also
 * reaches other threads and later children. The helpers built on ASSERT macros return void and
 * hand results back through reference parameters; a failed check returns early, so the caller goes
 * on unless it tests for the failure.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <ftw.h>

#include <gtest/gtest.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"
#include "zelt/xml.h"

#include "test_util.h"

namespace VelmorTest {

std::string
make_temp_dir (std::string const& tag)
{
	// mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer. With
	// TMPDIR unset, tag "io" gives /tmp/velmor-io- and six characters.
	const char* base = getenv ("TMPDIR");
	std::string tmpl = std::string (base ? base : "/tmp") + "/velmor-" + tag + "-XXXXXX";
	std::vector<char> buf (tmpl.begin (), tmpl.end ());
	buf.push_back ('\0');
	if (!mkdtemp (buf.data ())) {
		throw std::runtime_error ("mkdtemp failed");
	}
	return std::string (buf.data ());
}

// _had tells an unset TMPDIR from an empty one, so the destructor can unset it again instead of
// leaving it empty.
ChildFoldersWithin::ChildFoldersWithin (std::string const& dir)
	: _had (getenv ("TMPDIR") != nullptr)
	, _was (_had ? getenv ("TMPDIR") : "")
{
	setenv ("TMPDIR", dir.c_str (), 1);
}

ChildFoldersWithin::~ChildFoldersWithin ()
{
	if (_had) {
		setenv ("TMPDIR", _was.c_str (), 1);
	} else {
		unsetenv ("TMPDIR");
	}
}

static int
rm_entry (const char* path, const struct stat*, int, struct FTW*)
{
	// A non-zero result ends the nftw walk, so the first entry that cannot be removed leaves the
	// rest in place.
	return remove (path);
}

void
remove_tree (std::string const& path)
{
	if (!path.empty ()) {
		// FTW_DEPTH visits a folder after its contents, when remove can succeed; FTW_PHYS removes
		// symlinks themselves and never walks into their targets.
		nftw (path.c_str (), rm_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
}

void
isolate_user_config (std::string const& dir)
{
	setenv ("VELMOR_CONFIG_HOME", dir.c_str (), 1);
}

std::string
state_text (VELMOR::Session& s)
{
	XMLTree t;
	t.set_root (&s.get_state ());
	return t.write_buffer ();
}

// bus stays untouched unless exactly one route was made.
void
new_bus_on_capture_1 (VELMOR::Session& s, std::string const& name, std::shared_ptr<VELMOR::Route>& bus)
{
	VELMOR::RouteList rl = s.new_audio_route (1, 2, nullptr, 1, name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (rl.size (), 1u);
	bus = rl.front ();
	bus->input ()->disconnect (nullptr);
	bus->input ()->audio (0)->connect ("system:capture_1");
}

std::string
tar_header (std::string const& name, uint64_t size, char type, std::string const& link)
{
	// The zero fill ends the text fields: name and link are cut at 99 bytes to keep a NUL in their
	// 100.
	std::string h (512, '\0');
	memcpy (&h[0], name.data (), std::min<size_t> (name.size (), 99));
	memcpy (&h[157], link.data (), std::min<size_t> (link.size (), 99));
	memcpy (&h[100], "0000644", 7);
	memcpy (&h[108], "0000000", 7);
	memcpy (&h[116], "0000000", 7);
	// Eleven octal digits, 1000 becoming "00000001750". Larger sizes are stored in binary, marked
	// by the high bit of the first byte, with the lowest byte at 135: 8 GiB puts a 2 in byte 131.
	if (size < 077777777777ull) {
		snprintf (&h[124], 12, "%011llo", (unsigned long long) size);
	} else {
		h[124] = (char) 0x80;
		for (int i = 0; i < 8; ++i) {
			h[135 - i] = (char) (size >> (8 * i));
		}
	}
	memcpy (&h[136], "00000000000", 11);
	h[156] = type;
	memcpy (&h[257], "ustar", 6);
	memcpy (&h[263], "00", 2);
	// The checksum counts its own field as eight spaces, so this comes after every other field is
	// filled.
	memset (&h[148], ' ', 8);
	unsigned sum = 0;
	for (unsigned char c : h) {
		sum += c;
	}
	snprintf (&h[148], 8, "%06o", sum);
	return h;
}

std::shared_ptr<VELMOR::MidiModel>
model_of (std::shared_ptr<VELMOR::MidiSource> const& src)
{
	std::shared_ptr<VELMOR::MidiModel> m = src->model ();
	if (!m) {
		m.reset (new VELMOR::MidiModel ());
		src->set_model (m);
	}
	return m;
}

void
isolate_environment (std::string const& dir)
{
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
	setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
	// Without overwrite: a plugin path already in the environment wins, unlike the XDG folders
	// above.
	setenv ("LADSPA_PATH", (dir + "/no-ladspa").c_str (), 0);
	setenv ("LV2_PATH", (dir + "/no-lv2").c_str (), 0);
}

void
start_dummy_engine (VELMOR::AudioEngine*& engine, VELMOR::DummyBackend*& dummy, uint32_t buffer_size, std::string const& device)
{
	ASSERT_TRUE (VELMOR::init ());
	engine = VELMOR::AudioEngine::create ();
	ASSERT_TRUE (engine->set_backend ("None (Dummy)", "Praxel"));
	dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	ASSERT_NE (dummy, nullptr);
	// The settings are made before the engine starts. dummy is a plain pointer and does not keep
	// the backend alive.
	dummy->set_sample_rate (48000);
	dummy->set_buffer_size (buffer_size);
	dummy->set_device_name (device);
	ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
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
	// One last look, for a condition that came true during the final sleep; a timeout of 0 still
	// tests once.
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
	// Any depth other than 32 or 24 is written as 16 bits.
	const uint16_t width = fp ? 4 : bits == 24 ? 3 : 2;
	const uint32_t data_bytes = (uint32_t) (frames * nch * width);
	std::ofstream f (path, std::ios::binary);
	auto u32 = [&] (uint32_t v) { f.write (reinterpret_cast<char const*> (&v), 4); };
	auto u16 = [&] (uint16_t v) { f.write (reinterpret_cast<char const*> (&v), 2); };
	f.write ("RIFF", 4);
	// The 36 is "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8). 100 stereo
	// frames of 16 bits make 400 data bytes and 436 here.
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
			// Shorter channels are padded with silence up to the longest.
			const float x = i < c.size () ? c[i] : 0.f;
			if (fp) {
				f.write (reinterpret_cast<char const*> (&x), 4);
			} else if (width == 3) {
				// Clamped first, so out-of-range samples saturate instead of wrapping; float
				// output keeps them as they are. The low byte goes first.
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

FileSizeLimit::FileSizeLimit (rlim_t bytes)
{
	if (getrlimit (RLIMIT_FSIZE, &_old) != 0) {
		return;
	}
	// Ignored, so a write past the limit fails with EFBIG instead of killing the program.
	_old_handler = signal (SIGXFSZ, SIG_IGN);
	struct rlimit lim = _old;
	// Only the soft limit changes: the hard one stays, so lift can raise it back without
	// privileges.
	lim.rlim_cur = bytes;
	_set = setrlimit (RLIMIT_FSIZE, &lim) == 0;
	if (!_set) {
		signal (SIGXFSZ, _old_handler);
		_old_handler = nullptr;
	}
}

void
FileSizeLimit::lift ()
{
	// _set makes a second call do nothing.
	if (_set) {
		setrlimit (RLIMIT_FSIZE, &_old);
		signal (SIGXFSZ, _old_handler);
		_set = false;
	}
}

} // namespace VelmorTest
