/*
 * Drives the SMF class through real files on disk. The fixture hands out paths in a temporary
 * folder of its own for each test, and removes them afterwards. Files come either from SMF's own
 * writer (create, begin_write, the appends, end_write) or from byte vectors built with header()
 * and add_track(), so the reader is also tried on input that the writer did not produce.
 * read_all() turns the deltas of the open track into absolute times for comparison. The final test
 * goes one level up and carries a whole Sequence through a file and back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "noktal/midi_events.h"
#include "noktal/smf.h"
#include "noktal/smf_sequence.h"
#include "test_type_map.h"
#include "temporal/tempo.h"

using Noktal::SMF;

namespace {

class SMFTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp overwrites the XXXXXX in place, so the template has to be a writable array and
		// not a pointer to a literal.
		char tmpl[] = "/tmp/noktal-smf-XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		_dir = tmpl;
	}
	void TearDown() override
	{
		// rmdir removes only an empty folder, so the files go first. A name handed out twice is
		// listed twice; the second remove fails and its result is ignored.
		for (const std::string& f : _files) {
			std::remove(f.c_str());
		}
		rmdir(_dir.c_str());
	}
	// Registers the name for removal in TearDown before anything is written there. The file need
	// not exist yet, or ever.
	std::string path(const std::string& name)
	{
		_files.push_back(_dir + "/" + name);
		return _files.back();
	}
	// The stream is closed when the function returns, so the caller can open the file at once. A
	// name used again replaces the earlier contents, and an empty vector gives an empty file.
	std::string write_bytes(const std::string& name, const std::vector<uint8_t>& b)
	{
		const std::string p = path(name);
		std::ofstream o(p, std::ios::binary);
		o.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
		return p;
	}

	std::string _dir;
	std::vector<std::string> _files;
};

// One event with its time in ticks from the start of the track. The bytes are copied, so they do
// not depend on the reader's buffer after the next read_event().
struct Read {
	uint64_t time;
	std::vector<uint8_t> bytes;
	Noktal::event_id_t id;
};

// Rewinds first, so it can be called at any point after open() and more than once.
std::vector<Read>
read_all(SMF& smf)
{
	std::vector<Read> out;
	smf.seek_to_start();
	uint32_t delta, size;
	const uint8_t* buf;
	Noktal::event_id_t id;
	uint64_t t = 0;
	// The loop ends at the first false result, which the damaged files below expect at an
	// unreadable event as well as at the end of a track.
	while (smf.read_event(delta, buf, size, id)) {
		t += delta;
		out.push_back(Read{t, std::vector<uint8_t>(buf, buf + size), id});
	}
	return out;
}

std::vector<uint8_t>
header(uint16_t format, uint16_t ntracks, uint16_t division)
{
	// The chunk length is 6 and numbers are big-endian. Format and track count fill only their low
	// byte, so they must stay below 256; division uses both bytes, e.g. 480 becomes 0x01 0xE0.
	return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (uint8_t)format, 0, (uint8_t)ntracks, (uint8_t)(division >> 8), (uint8_t)division};
}

// Writes the true length of the body, so a test that needs a wrong length has to spell out the
// chunk itself. The track count in the header is not touched.
void
add_track(std::vector<uint8_t>& file, const std::vector<uint8_t>& body)
{
	file.insert(file.end(), {'M', 'T', 'r', 'k'});
	const uint32_t n = (uint32_t)body.size();
	// push_back narrows to uint8_t and keeps the low eight bits, so no masks are needed: a length
	// of 300 becomes 0, 0, 1, 0x2C.
	file.push_back(n >> 24);
	file.push_back(n >> 16);
	file.push_back(n >> 8);
	file.push_back(n);
	file.insert(file.end(), body.begin(), body.end());
}

} // namespace

TEST_F(SMFTest, WriteAndReadBack)
{
	const std::string p = path("out.mid");
	SMF w;
	ASSERT_EQ(w.create(p, 1, 480), 0);
	// The file must already be recognisable straight after create(), before any event is written.
	EXPECT_TRUE(SMF::test(p));
	w.begin_write();
	w.set_track_name("Lead");
	const uint8_t tempo[3] = {0x07, 0xA1, 0x20}; // 500000 us = 120 qpm
	EXPECT_TRUE(w.append_meta_event_delta(0, 0x51, tempo, 3));
	const uint8_t on[3] = {0x90, 60, 100};
	const uint8_t off[3] = {0x80, 60, 64};
	const uint8_t sx[5] = {0xF0, 0x43, 0x12, 0x00, 0xF7};
	const uint8_t bad[2] = {0x90, 60};
	EXPECT_TRUE(w.append_event_delta(0, 3, on, 77));
	EXPECT_TRUE(w.append_event_delta(480, 3, off, 77));
	// 200000 takes three bytes of seven bits each: 0x8C 0x9A 0x40.
	EXPECT_TRUE(w.append_event_delta(200000, 5, sx)); // a long delta (multi-byte quantity)
	// The largest delta a file can hold in one quantity is 0x0FFFFFFF, yet the reader must still
	// return this as a single event at the full distance.
	EXPECT_TRUE(w.append_event_delta(0x30000000, 3, on)); // longer than a file's 28-bit delta
	EXPECT_FALSE(w.append_event_delta(0, 2, bad));    // malformed: refused
	ASSERT_EQ(w.end_write(p), 0);

	SMF r;
	ASSERT_EQ(r.open(p), 0) << r.last_error();
	EXPECT_EQ(r.ppqn(), 480);
	EXPECT_EQ(r.num_tracks(), 1);
	EXPECT_TRUE(r.is_type0());
	EXPECT_EQ(r.track_name(), "Lead");
	// Only the channel messages and the sysex may come back. The name, the tempo, the stored ids
	// and the refused message must not appear as events.
	auto ev = read_all(r);
	ASSERT_EQ(ev.size(), 4u);
	// Deltas add up: 0 + 480 + 200000 = 200480, plus the long one.
	EXPECT_EQ(ev[3].time, 200480u + 0x30000000u);
	EXPECT_EQ(ev[0].time, 0u);
	EXPECT_EQ(ev[0].bytes, std::vector<uint8_t>(on, on + 3));
	EXPECT_EQ(ev[0].id, 77); // ids survive the file
	EXPECT_EQ(ev[1].time, 480u);
	EXPECT_EQ(ev[1].id, 77);
	EXPECT_EQ(ev[2].time, 200480u);
	EXPECT_EQ(ev[2].bytes, std::vector<uint8_t>(sx, sx + 5));
	// The sysex was appended without an id, and -1 is what the reader reports then.
	EXPECT_EQ(ev[2].id, -1);
	EXPECT_EQ(r.num_tempos(), 1u);
	EXPECT_EQ(r.nth_tempo(0)->microseconds_per_quarter_note, 500000);
	// A bit mask with bit n for channel n; only channel 0 was used.
	EXPECT_EQ(r.used_channels(), 0x1);
	EXPECT_EQ(r.n_note_on_events(), 2u);
	EXPECT_FALSE(r.has_pgm_change());
	// No end of track was set, so the track ends with its last event.
	EXPECT_EQ(r.duration_pulses(), 200480u + 0x30000000u);
}

/* A track may end after its last event, where its writer says (a file of a
 * span of time ends where the span does), never before that event. */
