/*
 * The header goes out first with its sizes still zero, samples are appended behind it, and
 * finish() adds the trailing chunks before seeking back to fill in the "bext" body and the sizes.
 * This works because the header has a fixed length: choosing the 64-bit form overwrites reserved
 * bytes and moves no samples. A failed append is sticky, so later appends, flushes and the finish
 * report failure too.
 */
#include "admstore/bw64_writer.h"

#include "admstore/byte_order.h"

#include <algorithm>
#include <cstring>

namespace admstore {

bool Bw64Writer::open(const std::string& path, uint32_t rate, uint16_t channels)
{
	abandon();
	_file = std::fopen(path.c_str(), "wb");
	if (!_file)
		return false;
	_rate = rate;
	_channels = channels;
	_data_bytes = 0;
	_failed = false;
	std::vector<uint8_t> h(SAMPLES_AT, 0);
	std::memcpy(&h[0], "RIFF", 4);
	std::memcpy(&h[8], "WAVE", 4);
	std::memcpy(&h[JUNK_AT], "JUNK", 4);
	// 28 bytes is also the size of the "ds64" body written by finish(). With its 8-byte header the
	// chunk fills bytes 12 to 47, right up to FMT_AT.
	put_le32(&h[JUNK_AT + 4], 28);
	std::memcpy(&h[FMT_AT], "fmt ", 4);
	put_le32(&h[FMT_AT + 4], 16);
	put_le16(&h[FMT_AT + 8], 1);   // WAVE_FORMAT_PCM
	put_le16(&h[FMT_AT + 10], channels);
	put_le32(&h[FMT_AT + 12], rate);
	put_le32(&h[FMT_AT + 16], rate * channels * BYTES_PER_SAMPLE);
	put_le16(&h[FMT_AT + 20], (uint16_t)(channels * BYTES_PER_SAMPLE));
	put_le16(&h[FMT_AT + 22], 8 * BYTES_PER_SAMPLE);
	std::memcpy(&h[BEXT_AT], "bext", 4);
	put_le32(&h[BEXT_AT + 4], BEXT_SIZE);
	std::memcpy(&h[DATA_AT], "data", 4);
	if (std::fwrite(h.data(), 1, h.size(), _file) != h.size()) {
		abandon();
		return false;
	}
	return true;
}

bool Bw64Writer::append(const void* bytes, size_t n)
{
	if (!_file || _failed)
		return false;
	if (std::fwrite(bytes, 1, n, _file) != n) {
		_failed = true;
		return false;
	}
	_data_bytes += n;
	return true;
}

bool Bw64Writer::flush()
{
	if (!_file || _failed)
		return false;
	return std::fflush(_file) == 0;
}

bool Bw64Writer::put(long at, const void* bytes, size_t n)
{
	return std::fseek(_file, at, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, _file) == n;
}

bool Bw64Writer::finish(const BextInfo& bext, const std::vector<TrailingChunk>& trailing, bool force_64bit)
{
	if (!_file)
		return false;
	bool ok = !_failed;
	// The pad byte is not counted in _data_bytes: three mono frames are 9 bytes, the data size
	// stays 9 and the next chunk starts after a tenth byte.
	if (ok && (_data_bytes & 1))
		ok = std::fputc(0, _file) != EOF;
	for (const TrailingChunk& c : trailing) {
		if (!ok)
			break;
		uint8_t head[8];
		std::memcpy(head, c.id, 4);
		put_le32(head + 4, (uint32_t)c.data.size());
		ok = std::fwrite(head, 1, 8, _file) == 8 && std::fwrite(c.data.data(), 1, c.data.size(), _file) == c.data.size();
		if (ok && (c.data.size() & 1))
			ok = std::fputc(0, _file) != EOF;
	}
	// The end must be taken here, because the put() calls below move the file position back into
	// the header.
	const long end = ok ? std::ftell(_file) : -1;
	ok = ok && end > 0;

	std::vector<uint8_t> b(BEXT_SIZE, 0);
	auto text = [&](size_t at, size_t width, const std::string& s) {
		// Longer text is cut at the field width and shorter text leaves zeros behind it; a text
		// that fills its field has no terminator.
		std::memcpy(&b[at], s.data(), std::min(width, s.size()));
	};
	text(0, 256, bext.description);
	text(256, 32, bext.originator);
	text(288, 32, bext.originator_reference);
	text(320, 10, bext.date);
	text(330, 8, bext.time);
	put_le32(&b[338], (uint32_t)(bext.time_reference & 0xffffffffu));
	put_le32(&b[342], (uint32_t)(bext.time_reference >> 32));
	put_le16(&b[346], 1);
	ok = ok && put(BEXT_AT + 8, b.data(), b.size());

	if (ok) {
		const uint64_t riff_size = (uint64_t)end - 8;
		uint8_t size32[4];
		if (force_64bit || riff_size > 0xffffffffull || _data_bytes > 0xffffffffull) {
			uint8_t ds64[36];
			std::memcpy(ds64, "ds64", 4);
			put_le32(ds64 + 4, 28);
			put_le64(ds64 + 8, riff_size);
			put_le64(ds64 + 16, _data_bytes);
			put_le64(ds64 + 24, frames());
			put_le32(ds64 + 32, 0);
			// In the 64-bit form both 32-bit size fields hold all ones, which sends a reader to
			// "ds64" for the real values.
			put_le32(size32, 0xffffffffu);
			ok = put(0, "RF64", 4) && put(4, size32, 4) && put(JUNK_AT, ds64, sizeof ds64) && put(DATA_AT + 4, size32, 4);
		} else {
			put_le32(size32, (uint32_t)riff_size);
			ok = put(4, size32, 4);
			put_le32(size32, (uint32_t)_data_bytes);
			ok = ok && put(DATA_AT + 4, size32, 4);
		}
	}
	// Closing writes out what stdio still buffers, so its result counts towards success. It runs
	// after earlier failures as well, so the handle is released on every path that gets here.
	const bool closed = std::fclose(_file) == 0;
	_file = nullptr;
	return ok && closed;
}

void Bw64Writer::abandon()
{
	if (_file)
		std::fclose(_file);
	_file = nullptr;
}

} // namespace admstore
