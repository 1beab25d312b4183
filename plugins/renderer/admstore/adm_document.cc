/*
 * Converts a master's description between the AdmDocument fields and two file forms, the axml XML
 * text and the binary chna track table. Writing goes through axml() and chna(), which walk the
 * objects separately and number the formats by the same rules, so their IDs agree only while both
 * keep those rules and the object list is unchanged. Reading goes through parse(), which maps
 * track UIDs to tracks, indexes packs and channels from the XML tree, then resolves each
 * audioObject through those maps. The speaker and zone tables serve both directions, as does the
 * pair time_text() and parse_time().
 */
#include "admstore/adm_document.h"

#include "admstore/byte_order.h"
#include "common/kit_types.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace admstore {

namespace {

// One row of the bed speaker table: label goes out as speakerLabel and is matched on reading, name
// becomes the channel's name, and the angles in degrees are written as its position.
struct SpeakerInfo {
	const char* label;
	const char* name;
	float azimuth, elevation;
};

// The row index is the bed code: speaker_label() and axml() look rows up by code, and
// code_of_label() returns the index it found. Reordering rows therefore changes the meaning of
// stored codes.
const SpeakerInfo SPEAKERS[KIT_BED_CODE_COUNT] = {
	{"M+030", "FrontLeft", 30, 0},        {"M-030", "FrontRight", -30, 0},
	{"M+000", "FrontCentre", 0, 0},       {"LFE1", "LowFrequencyEffects", 0, -30},
	{"M+110", "SurroundLeft", 110, 0},    {"M-110", "SurroundRight", -110, 0},
	{"M+090", "SideLeft", 90, 0},         {"M-090", "SideRight", -90, 0},
	{"M+135", "RearLeft", 135, 0},        {"M-135", "RearRight", -135, 0},
	{"U+045", "TopFrontLeft", 45, 30},    {"U-045", "TopFrontRight", -45, 30},
	{"U+090", "TopSideLeft", 90, 30},     {"U-090", "TopSideRight", -90, 30},
	{"U+135", "TopRearLeft", 135, 30},    {"U-135", "TopRearRight", -135, 30},
	{"M+060", "FrontLeftWide", 60, 0},    {"M-060", "FrontRightWide", -60, 0},
};

// Speaker groups of the renderer's zone masks 0..5: sides, rears, tops.
enum { ZONE_SIDES = 1, ZONE_REARS = 2, ZONE_TOPS = 4 };
// The index is the renderer's mask, the value the groups it covers: mask 3 gives 1 | 2 = 3, mask 5
// gives 7. Sides with tops (5) and rears with tops (6) have no mask.
const uint8_t ZONE_GROUPS[6] = {0, ZONE_SIDES, ZONE_REARS, ZONE_SIDES | ZONE_REARS, ZONE_TOPS,
                                ZONE_SIDES | ZONE_REARS | ZONE_TOPS};

// The box, in ADM cartesian coordinates, that stands for one group in a zoneExclusion. The reader
// recognises a box by its min_y and min_z alone and ignores the name.
struct ZoneBox {
	uint8_t group;
	const char* name;
	float min_x, max_x, min_y, max_y, min_z, max_z;
};
const ZoneBox ZONE_BOXES[3] = {
	{ZONE_SIDES, "Sides", -1, 1, 0, 0, 0, 0},
	{ZONE_REARS, "Rears", -1, 1, -1, -1, 0, 0},
	{ZONE_TOPS, "Tops", -1, 1, -1, 1, 1, 1},
};

// Bytes per chna entry: track index 2, track UID 12, track format ID 14, pack format ID 11, and
// one byte of padding left at zero.
const size_t CHNA_ENTRY = 40;

// Upper case, zero-padded; digits is a minimum width, so hex(10, 4) gives "000A" while a larger
// value grows longer instead of being cut.
std::string hex(unsigned v, int digits)
{
	char b[16];
	std::snprintf(b, sizeof b, "%0*X", digits, v);
	return b;
}

std::string num(double v)
{
	char b[32];
	std::snprintf(b, sizeof b, "%.6f", v);
	return b;
}

// Makes text fit for element content and for attribute values in double quotes, the only quotes
// axml() uses, which is why the apostrophe passes unescaped.
std::string escape(const std::string& s)
{
	std::string out;
	for (char c : s) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '"': out += "&quot;"; break;
		default:
			// Control characters other than tab are dropped, line breaks included. The cast
			// matters where char is signed: without it the bytes of UTF-8 sequences would be
			// negative and get dropped too.
			if ((unsigned char)c >= 0x20 || c == '\t')
				out += c;
		}
	}
	return out;
}

