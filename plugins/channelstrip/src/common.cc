// Shared parts of the console processors: tables, port binding, designers,
// and the descriptor table with the library entry.
#include "miltrave.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace miltrave {

// The choice is made once, in the first call, and then kept for the life of the process; a later
// change to the environment has no effect. MILTRAVE_NO_AVX counts as unset when it is empty or
// "0"; with another value, such as "1", the plain loops run even on a processor that has AVX.
bool avx_loops ()
{
	static const bool avx = [] {
		const char* off = std::getenv ("MILTRAVE_NO_AVX");
		return __builtin_cpu_supports ("avx") && !(off && *off && std::string (off) != "0");
	}();
	return avx;
}

// ---- tables -----------------------------------------------------------------

static float quarter_sine_table[1024];
std::atomic<float> noise_table[noise_size];
static std::atomic<int32_t> noise_state {1};

void build_tables ()
{
	// Entry i is the sine of i/1024 of a quarter turn, so entry 512 holds sin(pi/4), about 0.7071.
	// The end value 1 would need entry 1024, which quarter_sine supplies itself.
	for (int i = 0; i < 1024; ++i)
		quarter_sine_table[i] = float (std::sin (double (i) * M_PI / 2048.0));
}

float quarter_sine (int index)
{
	if (index < 0) return 0.0f;
	if (index > 1023) return 1.0f;
	return quarter_sine_table[index];
}

// Maps 0..1 to a quarter turn by nearest entry, without interpolation: 0.5 gives index 512. Values
// that round below 0 or above 1023 get the end values 0 and 1.
float quarter_sine_at (float x)
{
	return quarter_sine (int (std::lround (x * 1024.0f)));
}

// The product wraps in unsigned arithmetic because signed overflow is undefined. An odd state
// times an odd factor stays odd, so a sequence started from 1 never sticks at zero.
static inline int32_t noise_step (int32_t a)
{
	return int32_t (uint32_t (a) * 16807u);
}

void noise_fill ()
{
	// The generator is library-wide; its state is one atomic word so that
	// several master stages on different threads never race on it.
	int32_t a = 1;
	for (int i = 0; i < noise_size; ++i) {
		// Scaled this way a full-range 32-bit state gives at most about 1e-8, roughly -160 dB.
		a = noise_step (a);
		noise_table[i].store (4.6566e-18f * float (a), std::memory_order_relaxed);
	}
	// The last state is kept so that noise_refresh carries on the sequence where the table ends.
	noise_state.store (a, std::memory_order_relaxed);
}

float noise_refresh (uint32_t index)
{
	int32_t a = noise_state.load (std::memory_order_relaxed);
	int32_t n;
	// When another thread has advanced the state, the failed exchange reloads a and the step is
	// computed again, so two calls never consume the same step.
	do {
		n = noise_step (a);
	} while (!noise_state.compare_exchange_weak (a, n, std::memory_order_relaxed));
	const float v = 4.6566e-18f * float (n);
	noise_table[index & noise_mask].store (v, std::memory_order_relaxed);
	return v;
}

// ---- ports --------------------------------------------------------------------

void connect_port (LADSPA_Handle h, unsigned long index, LADSPA_Data* data)
{
	// The cast relies on PortSlots being the first member of every instance struct, as it is in
	// ConsoleEq and Pre.
	PortSlots* s = static_cast<PortSlots*> (h);
	if (index < s->count && index < (unsigned long) max_ports)
		s->p[index] = data;
}

void make_resident (void* p, size_t bytes)
{
	const uintptr_t page = uintptr_t (sysconf (_SC_PAGESIZE));
	char* const from = static_cast<char*> (p);
	char* const to = from + bytes;
	// the first byte of each page the range touches, written with itself
	for (char* at = reinterpret_cast<char*> (reinterpret_cast<uintptr_t> (from) & ~(page - 1)); at < to; at += page) {
		// The first page may begin before the range, so there the touch falls on the range's own
		// first byte. With 4096-byte pages, 0x2000 bytes from 0x1010 touch 0x1010, 0x2000 and
		// 0x3000. Volatile keeps the self-assignment from being optimised away.
		volatile char* c = at < from ? from : at;
		*c = *c;
	}
}

// No destructor runs, so an instance must come from the malloc family and hold no member that
// needs destroying.
void cleanup_free (LADSPA_Handle h)
{
	std::free (h);
}

