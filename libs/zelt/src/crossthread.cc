/*
 * Passes single bytes between threads over a pipe, which also serves to wake a reader waiting in
 * poll_readable(). Both ends are non-blocking, and receive() waits by polling. If the pipe could
 * not be made, both descriptors are -1 and the methods fail or do nothing.
 */
#include "zelt/crossthread.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ZELT {

CrossThreadChannel::CrossThreadChannel(bool non_blocking) : _non_blocking(non_blocking)
{
	_fds[0] = _fds[1] = -1;
	if (::pipe2(_fds, O_CLOEXEC) != 0) {
		_fds[0] = _fds[1] = -1;
		return;
	}
	/* the writer never blocks; the reader only when asked to wait */
	::fcntl(_fds[1], F_SETFL, ::fcntl(_fds[1], F_GETFL) | O_NONBLOCK);
	::fcntl(_fds[0], F_SETFL, ::fcntl(_fds[0], F_GETFL) | O_NONBLOCK);
}

CrossThreadChannel::~CrossThreadChannel()
{
	if (_fds[0] >= 0) {
		::close(_fds[0]);
	}
	if (_fds[1] >= 0) {
		::close(_fds[1]);
	}
}

int
CrossThreadChannel::deliver(char msg)
{
	if (_fds[1] < 0) {
		return -1;
	}
	for (;;) {
		ssize_t n = ::write(_fds[1], &msg, 1);
		if (n == 1) {
			return 0;
		}
		if (n < 0 && errno == EINTR) {
			continue;
		}
		// Also reached when the pipe is full; the reader then has bytes waiting anyway.
		return -1;
	}
}

bool
CrossThreadChannel::poll_readable(int timeout_ms) const
{
	if (_fds[0] < 0) {
		return false;
	}
	struct pollfd pfd;
	pfd.fd = _fds[0];
	pfd.events = POLLIN;
	pfd.revents = 0;
	for (;;) {
		int r = ::poll(&pfd, 1, timeout_ms);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		return r > 0 && (pfd.revents & POLLIN);
	}
}

int
CrossThreadChannel::receive(char& msg, bool wait)
{
	if (_fds[0] < 0) {
		return -1;
	}
	for (;;) {
		ssize_t n = ::read(_fds[0], &msg, 1);
		if (n == 1) {
			return 0;
		}
		if (n < 0 && errno == EINTR) {
			continue;
		}
		// Waits only when the caller asks and the channel was not made non-blocking; otherwise an
		// empty pipe gives -1.
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait && !_non_blocking) {
			poll_readable(-1);
			continue;
		}
		return -1;
	}
}

void
CrossThreadChannel::drain()
{
	if (_fds[0] < 0) {
		return;
	}
	char buf[256];
	// Ends when read() reports an empty pipe, which works only because the read end is
	// non-blocking.
	for (;;) {
		ssize_t n = ::read(_fds[0], buf, sizeof(buf));
		if (n > 0) {
			continue;
		}
		if (n < 0 && errno == EINTR) {
			continue;
		}
		break;
	}
}

} // namespace ZELT
