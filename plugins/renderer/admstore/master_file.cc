/*
 * A created master has two sides joined by rings: write() converts audio and queues it with the
 * metadata records, and the writer thread moves the audio to disk and gathers the records into
 * per-channel block lists. The semaphore wakes that thread for new data, a flush or a stop.
 * Closing joins the thread first, then builds the ADM document from the gathered blocks and
 * completes the file. An opened master has no thread or rings; it holds just the layout and
 * settings taken from the file.
 */
#include "admstore/master_file.h"

#include "admstore/bw64_reader.h"
#include "admstore/byte_order.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace admstore {

namespace {

void wait_on(sem_t* s)
{
	// A signal can interrupt the wait with EINTR; going on then would count as a wake-up that
	// nobody posted.
	while (sem_wait(s) != 0 && errno == EINTR) {
	}
}

std::string base_name(const std::string& path)
{
	const size_t slash = path.rfind('/');
	std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
	const size_t dot = b.rfind('.');
	// Only the last extension goes: "/a/mix.v2.wav" gives "mix.v2". A dot in first place is kept,
	// so ".wav" stays as it is.
	if (dot != std::string::npos && dot > 0)
		b.erase(dot);
	return b.empty() ? "Master" : b;
}

int32_t to_pcm24(float v)
{
	if (!(v == v))
		return 0;   // NaN
	// Full scale is 2^23, so 1.0 scales to 8388608, one above the largest 24-bit value, and is
	// clipped to 8388607, while -1.0 fits exactly. Clipping before the conversion also keeps
	// infinities and huge values away from lrintf.
	const float s = v * 8388608.0f;
	if (s >= 8388607.0f)
		return 8388607;
	if (s <= -8388608.0f)
		return -8388608;
	return (int32_t)std::lrintf(s);
}

} // namespace

MasterFile::~MasterFile()
{
	// The thread uses _writer, so it has to be joined before the file is closed under it.
	stop_writer();
	_writer.abandon();
}

kit_status MasterFile::create(const std::string& path, const sk_master_desc& desc)
{
	if (desc.type != SK_MASTER_ADMBWF)
		return SK_UNSUPPORTED_MASTER_TYPE;
	if (desc.format != SK_FORMAT_PCM24)
		return SK_UNSUPPORTED_SAMPLE_FORMAT;
	if (desc.sample_rate != 48000 && desc.sample_rate != 96000)
		return SK_UNSUPPORTED_SAMPLE_RATE;
	if (desc.channel_count == 0 || desc.channel_count > SK_MAX_CHANNELS || !desc.channels || path.empty())
		return SK_INVALID_ARGUMENT;
	// -1 marks an input that feeds no master channel. The loop uses this to find duplicates, and
	// collect() uses it to drop records.
	std::fill(_master_of_input, _master_of_input + SK_MAX_CHANNELS, -1);
	for (uint16_t k = 0; k < desc.channel_count; ++k) {
		const kit_channel_desc& c = desc.channels[k];
		if (c.channel_index >= SK_MAX_CHANNELS)
			return SK_CHANNEL_OUT_OF_RANGE;
		if (c.type != KIT_CHANNEL_OBJECT && c.type >= KIT_BED_CODE_COUNT)
			return SK_UNSUPPORTED_CHANNEL_TYPE;
		if (_master_of_input[c.channel_index] >= 0)
			return SK_INVALID_CHANNEL_DESC;
		_master_of_input[c.channel_index] = k;
	}
	_settings.resize(desc.channel_count);
	std::copy(desc.channels, desc.channels + desc.channel_count, _settings.channels.begin());
	_desc = desc;
	// The descriptor must point at our own copy, not the caller's table. Anything that reallocates
	// _settings.channels later would leave this pointer dangling.
	_desc.channels = _settings.channels.data();
	_frame_bytes = desc.channel_count * Bw64Writer::BYTES_PER_SAMPLE;
	_blocks.assign(desc.channel_count, {});
	if (!_audio.allocate((size_t)RING_FRAMES * _frame_bytes) || !_events.allocate(RING_EVENTS * sizeof(kit_event)))
		return SK_NO_MEMORY;
	if (!_writer.open(path, desc.sample_rate, desc.channel_count)) {
		_log(KIT_LOG_ERROR, "cannot create " + path + ": " + std::strerror(errno));
		return SK_FILE_ERROR;
	}
	if (sem_init(&_wake, 0, 0) != 0) {
		_writer.abandon();
		return SK_UNKNOWN_ERROR;
	}
	_wake_made = true;
	try {
		// The thread starts last because it uses the rings, the block lists, the open file and the
		// semaphore from its first pass.
		_thread = std::thread(&MasterFile::writer_main, this);
	} catch (...) {
		_writer.abandon();
		return SK_UNKNOWN_ERROR;
	}
	_path = path;
	// Set only after everything succeeded: write(), flush() and close() go by this flag, so a
	// master whose creation failed is not treated as writable.
	_created = true;
	_log(KIT_LOG_INFO, "master created: " + path);
	return SK_SUCCESS;
}

