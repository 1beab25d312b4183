// The LV2 entry points of a line processor, written once for all of them.
//
// A processor is a plain record P (no constructor, no virtuals) deriving
// from line_dsp::Processor, which names its port count and audio ports
// (the right pair only in a plug-in with a stereo variant); it is
// allocated zero-filled at
// instantiation and freed at clean-up. It may hide any of the base's no-op
// hooks and must supply
//
//   static const line_dsp::PluginDef& info();          // its port table
//   template <bool STEREO> void process(const Audio& io, uint32_t n);
//   void recover();   // clear every filter, detector and delay state
//
// Bad input never outlives its block: when an audio input of a block holds
// a value that is not finite, or the block's output does, `run` calls
// `recover()` after `process` and silences the non-finite output samples,
// so the next block starts from clean state. Denormal numbers are flushed
// to zero while a block runs (they would only cost time). Control values
// are read through the port table, which brings them into their ranges
// (PluginDef::read).
//
// `run` resolves the audio ports and calls
// `process` only when every one the variant needs is connected; otherwise
// it calls `unconnected(n)` (the place to keep an output sequence valid).
//
// Threads: init, activate, deactivate, release and extension_data run on
// the host's non-real-time thread; process and unconnected on its audio
// thread, where they must neither lock nor allocate.
#pragma once

#include "dsp/lv2_frame.h"
#include "dsp/port_table.h"

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace line_dsp {

// The audio buffers of one block; in[1] and out[1] only in a stereo variant.
struct Audio {
	const float* in[2];
	float* out[2];
};

// The base of every line processor: N port slots, the port numbers of the
// left (and, in a plug-in with a stereo variant, right) audio pair, and
// no-op hooks the processor hides where it needs them. Entry<P> makes and
// frees the record; nothing else holds it. The record is zero-filled
// before init and is never constructed or destroyed in the C++ sense, so
// its members must be plain data (no std::vector, no std::string).
template <unsigned N, unsigned IN_LEFT, unsigned OUT_LEFT, unsigned IN_RIGHT = 0, unsigned OUT_RIGHT = 0>
struct Processor {
	enum { PORT_COUNT = N, IN_L = IN_LEFT, OUT_L = OUT_LEFT, IN_R = IN_RIGHT, OUT_R = OUT_RIGHT };

	// Every port, control, audio and atom alike, at its own index; atom
	// ports are read through atom_in/atom_out.
	float* ports[N];

	// Called on the zero-filled record with the host's rate (a usable one,
	// see usable_rate). Returns false to refuse the instance; it must then
	// have released what it took.
	// The rate stays the same for the life of the instance; a processor
	// that needs another rate is instantiated anew by the host.
	bool init(double /*rate*/, const char* /*bundle*/, const LV2_Feature* const* /*features*/) { return true; }
	// Before the first run and after every deactivate: the place to clear
	// state (the host may have run nothing for a while). Ports may not yet
	// be connected.
	void activate() {}
	void deactivate() {}
	// Frees what init took from the heap (a delay line, an analyser); the
	// record itself is freed by Entry afterwards.
	void release() {}
	// A block of n frames (0 included) with an audio port the variant needs
	// left unconnected: nothing is processed and no audio is written; audio
	// thread, under the same rules as process.
	void unconnected(uint32_t /*n*/) {}
	// State, worker and other interfaces by URI; null where the processor
	// offers none. May be called before instantiation, so it reads no record.
	static const void* extension_data(const char*) { return nullptr; }

	// Where the host's port number of a variant is kept in `ports`: its own
	// number unless the processor says otherwise (a mono variant may keep a
	// port where the stereo one has it).
	static unsigned slot(unsigned port, bool /*stereo*/) { return port; }
	// Host's connect_port, already mapped through slot. May come at any time
	// between runs, also while active, and again between blocks with another
	// buffer, so a processor reads a buffer through `ports` in each block and
	// keeps no copy of the pointer. Numbers past the slots are ignored.
	void connect(unsigned at, void* data)
	{
		if (at < N)
			ports[at] = (float*)data;
	}
	// The raw value of a control port; 0 while it is not connected.
	float value(unsigned port) const { return port < N && ports[port] ? *ports[port] : 0.0f; }
	// The sequence on an atom port, null while it is not connected.
	const LV2_Atom_Sequence* atom_in(unsigned port) const { return (const LV2_Atom_Sequence*)ports[port]; }
	LV2_Atom_Sequence* atom_out(unsigned port) const { return (LV2_Atom_Sequence*)ports[port]; }
	// Writes a control output when it is connected.
	void publish(unsigned port, float v) const
	{
		if (ports[port])
			*ports[port] = v;
	}
};

// True when every one of the n samples of x is finite. Works on the bit
// patterns, eight samples at a time in vector registers (the optimiser
// leaves a loop of unknown length scalar), so it costs little against a
// block's processing.
inline bool all_finite(const float* x, uint32_t n)
{
	// The exponent's bits plus one at their lowest carry into the sign bit
	// just when they are all set (an infinity or not a number).
	typedef uint32_t v4u __attribute__((vector_size(16), aligned(4)));
	const uint32_t EXP = 0x7f800000u, ONE = 0x00800000u;
	v4u bad4 = {0, 0, 0, 0};
	uint32_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v4u a, b;
		std::memcpy(&a, x + i, sizeof a);
		std::memcpy(&b, x + i + 4, sizeof b);
		bad4 |= ((a & EXP) + ONE) | ((b & EXP) + ONE);
	}
	uint32_t bad = bad4[0] | bad4[1] | bad4[2] | bad4[3];
	for (; i < n; ++i) {
		uint32_t bits;
		std::memcpy(&bits, x + i, sizeof bits);
		bad |= (bits & EXP) + ONE;
	}
	return !(bad & 0x80000000u);
}

