#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/resource.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/monitor_processor.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/send.h"
#include "velmor/session/location.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/utils.h"
#include "velmor/session/template_utils.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/process/process_thread.h"
#include "velmor/session/session_metadata.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"
#include <thread>

using namespace VELMOR;
using VelmorTest::state_text;

namespace {

std::string
slurp (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf ();
	return ss.str ();
}

/* Collects what is said on the error channel while it lives. */
struct ErrorsSaid : public ZELT::Receiver {
	ErrorsSaid () { listen_to (ZELT::error); }
	~ErrorsSaid () override { hangup (); }
	std::vector<std::string> said;

protected:
	void receive (ZELT::Transmitter::Channel, const char* text) override { said.push_back (text); }
};

} // namespace

class SessionTest : public EngineTest
{
};

TEST_F (SessionTest, NewSessionMakesFolderStateFileAndMaster)
{
	new_session ("fresh");
	const std::string p = _dir + "/fresh";
	EXPECT_TRUE (file_exists (p + "/fresh" + statefile_suffix));
	for (const char* sub : { "interchange/fresh/audiofiles", "interchange/fresh/midifiles", "peaks", "dead", "export", "plugins", "analysis" }) {
		EXPECT_TRUE (dir_exists (p + "/" + sub)) << sub;
	}
	ASSERT_TRUE (_session->master_out ());
	EXPECT_EQ (_session->master_out ()->n_inputs ().n_audio (), 2u);
	EXPECT_FALSE (_session->dirty ());
	std::vector<std::string> states = Session::possible_states (p);
	ASSERT_EQ (states.size (), 1u);
	EXPECT_EQ (states[0], "fresh");

	float sr = 0;
	SampleFormat fmt = FormatInt16;
	std::string version;
	XMLNode hints ("EngineHints");
	EXPECT_EQ (Session::get_info_from_path (p + "/fresh" + statefile_suffix, sr, fmt, version, &hints), 0);
	EXPECT_EQ (sr, 48000.f);
	EXPECT_EQ (fmt, FormatFloat);
	EXPECT_NE (version.find ("Praxel"), std::string::npos);
	std::string backend;
	EXPECT_TRUE (hints.get_property ("backend", backend));
	EXPECT_EQ (backend, "None (Dummy)");
	EXPECT_EQ (Session::get_info_from_path (p + "/none" + statefile_suffix, sr, fmt, version, nullptr), -1);
}

/* The buffers are sized from two threads at once: the backend's notice of a
 * new period (from its own thread, late on a loaded machine), here each larger
 * than the last, and the tracks being added meanwhile, each of more channels
 * than the last. Sized together, with cycles running, they are as large as the
 * larger asked for, with room for every channel, and the cycles run on. */
TEST_F (SessionTest, BuffersSizedFromTwoThreadsAtOnceStayWhole)
{
	new_session ("grow");
	const samplecnt_t before = _engine->processed_samples ();
	const pframes_t period = _engine->samples_per_cycle ();
	const pframes_t step = 64;
	std::atomic<bool> adding { true };
	std::atomic<int> sized { 0 };
	std::thread backend_side ([&] () {
		for (int i = 0; adding || i < 100; ++i) {
			_session->set_block_size (8192 + (pframes_t) i * step);
			sized = i + 1;
		}
	});
	uint32_t widest = 0;
	for (uint32_t w = 4; w <= 32; w += 4) {
		AudioTrackList tl = _session->new_audio_track (w, 2, nullptr, 1, "T", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		widest = w;
	}
	adding = false;
	backend_side.join ();
	const size_t largest = 8192 + (size_t) (sized - 1) * step;
	EXPECT_GE (_session->get_scratch_buffers ().audio_capacity (), largest);
	EXPECT_GE (_session->get_route_buffers ().audio_capacity (), largest);
	EXPECT_GE (_session->max_channels ().n_audio (), widest);
	_session->set_block_size (period);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > before + 48000; }, 20000));
}

/* The period is set again at every start of the engine and every notice of it:
 * the same period leaves the buffers as they were, however often it comes,
 * and a larger one makes them larger only. */
TEST_F (SessionTest, APeriodSetAgainLeavesTheBuffersAsTheyAre)
{
	new_session ("again");
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 1, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	const pframes_t period = _engine->samples_per_cycle ();
	_session->set_block_size (period);
	const ChanCount channels = _session->max_channels ();
	const size_t capacity = _session->get_scratch_buffers ().audio_capacity ();
	for (int i = 0; i < 50; ++i) {
		_session->set_block_size (period);
	}
	EXPECT_EQ (_session->max_channels (), channels);
	EXPECT_EQ (_session->get_scratch_buffers ().audio_capacity (), capacity);
	_session->set_block_size (16384);
	EXPECT_EQ (_session->max_channels (), channels);
	EXPECT_GE (_session->get_route_buffers ().audio_capacity (), 16384u);
	EXPECT_EQ (_session->get_block_size (), 16384u);
	_session->set_block_size (period);
	EXPECT_EQ (_session->max_channels (), channels);
	EXPECT_EQ (_session->get_block_size (), period);
}

/* The main outs (the master's, or the monitor section's once there is one)
 * go to the first playback ports only while "auto-connect-standard-busses"
 * is on; otherwise they are left for the user to wire. */
TEST_F (SessionTest, MainOutsGoToTheHardwareOnlyWhenAsked)
{
	auto heads_to = [] (std::shared_ptr<Route> const& r, uint32_t i) {
		std::vector<std::string> c;
		r->output ()->audio (i)->get_connections (c);
		const std::string want = "system:playback_" + std::to_string (i + 1);
		return std::find (c.begin (), c.end (), want) != c.end ();
	};
	for (bool on : { true, false }) {
		SCOPED_TRACE (on ? "auto-connected" : "left alone");
		Config->set_auto_connect_standard_busses (on);
		new_session (on ? "wired" : "unwired");
		std::shared_ptr<Route> master = _session->master_out ();
		ASSERT_TRUE (master);
		ASSERT_EQ (master->n_outputs ().n_audio (), 2u);
		for (uint32_t i = 0; i < 2; ++i) {
			EXPECT_EQ (heads_to (master, i), on) << "master out " << i;
		}
		_session->add_monitor_section ();
		std::shared_ptr<Route> mon = _session->monitor_out ();
		ASSERT_TRUE (mon);
		for (uint32_t i = 0; i < 2; ++i) {
			/* the master feeds the monitor section either way */
			EXPECT_TRUE (master->output ()->audio (i)->connected_to (std::shared_ptr<Port> (mon->input ()->audio (i)))) << i;
			EXPECT_FALSE (heads_to (master, i)) << "master out " << i;
			EXPECT_EQ (heads_to (mon, i), on) << "monitor out " << i;
		}
		_session.reset ();
	}
	Config->set_auto_connect_standard_busses (true);
}

/* A capture wired straight to a playback on the sound card (a hardware
 * monitor path) is kept with the session and made again when it is opened,
 * while "restore-hardware-connections" is on, and only then. */
