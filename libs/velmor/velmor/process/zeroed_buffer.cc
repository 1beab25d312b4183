/*
 * Maps sample memory straight from the system and unmaps it again, with one buffer owning each
 * mapping and moves passing it on.
 */
#include <sys/mman.h>

#include <utility>

#include "velmor/process/zeroed_buffer.h"

using namespace VELMOR;

ZeroedBuffer::ZeroedBuffer (size_t n)
{
	if (n == 0) {
		return;
	}
	/* anonymous pages are the system's zero page until written */
	const size_t bytes = n * sizeof (Sample);
	void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	// Failure is MAP_FAILED, not null; returning here keeps the empty defaults.
	if (p == MAP_FAILED) {
		return;
	}
	_data = static_cast<Sample*> (p);
	_size = n;
	_bytes = bytes;
}

ZeroedBuffer::~ZeroedBuffer ()
{
	release ();
}

ZeroedBuffer::ZeroedBuffer (ZeroedBuffer&& o) noexcept
	: _data (std::exchange (o._data, nullptr))
	, _size (std::exchange (o._size, 0))
	, _bytes (std::exchange (o._bytes, 0))
{
}

ZeroedBuffer&
ZeroedBuffer::operator= (ZeroedBuffer&& o) noexcept
{
	// Without this test, moving a buffer onto itself would unmap its own samples.
	if (this != &o) {
		release ();
		_data = std::exchange (o._data, nullptr);
		_size = std::exchange (o._size, 0);
		_bytes = std::exchange (o._bytes, 0);
	}
	return *this;
}

void
ZeroedBuffer::release ()
{
	if (_data) {
		munmap (_data, _bytes);
	}
	_data = nullptr;
	_size = 0;
	_bytes = 0;
}
