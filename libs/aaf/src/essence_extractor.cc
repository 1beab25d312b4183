/*
 * Turns one embedded essence into a WAVE file. The essence's stream is fetched from the object
 * store, find_layout fills an EssenceFormat with the sample format and the place of the data, and
 * the frame range is worked out from that before anything is created on disk. Then create_file
 * claims a name, a 44-byte header is written and the samples follow in pieces of whole frames,
 * converted to WAVE's little-endian and unsigned 8-bit form. Failures are logged through one
 * lambda; those after the file exists also remove it.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gsf/gsf-input.h>

#include "aaf/aaf_ids.h"

#include "essence_extractor.h"
#include "essence_format.h"
#include "iface_log.h"
#include "object_store.h"
#include "stored_object.h"

using namespace AAF;

namespace {

/* the WAVE header's sizes are 32 bits */
constexpr uint64_t max_wave_data = 0xffffffffull - 36;
/* samples copied at a time */
constexpr size_t copy_bytes = 1 << 20;

// Stores the low byte first whatever the host's byte order, as RIFF needs: 0x1234 becomes 34 12.
void
put16 (uint8_t* p, uint16_t v)
{
	p[0] = (uint8_t) v;
	p[1] = (uint8_t) (v >> 8);
}

void
put32 (uint8_t* p, uint32_t v)
{
	p[0] = (uint8_t) v;
	p[1] = (uint8_t) (v >> 8);
	p[2] = (uint8_t) (v >> 16);
	p[3] = (uint8_t) (v >> 24);
}

// A write may take fewer bytes than asked, so it goes on from where the last one stopped. An
// interrupted call is repeated; a count of 0 is a failure, or the loop might never end.
bool
write_all (int fd, uint8_t const* p, size_t n)
{
	while (n > 0) {
		const ssize_t w = ::write (fd, p, n);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			return false;
		}
		p += w;
		n -= (size_t) w;
	}
	return true;
}

bool
ends_with_wav (std::string const& s)
{
	if (s.size () < 4) {
		return false;
	}
	std::string t = s.substr (s.size () - 4);
	// tolower is only defined for unsigned char values and EOF, hence the parameter's type: a
	// plain char of a UTF-8 name may be negative.
	std::transform (t.begin (), t.end (), t.begin (), [] (unsigned char c) { return (char) tolower (c); });
	return t == ".wav";
}

} // namespace

// Tries base.wav, base_2.wav and so on up to base_1000.wav. O_EXCL makes the test for a free name
// and the creation one step, so no other process can take the name in between. On success the
// caller owns the descriptor and `path` names the file; on failure `path` is empty.
int
EssenceExtractor::create_file (std::string const& folder, std::string const& base, std::string& path, std::string& why)
{
	for (int i = 1; i <= 1000; ++i) {
		path = folder + "/" + base + (i > 1 ? "_" + std::to_string (i) : std::string ()) + ".wav";
		const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
		if (fd >= 0) {
			return fd;
		}
		// Only a taken name is worth another number; an error such as a full disk or a missing
		// permission would come back for each of them.
		if (errno != EEXIST) {
			why = aafi_text ("cannot create \"%s\": %s", path.c_str (), strerror (errno));
			path.clear ();
			return -1;
		}
	}
	why = aafi_text ("no free name for \"%s\" in \"%s\"", base.c_str (), folder.c_str ());
	path.clear ();
	return -1;
}