TEST_F(SMFTest, TheEndOfTrackGoesWhereTheWriterSays)
{
	const uint8_t on[3] = {0x90, 60, 100};
	const uint8_t off[3] = {0x80, 60, 0};
	// The last event lies at 1920, so 7680 is kept, 960 is pushed out to 1920, and 1920 itself
	// stays.
	struct Case {
		uint64_t end;  // asked for
		uint64_t want; // read back
	} const cases[] = {{7680, 7680}, {960, 1920}, {1920, 1920}};
	for (auto const& c : cases) {
		SCOPED_TRACE(c.end);
		const std::string p = path("end.mid");
		SMF w;
		ASSERT_EQ(w.create(p, 1, 1920), 0);
		w.begin_write();
		EXPECT_TRUE(w.append_event_delta(0, 3, on));
		EXPECT_TRUE(w.append_event_delta(1920, 3, off));
		w.set_end_of_track(c.end);
		ASSERT_EQ(w.end_write(p), 0);
		SMF r;
		ASSERT_EQ(r.open(p), 0) << r.last_error();
		EXPECT_EQ(r.duration_pulses(), c.want);
		// Moving the end must not show up as an extra event.
		EXPECT_EQ(read_all(r).size(), 2u);
	}
}

/* A hand-made format 1 file: running status, note-on velocity 0, a tempo
 * track, a time signature, markers, program changes on several channels. */