kit_status MasterFile::open(const std::string& path)
{
	Bw64Reader r;
	if (!r.open(path)) {
		// Callers may try a master that is not there and go on without it.
		_log(KIT_LOG_DEBUG, "cannot read " + path + ": " + r.error());
		// The status depends on the exact error text set by Bw64Reader::open; changing the text
		// there changes the status returned here.
		return r.error() == "cannot open file" ? SK_FILE_ERROR : SK_FORMAT_INVALID;
	}
	if (r.format_tag() != 1 || r.bits() != 24)
		return SK_UNSUPPORTED_SAMPLE_FORMAT;
	if (r.rate() != 48000 && r.rate() != 96000)
		return SK_UNSUPPORTED_SAMPLE_RATE;
	if (r.channels() > SK_MAX_CHANNELS)
		return SK_CHANNEL_OUT_OF_RANGE;
	if (r.has_chunk("pxmd")) {
		if (!_settings.decode(r.chunk("pxmd")) || _settings.channels.size() != r.channels())
			return SK_FORMAT_INVALID;
	} else {
		// A master of another tool: the layout comes from its ADM.
		if (!r.has_chunk("axml") || !r.has_chunk("chna"))
			return SK_FORMAT_INVALID;
		AdmDocument doc;
		std::string why;
		if (!doc.parse(r.chunk("axml"), r.chunk("chna"), r.rate(), &why)) {
			_log(KIT_LOG_ERROR, "ADM of " + path + ": " + why);
			return SK_FORMAT_INVALID;
		}
		// Every channel starts as an object with its own index as id, so tracks that the ADM does
		// not mention still get a valid entry. The loop below then overwrites those it does
		// mention.
		_settings.resize(r.channels());
		for (uint16_t k = 0; k < r.channels(); ++k)
			_settings.channels[k] = kit_channel_desc{k, KIT_CHANNEL_OBJECT, 0, k};
		for (const AdmObject& o : doc.objects)
			for (size_t t = 0; t < o.tracks.size(); ++t)
				if (o.tracks[t] < r.channels())
					_settings.channels[o.tracks[t]] = kit_channel_desc{
						o.tracks[t], o.kind == AdmObject::BED ? o.codes[t] : (uint8_t)KIT_CHANNEL_OBJECT, 0, o.id};
	}
	_desc = sk_master_desc{};
	_desc.type = SK_MASTER_ADMBWF;
	_desc.sample_rate = r.rate();
	_desc.format = SK_FORMAT_PCM24;
	_desc.channel_count = r.channels();
	_desc.channels = _settings.channels.data();
	_path = path;
	return SK_SUCCESS;
}