TEST_F (SessionTest, HardwareToHardwareConnectionsComeBackWithTheSession)
{
	auto wired = [&] () {
		std::vector<std::string> c;
		_engine->get_connections ("system:capture_1", c);
		return std::find (c.begin (), c.end (), "system:playback_3") != c.end ();
	};
	for (bool restore : { true, false }) {
		SCOPED_TRACE (restore ? "restored" : "left alone");
		const std::string name = restore ? "hw-restored" : "hw-left";
		new_session (name);
		ASSERT_EQ (_engine->connect ("system:capture_1", "system:playback_3"), 0);
		ASSERT_TRUE (wired ());
		ASSERT_EQ (_session->save_state (), 0);
		_session.reset ();
		/* (the sound card keeps its own wiring between sessions: undone here) */
		ASSERT_EQ (_engine->disconnect ("system:capture_1", "system:playback_3"), 0);
		ASSERT_FALSE (wired ());
		Config->set_restore_hardware_connections (restore);
		new_session (name);
		EXPECT_EQ (wired (), restore);
		_session.reset ();
		_engine->disconnect ("system:capture_1", "system:playback_3");
	}
	Config->set_restore_hardware_connections (true);
}

TEST_F (SessionTest, FullSessionSavesAndReloadsEqual)
{
	new_session ("full");
	AudioTrackList tracks = _session->new_audio_track (1, 2, nullptr, 3, "Voc", PresentationInfo::max_order);
	ASSERT_EQ (tracks.size (), 3u);
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 2, "Verb", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 2u);
	RouteList fb = _session->new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fb.size (), 1u);

	std::shared_ptr<AudioTrack> t0 = tracks.front ();
	std::shared_ptr<AudioTrack> t1 = *std::next (tracks.begin ());
	std::shared_ptr<Route> verb = busses.front ();

	/* mixer settings */
	t0->gain_control ()->set_value (dB_to_coefficient (-4.5f), ZELT::Controllable::NoGroup);
	t0->pan_azimuth_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
	t1->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	t1->solo_isolate_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	t0->phase_control ()->set_phase_invert (0, true);
	t0->set_meter_point (MeterPreFader);
	t0->set_comment ("lead vocal", this);
	t0->presentation_info ().set_color (0x336699ff);

	/* sends */
	ASSERT_EQ (t0->add_aux_send (verb, std::shared_ptr<Processor> ()), 0);
	ASSERT_TRUE (t0->internal_send_for (verb));
	t0->internal_send_for (verb)->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	ASSERT_EQ (t1->add_foldback_send (fb.front (), false), 0);

	/* a group and VCAs */
	RouteGroup* g = _session->new_route_group ("Vox");
	g->add (t0);
	g->add (t1);
	g->set_relative (false, this);
	g->set_mute (false);
	VCAList vcas = _session->vca_manager ().create_vca (2);
	ASSERT_EQ (vcas.size (), 2u);
	t0->assign (vcas.front ());
	verb->assign (vcas.back ());
	vcas.front ()->gain_control ()->set_value (dB_to_coefficient (-3.f), ZELT::Controllable::NoGroup);

	/* markers */
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (96000), "loop", Location::IsAutoLoop));
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (1000), Temporal::timepos_t (1000), "mark1", Location::IsMark));
	_session->config.set_auto_return (true);

	/* a monitor section with settings */
	_session->add_monitor_section ();
	ASSERT_TRUE (_session->monitor_out () && _session->monitor_out ()->monitor_processor ());
	_session->monitor_out ()->monitor_processor ()->set_dim (1, true);
	_session->monitor_out ()->monitor_processor ()->set_mono (true);

	ASSERT_EQ (_session->save_state (), 0);
	EXPECT_FALSE (_session->dirty ());
	const std::string before = state_text (*_session);
	const std::string path = _session->path ();

	_session.reset ();
	_session.reset (new Session (*_engine, path, "full"));
	const std::string after = state_text (*_session);
	if (before != after) {
		std::ofstream ("/tmp/velmor-before.xml") << before;
		std::ofstream ("/tmp/velmor-after.xml") << after;
	}
	EXPECT_TRUE (before == after) << "the reloaded state differs (see /tmp/velmor-before.xml and /tmp/velmor-after.xml)";

	/* and the reloaded objects work as the saved ones did */
	std::shared_ptr<Route> r0 = _session->route_by_name ("Voc 1");
	std::shared_ptr<Route> r1 = _session->route_by_name ("Voc 2");
	std::shared_ptr<Route> rv = _session->route_by_name ("Verb 1");
	ASSERT_TRUE (r0 && r1 && rv);
	EXPECT_TRUE (r0->is_track ());
	EXPECT_NEAR (r0->gain_control ()->get_value (), dB_to_coefficient (-4.5f), 1e-5);
	EXPECT_NEAR (r0->pan_azimuth_control ()->get_value (), 0.25, 1e-6);
	EXPECT_TRUE (r1->mute_control ()->muted_by_self ());
	EXPECT_TRUE (r1->solo_isolate_control ()->solo_isolated ());
	EXPECT_TRUE (r0->phase_control ()->inverted (0));
	EXPECT_EQ (r0->meter_point (), MeterPreFader);
	EXPECT_EQ (r0->comment (), "lead vocal");
	EXPECT_EQ (r0->presentation_info ().color (), 0x336699ffu);
	ASSERT_TRUE (r0->internal_send_for (rv));
	EXPECT_NEAR (r0->internal_send_for (rv)->gain_control ()->get_value (), 0.5, 1e-6);
	EXPECT_TRUE (r0->feeds (rv));
	ASSERT_TRUE (r0->route_group ());
	EXPECT_EQ (r0->route_group (), r1->route_group ());
	EXPECT_FALSE (r0->route_group ()->is_mute ());
	ASSERT_EQ (_session->vca_manager ().vcas ().size (), 2u);
	std::shared_ptr<VCA> v1 = _session->vca_manager ().vca_by_number (vcas.front ()->number ());
	ASSERT_TRUE (v1);
	EXPECT_TRUE (r0->gain_control ()->slaved_to (v1->gain_control ()));
	EXPECT_NEAR (r0->gain_control ()->effective_gain (), dB_to_coefficient (-4.5f) * dB_to_coefficient (-3.f), 1e-5);
	ASSERT_TRUE (_session->locations ()->auto_loop_location ());
	EXPECT_EQ (_session->locations ()->auto_loop_location ()->start_sample (), 48000);
	EXPECT_TRUE (_session->config.get_auto_return ());
	EXPECT_EQ (_session->get_routes ()->size (), 9u); /* master + monitor + 3 + 1 + 2 + 1 */
	ASSERT_TRUE (_session->monitor_out ());
	std::shared_ptr<MonitorProcessor> mp = _session->monitor_out ()->monitor_processor ();
	ASSERT_TRUE (mp);
	EXPECT_TRUE (mp->dimmed (1));
	EXPECT_FALSE (mp->dimmed (0));
	EXPECT_TRUE (mp->mono ());
}

