#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/mman.h>

#include "velmor/process/buffer.h"
#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"

using namespace VELMOR;

/* ---- AudioBuffer */

namespace {
/* Eight samples at a time: two SSE operations each on a plain x86-64, one where AVX is
 * there (each loop below is built for both; the loader picks at start-up). Neither
 * fuses multiplies and adds, so both give the same bits. */
typedef float v8sf __attribute__ ((vector_size (32)));

/* through memory, never by value: the AVX2 and the plain builds of the loops below
 * pass vectors in registers differently */
__attribute__ ((always_inline)) inline void
load8 (v8sf& v, Sample const* p)
{
	memcpy (&v, p, sizeof (v));
}

__attribute__ ((always_inline)) inline void
store8 (Sample* p, v8sf const& v)
{
	memcpy (p, &v, sizeof (v));
}
/* a group's magnitudes into a peak; a sample that is not a number makes it
 * `over` */
__attribute__ ((always_inline)) inline void
peak_step (v8sf& pk, Sample const* p, v8sf const& over)
{
	v8sf a;
	load8 (a, p);
	const v8sf m = a > -a ? a : -a;
	pk = m > pk ? m : pk;
	pk = a != a ? over : pk;
}
} // namespace

/* the thread checker's runtime is not yet up when the clones' resolvers run at load */
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define VELMOR_SAMPLE_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define VELMOR_SAMPLE_LOOP
#endif

VELMOR_SAMPLE_LOOP void
VELMOR::mix_buffers_no_gain (Sample* dst, Sample const* src, samplecnt_t n)
{
	samplecnt_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8sf a, b;
		load8 (a, dst + i);
		load8 (b, src + i);
		store8 (dst + i, a + b);
	}
	for (; i < n; ++i) {
		dst[i] += src[i];
	}
}

VELMOR_SAMPLE_LOOP void
VELMOR::mix_buffers_with_gain (Sample* dst, Sample const* src, samplecnt_t n, gain_t gain)
{
	const v8sf g = { gain, gain, gain, gain, gain, gain, gain, gain };
	samplecnt_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8sf a, b;
		load8 (a, dst + i);
		load8 (b, src + i);
		store8 (dst + i, a + b * g);
	}
	for (; i < n; ++i) {
		dst[i] += src[i] * gain;
	}
}

VELMOR_SAMPLE_LOOP void
VELMOR::copy_with_gain (Sample* dst, Sample const* src, samplecnt_t n, gain_t gain)
{
	const v8sf g = { gain, gain, gain, gain, gain, gain, gain, gain };
	samplecnt_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8sf a;
		load8 (a, src + i);
		store8 (dst + i, a * g);
	}
	for (; i < n; ++i) {
		dst[i] = src[i] * gain;
	}
}

void
VELMOR::apply_gain_to_buffer (Sample* buf, samplecnt_t n, gain_t gain)
{
	/* each group is read before it is written: in place is fine */
	copy_with_gain (buf, buf, n, gain);
}

VELMOR_SAMPLE_LOOP float
VELMOR::compute_peak (Sample const* buf, samplecnt_t n, float current)
{
	/* a sample that is not a number reads as infinitely loud: a meter shows it as over
	 * instead of passing it over */
	const float inf = __builtin_inff ();
	const v8sf over = { inf, inf, inf, inf, inf, inf, inf, inf };
	/* four peaks side by side, each over every fourth group: each group's
	 * step waits on its own peak only, not on the group before */
	const v8sf start = { current, current, current, current, current, current, current, current };
	v8sf p0 = start, p1 = start, p2 = start, p3 = start;
	samplecnt_t i = 0;
	for (; i + 32 <= n; i += 32) {
		peak_step (p0, buf + i, over);
		peak_step (p1, buf + i + 8, over);
		peak_step (p2, buf + i + 16, over);
		peak_step (p3, buf + i + 24, over);
	}
	for (; i + 8 <= n; i += 8) {
		peak_step (p0, buf + i, over);
	}
	float r = current;
	for (int k = 0; k < 8; ++k) {
		if (p0[k] > r) r = p0[k];
		if (p1[k] > r) r = p1[k];
		if (p2[k] > r) r = p2[k];
		if (p3[k] > r) r = p3[k];
	}
	for (; i < n; ++i) {
		const float a = fabsf (buf[i]);
		if (a > r || a != a) r = a > r ? a : inf;
	}
	return r;
}