// IDs of one object's formats: type 0001 (DirectSpeakers) or 0003 (Objects),
// numbered from 0x1001 within each type.
struct FormatIds {
	std::string pack;
	std::vector<std::string> channels;   // one per track ("yyyyxxxx")
};

// xmlNodeGetContent returns an allocated copy, so it is copied into the string and freed here. An
// element without content gives an empty string.
std::string text_of(xmlNode* n)
{
	xmlChar* c = xmlNodeGetContent(n);
	std::string s = c ? (const char*)c : "";
	xmlFree(c);
	return s;
}

// A missing attribute and an empty one both come back as an empty string, so callers can't tell
// them apart.
std::string attr(xmlNode* n, const char* name)
{
	xmlChar* c = xmlGetProp(n, (const xmlChar*)name);
	std::string s = c ? (const char*)c : "";
	xmlFree(c);
	return s;
}

// Compares the local name only, so elements match whatever namespace or prefix the document uses.
// The type test comes first because text and comment nodes are siblings in the same lists.
bool is(xmlNode* n, const char* name)
{
	return n->type == XML_ELEMENT_NODE && std::strcmp((const char*)n->name, name) == 0;
}

// Falls back when no number can be read at the start or when it is infinite or NaN; text after the
// number is ignored, so "0.5 m" reads as 0.5.
float to_float(const std::string& s, float fallback)
{
	char* end = nullptr;
	const float v = std::strtof(s.c_str(), &end);
	return end != s.c_str() && std::isfinite(v) ? v : fallback;
}

