/*
 * Reads Standard MIDI Files into memory, hands out the events of one selected track, and writes
 * tracks back to disk. open loads the whole file; parse walks the chunks, parse_track turns each
 * track into TrackEvents, and collect_tempos derives the tempo map. An event's bytes sit in its
 * track's data buffer at an offset, and meta_type 0xFF marks a MIDI event as opposed to a meta
 * event. Writing goes through begin_write, the append calls and end_write, with delta times adding
 * up in _write_time. Damage within a file does not stop reading: what could be read is kept and
 * the first problem is noted in _damage.
 */
#include "noktal/smf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "noktal/midi_events.h"

namespace Noktal {

namespace {

/* Largest file we agree to read: MIDI files are small; this keeps a corrupt or
 * hostile file from exhausting memory. */
const size_t max_file_size = 128u * 1024u * 1024u;

/* Prefix of the sequencer-specific meta event that carries an event id:
 * the non-commercial manufacturer id 0x7D, then "PXID". */
const uint8_t id_prefix[5] = {0x7D, 'P', 'X', 'I', 'D'};

uint32_t
be32(const uint8_t* p)
{
	// Big-endian, as everywhere in the format. The cast matters: a byte of 0x80 or more shifted by
	// 24 would not fit an int.
	return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

uint16_t
be16(const uint8_t* p)
{
	return (uint16_t)((p[0] << 8) | p[1]);
}

/* Reads a variable-length quantity of at most 4 bytes. */
bool
read_vlq(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
	// Each byte gives 7 bits, and a set top bit means that more follow: 0x81 0x48 is 1 * 128 + 72
	// = 200. It fails if the data ends early or the fourth byte still asks for more. p moves even
	// then, so callers that need the start must keep it.
	value = 0;
	for (int i = 0; i < 4; ++i) {
		if (p >= end) {
			return false;
		}
		const uint8_t b = *p++;
		value = (value << 7) | (b & 0x7F);
		if (!(b & 0x80)) {
			return true;
		}
	}
	return false;
}

void
put_vlq(std::vector<uint8_t>& out, uint32_t v)
{
	// 32 bits in groups of 7 need up to 5 bytes. The groups come out lowest first and are then
	// written in reverse: 200 fills tmp with 0x48, 0x81 and is stored as 0x81 0x48.
	uint8_t tmp[5];
	int n = 0;
	tmp[n++] = v & 0x7F;
	while ((v >>= 7) != 0) {
		tmp[n++] = 0x80 | (v & 0x7F);
	}
	while (n) {
		out.push_back(tmp[--n]);
	}
}

/* A delta time: at most 28 bits fit a file's variable-length quantity, so a
 * longer one is split with empty text events in between. */
void
put_delta(std::vector<uint8_t>& out, uint64_t d)
{
	const uint64_t max_delta = 0x0FFFFFFF;
	// A delta of 0x10000000 becomes 0x0FFFFFFF, an empty text event, and then a delta of 1.
	// Readers add up the deltas, so the next event keeps its time.
	while (d > max_delta) {
		put_vlq(out, (uint32_t)max_delta);
		out.push_back(0xFF);
		out.push_back(0x01);
		out.push_back(0x00);
		d -= max_delta;
	}
	put_vlq(out, (uint32_t)d);
}

void
put_be32(std::vector<uint8_t>& out, uint32_t v)
{
	out.push_back(v >> 24);
	out.push_back((v >> 16) & 0xFF);
	out.push_back((v >> 8) & 0xFF);
	out.push_back(v & 0xFF);
}

bool
read_whole_file(const std::string& path, std::vector<uint8_t>& data, std::string& error, size_t limit)
{
	struct stat st;
	if (::stat(path.c_str(), &st) != 0) {
		error = "cannot open \"" + path + "\": " + std::strerror(errno);
		return false;
	}
	// Checked before opening, because a directory cannot be read this way and opening a named pipe
	// could block.
	if (!S_ISREG(st.st_mode)) {
		error = "\"" + path + "\" is not a file";
		return false;
	}
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		error = "cannot open \"" + path + "\": " + std::strerror(errno);
		return false;
	}
	in.seekg(0, std::ios::end);
	const std::streamoff len = in.tellg();
	if (len < 0) {
		error = "cannot read \"" + path + "\"";
		return false;
	}
	// Tested before the resize, so the limit holds before memory is taken.
	if ((size_t)len > limit) {
		error = "\"" + path + "\" is too large for a MIDI file";
		return false;
	}
	in.seekg(0, std::ios::beg);
	data.resize((size_t)len);
	// An empty file counts as read and leaves data empty; parse then rejects it for its size.
	if (len && !in.read(reinterpret_cast<char*>(data.data()), len)) {
		error = "cannot read \"" + path + "\"";
		return false;
	}
	return true;
}

} // namespace

SMF::SMF() {}

SMF::~SMF() {}

// Looks at the first 8 bytes only: the chunk name and a header length of at least 6. A true result
// therefore does not mean that open will succeed.
bool
SMF::test(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		return false;
	}
	char hdr[8];
	if (!in.read(hdr, 8)) {
		return false;
	}
	return std::memcmp(hdr, "MThd", 4) == 0 && be32(reinterpret_cast<const uint8_t*>(hdr) + 4) >= 6;
}

