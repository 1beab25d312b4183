#pragma once

#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include "zelt/signals.h"

namespace ZELT {

/** A message channel: write to it like a stream, end each message with `endmsg`.
 *
 *   ZELT::error << string_compose (_("cannot open %1"), path) << endmsg;
 *
 *  Every thread writes into a buffer of its own, so messages of several threads do not mix.
 *  `endmsg` hands the message to the channel's `sender()` signal (a Receiver listens) and
 *  clears the buffer. With no receiver listening, messages go to standard error. A fatal
 *  message ends the program after delivery (std::abort), unless a receiver set with
 *  `set_fatal_handler` returns. */
class Transmitter : public std::ostream
{
public:
	enum Channel { Debug, Info, Warning, Error, Fatal, Throw };

	explicit Transmitter(Channel c);
	~Transmitter() override;

	Channel channel() const { return _channel; }

	/** Carries (channel, text) of every finished message. */
	Signal<void(Channel, const char*)>& sender() { return _send; }

	/** Ends the current message of the calling thread. */
	void deliver();

	/** True for Fatal. */
	bool does_not_return() const { return _channel == Fatal; }

	/** What a fatal message runs after delivery (default: std::abort). */
	static void set_fatal_handler(std::function<void()> f);

private:
	class ThreadBuffer;
	Channel _channel;
	ThreadBuffer* _buffer;
	Signal<void(Channel, const char*)> _send;
};

/** Ends a message: `ZELT::info << "text" << endmsg;` */
std::ostream& endmsg(std::ostream& os);

extern Transmitter debug;
extern Transmitter info;
extern Transmitter warning;
extern Transmitter error;
extern Transmitter fatal;

/** Listens to channels and receives their messages (in the sending thread). */
class Receiver
{
public:
	Receiver() = default;
	virtual ~Receiver();

	void listen_to(Transmitter& t);
	void hangup();

protected:
	virtual void receive(Transmitter::Channel, const char*) = 0;

private:
	ScopedConnectionList _connections;
};

/** Writes messages to standard output / error, each line prefixed with the name and the
 *  channel ("name: [ERROR]: text"). */
class TextReceiver : public Receiver
{
public:
	explicit TextReceiver(const std::string& name) : _name(name) {}

protected:
	void receive(Transmitter::Channel, const char*) override;

private:
	std::string _name;
};

} // namespace ZELT

using ZELT::endmsg;
