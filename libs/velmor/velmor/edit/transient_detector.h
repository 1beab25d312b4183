#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zelt/progress.h"

#include "velmor/util/types.h"

namespace VELMOR {

class AudioRegion;

/* Finds the onsets (transients) of audio: with the percussion-onset detector
 * of an installed Vamp plug-in library when there is one, else with our own
 * spectral-flux detector; each onset is then placed on the first sample of
 * its attack. */
class TransientDetector
{
public:
	explicit TransientDetector (float sample_rate);

	/* the Vamp plug-in asked for first */
	static const char* vamp_plugin_key () { return "vamp-example-plugins:percussiononsets"; }

	/* never ask Vamp (the own detector alone) */
	void set_use_vamp (bool yn) { _use_vamp = yn; }
	/* 0 .. 1: higher finds quieter onsets */
	void set_sensitivity (float s) { _sensitivity = s; }
	/* The detection function the Vamp plug-in is asked for (where it offers a
	 * choice) and the sensitivity in percent (0 .. 100), as the onset
	 * dialog's scale gives it. */
	void set_sensitivity (uint32_t detection_function, float percent);
	/* the sensitivity as a percentage of that scale (clamped to it) */
	void set_sensitivity_percent (float percent);
	/* The user's "transient-sensitivity" in percent (40 without a
	 * configuration): what the background analysis of new audio and a
	 * region's own analysis (region_transients) both detect at, so that a
	 * region has the same onsets whichever of them found them. */
	static float configured_sensitivity_percent ();
	/* forgets what the last run found out (which detector it used) */
	void reset ();
	/* a level (0 .. 1) an onset's attack must reach within 10 ms to count; 0 keeps all */
	void set_threshold (float t) { _threshold = t; }
	float threshold () const { return _threshold; }

	/* The onsets of the region's material, as positions in its sources (as
	 * Region::transients keeps them). 0, or -1 when cancelled. */
	int run (std::shared_ptr<AudioRegion> const&, std::vector<samplepos_t>& onsets, ZELT::Progress* = 0);
	/* The same for one channel of the region alone: channels that would cancel
	 * or mask each other in a mix are heard on their own. 0, or -1 when
	 * cancelled or the channel does not exist. */
	int run (std::shared_ptr<AudioRegion> const&, uint32_t channel, std::vector<samplepos_t>& onsets, ZELT::Progress* = 0);
	/* Moves each position (in source terms) to the start of the attack near
	 * it in that channel of the region, then sorts them and drops each within
	 * 3 ms of the one before. */
	void update_positions (std::shared_ptr<AudioRegion> const&, uint32_t channel, std::vector<samplepos_t>& positions) const;
	/* The onsets of mono samples, as indices into them. A progress reporter's
	 * cancel() stops the detection within one block: the result is then empty. */
	std::vector<samplepos_t> detect (std::vector<float> const& mono, ZELT::Progress* = 0);
	/* how many detections (runs of detect) the program has made */
	static uint64_t detections () { return _detections.load (); }
	/* whether the last run used the Vamp plug-in */
	bool used_vamp () const { return _used_vamp; }

	/* Sorts the positions and drops each that lies within `gap_msecs` of the one before. */
	static void cleanup_transients (std::vector<samplepos_t>&, float sample_rate, float gap_msecs);
	/* The same with the gap given in samples (the onset detector rounds its
	 * gap its own way). */
	static void thin_positions (std::vector<samplepos_t>&, samplecnt_t gap);

	/* The region's transients as timeline samples inside it: what the
	 * background analysis found in its sources, else its material analysed
	 * first (at the same sensitivity) when that was not done yet. */
	static std::vector<samplepos_t> region_transients (std::shared_ptr<AudioRegion> const&, float sample_rate);

private:
	float _sample_rate;
	bool _use_vamp = true;
	bool _used_vamp = false;
	float _sensitivity = 0.5f;
	float _threshold = 0.f;
	uint32_t _detection_function = 3;

	static std::atomic<uint64_t> _detections;

	bool detect_vamp (std::vector<float> const& mono, std::vector<samplepos_t>& onsets, ZELT::Progress*);
	std::vector<samplepos_t> detect_flux (std::vector<float> const& mono, ZELT::Progress*) const;
	/* the region's material with a little of what precedes it: false when
	 * the channel does not exist */
	bool read_channels (std::shared_ptr<AudioRegion> const&, uint32_t first, uint32_t count, std::vector<float>& mono, samplepos_t& from, samplecnt_t& pre) const;
	/* moves each position to the start of the attack near it */
	void refine (std::vector<float> const& mono, std::vector<samplepos_t>& onsets) const;
};

} /* namespace VELMOR */
