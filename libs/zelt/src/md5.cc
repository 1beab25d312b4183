/*
 * Computes the MD5 digest of a buffer, string or file and keeps it in the object as raw bytes and
 * as hex text. init sets the start state, update passes the data to transform in 64-byte blocks,
 * and final pads the data and writes the digest. Between updates _count is the number of bytes fed
 * so far, and _count % 64 tells how many of them wait in _buffer. The returned pointer refers to
 * the object's own text, which the next digest overwrites.
 */
#include "zelt/md5.h"

#include <cstdio>
#include <cstring>

namespace ZELT {

namespace {

// c must be 1 to 31, because shifting by 32 is undefined; the amounts in R run from 4 to 23.
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

const uint32_t K[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int R[64] = {
	7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
	5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
	4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
	6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

} // namespace

MD5::MD5()
{
	init();
	memset(digestChars, 0, sizeof(digestChars));
	memset(digestRaw, 0, sizeof(digestRaw));
}

void
MD5::init()
{
	_state[0] = 0x67452301;
	_state[1] = 0xefcdab89;
	_state[2] = 0x98badcfe;
	_state[3] = 0x10325476;
	_count = 0;
	memset(_buffer, 0, sizeof(_buffer));
}

void
MD5::transform(const uint8_t block[64])
{
	uint32_t m[16];
	for (int i = 0; i < 16; ++i) {
		// Builds each word low byte first by shifting, so the result does not depend on the byte
		// order of the host.
		m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
		       (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
	}
	uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
	for (int i = 0; i < 64; ++i) {
		uint32_t f;
		int g;
		if (i < 16) {
			f = (b & c) | (~b & d);
			g = i;
		} else if (i < 32) {
			f = (d & b) | (~d & c);
			// Each round of 16 steps uses all 16 words in a different order; here i = 16 takes
			// word 1 (81 % 16) and i = 17 word 6.
			g = (5 * i + 1) % 16;
		} else if (i < 48) {
			f = b ^ c ^ d;
			g = (3 * i + 5) % 16;
		} else {
			f = c ^ (b | ~d);
			g = (7 * i) % 16;
		}
		uint32_t tmp = d;
		d = c;
		c = b;
		// Needs the old a, so a receives the saved d afterwards.
		b = b + rotl(a + f + K[i] + m[g], R[i]);
		a = tmp;
	}
	_state[0] += a;
	_state[1] += b;
	_state[2] += c;
	_state[3] += d;
}

void
MD5::update(const uint8_t* data, size_t len)
{
	size_t have = static_cast<size_t>(_count % 64);
	_count += len;
	size_t i = 0;
	if (have) {
		// With 60 bytes waiting, need is 4: a 3-byte piece is just stored, while a 10-byte piece
		// completes the block and leaves 6 bytes for the buffer.
		size_t need = 64 - have;
		if (len < need) {
			memcpy(_buffer + have, data, len);
			return;
		}
		memcpy(_buffer + have, data, need);
		transform(_buffer);
		i = need;
	}
	for (; i + 64 <= len; i += 64) {
		transform(data + i);
	}
	memcpy(_buffer, data + i, len - i);
}

void
MD5::final()
{
	// Taken before padding, because update counts the padding bytes too.
	uint64_t bits = _count * 8;
	uint8_t pad = 0x80;
	update(&pad, 1);
	uint8_t zero = 0;
	// Stops at 56 to leave room for the 8 length bytes. A 3-byte message gets 0x80 and 52 zeros; a
	// 60-byte one spills into a second block.
	while (_count % 64 != 56) {
		update(&zero, 1);
	}
	uint8_t len[8];
	for (int i = 0; i < 8; ++i) {
		len[i] = static_cast<uint8_t>(bits >> (8 * i));
	}
	update(len, 8);
	for (int i = 0; i < 4; ++i) {
		for (int j = 0; j < 4; ++j) {
			digestRaw[i * 4 + j] = static_cast<uint8_t>(_state[i] >> (8 * j));
		}
	}
	for (int i = 0; i < 16; ++i) {
		// Writes two digits and a terminator that the next pass overwrites, so digestChars needs
		// 33 bytes.
		snprintf(digestChars + 2 * i, 3, "%02x", digestRaw[i]);
	}
}

char*
MD5::digestData(const uint8_t* data, size_t len)
{
	init();
	update(data, len);
	final();
	return digestChars;
}

char*
MD5::digestString(const char* text)
{
	return digestData(reinterpret_cast<const uint8_t*>(text ? text : ""), text ? strlen(text) : 0);
}

char*
MD5::digestFile(const char* filename)
{
	FILE* f = filename ? fopen(filename, "rb") : nullptr;
	if (!f) {
		return nullptr;
	}
	init();
	uint8_t buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		update(buf, n);
	}
	// fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
	// must come before fclose.
	bool err = ferror(f);
	fclose(f);
	if (err) {
		return nullptr;
	}
	final();
	return digestChars;
}

} // namespace ZELT
