/*
 * Turns audio into a sorted list of onset positions. A region's channels, or one of them, are read
 * into one buffer with a little lead-in; detect finds rough onsets in it, moves them to their
 * attacks, drops quiet ones when a threshold is set and thins out those too close together; run
 * then turns buffer indices into source positions. region_transients serves callers that want
 * timeline positions, and detects only if the region has no valid analysis. Settings stay on the
 * object from run to run, and detect also records there which detector it used.
 */
#include "velmor/edit/transient_detector.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <dlfcn.h>

#include <vamp-hostsdk/PluginHostAdapter.h>
#include <vamp-hostsdk/PluginInputDomainAdapter.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/fft.h"
#include "velmor/media/audioregion.h"

using namespace VELMOR;

// Counts over all detector objects; atomic, so that detections on different threads are counted
// correctly.
std::atomic<uint64_t> TransientDetector::_detections (0);

TransientDetector::TransientDetector (float sample_rate)
        : _sample_rate (sample_rate > 0 ? sample_rate : 48000.f)
{
}

void
TransientDetector::cleanup_transients (std::vector<samplepos_t>& t, float sample_rate, float gap_msecs)
{
	// 3 ms at 48000 is 144 samples.
	thin_positions (t, (samplecnt_t) std::llround (sample_rate * gap_msecs / 1000.0));
}

void
TransientDetector::thin_positions (std::vector<samplepos_t>& t, samplecnt_t gap)
{
	std::sort (t.begin (), t.end ());
	if (t.empty ()) {
		return;
	}
	std::vector<samplepos_t> kept;
	kept.push_back (t.front ());
	// Measured from the last one kept, not the last one seen: with a gap of 144, the positions 0,
	// 100 and 200 leave 0 and 200. A gap of 0 removes just duplicates.
	for (size_t i = 1; i < t.size (); ++i) {
		if (t[i] - kept.back () > gap) {
			kept.push_back (t[i]);
		}
	}
	t.swap (kept);
}

namespace {

/* The percussion-onset detector of the Vamp example library, from the folders
 * of the Vamp search path and the system's own (Debian keeps its plug-ins in
 * the multiarch folder, which the host library does not search). */
Vamp::Plugin*
load_onset_plugin (float rate)
{
	std::vector<std::string> dirs = Vamp::PluginHostAdapter::getPluginPath ();
#ifdef VELMOR_VAMP_SYSTEM_DIR
	dirs.push_back (VELMOR_VAMP_SYSTEM_DIR);
#endif
	for (std::string const& d : dirs) {
		const std::string path = d + "/vamp-example-plugins.so";
		void* lib = dlopen (path.c_str (), RTLD_LAZY | RTLD_LOCAL);
		if (!lib) {
			continue;
		}
		typedef const VampPluginDescriptor* (*DescriptorFn) (unsigned int, unsigned int);
		DescriptorFn fn = (DescriptorFn) dlsym (lib, "vampGetPluginDescriptor");
		// The library lists its plug-ins by index and ends the list with null.
		for (unsigned int i = 0; fn; ++i) {
			const VampPluginDescriptor* desc = fn (VAMP_API_VERSION, i);
			if (!desc) {
				break;
			}
			if (std::string (desc->identifier) == "percussiononsets") {
				/* the library stays loaded for as long as the program runs */
				Vamp::Plugin* p = new Vamp::PluginHostAdapter (desc, rate);
				// The adapter does the Fourier transform for a plug-in that wants spectra, so the
				// caller can feed samples either way. It owns the plug-in it wraps, so deleting it
				// frees both.
				if (p->getInputDomain () == Vamp::Plugin::FrequencyDomain) {
					p = new Vamp::HostExt::PluginInputDomainAdapter (p);
				}
				return p;
			}
		}
		dlclose (lib);
	}
	return 0;
}

} // namespace

