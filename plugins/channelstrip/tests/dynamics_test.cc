// Static curves, time constants and latencies of the console compressor,
// gate/expander, master limiter, denoiser and de-esser.
#include "host.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace testhost;

namespace {

const unsigned long rates[] = {44100, 48000, 96000};

// Output level (dB RMS) over the last `measure` seconds of a sine at `level` dBFS peak.
double steady_out_db (Plugin& p, double level_db, double f = 1000.0, double settle = 0.8, double measure = 0.2)
{
	const double fs = p.rate ();
	const size_t n = size_t ((settle + measure) * fs);
	auto x = sine (f, fs, n, std::pow (10.0, level_db / 20.0));
	auto y = p.process ({x, x});
	return db (rms (y[0], size_t (settle * fs), n) / rms (x, size_t (settle * fs), n));
}

// Short-term level in dB (10 ms windows) of a signal.
std::vector<double> envelope_db (const std::vector<float>& v, double fs, double win = 0.002)
{
	const size_t w = size_t (win * fs);
	std::vector<double> e;
	for (size_t s = 0; s + w <= v.size (); s += w) e.push_back (db (rms (v, s, s + w) * std::sqrt (2.0)));
	return e;
}

void comp_setup (Plugin& p, int mode, float ratio, float threshold)
{
	p.set ("Compressor Enable", 1.0f);
	p.set ("Mode", float (mode));
	p.set ("Ratio", ratio);
	p.set ("Threshold", threshold);
	p.set ("Makeup Gain", 0.0f);
	p.set ("SC Filter Freq", 100.0f);
}

// The gate at -30 dB down to 40 dB of depth, 50 ms of hold, no lookahead.
void gate_setup (Plugin& p, float hysteresis, float attack, float release)
{
	p.set ("Gate Enable", 1.0f);
	p.set ("Threshold", -30.0f);
	p.set ("Depth", 40.0f);
	p.set ("Gate hysteresis", hysteresis);
	p.set ("Gate hold", 50.0f);
	p.set ("Attack", attack);
	p.set ("Release", release);
	p.set ("hidden", 0.0f, 1);
}

} // namespace

TEST (ConsoleComp, StaticCurveSlopeFollowsTheRatio)
{
	for (unsigned long rate : rates) {
		// Mode 1 (three paths, 3 dB knee) with ratio 4: 10 dB more input
		// gives 2.5 dB more output well above the threshold.
		double g[2];
		int k = 0;
		for (double level : {-15.0, -5.0}) {
			Plugin p (9380, rate);
			comp_setup (p, 1, 4.0f, -35.0f);
			g[k++] = steady_out_db (p, level) + level;
		}
		EXPECT_NEAR (g[1] - g[0], 2.5, 0.5) << rate;
		// 20 dB above the threshold: 12.75 dB of reduction (the side chain
		// adds about +0.25 dB through its emphasis shelf).
		Plugin p (9380, rate);
		comp_setup (p, 1, 4.0f, -20.0f);
		const double red = steady_out_db (p, -2.4 - 0.25);
		EXPECT_NEAR (red, -12.75, 1.0) << rate;
		EXPECT_LT (p.get ("redux"), 0.3f);
		// 1 dB above the threshold lies in the knee: hardly any reduction
		Plugin q (9380, rate);
		comp_setup (q, 1, 4.0f, -20.0f);
		EXPECT_NEAR (steady_out_db (q, -21.4 - 0.25), 0.0, 0.3) << rate;
	}
}

TEST (ConsoleComp, LevelerModeLimitsRatioAndReduction)
{
	Plugin p (9380, 48000);
	comp_setup (p, 0, 100.0f, -40.0f);
	// ratio 100 acts as 3.05 and the reduction stops at 10 dB
	const double red = steady_out_db (p, -3.0, 1000.0, 2.0);
	EXPECT_NEAR (red, -10.0, 1.0);
	EXPECT_GT (red, -11.0);
}

