/*
 * Sets up what the media tests run on: sound files written and read back, a session on the dummy
 * backend, and tracks, recordings and exports driven through it. new_session has to come before
 * any helper that uses _session. track_playing writes its data to a wav in the test's folder,
 * imports it and places it on a new track; the export helpers write the master bus to files below
 * that folder. ButlerHold and the butler's thread meet only in the file-level atomics, while
 * DirectPlaybackTest takes over the cycles once its track is wired.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ftw.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "zelt/file_utils.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/disk_io.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/io.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

namespace MediaTest {

bool
write_sound_file (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int format)
{
	// The masks split container from sample encoding: SF_FORMAT_WAV | SF_FORMAT_PCM_24 goes to
	// write_wav with 24 bits. A wav of another encoding leaves the switch and is written by
	// libsndfile below.
	if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
		switch (format & SF_FORMAT_SUBMASK) {
		case SF_FORMAT_FLOAT: return VelmorTest::write_wav (path, channels, rate, 32);
		case SF_FORMAT_PCM_24: return VelmorTest::write_wav (path, channels, rate, 24);
		case SF_FORMAT_PCM_16: return VelmorTest::write_wav (path, channels, rate, 16);
		default: break;
		}
	}
	/* the encoded formats */
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.channels = (int) channels.size ();
	info.samplerate = rate;
	info.format = format;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return false;
	}
	// The first channel sets the frame count, so the others must be at least as long: the loop
	// indexes them unchecked.
	const size_t n = channels.empty () ? 0 : channels[0].size ();
	std::vector<float> inter (n * channels.size ());
	for (size_t i = 0; i < n; ++i) {
		for (size_t c = 0; c < channels.size (); ++c) {
			// Frame by frame, channels side by side: with two channels, frame 3 lands at 6 and 7.
			inter[i * channels.size () + c] = channels[c][i];
		}
	}
	const bool ok = sf_writef_float (sf, inter.data (), (sf_count_t) n) == (sf_count_t) n;
	sf_close (sf);
	return ok;
}

std::vector<std::vector<float>>
read_sound_file (std::string const& path, int* rate)
{
	SF_INFO info;
	// libsndfile wants the format field zero when it opens a file for reading; it fills in the
	// rest itself.
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return {};
	}
	std::vector<float> inter ((size_t) (info.frames * info.channels));
	sf_readf_float (sf, inter.data (), info.frames);
	sf_close (sf);
	std::vector<std::vector<float>> out (info.channels, std::vector<float> ((size_t) info.frames));
	for (sf_count_t i = 0; i < info.frames; ++i) {
		for (int c = 0; c < info.channels; ++c) {
			out[c][i] = inter[i * info.channels + c];
		}
	}
	// A file that could not be opened has returned by now, leaving the caller's rate as it was.
	if (rate) {
		*rate = info.samplerate;
	}
	return out;
}

std::vector<std::string>
lines_of (std::string const& text)
{
	std::vector<std::string> v;
	std::stringstream s (text);
	std::string l;
	// A newline at the very end adds no empty line: "a\nb\n" gives two entries, and an empty text
	// none.
	while (std::getline (s, l)) {
		v.push_back (l);
	}
	return v;
}

std::string
read_text (std::string const& path)
{
	std::string s;
	EXPECT_TRUE (ZELT::read_file (path, s)) << path;
	return s;
}

std::vector<float>
test_signal (size_t n, int rate, unsigned seed, float amp)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
	std::vector<float> v (n);
	// Seed 8 gives 147 Hz (8 % 7 = 1) and 1537.5 Hz (8 % 5 = 3). Seeds 35 apart share both tones
	// and differ only in their noise.
	const double f1 = 110.0 + (seed % 7) * 37.0, f2 = 1234.5 + (seed % 5) * 101.0;
	for (size_t i = 0; i < n; ++i) {
		const double t = (double) i / rate;
		// The peak stays within 0.6 + 0.3 + 0.05 = 0.95 of amp, so the default 0.5 keeps below
		// 0.475.
		v[i] = amp * (float) (0.6 * sin (2 * M_PI * f1 * t) + 0.3 * sin (2 * M_PI * f2 * t)) + amp * noise (rng);
	}
	return v;
}