TEST_F (SessionTest, DamagedStateFileIsRefusedAndLeftAlone)
{
	new_session ("broken");
	_session->new_audio_track (1, 2, nullptr, 2, "T", PresentationInfo::max_order);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string sf = path + "/broken" + statefile_suffix;
	_session.reset ();

	const std::string good = slurp (sf);
	struct Case {
		const char* what;
		std::string text;
	} cases[] = {
		{ "truncated", good.substr (0, good.size () / 2) },
		{ "garbage", std::string ("\x01\x02 not xml at all <<<") },
		{ "empty", std::string () },
		{ "wrong root", std::string ("<?xml version=\"1.0\"?><Other/>") },
	};
	for (auto const& c : cases) {
		{
			std::ofstream out (sf, std::ios::binary | std::ios::trunc);
			out << c.text;
		}
		std::vector<std::string> files_before = Session::possible_states (path);
		/* what is wrong is told once, by the one who asked: nothing goes to the error
		 * channel, which a failed load shows again below its own words */
		ErrorsSaid errors;
		/* there, and not readable: not "missing" */
		float sr = 0;
		SampleFormat fmt;
		std::string version, why;
		EXPECT_EQ (Session::get_info_from_path (sf, sr, fmt, version, nullptr, &why), -2) << c.what;
		EXPECT_NE (why.find (sf), std::string::npos) << c.what << ": " << why;
		bool threw = false;
		try {
			Session s (*_engine, path, "broken");
		} catch (SessionException const& e) {
			threw = true;
			EXPECT_NE (std::string (e.what ()).find ("broken" + std::string (statefile_suffix)), std::string::npos) << c.what << ": " << e.what ();
			EXPECT_EQ (std::string (e.what ()), why) << c.what;
		}
		EXPECT_TRUE (threw) << c.what;
		EXPECT_TRUE (errors.said.empty ()) << c.what << ": " << errors.said.front ();
		if (c.text.size () > 1000) {
			/* where the document breaks off */
			EXPECT_NE (why.find ("well-formed XML document: line "), std::string::npos) << why;
		}
		/* the file is as it was, and no state was made in its place */
		EXPECT_EQ (slurp (sf), c.text) << c.what;
		EXPECT_EQ (Session::possible_states (path), files_before) << c.what;
		EXPECT_FALSE (file_exists (sf + temp_suffix)) << c.what;
	}
	/* a folder that holds a damaged state is not removed */
	EXPECT_TRUE (dir_exists (path));
}

/* A state file that does not read, its backup put in its place: the damaged file is
 * kept aside (never deleted), the backup stays, and the session opens from it. */
TEST_F (SessionTest, ADamagedStateIsReplacedByItsBackupAndKeptAside)
{
	new_session ("cut");
	ASSERT_EQ (_session->save_state (), 0);
	_session->new_audio_track (1, 2, nullptr, 1, "Bass", PresentationInfo::max_order);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string sf = path + "/cut" + statefile_suffix;
	const std::string bak = Session::state_backup_path (sf);
	EXPECT_EQ (bak, sf + ".bak");
	_session.reset ();
	const std::string good = slurp (sf);
	const std::string backup = slurp (bak);
	ASSERT_FALSE (backup.empty ());
	ASSERT_NE (good, backup);
	const std::string cut = good.substr (0, good.size () / 3);

	struct Case {
		const char* what;
		std::string backup;     /* "" when there is none */
		bool taken_aside;       /* a ".damaged" file from before is there */
		bool used;
		const char* why;        /* part of the reason when not */
	} const cases[] = {
		{ "an intact backup", backup, false, true, "" },
		{ "an intact backup, a damaged file kept from before", backup, true, true, "" },
		{ "no backup", "", false, false, "there is no backup" },
		{ "a backup cut short too", backup.substr (0, backup.size () / 2), false, false, "is damaged or incomplete" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		for (const char* f : { ".damaged", ".damaged-2" }) {
			::unlink ((sf + f).c_str ());
		}
		::unlink (bak.c_str ());
		ASSERT_TRUE (write_file_atomically (sf, cut));
		if (!c.backup.empty ()) {
			ASSERT_TRUE (write_file_atomically (bak, c.backup));
		}
		if (c.taken_aside) {
			ASSERT_TRUE (write_file_atomically (sf + ".damaged", "an earlier one"));
		}
		std::string kept, why;
		ASSERT_EQ (Session::use_state_backup (sf, kept, why), c.used) << why;
		if (!c.used) {
			EXPECT_NE (why.find (c.why), std::string::npos) << why;
			EXPECT_TRUE (kept.empty ());
			/* nothing moved */
			EXPECT_EQ (slurp (sf), cut);
			continue;
		}
		EXPECT_EQ (kept, sf + (c.taken_aside ? ".damaged-2" : ".damaged"));
		EXPECT_EQ (slurp (kept), cut);
		EXPECT_EQ (slurp (sf), backup);
		EXPECT_EQ (slurp (bak), backup);
		if (c.taken_aside) {
			EXPECT_EQ (slurp (sf + ".damaged"), "an earlier one");
		}
		/* the session opens from it: as it was before the last save */
		_session.reset (new Session (*_engine, path, "cut"));
		EXPECT_FALSE (_session->route_by_name ("Bass"));
		_session.reset ();
	}
}

TEST_F (SessionTest, FailedSaveKeepsThePreviousStateFile)
{
	new_session ("keep");
	ASSERT_EQ (_session->save_state (), 0);
	const std::string sf = _session->path () + "/keep" + statefile_suffix;
	const std::string before = slurp (sf);

	/* the temporary file cannot be made: a folder is in its way */
	ASSERT_EQ (mkdir ((sf + temp_suffix).c_str (), 0755), 0);
	_session->new_audio_track (1, 2, nullptr, 1, "New", PresentationInfo::max_order);
	EXPECT_TRUE (_session->dirty ());
	EXPECT_NE (_session->save_state (), 0);
	EXPECT_EQ (slurp (sf), before);
	EXPECT_TRUE (_session->dirty ());
	/* the reason is the file system's, with the file it refused */
	EXPECT_NE (_session->last_save_error ().find (strerror (EISDIR)), std::string::npos) << _session->last_save_error ();
	EXPECT_NE (_session->last_save_error ().find (sf + temp_suffix), std::string::npos) << _session->last_save_error ();

	/* the periodic backup says so too, with the same reason */
	std::vector<std::string> autosave_failures;
	ZELT::ScopedConnection c;
	_session->AutosaveFailed.connect_same_thread (c, [&] (std::string why) { autosave_failures.push_back (why); });
	ASSERT_EQ (mkdir ((_session->path () + "/keep" + pending_suffix + temp_suffix).c_str (), 0755), 0);
	EXPECT_FALSE (_session->maybe_write_autosave ());
	ASSERT_EQ (autosave_failures.size (), 1u);
	EXPECT_NE (autosave_failures[0].find (strerror (EISDIR)), std::string::npos) << autosave_failures[0];
	rmdir ((_session->path () + "/keep" + pending_suffix + temp_suffix).c_str ());

	/* once the way is clear the save goes through, and there is no reason left */
	rmdir ((sf + temp_suffix).c_str ());
	EXPECT_EQ (_session->save_state (), 0);
	EXPECT_NE (slurp (sf), before);
	EXPECT_FALSE (_session->dirty ());
	EXPECT_EQ (slurp (sf + backup_suffix), before);
	EXPECT_EQ (_session->last_save_error (), "");
	EXPECT_EQ (autosave_failures.size (), 1u);
}

/* A disk that fills up while the state is written: the save fails with the
 * system's reason, the state file is the one saved before, no part of the
 * new one is left beside it, and the session stays modified; the periodic
 * backup says the same. (The file size limit stands in for a full disk:
 * a write past it fails as one on a full disk does.) */
TEST_F (SessionTest, AStateTheDiskCannotHoldIsNotWrittenAndSaysWhy)
{
	new_session ("full");
	ASSERT_EQ (_session->save_state (), 0);
	const std::string sf = _session->path () + "/full" + statefile_suffix;
	const std::string before = slurp (sf);
	ASSERT_FALSE (before.empty ());
	_session->new_audio_track (1, 2, nullptr, 4, "More", PresentationInfo::max_order);
	ASSERT_TRUE (_session->dirty ());

	std::vector<std::string> autosave_failures;
	ZELT::ScopedConnection c;
	_session->AutosaveFailed.connect_same_thread (c, [&] (std::string why) { autosave_failures.push_back (why); });
	struct rlimit old;
	ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
	void (*old_handler) (int) = signal (SIGXFSZ, SIG_IGN);
	struct rlimit lim = old;
	lim.rlim_cur = before.size () / 2; /* less than the state saved before, let alone the new one */
	ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &lim), 0);
	const int saved = _session->save_state ();
	const bool backed_up = _session->maybe_write_autosave ();
	setrlimit (RLIMIT_FSIZE, &old);
	signal (SIGXFSZ, old_handler);

	EXPECT_NE (saved, 0);
	EXPECT_NE (_session->last_save_error ().find (strerror (EFBIG)), std::string::npos) << _session->last_save_error ();
	EXPECT_EQ (slurp (sf), before) << "the failed save changed the state file";
	EXPECT_TRUE (_session->dirty ());
	EXPECT_FALSE (backed_up);
	ASSERT_EQ (autosave_failures.size (), 1u);
	EXPECT_NE (autosave_failures[0].find (strerror (EFBIG)), std::string::npos) << autosave_failures[0];
	/* nothing half-written is left in the session folder */
	std::vector<std::string> left;
	if (DIR* d = opendir (_session->path ().c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n.find (temp_suffix) != std::string::npos || n.find (pending_suffix) != std::string::npos) {
				left.push_back (n);
			}
		}
		closedir (d);
	}
	EXPECT_TRUE (left.empty ()) << left.front ();

	/* with room again the same save goes through */
	EXPECT_EQ (_session->save_state (), 0) << _session->last_save_error ();
	EXPECT_FALSE (_session->dirty ());
	EXPECT_NE (slurp (sf).find ("More"), std::string::npos);
}

