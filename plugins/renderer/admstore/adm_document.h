// The ADM description of a master (ITU-R BS.2076) as the kit writes and reads
// it: beds and objects over the file's tracks, object metadata as blocks in
// room coordinates, and the "chna" track allocation (ITU-R BS.2088) that ties
// tracks to it. Values are kept in the kit's units (kit_types.h); the
// conversion to and from ADM's cartesian coordinates happens here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace admstore {

// One audioBlockFormat of an object channel: where the object is from `time`
// on and how it gets there. The defaults are the room centre, no size, unit
// gain, a jump: the block of an object that never had a record.
struct AdmBlock {
	uint64_t time = 0;   // samples from the start of the file
	// room coordinates and extent, 0..1 (kit_event); z is 0 when the record
	// had elevation switched off
	float x = 0.5f, y = 0.5f, z = 0.0f;
	float size_x = 0.0f, size_y = 0.0f, size_z = 0.0f;
	float gain = 1.0f;   // linear
	uint32_t ramp = 0;   // samples
	bool snap = false;
	uint8_t zones = 0;   // zone mask 0..5 (objrender.h)

	// Same place and treatment (time and ramp aside).
	bool same_values(const AdmBlock& o) const;
};

// One audioObject: a bed (several tracks, one speaker code each, no blocks)
// or one object channel (one track and its blocks).
struct AdmObject {
	enum Kind { BED, OBJECT };
	Kind kind = OBJECT;
	uint16_t id = 0;                // bed id or object id
	std::string name;
	std::vector<uint16_t> tracks;   // master channels, 0-based
	std::vector<uint8_t> codes;     // bed: the speaker code of each track
	std::vector<AdmBlock> blocks;   // object: in time order, the first at 0
};

// The whole description of a master: MasterFile composes one from the
// channel table and the collected blocks when it closes (axml, chna), and
// parses one from a master of another tool when it opens. Plain data, no
// threads of its own; used off the audio thread only (it allocates).
class AdmDocument {
public:
	std::string programme_name = "Master";
	uint32_t rate = 48000;
	uint64_t length = 0;      // frames
	double start = 0.0;       // programme start, seconds
	uint16_t track_count = 0;
	std::vector<AdmObject> objects;

	// The "axml" chunk's XML text and the "chna" chunk's bytes for the
	// objects above, tracks numbered from 1 as the chunk counts them.
	std::string axml() const;
	std::vector<uint8_t> chna() const;
	// Reads an "axml" document with its "chna" table. False (with a reason
	// in *error) when the XML is malformed or names things it does not hold.
	bool parse(const std::vector<uint8_t>& axml, const std::vector<uint8_t>& chna, uint32_t file_rate,
	           std::string* error);

	// Speaker label (BS.2051) of a bed code, and the code of a label (-1 when
	// unknown).
	static const char* speaker_label(uint8_t code);
	static int code_of_label(const std::string& label);
	// "hh:mm:ss.zzzzz" and back; the reader also takes any number of
	// decimals and the "S" sample-fraction form.
	static std::string time_text(uint64_t samples, uint32_t rate);
	static bool parse_time(const std::string& text, uint32_t rate, uint64_t* samples);
};

} // namespace admstore
