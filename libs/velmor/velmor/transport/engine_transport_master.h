#pragma once

/* Follows the audio backend's own shared transport (JACK transport): the
 * other programs on the same server start, stop and locate it. Usable only on
 * a backend that has one. */

#include "velmor/transport/transport_master.h"

namespace VELMOR {

/* Follows the backend's own transport (JACK transport): speed and position as the
 * backend says them each cycle, read in the process thread. */
class Engine_TransportMaster : public TransportMaster
{
public:
	explicit Engine_TransportMaster (std::string const& name);
	~Engine_TransportMaster ();

	void pre_process (pframes_t nframes, samplepos_t now) override;
	bool speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now) override;

	bool locked () const override { return _have; }
	bool ok () const override { return _have; }
	/* only while the backend has a transport */
	bool usable () const override;
	samplecnt_t resolution () const override { return 1; }
	void reset (bool with_position) override;

private:
	std::atomic<bool> _have;
};

} // namespace VELMOR
