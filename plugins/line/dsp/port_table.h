// Port tables of the line's plug-ins: one constant table per plug-in, kept
// in the plug-in's own folder, from which both its processor (port numbers,
// ranges, defaults) and the build-time Turtle generator (tools/ttlgen.cc)
// take the ports, so the two can never disagree on the order.
#pragma once

#include <cstddef>

namespace line_dsp {

// Direction and type of a port, as the Turtle generator writes them.
enum PortKind : unsigned char { CONTROL_IN, CONTROL_OUT, AUDIO_IN, AUDIO_OUT, ATOM_IN, ATOM_OUT };

// The lv2 port properties a port carries (a mask in PortDef::props), and
// the line's own marks the generator turns into designations.
enum PortProperty : unsigned {
	PLAIN = 0,
	TOGGLED = 1,
	INTEGER = 2,
	ENUMERATION = 4,
	LOGARITHMIC = 8,
	REPORTS_LATENCY = 16,
	SIDECHAIN = 32,   // an audio input that feeds a detector, not the signal path
	HOST_TEMPO = 64,  // a control input the host fills with its tempo (time:beatsPerMinute)
	TIME_POSITION = 128,   // an atom input that takes the host's time:Position objects
};

// One labelled value of a control (an enumeration's choice, a marked value).
struct ScalePoint {
	float value;
	const char* label;
};

// One port as host, Turtle and processor see it. Tables of them are
// constexpr, so a processor reads them on the audio thread at no cost.
// def, min and max are in the port's own units (those the host shows);
// for outputs def is min; audio and atom ports leave them 0. points is
// null when the port has no labelled values.
struct PortDef {
	PortKind kind;
	const char* symbol;
	const char* name;
	float def, min, max;
	unsigned props;
	const ScalePoint* points;
	unsigned point_count;

	constexpr bool is_control() const { return kind == CONTROL_IN || kind == CONTROL_OUT; }
	// A control value brought into the port's range; a value that is not a
	// number (or an unconnected port, null) reads as the default.
	float clamp(const float* port) const
	{
		if (!port)
			return def;
		const float v = *port;
		if (!(v >= min))
			return v > max ? max : (v < min ? min : def);
		return v > max ? max : v;
	}
	// A choice's value as the host sent it, past the listed choices too, for
	// a processor that gives such values a meaning of its own (its "other"
	// row). A value that is not a number, or an unconnected port, reads as
	// the default; the magnitude is held to a million, so the processor can
	// floor and truncate it to an int without overflow.
	float unclamped(const float* port) const
	{
		if (!port || !(*port == *port))
			return def;
		const float v = *port;
		return v > 1e6f ? 1e6f : (v < -1e6f ? -1e6f : v);
	}
};

constexpr PortDef control(const char* symbol, const char* name, float def, float min, float max,
                          unsigned props = PLAIN)
{
	return {CONTROL_IN, symbol, name, def, min, max, props, nullptr, 0};
}

constexpr PortDef toggle(const char* symbol, const char* name, float def)
{
	return {CONTROL_IN, symbol, name, def, 0.0f, 1.0f, TOGGLED, nullptr, 0};
}

// An integer control whose values are the labelled points, first to last.
template <size_t N>
constexpr PortDef choice(const char* symbol, const char* name, float def, const ScalePoint (&points)[N])
{
	return {CONTROL_IN, symbol, name, def, points[0].value, points[N - 1].value, INTEGER | ENUMERATION, points, N};
}

constexpr PortDef output(const char* symbol, const char* name, float min, float max, unsigned props = PLAIN)
{
	return {CONTROL_OUT, symbol, name, min, min, max, props, nullptr, 0};
}

constexpr PortDef audio_in(const char* symbol, const char* name, unsigned props = PLAIN)
{
	return {AUDIO_IN, symbol, name, 0, 0, 0, props, nullptr, 0};
}

constexpr PortDef audio_out(const char* symbol, const char* name)
{
	return {AUDIO_OUT, symbol, name, 0, 0, 0, PLAIN, nullptr, 0};
}

constexpr PortDef atom_in(const char* symbol, const char* name, unsigned props = PLAIN)
{
	return {ATOM_IN, symbol, name, 0, 0, 0, props, nullptr, 0};
}

constexpr PortDef atom_out(const char* symbol, const char* name)
{
	return {ATOM_OUT, symbol, name, 0, 0, 0, PLAIN, nullptr, 0};
}

// A run of ports in a table; see ports_of.
struct PortList {
	const PortDef* ports;
	unsigned count;
};

template <size_t N>
constexpr PortList ports_of(const PortDef (&a)[N])
{
	return {a, (unsigned)N};
}

// What the line knows of one plug-in: its library (and folder), the URI
// path under the maker's URI base, its display name and class, and its
// ports. Each variant's ports are the common ones followed by that
// variant's own (its audio ports, as a rule); a plug-in without a stereo
// variant leaves `stereo` empty.
struct PluginDef {
	const char* lib;
	const char* path;
	const char* name;
	const char* lv2_class;   // e.g. "lv2:EQPlugin"
	PortList common, mono, stereo;
	const char* mono_suffix;    // appended to the path for each variant's URI
	const char* stereo_suffix;
	bool needs_map;             // the processor requires urid:map
	bool gui_needs_map;
	unsigned notify_size;       // least buffer of the notify port, bytes (0: none)
	bool has_state;             // offers the LV2 state interface

	// Control input i (a common port) brought into its range; see PortDef::clamp.
	// Safe on the audio thread (no allocation, no locks); the slot at i must
	// be the one the common port is connected to.
	float read(unsigned i, float* const* ports) const { return common.ports[i].clamp(ports[i]); }

	constexpr bool has_stereo() const { return stereo.count != 0; }
	constexpr unsigned port_count(bool st) const { return common.count + (st ? stereo.count : mono.count); }
	// The port at index i of the mono or stereo variant.
	constexpr const PortDef& port(bool st, unsigned i) const
	{
		return i < common.count ? common.ports[i] : (st ? stereo : mono).ports[i - common.count];
	}
};

// The audio ports of the line's usual mono and stereo variants.
inline constexpr PortDef MONO_AUDIO[] = {audio_in("in", "Input"), audio_out("out", "Output")};
inline constexpr PortDef STEREO_AUDIO[] = {audio_in("in", "Input"), audio_out("out", "Output"),
                                           audio_in("in_r", "Input Right"), audio_out("out_r", "Output Right")};
// The same with the sidechain input that feeds a detector last (the
// compressor's and the expander/gate's).
inline constexpr PortDef MONO_SIDECHAIN_AUDIO[] = {audio_in("in", "Input"), audio_out("out", "Output"),
                                                   audio_in("sidechain", "Sidechain", SIDECHAIN)};
inline constexpr PortDef STEREO_SIDECHAIN_AUDIO[] = {audio_in("in", "Input"), audio_out("out", "Output"),
                                                     audio_in("in_r", "Input Right"),
                                                     audio_out("out_r", "Output Right"),
                                                     audio_in("sidechain", "Sidechain", SIDECHAIN)};

// String equality usable in static_assert (std::strcmp is not constexpr).
constexpr bool same_text(const char* a, const char* b)
{
	return *a == *b && (*a == 0 || same_text(a + 1, b + 1));
}

// True when the port at index i of the variant has the given symbol; the
// plug-ins' port enums are checked against their tables with it.
constexpr bool port_is(const PluginDef& p, bool st, unsigned i, const char* symbol)
{
	return i < p.port_count(st) && same_text(p.port(st, i).symbol, symbol);
}

} // namespace line_dsp
