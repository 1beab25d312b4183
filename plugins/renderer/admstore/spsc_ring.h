// A byte ring for one writer thread and one reader thread, without locks:
// the writer publishes with a release store of its count, the reader with a
// release store of its own. Writes are all-or-nothing.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace admstore {

// The rings between a master's audio-thread writes and its writer thread
// (samples, and metadata records as whole kit_event records). allocate runs
// before either side starts; write and read never allocate or block.
class SpscRing {
public:
	// False when the memory could not be had.
	bool allocate(size_t capacity)
	{
		_data.reset(new (std::nothrow) uint8_t[capacity]);
		_capacity = _data ? capacity : 0;
		return _data != nullptr;
	}
	// Bytes the ring holds in all; free room (writer side); bytes waiting
	// (reader side).
	size_t capacity() const { return _capacity; }
	size_t space() const { return _capacity - (size_t)(_written.load(std::memory_order_relaxed) - _read.load(std::memory_order_acquire)); }
	size_t available() const { return (size_t)(_written.load(std::memory_order_acquire) - _read.load(std::memory_order_relaxed)); }

	// Writer side: copies n bytes if there is room for all of them.
	bool write(const void* src, size_t n)
	{
		if (n > space())
			return false;
		const uint64_t w = _written.load(std::memory_order_relaxed);
		const size_t at = (size_t)(w % _capacity), first = std::min(n, _capacity - at);
		std::memcpy(_data.get() + at, src, first);
		std::memcpy(_data.get(), (const uint8_t*)src + first, n - first);
		_written.store(w + n, std::memory_order_release);
		return true;
	}

	// Reader side: copies up to n bytes, returns how many.
	size_t read(void* dst, size_t n)
	{
		n = std::min(n, available());
		const uint64_t r = _read.load(std::memory_order_relaxed);
		const size_t at = (size_t)(r % _capacity), first = std::min(n, _capacity - at);
		std::memcpy(dst, _data.get() + at, first);
		std::memcpy((uint8_t*)dst + first, _data.get(), n - first);
		_read.store(r + n, std::memory_order_release);
		return n;
	}

private:
	std::unique_ptr<uint8_t[]> _data;
	size_t _capacity = 0;
	std::atomic<uint64_t> _written{0}, _read{0};
};

} // namespace admstore
