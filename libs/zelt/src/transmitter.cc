/*
 * Turns stream insertions into whole log messages: text gathers in a per-thread buffer until
 * endmsg calls deliver(), which hands it to the connected receivers, or to stderr if there are
 * none. Without endmsg the text stays and is joined to that thread's next message. On the fatal
 * channel, delivery is followed by the installed handler or an abort.
 */
#include "zelt/transmitter.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unordered_map>

namespace ZELT {

/* Every thread writes into a text of its own per channel. */
class Transmitter::ThreadBuffer : public std::streambuf
{
public:
	std::string take()
	{
		std::string s;
		s.swap(buf());
		return s;
	}

protected:
	// No put area is set, so single characters arrive here one by one; an eof argument stores
	// nothing and still reports success.
	int overflow(int c) override
	{
		if (c != traits_type::eof()) {
			buf().push_back(static_cast<char>(c));
		}
		return traits_type::not_eof(c);
	}
	std::streamsize xsputn(const char* s, std::streamsize n) override
	{
		buf().append(s, static_cast<size_t>(n));
		return n;
	}

private:
	std::string& buf()
	{
		thread_local std::unordered_map<const void*, std::string> texts;
		return texts[this];
	}
};

namespace {
std::function<void()>&
fatal_handler()
{
	static std::function<void()> f;
	return f;
}

const char*
channel_label(Transmitter::Channel c)
{
	switch (c) {
		case Transmitter::Debug: return "DEBUG";
		case Transmitter::Info: return "INFO";
		case Transmitter::Warning: return "WARNING";
		case Transmitter::Error: return "ERROR";
		case Transmitter::Fatal: return "FATAL";
		case Transmitter::Throw: return "THROW";
	}
	return "";
}
} // namespace

Transmitter::Transmitter(Channel c) : std::ostream(nullptr), _channel(c), _buffer(new ThreadBuffer)
{
	// The stream base is built before _buffer exists and starts out bad with a null buffer;
	// rdbuf() installs the real one and clears that state.
	rdbuf(_buffer);
}

Transmitter::~Transmitter()
{
	rdbuf(nullptr);
	delete _buffer;
}

void
Transmitter::set_fatal_handler(std::function<void()> f)
{
	fatal_handler() = std::move(f);
}

void
Transmitter::deliver()
{
	// Taken before sending, so a receiver that writes to this same transmitter starts from an
	// empty text.
	std::string msg = _buffer->take();
	clear(); /* a failed insertion must not silence later messages */
	if (_send.empty()) {
		fprintf(stderr, "[%s]: %s\n", channel_label(_channel), msg.c_str());
		fflush(stderr);
	} else {
		// The text lives only until deliver() returns: a receiver that keeps it must copy it.
		_send(_channel, msg.c_str());
	}
	if (_channel == Fatal) {
		if (fatal_handler()) {
			fatal_handler()();
		} else {
			std::abort();
		}
	}
}

std::ostream&
endmsg(std::ostream& os)
{
	Transmitter* t = dynamic_cast<Transmitter*>(&os);
	if (t) {
		t->deliver();
	} else {
		os << std::endl;
	}
	return os;
}

Transmitter debug(Transmitter::Debug);
Transmitter info(Transmitter::Info);
Transmitter warning(Transmitter::Warning);
Transmitter error(Transmitter::Error);
Transmitter fatal(Transmitter::Fatal);

Receiver::~Receiver()
{
	hangup();
}

void
Receiver::listen_to(Transmitter& t)
{
	// The lambda holds a raw this, so the connection must not outlive the receiver.
	t.sender().connect_same_thread(_connections, [this](Transmitter::Channel c, const char* s) { receive(c, s); });
}

void
Receiver::hangup()
{
	_connections.drop_connections();
}

void
TextReceiver::receive(Transmitter::Channel c, const char* text)
{
	std::ostream& os = (c == Transmitter::Info || c == Transmitter::Debug) ? std::cout : std::cerr;
	os << _name << ": [" << channel_label(c) << "]: " << text << std::endl;
}

} // namespace ZELT