TEST_F(SMFTest, ReadsFormatOneWithRunningStatusAndTempoMap)
{
	std::vector<uint8_t> f = header(1, 2, 96);
	// The delta 0x81 0x40 is 1 × 128 + 64 = 192 ticks, two quarters at 96 per quarter. The second
	// tempo, 0x0F4240, is 1000000 us per quarter.
	add_track(f, {
		0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,   // 3/4
		0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,         // 120 qpm
		0x00, 0xFF, 0x06, 0x05, 'I', 'n', 't', 'r', 'o',  // marker
		0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,   // at 192: 60 qpm
		0x00, 0xFF, 0x2F, 0x00});
	// Only the first note-on carries its status byte; the next two events inherit 0x90. The sysex
	// length 3 counts the bytes after 0xF0, including the closing 0xF7.
	add_track(f, {
		0x00, 0xC2, 0x05,                    // program change, channel 2
		0x00, 0x90, 0x3C, 0x64,              // note on
		0x60, 0x3C, 0x00,                    // running status: note on velocity 0 (off) at 96
		0x00, 0x3E, 0x50,                    // running status: another note on
		0x60, 0x80, 0x3E, 0x40,              // note off at 192
		0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7,  // sysex
		0x00, 0xFF, 0x2F, 0x00});
	const std::string p = write_bytes("f1.mid", f);

	SMF smf;
	// Tracks are counted from 1. The events come from track 2, while the tempos, the meter and the
	// marker checked below stand in track 1 and must be found all the same.
	ASSERT_EQ(smf.open(p, 2), 0) << smf.last_error();
	EXPECT_EQ(smf.smf_format(), 1);
	EXPECT_EQ(smf.num_tracks(), 2);
	EXPECT_EQ(smf.ppqn(), 96);
	auto ev = read_all(smf);
	ASSERT_EQ(ev.size(), 6u);
	EXPECT_EQ(ev[1].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
	EXPECT_EQ(ev[2].time, 96u);
	// The reader puts the inherited status byte back, so each event is a complete message.
	EXPECT_EQ(ev[2].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x00}));
	EXPECT_EQ(ev[3].bytes, (std::vector<uint8_t>{0x90, 0x3E, 0x50}));
	// The length byte belongs to the file format and must not be part of the message.
	EXPECT_EQ(ev[5].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x09, 0xF7}));
	EXPECT_EQ(smf.used_channels(), (1 << 0) | (1 << 2));
	EXPECT_EQ(smf.num_channels(), 2);
	EXPECT_TRUE(smf.has_pgm_change());
	EXPECT_EQ(smf.n_note_on_events(), 2u); // velocity 0 is not a note-on
	ASSERT_EQ(smf.markers().size(), 1u);
	EXPECT_EQ(smf.markers()[0].text, "Intro");

	ASSERT_EQ(smf.num_tempos(), 2u);
	EXPECT_EQ(smf.nth_tempo(0)->numerator, 3);
	EXPECT_EQ(smf.nth_tempo(0)->denominator, 4);
	EXPECT_DOUBLE_EQ(smf.nth_tempo(0)->quarter_notes_per_minute(), 120.0);
	EXPECT_EQ(smf.nth_tempo(1)->time_pulses, 192u);
	EXPECT_EQ(smf.nth_tempo(1)->numerator, 3); // the meter carries on
	EXPECT_DOUBLE_EQ(smf.nth_tempo(1)->quarter_notes_per_minute(), 60.0);
	// 192 ticks are two quarters at 120 qpm, which is 1 s. The 96 ticks up to 288 are one quarter
	// at 60 qpm, which adds another second.
	EXPECT_DOUBLE_EQ(smf.seconds_at(192), 1.0);
	EXPECT_DOUBLE_EQ(smf.seconds_at(288), 2.0);

	// Starts with the opposite of the expected value, so the check fails if tempo_map() does not
	// set it.
	bool provided = false;
	std::shared_ptr<Temporal::TempoMap> map = smf.tempo_map(provided);
	ASSERT_TRUE(map);
	EXPECT_TRUE(provided);
	EXPECT_EQ(map->n_tempos(), 2u);
	EXPECT_NEAR(map->tempo_at(Temporal::timepos_t::from_superclock(0)).quarter_notes_per_minute(), 120.0, 1e-6);
	// One and a half seconds lies past the tempo change at 1 s.
	EXPECT_NEAR(map->tempo_at(Temporal::timepos_t::from_superclock(Temporal::superclock_ticks_per_second() * 3 / 2)).quarter_notes_per_minute(), 60.0, 1e-6);
	EXPECT_EQ(map->meter_at(Temporal::timepos_t::from_superclock(0)).divisions_per_bar(), 3);

	// A track number out of range has its own result, apart from the -1 for files that cannot be
	// used.
	EXPECT_EQ(smf.open(p, 3), -2); // no third track
}