void
SMF::fail(const std::string& why)
{
	_error = why;
}

void
SMF::close()
{
	// _error and _file_path are left alone on purpose of the callers: open and create call this
	// after a failure, and the message must survive it.
	_open = false;
	_format = 0;
	_ppqn = 1920;
	_tracks.clear();
	_track = -1;
	_read_pos = 0;
	_last_read_time = 0;
	_write_time = 0;
	_used_channels = 0;
	_n_note_on_events = 0;
	_has_pgm_change = false;
	_tempos.clear();
	_markers.clear();
	_track_names.clear();
	_instrument_names.clear();
	_damage.clear();
}

// Returns 0 on success, -1 if the file cannot be read or parsed, and -2 if it was parsed but has
// no such track. After -2 the file stays open with no track selected, so seek_to_track can still
// pick one. Tracks count from 1.
int
SMF::open(const std::string& path, int track, bool scan)
{
	close();
	_error.clear();
	_file_path = path;

	std::vector<uint8_t> data;
	if (!read_whole_file(path, data, _error, max_file_size)) {
		return -1;
	}
	if (!parse(data, scan)) {
		close();
		return -1;
	}
	_open = true;
	if (seek_to_track(track) != 0) {
		_error = "the MIDI file \"" + path + "\" has no track " + std::to_string(track);
		return -2;
	}
	return 0;
}

