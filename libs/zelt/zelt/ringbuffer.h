#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "zelt/lazy_memory.h"

namespace ZELT {

/** Lock-free ring buffer for one writer thread and one reader thread. Capacity is
 *  rounded up to a power of two; one slot stays empty. T must be trivially copyable.
 *  A large ring holds memory only where it has been written (lazy_allocate). */
template <class T>
class RingBuffer
{
	static_assert(std::is_trivially_copyable<T>::value, "RingBuffer holds plain data");

public:
	explicit RingBuffer(size_t sz)
	{
		size_t power = 1;
		while ((size_t(1) << power) < sz + 1) {
			++power;
		}
		_size = size_t(1) << power;
		_mask = _size - 1;
		_buf = static_cast<T*>(lazy_allocate(_size * sizeof(T)));
		reset();
	}
	~RingBuffer() { lazy_free(_buf, _size * sizeof(T)); }

	RingBuffer(const RingBuffer&) = delete;
	RingBuffer& operator=(const RingBuffer&) = delete;

	/** Not while the other side works. */
	void reset()
	{
		_write_idx.store(0);
		_read_idx.store(0);
	}

	size_t bufsize() const { return _size; }

	size_t write_space() const
	{
		size_t w = _write_idx.load(std::memory_order_relaxed);
		size_t r = _read_idx.load(std::memory_order_acquire);
		return (r - w - 1) & _mask;
	}
	size_t read_space() const
	{
		size_t w = _write_idx.load(std::memory_order_acquire);
		size_t r = _read_idx.load(std::memory_order_relaxed);
		return (w - r) & _mask;
	}

	/** Writes at most @p cnt items; returns how many. */
	size_t write(const T* src, size_t cnt)
	{
		size_t free_cnt = write_space();
		size_t to_write = std::min(cnt, free_cnt);
		size_t w = _write_idx.load(std::memory_order_relaxed);
		size_t first = std::min(to_write, _size - w);
		if (first) { /* nothing to copy may come with no buffer at all */
			std::memcpy(&_buf[w], src, first * sizeof(T));
		}
		if (to_write > first) {
			std::memcpy(&_buf[0], src + first, (to_write - first) * sizeof(T));
		}
		_write_idx.store((w + to_write) & _mask, std::memory_order_release);
		return to_write;
	}
	/** Reads at most @p cnt items; returns how many. */
	size_t read(T* dest, size_t cnt)
	{
		size_t avail = read_space();
		size_t to_read = std::min(cnt, avail);
		size_t r = _read_idx.load(std::memory_order_relaxed);
		size_t first = std::min(to_read, _size - r);
		if (first) {
			std::memcpy(dest, &_buf[r], first * sizeof(T));
		}
		if (to_read > first) {
			std::memcpy(dest + first, &_buf[0], (to_read - first) * sizeof(T));
		}
		_read_idx.store((r + to_read) & _mask, std::memory_order_release);
		return to_read;
	}
	bool write_one(const T& v) { return write(&v, 1) == 1; }
	bool read_one(T& v) { return read(&v, 1) == 1; }

	/** Where the buffer can be read or written in place: up to two spans
	 *  (the second one from the start of the storage, after a wrap). */
	struct rw_vector {
		T* buf[2];
		size_t len[2];
	};

	/** The free space, for the writer to fill before increment_write_idx. */
	void get_write_vector(rw_vector* vec) const
	{
		spans(_write_idx.load(std::memory_order_relaxed), write_space(), vec);
	}
	/** The readable items, for the reader to use before increment_read_idx. */
	void get_read_vector(rw_vector* vec) const
	{
		spans(_read_idx.load(std::memory_order_relaxed), read_space(), vec);
	}
	/** Publishes @p cnt items written in place (at most the write space). */
	void increment_write_idx(size_t cnt)
	{
		cnt = std::min(cnt, write_space());
		size_t w = _write_idx.load(std::memory_order_relaxed);
		_write_idx.store((w + cnt) & _mask, std::memory_order_release);
	}
	/** Gives @p cnt items back to the writer (at most the read space). */
	void increment_read_idx(size_t cnt)
	{
		cnt = std::min(cnt, read_space());
		size_t r = _read_idx.load(std::memory_order_relaxed);
		_read_idx.store((r + cnt) & _mask, std::memory_order_release);
	}

private:
	/* cnt items from index at, split where the storage ends */
	void spans(size_t at, size_t cnt, rw_vector* vec) const
	{
		size_t first = std::min(cnt, _size - at);
		vec->buf[0] = &_buf[at];
		vec->len[0] = first;
		vec->buf[1] = _buf;
		vec->len[1] = cnt - first;
	}

	T* _buf;
	size_t _size;
	size_t _mask;
	std::atomic<size_t> _write_idx;
	std::atomic<size_t> _read_idx;
};

} // namespace ZELT