TEST_F(SMFTest, NoTempoDataAndSmpteTiming)
{
	// The high byte 0xE7 is -25 as a signed byte and the low byte 0x28 is 40, so there are 25 × 40
	// = 1000 ticks a second. At 120 qpm a quarter lasts half a second, hence the 500 below.
	std::vector<uint8_t> f = header(0, 1, 0xE728); // -25 fps, 40 ticks per frame
	add_track(f, {0x00, 0x90, 0x40, 0x40, 0x81, 0x48, 0x80, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00});
	const std::string p = write_bytes("smpte.mid", f);
	SMF smf;
	ASSERT_EQ(smf.open(p), 0) << smf.last_error();
	EXPECT_EQ(smf.ppqn(), 500); // 1000 ticks a second at 120 qpm
	EXPECT_EQ(smf.num_tempos(), 0u);
	bool provided = true;
	EXPECT_FALSE(smf.tempo_map(provided));
	EXPECT_FALSE(provided);
	EXPECT_EQ(read_all(smf).size(), 2u);
}

/* Broken files: an error, never a crash or a hang. */
TEST_F(SMFTest, CorruptFilesAreRefusedOrReadAsFarAsTheyGo)
{
	// The events field matters only where result is 0, as a refused file is not read further.
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		int result;       // of open()
		size_t events;    // readable events when open
	};
	std::vector<Case> cases;
	cases.push_back({"empty", {}, -1, 0});
	cases.push_back({"not midi", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0}, -1, 0});
	{
		auto f = header(7, 1, 96);
		add_track(f, {0x00, 0xFF, 0x2F, 0x00});
		cases.push_back({"format 7", f, -1, 0});
	}
	{
		// With no ticks per quarter, times would have no meaning and could not be divided.
		auto f = header(0, 1, 0);
		add_track(f, {0x00, 0xFF, 0x2F, 0x00});
		cases.push_back({"division 0", f, -1, 0});
	}
	{
		auto f = header(0, 1, 96);
		// The chunk claims 0x7FFFFFFF bytes but four follow. The chunk is written by hand because
		// add_track() would store the true length.
		f.insert(f.end(), {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x3C, 0x64});
		cases.push_back({"track longer than the file", f, 0, 1});
	}
	{
		auto f = header(0, 1, 96);
		// The complete note-on after the stray data bytes must not be picked up: reading stops at
		// the first event that cannot be decoded.
		add_track(f, {0x00, 0x3C, 0x64, 0x00, 0x90, 0x3C, 0x64});
		cases.push_back({"data byte without status", f, 0, 0});
	}
	{
		auto f = header(0, 1, 96);
		// A quantity has at most four bytes, and here the fourth still has its continuation bit
		// set. The note before it stays readable.
		add_track(f, {0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
		cases.push_back({"endless delta", f, 0, 1});
	}
	{
		auto f = header(0, 1, 96);
		// The meta event claims 127 bytes with one left in the track.
		add_track(f, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x7F, 'x'});
		cases.push_back({"meta longer than the track", f, 0, 1});
	}
	{
		auto f = header(0, 1, 96);
		add_track(f, {0x00, 0xF0, 0x05, 0x01, 0x02});
		cases.push_back({"sysex longer than the track", f, 0, 0});
	}
	{
		auto f = header(0, 1, 96);
		add_track(f, {0x00, 0x90, 0x3C});
		cases.push_back({"message cut short", f, 0, 0});
	}
	{
		auto f = header(0, 1, 96);
		// Length 2 covers 0x43 0x12 with no closing 0xF7. It still counts as one event and has to
		// pass midi_event_is_valid() below.
		add_track(f, {0x00, 0xF0, 0x02, 0x43, 0x12, 0x00, 0xFF, 0x2F, 0x00});
		cases.push_back({"sysex without its end byte", f, 0, 1});
	}
	int n = 0;
	for (const Case& c : cases) {
		const std::string p = write_bytes("bad" + std::to_string(n++) + ".mid", c.bytes);
		SMF smf;
		const int r = smf.open(p);
		EXPECT_EQ(r, c.result) << c.what;
		if (r != 0) {
			EXPECT_FALSE(smf.last_error().empty()) << c.what;
			EXPECT_FALSE(smf.is_open()) << c.what;
			// There is no open track to read after a refusal.
			continue;
		}
		auto ev = read_all(smf);
		EXPECT_EQ(ev.size(), c.events) << c.what;
		for (const Read& e : ev) {
			EXPECT_TRUE(Noktal::midi_event_is_valid(e.bytes.data(), e.bytes.size())) << c.what;
		}
	}

	// random garbage after a valid header
	std::mt19937 rng(1234);
	// The seed is fixed and mt19937 is specified exactly, so a failure repeats with the same bytes
	// on every run.
	for (int i = 0; i < 200; ++i) {
		// The header announces three tracks but only two follow, so the count is wrong as well.
		auto f = header(1, 3, 96);
		std::vector<uint8_t> body(rng() % 200);
		for (auto& b : body) {
			b = (uint8_t)rng();
		}
		add_track(f, body);
		add_track(f, body);
		const std::string p = write_bytes("rnd.mid", f);
		SMF smf;
		// Either result of open() is accepted. What matters is that each event handed out is a
		// well-formed message.
		if (smf.open(p) == 0) {
			for (const Read& e : read_all(smf)) {
				EXPECT_TRUE(Noktal::midi_event_is_valid(e.bytes.data(), e.bytes.size()));
			}
		}
	}

	SMF missing;
	EXPECT_EQ(missing.open(_dir + "/does-not-exist.mid"), -1);
	EXPECT_EQ(missing.open(_dir), -1); // a folder
	EXPECT_NE(missing.last_error().find("not a file"), std::string::npos);
	EXPECT_FALSE(SMF::test(_dir + "/does-not-exist.mid"));
}