// False means that the plug-in could not be had or set up, and sends detect to the other detector;
// a cancel returns true, so that the other one is not started.
bool
TransientDetector::detect_vamp (std::vector<float> const& mono, std::vector<samplepos_t>& onsets, ZELT::Progress* progress)
{
	std::unique_ptr<Vamp::Plugin> plugin (load_onset_plugin (_sample_rate));
	if (!plugin) {
		return false;
	}
	size_t step = plugin->getPreferredStepSize ();
	size_t block = plugin->getPreferredBlockSize ();
	if (block == 0) {
		block = 1024;
	}
	if (step == 0) {
		step = block;
	}
	if (!plugin->initialise (1, step, block)) {
		return false;
	}
	/* the sensitivity parameter, where the plug-in has one, in percent */
	for (auto const& p : plugin->getParameterDescriptors ()) {
		// Mapped onto the plug-in's own range: between 0 and 100, a sensitivity of 0.4 sets 40. A
		// detection function outside the range it accepts is not passed on.
		if (p.identifier == "sensitivity") {
			plugin->setParameter (p.identifier, p.minValue + (p.maxValue - p.minValue) * _sensitivity);
		} else if (p.identifier == "dftype" && (float) _detection_function >= p.minValue && (float) _detection_function <= p.maxValue) {
			plugin->setParameter (p.identifier, (float) _detection_function);
		}
	}
	std::vector<float> buf (block);
	const float* chans[1] = { buf.data () };
	auto take = [&] (Vamp::Plugin::FeatureSet const& fs) {
		auto i = fs.find (0);
		if (i == fs.end ()) {
			return;
		}
		for (auto const& f : i->second) {
			if (f.hasTimestamp) {
				onsets.push_back (Vamp::RealTime::realTime2Frame (f.timestamp, (unsigned int) std::lrint (_sample_rate)));
			}
		}
	};
	const int64_t len = (int64_t) mono.size ();
	/* the detector counts bins that rise by some decibels: over digital
	 * silence every bin rises from nothing, so it hears a dither far below
	 * anything audible (-120 dB) instead */
	uint32_t seed = 1;
	// The fixed seed gives the same noise on each run, so equal audio is fed in equally; the
	// values lie within half a millionth of zero.
	auto dither = [&seed] () {
		seed = seed * 1664525u + 1013904223u;
		return 1e-6f * ((float) (seed >> 8) / (float) (1 << 24) - 0.5f);
	};
	for (int64_t o = 0; o < len; o += (int64_t) step) {
		if (progress && progress->cancelled ()) {
			onsets.clear ();
			return true;
		}
		// Blocks that reach past the last sample are filled up with dither alone.
		const int64_t n = std::min<int64_t> ((int64_t) block, len - o);
		for (int64_t i = 0; i < (int64_t) block; ++i) {
			buf[i] = (i < n ? mono[o + i] : 0.f) + dither ();
		}
		take (plugin->process (chans, Vamp::RealTime::frame2RealTime (o, (unsigned int) std::lrint (_sample_rate))));
	}
	// A plug-in may hold back results until its input has ended.
	take (plugin->getRemainingFeatures ());
	return true;
}

std::vector<samplepos_t>
TransientDetector::detect_flux (std::vector<float> const& mono, ZELT::Progress* progress) const
{
	const size_t N = 1024;
	const size_t hop = 256;
	std::vector<samplepos_t> found;
	if (mono.size () < N) {
		return found;
	}
	std::vector<float> win (N);
	for (size_t i = 0; i < N; ++i) {
		win[i] = 0.5f - 0.5f * (float) std::cos (2.0 * M_PI * (double) i / (double) N);
	}
	// Whole frames only: 2048 samples give 5, starting at 0, 256, 512, 768 and 1024.
	const size_t frames = (mono.size () - N) / hop + 1;
	std::vector<float> flux (frames, 0.f);
	std::vector<float> prev (N / 2 + 1, 0.f), mag (N / 2 + 1);
	std::vector<std::complex<float>> a (N);
	for (size_t f = 0; f < frames; ++f) {
		if (progress && progress->cancelled ()) {
			return found;
		}
		for (size_t i = 0; i < N; ++i) {
			a[i] = std::complex<float> (mono[f * hop + i] * win[i], 0.f);
		}
		fft_in_place (a);
		float sum = 0;
		for (size_t k = 0; k <= N / 2; ++k) {
			/* compressed magnitudes, so that quiet onsets count too */
			mag[k] = std::log1p (100.f * std::abs (a[k]));
			sum += std::max (0.f, mag[k] - prev[k]);
		}
		// The first frame has no real predecessor; measured against zeros, its whole spectrum
		// would count as a rise and could lift the peak that sets the floor.
		flux[f] = f ? sum : 0.f;
		prev.swap (mag);
	}
	/* peaks above a moving threshold: a multiple of the neighbourhood's mean plus a floor */
	float peak = 0;
	for (float v : flux) {
		peak = std::max (peak, v);
	}
	if (peak <= 0) {
		return found;
	}
	// Relative to the strongest rise: sensitivity 0 demands 25% of it, 0.4 demands 17% and 1
	// demands 5%, on top of the scaled mean.
	const float floor_level = peak * (0.25f - 0.2f * _sensitivity);
	const int w = 8;
	// The first and last frames are left out because a peak is compared with a neighbour on both
	// sides.
	for (size_t f = 1; f + 1 < frames; ++f) {
		if (flux[f] < flux[f - 1] || flux[f] < flux[f + 1] || flux[f] <= 0) {
			continue;
		}
		double mean = 0;
		int cnt = 0;
		for (int d = -w; d <= w; ++d) {
			const int64_t j = (int64_t) f + d;
			if (j >= 0 && j < (int64_t) frames) {
				mean += flux[j];
				++cnt;
			}
		}
		mean /= cnt;
		if (flux[f] > 1.5 * mean + floor_level) {
			// Reported at the frame's middle, where the window weighs most: frame 10 gives 2560 +
			// 512 = 3072. refine narrows this down later.
			found.push_back ((samplepos_t) (f * hop + N / 2));
		}
	}
	return found;
}