// What the stream itself says comes first: a WAVE or AIFF signature in its first 12 bytes wins
// over the container the descriptor names. Next comes the descriptor's header copy, then its plain
// figures for raw PCM. Each way must end with a data position and a format that passes unusable().
bool
EssenceExtractor::find_layout (aafiAudioEssenceFile const& file, GsfInput* in, EssenceFormat& fmt, std::string& why)
{
	const uint64_t size = (uint64_t) std::max<gsf_off_t> (0, gsf_input_size (in));
	EssenceFormat::Reader from_stream = [in, size] (uint64_t at, size_t n, uint8_t* out) {
		// Compared by subtraction, since at + n could wrap round for a large offset.
		if (at > size || n > size - at) {
			return false;
		}
		/* (a seek answers true when it fails) */
		return !gsf_input_seek (in, (gsf_off_t) at, G_SEEK_SET) && gsf_input_read (in, n, out) != nullptr;
	};
	uint8_t first[12];
	const bool have_start = from_stream (0, 12, first);
	if (have_start && EssenceFormat::looks_like_wave (first)) {
		if (!fmt.read_wave (from_stream, size, why)) {
			return false;
		}
	} else if (have_start && EssenceFormat::looks_like_aiff (first)) {
		if (!fmt.read_aiff (from_stream, size, why)) {
			return false;
		}
	} else if (!file.summary.empty () && (file.container == AAFI_ESSENCE_WAVE || file.container == AAFI_ESSENCE_AIFC)) {
		/* the stream holds the samples alone; the descriptor keeps the header */
		std::string const& s = file.summary;
		EssenceFormat::Reader from_summary = [&s] (uint64_t at, size_t n, uint8_t* out) {
			if (at > s.size () || n > s.size () - at) {
				return false;
			}
			memcpy (out, s.data () + at, n);
			return true;
		};
		const bool ok = file.container == AAFI_ESSENCE_WAVE ? fmt.read_wave (from_summary, s.size (), why)
		                                                    : fmt.read_aiff (from_summary, s.size (), why);
		if (!ok) {
			return false;
		}
		// The positions read from the header copy refer to a file that is not here: the samples
		// start at byte 0 of the stream and fill it.
		fmt.data_offset = 0;
		fmt.data_bytes = size;
		fmt.has_data_chunk = true;
	} else if (file.container == AAFI_ESSENCE_PCM) {
		fmt.channels = file.channels;
		fmt.bits = file.samplesize;
		fmt.rate = file.samplerate;
		if (fmt.rate == 0) {
			fmt.rate = _aafi.Audio && _aafi.Audio->samplerate ? _aafi.Audio->samplerate : 48000;
			AAFI_WARNING (&_aafi, "\"%s\" states no sample rate: written at %u Hz", file.unique_name.c_str (), fmt.rate);
		}
		fmt.data_offset = 0;
		fmt.data_bytes = size;
		fmt.has_data_chunk = true;
	} else {
		why = "its audio is laid out in a way this reader does not know";
		return false;
	}
	if (!fmt.has_data_chunk) {
		why = "its audio stream holds no sample data";
		return false;
	}
	why = fmt.unusable ();
	return why.empty ();
}