// Writes one good file, then sends the same SMF to a path that cannot be created, and reads the
// first file again.
TEST_F(SMFTest, FailedWriteLeavesTheOldFile)
{
	const std::string p = path("keep.mid");
	SMF w;
	ASSERT_EQ(w.create(p, 1, 96), 0);
	w.begin_write();
	const uint8_t on[3] = {0x90, 60, 100};
	w.append_event_delta(0, 3, on);
	ASSERT_EQ(w.end_write(p), 0);
	// a folder that does not exist: the write fails, says so, and the old file stays
	EXPECT_EQ(w.end_write(_dir + "/no/such/dir/x.mid"), -1);
	EXPECT_FALSE(w.last_error().empty());
	SMF r;
	ASSERT_EQ(r.open(p), 0);
	EXPECT_EQ(read_all(r).size(), 1u);
}

// Notes, a patch change, a sysex and a controller list must come back equal, with their ids where
// they have one. Beats has 1920 ticks to a quarter and the file 960, so one file tick is two Beats
// ticks; the times used here are even numbers of ticks and survive exactly.
TEST_F(SMFTest, SequenceRoundTrip)
{
	TestTypeMap tm;
	typedef Noktal::Sequence<Temporal::Beats> Seq;
	Seq s(tm);
	auto n1 = std::make_shared<Seq::NoteType>(0, Temporal::Beats(1, 0), Temporal::Beats(0, 960), 60, 100);
	auto n2 = std::make_shared<Seq::NoteType>(9, Temporal::Beats(1, 480), Temporal::Beats(2, 0), 36, 127);
	auto pc = std::make_shared<Noktal::PatchChange<Temporal::Beats>>(Temporal::Beats(0, 0), 0, 17, 300);
	const uint8_t sx[4] = {0xF0, 0x41, 0x10, 0xF7};
	auto sysex = std::make_shared<Noktal::Event<Temporal::Beats>>(Noktal::MIDI_EVENT, Temporal::Beats(3, 0), 4, sx, Noktal::next_event_id());
	{
		// The _unlocked calls leave locking to the caller. The block ends the lock before
		// control() is called on the same sequence.
		Seq::WriteLock lm(s.lock());
		s.add_note_unlocked(n1);
		s.add_note_unlocked(n2);
		s.add_patch_change_unlocked(pc);
		s.add_sysex_unlocked(sysex);
	}
	auto cc = s.control(Noktal::Parameter(TestTypeMap::Controller, 0, 74), true)->list();
	// Linear interpolation gives the writer values between the two points to send, which is what
	// makes the size check at the end meaningful.
	cc->set_interpolation(Noktal::ControlList::Linear);
	cc->fast_simple_add(Temporal::timepos_t(Temporal::Beats(0, 0)), 10);
	cc->fast_simple_add(Temporal::timepos_t(Temporal::Beats(4, 0)), 100);

	const std::string p = path("seq.mid");
	SMF out;
	ASSERT_EQ(out.create(p, 1, 960), 0);
	{
		Seq::ReadLock lm(s.lock());
		ASSERT_EQ(Noktal::write_sequence_to_smf(s, out, p), 0) << out.last_error();
	}

	SMF in;
	ASSERT_EQ(in.open(p), 0) << in.last_error();
	Seq r(tm);
	{
		// The write lock has to be gone before this thread takes the read lock on r, so it lives
		// in its own block.
		Seq::WriteLock lm(r.lock());
		EXPECT_GT(Noktal::read_smf_into_sequence(in, r), 0u);
	}
	Seq::ReadLock lm(r.lock());
	ASSERT_EQ(r.n_notes(), 2u);
	auto a = *r.notes().begin();
	auto b = *std::next(r.notes().begin());
	EXPECT_EQ(*a, *n1);
	EXPECT_EQ(a->id(), n1->id());
	EXPECT_EQ(*b, *n2);
	EXPECT_EQ(b->id(), n2->id());
	ASSERT_EQ(r.patch_changes().size(), 1u);
	EXPECT_EQ(**r.patch_changes().begin(), *pc);
	EXPECT_EQ((*r.patch_changes().begin())->id(), pc->id());
	ASSERT_EQ(r.sysexes().size(), 1u);
	EXPECT_EQ(**r.sysexes().begin(), *sysex);
	EXPECT_EQ((*r.sysexes().begin())->id(), sysex->id());
	// Without the second argument used above, so the list has to exist already from reading the
	// file.
	auto rc = r.control(Noktal::Parameter(TestTypeMap::Controller, 0, 74));
	ASSERT_TRUE(rc);
	EXPECT_EQ(rc->list()->size(), 2u); // the points, not the interpolated steps
	EXPECT_DOUBLE_EQ(rc->list()->eval(Temporal::timepos_t(Temporal::Beats(4, 0))), 100.0);
}