bool
SMF::parse(const std::vector<uint8_t>& file, bool scan)
{
	const uint8_t* p = file.data();
	const uint8_t* end = p + file.size();

	// 14 bytes are the 8 of the chunk header and the 6 fixed fields. This check also keeps
	// file.size() - 8 below from wrapping.
	if (file.size() < 14 || std::memcmp(p, "MThd", 4) != 0) {
		fail("\"" + _file_path + "\" is not a MIDI file");
		return false;
	}
	const uint32_t hlen = be32(p + 4);
	if (hlen < 6 || hlen > file.size() - 8) {
		fail("\"" + _file_path + "\" has a broken MIDI file header");
		return false;
	}
	_format = be16(p + 8);
	const uint16_t ntracks = be16(p + 10);
	const uint16_t division = be16(p + 12);
	if (_format > 2) {
		fail("\"" + _file_path + "\" has the unknown MIDI file format " + std::to_string(_format));
		return false;
	}
	if (division & 0x8000) {
		/* SMPTE timing: frames per second (negative) and ticks per frame.
		 * Give it the tick rate of the same tick length at 120 quarters per
		 * minute (two quarter notes per second). */
		int fps = -(int8_t)(division >> 8);
		if (fps == 29) {
			fps = 30;
		}
		const int tpf = division & 0xFF;
		const int per_quarter = fps * tpf / 2;
		// The result must fit 15 bits, because the top bit of the division field marks SMPTE
		// timing when the file is written again.
		if (fps <= 0 || tpf <= 0 || per_quarter <= 0 || per_quarter > 0x7FFF) {
			fail("\"" + _file_path + "\" has an unusable SMPTE time division");
			return false;
		}
		_ppqn = (uint16_t)per_quarter;
	} else {
		if (division == 0) {
			fail("\"" + _file_path + "\" has a time division of zero");
			return false;
		}
		_ppqn = division;
	}

	// The header may be longer than 6 bytes; its stated length decides where the chunks start.
	p += 8 + hlen;
	auto damaged = [&](const std::string& what) {
		// Only the first problem is kept, since later ones are often its consequences.
		if (_damage.empty()) {
			_damage = what;
		}
	};
	// Chunks of other kinds are stepped over and do not count towards ntracks.
	while (end - p >= 8 && _tracks.size() < ntracks) {
		const uint32_t clen = be32(p + 4);
		const bool is_track = std::memcmp(p, "MTrk", 4) == 0;
		const size_t chunk_at = (size_t)(p - file.data());
		p += 8;
		/* a chunk that claims more than the file holds is read up to the end */
		const size_t avail = (size_t)(end - p);
		const size_t len = clen > avail ? avail : clen;
		if (clen > avail) {
			damaged("the chunk at byte " + std::to_string(chunk_at) + " is cut short (" + std::to_string(avail) + " of " + std::to_string(clen) + " bytes)");
		}
		if (is_track && clen == 0 && end - p >= 4) {
			/* an empty track is followed by the next chunk; events there mean the
			 * track's length was lost */
			bool chunk_id = true;
			for (int k = 0; k < 4; ++k) {
				// Chunk names consist of printable ASCII, while track data starts with a delta
				// time and a status byte, so four printable bytes are taken for the next chunk.
				chunk_id = chunk_id && p[k] >= 0x20 && p[k] < 0x7f;
			}
			if (!chunk_id) {
				damaged("track " + std::to_string(_tracks.size() + 1) + " claims a length of 0 bytes, but MIDI data follows it at byte " + std::to_string((size_t)(p - file.data())));
			}
		}
		if (is_track) {
			_tracks.emplace_back();
			// Events before the stop offset stay in the track; only the rest of this track is
			// given up, and the next chunk is still read.
			const size_t stop = parse_track(_tracks.back(), p, len);
			if (stop < len) {
				damaged("track " + std::to_string(_tracks.size()) + " holds bytes that are not MIDI from byte " +
				        std::to_string((size_t)(p - file.data()) + stop) + " on");
			}
		}
		// len was cut to the bytes available, so p cannot run past end.
		p += len;
	}
	if (_tracks.size() < ntracks) {
		damaged("it holds " + std::to_string(_tracks.size()) + " of the " + std::to_string(ntracks) + " tracks its header announces");
	}

	if (_tracks.empty() && ntracks > 0) {
		fail("\"" + _file_path + "\" holds no track");
		return false;
	}

	for (size_t i = 0; i < _tracks.size(); ++i) {
		Track& t = _tracks[i];
		for (const TrackEvent& ev : t.events) {
			const uint8_t* b = t.data.data() + ev.offset;
			if (ev.meta_type == 0xFF) {
				// scan controls only the statistics on channels, notes and programs. Names and
				// markers are collected in either case.
				if (scan && b[0] >= 0x80 && b[0] < 0xF0) {
					_used_channels |= (uint16_t)(1u << (b[0] & 0x0F));
					// A note-on with velocity 0 is a note-off by MIDI convention and is not
					// counted.
					if ((b[0] & 0xF0) == MIDI_CMD_NOTE_ON && ev.size >= 3 && b[2] > 0) {
						++_n_note_on_events;
					} else if ((b[0] & 0xF0) == MIDI_CMD_PGM_CHANGE) {
						_has_pgm_change = true;
					}
				}
				continue;
			}
			const std::string text(reinterpret_cast<const char*>(b), ev.size);
			switch (ev.meta_type) {
			case 0x03:
				// The first name in a track is the one that counts; later ones remain plain meta
				// events.
				if (t.name.empty()) {
					t.name = text;
					_track_names.push_back(text);
				}
				break;
			case 0x04:
				_instrument_names.push_back(text);
				break;
			case 0x06:
				_markers.push_back(MarkerAt{text, ev.time});
				break;
			default:
				break;
			}
		}
	}
	collect_tempos();
	return true;
}