TEST (ConsoleComp, AttackTimeConstantInMilliseconds)
{
	// One-path leveler: the fast path is the output and rises with the
	// attack time constant (after the instant detector jump).
	const double fs = 48000;
	Plugin p (9380, 48000);
	comp_setup (p, 0, 50.0f, -40.0f);
	p.set ("Attack", 40.0f);
	const size_t n = size_t (1.5 * fs), step = size_t (0.5 * fs);
	auto x = sine (1000.0, fs, n, 0.01);
	for (size_t i = step; i < n; ++i) x[i] *= 30.0f;
	auto y = p.process ({x, x});
	auto ex = envelope_db (x, fs);
	auto ey = envelope_db (y[0], fs);
	std::vector<double> red (ex.size ());
	for (size_t i = 0; i < ex.size (); ++i) red[i] = ex[i] - ey[i];
	const size_t s0 = step / size_t (0.002 * fs);
	const double final_red = red.back ();
	ASSERT_GT (final_red, 3.0);
	// after one time constant (40 ms = 20 windows) about 63 % is reached
	const double at_tau = red[s0 + 20];
	EXPECT_NEAR (at_tau / final_red, 0.63, 0.1);
}

TEST (ConsoleComp, LookaheadLatencyIsReportedAndMeasured)
{
	for (unsigned long rate : {48000ul, 96000ul}) {
		Plugin p (9380, rate);
		comp_setup (p, 2, 1.0f, 0.0f);
		p.set ("hidden", 1.0f, 1); // lookahead allowed
		auto x = noise (size_t (rate / 4), 11, 0.05);
		auto y = p.process ({x, x});
		const int reported = int (p.get ("latency"));
		EXPECT_EQ (reported, rate == 48000 ? 256 : 512);
		EXPECT_EQ (measured_delay (x, y[0], 700), reported);
	}
	for (int mode : {0, 1}) {
		Plugin p (9380, 48000);
		comp_setup (p, mode, 2.0f, -10.0f);
		p.set ("hidden", 1.0f, 1);
		p.process ({std::vector<float> (512, 0.1f)});
		EXPECT_EQ (p.get ("latency"), 0.0f) << mode;
	}
	// modes above the port's range are clamped to mode 2
	Plugin c (9380, 48000);
	comp_setup (c, 3, 2.0f, -10.0f);
	c.process ({std::vector<float> (512, 0.1f)});
	EXPECT_EQ (c.get ("latency"), 256.0f);
}

TEST (ConsoleComp, DisabledPassesTheInputSampleForSample)
{
	Plugin p (9382, 48000);
	p.set ("Compressor Enable", 0.0f);
	auto x = noise (24000, 9, 0.9);
	auto y = p.process ({x, x});
	for (size_t i = 0; i < x.size (); ++i) ASSERT_EQ (y[0][i], x[i]);
	EXPECT_EQ (p.get ("redux"), 1.0f);
	EXPECT_EQ (p.get ("latency"), 0.0f);
	// the master variant holds mode 5: three paths, no lookahead
	Plugin m (9382, 48000);
	m.set ("Compressor Enable", 1.0f);
	m.set ("Threshold", -20.0f);
	m.process ({x, x});
	EXPECT_EQ (m.get ("latency"), 0.0f);
	EXPECT_LT (m.get ("redux"), 1.0f);
}

TEST (ConsoleGate, ClosesToDepthAndRespectsHysteresis)
{
	for (unsigned long rate : rates) {
		const double fs = rate;
		Plugin p (9385, rate);
		gate_setup (p, 6.0f, 1.0f, 20.0f);
		const size_t seg = size_t (0.6 * fs);
		auto x = sine (1000.0, fs, seg * 3, 1.0);
		for (size_t i = 0; i < seg; ++i) x[i] *= 0.316f;                 // -10 dB: open
		for (size_t i = seg; i < 2 * seg; ++i) x[i] *= 0.0224f;          // -33 dB: in the band, stays open
		for (size_t i = 2 * seg; i < 3 * seg; ++i) x[i] *= 0.00316f;     // -50 dB: closes
		auto y = p.process ({x, x});
		const double open = db (rms (y[0], seg / 2, seg) / rms (x, seg / 2, seg));
		const double band = db (rms (y[0], seg + seg / 2, 2 * seg) / rms (x, seg + seg / 2, 2 * seg));
		const double closed = db (rms (y[0], 2 * seg + seg / 2, 3 * seg) / rms (x, 2 * seg + seg / 2, 3 * seg));
		EXPECT_NEAR (open, 0.0, 0.2) << rate;
		EXPECT_NEAR (band, 0.0, 0.2) << rate;
		EXPECT_NEAR (closed, -40.0, 1.0) << rate;
		EXPECT_LT (p.get ("redux"), 0.05f);
	}
}