// Replaces the samples of x that are not finite with silence.
inline void silence_non_finite(float* x, uint32_t n)
{
	for (uint32_t i = 0; i < n; ++i)
		if (!std::isfinite(x[i]))
			x[i] = 0.0f;
}

// Flush-to-zero and denormals-are-zero for the scope of one block; the
// host's own setting comes back afterwards.
class DenormalGuard {
public:
#if defined(__SSE__)
	DenormalGuard() : _saved(_mm_getcsr()) { _mm_setcsr(_saved | 0x8040u); }
	~DenormalGuard() { _mm_setcsr(_saved); }

private:
	unsigned _saved;
#endif
};

// The LV2 descriptor's functions for processor P, each a thin call into the
// record's hook. The host calls instantiate, activate, deactivate and
// cleanup from its setup thread, never while run is in progress; run (and
// connect_port, which the host serialises with run) on its audio thread.
// run takes blocks of any length from 0 frames up to the host's maximum.
// The host changes control values only between blocks, so a processor sees
// a parameter change at a block boundary (whether it reads the port once
// at the start or at its own update points within the block) and smooths
// it itself where a step would be heard.
template <class P>
struct Entry {
	static LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle,
	                              const LV2_Feature* const* features)
	{
		P* p = (P*)std::calloc(1, sizeof(P));
		if (!p)
			return nullptr;
		if (!p->init(usable_rate(rate), bundle, features)) {
			std::free(p);
			return nullptr;
		}
		return p;
	}
	template <bool STEREO>
	static void connect_port(LV2_Handle h, uint32_t port, void* data)
	{
		((P*)h)->connect(P::slot(port, STEREO), data);
	}
	static void activate(LV2_Handle h) { ((P*)h)->activate(); }
	static void deactivate(LV2_Handle h) { ((P*)h)->deactivate(); }
	static void cleanup(LV2_Handle h)
	{
		((P*)h)->release();
		std::free(h);
	}
	static const void* extension_data(const char* uri) { return P::extension_data(uri); }

	// One block: audio ports resolved (unconnected() when one is missing),
	// the inputs checked for values that are not finite, process under the
	// denormal guard, then the outputs checked and silenced where they are
	// not finite, with recover() when either check failed.
	template <bool STEREO>
	static void run(LV2_Handle h, uint32_t n)
	{
		P* p = (P*)h;
		Audio io = {{p->ports[P::IN_L], nullptr}, {p->ports[P::OUT_L], nullptr}};
		if (STEREO) {
			io.in[1] = p->ports[P::IN_R];
			io.out[1] = p->ports[P::OUT_R];
		}
		if (!io.in[0] || !io.out[0] || (STEREO && (!io.in[1] || !io.out[1]))) {
			p->unconnected(n);
			return;
		}
		DenormalGuard guard;
		const PluginDef& info = P::info();
		const unsigned count = info.port_count(STEREO);
		bool bad = false;
		for (unsigned i = 0; i < count && !bad; ++i) {
			const unsigned at = P::slot(i, STEREO);
			if (info.port(STEREO, i).kind == AUDIO_IN && at < P::PORT_COUNT && p->ports[at])
				bad = !all_finite(p->ports[at], n);
		}
		p->template process<STEREO>(io, n);
		for (unsigned i = 0; i < count; ++i) {
			const unsigned at = P::slot(i, STEREO);
			if (info.port(STEREO, i).kind == AUDIO_OUT && at < P::PORT_COUNT && p->ports[at] &&
			    !all_finite(p->ports[at], n)) {
				silence_non_finite(p->ports[at], n);
				bad = true;
			}
		}
		if (bad)
			p->recover();
	}
};

// The URI of the mono or stereo variant: base, path and the variant's suffix.
// Allocates; for set-up and descriptor tables, never for the audio thread.
inline std::string variant_uri(const PluginDef& info, bool stereo)
{
	return std::string(LINE_URI_BASE) + info.path + (stereo ? info.stereo_suffix : info.mono_suffix);
}

// The descriptor table of processor P: mono at index 0, stereo at 1 when
// the plug-in has a stereo variant, null past them. The table and its URIs
// are built on the first call and live until the library is unloaded.
template <class P>
const LV2_Descriptor* descriptor(uint32_t index)
{
	using E = Entry<P>;
	static const std::string uris[2] = {variant_uri(P::info(), false), variant_uri(P::info(), true)};
	static const LV2_Descriptor table[2] = {
		{uris[0].c_str(), E::instantiate, E::template connect_port<false>, E::activate, E::template run<false>,
		 E::deactivate, E::cleanup, E::extension_data},
		{uris[1].c_str(), E::instantiate, E::template connect_port<true>, E::activate, E::template run<true>,
		 E::deactivate, E::cleanup, E::extension_data},
	};
	return index < (P::info().has_stereo() ? 2u : 1u) ? &table[index] : nullptr;
}

} // namespace line_dsp

// Exports processor P as the library's lv2_descriptor.
#define LINE_EXPORT_PROCESSOR(P)                                                        \
	extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) \
	{                                                                                 \
		return line_dsp::descriptor<P>(index);                                       \
	}