float control (const PortSlots& s, const PortRecord* records, unsigned long index)
{
	const float* p = s.p[index];
	const PortRecord& r = records[index];
	const bool below = r.hints & LADSPA_HINT_BOUNDED_BELOW;
	const bool above = r.hints & LADSPA_HINT_BOUNDED_ABOVE;
	if (!p) return below ? r.lower : 0.0f;
	float v = *p;
	if (std::isnan (v)) return below ? r.lower : 0.0f;
	if (r.hints & LADSPA_HINT_TOGGLED) {
		/* on or off, whatever the host sends (an infinite toggle once made NaN of the
		 * cross-fades it drives) */
		return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
	}
	if (std::isinf (v)) {
		if (v > 0) return above ? r.upper : 0.0f;
		return below ? r.lower : 0.0f;
	}
	if (below && v < r.lower) v = r.lower;
	if (above && v > r.upper) v = r.upper;
	return v;
}

// ---- filter sections ----------------------------------------------------------

void Section::init (double fs)
{
	// Clearing the raw bytes also zeroes the filter state and coefficients, which is valid only
	// while the struct stays trivial.
	std::memset (this, 0, sizeof (*this));
	frequency = 1000.0;
	quality = 1.0;
	target_frequency = 1000.0;
	target_quality = 1.0;
	dry = 1.0;
	dry_target = 1.0;
	// The designers divide by this value, so it must not be zero; a rate that is not positive
	// falls back to one over 44100.
	inverse_rate = fs > 0.0 ? 1.0 / fs : 2.267573696e-5;
}

static constexpr double sqrt2 = 1.414213562;

// The top limit 2.414 is tan(3 pi/8), a corner at three eighths of the sample rate, or 18 kHz at
// 48 kHz.
static inline double clamp_k (double k, double lo)
{
	if (k < lo) return lo;
	if (k > 2.414) return 2.414;
	return k;
}

// The gain comes from spacing the zero and pole corners by r. A low shelf at +12 dB has r = 1.995,
// so Kz = 2K and the gain at 0 Hz is (Kz/Kp)^2 = 3.98; a cut swaps the two. For a high shelf, h
// moves the unity end to 0 Hz. If a clamp moves only one corner, the shelf falls short of g.
static void design_shelf (Section& s, int type, double K, double g)
{
	// the lower bound follows the rate (0.001309 at 48 kHz), so a shelf
	// sounds the same at every rate
	const double lo = std::tan (M_PI * shelf_lowest_frequency * s.inverse_rate);
	double Kp, Kz;
	if (type == LowShelf) {
		const double r = std::pow (10.0, std::fabs (g) / 40.0);
		Kp = clamp_k (g >= 0 ? K : K * r, lo);
		Kz = clamp_k (g >= 0 ? K * r : K, lo);
	} else {
		const double r = std::pow (10.0, -std::fabs (g) / 40.0);
		Kp = clamp_k (g >= 0 ? K : K * r, lo);
		Kz = clamp_k (g >= 0 ? K * r : K, lo);
	}
	const double h = (type == HighShelf) ? (Kp * Kp) / (Kz * Kz) : 1.0;
	const double n = 1.0 / (Kp * Kp + sqrt2 * Kp + 1.0);
	const double b0 = h * (Kz * Kz + sqrt2 * Kz + 1.0) * n;
	const double b1 = h * (2.0 * Kz * Kz - 2.0) * n;
	const double b2 = h * (Kz * Kz - sqrt2 * Kz + 1.0) * n;
	const double a1 = (2.0 * Kp * Kp - 2.0) * n;
	const double a2 = (Kp * Kp - sqrt2 * Kp + 1.0) * n;
	s.b0 = b0;
	s.b1 = b1;
	s.b2 = b2;
	// Feedback terms are stored negated because the recursions add A1 * y and A2 * y.
	s.A1 = -a1;
	s.A2 = -a2;
}

static void design_band_pass (Section& s, double K, double Q, double g)
{
	const double B = K / Q;
	const double n = 1.0 / (K * K + B + 1.0);
	// Gain at the centre is w, which is never below 1: a g of +6 dB gives about 2, while -6 dB
	// gives 1.
	const double w = std::max (1.0, std::pow (10.0, g / 20.0));
	s.b0 = B * w * n;
	s.b1 = 0.0;
	s.b2 = -B * w * n;
	s.A1 = -(2.0 * (K * K - 1.0) * n);
	s.A2 = -((K * K - B + 1.0) * n);
}

