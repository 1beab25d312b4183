#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "velmor/util/types.h"

namespace VELMOR {

/* What the surround master hears, kept apart for an immersive export: its bed as
 * it arrives (what is routed straight to its inputs), and each channel of every
 * surround send that is switched in as an object of its own, with the object's
 * place in the room for the cycle. While a capture runs the sends that have an
 * object leave it out of the bed, and the surround return pans the objects into
 * the bed itself, so what is heard and measured stays as it was.
 *
 * The objects are handed out by the surround return (`SurroundReturn::start_capture`)
 * while the transport stands; buffers are made then and only grow. In a cycle the
 * sends write their objects, then the surround master's return its bed, then the
 * export takes all of it (`take`) and clears the objects for the next cycle: the
 * process graph orders the three. */
class SurroundCapture
{
public:
	/* an ADM file's channels: the bed and the objects */
	static constexpr uint32_t max_channels = 128;

	struct Object {
		float x;      /* 0 left .. 1 right */
		float y;      /* 0 front .. 1 rear */
		float z;      /* 0 floor .. 1 ceiling */
		float size;   /* 0 a point .. 1 the whole room */
		bool snap;
		uint8_t binaural_mode; /* SurroundReturn::BinauralDistance */
	};

	SurroundCapture ();

	/* non-real-time, while no capture runs: room for `n_objects` objects and the
	 * bed, of up to `frames` samples each */
	void prepare (uint32_t bed_channels, uint32_t n_objects, uint32_t frames);
	void set_active (bool yn) { _active.store (yn, std::memory_order_release); }
	bool active () const { return _active.load (std::memory_order_acquire); }

	uint32_t n_bed () const { return _n_bed; }
	uint32_t n_objects () const { return _n_objects; }
	uint32_t max_frames () const { return _frames; }

	/* process thread */
	Sample* bed (uint32_t c) { return &_bed[(size_t) c * _frames]; }
	Sample* object_audio (uint32_t o) { return &_objects[(size_t) o * _frames]; }
	Object& object (uint32_t o) { return _places[o]; }
	Object const& object (uint32_t o) const { return _places[o]; }
	/* the bed gains each object was last panned with (a glide to the next) */
	float* object_gains (uint32_t o) { return &_gains[(size_t) o * _n_bed]; }
	uint8_t& object_fresh (uint32_t o) { return _fresh[o]; }
	/* after the export has taken a cycle: the objects start silent again */
	void clear_objects (pframes_t nframes);

private:
	std::atomic<bool> _active { false };
	uint32_t _n_bed = 0;
	uint32_t _n_objects = 0;
	uint32_t _frames = 0;
	std::vector<Sample> _bed;
	std::vector<Sample> _objects;
	std::vector<Object> _places;
	std::vector<float> _gains;
	std::vector<uint8_t> _fresh;
};

} /* namespace VELMOR */