WriteFailures::WriteFailures ()
{
	// The handler writes through this, so the connection is kept as a member beside the strings. A
	// later failure overwrites an earlier one.
	VELMOR::DiskWriter::WriteFailed.connect_same_thread (connection, [this] (VELMOR::DiskWriter*, std::string w, std::string track) {
		why = w;
		who = track;
	});
}

namespace {

/* what the butler's hook, a plain function, goes by */
std::atomic<VELMOR::DiskReader const*> held_reader { nullptr };
std::atomic<int> held_takes { 0 };
std::atomic<bool> hold_armed { false };
std::atomic<bool> hold_holding { false };
std::atomic<bool> hold_released { false };

// Runs on the thread that takes the request, so sleeping in here is what holds the butler.
void
hold_butler (VELMOR::DiskReader& dr)
{
	VELMOR::DiskReader const* only = held_reader.load ();
	if (only && &dr != only) {
		return;
	}
	++held_takes;
	// The exchange uses up the arming: one request is held, and later ones are counted and pass.
	if (!hold_armed.exchange (false)) {
		return;
	}
	hold_holding = true;
	// The limit lets the butler go on even if a test bails out without releasing it. It is longer
	// than the 10 seconds that hold_at_seek and release wait.
	const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
	while (!hold_released.load () && std::chrono::steady_clock::now () < until) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	hold_holding = false;
}

} // namespace

ButlerHold::ButlerHold (VELMOR::DiskReader const* reader)
{
	held_reader = reader;
	held_takes = 0;
	hold_armed = false;
	hold_released = false;
	// Installed last, so that the hook's first call finds the filter, count and flags already set.
	VELMOR::DiskReader::request_taken_hook = &hold_butler;
}

ButlerHold::~ButlerHold ()
{
	VELMOR::DiskReader::request_taken_hook = nullptr;
	held_reader = nullptr;
	hold_armed = false;
	// A butler still held sees this at its next poll, about a millisecond later, and leaves the
	// loop.
	hold_released = true;
}

void
ButlerHold::hold_at_seek (VELMOR::DiskReader& dr, VELMOR::samplepos_t standing, VELMOR::samplepos_t to)
{
	// Waiting until the reader is ready lets earlier requests pass first; otherwise the arming
	// could catch one of them instead of the seek.
	ASSERT_TRUE (wait_for ([&] { return dr.ready_at (standing); }, 10000));
	// An earlier release leaves this true, which would end the new hold at once.
	hold_released = false;
	// Armed before the seek, as the butler may take the request the moment it is made.
	hold_armed = true;
	dr.seek (to);
	ASSERT_TRUE (wait_for ([&] { return hold_holding.load (); }, 10000));
}

void
ButlerHold::release ()
{
	// Zeroed while the butler is still held: the held request was counted on its way in, so
	// takes() then counts only those after it.
	held_takes = 0;
	hold_released = true;
	ASSERT_TRUE (wait_for ([&] { return !hold_holding.load (); }, 10000));
}

bool
ButlerHold::holding () const
{
	return hold_holding.load ();
}

int
ButlerHold::takes () const
{
	return held_takes.load ();
}

} // namespace MediaTest

void
MediaEngineTest::SetUp ()
{
	_dir = MediaTest::make_temp_dir ("engine");
	VelmorTest::isolate_environment (_dir);
	// A fatal failure in here ends SetUp and gtest skips the test's body, but TearDown still runs;
	// hence its check for a null engine.
	ASSERT_NO_FATAL_FAILURE (VelmorTest::start_dummy_engine (_engine, _dummy, _buffer_size, _device));
}

