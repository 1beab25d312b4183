// Reads RIFF/WAVE, RF64 and BW64 files: the chunk list (sizes from "ds64"
// where the header says so), the PCM format and the sample frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace admstore {

// How a master on disk is read back (its chunks for the layout and settings,
// and its samples in the tests). Reads 16/24/32-bit PCM and 32-bit float,
// WAVE_FORMAT_EXTENSIBLE by its sub-format; a file cut short keeps what it
// holds. One thread; not for the audio thread (it allocates and reads disk).
class Bw64Reader {
public:
	~Bw64Reader() { close(); }

	// Parses the header and the chunk list; false (with error()) when the file
	// is not a wave file we can read.
	bool open(const std::string& path);
	// Closes the file and forgets the chunk list; the format fields keep
	// their values.
	void close();
	const std::string& error() const { return _error; }

	uint16_t format_tag() const { return _format_tag; }   // 1 PCM, 3 float
	uint16_t channels() const { return _channels; }
	uint32_t rate() const { return _rate; }
	uint16_t bits() const { return _bits; }
	uint64_t frames() const { return _frames; }
	bool is_64bit() const { return _is_64bit; }

	// Chunks by their four-character id; the first of that id counts.
	bool has_chunk(const char* id) const;
	std::vector<uint8_t> chunk(const char* id) const;   // empty when absent
	// Chunk ids in file order.
	std::vector<std::string> chunk_ids() const;

	// Reads up to n frames as interleaved floats (full scale +-1) from the
	// current frame; returns the frames read.
	size_t read(float* interleaved, size_t n);
	// Moves the current frame; false past the end or when nothing is open.
	bool seek(uint64_t frame);

private:
	// Where a chunk's body lies in the file (after its 8-byte header) and
	// how long it is (from "ds64" for a 64-bit data chunk).
	struct ChunkPlace {
		std::string id;
		uint64_t at, size;
	};
	const ChunkPlace* find(const char* id) const;

	FILE* _file = nullptr;
	std::string _error;
	std::vector<ChunkPlace> _chunks;
	uint16_t _format_tag = 0, _channels = 0, _bits = 0;
	uint32_t _rate = 0;
	uint64_t _frames = 0, _data_at = 0, _position = 0;
	bool _is_64bit = false;
};

} // namespace admstore