// Returns the offset of the first event that could not be read whole, or len if there was none.
// garbage points at the current event until that event is complete, so each break that leaves it
// set reports where the trouble starts.
size_t
SMF::parse_track(Track& t, const uint8_t* p, size_t len)
{
	const uint8_t* const begin = p;
	const uint8_t* end = p + len;
	/* where an event that is not well-formed starts: the rest of the track is garbage */
	const uint8_t* garbage = nullptr;
	uint64_t time = 0;
	uint8_t running = 0;
	event_id_t pending_id = -1;

	t.data.reserve(len);

	auto add = [&](const uint8_t* bytes, uint32_t size, uint8_t meta_type, const uint8_t* prefix, uint32_t prefix_len) {
		TrackEvent ev;
		ev.time = time;
		// An offset rather than a pointer, as the buffer may move when it grows. It can outgrow
		// the reserved size, because running status is expanded into full messages.
		ev.offset = (uint32_t)t.data.size();
		ev.size = size + prefix_len;
		ev.meta_type = meta_type;
		ev.id = -1;
		if (prefix_len) {
			t.data.insert(t.data.end(), prefix, prefix + prefix_len);
		}
		t.data.insert(t.data.end(), bytes, bytes + size);
		if (meta_type == 0xFF) {
			// The id read from a preceding id event belongs to this MIDI event alone. Other meta
			// events in between do not use it up.
			ev.id = pending_id;
			pending_id = -1;
		}
		t.events.push_back(ev);
	};

	while (p < end) {
		const uint8_t* const event_start = p;
		garbage = event_start; /* until the event is read whole */
		uint32_t delta;
		if (!read_vlq(p, end, delta)) {
			break;
		}
		// Counts for every event, including those not stored, so skipped ones do not shift what
		// follows.
		time += delta;
		if (p >= end) {
			break;
		}
		uint8_t status = *p;
		if (status == 0xFF) {
			/* meta event */
			if (end - p < 2) {
				break;
			}
			const uint8_t type = p[1];
			p += 2;
			uint32_t mlen;
			// Comparing with the remaining bytes avoids adding an untested length to p.
			if (!read_vlq(p, end, mlen) || mlen > (size_t)(end - p)) {
				break;
			}
			// Meta and system exclusive events cancel running status, so the next channel message
			// must bring its own status byte.
			running = 0;
			if (type == 0x2F) {
				t.end_time = time;
				p += mlen;
				// The track ends here by definition. Bytes after this event are ignored and not
				// reported as damage.
				garbage = nullptr;
				break;
			}
			// 9 bytes are the 5 of the prefix and a 4-byte id. The event itself is not stored,
			// since write_file creates it again from the id.
			if (type == 0x7F && mlen == 9 && std::memcmp(p, id_prefix, 5) == 0) {
				pending_id = (event_id_t)be32(p + 5);
			} else if (type < 0x80) {
				add(p, mlen, type, nullptr, 0);
			}
			p += mlen;
			garbage = nullptr;
			continue;
		}
		if (status == 0xF0 || status == 0xF7) {
			/* system exclusive (0xF0) or escaped bytes (0xF7) */
			++p;
			uint32_t slen;
			if (!read_vlq(p, end, slen) || slen > (size_t)(end - p)) {
				break;
			}
			running = 0;
			if (status == 0xF0) {
				// The file keeps 0xF0 outside the counted bytes, so it is put back in front to
				// make the stored event a complete message.
				const uint8_t f0 = 0xF0;
				/* a well-formed dump ends with 0xF7; one without gets it added */
				if (slen > 0 && p[slen - 1] == 0xF7) {
					add(p, slen, 0xFF, &f0, 1);
				} else {
					std::vector<uint8_t> tmp(p, p + slen);
					tmp.push_back(0xF7);
					add(tmp.data(), (uint32_t)tmp.size(), 0xFF, &f0, 1);
				}
			}
			// Escaped bytes (0xF7) are stepped over without leaving an event.
			p += slen;
			garbage = nullptr;
			continue;
		}
		if (status & 0x80) {
			if (status >= 0xF0) {
				/* system common or real-time bytes have no place in a file */
				break;
			}
			// Later events may leave out this status byte until another status or a meta or system
			// exclusive event comes. In 90 3C 40 00 3E 40 the second note-on is 3E 40 after a
			// delta of 0.
			running = status;
			++p;
		} else if (!running) {
			/* a data byte without a status: the rest of the track is garbage */
			break;
		} else {
			status = running;
		}
		const int size = midi_event_size(status);
		const int ndata = size - 1;
		if (end - p < ndata) {
			break;
		}
		bool ok = true;
		for (int i = 0; i < ndata; ++i) {
			if (p[i] & 0x80) {
				ok = false;
			}
		}
		// A byte with the top bit set is a status, not data, so the message is incomplete.
		if (!ok) {
			break;
		}
		// Stored with its status byte even if the file left it out, so readers need not know about
		// running status.
		uint8_t msg[3] = {status, 0, 0};
		std::memcpy(msg + 1, p, ndata);
		p += ndata;
		add(msg, (uint32_t)size, 0xFF, nullptr, 0);
		garbage = nullptr;
	}
	if (t.end_time < time) {
		t.end_time = time;
	}
	return garbage ? (size_t)(garbage - begin) : len;
}