namespace {

/* What of a save is left in a folder: temporary files and half-made backups */
std::vector<std::string>
leftovers_in (std::string const& folder)
{
	std::vector<std::string> left;
	if (DIR* d = opendir (folder.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n.find (temp_suffix) != std::string::npos) {
				left.push_back (n);
			}
		}
		closedir (d);
	}
	return left;
}

} // namespace

/* A save that the disk cannot hold, with a change since the last save and
 * without one: it fails and says why, and the state file and its backup
 * are the two saved before, whole (the backup is never the copy that the
 * full disk cut short). With room again the save goes through: the backup
 * is the state it replaced and the session opens with the change. */
TEST_F (SessionTest, ASaveTheDiskCannotHoldLeavesTheStateAndItsBackupAsTheyWere)
{
	struct Case {
		const char* what;
		bool change;
	} const cases[] = {
		{ "a marker added", true },
		{ "nothing changed since the last save", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string name = c.change ? "changed" : "unchanged";
		new_session (name);
		ASSERT_EQ (_session->save_state (), 0);
		_session->new_audio_track (1, 2, nullptr, 2, "Kept", PresentationInfo::max_order);
		ASSERT_EQ (_session->save_state (), 0);
		const std::string sf = _session->path () + "/" + name + statefile_suffix;
		const std::string state = slurp (sf);
		const std::string backup = slurp (sf + backup_suffix);
		ASSERT_NE (state.find ("Kept"), std::string::npos);
		ASSERT_FALSE (backup.empty ());
		ASSERT_NE (backup, state);
		if (c.change) {
			_session->locations ()->add (new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "the mark", Location::IsMark));
			ASSERT_TRUE (_session->dirty ());
		}
		ASSERT_FALSE (_session->dirty () && !c.change);

		int saved;
		{
			/* room for less than the state, let alone the one before and a backup */
			VelmorTest::FileSizeLimit room (state.size () / 4);
			ASSERT_TRUE (room.in_force ());
			saved = _session->save_state ();
		}
		EXPECT_NE (saved, 0) << "a save the disk could not hold was said to succeed";
		EXPECT_NE (_session->last_save_error ().find (strerror (EFBIG)), std::string::npos) << _session->last_save_error ();
		EXPECT_TRUE (slurp (sf) == state) << "the failed save changed the state file";
		EXPECT_TRUE (slurp (sf + backup_suffix) == backup) << "the failed save changed the backup (" << slurp (sf + backup_suffix).size () << " bytes, " << backup.size () << " before)";
		EXPECT_EQ (_session->dirty (), c.change);
		EXPECT_EQ (leftovers_in (_session->path ()), std::vector<std::string> ());

		/* room again */
		ASSERT_EQ (_session->save_state (), 0) << _session->last_save_error ();
		EXPECT_TRUE (slurp (sf + backup_suffix) == state) << "the backup is not the state the save replaced";
		EXPECT_EQ (leftovers_in (_session->path ()), std::vector<std::string> ());
		const std::string path = _session->path ();
		_session.reset ();
		_session.reset (new Session (*_engine, path, name));
		EXPECT_TRUE (_session->route_by_name ("Kept 1"));
		bool marked = false;
		for (Location* l : _session->locations ()->list ()) {
			marked = marked || l->name () == "the mark";
		}
		EXPECT_EQ (marked, c.change);
		_session.reset ();
	}
}

/* A copy the disk cannot hold fails with the system's reason, and the file
 * it was to replace stays as it was, with no part of the copy beside it. */
