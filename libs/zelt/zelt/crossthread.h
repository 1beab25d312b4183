#pragma once

namespace ZELT {

/** A byte channel between threads (a pipe). One side `deliver`s bytes (or just wakes the
 *  other side up), the other `receive`s them; the reading end is a file descriptor that a
 *  poll loop or a GLib main loop can watch (`selectable()`). Writes never block. */
class CrossThreadChannel
{
public:
	/** @p non_blocking: reads never wait (receive(…, true) still polls once). */
	explicit CrossThreadChannel(bool non_blocking = false);
	~CrossThreadChannel();

	CrossThreadChannel(const CrossThreadChannel&) = delete;
	CrossThreadChannel& operator=(const CrossThreadChannel&) = delete;

	/** False if the channel could not be made (no descriptors left). */
	bool ok() const { return _fds[0] >= 0 && _fds[1] >= 0; }

	/** Sends one byte. Returns 0, or -1 when the channel is full or broken. */
	int deliver(char msg);
	/** Wakes the reading side (sends a byte that carries no meaning). */
	void wakeup() { deliver('!'); }

	/** Takes one byte. With @p wait (and a blocking channel) waits until one comes.
	 *  Returns 0 when a byte was read, -1 when none was there (or on error). */
	int receive(char& msg, bool wait = false);

	/** Reads and discards everything waiting. */
	void drain();

	/** Descriptor that becomes readable when bytes wait. */
	int selectable() const { return _fds[0]; }

	/** Waits at most @p timeout_ms (negative: without limit) for bytes; true when some wait. */
	bool poll_readable(int timeout_ms) const;

private:
	int _fds[2];
	bool _non_blocking;
};

} // namespace ZELT

using ZELT::CrossThreadChannel;