void
SMF::collect_tempos()
{
	_tempos.clear();

	// Tempo and time signature arrive as separate events, perhaps in different tracks. They are
	// gathered as partial changes, sorted, and then merged into entries that each hold the full
	// state.
	struct Change {
		uint64_t time;
		int tempo; // 0: unchanged
		int num, den, cpc, npn; // num 0: unchanged
	};
	std::vector<Change> changes;

	for (size_t i = 0; i < _tracks.size(); ++i) {
		/* in a format 2 file every track is a sequence of its own: use the
		 * selected one (or the first while none is selected) */
		if (_format == 2 && (int)i != (_track >= 0 ? _track : 0)) {
			continue;
		}
		const Track& t = _tracks[i];
		for (const TrackEvent& ev : t.events) {
			const uint8_t* b = t.data.data() + ev.offset;
			if (ev.meta_type == 0x51 && ev.size == 3) {
				// Three bytes of microseconds per quarter note: 07 A1 20 is 500000, or 120 quarter
				// notes per minute.
				const int us = (b[0] << 16) | (b[1] << 8) | b[2];
				if (us > 0) {
					changes.push_back(Change{ev.time, us, 0, 0, 0, 0});
				}
			} else if (ev.meta_type == 0x58 && ev.size == 4) {
				if (b[0] > 0 && b[1] < 16) {
					// The denominator is stored as a power of two: 6/8 comes as 6 and 3, and 1 <<
					// 3 = 8. The limit of 16 keeps the shift within an int.
					changes.push_back(Change{ev.time, 0, b[0], 1 << b[1], b[2], b[3]});
				}
			}
		}
	}

	// Stable, so that of several changes at one time the last one read wins.
	std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.time < b.time; });

	Tempo cur;
	for (const Change& c : changes) {
		if (c.tempo) {
			cur.microseconds_per_quarter_note = c.tempo;
		}
		if (c.num) {
			cur.numerator = c.num;
			cur.denominator = c.den;
			cur.clocks_per_click = c.cpc;
			cur.notes_per_note = c.npn;
		}
		cur.time_pulses = c.time;
		// Changes at the same time share one entry: a tempo and a 3/4 signature at 0 give a single
		// entry with both.
		if (!_tempos.empty() && _tempos.back().time_pulses == c.time) {
			_tempos.back() = cur;
		} else {
			_tempos.push_back(cur);
		}
	}
}

