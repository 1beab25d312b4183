/*
 * Renders an audio region block by block through libsndfile into a new float WAV, reading each
 * channel on its own and interleaving them; once the file is open, success ends in the signal and
 * failure or cancelling in the file's removal.
 */
#include <sndfile.h>
#include <unistd.h>
#include <vector>

#include "zelt/compose.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/clip_library.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

ZELT::Signal<void (std::string, void*)> VELMOR::LibraryClipAdded;

std::string
VELMOR::export_to_clip_library (std::shared_ptr<Region> r, ZELT::Progress* p, void* source)
{
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!ar || ar->length_samples () <= 0 || ar->n_channels () == 0) {
		return std::string ();
	}
	const std::string dir = clip_library_dir (true);
	std::string base = legalize_for_path (ar->name ());
	if (base.empty () || base == "." || base == "..") {
		base = "clip";
	}
	std::string path = dir + "/" + base + ".wav";
	// Counts up to the first unused name: with clip.wav and clip-1.wav present, the result is
	// clip-2.wav.
	for (int n = 1; access (path.c_str (), F_OK) == 0; ++n) {
		path = ZELT::string_compose ("%1/%2-%3.wav", dir, base, n);
	}
	std::shared_ptr<AudioSource> src = ar->audio_source (0);
	SF_INFO info {};
	info.channels = (int) ar->n_channels ();
	info.samplerate = (int) (src ? src->sample_rate () : 48000);
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return std::string ();
	}
	const samplecnt_t len = ar->length_samples ();
	const uint32_t nch = ar->n_channels ();
	const samplecnt_t block = 16384;
	std::vector<Sample> ch (block);
	std::vector<float> inter (block * nch);
	bool ok = true;
	for (samplecnt_t o = 0; o < len && ok; o += block) {
		if (p && p->cancelled ()) {
			ok = false;
			break;
		}
		// The last block may be short: 40000 samples go as 16384, 16384 and 7232.
		const samplecnt_t k = std::min (block, len - o);
		for (uint32_t c = 0; c < nch; ++c) {
			const samplecnt_t got = ar->read (ch.data (), o, k, c);
			for (samplecnt_t i = 0; i < k; ++i) {
				// A channel that reads short is filled with silence, so samples left from the
				// block before don't reach the file.
				inter[i * nch + c] = i < got ? ch[i] : 0.f;
			}
		}
		if (sf_writef_float (sf, inter.data (), k) != k) {
			ok = false;
		}
		if (p) {
			p->set_progress ((float) (o + k) / (float) len);
		}
	}
	// Closed however the loop ended, and before the unlink; an error that shows only here still
	// fails the export.
	if (sf_close (sf) != 0) {
		ok = false;
	}
	if (!ok) {
		::unlink (path.c_str ());
		return std::string ();
	}
	LibraryClipAdded (path, source);
	return path;
}
