/*
 * Opening walks the chunk headers once and records where the bodies lie, then checks the format
 * and sets the frame count. Chunk bodies are loaded later, on request, through the same FILE
 * handle that delivers samples. Because chunk() moves the file position, read() keeps its own
 * frame counter and seeks before reading. A failed open leaves the handle null, and the reading
 * calls then return nothing.
 */
#include "admstore/bw64_reader.h"

#include "admstore/byte_order.h"

#include <cstring>

namespace admstore {

namespace {

// A 32-bit size field with all bits set means that the real size is in the "ds64" chunk.
const uint32_t SIZE_IN_DS64 = 0xffffffffu;

} // namespace

void Bw64Reader::close()
{
	if (_file)
		std::fclose(_file);
	_file = nullptr;
	_chunks.clear();
}

bool Bw64Reader::open(const std::string& path)
{
	close();
	_error.clear();
	_file = std::fopen(path.c_str(), "rb");
	if (!_file) {
		_error = "cannot open file";
		return false;
	}
	std::fseek(_file, 0, SEEK_END);
	const uint64_t file_size = (uint64_t)std::ftell(_file);
	std::fseek(_file, 0, SEEK_SET);
	uint8_t head[12];
	if (std::fread(head, 1, 12, _file) != 12 || std::memcmp(head + 8, "WAVE", 4) != 0) {
		_error = "not a wave file";
		close();
		return false;
	}
	_is_64bit = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
	if (!_is_64bit && std::memcmp(head, "RIFF", 4) != 0) {
		_error = "not a wave file";
		close();
		return false;
	}
	// Filled in while walking, so "ds64" must come before "data" in the file for its size to be
	// used.
	uint64_t ds64_data = 0;
	uint64_t at = 12;
	while (at + 8 <= file_size) {
		uint8_t ch[8];
		if (std::fseek(_file, (long)at, SEEK_SET) != 0 || std::fread(ch, 1, 8, _file) != 8)
			break;
		ChunkPlace c{std::string((const char*)ch, 4), at + 8, get_le32(ch + 4)};
		if (c.id == "ds64" && c.size >= 24) {
			uint8_t d[24];
			if (std::fread(d, 1, 24, _file) == 24)
				ds64_data = get_le64(d + 8);   // after the RIFF size
		}
		if (_is_64bit && c.id == "data" && c.size == SIZE_IN_DS64)
			c.size = ds64_data;
		// The loop condition keeps c.at within file_size, so the subtraction cannot wrap.
		if (c.at + c.size > file_size)
			c.size = file_size - c.at;   // a file cut short: keep what is there
		_chunks.push_back(c);
		// Chunks start at even distances: a body at 20 with 5 bytes is followed by a pad byte, and
		// the next header is at 26.
		at = c.at + c.size + (c.size & 1);
	}
	const ChunkPlace* fmt = find("fmt ");
	const ChunkPlace* data = find("data");
	if (!fmt || fmt->size < 16 || !data) {
		_error = "no format or data chunk";
		close();
		return false;
	}
	const std::vector<uint8_t> f = chunk("fmt ");
	_format_tag = get_le16(&f[0]);
	_channels = get_le16(&f[2]);
	_rate = get_le32(&f[4]);
	_bits = get_le16(&f[14]);
	// In the extensible form the sub-format GUID starts at byte 24, and for the standard formats
	// its first two bytes are the plain format tag.
	if (_format_tag == 0xfffe && f.size() >= 26)
		_format_tag = get_le16(&f[24]);   // the sub-format's first two bytes
	const bool pcm = _format_tag == 1 && (_bits == 16 || _bits == 24 || _bits == 32);
	const bool flt = _format_tag == 3 && _bits == 32;
	if ((!pcm && !flt) || _channels == 0) {
		_error = "unsupported sample format";
		close();
		return false;
	}
	_data_at = data->at;
	// The division drops an incomplete last frame: 20 bytes of 24-bit stereo, at 6 bytes a frame,
	// give 3 frames.
	_frames = data->size / ((uint64_t)_channels * (_bits / 8));
	_position = 0;
	return true;
}

const Bw64Reader::ChunkPlace* Bw64Reader::find(const char* id) const
{
	for (const ChunkPlace& c : _chunks)
		if (c.id.compare(0, 4, id, 4) == 0)
			return &c;
	return nullptr;
}

bool Bw64Reader::has_chunk(const char* id) const
{
	return find(id) != nullptr;
}

std::vector<uint8_t> Bw64Reader::chunk(const char* id) const
{
	const ChunkPlace* c = find(id);
	std::vector<uint8_t> out;
	if (!c || !_file || std::fseek(_file, (long)c->at, SEEK_SET) != 0)
		return out;
	out.resize(c->size);
	// Shrinks the result to what was really read, so a short read gives a shorter vector and no
	// padding.
	out.resize(std::fread(out.data(), 1, out.size(), _file));
	return out;
}

std::vector<std::string> Bw64Reader::chunk_ids() const
{
	std::vector<std::string> ids;
	for (const ChunkPlace& c : _chunks)
		ids.push_back(c.id);
	return ids;
}

bool Bw64Reader::seek(uint64_t frame)
{
	if (!_file || frame > _frames)
		return false;
	_position = frame;
	return true;
}

size_t Bw64Reader::read(float* out, size_t n)
{
	if (!_file)
		return 0;
	const size_t bytes = _bits / 8, frame_bytes = bytes * _channels;
	// seek() and read() keep _position at or below _frames, so this difference cannot wrap; at the
	// end of the data n becomes 0.
	if (n > _frames - _position)
		n = (size_t)(_frames - _position);
	if (std::fseek(_file, (long)(_data_at + _position * frame_bytes), SEEK_SET) != 0)
		return 0;
	std::vector<uint8_t> raw(n * frame_bytes);
	n = std::fread(raw.data(), 1, raw.size(), _file) / frame_bytes;
	for (size_t i = 0; i < n * _channels; ++i) {
		const uint8_t* p = &raw[i * bytes];
		float v;
		if (_format_tag == 3) {
			std::memcpy(&v, p, 4);
		} else if (_bits == 16) {
			v = (float)(int16_t)get_le16(p) / 32768.0f;
		} else if (_bits == 24) {
			// The sample goes into the top three bytes so that the shift back by 8 extends its
			// sign: FF FF FF becomes 0xFFFFFF00 and then -1.
			const int32_t s = (int32_t)(((uint32_t)p[0] << 8) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 24)) >> 8;
			v = (float)s / 8388608.0f;
		} else {
			v = (float)((double)(int32_t)get_le32(p) / 2147483648.0);
		}
		out[i] = v;
	}
	_position += n;
	return n;
}

} // namespace admstore