void
MediaEngineTest::TearDown ()
{
	// The session was built on a reference to the engine, so it goes first. The folder is removed
	// last, when nothing here uses its files any more.
	_session.reset ();
	if (_engine) {
		_engine->stop ();
	}
	VELMOR::AudioEngine::destroy ();
	_engine = nullptr;
	VELMOR::SourceFactory::terminate ();
	VELMOR::cleanup ();
	MediaTest::remove_tree (_dir);
}

void
MediaEngineTest::new_session (std::string const& name)
{
	_session_name = name;
	_session.reset (new VELMOR::Session (*_engine, _dir + "/" + name, name));
}

::testing::AssertionResult
MediaEngineTest::reopen_with_history ()
{
	if (!_session) {
		return ::testing::AssertionFailure () << "no session to reopen";
	}
	if (_session->save_state ("") != 0) {
		return ::testing::AssertionFailure () << "the session \"" << _session_name << "\" was not saved";
	}
	// Closed explicitly, because the reset in new_session constructs the new Session before it
	// destroys the old one, and two would be open on the same folder.
	_session.reset ();
	new_session (_session_name);
	if (_session->restore_history ("") != 0) {
		return ::testing::AssertionFailure () << "the history of \"" << _session_name << "\" was not read back";
	}
	return ::testing::AssertionSuccess ();
}

void
MediaEngineTest::run_cycles (uint64_t n)
{
	// Counted from the present cycle: at 40, asking for 4 waits until the count reaches 44.
	const uint64_t target = _dummy->cycle_count () + n;
	MediaTest::wait_for ([&] () { return _dummy->cycle_count () >= target; }, 10000);
}

using namespace VELMOR;
using Temporal::timepos_t;

std::shared_ptr<VELMOR::AudioTrack>
MediaEngineTest::track_playing (std::vector<std::vector<float>> const& data, std::string const& name, VELMOR::samplepos_t pos)
{
	const std::string path = _dir + "/" + name + ".wav";
	EXPECT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	// The import is expected to give one source per channel, so stereo data makes two, which one
	// region then takes together.
	EXPECT_EQ (st.sources.size (), data.size ()) << st.error;
	AudioTrackList tl = _session->new_audio_track (2, 2, 0, 1, name, PresentationInfo::max_order);
	EXPECT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> t = tl.front ();
	if (t->main_outs () && t->main_outs ()->panner_shell ()) {
		t->main_outs ()->panner_shell ()->set_bypassed (true);
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, name);
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
	// Fades would scale the samples at the region's edges, and they would no longer match the
	// data.
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	EXPECT_TRUE (t->playlist ());
	if (t->playlist ()) {
		t->playlist ()->add_region (r, timepos_t (pos));
	}
	return t;
}

bool
MediaEngineTest::start_master_export (VELMOR::samplepos_t start, VELMOR::samplepos_t end, VELMOR::ExportFormatSpecPtr fmt, std::string const& folder, std::string const& label, std::string const& span, bool realtime, bool split)
{
	using namespace VELMOR;
	ExportHandler& h = _session->get_export_handler ();
	h.reset ();
	ExportTimespanPtr ts = h.element_factory ().add_timespan ();
	ts->set_range (start, end);
	ts->set_name (span);
	ts->set_realtime (realtime);
	ExportChannelConfigPtr cc = h.element_factory ().add_channel_config ();
	std::list<ExportChannelPtr> chans;
	PortExportChannel::create_from_outputs (chans, _session->master_out ());
	for (auto const& c : chans) {
		cc->register_channel (c);
	}
	cc->set_split (split);
	ExportFilenamePtr fn = h.element_factory ().add_filename ();
	fn->set_folder (_dir + "/" + folder);
	fn->set_label (label);
	if (!h.add_export_config (ts, cc, fmt, fn)) {
		ADD_FAILURE () << "the export of \"" << label << "\" was not configured";
		return false;
	}
	// Success here means the export has started; master_export_file does the waiting for its end.
	const int rc = h.do_export ();
	EXPECT_EQ (rc, 0);
	return rc == 0;
}

