// miltrave: the channel-strip LADSPA library. Shared definitions of the
// console processors: descriptor helpers, shared tables, filter sections and
// coefficient designers, smoothing and sanitising helpers.
#pragma once

#include <ladspa.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define MILTRAVE_HAVE_SSE 1
#endif

namespace miltrave {

// The library's descriptors, 0 to 16 (null past them), built from the
// ProcessorDefs on the first call, once, whichever thread makes it; they
// live as long as the library is loaded.
const LADSPA_Descriptor* descriptor (unsigned long index);

// ---- port records -----------------------------------------------------------

enum PortKind { CtlIn, CtlOut, AudioIn, AudioOut };

// One port of a processor: its LADSPA kind, name, hint flags and bounds
// (what the host shows, and the range control() holds an input within).
struct PortRecord {
	PortKind kind;
	const char* name;
	int hints; // LADSPA hint flags
	float lower;
	float upper;
};

// Builds a range hint: both bounds flagged.
constexpr int ranged = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;

// Largest number of ports of any descriptor.
constexpr int max_ports = 24;

// Every plain instance begins with its port count and its port pointers.
// The first member of every processor's instance, so that one
// connect_port serves them all (an index past the port count is ignored).
// A pointer stays null until the host connects the port.
struct PortSlots {
	unsigned long count;
	float* p[max_ports];
};

// The processors' connect_port and, for those whose instance is plain
// memory, their cleanup.
void connect_port (LADSPA_Handle h, unsigned long index, LADSPA_Data* data);
void cleanup_free (LADSPA_Handle h);

// Reads an input control port and limits it to the port's range. NaN reads as
// the lower bound (0 for an unbounded port), an infinity as the bound on its side
// (0 for an unbounded port); a toggle reads within 0 to 1. An unconnected port
// reads 0.
float control (const PortSlots& s, const PortRecord* records, unsigned long index);

// ---- rate rules -------------------------------------------------------------

// The rate a processor designs for: the host's from 30001 to 199999 Hz,
// 44100 outside that range (the processors still run; their filters and
// times are then those of 44.1 kHz).
inline double console_rate (unsigned long host_rate)
{
	return (host_rate < 30001 || host_rate > 199999) ? 44100.0 : double (host_rate);
}

// Samples between two control updates, less one: the processors read their
// ports at the start of each run and move their smoothed settings towards
// them every 64 samples (128 above 67 kHz, 256 above 135 kHz).
inline uint32_t update_mask_for (double fs)
{
	if (fs < 67001.0) return 63;
	if (fs <= 135000.0) return 127;
	return 255;
}

// One control update's step of a smoothed setting.
inline void smooth (double& v, double target) { v = 0.05 * target + 0.95 * v + 1e-12; }
inline void smooth (float& v, float target) { v = 0.05f * target + 0.95f * v + 1e-12f; }

// ---- shared tables ------------------------------------------------------------

// Fills the quarter-sine table; descriptor() does so before any instance.
void build_tables ();
float quarter_sine (int index); // 0 below 0, 1 above 1023
float quarter_sine_at (float x); // round(x * 1024)

// A table of tiny noise (-160 dBFS at most) that the processors add to their
// inputs to keep their recursions out of denormals. It is shared by every
// instance, read lock-free on the audio threads, and holds zeros until an
// instance of the master input stage is activated.
constexpr int noise_size = 8192;
constexpr int noise_mask = noise_size - 1;
extern std::atomic<float> noise_table[noise_size];
inline float noise_at (uint32_t i) { return noise_table[i & noise_mask].load (std::memory_order_relaxed); }
// Restarts the library-wide generator at 1 and fills the whole table.
void noise_fill ();
// Regenerates one entry from the library-wide generator; returns the new value.
float noise_refresh (uint32_t index);

// Every designed frequency stays below this share of the rate: a frequency at or
// past Nyquist makes a filter that grows without bound.
constexpr double nyquist_share = 0.49;
inline double below_nyquist (double f, double fs) { return std::min (f, nyquist_share * fs); }

// State hygiene: whatever made a state value non-finite, it never outlives the
// block it came in; each processor passes its state through these at the end of
// its run.
inline void keep_finite (double& v, double fallback = 0.0) { if (!std::isfinite (v)) v = fallback; }
inline void keep_finite (float& v, float fallback = 0.0f) { if (!std::isfinite (v)) v = fallback; }
template <typename T, size_t N>
inline void keep_finite (T (&a)[N])
{
	for (auto& v : a) keep_finite (v);
}

// Audio input sanitising: NaN and infinities become 0, so that nothing
// non-finite ever reaches a filter state or a lookahead buffer.
inline float finite_or_zero (float x) { return (std::fabs (x) <= 3.402823466e38f) ? x : 0.0f; }

// log2 approximation from the float's bit pattern, and its inverse.
inline float bits_log2 (float x)
{
	int32_t b;
	std::memcpy (&b, &x, 4);
	return float (b) * (1.0f / 8388608.0f) - 127.0f;
}
inline float bits_exp2_neg (float r)
{
	// 2^(-r) as the float whose bit pattern is (127 - r) * 2^23
	float e = (127.0f - r) * 8388608.0f;
	if (!(e > 0.0f)) return 0.0f;
	if (e > 2139095039.0f) e = 2139095039.0f;
	int32_t b = int32_t (e);
	float out;
	std::memcpy (&out, &b, 4);
	return out;
}

// Flush-to-zero and denormals-are-zero for the duration of a run call.
class ScopedFlushDenormals {
public:
	ScopedFlushDenormals ()
	{
#ifdef MILTRAVE_HAVE_SSE
		_saved = _mm_getcsr ();
		_mm_setcsr (_saved | 0x8040);
#endif
	}
	~ScopedFlushDenormals ()
	{
#ifdef MILTRAVE_HAVE_SSE
		_mm_setcsr (_saved);
#endif
	}
private:
	unsigned _saved = 0;
};

// Whether the processors run their AVX builds of their loops: where the CPU
// has AVX, unless MILTRAVE_NO_AVX is set (other than to 0), which runs the
// plain builds instead (the tests run them that way too).
bool avx_loops ();

// ---- filter sections ----------------------------------------------------------

// Two channels side by side in one vector, one lane per channel.
typedef double lanes __attribute__ ((vector_size (16)));

enum SectionType { PassThrough = 0, Peaking = 1, LowShelf = 2, HighShelf = 3, HighPass = 4, LowPass = 5, BandPass = 6 };

// One biquad section of a console processor, for up to two channels, with
// its settings smoothed towards their targets at each control update and a
// wet/dry cross-fade for the switch that puts it in or out. Settings are
// gain in dB, frequency in Hz and quality (the console EQ stores its knob
// positions 0 to 1 there instead). countdown paces the redesigns: at every
// update for a while after a target changed, at every 32nd otherwise. The
// state is transposed direct form II; A1 and A2 are the negated feedback
// coefficients. Plain data in the instance: init on the setup thread, the
// rest on the audio thread.
struct Section {
	double gain, frequency, quality;
	double target_gain, target_frequency, target_quality;
	double wet, wet_target, dry, dry_target;
	int32_t type;
	int32_t countdown;
	double inverse_rate;
	double s[2][2];
	double b0, b1, b2, A1, A2;

