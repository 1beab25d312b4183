/*
 * Turns a master's settings into a byte chunk and back. encode appends each field through Out and
 * decode takes them through In in the same order, so the two change together, and VERSION with
 * them. Numbers are stored little-endian, but content is copied as it lies in memory, so a change
 * to sk_content_info also changes the format.
 */
#include "admstore/master_settings.h"

#include "admstore/byte_order.h"

#include <cstring>

namespace admstore {

namespace {

const char MAGIC[4] = {'P', 'X', 'M', 'D'};
const uint32_t VERSION = 1;

class Out {
public:
	std::vector<uint8_t> bytes;
	void raw(const void* p, size_t n) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
	void u8(uint8_t v) { bytes.push_back(v); }
	void u16(uint16_t v) { uint8_t b[2]; put_le16(b, v); raw(b, 2); }
	void u32(uint32_t v) { uint8_t b[4]; put_le32(b, v); raw(b, 4); }
	void f32(float v) { uint32_t u; std::memcpy(&u, &v, 4); u32(u); }
};

// Keeps a reference, so the chunk must outlive it. A read past the end fails without moving the
// position.
class In {
public:
	In(const std::vector<uint8_t>& b) : _b(b) {}
	bool raw(void* p, size_t n)
	{
		if (_at + n > _b.size())
			return false;
		std::memcpy(p, &_b[_at], n);
		_at += n;
		return true;
	}
	bool u8(uint8_t& v) { return raw(&v, 1); }
	bool u16(uint16_t& v) { uint8_t b[2]; if (!raw(b, 2)) return false; v = get_le16(b); return true; }
	bool u32(uint32_t& v) { uint8_t b[4]; if (!raw(b, 4)) return false; v = get_le32(b); return true; }
	bool f32(float& v) { uint32_t u; if (!u32(u)) return false; std::memcpy(&v, &u, 4); return true; }

private:
	const std::vector<uint8_t>& _b;
	size_t _at = 0;
};

} // namespace

MasterSettings::MasterSettings() : content(default_content()) {}

sk_content_info MasterSettings::default_content()
{
	sk_content_info c;
	std::memset(&c, 0, sizeof c);
	c.record_version = 1;
	c.frame_rate = 6;
	return c;
}

// Descriptors already in channels survive up to n, while the per-channel settings are all cleared.
// content and the indexed settings are untouched.
void MasterSettings::resize(size_t n)
{
	channels.resize(n);
	binaural_mode.assign(n, 0);
	has_trim.assign(n, 0);
	trim.assign(n, 0.0f);
	has_group.assign(n, 0);
	group.assign(n, 0);
	flag.assign(n, 0);
}

// Each channel takes 18 bytes and each indexed setting 5. The vectors must all be as long as
// channels, which resize ensures.
std::vector<uint8_t> MasterSettings::encode() const
{
	Out o;
	o.raw(MAGIC, 4);
	o.u32(VERSION);
	o.raw(&content, sizeof content);
	o.u16((uint16_t)channels.size());
	for (size_t i = 0; i < channels.size(); ++i) {
		o.u16(channels[i].channel_index);
		o.u8(channels[i].type);
		o.u8(channels[i].reserved);
		o.u16(channels[i].id);
		o.u8(binaural_mode[i]);
		o.u8(has_trim[i]);
		o.f32(trim[i]);
		o.u8(has_group[i]);
		o.u32(group[i]);
		o.u8(flag[i]);
	}
	for (int k = 0; k < SK_INDEXED_SETTINGS; ++k) {
		o.u8(has_indexed[k]);
		o.u32(indexed[k]);
	}
	return o.bytes;
}

// Reads straight into the members, so after false they may be partly overwritten.
bool MasterSettings::decode(const std::vector<uint8_t>& chunk)
{
	In in(chunk);
	char magic[4];
	uint32_t version = 0;
	uint16_t n = 0;
	if (!in.raw(magic, 4) || std::memcmp(magic, MAGIC, 4) != 0 || !in.u32(version) || version != VERSION ||
	    !in.raw(&content, sizeof content) || !in.u16(n) || n > SK_MAX_CHANNELS)
		return false;
	resize(n);
	for (size_t i = 0; i < n; ++i) {
		uint8_t has_t = 0, has_g = 0;
		if (!in.u16(channels[i].channel_index) || !in.u8(channels[i].type) || !in.u8(channels[i].reserved) ||
		    !in.u16(channels[i].id) || !in.u8(binaural_mode[i]) || !in.u8(has_t) || !in.f32(trim[i]) ||
		    !in.u8(has_g) || !in.u32(group[i]) || !in.u8(flag[i]))
			return false;
		// Any nonzero byte counts as set, so the flags hold just 0 or 1.
		has_trim[i] = has_t != 0;
		has_group[i] = has_g != 0;
	}
	for (int k = 0; k < SK_INDEXED_SETTINGS; ++k) {
		uint8_t has = 0;
		if (!in.u8(has) || !in.u32(indexed[k]))
			return false;
		has_indexed[k] = has != 0;
	}
	// Ends the name even if the stored bytes fill the whole array.
	content.tool_name[sizeof content.tool_name - 1] = 0;
	return true;
}

} // namespace admstore