int
EssenceExtractor::extract (aafiAudioEssenceFile& file, std::string const& folder_in, uint64_t frame_offset, uint64_t frames,
                           std::string const& name, std::string& path)
{
	path.clear ();
	auto fail = [&] (std::string const& why) {
		AAFI_ERROR (&_aafi, "Cannot extract \"%s\": %s", file.unique_name.c_str (), why.c_str ());
		return -1;
	};
	if (!file.is_embedded || file.data_object_path.empty ()) {
		return fail ("its audio is not embedded in the AAF file");
	}
	if (!_aafi.store) {
		return fail ("no AAF file is loaded");
	}
	std::string folder = folder_in;
	// Stops at one character so that the root folder "/" is kept.
	while (folder.size () > 1 && folder.back () == '/') {
		folder.pop_back ();
	}
	struct stat st;
	if (folder.empty () || stat (folder.c_str (), &st) != 0 || !S_ISDIR (st.st_mode)) {
		return fail ("the folder \"" + folder + "\" does not exist");
	}

	GsfInput* in = nullptr;
	try {
		std::unique_ptr<StoredObject> data = _aafi.store->object_at (file.data_object_path);
		in = data->data_stream (PID::EssenceData_Data);
	} catch (ReadError const& e) {
		return fail (e.what ());
	}
	if (!in) {
		return fail ("its essence data holds no audio stream");
	}
	// The stream's reference is dropped on every return from here on, failures included.
	struct Unref {
		GsfInput* in;
		~Unref () { g_object_unref (in); }
	} unref { in };

	EssenceFormat fmt;
	std::string why;
	if (!find_layout (file, in, fmt, why)) {
		return fail (why);
	}
	const uint64_t stream = (uint64_t) std::max<gsf_off_t> (0, gsf_input_size (in));
	const uint32_t block = fmt.block_align ();
	// A header can promise more than the stream holds: with 100 bytes of stream, data at 44 and 60
	// bytes promised, only 56 are there and the extraction is refused.
	if (fmt.data_offset > stream || fmt.data_bytes > stream - fmt.data_offset) {
		return fail (aafi_text ("its stream ends before its audio does (%llu of %llu bytes)",
		                        (unsigned long long) (stream > fmt.data_offset ? stream - fmt.data_offset : 0),
		                        (unsigned long long) fmt.data_bytes));
	}
	const uint64_t total = fmt.data_bytes / block;
	if (frame_offset > total) {
		return fail ("the frames asked for start past its end");
	}
	// No frame count means all up to the end, and a count past the end is cut: of 1000 frames, 200
	// from frame 900 give 100. Starting exactly at the end gives a file with a header and no
	// samples.
	const uint64_t count = frames ? std::min (frames, total - frame_offset) : total - frame_offset;
	const uint64_t out_bytes = count * block;
	// Checked before the header is built, so that neither 36 + out_bytes nor out_bytes is cut when
	// stored in 32 bits.
	if (out_bytes > max_wave_data) {
		return fail ("it is too long for a WAVE file");
	}

	std::string base = name.empty () ? file.unique_name : name;
	// create_file adds the extension itself, after any number: "Take.WAV" becomes "Take", then
	// "Take.wav" or "Take_2.wav".
	if (ends_with_wav (base)) {
		base.resize (base.size () - 4);
	}
	base = aafi_legal_file_name (base);
	const int fd = create_file (folder, base, path, why);
	if (fd < 0) {
		return fail (why);
	}

	auto abandon = [&] (std::string const& reason) {
		::close (fd);
		::unlink (path.c_str ());
		path.clear ();
		return fail (reason);
	};

	uint8_t h[44];
	memcpy (h, "RIFF", 4);
	put32 (h + 4, (uint32_t) (36 + out_bytes));
	memcpy (h + 8, "WAVEfmt ", 8);
	put32 (h + 16, 16);
	put16 (h + 20, fmt.is_float ? 3 : 1);
	put16 (h + 22, fmt.channels);
	put32 (h + 24, fmt.rate);
	put32 (h + 28, fmt.rate * block);
	put16 (h + 32, (uint16_t) block);
	put16 (h + 34, (uint16_t) (fmt.bytes_per_sample () * 8));
	memcpy (h + 36, "data", 4);
	put32 (h + 40, (uint32_t) out_bytes);
	if (!write_all (fd, h, sizeof (h))) {
		return abandon (aafi_text ("cannot write \"%s\": %s", path.c_str (), strerror (errno)));
	}

	if (out_bytes > 0 && gsf_input_seek (in, (gsf_off_t) (fmt.data_offset + frame_offset * block), G_SEEK_SET)) {
		return abandon ("its audio cannot be read");
	}
	// Pieces hold whole frames, so no sample is split between two reads and byte-swapped in
	// halves. For 24-bit stereo a block is 6 bytes and a piece 174762 * 6 = 1048572 bytes.
	const size_t piece = std::max<size_t> (block, copy_bytes / block * block);
	std::vector<uint8_t> buf (piece);
	const uint32_t bps = fmt.bytes_per_sample ();
	uint64_t left = out_bytes;
	while (left > 0) {
		const size_t n = (size_t) std::min<uint64_t> (left, piece);
		if (!gsf_input_read (in, n, buf.data ())) {
			return abandon ("its audio cannot be read");
		}
		if (fmt.big_endian && bps > 1) {
			for (size_t i = 0; i + bps <= n; i += bps) {
				std::reverse (buf.begin () + (std::ptrdiff_t) i, buf.begin () + (std::ptrdiff_t) (i + bps));
			}
		}
		if (bps == 1 && fmt.signed_8bit) {
			for (size_t i = 0; i < n; ++i) {
				// Flipping the top bit shifts signed samples to unsigned ones: silence goes from 0
				// to 128, the lowest value from -128 to 0.
				buf[i] ^= 0x80;
			}
		}
		if (!write_all (fd, buf.data (), n)) {
			return abandon (aafi_text ("cannot write \"%s\": %s", path.c_str (), strerror (errno)));
		}
		left -= n;
	}
	// Some file systems report a failed write only at close, so the file counts as finished, and
	// is recorded in usable_file_path, only after this succeeds.
	if (::close (fd) != 0) {
		::unlink (path.c_str ());
		const std::string p = path;
		path.clear ();
		return fail (aafi_text ("cannot write \"%s\": %s", p.c_str (), strerror (errno)));
	}
	file.usable_file_path = path;
	return 0;
}
