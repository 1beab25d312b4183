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
	/** Room for @p sz items. With @p initial, the ring begins with room for
	 *  that many (rounded up the same way) and may grow() to @p sz: a ring
	 *  that never needs its whole size never touches its pages. */
	explicit RingBuffer(size_t sz, size_t initial = 0)
	{
		_storage = power_above(sz);
		_size.store(initial ? std::min(_storage, power_above(initial)) : _storage, std::memory_order_relaxed);
		_buf = static_cast<T*>(lazy_allocate(_storage * sizeof(T)));
		reset();
	}
	~RingBuffer() { lazy_free(_buf, _storage * sizeof(T)); }

	RingBuffer(const RingBuffer&) = delete;
	RingBuffer& operator=(const RingBuffer&) = delete;

	/** Not while the other side works. */
	void reset()
	{
		_write_idx.store(0);
		_read_idx.store(0);
	}

	/** The slots in use now (one stays empty). */
	size_t bufsize() const { return _size.load(std::memory_order_acquire); }
	/** The slots it may grow to. */
	size_t max_bufsize() const { return _storage; }

	/** Writer thread: doubles the slots in use, up to max_bufsize(), while
	 *  the reader may go on reading. Only while the items do not wrap round
	 *  the end of the slots in use: then every index the reader can see
	 *  means the same under either size, and the reader, which takes the
	 *  write index before the size, sees the new size before any item
	 *  written past the old end. False where it could not (full size, or
	 *  the items wrap: try again once the reader has passed the end). */
	bool grow()
	{
		const size_t size = _size.load(std::memory_order_relaxed);
		if (size >= _storage) {
			return false;
		}
		const size_t w = _write_idx.load(std::memory_order_relaxed);
		const size_t r = _read_idx.load(std::memory_order_acquire);
		if (w < r) {
			return false;
		}
		_size.store(size * 2, std::memory_order_release);
		return true;
	}

	size_t write_space() const
	{
		size_t w = _write_idx.load(std::memory_order_relaxed);
		size_t r = _read_idx.load(std::memory_order_acquire);
		return (r - w - 1) & (bufsize() - 1);
	}
	size_t read_space() const
	{
		size_t w = _write_idx.load(std::memory_order_acquire);
		size_t r = _read_idx.load(std::memory_order_relaxed);
		return (w - r) & (bufsize() - 1);
	}

	/** Writes at most @p cnt items; returns how many. */
	size_t write(const T* src, size_t cnt)
	{
		size_t free_cnt = write_space();
		size_t to_write = std::min(cnt, free_cnt);
		size_t w = _write_idx.load(std::memory_order_relaxed);
		const size_t size = bufsize();
		size_t first = std::min(to_write, size - w);
		if (first) { /* nothing to copy may come with no buffer at all */
			std::memcpy(&_buf[w], src, first * sizeof(T));
		}
		if (to_write > first) {
			std::memcpy(&_buf[0], src + first, (to_write - first) * sizeof(T));
		}
		_write_idx.store((w + to_write) & (size - 1), std::memory_order_release);
		return to_write;
	}
	/** Reads at most @p cnt items; returns how many. */
	size_t read(T* dest, size_t cnt)
	{
		size_t avail = read_space();
		size_t to_read = std::min(cnt, avail);
		size_t r = _read_idx.load(std::memory_order_relaxed);
		const size_t size = bufsize();
		size_t first = std::min(to_read, size - r);
		if (first) {
			std::memcpy(dest, &_buf[r], first * sizeof(T));
		}
		if (to_read > first) {
			std::memcpy(dest + first, &_buf[0], (to_read - first) * sizeof(T));
		}
		_read_idx.store((r + to_read) & (size - 1), std::memory_order_release);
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
		_write_idx.store((w + cnt) & (bufsize() - 1), std::memory_order_release);
	}
	/** Writer thread: takes back the last @p cnt items written (at most the
	 *  read space), to write others in their place; how many it took. Only
	 *  items the reader is known not to be taking: it may go on seeing them
	 *  until it looks at the write index again. */
	size_t take_back(size_t cnt)
	{
		const size_t w = _write_idx.load(std::memory_order_relaxed);
		const size_t r = _read_idx.load(std::memory_order_acquire);
		const size_t size = bufsize();
		cnt = std::min(cnt, (w - r) & (size - 1));
		_write_idx.store((w - cnt) & (size - 1), std::memory_order_release);
		return cnt;
	}
	/** Gives @p cnt items back to the writer (at most the read space). */
	void increment_read_idx(size_t cnt)
	{
		cnt = std::min(cnt, read_space());
		size_t r = _read_idx.load(std::memory_order_relaxed);
		_read_idx.store((r + cnt) & (bufsize() - 1), std::memory_order_release);
	}

private:
	static size_t power_above(size_t sz)
	{
		size_t power = 1;
		while ((size_t(1) << power) < sz + 1) {
			++power;
		}
		return size_t(1) << power;
	}

	/* cnt items from index at, split where the slots in use end */
	void spans(size_t at, size_t cnt, rw_vector* vec) const
	{
		size_t first = std::min(cnt, bufsize() - at);
		vec->buf[0] = &_buf[at];
		vec->len[0] = first;
		vec->buf[1] = _buf;
		vec->len[1] = cnt - first;
	}

	T* _buf;
	size_t _storage;
	std::atomic<size_t> _size;
	std::atomic<size_t> _write_idx;
	std::atomic<size_t> _read_idx;
};

} // namespace ZELT