void
TransientDetector::refine (std::vector<float> const& mono, std::vector<samplepos_t>& onsets) const
{
	const int64_t reach = (int64_t) (_sample_rate * 0.012); /* 12 ms either side */
	const int64_t len = (int64_t) mono.size ();
	for (samplepos_t& p : onsets) {
		// A position so far outside the samples that this range is empty finds no peak and stays
		// as it is.
		const int64_t a = std::max<int64_t> (0, p - reach);
		const int64_t b = std::min<int64_t> (len, p + reach);
		float mx = 0;
		for (int64_t i = a; i < b; ++i) {
			mx = std::max (mx, std::fabs (mono[i]));
		}
		if (mx <= 0) {
			continue;
		}
		/* the first sample of the rise to the loudest one near */
		int64_t loudest = a;
		for (int64_t i = a; i < b; ++i) {
			if (std::fabs (mono[i]) >= mx) {
				loudest = i;
				break;
			}
		}
		for (int64_t i = a; i <= loudest; ++i) {
			// Half the peak marks the start of the attack: with a loudest sample of 0.8, the first
			// one of 0.4 or more. The loudest sample itself qualifies, so the search ends there at
			// the latest.
			if (std::fabs (mono[i]) >= 0.5f * mx) {
				p = i;
				break;
			}
		}
	}
}

std::vector<samplepos_t>
TransientDetector::detect (std::vector<float> const& mono, ZELT::Progress* progress)
{
	++_detections;
	std::vector<samplepos_t> onsets;
	_used_vamp = _use_vamp && detect_vamp (mono, onsets, progress);
	if (!_used_vamp) {
		onsets = detect_flux (mono, progress);
	}
	if (progress && progress->cancelled ()) {
		return std::vector<samplepos_t> ();
	}
	refine (mono, onsets);
	if (_threshold > 0) {
		/* quieter attacks are no onsets */
		const samplecnt_t reach = (samplecnt_t) (_sample_rate / 100.f);
		std::vector<samplepos_t> loud;
		for (samplepos_t p : onsets) {
			float peak = 0;
			for (samplepos_t i = std::max<samplepos_t> (0, p); i < (samplepos_t) mono.size () && i < p + reach; ++i) {
				peak = std::max (peak, std::fabs (mono[i]));
			}
			if (peak >= _threshold) {
				loud.push_back (p);
			}
		}
		onsets.swap (loud);
	}
	// Needed after refine, which can move neighbouring onsets to the same sample.
	cleanup_transients (onsets, _sample_rate, 3.0f);
	return onsets;
}

void
TransientDetector::set_sensitivity (uint32_t detection_function, float percent)
{
	_detection_function = detection_function;
	set_sensitivity_percent (percent);
}

void
TransientDetector::set_sensitivity_percent (float percent)
{
	_sensitivity = std::min (1.f, std::max (0.f, percent / 100.f));
}

float
TransientDetector::configured_sensitivity_percent ()
{
	return Config ? Config->get_transient_sensitivity () : 40.f;
}

void
TransientDetector::reset ()
{
	_used_vamp = false;
}