TEST (ConsoleGate, ExpanderSlopeAndLookaheadLatency)
{
	Plugin e (9385, 48000);
	e.set ("Gate Enable", 1.0f);
	e.set ("Expander", 1.0f);
	e.set ("Expander Ratio", 2.0f);
	e.set ("Expander Knee", 1.0f);
	e.set ("Threshold", -20.0f);
	e.set ("Depth", 60.0f);
	// 10 dB below the threshold with ratio 2: 10 dB of attenuation
	EXPECT_NEAR (steady_out_db (e, -30.0, 1000.0, 1.0), -10.0, 1.0);
	EXPECT_EQ (e.get ("latency"), 0.0f);

	Plugin g (9385, 48000);
	g.set ("Gate Enable", 1.0f);
	g.set ("Threshold", -60.0f);
	auto x = noise (24000, 4, 0.3);
	auto y = g.process ({x, x});
	EXPECT_EQ (g.get ("latency"), 240.0f);
	EXPECT_EQ (measured_delay (x, y[0], 400), 240);

	Plugin l (9385, 48000);
	l.set ("Gate Enable", 1.0f);
	l.set ("hidden", 1.0f, 0); // listen
	l.process ({x, x});
	EXPECT_EQ (l.get ("latency"), 0.0f);
}

TEST (MasterLimiter, ClickIsDelayedAndHeldBelowTheCeiling)
{
	for (unsigned long rate : {48000ul, 96000ul}) {
		Plugin p (9339, rate);
		std::vector<float> x (rate / 2, 0.0f);
		x[1000] = 1.0f;
		auto y = p.process ({x, x});
		const int lat = rate == 48000 ? 280 : 560;
		EXPECT_EQ (p.get ("latency"), float (lat));
		size_t at = 0;
		for (size_t i = 0; i < y[0].size (); ++i)
			if (std::fabs (y[0][i]) > std::fabs (y[0][at])) at = i;
		EXPECT_EQ (at, 1000u + lat);
		// -2 dBFS through the bit-pattern log2/exp2 approximations
		EXPECT_NEAR (db (y[0][at]), -2.0, 0.5);
		EXPECT_LE (y[0][at], 0.84f);
	}
}

TEST (MasterLimiter, QuietSignalPassesAndDisabledIsTransparent)
{
	Plugin p (9339, 48000);
	auto x = sine (997.0, 48000, 48000, std::pow (10.0, -10.0 / 20.0));
	auto y = p.process ({x, x});
	for (size_t i = 280; i < x.size (); ++i) ASSERT_NEAR (y[0][i], x[i - 280], 1e-6);
	EXPECT_NEAR (p.get ("lim redux"), 1.0f, 1e-4);

	Plugin d (9339, 48000);
	d.set ("Limiter Enable", 0.0f);
	auto yd = d.process ({x, x});
	for (size_t i = 0; i < x.size (); ++i) ASSERT_NEAR (yd[1][i], x[i], 1e-7); // plus the shared noise
	EXPECT_EQ (d.get ("latency"), 0.0f);
	EXPECT_EQ (d.get ("lim redux"), 1.0f);
}

TEST (MasterLimiter, PhaseCorrelationAndK14Meters)
{
	const size_t n = 48000 * 3;
	auto l = sine (440.0, 48000, n, 0.5);
	auto inv = l;
	for (float& v : inv) v = -v;
	Plugin same (9339, 48000);
	same.process ({l, l});
	EXPECT_NEAR (same.get ("phase high"), 1.0f, 0.02);
	EXPECT_NEAR (same.get ("phase low"), 1.0f, 0.05);
	EXPECT_NEAR (same.get ("k14"), 0.125f, 0.01); // mean square of a 0.5 sine
	Plugin opposite (9339, 48000);
	opposite.process ({l, inv});
	EXPECT_NEAR (opposite.get ("phase low"), -1.0f, 0.02);
	EXPECT_NEAR (opposite.get ("phase high"), -1.0f, 0.05);
}