void design_general (Section& s)
{
	const double fs = 1.0 / s.inverse_rate;
	double f = below_nyquist (float (s.frequency), fs);
	const double g = s.gain;
	const double Q = s.quality;
	switch (s.type) {
	case Peaking: {
		const double K = std::tan (M_PI * f / fs);
		const double e = std::pow (10.0, std::fabs (g) / 20.0);
		// The two cases meet at e = 1.732, where e * e - 2 is 1, so the width does not jump as the
		// gain moves; below 1.414 the root would be of a negative number. Boost and cut swap dz
		// and dp, making them exact inverses with centre gain e or 1/e.
		const double c = (e > 1.732 ? std::sqrt (e * e - 2.0) : 1.0) / (2.0 * Q);
		const double dp = g >= 0 ? c / e : c;
		const double dz = g >= 0 ? c : c / e;
		const double n = 1.0 / (K * K + 2.0 * dp * K + 1.0);
		s.b0 = (K * K + 2.0 * dz * K + 1.0) * n;
		s.b1 = 2.0 * (K * K - 1.0) * n;
		s.b2 = (K * K - 2.0 * dz * K + 1.0) * n;
		s.A1 = -(2.0 * (K * K - 1.0) * n);
		s.A2 = -((K * K - 2.0 * dp * K + 1.0) * n);
		break;
	}
	case LowShelf:
		design_shelf (s, LowShelf, std::tan (M_PI * f / fs), g);
		break;
	case HighShelf:
		if (f < 100.0) f = 100.0;
		design_shelf (s, HighShelf, std::tan (M_PI * f / fs), g);
		break;
	case HighPass:
	case LowPass: {
		const double K = std::tan (M_PI * f / fs);
		const double n = 1.0 / (K * K + sqrt2 * K + 1.0);
		if (s.type == HighPass) {
			s.b0 = n;
			s.b1 = -2.0 * n;
			s.b2 = n;
		} else {
			s.b0 = K * K * n;
			s.b1 = 2.0 * K * K * n;
			s.b2 = K * K * n;
		}
		s.A1 = -((2.0 * K * K - 2.0) * n);
		s.A2 = -((K * K - sqrt2 * K + 1.0) * n);
		break;
	}
	case BandPass:
		design_band_pass (s, std::tan (M_PI * f / fs), Q, g);
		break;
	default:
		s.pass_through ();
		break;
	}
}

// The frequency and gain come from the arguments, but a peaking band takes its width from
// s.quality, which must be set beforehand. Only BandPass uses second. The low and high pass
// overwrite s.quality with 0.7071.
void design_console (Section& s, double f, double second, double g)
{
	const double fs = 1.0 / s.inverse_rate;
	f = below_nyquist (f, fs);
	switch (s.type) {
	case LowShelf:
		design_shelf (s, LowShelf, std::tan (M_PI * f / fs), g);
		return;
	case HighShelf:
		if (f < 100.0) f = 100.0;
		design_shelf (s, HighShelf, std::tan (M_PI * f / fs), g);
		return;
	case BandPass:
		design_band_pass (s, std::tan (M_PI * f / fs), second, g);
		return;
	case Peaking:
	case HighPass:
	case LowPass:
		break;
	default:
		s.pass_through ();
		return;
	}
	// Magnitude-matched design: poles by impulse invariance, zeros matching
	// the analog magnitude at 0 Hz, at the centre and at the Nyquist frequency.
	const double w = 2.0 * M_PI * f / fs;
	double D, P, Q = 0.7071;
	if (s.type == Peaking) {
		D = std::pow (10.0, g / 40.0);
		P = s.quality;
	} else {
		D = 1.0;
		P = 0.7071;
		s.quality = 0.7071;
	}
	const double N = std::exp (-w / (2.0 * D * P));
	const double M = 1.0 / (4.0 * D * D * P * P);
	// M is the damping squared. Up to 1 the poles are a complex pair and cos applies; above 1 they
	// are real and need cosh, since the root would otherwise be NaN. At M = 1 both give 1.
	const double E = M <= 1.0 ? std::cos (w * std::sqrt (1.0 - M)) : std::cosh (w * std::sqrt (M - 1.0));
	const double a1 = -2.0 * N * E;
	const double a2 = N * N;
	const double sn = std::sin (w / 2.0);
	const double ss = sn * sn;
	const double p0 = 1.0 - ss, p1 = ss, p2 = 4.0 * p0 * p1;
	const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
	const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
	const double A2 = -4.0 * a2;
	// A0 and A1 are the denominator's squared magnitudes at 0 Hz and Nyquist; S is the same at f.
	const double S = A0 * p0 + A1 * p1 + A2 * p2;
	double b0, b1, b2;
	if (s.type == Peaking) {
		const double G2 = D * D * D * D;
		// R2 matches the slope of the numerator to G2 times that of the denominator, which puts
		// the top of the bell exactly at f.
		const double R2 = G2 * (A1 - A0 + 4.0 * (p0 - p1) * A2);
		const double B2 = (G2 * S - R2 * p1 - A0) / (4.0 * p1 * p1);
		const double B1 = R2 + A0 + 4.0 * (p1 - p0) * B2;
		// Recovers the coefficients from their squared magnitudes: b0 + b1 + b2 is the root of A0,
		// b0 - b1 + b2 the root of B1, and -4 * b0 * b2 is B2. The max calls stop a slightly
		// negative radicand from giving NaN.
		b1 = (std::sqrt (A0) - std::sqrt (std::max (B1, 0.0))) / 2.0;
		const double W = std::sqrt (A0) - b1;
		b0 = (W + std::sqrt (std::max (W * W + B2, 0.0))) / 2.0;
		b2 = -B2 / (4.0 * b0);
	} else if (s.type == HighPass) {
		b0 = Q * std::sqrt (std::max (S, 0.0)) / (4.0 * p1);
		b1 = -2.0 * b0;
		b2 = b0;
	} else {
		const double R1 = S * Q * Q;
		// b0 + b1 equals the root of A0, so the gain at 0 Hz is 1, and R1 sets it to 0.7071 at f.
		b0 = (std::sqrt (A0) + std::sqrt (std::max ((R1 - A0 * p0) / p1, 0.0))) / 2.0;
		b1 = std::sqrt (A0) - b0;
		b2 = 0.0;
	}
	// Tested before anything is stored, so a division by a zero p1 or b0 leaves a section that
	// passes audio instead of bad coefficients.
	if (!std::isfinite (b0) || !std::isfinite (b1) || !std::isfinite (b2)) {
		s.pass_through ();
		return;
	}
	s.b0 = b0;
	s.b1 = b1;
	s.b2 = b2;
	s.A1 = -a1;
	s.A2 = -a2;
}

