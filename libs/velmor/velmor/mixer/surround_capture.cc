/*
 * Sizes and silences the flat buffers of a capture, in which each bed or object channel is a run
 * of _frames samples.
 */
#include <algorithm>

#include "velmor/mixer/surround_capture.h"

using namespace VELMOR;

SurroundCapture::SurroundCapture ()
{
}

void
SurroundCapture::prepare (uint32_t bed_channels, uint32_t n_objects, uint32_t frames)
{
	// Keeps bed and objects within 128 channels together: a bed of 10 with 130 objects asked for
	// leaves 118. The inner min stops the unsigned subtraction from wrapping when the bed alone
	// exceeds the limit.
	n_objects = std::min (n_objects, max_channels - std::min (bed_channels, max_channels));
	/* the buffers only grow: a send that saw the last capture still running
	 * may be finishing its cycle in them */
	frames = std::max (frames, _frames);
	const size_t bed = (size_t) bed_channels * frames;
	const size_t obj = (size_t) std::max (n_objects, 1u) * frames;
	if (_bed.size () < bed) {
		_bed.resize (bed);
	}
	if (_objects.size () < obj) {
		_objects.resize (obj);
	}
	if (_places.size () < n_objects) {
		_places.resize (n_objects);
	}
	if (_gains.size () < (size_t) n_objects * bed_channels) {
		_gains.resize ((size_t) n_objects * bed_channels);
	}
	if (_fresh.size () < n_objects) {
		_fresh.resize (n_objects);
	}
	_n_bed = bed_channels;
	_n_objects = n_objects;
	_frames = frames;
	std::fill (_bed.begin (), _bed.end (), 0.f);
	std::fill (_objects.begin (), _objects.end (), 0.f);
	std::fill (_gains.begin (), _gains.end (), 0.f);
	std::fill (_fresh.begin (), _fresh.end (), 1);
	for (auto& p : _places) {
		p = Object { 0.5f, 0.5f, 0.f, 0.f, false, 0 };
	}
}

void
SurroundCapture::clear_objects (pframes_t nframes)
{
	// Limited to one channel's run, so a longer cycle cannot write past the last object's samples.
	const pframes_t n = std::min<pframes_t> (nframes, _frames);
	for (uint32_t o = 0; o < _n_objects; ++o) {
		std::fill (object_audio (o), object_audio (o) + n, 0.f);
	}
}
