#pragma once

/* "Generic MIDI": a control surface for any MIDI controller. It listens on a
 * MIDI input port of its own ("Generic MIDI in"), connected to the device it
 * is started on, and turns what arrives into transport and strip requests:
 *
 *   controller 117 (any channel), a value of 64 or more  play
 *   controller 116                                       stop
 *   controller 118                                       record enable on/off
 *   controller 114                                       to the start
 *   controller 115                                       to the end
 *   controller 7 on channel n (1 to 16)                  fader of strip n
 *   controller 9 on channel n, 64 or more / less         mute strip n on / off
 *
 * Messages are taken in the engine's process thread into a queue and acted
 * on in a thread of the surface's own, so nothing waits in the process
 * thread. */

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "velmorcp/control_protocol.h"

namespace VELMOR {

class Port;
struct ControlProtocolDescriptor;

class GenericMidiControlProtocol : public ControlProtocol
{
public:
	GenericMidiControlProtocol (Session&);
	~GenericMidiControlProtocol () override;

	/* starts on the device the manager last started it on: 0, or non-zero
	 * when its port cannot be made or the device cannot be connected */
	int set_active (bool yn) override;

	/* the descriptor that makes it known to the control-protocol manager */
	static ControlProtocolDescriptor descriptor ();
	static const char* id;
	/* the device group the preferences list its devices under */
	static const char* device_group;
	/* the name of its input port */
	static const char* port_name;

	std::shared_ptr<Port> input_port () const { return _port; }

	/* one message as the process thread hands it over (also for tests) */
	void queue_message (uint8_t const* buf, size_t size);
	/* the number of messages acted on so far */
	uint64_t handled () const { return _handled.load (); }

private:
	void worker ();
	void handle (uint8_t status, uint8_t data1, uint8_t data2);
	int start (std::string const& device);
	void stop ();

	std::shared_ptr<Port> _port;

	/* single producer (process thread), single consumer (worker) */
	static constexpr size_t queue_size = 1024;
	struct Message {
		uint8_t b[3];
	};
	Message _queue[queue_size];
	std::atomic<size_t> _write_index { 0 };
	std::atomic<size_t> _read_index { 0 };
	std::atomic<uint64_t> _handled { 0 };

	std::thread _thread;
	std::mutex _lock;
	std::condition_variable _wake;
	bool _quit = false;
};

} /* namespace VELMOR */
