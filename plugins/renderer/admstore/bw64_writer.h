// Writes a 24-bit PCM broadcast wave file that takes the 64-bit form of
// ITU-R BS.2088 when it passes 4 GiB: header with a reserved "JUNK" chunk,
// "fmt ", "bext", "data"; chunks after the data are added when the file is
// finished. The 64-bit form turns "JUNK" into "ds64" and carries the id
// "RF64", which BW64 readers accept and which libsndfile also reads (it does
// not know the id "BW64"). Used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace admstore {

// The fields of the "bext" chunk (EBU Tech 3285) that a master fills.
struct BextInfo {
	std::string description, originator, originator_reference;
	std::string date;   // yyyy-mm-dd
	std::string time;   // hh:mm:ss
	uint64_t time_reference = 0;   // samples since midnight
};

// A chunk written after the data when the file is finished ("chna", "axml",
// "pxmd"); padded to an even size as RIFF wants.
struct TrailingChunk {
	char id[4];
	std::vector<uint8_t> data;
};

// The file under a created master, written by the master's writer thread
// only (and finished by close once that thread has stopped). Any failed
// write is remembered: finish then fails.
class Bw64Writer {
public:
	enum { BYTES_PER_SAMPLE = 3 };

	~Bw64Writer() { abandon(); }

	// Creates (or replaces) the file and writes the header; false on failure.
	bool open(const std::string& path, uint32_t rate, uint16_t channels);
	bool is_open() const { return _file != nullptr; }
	// Appends interleaved sample bytes (whole frames: 3 bytes a sample,
	// little-endian).
	bool append(const void* bytes, size_t n);
	// Hands what was appended to the system (fflush); false on a failure now
	// or before.
	bool flush();
	// Writes the chunks after the data, the bext contents and the sizes, then
	// closes the file. With force_64bit the ds64 form is written whatever the
	// size.
	bool finish(const BextInfo& bext, const std::vector<TrailingChunk>& trailing, bool force_64bit = false);
	// Closes the file as it stands (sizes not written: a reader keeps what
	// the file holds). The file is not removed.
	void abandon();
	// Frames appended so far.
	uint64_t frames() const { return _data_bytes / ((uint64_t)_channels * BYTES_PER_SAMPLE); }

	// Offsets of the fixed header.
	enum { JUNK_AT = 12, FMT_AT = 48, BEXT_AT = 72, BEXT_SIZE = 602, DATA_AT = 682, SAMPLES_AT = 690 };

private:
	bool put(long at, const void* bytes, size_t n);

	FILE* _file = nullptr;
	uint32_t _rate = 0;
	uint16_t _channels = 0;
	uint64_t _data_bytes = 0;
	bool _failed = false;
};

} // namespace admstore