// Tracks count from 1, while _track counts from 0 with -1 for none. A number out of range clears
// the selection. Success rewinds the reading position.
int
SMF::seek_to_track(int track)
{
	if (track < 1 || track > (int)_tracks.size()) {
		_track = -1;
		return -1;
	}
	_track = track - 1;
	// In this format the tempo map depends on the selected track, so the one made by parse may be
	// for another.
	if (_format == 2) {
		collect_tempos();
	}
	seek_to_start();
	return 0;
}

void
SMF::seek_to_start() const
{
	_read_pos = 0;
	_last_read_time = 0;
}

bool
SMF::is_empty() const
{
	if (_track < 0) {
		return true;
	}
	for (const TrackEvent& ev : _tracks[_track].events) {
		if (ev.meta_type == 0xFF) {
			return false;
		}
	}
	return true;
}

// Gives the next MIDI event of the selected track and false at its end or without a track. buf
// points into the track's buffer and holds only until the track is changed or closed.
bool
SMF::read_event(uint32_t& delta_t, const uint8_t*& buf, uint32_t& size, event_id_t& note_id) const
{
	if (_track < 0) {
		return false;
	}
	const Track& t = _tracks[_track];
	while (_read_pos < t.events.size()) {
		const TrackEvent& ev = t.events[_read_pos++];
		if (ev.meta_type != 0xFF) {
			continue;
		}
		// Measured from the last MIDI event given, not from the previous stored event, so the time
		// of skipped meta events is included. The result is capped at 32 bits.
		const uint64_t d = ev.time - _last_read_time;
		delta_t = d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)d;
		_last_read_time = ev.time;
		buf = t.data.data() + ev.offset;
		size = ev.size;
		note_id = ev.id;
		return true;
	}
	return false;
}

uint64_t
SMF::duration_pulses() const
{
	uint64_t d = 0;
	for (const Track& t : _tracks) {
		uint64_t e = t.end_time;
		if (!t.events.empty() && t.events.back().time > e) {
			e = t.events.back().time;
		}
		d = std::max(d, e);
	}
	return d;
}

// Counts the bits set by parse, so it is 0 if the file was opened without scan.
int
SMF::num_channels() const
{
	int n = 0;
	for (int c = 0; c < 16; ++c) {
		if (_used_channels & (1u << c)) {
			++n;
		}
	}
	return n;
}

// Gives the entry in force at pulses, one starting exactly there included. Before the first entry
// the defaults of Tempo apply. The returned time is the one asked for, not that of the change.
SMF::Tempo
SMF::tempo_at(uint64_t pulses) const
{
	Tempo t;
	for (const Tempo& x : _tempos) {
		if (x.time_pulses > pulses) {
			break;
		}
		t = x;
	}
	t.time_pulses = pulses;
	return t;
}

double
SMF::seconds_at(uint64_t pulses) const
{
	double secs = 0.0;
	uint64_t pos = 0;
	int us = 500000;
	for (const Tempo& x : _tempos) {
		if (x.time_pulses >= pulses) {
			break;
		}
		secs += (double)(x.time_pulses - pos) * us / (1e6 * _ppqn);
		pos = x.time_pulses;
		us = x.microseconds_per_quarter_note;
	}
	secs += (double)(pulses - pos) * us / (1e6 * _ppqn);
	return secs;
}

std::string
SMF::track_name() const
{
	return _track >= 0 ? _tracks[_track].name : std::string();
}