VELMOR_SAMPLE_LOOP double
VELMOR::sum_of_squares (Sample const* buf, samplecnt_t n)
{
	double total = 0;
	samplecnt_t i = 0;
	while (i + 8 <= n) {
		v8sf acc = { 0, 0, 0, 0, 0, 0, 0, 0 };
		const samplecnt_t stop = std::min<samplecnt_t> (n - 7, i + 64);
		for (; i < stop; i += 8) {
			v8sf a;
			load8 (a, buf + i);
			acc += a * a;
		}
		for (int k = 0; k < 8; ++k) {
			total += acc[k];
		}
	}
	for (; i < n; ++i) {
		total += (double) buf[i] * buf[i];
	}
	return total;
}

AudioBuffer::AudioBuffer (size_t capacity)
	: _data (nullptr), _capacity (0), _owns (true), _silent (true)
{
	if (capacity) {
		resize (capacity);
	}
}

AudioBuffer::~AudioBuffer ()
{
	release ();
}

namespace {

/* From this size on a buffer has pages of its own, taken from the system
 * only where written: room for the largest cycle (a send's mix, a port's
 * buffer outside a cycle) costs one cycle's worth while cycles are short,
 * and never sits on the heap's huge pages. */
const size_t own_pages_from = 16 * 1024;

} // namespace

void
AudioBuffer::release ()
{
	if (_owns && _data) {
		if (_mapped) {
			munmap (_data, _capacity * sizeof (Sample));
		} else {
			free (_data);
		}
	}
	_data = nullptr;
	_capacity = 0;
	_mapped = false;
}

void
AudioBuffer::resize (size_t capacity)
{
	if (_owns && capacity <= _capacity && _data) {
		return;
	}
	release ();
	const size_t bytes = std::max<size_t> (capacity, 1) * sizeof (Sample);
	void* p = nullptr;
	if (bytes >= own_pages_from) {
		/* anonymous pages read as zeros until written (and are page aligned) */
		p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (p == MAP_FAILED) {
			throw std::bad_alloc ();
		}
#ifdef MADV_NOHUGEPAGE
		madvise (p, bytes, MADV_NOHUGEPAGE);
#endif
		_mapped = true;
	} else {
		/* aligned for vector instructions */
		if (posix_memalign (&p, 64, bytes)) {
			throw std::bad_alloc ();
		}
		memset (p, 0, bytes);
	}
	_data = (Sample*) p;
	_capacity = (uint32_t) capacity;
	_owns = true;
	_silent = true;
}

void
AudioBuffer::silence (samplecnt_t len, samplecnt_t offset)
{
	if (!_data) return;
	memset (_data + offset, 0, len * sizeof (Sample));
	if (offset == 0) {
		_silent = true;
	}
}

void
AudioBuffer::accumulate_from (Sample const* src, samplecnt_t len, samplecnt_t dst_offset)
{
	mix_buffers_no_gain (_data + dst_offset, src, len);
	_silent = false;
}

void
AudioBuffer::accumulate_with_gain_from (Sample const* src, samplecnt_t len, gain_t gain, samplecnt_t dst_offset)
{
	mix_buffers_with_gain (_data + dst_offset, src, len, gain);
	_silent = false;
}

void
AudioBuffer::apply_gain (gain_t gain, samplecnt_t len)
{
	if (gain == 1.f) {
		return;
	}
	if (gain == 0.f) {
		memset (_data, 0, len * sizeof (Sample));
		return;
	}
	apply_gain_to_buffer (_data, len, gain);
}

/* ---- MidiBuffer: [uint32 time][uint32 size][bytes, padded to 4] ... */

namespace {
inline size_t
event_stride (uint32_t size)
{
	return 8 + ((size + 3) & ~3u);
}
} // namespace

MidiBuffer::MidiBuffer (size_t capacity)
	: _data (nullptr), _capacity (0), _size (0), _count (0)
{
	resize (capacity);
}

MidiBuffer::~MidiBuffer ()
{
	free (_data);
}

void
MidiBuffer::resize (size_t capacity)
{
	if (capacity <= _capacity) {
		return;
	}
	uint8_t* n = (uint8_t*) realloc (_data, capacity);
	if (!n) {
		throw std::bad_alloc ();
	}
	_data = n;
	_capacity = capacity;
}

bool
MidiBuffer::push_back (uint32_t time, uint32_t size, uint8_t const* data)
{
	const size_t stride = event_stride (size);
	if (_size + stride > _capacity || size == 0) {
		return false;
	}
	uint8_t* p = _data + _size;
	memcpy (p, &time, 4);
	memcpy (p + 4, &size, 4);
	memcpy (p + 8, data, size);
	_size += stride;
	++_count;
	return true;
}