// ---- descriptor table -----------------------------------------------------------

namespace {

// The descriptor d points into the arrays beside it, so a filled slot must not be copied or moved.
struct DescriptorSlot {
	LADSPA_Descriptor d;
	LADSPA_PortDescriptor pd[max_ports];
	const char* names[max_ports];
	LADSPA_PortRangeHint hints[max_ports];
};

// The position here is the index a host asks for. The count 17 recurs in slots and in the build
// loop, and as 16 in descriptor, so they must change together.
const ProcessorDef* const defs[17] = {
	&def_channel_pre, &def_channel_eq, &def_comp_channel, &def_bus_pre,
	&def_bus_eq, &def_comp_bus, &def_master_pre, &def_master_eq,
	&def_comp_master, &def_master_post, &def_pan, &def_gate,
	&def_modelled_eq, &def_modelled_comp, &def_modelled_gate, &def_denoise,
	&def_deess,
};

DescriptorSlot slots[17];
std::once_flag built;

const char* const maker = "Praxel";
const char* const copyright = "GPL";

void build_descriptors ()
{
	build_tables ();
	for (int i = 0; i < 17; ++i) {
		const ProcessorDef& def = *defs[i];
		DescriptorSlot& s = slots[i];
		for (unsigned long p = 0; p < def.port_count; ++p) {
			const PortRecord& r = def.ports[p];
			switch (r.kind) {
			case CtlIn: s.pd[p] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL; break;
			case CtlOut: s.pd[p] = LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL; break;
			case AudioIn: s.pd[p] = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO; break;
			case AudioOut: s.pd[p] = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO; break;
			}
			s.names[p] = r.name;
			s.hints[p].HintDescriptor = r.hints;
			s.hints[p].LowerBound = r.lower;
			s.hints[p].UpperBound = r.upper;
		}
		LADSPA_Descriptor& d = s.d;
		d.UniqueID = def.id;
		d.Label = def.label;
		// This promises hosts that run does not allocate memory or block, which binds every
		// processor in the table.
		d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
		d.Name = def.name;
		d.Maker = maker;
		d.Copyright = copyright;
		d.PortCount = def.port_count;
		d.PortDescriptors = s.pd;
		d.PortNames = s.names;
		d.PortRangeHints = s.hints;
		d.ImplementationData = nullptr;
		d.instantiate = def.instantiate;
		d.connect_port = def.connect;
		d.activate = def.activate;
		d.run = def.run;
		d.run_adding = nullptr;
		d.set_run_adding_gain = nullptr;
		d.deactivate = def.deactivate;
		d.cleanup = def.cleanup;
	}
}

} // namespace

const LADSPA_Descriptor* descriptor (unsigned long index)
{
	// Hosts may ask from several threads; the first call builds all slots and the others wait for
	// it. A null past the last index ends the host's enumeration.
	std::call_once (built, build_descriptors);
	if (index > 16) return nullptr;
	return &slots[index].d;
}

} // namespace miltrave
