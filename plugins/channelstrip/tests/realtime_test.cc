// The audio thread's rules: no allocation and no blocking lock inside run(),
// also while every control moves (filter redesigns included). The test
// executable interposes the C allocator and pthread_mutex_lock, which the
// loaded library resolves to, and counts calls while run() executes.
#include "host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <malloc.h>

extern "C" {
// The replacements below forward to these glibc entry points by name. Finding the real allocator
// with dlsym instead could allocate and so call back into the replacement.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace {
// Set per thread, so allocations and locks of other threads are not counted, although the two
// counters are shared by the process.
thread_local bool counting = false;
std::atomic<long> allocations {0};
std::atomic<long> locks {0};
} // namespace

extern "C" {

void* malloc (size_t n)
{
	if (counting) allocations++;
	return __libc_malloc (n);
}
void* calloc (size_t a, size_t b)
{
	if (counting) allocations++;
	return __libc_calloc (a, b);
}
void* realloc (void* p, size_t n)
{
	if (counting) allocations++;
	return __libc_realloc (p, n);
}
void* memalign (size_t a, size_t n)
{
	if (counting) allocations++;
	return __libc_memalign (a, n);
}
// Failure is told through the return value: a null result gives nonzero.
int posix_memalign (void** out, size_t a, size_t n)
{
	if (counting) allocations++;
	*out = __libc_memalign (a, n);
	return *out ? 0 : 12;
}
void* aligned_alloc (size_t a, size_t n)
{
	if (counting) allocations++;
	return __libc_memalign (a, n);
}
void free (void* p)
{
	__libc_free (p);
}

using mutex_fn = int (*) (pthread_mutex_t*);
// RTLD_NEXT skips this executable's own definition; calling pthread_mutex_lock by name here would
// recurse for ever.
static mutex_fn real_mutex_lock ()
{
	static mutex_fn fn = reinterpret_cast<mutex_fn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
	return fn;
}
// Counts each call whether or not the mutex is contended, since even a free lock breaks the rule.
int pthread_mutex_lock (pthread_mutex_t* m)
{
	if (counting) locks++;
	return real_mutex_lock () (m);
}
}

using namespace testhost;

namespace {

struct Counted {
	long allocations, locks;
};

// Needs at least one input channel: in[0] sets the block length and feeds every audio input. The
// buffers die on return, so the audio ports must be connected again before another run, as each
// call here does.
Counted run_counted (Plugin& p, const std::vector<std::vector<float>>& in)
{
	allocations = 0;
	locks = 0;
	// the host helper itself allocates its buffers before it runs, so count
	// only inside the plug-in's run call
	const LADSPA_Descriptor* d = p.descriptor ();
	std::vector<std::vector<float>> bufs (4, std::vector<float> (in[0].size ()));
	unsigned long audio = 0;
	for (unsigned long q = 0; q < d->PortCount; ++q)
		if (LADSPA_IS_PORT_AUDIO (d->PortDescriptors[q])) {
			// Two inputs and two outputs get a buffer each; a fifth audio port would share buffer
			// 0.
			float* b = bufs[audio % 4].data ();
			if (LADSPA_IS_PORT_INPUT (d->PortDescriptors[q])) std::memcpy (b, in[0].data (), in[0].size () * sizeof (float));
			d->connect_port (p.handle (), q, b);
			++audio;
		}
	counting = true;
	d->run (p.handle (), in[0].size ());
	counting = false;
	return {allocations.load (), locks.load ()};
}

} // namespace

TEST (MiltraveRealtime, RunNeitherAllocatesNorLocks)
{
	pthread_mutex_t probe_lock = PTHREAD_MUTEX_INITIALIZER;
	counting = true;
	pthread_mutex_lock (&probe_lock);
	counting = false;
	pthread_mutex_unlock (&probe_lock);
	ASSERT_EQ (locks.load (), 1) << "pthread_mutex_lock is not interposed";

	// Sanity check of the interposition itself.
	counting = true;
	void* probe = std::malloc (16);
	counting = false;
	std::free (probe);
	ASSERT_EQ (allocations.load (), 1) << "the allocator is not interposed";
	{
		// ... and it reaches into the loaded library: instantiation allocates
		allocations = 0;
		const LADSPA_Descriptor* d = Library::get ().by_id (9398);
		counting = true;
		LADSPA_Handle h = d->instantiate (d, 48000);
		counting = false;
		// Without this, the zero counts below would also come from a library whose calls bypass
		// the replacements.
		ASSERT_GT (allocations.load (), 10);
		d->cleanup (h);
	}

	unsigned long checked = 0;
	for (unsigned long i = 0; Library::get ().entry (i); ++i, ++checked) {
		const LADSPA_Descriptor* d = Library::get ().entry (i);
		// Construction and activation happen while counting is off, so their allocations are
		// allowed.
		Plugin p (d->UniqueID, 48000);
		for (unsigned long q = 0; q < d->PortCount; ++q)
			if (std::strcmp (d->PortNames[q], "hidden") == 0 || LADSPA_IS_HINT_TOGGLED (d->PortRangeHints[q].HintDescriptor))
				if (LADSPA_IS_PORT_INPUT (d->PortDescriptors[q])) p.set (int (q), 1.0f);
		auto x = sine (1000.0, 48000, 256, 0.5);
		Counted total {0, 0};
		for (int block = 0; block < 40; ++block) {
			// move every ranged control to a new place each block
			for (unsigned long q = 0; q < d->PortCount; ++q) {
				const auto& h = d->PortRangeHints[q];
				if (LADSPA_IS_PORT_INPUT (d->PortDescriptors[q]) && LADSPA_IS_PORT_CONTROL (d->PortDescriptors[q]) &&
				    LADSPA_IS_HINT_BOUNDED_BELOW (h.HintDescriptor) && LADSPA_IS_HINT_BOUNDED_ABOVE (h.HintDescriptor)) {
					// Steps of 7 modulo 11 move each port every block and reach all 11 positions,
					// both bounds included, in 11 blocks. Block 1, port 2: 13 % 11 = 2, so t =
					// 0.2; with bounds -60 and 0 that sets -48.
					const float t = float ((block * 7 + q * 3) % 11) / 10.0f;
					p.set (int (q), h.LowerBound + t * (h.UpperBound - h.LowerBound));
				}
				// Toggles hold still up to block 20, then flip every block, neighbouring port
				// numbers in opposite phase: at block 21 port 3 gets 0 and port 4 gets 1.
				if (LADSPA_IS_PORT_INPUT (d->PortDescriptors[q]) && LADSPA_IS_HINT_TOGGLED (h.HintDescriptor) && block > 20)
					p.set (int (q), float ((block + q) % 2));
			}
			const Counted c = run_counted (p, {x, x});
			// run_counted clears the counters on each call, so the sum over the blocks is kept
			// here.
			total.allocations += c.allocations;
			total.locks += c.locks;
		}
		EXPECT_EQ (total.allocations, 0) << d->Label << " (" << d->UniqueID << ")";
		EXPECT_EQ (total.locks, 0) << d->Label << " (" << d->UniqueID << ")";
	}
	// The loop ends at the first null descriptor; an empty or shortened list would otherwise pass
	// unnoticed.
	EXPECT_GE (checked, 17u) << "every processor of the library runs through the check";
}