float clip01(float v)
{
	return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// The blocks are pointers into the libxml2 tree, not copies, so they are valid only until parse()
// frees the document.
struct ParsedChannel {
	std::string type;
	std::vector<xmlNode*> blocks;
};

// The order of the channel references counts: parse() pairs the pack's channel t with the object's
// track UID t.
struct ParsedPack {
	std::string type;
	std::vector<std::string> channels;
};

// Fills out from one audioBlockFormat element. Sub-elements that are absent leave the field as the
// caller set it, so out should arrive with its defaults; only ramp is set in every case. The
// duration is in samples.
void read_object_block(xmlNode* b, uint32_t rate, AdmBlock& out, uint64_t duration)
{
	bool spherical = false;
	float az = 0, el = 0;
	bool cartesian_flag = false;
	bool jump = false;
	float interpolation = -1.0f;
	for (xmlNode* c = b->children; c; c = c->next) {
		if (is(c, "cartesian")) {
			cartesian_flag = text_of(c) == "1";
		} else if (is(c, "position")) {
			const std::string coord = attr(c, "coordinate");
			const float v = to_float(text_of(c), 0.0f);
			// ADM coordinates run -1..1 with Y pointing to the front, room coordinates 0..1 with y
			// growing to the rear. X = -0.5 gives x = 0.25, and Y = 1 gives y = 0. Z keeps its
			// scale, so anything below the floor plane becomes 0.
			if (coord == "X")
				out.x = clip01((v + 1.0f) / 2.0f);
			else if (coord == "Y")
				out.y = clip01((1.0f - v) / 2.0f);
			else if (coord == "Z")
				out.z = clip01(v);
			else if (coord == "azimuth")
				az = v, spherical = true;
			else if (coord == "elevation")
				el = v, spherical = true;
		} else if (is(c, "width")) {
			// ADM extents are twice the room's, as the room is 2 wide there: a width of 0.5
			// becomes 0.25. axml() doubles the value again.
			out.size_x = clip01(to_float(text_of(c), 0.0f) / 2.0f);
		} else if (is(c, "depth")) {
			out.size_y = clip01(to_float(text_of(c), 0.0f) / 2.0f);
		} else if (is(c, "height")) {
			out.size_z = clip01(to_float(text_of(c), 0.0f) / 2.0f);
		} else if (is(c, "gain")) {
			const float g = to_float(text_of(c), 1.0f);
			// A gain in dB is turned into a linear factor, so -20 dB gives 0.1; without that unit
			// the number already is linear.
			out.gain = attr(c, "gainUnit") == "dB" ? std::pow(10.0f, g / 20.0f) : g;
		} else if (is(c, "jumpPosition")) {
			jump = text_of(c) == "1";
			const std::string len = attr(c, "interpolationLength");
			if (!len.empty())
				interpolation = to_float(len, 0.0f);
		} else if (is(c, "channelLock")) {
			out.snap = text_of(c) == "1";
		} else if (is(c, "zoneExclusion")) {
			uint8_t groups = 0;
			for (xmlNode* z = c->children; z; z = z->next) {
				if (!is(z, "zone"))
					continue;
				const float min_y = to_float(attr(z, "minY"), 0), min_z = to_float(attr(z, "minZ"), 0);
				// Height is tested first because the tops box also starts at minY = -1 and would
				// otherwise count as rears. Whatever is neither high nor fully at the back counts
				// as sides.
				if (min_z >= 1.0f)
					groups |= ZONE_TOPS;
				else if (min_y <= -1.0f)
					groups |= ZONE_REARS;
				else
					groups |= ZONE_SIDES;
			}
			// Translates the collected groups back to a mask. A combination without a mask, such
			// as sides with tops, matches nothing and leaves out.zones unchanged.
			for (uint8_t m = 0; m < 6; ++m)
				if (ZONE_GROUPS[m] == groups)
					out.zones = m;
		}
	}
	// Done after the loop because the sub-elements may come in any order, and both angles and the
	// cartesian flag must be known first. With the flag set, the angles are ignored.
	if (spherical && !cartesian_flag) {
		// Positive azimuth is to the left, which is small x. Azimuth 30 at elevation 0 gives x =
		// (1 - 0.5) / 2 = 0.25 and y = (1 - 0.866) / 2 = 0.067. The distance isn't read, so the
		// source lies on the unit sphere.
		const float a = az * 3.14159265f / 180.0f, e = el * 3.14159265f / 180.0f;
		out.x = clip01((1.0f - std::sin(a) * std::cos(e)) / 2.0f);
		out.y = clip01((1.0f - std::cos(a) * std::cos(e)) / 2.0f);
		out.z = clip01(std::sin(e));
	}
	// Without a jump the position moves over the whole block.
	if (jump)
		out.ramp = interpolation > 0.0f ? (uint32_t)std::lround(interpolation * rate) : 0;
	else
		out.ramp = (uint32_t)std::min<uint64_t>(duration, 0xffffffffu);
}

} // namespace

// Compares the floats exactly, without a tolerance, so the smallest change in position or gain
// makes two blocks differ.
bool AdmBlock::same_values(const AdmBlock& o) const
{
	return x == o.x && y == o.y && z == o.z && size_x == o.size_x && size_y == o.size_y && size_z == o.size_z &&
	       gain == o.gain && snap == o.snap && zones == o.zones;
}

// A code outside the table gets the front centre label, so the result is never null.
const char* AdmDocument::speaker_label(uint8_t code)
{
	return code < KIT_BED_CODE_COUNT ? SPEAKERS[code].label : "M+000";
}

int AdmDocument::code_of_label(const std::string& label)
{
	// Labels may carry a "urn:itu:bs:2051:x:speaker:" prefix.
	const std::string bare = label.substr(label.rfind(':') == std::string::npos ? 0 : label.rfind(':') + 1);
	for (int c = 0; c < KIT_BED_CODE_COUNT; ++c)
		if (bare == SPEAKERS[c].label)
			return c;
	// "LFE1" has already matched in the table; these other names fold into the one LFE code the
	// bed has.
	return bare == "LFE" || bare == "LFE2" ? KIT_BED_LFE : -1;
}

