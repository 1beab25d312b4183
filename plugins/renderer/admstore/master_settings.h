// What a master keeps beside its audio and ADM: content information, the
// channel table, binaural render modes and the stored settings. Saved in the
// master's private "pxmd" chunk so that opening the master gives them back.
#pragma once

#include "admstore/admstore.h"

#include <vector>

namespace admstore {

// One per master: filled by open from the "pxmd" chunk, or by the caller's
// setters on a created master before it closes (close encodes it). The
// has_* flags tell a setting given from one never given, whose value is 0.
// Not thread-safe: the setters run on the thread that made the master.
struct MasterSettings {
	sk_content_info content;
	std::vector<kit_channel_desc> channels;
	std::vector<uint8_t> binaural_mode;
	std::vector<uint8_t> has_trim;
	std::vector<float> trim;
	std::vector<uint8_t> has_group;
	std::vector<uint32_t> group;
	std::vector<uint8_t> flag;
	bool has_indexed[SK_INDEXED_SETTINGS] = {};
	uint32_t indexed[SK_INDEXED_SETTINGS] = {};

	// The kit's default content information, no channels.
	MasterSettings();
	// n channels with no settings.
	void resize(size_t n);
	// The "pxmd" chunk: magic "PXMD", a version, then every field above.
	std::vector<uint8_t> encode() const;
	// False when the chunk is not one we wrote (or is cut short).
	bool decode(const std::vector<uint8_t>& chunk);
	static sk_content_info default_content();
};

} // namespace admstore