TEST (Denoiser, FlatAtZeroDepthAndReducesQuietSignals)
{
	for (unsigned long rate : rates) {
		Plugin flat (9388, rate);
		flat.set ("Denoise Enable", 1.0f);
		flat.set ("Low Depth", 0.0f);
		flat.set ("High Depth", 0.0f);
		flat.set ("Makeup", 6.0f);
		EXPECT_NEAR (steady_out_db (flat, -20.0, 1000.0), 6.0, 0.1) << rate;

		Plugin q (9388, rate);
		q.set ("Denoise Enable", 1.0f);
		q.set ("Threshold", -20.0f);
		q.set ("Low Depth", -9.0f);
		q.set ("High Depth", -9.0f);
		auto x = noise (size_t (rate * 3), 2, 0.0003);
		q.process ({x, x});
		EXPECT_NEAR (q.get ("reduxLo"), -9.0f, 1.0f) << rate;
		EXPECT_NEAR (q.get ("reduxHi"), -9.0f, 1.0f) << rate;

		Plugin loud (9388, rate);
		loud.set ("Denoise Enable", 1.0f);
		loud.set ("Threshold", -50.0f);
		loud.set ("Low Depth", -9.0f);
		loud.set ("High Depth", -9.0f);
		// a loud tone between the dynamic corners (170 Hz and 3760 Hz when open)
		auto xl = sine (1000.0, rate, size_t (rate * 3), 0.5);
		auto yl = loud.process ({xl, xl});
		EXPECT_GT (loud.get ("reduxLo"), -1.0f);
		EXPECT_GT (loud.get ("reduxHi"), -1.0f);
		EXPECT_NEAR (db (rms (yl[0], rate * 2, rate * 3) / rms (xl, rate * 2, rate * 3)), 0.0, 1.0);
		EXPECT_GT (loud.get ("meterIn"), -10.0f);
	}
}

TEST (Denoiser, DisabledPassesThrough)
{
	Plugin p (9388, 48000);
	auto x = noise (48000, 8);
	auto y = p.process ({x, x});
	// the enable weight starts at 1 and fades out; then the input is copied
	for (size_t i = 24000; i < x.size (); ++i) ASSERT_EQ (y[0][i], x[i]);
	EXPECT_EQ (p.get ("reduxLo"), 0.0f);
}

TEST (DeEsser, CutsSibilanceAndLeavesLowsAlone)
{
	for (unsigned long rate : rates) {
		auto setup = [] (Plugin& p) {
			p.set ("Deess Enable", 1.0f);
			p.set ("Threshold", -40.0f);
			p.set ("Attack", 1.0f);
			p.set ("Ess Depth", 12.0f);
			p.set ("Ess Freq", 5000.0f);
			p.set ("Hi Freq", 12000.0f);
			p.set ("Hi Depth", 12.0f);
		};
		Plugin s (9387, rate);
		setup (s);
		EXPECT_LT (steady_out_db (s, -10.0, 7000.0), -9.0) << rate;
		EXPECT_LT (s.get ("esredux"), -6.0f);
		Plugin l (9387, rate);
		setup (l);
		EXPECT_NEAR (steady_out_db (l, -10.0, 300.0), 0.0, 0.3) << rate;
		Plugin f (9387, rate);
		setup (f);
		f.set ("Ess Depth", 0.0f);
		f.set ("Hi Depth", 0.0f);
		EXPECT_NEAR (steady_out_db (f, -10.0, 7000.0), 0.0, 0.2) << rate;
	}
}

// Minor page faults the calling thread has taken so far (a first write to a
// page the process holds but has not yet written).
static long thread_minor_faults ()
{
	rusage u;
	getrusage (RUSAGE_THREAD, &u);
	return u.ru_minflt;
}

// Resident memory of the process, in kB.
static long resident_kb ()
{
	long pages = 0, resident = 0;
	FILE* f = std::fopen ("/proc/self/statm", "r");
	if (!f) return -1;
	if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2) resident = -1;
	std::fclose (f);
	return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// A de-esser's blocks write its pending samples, and while its shelves rest
