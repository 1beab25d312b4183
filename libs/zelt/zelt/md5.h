#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZELT {

/** MD5 digests (for checksums of files, not for security). After a digest call,
 *  `digestChars` holds the 32 lower-case hex digits. */
class MD5
{
public:
	MD5();

	/** Digest of a file; null when it cannot be read. */
	char* digestFile(const char* filename);
	char* digestString(const char* text);
	char* digestData(const uint8_t* data, size_t len);

	char digestChars[33];
	uint8_t digestRaw[16];

private:
	void init();
	void update(const uint8_t* data, size_t len);
	void final();
	void transform(const uint8_t block[64]);

	uint32_t _state[4];
	uint64_t _count;
	uint8_t _buffer[64];
};

} // namespace ZELT