std::string AdmDocument::time_text(uint64_t samples, uint32_t rate)
{
	const uint64_t units = (samples * 100000 + rate / 2) / rate;   // 1/100000 s
	const uint64_t secs = units / 100000;
	char b[40];
	std::snprintf(b, sizeof b, "%02llu:%02llu:%02llu.%05llu", (unsigned long long)(secs / 3600),
	              (unsigned long long)(secs / 60 % 60), (unsigned long long)(secs % 60),
	              (unsigned long long)(units % 100000));
	return b;
}

// Writes *samples only on success. Callers in parse() ignore the result in places and rely on the
// value they set beforehand surviving a failure.
bool AdmDocument::parse_time(const std::string& text, uint32_t rate, uint64_t* samples)
{
	unsigned h = 0, m = 0, s = 0;
	int used = 0;
	// %n stores how many characters were consumed and doesn't count towards the result, hence 3.
	// It marks where the fraction starts.
	if (std::sscanf(text.c_str(), "%u:%u:%u%n", &h, &m, &s, &used) != 3)
		return false;
	const uint64_t whole = ((uint64_t)h * 3600 + m * 60 + s) * rate;
	const char* rest = text.c_str() + used;
	if (*rest == 0) {
		*samples = whole;
		return true;
	}
	if (*rest != '.')
		return false;
	++rest;
	const char* sep = std::strchr(rest, 'S');
	if (sep) {   // "nnnnnSddddd": nnnnn samples at rate ddddd
		// The fraction carries its own rate and is rescaled to the file's: "00:00:01.24000S48000"
		// in a 96000 file gives 96000 + 24000 / 48000 * 96000 = 144000. A zero or unreadable rate
		// is refused, which also prevents a division by zero.
		const double n = std::atof(std::string(rest, sep).c_str()), d = std::atof(sep + 1);
		if (d <= 0)
			return false;
		*samples = whole + (uint64_t)std::llround(n / d * rate);
		return true;
	}
	// Each digit weighs a tenth of the one before, so ".25" sums to 0.2 + 0.05 and gives 12000
	// samples at 48000.
	double frac = 0.0, scale = 0.1;
	for (; *rest; ++rest, scale /= 10) {
		if (*rest < '0' || *rest > '9')
			return false;
		frac += (*rest - '0') * scale;
	}
	*samples = whole + (uint64_t)std::llround(frac * rate);
	return true;
}

// Builds a 4-byte header and one entry per track of each object. The header is filled in last,
// since the number of entries is known only after the loop.
std::vector<uint8_t> AdmDocument::chna() const
{
	std::vector<uint8_t> out(4);
	uint16_t entries = 0;
	unsigned bed_channel = 0, object_count = 0;
	for (const AdmObject& o : objects) {
		// A bed's pack is numbered by its place among all objects, an object's pack by its place
		// among the non-bed objects. A bed in front of two objects gives AP_00011001, AP_00031001
		// and AP_00031002.
		const bool bed = o.kind == AdmObject::BED;
		const std::string pack = bed ? "AP_0001" + hex(0x1001 + (unsigned)(&o - &objects[0]), 4)
		                             : "AP_0003" + hex(0x1001 + object_count, 4);
		for (size_t t = 0; t < o.tracks.size(); ++t) {
			// Bed channels count on across all beds, one number per track, while an object channel
			// shares its number with its pack.
			const std::string ch = bed ? "0001" + hex(0x1001 + bed_channel++, 4) : "0003" + hex(0x1001 + object_count, 4);
			uint8_t e[CHNA_ENTRY] = {};
			put_le16(e, (uint16_t)(o.tracks[t] + 1));
			// Track UIDs carry the track number from 1 in hex, so track 9 is ATU_0000000A. The
			// copied lengths match these IDs exactly and leave out the terminating zero.
			std::memcpy(e + 2, ("ATU_" + hex(o.tracks[t] + 1, 8)).c_str(), 12);
			std::memcpy(e + 14, ("AT_" + ch + "_01").c_str(), 14);
			std::memcpy(e + 28, pack.c_str(), 11);
			out.insert(out.end(), e, e + CHNA_ENTRY);
			++entries;
		}
		if (!bed)
			++object_count;
	}
	put_le16(&out[0], track_count);
	put_le16(&out[2], entries);
	return out;
}