// the ring of what they missed: none of that memory is first written by a
// block on the audio thread, where the kernel's fault on a page's first
// write costs microseconds. After activate, a second of a voice with
// sibilance coming and going (the shelves resting and cutting in turn), in
// a host's short and long blocks, takes not one page fault.
TEST (DeEsser, FirstBlocksTakeNoPageFaults)
{
	const unsigned long rate = 48000;
	const size_t n = rate;
	auto x = sine (300.0, rate, n, 0.05);
	const auto hiss = noise (n, 5, 0.3);
	for (size_t i = 0; i < n; ++i)
		if ((i / 4800) % 2) x[i] += hiss[i];
	auto enable = [] (Plugin& p) {
		p.set ("Deess Enable", 1.0f);
		p.set ("Threshold", -40.0f);
	};
	const size_t blocks[] = {64, 256, 2048};
	for (size_t block : blocks) {
		// the library's code and tables mapped by an instance before
		Plugin warm (9387, rate);
		enable (warm);
		warm.process ({x, x}, block);
	}
	for (size_t block : blocks) {
		Plugin p (9387, rate);
		enable (p);
		std::vector<float> y[2] = {std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f)};
		const LADSPA_Descriptor* d = p.descriptor ();
		const long before = thread_minor_faults ();
		for (size_t s = 0; s < n; s += block) {
			d->connect_port (p.handle (), p.port ("input", 0), x.data () + s);
			d->connect_port (p.handle (), p.port ("input", 1), x.data () + s);
			d->connect_port (p.handle (), p.port ("output", 0), y[0].data () + s);
			d->connect_port (p.handle (), p.port ("output", 1), y[1].data () + s);
			d->run (p.handle (), std::min (block, n - s));
		}
		EXPECT_EQ (thread_minor_faults () - before, 0) << "blocks of " << block;
		EXPECT_LT (p.get ("esredux"), -1.0f); // (it did cut)
	}
}

// Yet the instance holds only what its blocks write (some 60 kB): a strip
// on every track of a large session, its de-esser switched off, costs
// little.
TEST (DeEsser, InstanceHoldsLittleMemory)
{
	const int count = 64;
	std::vector<std::unique_ptr<Plugin>> strips;
	strips.emplace_back (new Plugin (9387, 48000)); // (the library loaded)
	const long before = resident_kb ();
	for (int i = 0; i < count; ++i) strips.emplace_back (new Plugin (9387, 48000));
	EXPECT_LE ((resident_kb () - before) / count, 64);
}

TEST (DeEsser, SoloPlaysTheEssBand)
{
	Plugin p (9387, 48000);
	p.set ("Deess Enable", 1.0f);
	p.set ("Ess Solo", 1.0f);
	p.set ("Ess Freq", 3000.0f);
	p.set ("Hi Freq", 12000.0f);
	p.set ("Threshold", 0.0f);
	EXPECT_NEAR (steady_out_db (p, -10.0, 6000.0), 0.0, 1.0);
	Plugin q (9387, 48000);
	q.set ("Deess Enable", 1.0f);
	q.set ("Ess Solo", 1.0f);
	q.set ("Ess Freq", 3000.0f);
	q.set ("Hi Freq", 12000.0f);
	q.set ("Threshold", 0.0f);
	EXPECT_LT (steady_out_db (q, -10.0, 500.0), -30.0);
}

TEST (ConsoleGate, HoldThenReleaseTimeConstant)
{
	for (unsigned long rate : rates) {
		const double fs = rate;
		Plugin p (9385, rate);
		gate_setup (p, 0.0f, 0.2f, 100.0f);
		const size_t drop = size_t (0.5 * fs), n = size_t (1.5 * fs);
		auto x = sine (1000.0, fs, n, 0.316);
		for (size_t i = drop; i < n; ++i) x[i] *= 0.01f; // -50 dBFS: far below the threshold
		auto y = p.process ({x, x});
		auto gain_db = [&] (double t) {
			const size_t a = drop + size_t (t * fs), w = size_t (0.002 * fs);
			return db (rms (y[0], a, a + w) / rms (x, a, a + w));
		};
		// The peak detector falls 20 dB to the threshold in about 92 ms
		// (20 ms time constant); the gate then holds for 50 ms and closes with
		// the release time constant: about 63 % of the depth 100 ms later.
		EXPECT_GT (gain_db (0.12), -2.0) << rate;
		const double at = gain_db (0.092 + 0.05 + 0.1);
		EXPECT_NEAR (at, -0.63 * 40.0, 5.0) << rate;
		EXPECT_NEAR (gain_db (0.9), -40.0, 1.0) << rate;
	}
}