TEST_F (SessionTest, ACopyTheDiskCannotHoldFailsAndLeavesItsDestination)
{
	const std::string from = _dir + "/copy-from";
	const std::string to = _dir + "/copy-to";
	{
		std::ofstream a (from, std::ios::binary);
		a << std::string (200000, 'n');
		std::ofstream b (to, std::ios::binary);
		b << "what was there";
	}
	bool copied;
	int why;
	{
		VelmorTest::FileSizeLimit room (40960);
		ASSERT_TRUE (room.in_force ());
		copied = copy_file (from, to);
		why = errno;
	}
	EXPECT_FALSE (copied) << "a copy cut short was said to be made";
	EXPECT_EQ (why, EFBIG) << strerror (why);
	EXPECT_TRUE (slurp (to) == "what was there") << "the copy cut short took its destination's place (" << slurp (to).size () << " bytes)";
	EXPECT_FALSE (file_exists (to + temp_suffix));
	ASSERT_TRUE (copy_file (from, to));
	EXPECT_TRUE (slurp (to) == slurp (from));
}

TEST_F (SessionTest, SnapshotsRenameAndSaveAs)
{
	new_session ("snap");
	ASSERT_EQ (_session->save_state ("other", false, false), 0);
	EXPECT_EQ (_session->snap_name (), "snap");
	ASSERT_EQ (_session->save_state ("switched", false, true), 0);
	EXPECT_EQ (_session->snap_name (), "switched");
	std::vector<std::string> st = Session::possible_states (_session->path ());
	EXPECT_EQ (st, (std::vector<std::string>{ "other", "snap", "switched" }));
	/* a snapshot removed stays as its backup, whole */
	ASSERT_EQ (_session->save_state ("gone", false, false), 0);
	const std::string gone = _session->path () + "/gone" + statefile_suffix;
	const std::string gone_text = slurp (gone);
	std::string why;
	ASSERT_TRUE (_session->remove_state ("gone", &why)) << why;
	EXPECT_FALSE (file_exists (gone));
	EXPECT_TRUE (slurp (gone + backup_suffix) == gone_text);
	EXPECT_EQ (Session::possible_states (_session->path ()), st);
	/* snapshot names that would be paths are refused */
	EXPECT_NE (_session->save_state ("../escape"), 0);
	EXPECT_EQ (Session::session_name_is_legal ("a/b"), '/');
	EXPECT_EQ (Session::session_name_is_legal ("ok name"), 0);

	/* rename: the folder and the session's own state file follow the name */
	std::string old_path = _session->path ();
	ASSERT_EQ (_session->rename ("renamed"), 0);
	EXPECT_EQ (_session->name (), "renamed");
	EXPECT_TRUE (dir_exists (_dir + "/renamed"));
	EXPECT_FALSE (dir_exists (old_path));
	EXPECT_TRUE (file_exists (_dir + "/renamed/renamed" + statefile_suffix));
	/* a taken name is reported as such */
	make_dirs (_dir + "/taken");
	EXPECT_EQ (_session->rename ("taken"), -1);

	Session::SaveAs sa;
	sa.new_parent_folder = _dir;
	sa.new_name = "copy";
	sa.switch_to = false;
	int progress_calls = 0;
	sa.Progress.connect ([&] (float, int64_t, int64_t) { ++progress_calls; return true; });
	ASSERT_EQ (_session->save_as (sa), 0) << sa.failure_message;
	EXPECT_TRUE (file_exists (_dir + "/copy/copy" + statefile_suffix));
	EXPECT_EQ (_session->name (), "renamed");
	/* the copy opens */
	_session.reset ();
	_session.reset (new Session (*_engine, _dir + "/copy", "copy"));
	EXPECT_EQ (_session->name (), "copy");
}

/* A copy holds what its choice says: with its media, the media and what was made of
 * them (exports, analyses); without them, or empty, neither (the exports of a session
 * were copied into every copy, and the copy failed on a small disk). Plug-in states and
 * the state go with every copy. */
TEST_F (SessionTest, ASessionCopyHoldsWhatItsChoiceSays)
{
	new_session ("orig");
	const std::string from = _session->path ();
	ASSERT_EQ (_session->save_state (), 0);
	const char* const made[] = { "interchange/orig/audiofiles/take.wav", "export/mix.wav", "analysis/take.ana", "externals/loop.wav", "plugins/reverb.state" };
	for (const char* f : made) {
		const std::string p = from + "/" + f;
		make_dirs (path_dirname (p));
		ASSERT_TRUE (write_file_atomically (p, std::string (4096, 'x'))) << p;
	}
	struct Case {
		const char* what;
		bool include_media, copy_media;
		std::vector<std::string> there, not_there;
	} const cases[] = {
		{ "with its media", true, true,
		  { "interchange/with/audiofiles/take.wav", "export/mix.wav", "analysis/take.ana", "externals/loop.wav", "plugins/reverb.state" }, {} },
		{ "without its media", true, false, { "plugins/reverb.state" },
		  { "interchange/without/audiofiles/take.wav", "export/mix.wav", "analysis/take.ana", "externals/loop.wav" } },
		{ "empty", false, false, { "plugins/reverb.state" },
		  { "interchange/empty/audiofiles/take.wav", "export/mix.wav", "analysis/take.ana", "externals/loop.wav" } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		Session::SaveAs sa;
		sa.new_parent_folder = _dir;
		sa.new_name = std::string (c.what).substr (0, std::string (c.what).find (' '));
		sa.include_media = c.include_media;
		sa.copy_media = c.copy_media;
		ASSERT_EQ (_session->save_as (sa), 0) << sa.failure_message;
		const std::string to = _dir + "/" + sa.new_name;
		EXPECT_TRUE (file_exists (to + "/" + sa.new_name + statefile_suffix));
		for (auto const& f : c.there) {
			EXPECT_TRUE (file_exists (to + "/" + f)) << f;
		}
		for (auto const& f : c.not_there) {
			EXPECT_FALSE (file_exists (to + "/" + f)) << f;
		}
		/* (a copy's folders are all there, empty where nothing went) */
		EXPECT_TRUE (dir_exists (to + "/export"));
	}
}

/* New routes from a route's state: a template file written by save_as_template, and
 * duplicates of a track with each playlist disposition. */
TEST_F (SessionTest, RoutesFromTemplatesAndDuplicates)
{
	new_session ("tmpl");
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "Verb", PresentationInfo::AudioBus, PresentationInfo::max_order);
	AudioTrackList tracks = _session->new_audio_track (1, 2, nullptr, 1, "Audio", PresentationInfo::max_order);
	ASSERT_EQ (tracks.size (), 1u);
	std::shared_ptr<AudioTrack> src = tracks.front ();
	RouteGroup* g = _session->new_route_group ("Drums");
	g->add (src);
	src->gain_control ()->set_value (dB_to_coefficient (-6.f), ZELT::Controllable::NoGroup);
	src->pan_azimuth_control ()->set_value (0.2, ZELT::Controllable::NoGroup);
	ASSERT_EQ (src->add_aux_send (busses.front (), std::shared_ptr<Processor> ()), 0);
	ASSERT_TRUE (src->playlist ());

	auto check_copy = [&] (std::shared_ptr<Route> r) {
		ASSERT_TRUE (r);
		EXPECT_NE (r->id (), src->id ());
		EXPECT_NEAR (r->gain_control ()->get_value (), dB_to_coefficient (-6.f), 1e-5);
		EXPECT_NEAR (r->pan_azimuth_control ()->get_value (), 0.2, 1e-6);
		EXPECT_NE (r->gain_control ()->id (), src->gain_control ()->id ());
		EXPECT_TRUE (r->internal_send_for (busses.front ()));
		EXPECT_EQ (r->input ()->n_ports ().n_audio (), 1u);
		EXPECT_EQ (r->output ()->n_ports ().n_audio (), 2u);
		/* the ports carry the new name */
		EXPECT_EQ (r->output ()->audio (0)->name ().compare (0, r->name ().size () + 1, r->name () + "/"), 0) << r->output ()->audio (0)->name ();
	};

	/* a template file, twice, under a name of the user's */
	const std::string path = _dir + "/lead.template";
	ASSERT_EQ (src->save_as_template (path, "Lead", "a lead track"), 0);
	RouteList made = _session->new_route_from_template (2, PresentationInfo::max_order, path, "Lead", NewPlaylist);
	ASSERT_EQ (made.size (), 2u);
	EXPECT_EQ (made.front ()->name (), "Lead 1");
	EXPECT_EQ (made.back ()->name (), "Lead 2");
	for (auto const& r : made) {
		check_copy (r);
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		ASSERT_TRUE (t && t->playlist ());
		EXPECT_NE (t->playlist (), src->playlist ());
	}
	EXPECT_EQ (made.front ()->route_group (), g);
	EXPECT_TRUE (_session->route_by_name ("Lead 2"));

	/* duplicates of the track, named after it */
	XMLNode& node = src->state (false);
	RouteList shared = _session->new_route_from_template (1, PresentationInfo::max_order, node, "", SharePlaylist);
	RouteList copied = _session->new_route_from_template (1, PresentationInfo::max_order, node, "", CopyPlaylist);
	delete &node;
	ASSERT_EQ (shared.size (), 1u);
	ASSERT_EQ (copied.size (), 1u);
	ASSERT_EQ (src->name (), "Audio 1");
	EXPECT_EQ (shared.front ()->name (), "Audio 2");
	EXPECT_EQ (copied.front ()->name (), "Audio 3");
	check_copy (shared.front ());
	check_copy (copied.front ());
	EXPECT_EQ (std::dynamic_pointer_cast<Track> (shared.front ())->playlist (), src->playlist ());
	std::shared_ptr<Playlist> cp = std::dynamic_pointer_cast<Track> (copied.front ())->playlist ();
	ASSERT_TRUE (cp);
	EXPECT_NE (cp, src->playlist ());

	/* everything saves and loads back */
	ASSERT_EQ (_session->save_state (), 0);
	const std::string before = state_text (*_session);
	_session.reset ();
	new_session ("tmpl");
	EXPECT_EQ (state_text (*_session), before);

	/* what is not a route template makes nothing */
	std::ofstream (_dir + "/bad.template") << "<Session version=\"7000\"/>\n";
	EXPECT_TRUE (_session->new_route_from_template (1, PresentationInfo::max_order, _dir + "/bad.template", "", NewPlaylist).empty ());
	EXPECT_TRUE (_session->new_route_from_template (1, PresentationInfo::max_order, _dir + "/missing.template", "", NewPlaylist).empty ());
	XMLNode& master = _session->master_out ()->state (false);
	EXPECT_TRUE (_session->new_route_from_template (1, PresentationInfo::max_order, master, "", NewPlaylist).empty ());
	delete &master;
}

