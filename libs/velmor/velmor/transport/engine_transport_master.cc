#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/transport/engine_transport_master.h"

using namespace VELMOR;

Engine_TransportMaster::Engine_TransportMaster (std::string const& name)
	: TransportMaster (Engine, name)
	, _have (false)
{
}

Engine_TransportMaster::~Engine_TransportMaster ()
{
}

bool
Engine_TransportMaster::usable () const
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return false;
	}
	std::shared_ptr<AudioBackend> b = e->current_backend ();
	return b && b->has_transport ();
}

void
Engine_TransportMaster::reset (bool with_position)
{
	_have = false;
	if (with_position) {
		_current.reset ();
	}
}

void
Engine_TransportMaster::pre_process (pframes_t, samplepos_t now)
{
	/* the cycle's own backend: no reference taken (and let go of) on this
	 * thread, under the lock the other threads' look-ups share */
	AudioEngine* e = AudioEngine::instance ();
	AudioBackend* b = e ? e->cycle_backend () : nullptr;
	double speed = 0;
	samplepos_t pos = 0;
	if (!_collect || !b || !b->speed_and_position (speed, pos)) {
		_have = false;
		return;
	}
	/* the shared transport's position is that of this cycle's start */
	_current.update (pos, now, speed);
	_have = true;
}

bool
Engine_TransportMaster::speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now)
{
	if (!_have) {
		return false;
	}
	double spd;
	_current.read (last_position, when, spd);
	speed = spd;
	position = last_position + (samplepos_t) ((double) (now - when) * spd);
	return true;
}
