#pragma once

/* One program object with a session on the dummy backend for every suite of
 * this test program, made before the first test and ended after the last. */

#include <memory>
#include <string>
#include <vector>

#include "temporal/timeline.h"

class VELMOR_UI;

namespace VELMOR {
class AudioTrack;
class Session;
}

namespace transport_test {

VELMOR_UI* app ();
VELMOR::Session* session ();
std::string const& home ();

/* A new stereo track `name` (its panner bypassed) playing `mono` on both
 * channels from `at`: the signal written to <home>/<name>.wav (32-bit float
 * at 48 kHz), imported into the session and laid as one region of the whole
 * file; with `fades` false the region's fades are switched off. Fails the
 * test when the file cannot be written or the import does not give two
 * sources. */
std::shared_ptr<VELMOR::AudioTrack> track_playing (std::vector<float> const& mono, std::string const& name, Temporal::timepos_t const& at, bool fades);

} // namespace transport_test