/* The session's timecode offset moves the timecode of every position by the offset, and
 * converting back gives the position again. */
TEST_F (SessionTest, TimecodeOffsetShiftsTimecode)
{
	new_session ("tc");
	_session->config.set_timecode_format (Timecode::timecode_25);
	Timecode::Time plain, shifted;
	const samplepos_t pos = 10 * 48000;
	_session->sample_to_timecode (pos, plain, true, false);
	EXPECT_EQ (plain.seconds, 10u);
	for (bool negative : { false, true }) {
		_session->config.set_timecode_offset (48000);
		_session->config.set_timecode_offset_negative (negative);
		_session->sample_to_timecode (pos, shifted, true, false);
		EXPECT_EQ (shifted.seconds, negative ? 11u : 9u) << "negative " << negative;
		samplepos_t back = 0;
		_session->timecode_to_sample (shifted, back, true, false);
		EXPECT_EQ (back, pos);
		/* without the offset the plain timecode */
		_session->sample_to_timecode (pos, shifted, false, false);
		EXPECT_EQ (shifted.seconds, 10u);
	}
}

/* A thread that asked for buffers of its own gets them from the session's buffer calls,
 * sized like the session's; other threads keep getting the session's. The editor's
 * selections are kept in order. */
TEST_F (SessionTest, ThreadBuffersAndTimelineSelections)
{
	new_session ("threadbufs");
	BufferSet* shared = &_session->get_route_buffers (ChanCount (DataType::AUDIO, 2), false);
	BufferSet* own = nullptr;
	std::thread worker ([&] () {
		ProcessThread pt;
		pt.get_buffers ();
		own = &_session->get_route_buffers (ChanCount (DataType::AUDIO, 2), true);
		EXPECT_EQ (own->count ().n_audio (), 2u);
		EXPECT_GE (own->available (), _session->get_route_buffers (ChanCount (), false).available ());
		EXPECT_NE (&_session->get_scratch_buffers (ChanCount (DataType::AUDIO, 1)), &_session->get_route_buffers (ChanCount (DataType::AUDIO, 1), false));
		pt.drop_buffers ();
		EXPECT_EQ (&_session->get_route_buffers (ChanCount (DataType::AUDIO, 2), false), shared);
	});
	worker.join ();
	EXPECT_NE (own, nullptr);
	EXPECT_NE (own, shared);
	EXPECT_EQ (&_session->get_route_buffers (ChanCount (DataType::AUDIO, 2), false), shared);

	EXPECT_FALSE (_session->have_range_selection ());
	_session->set_range_selection (Temporal::timepos_t (9600), Temporal::timepos_t (4800));
	ASSERT_TRUE (_session->have_range_selection ());
	EXPECT_EQ (_session->range_selection ().first, Temporal::timepos_t (4800));
	EXPECT_EQ (_session->range_selection ().second, Temporal::timepos_t (9600));
	_session->set_object_selection (Temporal::timepos_t (100), Temporal::timepos_t (200));
	EXPECT_TRUE (_session->have_object_selection ());
	_session->clear_range_selection ();
	_session->clear_object_selection ();
	EXPECT_FALSE (_session->have_range_selection ());
	EXPECT_FALSE (_session->have_object_selection ());
}

/* A take's change has the butler write the pending state soon; once the butler
 * is stopped nothing is written in the background any more (a host ending with
 * the session still made stops it before its folder goes). */