// Builds the text in one pass over the objects. For a bed, codes must have an entry for each
// track, as it is indexed by track without a check.
std::string AdmDocument::axml() const
{
	std::string x;
	x.reserve(4096);
	const std::string whole = time_text(length, rate);
	x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
	x += "<ebuCoreMain xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns=\"urn:ebu:metadata-schema:ebuCore_2016\" "
	     "schema=\"EBU_CORE_20161222.xsd\" xml:lang=\"en\">\n";
	x += " <coreMetadata>\n  <format>\n   <audioFormatExtended version=\"ITU-R_BS.2076-2\">\n";
	// The start is rounded to samples before the length is added, so that end minus start is the
	// length. A negative start counts as 0, since converting it to an unsigned count would wrap.
	x += "    <audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + escape(programme_name) +
	     "\" start=\"" + time_text((uint64_t)std::llround(std::max(0.0, start) * rate), rate) + "\" end=\"" +
	     time_text((uint64_t)std::llround(std::max(0.0, start) * rate) + length, rate) + "\">\n";
	x += "     <audioContentIDRef>ACO_1001</audioContentIDRef>\n    </audioProgramme>\n";
	x += "    <audioContent audioContentID=\"ACO_1001\" audioContentName=\"" + escape(programme_name) + "\">\n";
	for (size_t i = 0; i < objects.size(); ++i)
		x += "     <audioObjectIDRef>AO_" + hex(0x1001 + (unsigned)i, 4) + "</audioObjectIDRef>\n";
	x += "    </audioContent>\n";

	// One pass over the objects feeds four strings, which are joined at the end so that elements
	// of a kind stand together. The two counters number bed channels and objects as in chna() and
	// must advance at the same points.
	std::string packs, channels, streams, uids;
	unsigned bed_channel = 0, object_count = 0;
	for (size_t i = 0; i < objects.size(); ++i) {
		const AdmObject& o = objects[i];
		const bool bed = o.kind == AdmObject::BED;
		const std::string type = bed ? "0001" : "0003", def = bed ? "DirectSpeakers" : "Objects";
		const std::string pack = "AP_" + type + hex(bed ? 0x1001 + (unsigned)i : 0x1001 + object_count, 4);
		x += "    <audioObject audioObjectID=\"AO_" + hex(0x1001 + (unsigned)i, 4) + "\" audioObjectName=\"" +
		     escape(o.name) + "\" start=\"00:00:00.00000\" duration=\"" + whole + "\">\n";
		x += "     <audioPackFormatIDRef>" + pack + "</audioPackFormatIDRef>\n";
		for (uint16_t t : o.tracks)
			x += "     <audioTrackUIDRef>ATU_" + hex(t + 1u, 8) + "</audioTrackUIDRef>\n";
		x += "    </audioObject>\n";

		packs += "    <audioPackFormat audioPackFormatID=\"" + pack + "\" audioPackFormatName=\"" + escape(o.name) +
		         "\" typeLabel=\"" + type + "\" typeDefinition=\"" + def + "\">\n";
		for (size_t t = 0; t < o.tracks.size(); ++t) {
			const std::string id = type + hex(bed ? 0x1001 + bed_channel++ : 0x1001 + object_count, 4);
			const std::string cname = bed ? SPEAKERS[o.codes[t] < KIT_BED_CODE_COUNT ? o.codes[t] : (uint8_t)KIT_BED_C].name
			                              : o.name;
			packs += "     <audioChannelFormatIDRef>AC_" + id + "</audioChannelFormatIDRef>\n";
			channels += "    <audioChannelFormat audioChannelFormatID=\"AC_" + id + "\" audioChannelFormatName=\"" +
			            escape(cname) + "\" typeLabel=\"" + type + "\" typeDefinition=\"" + def + "\">\n";
			if (bed) {
				const SpeakerInfo& s = SPEAKERS[o.codes[t] < KIT_BED_CODE_COUNT ? o.codes[t] : (uint8_t)KIT_BED_C];
				if (o.codes[t] == KIT_BED_LFE)
					channels += "     <frequency typeDefinition=\"lowPass\">120</frequency>\n";
				channels += "     <audioBlockFormat audioBlockFormatID=\"AB_" + id + "_00000001\">\n";
				channels += std::string("      <speakerLabel>") + s.label + "</speakerLabel>\n";
				channels += "      <position coordinate=\"azimuth\">" + num(s.azimuth) + "</position>\n";
				channels += "      <position coordinate=\"elevation\">" + num(s.elevation) + "</position>\n";
				channels += "      <position coordinate=\"distance\">1.000000</position>\n";
				channels += "     </audioBlockFormat>\n";
			} else {
				for (size_t b = 0; b < o.blocks.size(); ++b) {
					const AdmBlock& k = o.blocks[b];
					// A block lasts until the next one starts, the last until the end of the file.
					// Blocks at 0 and 48000 in a file of 96000 frames last one second each. The
					// subtraction is unsigned, so blocks must be in time order; the max covers a
					// last block that lies past the end.
					const uint64_t end = b + 1 < o.blocks.size() ? o.blocks[b + 1].time : std::max(length, k.time);
					channels += "     <audioBlockFormat audioBlockFormatID=\"AB_" + id + "_" + hex((unsigned)b + 1, 8) +
					            "\" rtime=\"" + time_text(k.time, rate) + "\" duration=\"" +
					            time_text(end - k.time, rate) + "\">\n";
					channels += "      <cartesian>1</cartesian>\n";
					// The inverse of the mapping in read_object_block(): x = 0.25 gives X = -0.5,
					// and y = 0.25 gives Y = 0.5.
					channels += "      <position coordinate=\"X\">" + num(2.0 * k.x - 1.0) + "</position>\n";
					channels += "      <position coordinate=\"Y\">" + num(1.0 - 2.0 * k.y) + "</position>\n";
					channels += "      <position coordinate=\"Z\">" + num(k.z) + "</position>\n";
					channels += "      <width>" + num(2.0 * k.size_x) + "</width>\n";
					channels += "      <depth>" + num(2.0 * k.size_y) + "</depth>\n";
					channels += "      <height>" + num(2.0 * k.size_z) + "</height>\n";
					if (k.gain != 1.0f)
						channels += "      <gain>" + num(k.gain) + "</gain>\n";
					// The flag is always 1, with the ramp as length in seconds: 480 samples at
					// 48000 give 0.010000. With 0, a reader would spread the move over the whole
					// block and the ramp would be lost.
					channels += "      <jumpPosition interpolationLength=\"" + num((double)k.ramp / rate) +
					            "\">1</jumpPosition>\n";
					if (k.snap)
						channels += "      <channelLock>1</channelLock>\n";
					// A mask outside 0..5 is treated as 0, which excludes nothing.
					const uint8_t groups = ZONE_GROUPS[k.zones < 6 ? k.zones : 0];
					if (groups) {
						channels += "      <zoneExclusion>\n";
						for (const ZoneBox& z : ZONE_BOXES)
							if (groups & z.group)
								channels += "       <zone minX=\"" + num(z.min_x) + "\" maxX=\"" + num(z.max_x) +
								            "\" minY=\"" + num(z.min_y) + "\" maxY=\"" + num(z.max_y) + "\" minZ=\"" +
								            num(z.min_z) + "\" maxZ=\"" + num(z.max_z) + "\">" + z.name + "</zone>\n";
						channels += "      </zoneExclusion>\n";
					}
					channels += "     </audioBlockFormat>\n";
				}
			}
			channels += "    </audioChannelFormat>\n";
			streams += "    <audioStreamFormat audioStreamFormatID=\"AS_" + id + "\" audioStreamFormatName=\"PCM_" +
			           escape(cname) + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
			streams += "     <audioChannelFormatIDRef>AC_" + id + "</audioChannelFormatIDRef>\n";
			streams += "     <audioTrackFormatIDRef>AT_" + id + "_01</audioTrackFormatIDRef>\n";
			streams += "    </audioStreamFormat>\n";
			streams += "    <audioTrackFormat audioTrackFormatID=\"AT_" + id + "_01\" audioTrackFormatName=\"PCM_" +
			           escape(cname) + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
			streams += "     <audioStreamFormatIDRef>AS_" + id + "</audioStreamFormatIDRef>\n";
			streams += "    </audioTrackFormat>\n";
			uids += "    <audioTrackUID UID=\"ATU_" + hex(o.tracks[t] + 1u, 8) + "\" sampleRate=\"" +
			        std::to_string(rate) + "\" bitDepth=\"24\">\n";
			uids += "     <audioTrackFormatIDRef>AT_" + id + "_01</audioTrackFormatIDRef>\n";
			uids += "     <audioPackFormatIDRef>" + pack + "</audioPackFormatIDRef>\n";
			uids += "    </audioTrackUID>\n";
		}
		packs += "    </audioPackFormat>\n";
		if (!bed)
			++object_count;
	}
	x += packs + channels + streams + uids;
	x += "   </audioFormatExtended>\n  </format>\n </coreMetadata>\n</ebuCoreMain>\n";
	return x;
}