kit_status MasterFile::write(const float* const* ptrs, uint32_t start, uint32_t frames, const kit_event* events,
                             uint32_t event_count)
{
	if (!_created)
		return SK_INVALID_ARGUMENT;
	if (_failed.load(std::memory_order_acquire))
		return SK_FILE_ERROR;
	if (!ptrs || (event_count && !events))
		return SK_INVALID_ARGUMENT;
	// A stack buffer sized for the largest channel count, so that converting needs no allocation
	// on the audio thread.
	uint8_t buf[CONVERT_FRAMES * SK_MAX_CHANNELS * Bw64Writer::BYTES_PER_SAMPLE];
	const uint16_t n = _desc.channel_count;
	auto push = [&](SpscRing& ring, const void* data, size_t size) {
		// A refused block is offered again from its start, so this relies on the ring taking a
		// block whole or not at all. The failure check ends the wait when the disk has gone bad.
		while (!ring.write(data, size)) {
			// The disk is behind by a whole ring: wait for the writer.
			if (_failed.load(std::memory_order_acquire))
				return false;
			sem_post(&_wake);
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		return true;
	};
	for (uint32_t done = 0; done < frames;) {
		const uint32_t len = std::min<uint32_t>(CONVERT_FRAMES, frames - done);
		for (uint16_t k = 0; k < n; ++k) {
			const float* src = ptrs[_desc.channels[k].channel_index];
			// Channels are interleaved by stepping a whole frame at a time: in a stereo master
			// channel 1 writes at bytes 3, 9, 15 and so on.
			uint8_t* dst = buf + k * Bw64Writer::BYTES_PER_SAMPLE;
			for (uint32_t i = 0; i < len; ++i, dst += _frame_bytes) {
				const int32_t s = src ? to_pcm24(src[start + done + i]) : 0;
				dst[0] = (uint8_t)s;
				dst[1] = (uint8_t)(s >> 8);
				dst[2] = (uint8_t)(s >> 16);
			}
		}
		if (!push(_audio, buf, (size_t)len * _frame_bytes))
			return SK_FILE_ERROR;
		done += len;
	}
	for (uint32_t e = 0; e < event_count; ++e)
		if (!push(_events, &events[e], sizeof(kit_event)))
			return SK_FILE_ERROR;
	// One post is enough for the whole call, since the writer empties both rings each time it
	// wakes.
	sem_post(&_wake);
	return SK_SUCCESS;
}

void MasterFile::writer_main()
{
	uint8_t buf[1 << 16];
	// The largest whole number of frames that fits the buffer: for stereo, 65536 less a remainder
	// of 4 gives 65532 bytes.
	const size_t step = sizeof buf - sizeof buf % _frame_bytes;
	for (;;) {
		wait_on(&_wake);
		// Both requests are read before the rings are emptied. Read afterwards, a flush or stop
		// arriving in between could be answered while data queued ahead of it was still in the
		// ring.
		const bool stopping = _stop.load(std::memory_order_acquire);
		const uint64_t asked = _flush_asked.load(std::memory_order_acquire);
		size_t got;
		// After a failed append the loop goes on reading, so the ring still empties although
		// nothing more reaches the file.
		while ((got = _audio.read(buf, step)) > 0)
			if (!_writer.append(buf, got))
				_failed.store(true, std::memory_order_release);
		drain();
		if (asked) {
			const bool ok = _writer.flush();
			if (!ok)
				_failed.store(true, std::memory_order_release);
			std::lock_guard<std::mutex> lock(_flush_mutex);
			// Answered even when the flush failed, otherwise flush() would wait for ever; it
			// learns of the failure from _failed.
			_flush_done = asked;
			_flush_done_cv.notify_all();
		}
		if (stopping)
			return;
	}
}

void MasterFile::drain()
{
	kit_event ev;
	while (_events.read(&ev, sizeof ev) == sizeof ev)
		collect(ev);
}

// Turns a record into a block of its object channel; records for beds or unused inputs are
// dropped. It runs on the writer thread, and the lists need no lock because close() reads them
// after joining that thread.
void MasterFile::collect(const kit_event& ev)
{
	const int m = ev.channel < SK_MAX_CHANNELS ? _master_of_input[ev.channel] : -1;
	if (m < 0 || _desc.channels[m].type != KIT_CHANNEL_OBJECT)
		return;
	AdmBlock k;
	k.time = ev.time;
	k.x = ev.x;
	k.y = ev.y;
	k.z = ev.elevation_enable ? ev.z : 0.0f;
	k.size_x = ev.size_x;
	k.size_y = ev.size_y;
	k.size_z = ev.size_z;
	k.gain = ev.gain;
	k.ramp = ev.ramp_samples;
	k.snap = ev.snap != 0;
	k.zones = ev.zones;
	std::vector<AdmBlock>& blocks = _blocks[m];
	if (!blocks.empty() && blocks.back().time >= k.time)
		blocks.back() = k;   // a later record for the same sample wins
	else if (blocks.empty() || !blocks.back().same_values(k))
		blocks.push_back(k);
}

// Each call takes the next ticket number and waits until the writer has answered that number or a
// higher one. If two callers hold 4 and 5, a pass that answers 5 releases both. Tickets start at
// 1, so 0 tells the writer that no flush was asked for.
kit_status MasterFile::flush()
{
	if (!_created)
		return SK_INVALID_ARGUMENT;
	uint64_t want;
	{
		std::lock_guard<std::mutex> lock(_flush_mutex);
		want = _flush_asked.load() + 1;
		_flush_asked.store(want, std::memory_order_release);
	}
	sem_post(&_wake);
	std::unique_lock<std::mutex> lock(_flush_mutex);
	_flush_done_cv.wait(lock, [&] { return _flush_done >= want; });
	return _failed.load() ? SK_FILE_ERROR : SK_SUCCESS;
}

// The flag is set before the post so that the woken thread sees it, makes a last pass over the
// rings and returns. The semaphore goes only after the join, as the thread waits on it. A second
// call does nothing, which lets the destructor follow close().
void MasterFile::stop_writer()
{
	if (_thread.joinable()) {
		_stop.store(true, std::memory_order_release);
		sem_post(&_wake);
		_thread.join();
	}
	if (_wake_made) {
		sem_destroy(&_wake);
		_wake_made = false;
	}
}

// Needs the writer thread stopped, since it reads the frame count and the block lists that thread
// changes.
AdmDocument MasterFile::compose() const
{
	AdmDocument doc;
	doc.programme_name = base_name(_path);
	doc.rate = _desc.sample_rate;
	doc.length = _writer.frames();
	doc.start = _settings.content.content_start;
	doc.track_count = _desc.channel_count;
	// Beds first, in the order their ids first appear, then the objects.
	std::vector<uint16_t> bed_ids;
	for (uint16_t k = 0; k < _desc.channel_count; ++k) {
		const kit_channel_desc& c = _desc.channels[k];
		if (c.type != KIT_CHANNEL_OBJECT && std::find(bed_ids.begin(), bed_ids.end(), c.id) == bed_ids.end())
			bed_ids.push_back(c.id);
	}
	// Channels are grouped by bed id even when they are not adjacent: with bed 1, object, bed 2,
	// bed 1, the first bed gets tracks 0 and 3, the second track 2, and the object on track 1
	// comes last.
	for (uint16_t id : bed_ids) {
		AdmObject bed;
		bed.kind = AdmObject::BED;
		bed.id = id;
		bed.name = "Bed " + std::to_string(id);
		for (uint16_t k = 0; k < _desc.channel_count; ++k)
			if (_desc.channels[k].type != KIT_CHANNEL_OBJECT && _desc.channels[k].id == id) {
				bed.tracks.push_back(k);
				bed.codes.push_back(_desc.channels[k].type);
			}
		doc.objects.push_back(bed);
	}
	for (uint16_t k = 0; k < _desc.channel_count; ++k) {
		if (_desc.channels[k].type != KIT_CHANNEL_OBJECT)
			continue;
		AdmObject o;
		o.kind = AdmObject::OBJECT;
		o.id = _desc.channels[k].id;
		o.name = "Object " + std::to_string(o.id);
		o.tracks.push_back(k);
		o.blocks = _blocks[k];
		if (o.blocks.empty())
			o.blocks.push_back(AdmBlock());
		o.blocks.front().time = 0;
		doc.objects.push_back(o);
	}
	return doc;
}

kit_status MasterFile::close()
{
	if (!_created)
		return SK_SUCCESS;
	// Cleared first, so that a repeated close returns success without finishing the file twice.
	_created = false;
	stop_writer();
	const AdmDocument doc = compose();
	std::vector<TrailingChunk> chunks(3);
	std::memcpy(chunks[0].id, "chna", 4);
	chunks[0].data = doc.chna();
	std::memcpy(chunks[1].id, "axml", 4);
	const std::string xml = doc.axml();
	chunks[1].data.assign(xml.begin(), xml.end());
	std::memcpy(chunks[2].id, "pxmd", 4);
	chunks[2].data = _settings.encode();

	BextInfo bext;
	bext.description = "ADM master";
	bext.originator = _settings.content.tool_name;
	const std::time_t now = std::time(nullptr);
	std::tm tm{};
	gmtime_r(&now, &tm);
	char date[16], clock[16];
	std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
	std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
	bext.date = date;
	bext.time = clock;
	const double start = _settings.content.content_start;
	// A start of 3600 s at 48000 Hz gives 172800000 samples. Zero, negative, infinite and NaN
	// starts give 0, as none of them has a usable unsigned sample count.
	bext.time_reference = std::isfinite(start) && start > 0 ? (uint64_t)std::llround(start * _desc.sample_rate) : 0;

	const bool failed = _failed.load();
	// finish() comes first in the condition so that the file is closed in either case. _failed is
	// tested as well because it also records a failed fflush, which Bw64Writer does not remember
	// itself.
	if (!_writer.finish(bext, chunks) || failed) {
		_log(KIT_LOG_ERROR, "could not complete " + _path);
		return SK_FILE_ERROR;
	}
	_log(KIT_LOG_INFO, "master completed: " + _path + ", " + std::to_string(doc.length) + " frames");
	return SK_SUCCESS;
}

} // namespace admstore