TEST_F (SessionTest, AStoppedButlerWritesNoPendingState)
{
	new_session ("quiet");
	const std::string pending = _dir + "/quiet/quiet" + pending_suffix;
	ASSERT_FALSE (file_exists (pending));
	_session->capture_state_changed ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return file_exists (pending); }, 5000)) << "the butler did not write the take's state";
	ASSERT_EQ (::unlink (pending.c_str ()), 0);

	_session->stop_butler ();
	_session->stop_butler (); /* twice is once */
	_session->capture_state_changed ();
	/* the butler looked every few milliseconds and at once for the first write */
	std::this_thread::sleep_for (std::chrono::milliseconds (1500));
	EXPECT_FALSE (file_exists (pending)) << "written after the butler was stopped";
	_session.reset ();
}

/* A pending state (what a crash left) is used only when the user says so; a session
 * template gives a new session its tracks, busses and settings under the new name. */
TEST_F (SessionTest, PendingStateAndSessionTemplates)
{
	new_session ("pend");
	_session->new_audio_track (1, 2, nullptr, 1, "Kept", PresentationInfo::max_order);
	_session->config.set_auto_return (true);
	ASSERT_EQ (_session->save_state (), 0);
	_session->new_audio_track (1, 2, nullptr, 1, "Recovered", PresentationInfo::max_order);
	ASSERT_EQ (_session->save_state ("", true), 0);
	ASSERT_TRUE (file_exists (_dir + "/pend/pend" + pending_suffix));
	_session.reset ();

	int asked = 0;
	int answer = 0;
	ZELT::ScopedConnection c;
	Session::AskAboutPendingState.connect_same_thread (c, [&] () { ++asked; return answer; });
	new_session ("pend");
	EXPECT_EQ (asked, 1);
	EXPECT_TRUE (_session->route_by_name ("Kept 1") || _session->route_by_name ("Kept"));
	EXPECT_FALSE (_session->route_by_name ("Recovered 1") || _session->route_by_name ("Recovered"));
	_session.reset ();
	answer = 1;
	new_session ("pend");
	EXPECT_EQ (asked, 2);
	EXPECT_TRUE (_session->route_by_name ("Recovered 1") || _session->route_by_name ("Recovered"));
	c.disconnect ();

	/* the session as a template, and a new session from it */
	ASSERT_EQ (_session->save_template ("Band", "two tracks"), 0);
	EXPECT_EQ (_session->save_template ("Band", "again"), -2);
	const std::string tdir = user_template_directory () + "/Band";
	ASSERT_TRUE (file_exists (tdir + "/Band" + template_suffix));
	std::vector<TemplateInfo> found;
	find_session_templates (found, true);
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found.front ().name, "Band");
	EXPECT_EQ (found.front ().description, "two tracks");
	_session.reset ();

	_session.reset (new Session (*_engine, _dir + "/gig", "gig", nullptr, tdir));
	EXPECT_EQ (_session->name (), "gig");
	EXPECT_TRUE (_session->route_by_name ("Kept 1") || _session->route_by_name ("Kept"));
	EXPECT_TRUE (_session->route_by_name ("Recovered 1") || _session->route_by_name ("Recovered"));
	EXPECT_TRUE (_session->config.get_auto_return ());
	EXPECT_TRUE (file_exists (_dir + "/gig/gig" + statefile_suffix));
	EXPECT_TRUE (_session->master_out ());
}

/* Holders of the session hear that it goes away and forget it; one that was given another
 * session (or none) in between hears nothing. */
TEST_F (SessionTest, SessionHandlesForgetAGoingSession)
{
	struct Holder : public SessionHandlePtr {
		int gone = 0;
		void session_going_away () override { ++gone; SessionHandlePtr::session_going_away (); }
	};
	new_session ("handles");
	Holder a, b;
	a.set_session (_session.get ());
	b.set_session (_session.get ());
	b.set_session (nullptr);
	EXPECT_EQ (a.session (), _session.get ());
	_session.reset ();
	EXPECT_EQ (a.gone, 1);
	EXPECT_EQ (a.session (), nullptr);
	EXPECT_EQ (b.gone, 0);
}

TEST_F (SessionTest, OlderFormatIsKeptAsABackupBeforeItIsSavedOver)
{
	new_session ("older");
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string sf = path + "/older" + statefile_suffix;
	_session.reset ();

	/* the same state, stamped with an older format number */
	std::string text = slurp (sf);
	const std::string::size_type v = text.find (" version=\"", text.find ("<Session")) + 1;
	ASSERT_NE (v, std::string::npos);
	const std::string::size_type e = text.find ('"', v + 9);
	text.replace (v + 9, e - (v + 9), "999");
	{
		std::ofstream out (sf, std::ios::binary | std::ios::trunc);
		out << text;
	}

	std::vector<std::pair<std::string, std::string>> told;
	ZELT::ScopedConnection c;
	Session::VersionMismatch.connect_same_thread (c, [&told] (std::string a, std::string b) { told.emplace_back (a, b); });

	{
		Session s (*_engine, path, "older");
		ASSERT_EQ (told.size (), 1u);
		EXPECT_EQ (told[0].first, sf);
		const std::string backup = told[0].second;
		EXPECT_NE (backup, sf);
		EXPECT_EQ (slurp (backup), text);
		/* saving writes the current format; the backup stays as it was */
		ASSERT_EQ (s.save_state (), 0);
		EXPECT_EQ (slurp (backup), text);
		EXPECT_NE (slurp (sf), text);
	}
}

/* Once loaded, the session keeps only what a later save and a later track
 * read need of the state it was loaded from: a save still says which
 * program made the session, twice over, and the tracks keep their playlists. */
TEST_F (SessionTest, ALoadedSessionKeepsWhoMadeItThroughLaterSaves)
{
	new_session ("made");
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	const ZELT::ID playlist = tl.front ()->playlist ()->id ();
	tl.clear ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const std::string sf = path + "/made" + statefile_suffix;
	_session.reset ();

	std::string text = slurp (sf);
	const std::string key = "created-with=\"";
	const std::string::size_type at = text.find (key);
	ASSERT_NE (at, std::string::npos);
	text.replace (at + key.size (), text.find ('"', at + key.size ()) - (at + key.size ()), "Praxel 0.0.1");
	{
		std::ofstream out (sf, std::ios::binary | std::ios::trunc);
		out << text;
	}
	for (int round = 0; round < 2; ++round) {
		Session s (*_engine, path, "made");
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("T"));
		ASSERT_TRUE (t) << round;
		ASSERT_TRUE (t->playlist ()) << round;
		EXPECT_EQ (t->playlist ()->id (), playlist) << round;
		ASSERT_EQ (s.save_state (), 0);
		const std::string saved = slurp (sf);
		EXPECT_NE (saved.find ("created-with=\"Praxel 0.0.1\""), std::string::npos) << round;
		EXPECT_EQ (saved.find ("modified-with=\"Praxel 0.0.1\""), std::string::npos) << round;
	}
}

