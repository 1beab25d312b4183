// Two builds of the strip's library side by side: the six processors of a
// track's console strip (input stage, denoiser, gate, EQ, compressor,
// de-esser), each switched in with its other controls at their defaults, 64
// instances of each per library on a 440 Hz sine at -18 dBFS, given in place on
// both inputs as the engine's pin map gives a mono track, in 128-frame blocks
// at 48 kHz. The two libraries take turns round by round (the first one first
// in even rounds, the second first in odd ones), so a machine whose speed
// drifts moves both alike; the median and the fastest round of each
// processor are printed, in microseconds per instance per block, and the
// second library's over the first's.
//
//     build/bench/miltrave_ab BEFORE/miltrave.so AFTER/miltrave.so [rounds]
#include <ladspa.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int instances = 64;
constexpr unsigned long block = 128;
const unsigned long ids[] = {9300, 9388, 9385, 9399, 9380, 9387};
constexpr int nprocs = sizeof ids / sizeof ids[0];

float default_of (const LADSPA_PortRangeHint& r)
{
	const int h = r.HintDescriptor;
	const float lo = r.LowerBound, hi = r.UpperBound;
	const bool lg = LADSPA_IS_HINT_LOGARITHMIC (h) && lo > 0;
	auto mix = [&] (float t) { return lg ? std::exp (std::log (lo) * (1 - t) + std::log (hi) * t) : lo * (1 - t) + hi * t; };
	switch (h & LADSPA_HINT_DEFAULT_MASK) {
	case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
	case LADSPA_HINT_DEFAULT_LOW: return mix (0.25f);
	case LADSPA_HINT_DEFAULT_MIDDLE: return mix (0.5f);
	case LADSPA_HINT_DEFAULT_HIGH: return mix (0.75f);
	case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
	case LADSPA_HINT_DEFAULT_1: return 1;
	case LADSPA_HINT_DEFAULT_100: return 100;
	case LADSPA_HINT_DEFAULT_440: return 440;
	default: return 0;
	}
}

struct Processor {
	const LADSPA_Descriptor* d = nullptr;
	LADSPA_Handle h[instances];
	std::vector<float> controls[instances];
};

float left[instances][block], right[instances][block];

bool load (const char* path, Processor (&p)[nprocs])
{
	void* lib = dlopen (path, RTLD_NOW | RTLD_LOCAL);
	auto df = lib ? (LADSPA_Descriptor_Function) dlsym (lib, "ladspa_descriptor") : nullptr;
	if (!df) {
		fprintf (stderr, "%s: %s\n", path, dlerror ());
		return false;
	}
	for (int k = 0; k < nprocs; ++k) {
		for (unsigned long i = 0; df (i); ++i)
			if (df (i)->UniqueID == ids[k]) p[k].d = df (i);
		const LADSPA_Descriptor* d = p[k].d;
		if (!d) {
			fprintf (stderr, "%s: no processor %lu\n", path, ids[k]);
			return false;
		}
		for (int t = 0; t < instances; ++t) {
			p[k].h[t] = d->instantiate (d, 48000);
			std::vector<float>& c = p[k].controls[t];
			c.assign (d->PortCount, 0.0f);
			int in = 0, out = 0;
			for (unsigned long q = 0; q < d->PortCount; ++q) {
				const LADSPA_PortDescriptor pd = d->PortDescriptors[q];
				if (LADSPA_IS_PORT_CONTROL (pd)) {
					if (LADSPA_IS_PORT_INPUT (pd)) {
						c[q] = default_of (d->PortRangeHints[q]);
						if (std::string (d->PortNames[q]).find ("Enable") != std::string::npos) c[q] = 1.0f;
					}
					d->connect_port (p[k].h[t], q, &c[q]);
				} else {
					const bool input = LADSPA_IS_PORT_INPUT (pd);
					d->connect_port (p[k].h[t], q, (input ? in++ : out++) == 0 ? left[t] : right[t]);
				}
			}
			if (d->activate) d->activate (p[k].h[t]);
		}
	}
	return true;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 3) {
		fprintf (stderr, "usage: %s FIRST/miltrave.so SECOND/miltrave.so [rounds]\n", argv[0]);
		return 2;
	}
	const int rounds = argc > 3 ? std::max (1, atoi (argv[3])) : 150;
	std::vector<float> sine (48000);
	for (int i = 0; i < 48000; ++i) sine[i] = 0.125f * (float) std::sin (2 * M_PI * 440 * i / 48000.0);
	static Processor p[2][nprocs];
	if (!load (argv[1], p[0]) || !load (argv[2], p[1])) return 1;
	constexpr int reps = 8; // blocks of each instance in one timing
	std::vector<double> us[2][nprocs];
	size_t pos = 0;
	for (int r = 0; r < rounds; ++r) {
		for (int turn = 0; turn < 2; ++turn) {
			const int lib = (r & 1) ? 1 - turn : turn;
			for (int k = 0; k < nprocs; ++k) {
				const auto t0 = std::chrono::steady_clock::now ();
				for (int rep = 0; rep < reps; ++rep)
					for (int t = 0; t < instances; ++t) {
						std::memcpy (left[t], sine.data () + (pos + rep * block) % (48000 - block), sizeof left[t]);
						std::memcpy (right[t], left[t], sizeof right[t]);
						p[lib][k].d->run (p[lib][k].h[t], block);
					}
				us[lib][k].push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - t0).count () /
				                      (reps * instances));
			}
		}
		pos += reps * block;
	}
	double median_sum[2] = {0, 0}, fastest_sum[2] = {0, 0};
	printf ("%-30s %21s %21s\n", "us per instance per block", "median: first second", "fastest: first second");
	for (int k = 0; k < nprocs; ++k) {
		double median[2], fastest[2];
		for (int lib = 0; lib < 2; ++lib) {
			std::vector<double> v = us[lib][k];
			std::sort (v.begin (), v.end ());
			median[lib] = v[v.size () / 2];
			fastest[lib] = v[0];
			median_sum[lib] += median[lib];
			fastest_sum[lib] += fastest[lib];
		}
		printf ("%5lu %-24s %7.3f %7.3f %5.3f  %7.3f %7.3f %5.3f\n", ids[k], p[0][k].d->Label, median[0], median[1],
		        median[1] / median[0], fastest[0], fastest[1], fastest[1] / fastest[0]);
	}
	printf ("%-30s %7.2f %7.2f %5.3f  %7.2f %7.2f %5.3f\n", "the six", median_sum[0], median_sum[1],
	        median_sum[1] / median_sum[0], fastest_sum[0], fastest_sum[1], fastest_sum[1] / fastest_sum[0]);
	return 0;
}