	void init (double fs);
	void clear_state () { std::memset (s, 0, sizeof (s)); }
	// whether every coefficient is finite
	bool coefficients_finite () const
	{
		return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (A1) && std::isfinite (A2);
	}
	// Clears a state, a smoothed setting or a coefficient that is no longer finite:
	// the state restarts from silence, a setting from its target (the coefficients
	// are designed again from the settings on the next update).
	void keep_finite ()
	{
		bool ok = true;
		for (auto& c : s)
			for (double v : c) ok = ok && std::isfinite (v);
		if (!ok) clear_state ();
		miltrave::keep_finite (target_gain);
		miltrave::keep_finite (target_frequency, 1000.0);
		miltrave::keep_finite (target_quality, 1.0);
		miltrave::keep_finite (gain, target_gain);
		miltrave::keep_finite (frequency, target_frequency);
		miltrave::keep_finite (quality, target_quality);
		miltrave::keep_finite (wet, wet_target);
		miltrave::keep_finite (dry, dry_target);
		if (!coefficients_finite ()) {
			pass_through ();
			clear_state ();
		}
	}
	inline double process (int ch, double x)
	{
		const double y = b0 * x + s[ch][0];
		s[ch][0] = s[ch][1] + b1 * x + A1 * y;
		s[ch][1] = b2 * x + A2 * y;
		return y;
	}
	// wet * filtered + dry * input, rounded to single precision
	inline float mix (int ch, float x)
	{
		return float (wet * process (ch, x) + dry * x);
	}
	void follow_wet ()
	{
		smooth (wet, wet_target);
		smooth (dry, dry_target);
	}
	void set_wet_target (bool on)
	{
		wet_target = on ? 1.0 : 0.0;
		dry_target = 1.0 - wet_target;
	}
	void pass_through ()
	{
		b0 = 1.0;
		b1 = b2 = A1 = A2 = 0.0;
	}
};

// Designs s from its smoothed settings by its type (bilinear transform);
// design_console designs by the console's magnitude-matched method, which
// keeps a bell's shape near Nyquist, from the given frequency, quality (or
// band-pass width) and gain. Both keep the frequency below Nyquist;
// design_console leaves a section that would not be finite passing the
// signal (Section::keep_finite catches the other's at the end of the run).
// A shelf's pole and zero terms are held between the k of
// shelf_lowest_frequency at the section's rate and 2.414 (0.375 of the rate).
void design_general (Section& s);
void design_console (Section& s, double frequency, double second, double gain_db);

// The lowest corner a shelf's pole or zero term may reach, in Hz at whatever
// rate the section runs: a bound on k itself would sit at 20 Hz at 48 kHz but
// at 80 Hz at 192 kHz, and bend shelves set within their controls' ranges.
constexpr double shelf_lowest_frequency = 20.0;

// ---- per-processor entry points ----------------------------------------------

// One plug-in of the library: its LADSPA identity, ports and entry points.
// The host calls instantiate, activate, deactivate and cleanup on its setup
// thread and run on its audio thread, for any block size from 0 up; run
// must not allocate, wait on a lock or print. Controls are read at the start of each
// run.
struct ProcessorDef {
	unsigned long id;
	const char* label;
	const char* name;
	const PortRecord* ports;
	unsigned long port_count;
	LADSPA_Handle (*instantiate) (const LADSPA_Descriptor*, unsigned long);
	void (*connect) (LADSPA_Handle, unsigned long, LADSPA_Data*);
	void (*activate) (LADSPA_Handle);
	void (*run) (LADSPA_Handle, unsigned long);
	void (*deactivate) (LADSPA_Handle);
	void (*cleanup) (LADSPA_Handle);
};

extern const ProcessorDef def_channel_pre;
extern const ProcessorDef def_channel_eq;
extern const ProcessorDef def_comp_channel;
extern const ProcessorDef def_comp_bus;
extern const ProcessorDef def_comp_master;
extern const ProcessorDef def_bus_pre;
extern const ProcessorDef def_master_pre;
extern const ProcessorDef def_bus_eq;
extern const ProcessorDef def_master_eq;
extern const ProcessorDef def_master_post;
extern const ProcessorDef def_pan;
extern const ProcessorDef def_gate;
extern const ProcessorDef def_modelled_eq;
extern const ProcessorDef def_modelled_comp;
extern const ProcessorDef def_modelled_gate;
extern const ProcessorDef def_denoise;
extern const ProcessorDef def_deess;

// Writes every page of [p, p + bytes) as it stands, so none is first
// written by a block on the audio thread (the kernel's fault on a page's
// first write takes microseconds, more under memory pressure). For an
// activate whose instance the blocks write whole; not for the audio thread.
void make_resident (void* p, size_t bytes);

// Allocates a zero-filled instance of T with its port count set; null when
// memory runs out. Freed by cleanup_free (or the processor's own cleanup,
// which frees it as cleanup_free does).
template <typename T>
T* allocate_instance (unsigned long port_count)
{
	T* t = static_cast<T*> (std::calloc (1, sizeof (T)));
	if (!t) return nullptr;
	t->slots.count = port_count;
	return t;
}

} // namespace miltrave