TEST_F (SessionTest, SeveralUnnamedCopiesGetNamesOfTheirOwn)
{
	new_session ("copies");
	AudioTrackList tracks = _session->new_audio_track (1, 2, nullptr, 1, "Audio", PresentationInfo::max_order);
	ASSERT_EQ (tracks.size (), 1u);
	XMLNode& node = tracks.front ()->state (false);
	RouteList several = _session->new_route_from_template (3, PresentationInfo::max_order, node, "", NewPlaylist);
	delete &node;
	ASSERT_EQ (several.size (), 3u);
	std::vector<std::string> names;
	for (auto const& r : several) {
		names.push_back (r->name ());
	}
	EXPECT_EQ (names, (std::vector<std::string>{ "Audio 2", "Audio 3", "Audio 4" }));
}

TEST_F (SessionTest, AnyTimeConvertsToSamples)
{
	new_session ("anytime");
	const double sr = _session->sample_rate ();
	/* the new session's tempo map: 120 quarter notes per minute, 4/4 */
	struct Case {
		AnyTime t;
		double seconds;
	} cases[] = {
		{ AnyTime (Temporal::BBT_Offset (1, 0, 0)), 2.0 },
		{ AnyTime (Temporal::BBT_Offset (0, 1, 0)), 0.5 },
		{ AnyTime (Temporal::BBT_Offset (0, 0, 960)), 0.25 },
		{ AnyTime (Temporal::BBT_Offset (2, 3, 0)), 5.5 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (_session->convert_to_samples (c.t), (samplepos_t) llrint (c.seconds * sr)) << c.t.to_s ();
	}
	AnyTime secs;
	secs.type = AnyTime::Seconds;
	secs.seconds = 1.5;
	EXPECT_EQ (_session->convert_to_samples (secs), (samplepos_t) llrint (1.5 * sr));
	AnyTime smp;
	smp.samples = 12345;
	EXPECT_EQ (_session->convert_to_samples (smp), 12345);
}

/* The session's description (title, artist, ...) is saved in its state file and read back
 * on load; a new session, or one saved without it, shows none; the user's own details
 * are no session's and stay throughout. */
TEST_F (SessionTest, MetadataSavesAndReloadsWithTheSession)
{
	SessionMetadata* md = SessionMetadata::Metadata ();
	md->set_user_name ("Sam Engineer");
	new_session ("described");
	EXPECT_EQ (md->title (), "") << "a new session starts undescribed";
	md->set_title ("Night Takes");
	md->set_artist ("The Band");
	ASSERT_EQ (_session->save_state ("", false, false), 0);
	const std::string statefile = _dir + "/described/described" + statefile_suffix;

	md->clear_session_data ();
	_session.reset ();
	new_session ("described");
	EXPECT_EQ (md->title (), "Night Takes");
	EXPECT_EQ (md->artist (), "The Band");

	/* another new session does not inherit it */
	_session.reset ();
	new_session ("other");
	EXPECT_EQ (md->title (), "");
	EXPECT_EQ (md->artist (), "");

	/* a state file without the node: nothing of the last session shows */
	_session.reset ();
	md->set_title ("Left Over");
	{
		XMLTree tree;
		ASSERT_TRUE (tree.read (statefile));
		ASSERT_TRUE (tree.root ()->child ("Metadata"));
		tree.root ()->remove_nodes_and_delete ("Metadata");
		ASSERT_TRUE (tree.write (statefile));
	}
	new_session ("described");
	EXPECT_EQ (md->title (), "");
	EXPECT_EQ (md->user_name (), "Sam Engineer");
	md->set_user_name ("");
}

/* Soloing the editor's selection solos exactly the listed tracks; ending it
 * takes those solos away and brings back the solos that were there before. */
TEST_F (SessionTest, SoloSelectionSolosExactlyTheSelectionAndEnds)
{
	new_session ("solosel");
	AudioTrackList tracks = _session->new_audio_track (1, 2, nullptr, 4, "T", PresentationInfo::max_order);
	ASSERT_EQ (tracks.size (), 4u);
	std::vector<std::shared_ptr<AudioTrack>> t (tracks.begin (), tracks.end ());

	struct Step {
		const char* what;
		std::vector<int> list; /* indexes into t */
		bool yn;
		std::string soloed;    /* expected self-solo of t[0..3] after the step */
		bool active;
	};
	struct Case {
		const char* name;
		std::vector<int> before; /* solos set by hand first */
		std::vector<Step> steps;
	};
	const std::vector<Case> cases = {
		{ "others are unsoloed, then come back", { 3 },
		  { { "solo 0,1", { 0, 1 }, true, "1100", true },
		    { "end with an empty list", {}, false, "0001", false } } },
		{ "a track soloed before and selected stays soloed", { 0, 3 },
		  { { "solo 0,2", { 0, 2 }, true, "1010", true },
		    { "end", {}, false, "1001", false } } },
		{ "a new selection replaces the last one", { 2 },
		  { { "solo 0", { 0 }, true, "1000", true },
		    { "solo 1", { 1 }, true, "0100", true },
		    { "end", {}, false, "0010", false } } },
		{ "ending with the list given", {},
		  { { "solo 1,3", { 1, 3 }, true, "0101", true },
		    { "end 1,3", { 1, 3 }, false, "0000", false } } },
		{ "ending when none is active touches nothing", { 1 },
		  { { "end", {}, false, "0100", false } } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		_session->cancel_all_solo ();
		for (auto& tr : t) tr->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		for (int i : c.before) t[i]->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		for (auto const& s : c.steps) {
			SCOPED_TRACE (s.what);
			StripableList sl;
			for (int i : s.list) sl.push_back (t[i]);
			_session->solo_selection (sl, s.yn);
			std::string got;
			for (auto& tr : t) got += tr->solo_control ()->self_soloed () ? '1' : '0';
			EXPECT_EQ (got, s.soloed);
			EXPECT_EQ (_session->solo_selection_active (), s.active);
		}
	}
}

/* Routes added together reach the views as one change of order, whether they
 * are appended or make room for themselves among the others: each change has
 * every view re-sort its strips, so one per route made adding many tracks
 * slow in proportion to their square. */
TEST_F (SessionTest, RoutesAddedTogetherSendOneOrderChange)
{
	new_session ("orderchange");
	int changes = 0;
	ZELT::ScopedConnection c;
	PresentationInfo::Change.connect_same_thread (c, [&changes] (ZELT::PropertyChange const& pc) {
		changes += pc.contains (Properties::order);
	});
	AudioTrackList a = _session->new_audio_track (1, 2, nullptr, 40, "A", PresentationInfo::max_order);
	ASSERT_EQ (a.size (), 40u);
	EXPECT_EQ (changes, 1);
	changes = 0;
	AudioTrackList b = _session->new_audio_track (1, 2, nullptr, 5, "B", 0);
	ASSERT_EQ (b.size (), 5u);
	EXPECT_EQ (changes, 1);
	/* and the orders are what one change at a time gave */
	PresentationInfo::order_t o = 0;
	for (auto const& t : b) {
		EXPECT_EQ (t->presentation_info ().order (), o++) << t->name ();
	}
	for (auto const& t : a) {
		EXPECT_EQ (t->presentation_info ().order (), o++) << t->name ();
	}
}