void
MediaEngineTest::roll_recording_from_start (VELMOR::samplepos_t pos, uint64_t settle, int timeout_ms)
{
	_session->maybe_enable_record ();
	_session->request_locate (0, false, VELMOR::MustStop);
	// The locate is only a request, so these cycles give it time to be carried out before the roll
	// is asked for.
	run_cycles (settle);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > pos; }, timeout_ms));
}

std::string
MediaEngineTest::master_export_file (VELMOR::samplepos_t end, VELMOR::ExportFormatSpecPtr fmt, std::string const& folder, std::string const& label)
{
	using namespace VELMOR;
	EXPECT_TRUE (start_master_export (0, end, fmt, folder, label));
	ExportHandler& h = _session->get_export_handler ();
	EXPECT_TRUE (h.wait_until_finished (120000));
	std::shared_ptr<ExportStatus> st = _session->get_export_status ();
	EXPECT_FALSE (st->errors ()) << st->error_message ();
	std::list<std::string> files = h.exported_files ();
	// Any number of files other than one gives the empty string, so a caller never picks one of
	// several.
	return files.size () == 1 ? files.front () : std::string ();
}

void
DirectPlaybackTest::TearDown ()
{
	// Still null if SetUp failed before the engine was up.
	if (_dummy) {
		_dummy->set_manual_cycles (false);
	}
	MediaEngineTest::TearDown ();
}

std::shared_ptr<VELMOR::AudioTrack>
DirectPlaybackTest::direct_track (std::vector<std::vector<float>> const& data, std::string const& name, VELMOR::samplepos_t pos)
{
	std::shared_ptr<VELMOR::AudioTrack> t = track_playing (data, name, pos);
	for (uint32_t c = 0; c < 2; ++c) {
		t->output ()->audio (c)->disconnect_all ();
		t->output ()->audio (c)->connect ("system:playback_" + std::to_string (c + 1));
	}
	// With the master still connected, the track could reach the hardware a second time through it
	// and add to the direct signal.
	_session->master_out ()->output ()->disconnect (nullptr);
	/* the samples' values are what is checked: winding does not turn them down */
	VELMOR::Config->set_quieten_at_speed (false);
	// Switched last, so the import and the wiring happen while cycles still run by themselves.
	_dummy->set_manual_cycles (true);
	return t;
}

DirectPlaybackTest::Cycle
DirectPlaybackTest::cycle ()
{
	VELMOR::AudioBackend& be = *_engine->current_backend ();
	const VELMOR::pframes_t n = _engine->samples_per_cycle ();
	Cycle c;
	c.at = _session->transport_sample ();
	EXPECT_TRUE (_dummy->run_cycle ());
	for (uint32_t ch = 0; ch < 2; ++ch) {
		float const* y = static_cast<float const*> (be.get_buffer (be.get_port_by_name ("system:playback_" + std::to_string (ch + 1)), n));
		// Copied out, since the port's buffer is the backend's and later cycles write to it again.
		c.out[ch].assign (y, y + n);
	}
	c.after = _session->transport_sample ();
	return c;
}

void
DirectPlaybackTest::cycles_until (std::function<bool ()> const& pred, int most)
{
	// The condition is tested before each cycle, so none runs if it holds already. The check after
	// the loop lets the last cycle count too.
	for (int k = 0; k < most && !pred (); ++k) {
		cycle ();
	}
	EXPECT_TRUE (pred ());
}

void
DirectPlaybackTest::stand_at (VELMOR::samplepos_t pos)
{
	_session->request_locate (pos, false, VELMOR::MustStop);
	// The position alone is not enough: a rolling transport could just be passing pos.
	cycles_until ([&] { return !_session->transport_rolling () && _session->transport_sample () == pos; });
}