TEST (Denoiser, TimeConstantSetsTheSpeed)
{
	auto reduction_after = [] (float tau) {
		Plugin p (9388, 48000);
		p.set ("Denoise Enable", 1.0f);
		p.set ("Threshold", -30.0f);
		p.set ("Low Depth", -12.0f);
		p.set ("High Depth", -12.0f);
		p.set ("hidden", tau);
		auto x = noise (48000 * 2, 6, 0.5);
		for (size_t i = 48000; i < x.size (); ++i) x[i] *= 0.0003f;
		auto y = p.process ({x, x});
		return db (rms (y[0], 48000 + 4800, 48000 + 9600) / rms (x, 48000 + 4800, 48000 + 9600));
	};
	const double fast = reduction_after (0.02f), slow = reduction_after (0.5f);
	EXPECT_LT (fast, slow - 3.0);
	EXPECT_LT (fast, -6.0);
}

TEST (DeEsser, AttackSetsTheOnset)
{
	auto early_level = [] (float attack_ms) {
		Plugin p (9387, 48000);
		p.set ("Deess Enable", 1.0f);
		p.set ("Threshold", -40.0f);
		p.set ("Attack", attack_ms);
		p.set ("Ess Depth", 12.0f);
		p.set ("Ess Freq", 5000.0f);
		p.set ("Hi Freq", 12000.0f);
		auto x = sine (7000.0, 48000, 48000, 0.3);
		for (size_t i = 0; i < 24000; ++i) x[i] = 0.0f;
		auto y = p.process ({x, x});
		return db (rms (y[0], 24000 + 96, 24000 + 240) / rms (x, 24000 + 96, 24000 + 240));
	};
	EXPECT_LT (early_level (0.2f), early_level (20.0f) - 3.0);
}