int
SMF::create_unwritten(int track, uint16_t ppqn)
{
	close();
	_error.clear();
	// The top bit of the 16-bit field is reserved for SMPTE timing, hence the upper limit.
	if (ppqn == 0 || ppqn > 0x7FFF) {
		fail("a MIDI file needs between 1 and 32767 ticks per quarter note");
		return -1;
	}
	_format = 0;
	_ppqn = ppqn;
	// Tracks before the wanted one are created empty, and the last one is selected: track 3 makes
	// three tracks with _track 2.
	_tracks.resize(track > 1 ? (size_t)track : 1);
	_track = (int)_tracks.size() - 1;
	_open = true;
	return 0;
}

int
SMF::create(const std::string& path, int track, uint16_t ppqn)
{
	if (create_unwritten(track, ppqn) != 0) {
		return -1;
	}
	_file_path = path;
	// Writes the file with empty tracks at once, so a path that cannot be written fails here and
	// not after recording.
	if (!write_file(path)) {
		close();
		return -1;
	}
	return 0;
}

// Starts the selected track over, or adds one if none is selected. Its name and the other tracks
// are kept.
void
SMF::begin_write()
{
	if (_track < 0) {
		_tracks.resize(_tracks.size() + 1);
		_track = (int)_tracks.size() - 1;
		_open = true;
	}
	Track& t = _tracks[_track];
	t.data.clear();
	t.events.clear();
	t.end_time = 0;
	_write_time = 0;
}

namespace {
// An event of the given bytes appended to track t at write_time + delta_t
// (which becomes the write time); meta_type 0xFF for a MIDI event.
template <class Track>
void
append_to_track(Track& t, uint64_t& write_time, uint32_t delta_t, const uint8_t* bytes, uint32_t size, event_id_t id,
                uint8_t meta_type)
{
	write_time += delta_t;
	// The offset is taken before the bytes are added, so it names their first position. The braces
	// fill the fields in order and must follow their declaration.
	t.events.push_back({write_time, (uint32_t)t.data.size(), size, id, meta_type});
	t.data.insert(t.data.end(), bytes, bytes + size);
	t.end_time = std::max(t.end_time, write_time);
}
} // namespace

bool
SMF::append_event_delta(uint32_t delta_t, uint32_t size, const uint8_t* buf, event_id_t note_id)
{
	// Status bytes above 0xF0 are refused because parse_track would not read them back as events.
	// A refused event does not advance _write_time, so the caller must add its delta to the next
	// one.
	if (_track < 0 || !midi_event_is_valid(buf, size) || buf[0] > 0xF0) {
		return false;
	}
	append_to_track(_tracks[_track], _write_time, delta_t, buf, size, note_id, 0xFF);
	return true;
}

bool
SMF::append_meta_event_delta(uint32_t delta_t, uint8_t meta_type, const uint8_t* data, uint32_t size)
{
	// Types from 0x80 on are not valid, which also keeps 0xFF free as the mark of a MIDI event.
	// End of track (0x2F) is refused because write_file adds it to every track.
	if (_track < 0 || meta_type >= 0x80 || meta_type == 0x2F || (size && !data)) {
		return false;
	}
	append_to_track(_tracks[_track], _write_time, delta_t, data, size, -1, meta_type);
	return true;
}

void
SMF::set_track_name(const std::string& name)
{
	if (_track >= 0) {
		_tracks[_track].name = name;
	}
}

void
SMF::set_end_of_track(uint64_t pulses)
{
	if (_track >= 0) {
		Track& t = _tracks[_track];
		// Can only move the end later; an earlier value is ignored, so no event falls after the
		// end.
		t.end_time = std::max(t.end_time, pulses);
	}
}

// The path is remembered only once the file is written. After a failure the tracks are still in
// memory, and the call can be repeated, even with another path.
int
SMF::end_write(const std::string& path)
{
	if (_tracks.empty()) {
		fail("nothing to write");
		return -1;
	}
	if (!write_file(path)) {
		return -1;
	}
	_file_path = path;
	return 0;
}