// Replaces rate and objects. Programme name, start, length and track count keep their earlier
// values where the input has nothing for them, and after a failure objects may hold those read
// before the fault.
bool AdmDocument::parse(const std::vector<uint8_t>& axml, const std::vector<uint8_t>& chna, uint32_t file_rate,
                        std::string* error)
{
	auto fail = [&](const std::string& why) {
		if (error)
			*error = why;
		return false;
	};
	rate = file_rate;
	objects.clear();

	// Track UID -> track (0-based) from chna.
	std::map<std::string, uint16_t> track_of;
	if (chna.size() >= 4) {
		track_count = get_le16(&chna[0]);
		const size_t n = get_le16(&chna[2]);
		// Checked before the loop, as the entry count comes from the file and would otherwise lead
		// to reads past the table's end.
		if (chna.size() < 4 + n * CHNA_ENTRY)
			return fail("chna table is cut short");
		for (size_t i = 0; i < n; ++i) {
			const uint8_t* e = &chna[4 + i * CHNA_ENTRY];
			const uint16_t index = get_le16(e);
			if (index == 0)
				continue;   // an unused entry
			// The key is the 12-character UID as it appears in audioTrackUIDRef. If a UID occurs
			// twice, the later entry wins.
			track_of[std::string((const char*)e + 2, 12)] = (uint16_t)(index - 1);
		}
	}

	// The options forbid network access and keep libxml2 from printing its own messages; failure
	// shows only as a null document.
	xmlDoc* doc = xmlReadMemory((const char*)axml.data(), (int)axml.size(), "axml", nullptr,
	                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
	if (!doc)
		return fail("axml is not well-formed XML");
	std::map<std::string, ParsedPack> packs;
	std::map<std::string, ParsedChannel> channels;
	std::vector<xmlNode*> object_nodes;
	xmlNode* programme = nullptr;
	// Walk the whole tree: the ADM elements may sit under ebuCoreMain or at
	// the root (a bare audioFormatExtended).
	std::vector<xmlNode*> stack{xmlDocGetRootElement(doc)};
	while (!stack.empty()) {
		xmlNode* n = stack.back();
		stack.pop_back();
		if (!n)
			continue;
		for (xmlNode* c = n->children; c; c = c->next)
			if (c->type == XML_ELEMENT_NODE)
				stack.push_back(c);
		if (is(n, "audioObject")) {
			object_nodes.push_back(n);
		} else if (is(n, "audioProgramme") && !programme) {
			programme = n;
		} else if (is(n, "audioPackFormat")) {
			// Packs and channels are stored by ID during the walk and resolved afterwards, so the
			// document may refer to them before it defines them.
			ParsedPack& p = packs[attr(n, "audioPackFormatID")];
			p.type = attr(n, "typeDefinition");
			for (xmlNode* c = n->children; c; c = c->next)
				if (is(c, "audioChannelFormatIDRef"))
					p.channels.push_back(text_of(c));
		} else if (is(n, "audioChannelFormat")) {
			ParsedChannel& ch = channels[attr(n, "audioChannelFormatID")];
			ch.type = attr(n, "typeDefinition");
			for (xmlNode* c = n->children; c; c = c->next)
				if (is(c, "audioBlockFormat"))
					ch.blocks.push_back(c);
		}
	}
	// The tree walk visits siblings last to first.
	std::reverse(object_nodes.begin(), object_nodes.end());
	if (programme) {
		programme_name = attr(programme, "audioProgrammeName");
		uint64_t s = 0;
		if (parse_time(attr(programme, "start"), rate, &s))
			start = (double)s / rate;
		uint64_t e = 0;
		// An end before the start would wrap in the unsigned subtraction, so length then keeps its
		// value.
		if (parse_time(attr(programme, "end"), rate, &e) && e >= s)
			length = e - s;
	}

	// Failures inside the loop are noted here instead of returned at once, because the document
	// must be freed first.
	bool ok = true;
	std::string why;
	uint16_t bed_count = 0;
	for (xmlNode* on : object_nodes) {
		AdmObject o;
		o.name = attr(on, "audioObjectName");
		std::string pack_id;
		std::vector<std::string> uids;
		for (xmlNode* c = on->children; c; c = c->next) {
			if (is(c, "audioPackFormatIDRef"))
				pack_id = text_of(c);
			else if (is(c, "audioTrackUIDRef"))
				uids.push_back(text_of(c));
		}
		auto pack = packs.find(pack_id);
		if (pack == packs.end()) {
			ok = false;
			why = "audioObject " + o.name + " names a pack the document does not hold";
			break;
		}
		o.kind = pack->second.type == "DirectSpeakers" ? AdmObject::BED : AdmObject::OBJECT;
		for (size_t t = 0; t < uids.size(); ++t) {
			auto track = track_of.find(uids[t]);
			// A UID missing from chna is skipped, but t still advances, so the tracks after it
			// stay paired with their own channels in the pack.
			if (track == track_of.end())
				continue;
			o.tracks.push_back(track->second);
			if (o.kind == AdmObject::BED) {
				int code = -1;
				if (t < pack->second.channels.size()) {
					auto ch = channels.find(pack->second.channels[t]);
					if (ch != channels.end() && !ch->second.blocks.empty())
						for (xmlNode* c = ch->second.blocks[0]->children; c; c = c->next)
							if (is(c, "speakerLabel"))
								code = code_of_label(text_of(c));
				}
				// Pushed together with the track, which keeps tracks and codes the same length. A
				// missing or unknown label counts as centre.
				o.codes.push_back((uint8_t)(code < 0 ? KIT_BED_C : code));
			}
		}
		if (o.kind == AdmObject::BED) {
			o.id = bed_count++;
		} else {
			unsigned id = 0;
			// An object named "Object 7" gets id 7; with any other name the first track number
			// serves, or 0 when it has no track.
			o.id = std::sscanf(o.name.c_str(), "Object %u", &id) == 1 ? (uint16_t)id
			                                                          : (o.tracks.empty() ? 0 : o.tracks[0]);
			auto ch = pack->second.channels.empty() ? channels.end() : channels.find(pack->second.channels[0]);
			if (ch != channels.end()) {
				for (xmlNode* b : ch->second.blocks) {
					AdmBlock k;
					uint64_t duration = 0;
					// Without a readable rtime the block keeps its default time of 0, and without
					// a duration the ramp of a gliding block becomes 0.
					parse_time(attr(b, "rtime"), rate, &k.time);
					parse_time(attr(b, "duration"), rate, &duration);
					read_object_block(b, rate, k, duration);
					o.blocks.push_back(k);
				}
			}
			// Ensures that an object has at least one block, here the default one at time 0.
			if (o.blocks.empty())
				o.blocks.push_back(AdmBlock());
		}
		objects.push_back(o);
	}
	// From here on the node pointers in channels and object_nodes dangle; what the objects keep
	// was copied out.
	xmlFreeDoc(doc);
	return ok ? true : fail(why);
}

} // namespace admstore