// The gate, the compressor, the denoiser and the de-esser read their
// settings once a stretch between two settings updates, the denoiser designs
// its moving corners ahead of the samples that take them, the de-esser runs
// its shelves and its mix later over what it kept of the block (or lets them
// rest while its detector gives them nothing to do, and makes their state
// again when it does), the gate skips its detector's steps while it stays
// open and steady, and the EQ
// (here with them) runs its sections skewed over each stretch: whatever
// blocks the host runs them in (one sample, odd lengths, a block longer than
// what it keeps), with the settings changed between blocks, the output is
// the same. The noise table stays empty here: its entries go by the
// sample's place in its block, and through the detectors even that tiny
// noise moves the output by more than the rounding allowed below.
TEST (DynamicsBlocks, OutputDoesNotDependOnTheHostsBlocks)
{
	Library& lib = Library::untouched ();
	typedef std::vector<std::pair<std::string, float>> Settings;
	struct Case {
		const char* what;
		unsigned long id;
		std::vector<Settings> steps; // one a second, in turn
	};
	const Case cases[] = {
		{"gate with lookahead, then listening to the filtered side chain, then expander", 9385,
		 {{{"Gate Enable", 1}, {"Threshold", -24}, {"Depth", 40}, {"Gate hold", 20}, {"Release", 40}},
		  {{"Threshold", -12}, {"SC Filter Enable", 1}, {"SC Filter Freq", 2000}},
		  {{"listen", 1}},
		  {{"listen", 0}, {"Expander", 1}, {"Expander Ratio", 3}},
		  {{"Expander", 0}}}},
		{"gate without lookahead, depth and hysteresis moved", 9385,
		 {{{"Gate Enable", 1}, {"lookahead", 0}, {"Threshold", -30}, {"Attack", 0.2f}},
		  {{"Depth", 12}, {"Gate hysteresis", 6}},
		  {{"Threshold", -6}}}},
		{"de-esser switched in, soloed, its bands moved", 9387,
		 {{{"Deess Enable", 1}, {"Threshold", -40}, {"Attack", 0.5f}, {"Ess Depth", 12}, {"Ess Freq", 5000}},
		  {{"Ess Solo", 1}},
		  {{"Ess Solo", 0}, {"Hi Solo", 1}, {"Hi Depth", 9}},
		  {{"Hi Solo", 0}, {"Ess Freq", 3000}, {"Hi Freq", 9000}, {"HI In", 0}}}},
		{"de-esser with its bands far below the threshold (its shelves at rest), then at work, then at rest again", 9387,
		 {{{"Deess Enable", 1}, {"Threshold", 0}, {"Attack", 1}, {"Ess Depth", 9}, {"Ess Freq", 5000}},
		  {{"Threshold", -40}},
		  {{"Threshold", 0}, {"Ess Freq", 6000}}}},
		{"gate open and steady, then closing in the quiet", 9385,
		 {{{"Gate Enable", 1}, {"lookahead", 0}, {"Threshold", -60}, {"Release", 20}},
		  {{"Threshold", -20}},
		  {{"Expander", 1}, {"Threshold", -60}}}},
		{"denoiser switched in, its threshold, makeup, speed and depths moved", 9388,
		 {{{"Denoise Enable", 1}, {"Threshold", -30}, {"Low Depth", -12}, {"High Depth", -15}},
		  {{"Threshold", -20}, {"Makeup", 6}},
		  {{"hidden", 0.02f}, {"Low Depth", -18}, {"High Depth", -4}}}},
		{"compressor with lookahead, then leveler and three-stage modes", 9380,
		 {{{"Compressor Enable", 1}, {"Mode", 2}, {"Threshold", -30}, {"Ratio", 8}, {"Attack", 4}, {"Release", 40}},
		  {{"Mode", 0}, {"Makeup Gain", 3}},
		  {{"Mode", 1}, {"SC Filter Freq", 3000}}}},
		{"EQ with its filters, gains and corners moved, filters switched out", 9399,
		 {{{"EQ Enable", 1}, {"Filt Enable", 1}, {"Hi Bell Enable", 1}, {"HP Freq", 0.3f}, {"Hi Gain", 0.8f}},
		  {{"Lo Gain", 0.2f}, {"LP Freq", 0.6f}, {"Hi Mid Freq", 0.9f}},
		  {{"Filt Enable", 0}}}},
	};
	const double fs = 48000;
	// a second a step: the de-esser's shelves come to rest at their setting
	// within it, after which it runs them over whole blocks
	const size_t second = 48000;
	for (const Case& c : cases) {
		// in each second, a sibilant half over a low tone, then the tone alone,
		// then quiet
		const size_t n = second * c.steps.size ();
		std::vector<float> x = sine (300.0, fs, n, 0.2), r = noise (n, 4, 0.05);
		auto ess = sine (7000.0, fs, n, 0.3);
		for (size_t i = 0; i < n; ++i) {
			const size_t at = i % second;
			if (at < second / 2) x[i] += ess[i];
			if (at > second * 3 / 4) x[i] *= 0.003f;
			r[i] += x[i];
		}
		auto run = [&] (size_t block) {
			Plugin p (lib, c.id, 48000);
			std::vector<std::vector<float>> y (2);
			for (size_t s = 0; s < c.steps.size (); ++s) {
				for (const auto& set : c.steps[s]) {
					// the gate's two unnamed switches
					if (set.first == "listen" || set.first == "lookahead")
						p.set ("hidden", set.second, set.first == "listen" ? 0 : 1);
					else
						p.set (set.first, set.second);
				}
				std::vector<float> a (x.begin () + s * second, x.begin () + (s + 1) * second);
				std::vector<float> b (r.begin () + s * second, r.begin () + (s + 1) * second);
				auto o = p.process ({a, b}, block);
				for (int ch = 0; ch < 2; ++ch) y[ch].insert (y[ch].end (), o[ch].begin (), o[ch].end ());
			}
			return y;
		};
		const auto one = run (1);
		// (an output left silent would match itself)
		ASSERT_GT (peak (one[0], 0, n), 0.05) << c.what;
		for (size_t block : {37, 128, 1000, 3000}) {
			const auto y = run (block);
			double worst = 0;
			size_t at = 0;
			for (int ch = 0; ch < 2; ++ch)
				for (size_t i = 0; i < n; ++i)
					if (!(std::fabs (y[ch][i] - one[ch][i]) <= worst)) {
						worst = std::isfinite (y[ch][i]) ? std::fabs (y[ch][i] - one[ch][i]) : INFINITY;
						at = i;
					}
			// (a processor switched out stops at the start of a block once its
			// fade is done, so none is switched out here)
			EXPECT_LT (worst, 1e-6) << c.what << ", blocks of " << block << ", at sample " << at;
		}
	}
}