bool
SMF::write_file(const std::string& path)
{
	std::vector<uint8_t> out;
	out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
	// A single track is written as format 0, whatever was read. Several keep format 2 or else
	// become format 1.
	const uint16_t fmt = _tracks.size() > 1 ? (_format == 2 ? 2 : 1) : 0;
	out.push_back(0);
	out.push_back((uint8_t)fmt);
	out.push_back((uint8_t)(_tracks.size() >> 8));
	out.push_back((uint8_t)(_tracks.size() & 0xFF));
	out.push_back((uint8_t)(_ppqn >> 8));
	out.push_back((uint8_t)(_ppqn & 0xFF));

	for (const Track& t : _tracks) {
		std::vector<uint8_t> body;
		uint64_t last = 0;
		// The name goes first, at time 0, ahead of the stored events.
		if (!t.name.empty()) {
			body.push_back(0);
			body.push_back(0xFF);
			body.push_back(0x03);
			put_vlq(body, (uint32_t)t.name.size());
			body.insert(body.end(), t.name.begin(), t.name.end());
		}
		for (const TrackEvent& ev : t.events) {
			const uint8_t* b = t.data.data() + ev.offset;
			uint64_t d = ev.time - last;
			last = ev.time;
			if (ev.meta_type != 0xFF) {
				if (ev.meta_type == 0x03 && !t.name.empty()) {
					continue;
				}
				put_delta(body, d);
				body.push_back(0xFF);
				body.push_back(ev.meta_type);
				put_vlq(body, ev.size);
				body.insert(body.end(), b, b + ev.size);
				continue;
			}
			if (ev.id >= 0) {
				put_delta(body, d);
				// The id event takes the whole delta and the MIDI event follows with 0, so the
				// pair stays together. With a delta of 96 the bytes are 60 FF 7F 09, the prefix
				// and the id, then 00 and the message. parse_track pairs them again.
				d = 0;
				body.push_back(0xFF);
				body.push_back(0x7F);
				body.push_back(9);
				body.insert(body.end(), id_prefix, id_prefix + 5);
				put_be32(body, (uint32_t)ev.id);
			}
			put_delta(body, d);
			if (b[0] == 0xF0) {
				body.push_back(0xF0);
				// The length excludes the leading 0xF0: the message F0 7E F7 is written as F0 02
				// 7E F7.
				put_vlq(body, ev.size - 1);
				body.insert(body.end(), b + 1, b + ev.size);
			} else {
				/* no running status: every event carries its status byte */
				body.insert(body.end(), b, b + ev.size);
			}
		}
		// Silence after the last event is kept as the delta of the end-of-track event.
		const uint64_t tail = t.end_time > last ? t.end_time - last : 0;
		put_delta(body, tail);
		body.push_back(0xFF);
		body.push_back(0x2F);
		body.push_back(0x00);

		out.insert(out.end(), {'M', 'T', 'r', 'k'});
		// The chunk's length precedes its data, so the track is built in body first.
		put_be32(out, (uint32_t)body.size());
		out.insert(out.end(), body.begin(), body.end());
	}

	// The temporary file lies in the target's directory, because rename works only within one file
	// system. The process id keeps two processes from sharing it. An existing file stays whole
	// until the rename replaces it.
	const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
	FILE* f = std::fopen(tmp.c_str(), "wb");
	if (!f) {
		fail("cannot write \"" + path + "\": " + std::strerror(errno));
		return false;
	}
	bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
	/* on the disk before it takes the old file's place */
	ok = (std::fflush(f) == 0) && (::fsync(fileno(f)) == 0) && ok;
	// ok stands last in these lines so that the flush and the close run even after a failed write;
	// otherwise the handle would leak.
	ok = (std::fclose(f) == 0) && ok;
	if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
		fail("cannot write \"" + path + "\": " + std::strerror(errno));
		// Leaves no partial file behind after a failure.
		std::remove(tmp.c_str());
		return false;
	}
	return true;
}

} // namespace Noktal