bool
MidiBuffer::insert_event (uint32_t time, uint32_t size, uint8_t const* data)
{
	const size_t stride = event_stride (size);
	if (_size + stride > _capacity || size == 0) {
		return false;
	}
	/* find the first event later than time */
	size_t off = 0;
	while (off < _size) {
		uint32_t t, s;
		memcpy (&t, _data + off, 4);
		memcpy (&s, _data + off + 4, 4);
		if (t > time) {
			break;
		}
		off += event_stride (s);
	}
	memmove (_data + off + stride, _data + off, _size - off);
	memcpy (_data + off, &time, 4);
	memcpy (_data + off + 4, &size, 4);
	memcpy (_data + off + 8, data, size);
	_size += stride;
	++_count;
	return true;
}

bool
MidiBuffer::merge_from (MidiBuffer const& other)
{
	bool ok = true;
	for (auto ev : other) {
		ok = insert_event (ev.time, ev.size, ev.buffer) && ok;
	}
	return ok;
}

void
MidiBuffer::read_from (MidiBuffer const& other)
{
	if (&other == this) {
		return;
	}
	resize (other._size);
	memcpy (_data, other._data, other._size);
	_size = other._size;
	_count = other._count;
}

MidiBuffer::Event
MidiBuffer::const_iterator::operator* () const
{
	Event e;
	memcpy (&e.time, _buf->_data + _off, 4);
	memcpy (&e.size, _buf->_data + _off + 4, 4);
	e.buffer = _buf->_data + _off + 8;
	return e;
}

MidiBuffer::const_iterator&
MidiBuffer::const_iterator::operator++ ()
{
	uint32_t s;
	memcpy (&s, _buf->_data + _off + 4, 4);
	_off += event_stride (s);
	return *this;
}

/* ---- BufferSet */

BufferSet::BufferSet ()
	: _audio_capacity (0)
{
}

BufferSet::~BufferSet ()
{
	for (auto b : _audio) delete b;
	for (auto b : _midi) delete b;
}

void
BufferSet::ensure_buffers (ChanCount const& count, size_t audio_capacity)
{
	ensure_buffers (DataType::AUDIO, count.n_audio (), audio_capacity);
	ensure_buffers (DataType::MIDI, count.n_midi (), 8192);
}

void
BufferSet::ensure_buffers (DataType t, size_t num, size_t capacity)
{
	if (t == DataType::AUDIO) {
		if (capacity > _audio_capacity) {
			for (auto b : _audio) b->resize (capacity);
			_audio_capacity = capacity;
		}
		while (_audio.size () < num) {
			_audio.push_back (new AudioBuffer (std::max (capacity, _audio_capacity)));
		}
	} else if (t == DataType::MIDI) {
		while (_midi.size () < num) {
			_midi.push_back (new MidiBuffer (std::max<size_t> (capacity, 8192)));
		}
	}
}

void
BufferSet::silence (samplecnt_t nframes, samplecnt_t offset)
{
	for (uint32_t i = 0; i < _count.n_audio () && i < _audio.size (); ++i) {
		_audio[i]->silence (nframes, offset);
	}
	for (uint32_t i = 0; i < _count.n_midi () && i < _midi.size (); ++i) {
		_midi[i]->clear ();
	}
}

void
BufferSet::read_from (BufferSet const& src, samplecnt_t nframes)
{
	const uint32_t na = std::min (src.count ().n_audio (), (uint32_t) _audio.size ());
	for (uint32_t i = 0; i < na; ++i) {
		_audio[i]->read_from (src.get_audio (i), nframes);
	}
	const uint32_t nm = std::min (src.count ().n_midi (), (uint32_t) _midi.size ());
	for (uint32_t i = 0; i < nm; ++i) {
		_midi[i]->read_from (src.get_midi (i));
	}
	_count.set_audio (na);
	_count.set_midi (nm);
}

void
BufferSet::merge_from (BufferSet const& src, samplecnt_t nframes)
{
	const uint32_t na = std::min (src.count ().n_audio (), _count.n_audio ());
	for (uint32_t i = 0; i < na; ++i) {
		_audio[i]->accumulate_from (src.get_audio (i).data (), nframes);
	}
	const uint32_t nm = std::min (src.count ().n_midi (), _count.n_midi ());
	for (uint32_t i = 0; i < nm; ++i) {
		_midi[i]->merge_from (src.get_midi (i));
	}
}