bool
TransientDetector::read_channels (std::shared_ptr<AudioRegion> const& region, uint32_t first, uint32_t count, std::vector<float>& mono, samplepos_t& from, samplecnt_t& pre) const
{
	if (first + count > region->n_channels ()) {
		return false;
	}
	const samplecnt_t len = region->length_samples ();
	/* a little of what comes before, so that an onset right at the start is seen as one */
	pre = std::min<samplecnt_t> (region->start_sample (), 4096);
	from = region->start_sample () - pre;
	mono.assign (pre + len, 0.f);
	std::vector<float> buf (pre + len);
	for (uint32_t c = first; c < first + count; ++c) {
		std::fill (buf.begin (), buf.end (), 0.f);
		region->audio_source (c)->read (buf.data (), from, pre + len);
		for (samplecnt_t i = 0; i < pre + len; ++i) {
			mono[i] += buf[i];
		}
	}
	return true;
}

int
TransientDetector::run (std::shared_ptr<AudioRegion> const& region, std::vector<samplepos_t>& onsets, ZELT::Progress* progress)
{
	onsets.clear ();
	if (progress && progress->cancelled ()) {
		return -1;
	}
	std::vector<float> mono;
	samplepos_t from;
	samplecnt_t pre;
	// The range asked for is exactly the region's channels, so the check for a missing channel
	// cannot fail here.
	read_channels (region, 0, region->n_channels (), mono, from, pre);
	for (samplepos_t p : detect (mono)) {
		// Onsets in the lead-in belong to material before the region. With pre 4096 and from 5904,
		// index 5000 becomes 10904 and index 4000 is dropped.
		if (p >= pre) {
			onsets.push_back (p + from);
		}
	}
	if (progress) {
		progress->set_progress (1.f);
	}
	return 0;
}

int
TransientDetector::run (std::shared_ptr<AudioRegion> const& region, uint32_t channel, std::vector<samplepos_t>& onsets, ZELT::Progress* progress)
{
	onsets.clear ();
	if (progress && progress->cancelled ()) {
		return -1;
	}
	std::vector<float> samples;
	samplepos_t from;
	samplecnt_t pre;
	if (!read_channels (region, channel, 1, samples, from, pre)) {
		return -1;
	}
	for (samplepos_t p : detect (samples)) {
		if (p >= pre) {
			onsets.push_back (p + from);
		}
	}
	if (progress) {
		progress->set_progress (1.f);
	}
	return 0;
}

void
TransientDetector::update_positions (std::shared_ptr<AudioRegion> const& region, uint32_t channel, std::vector<samplepos_t>& positions) const
{
	std::vector<float> samples;
	samplepos_t from;
	samplecnt_t pre;
	if (read_channels (region, channel, 1, samples, from, pre)) {
		std::vector<samplepos_t> inside;
		for (samplepos_t p : positions) {
			inside.push_back (p - from);
		}
		// refine neither adds, removes nor reorders, so the two lists match by index until the
		// final clean-up.
		refine (samples, inside);
		for (size_t i = 0; i < positions.size (); ++i) {
			/* a position outside the material stays where it was */
			if (positions[i] >= from && positions[i] < from + (samplepos_t) samples.size ()) {
				positions[i] = inside[i] + from;
			}
		}
	}
	cleanup_transients (positions, _sample_rate, 3.0f);
}

std::vector<samplepos_t>
TransientDetector::region_transients (std::shared_ptr<AudioRegion> const& region, float sample_rate)
{
	// Comes first, since results taken over from the sources can make the detection below
	// needless.
	region->adopt_source_transients ();
	if (!region->valid_analysed_transients ()) {
		TransientDetector td (sample_rate);
		td.set_sensitivity_percent (configured_sensitivity_percent ());
		std::vector<samplepos_t> found;
		if (td.run (region, found) == 0) {
			region->set_analysed_transients (found);
		}
	}
	std::vector<samplepos_t> t;
	for (samplepos_t s : region->transients ()) {
		// Transients are kept in source positions: with the region at 48000 and its start at 1000,
		// one at 3000 lies at 50000. Those that a trimmed region does not cover are left out.
		const samplepos_t at = region->position_sample () + s - region->start_sample ();
		if (at >= region->position_sample () && at <= region->last_sample ()) {
			t.push_back (at);
		}
	}
	return t;
}
