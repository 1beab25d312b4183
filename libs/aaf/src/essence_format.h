#pragma once

/* How audio is laid out in a WAVE (RIFF) or AIFF/AIFC file or header: the
 * sample format and where the sample data lies. Read through a callback over
 * any byte source (a descriptor's header copy, an essence stream), every
 * chunk checked against the source's size. */

#include <cstdint>
#include <functional>
#include <string>

namespace AAF {

class EssenceFormat
{
public:
	/* reads n bytes at an offset; false past the end */
	typedef std::function<bool (uint64_t at, size_t n, uint8_t* out)> Reader;

	uint16_t channels = 0;
	uint16_t bits = 0;
	uint32_t rate = 0;
	bool is_float = false;
	bool big_endian = false;
	/* AIFF keeps 8-bit samples signed, WAVE unsigned */
	bool signed_8bit = false;
	uint64_t data_offset = 0;
	/* what the header says; a header without its data says 0 */
	uint64_t data_bytes = 0;
	bool has_data_chunk = false;

	uint32_t bytes_per_sample () const { return (bits + 7u) / 8u; }
	uint32_t block_align () const { return bytes_per_sample () * channels; }

	/* a sample format that can be written to a WAVE file as it is (after any
	 * byte swap); empty when it can, else what is wrong */
	std::string unusable () const;

	/* from RIFF/WAVE bytes, or AIFF/AIFC bytes; false with `why` when they are not that */
	bool read_wave (Reader const& read, uint64_t size, std::string& why);
	bool read_aiff (Reader const& read, uint64_t size, std::string& why);

	/* whether bytes start a RIFF/WAVE or an AIFF/AIFC file */
	static bool looks_like_wave (uint8_t const* first12);
	static bool looks_like_aiff (uint8_t const* first12);
};

} // namespace AAF
