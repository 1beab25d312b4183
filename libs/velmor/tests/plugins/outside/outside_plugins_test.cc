/* The plug-ins of other makers that this machine has installed (the system's
 * LV2 and LADSPA folders), hosted as a user hosts them: the program's own
 * plug-ins are on the search paths first, then the standard folders, as the
 * program sets them at start-up. Each plug-in is put on a track at 44.1, 48
 * and 96 kHz, runs a second of audio through the engine's own insert, and
 * must give finite samples; the session is saved and opened again, the
 * plug-in comes back with its values (or, when it refuses there, it is named
 * with its reason in the session's list of missing plug-ins), and it is
 * removed again. A plug-in that refuses an instance is named with the
 * loader's reason, which the log has too, and a session that holds it (as
 * one made on another machine does) names it in its list of missing plug-ins
 * with that reason. The installed set is shared out among the shards of the
 * test (one process each), by its place in the sorted list; a machine
 * without other makers' plug-ins skips the test and says so. */

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/process/buffer.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "test_util.h"

using namespace VELMOR;

namespace {

const int shards = 12;

/* Plug-ins that take the process that hosts them down, whatever the host
 * does: not hosted here, and named in the test's output with the reason. */
struct Unhostable {
	char const* id;
	char const* why;
};
Unhostable const unhostable[] = {
	{ "http://calf.sourceforge.net/plugins/Wavetable",
	  "Calf 0.90.3's Wavetable reads a member of its own instance that it never set (memcheck: a conditional jump on "
	  "uninitialised memory of the instance, allocated in its instantiate) and writes outside its memory as that value says, "
	  "in make_snapshot, called from its run: the process thread, the butler or the session's threads then crash, from its "
	  "first second of audio on, whenever the instance's memory is not zero as the system gave it (a heap that was used before)" },
};

char const*
why_unhostable (PluginInfoPtr const& p)
{
	for (Unhostable const& u : unhostable) {
		if (p->unique_id == u.id) {
			return u.why;
		}
	}
	return nullptr;
}

const int rates[] = { 44100, 48000, 96000 };
const uint32_t block = 256;

/* the folders of the program's own plug-ins first, then the standard ones,
 * as the program's start-up sets them when it runs from its build tree */
void
search_as_the_program_does ()
{
	unsetenv ("LADSPA_PATH");
	unsetenv ("LV2_PATH");
	const std::string ladspa = std::string (PRAXEL_LADSPA_DIR) + ":" + PluginManager::ladspa_search_path ();
	const std::string lv2 = std::string (PRAXEL_LV2_DIR) + ":" + PluginManager::lv2_search_path ();
	setenv ("LADSPA_PATH", ladspa.c_str (), 1);
	setenv ("LV2_PATH", lv2.c_str (), 1);
}

bool
ours (PluginInfoPtr const& p)
{
	for (char const* d : { PRAXEL_LADSPA_DIR, PRAXEL_LV2_DIR }) {
		const std::string dir = d;
		if (p->path.compare (0, dir.size (), dir) == 0) {
			return true;
		}
	}
	return false;
}

std::string
label (PluginInfoPtr const& p)
{
	return "\"" + p->name + "\" (" + plugin_type_name (p->type) + " " + p->unique_id + ")";
}

/* what the error and warning channels said */
class Log : public ZELT::Receiver
{
public:
	Log ()
	{
		listen_to (ZELT::error);
		listen_to (ZELT::warning);
	}
	~Log () override { hangup (); }
	std::string text () const
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _text;
	}

protected:
	void receive (ZELT::Transmitter::Channel, const char* m) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_text += m;
		_text += "\n";
	}

private:
	mutable std::mutex _lock;
	std::string _text;
};

/* a plug-in that would not be had, and why */
struct Refusal {
	PluginInfoPtr info;
	int rate;
	std::string why;
};

class OutsidePlugins : public ::testing::TestWithParam<int>
{
protected:
	static void SetUpTestSuite () { search_as_the_program_does (); }

	void SetUp () override
	{
		_dir = VelmorTest::make_temp_dir ("outside");
		setenv ("HOME", _dir.c_str (), 1);
		VelmorTest::isolate_environment (_dir);
		ASSERT_NO_FATAL_FAILURE (VelmorTest::start_dummy_engine (_engine, _dummy, block, "Silence"));
		PluginManager::instance ().reset ();
	}

	void TearDown () override
	{
		_audio.reset ();
		_midi.reset ();
		_session.reset ();
		if (_engine) {
			_engine->stop ();
		}
		AudioEngine::destroy ();
		VELMOR::cleanup ();
		PluginManager::instance ().reset ();
		VelmorTest::remove_tree (_dir);
	}

	/* this shard's part of the other makers' plug-ins the scan found */
	std::vector<PluginInfoPtr> this_shards_plugins ()
	{
		PluginManager& pm = PluginManager::instance ();
		pm.refresh ();
		std::vector<PluginInfoPtr> all;
		for (PluginInfoList const& l : { pm.ladspa_plugin_info (), pm.lv2_plugin_info () }) {
			for (PluginInfoPtr const& p : l) {
				if (!ours (p)) {
					all.push_back (p);
				}
			}
		}
		std::sort (all.begin (), all.end (), [] (PluginInfoPtr const& a, PluginInfoPtr const& b) {
			return a->type != b->type ? a->type < b->type : a->unique_id < b->unique_id;
		});
		_installed = all.size ();
		std::vector<PluginInfoPtr> mine;
		for (size_t i = GetParam (); i < all.size (); i += shards) {
			mine.push_back (all[i]);
		}
		return mine;
	}

	/* the engine at `rate`, a new session with a stereo audio track and a MIDI track */
	void session_at (int rate)
	{
		_audio.reset ();
		_midi.reset ();
		_session.reset ();
		_engine->stop ();
		ASSERT_EQ (_dummy->set_sample_rate ((float) rate), 0);
		ASSERT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
		_dummy->set_generator (1, DummyBackend::PinkNoise, 1000.f, 0.25f);
		_dummy->set_manual_cycles (true);
		_name = "outside-" + std::to_string (rate);
		_session.reset (new Session (*_engine, _dir + "/" + _name, _name));
		AudioTrackList a = _session->new_audio_track (2, 2, nullptr, 1, "Audio", PresentationInfo::max_order);
		ASSERT_EQ (a.size (), 1u);
		_audio = a.front ();
		MidiTrackList m = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), false, PluginInfoPtr (), nullptr, nullptr, 1, "Midi", PresentationInfo::max_order);
		ASSERT_EQ (m.size (), 1u);
		_midi = m.front ();
		_audio_name = _audio->name ();
		_midi_name = _midi->name ();
		run (16);
	}

	void run (int cycles)
	{
		for (int i = 0; i < cycles; ++i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
	}

	std::shared_ptr<Route> track_for (PluginInfoPtr const& p)
	{
		return p->is_instrument () ? std::shared_ptr<Route> (_midi) : std::shared_ptr<Route> (_audio);
	}

	/* A second of the insert's output, through the engine (an instrument
	 * plays a note for half of it); how many samples were not finite. The
	 * second is handed on by whichever thread delivers the insert's notices
	 * first, this one or the session's butler, so the handler keeps what it
	 * finds in a record it holds itself (not in this frame, which may be gone
	 * while the butler's handler still counts) and says it is done only after
	 * counting. */
	size_t non_finite_in_a_second (std::shared_ptr<PluginInsert> const& pi, int rate)
	{
		struct Counted {
			std::atomic<bool> done { false };
			size_t bad = 0;
		};
		std::shared_ptr<Counted> const counted (new Counted);
		ZELT::ScopedConnection c;
		pi->AnalysisDataGathered.connect_same_thread (c, [counted, rate] (std::shared_ptr<BufferSet>, std::shared_ptr<BufferSet> out) {
			size_t bad = 0;
			for (uint32_t ch = 0; ch < out->count ().n_audio (); ++ch) {
				Sample const* s = out->get_audio (ch).data ();
				for (int i = 0; i < rate; ++i) {
					bad += !std::isfinite (s[i]);
				}
			}
			counted->bad = bad;
			counted->done.store (true, std::memory_order_release);
		});
		pi->collect_signal_for_analysis (rate);
		const int cycles = (rate + block - 1) / block + 1;
		for (int i = 0; i < cycles && !counted->done.load (std::memory_order_acquire); ++i) {
			if (i == 0 || i == cycles / 2) {
				uint8_t const note[3] = { (uint8_t) (i == 0 ? 0x90 : 0x80), 60, 100 };
				_dummy->inject_midi (0, note, 3);
			}
			EXPECT_TRUE (_dummy->run_cycle ());
			pi->deliver_process_notices ();
		}
		/* (the butler may have taken it and still be counting) */
		const bool got = VelmorTest::wait_for ([&] () {
			pi->deliver_process_notices ();
			return counted->done.load (std::memory_order_acquire);
		}, 10000);
		EXPECT_TRUE (got) << "no second of output came";
		return got ? counted->bad : 0;
	}

	/* The session, saved with an insert of each plug-in that refused on the
	 * audio track (as a session made where they load holds them), opened
	 * again: each is named in the list of missing plug-ins, with its track
	 * and the loader's reason (call it in ASSERT_NO_FATAL_FAILURE). */
	void reopen_holding (std::vector<Refusal> const& refused)
	{
		_audio.reset ();
		_midi.reset ();
		ASSERT_EQ (_session->save_state (), 0);
		const std::string file = _dir + "/" + _name + "/" + _name + ".praxel";
		_session.reset ();
		XMLTree tree (file);
		ASSERT_TRUE (tree.root () && tree.root ()->child ("Routes"));
		XMLNode* route = nullptr;
		for (XMLNode* r : tree.root ()->child ("Routes")->children ("Route")) {
			std::string n;
			if (r->get_property ("name", n) && n == _audio_name) {
				route = r;
			}
		}
		ASSERT_TRUE (route);
		for (Refusal const& r : refused) {
			XMLNode* p = route->add_child ("Processor");
			p->set_property ("id", ZELT::ID ().to_s ());
			p->set_property ("name", r.info->name);
			p->set_property ("type", plugin_type_name (r.info->type));
			p->set_property ("unique-id", r.info->unique_id);
			p->set_property ("active", true);
		}
		ASSERT_TRUE (tree.write ());
		_session.reset (new Session (*_engine, _dir + "/" + _name, _name));
		std::list<std::string> const missing = _session->unknown_processors ();
		ASSERT_EQ (missing.size (), refused.size ());
		for (Refusal const& r : refused) {
			SCOPED_TRACE (label (r.info));
			bool named = false;
			for (std::string const& m : missing) {
				named = named || (m.find (r.info->name + " (" + _audio_name + ")") == 0 && m.find (r.why) != std::string::npos);
			}
			EXPECT_TRUE (named) << "the missing plug-ins say: " << missing.front ();
		}
		_audio = std::dynamic_pointer_cast<AudioTrack> (_session->route_by_name (_audio_name));
		_midi = std::dynamic_pointer_cast<MidiTrack> (_session->route_by_name (_midi_name));
		ASSERT_TRUE (_audio && _midi);
	}

	static std::map<uint32_t, double> control_values (std::shared_ptr<PluginInsert> const& pi)
	{
		std::map<uint32_t, double> v;
		std::shared_ptr<Plugin> p = pi->plugin ();
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_is_input (i)) {
				v[i] = p->get_parameter (i);
			}
		}
		return v;
	}

	std::string _dir;
	std::string _name;
	std::string _audio_name;
	std::string _midi_name;
	AudioEngine* _engine = nullptr;
	DummyBackend* _dummy = nullptr;
	std::unique_ptr<Session> _session;
	std::shared_ptr<AudioTrack> _audio;
	std::shared_ptr<MidiTrack> _midi;
	size_t _installed = 0;
};

TEST_P (OutsidePlugins, EachRunsOnATrackAtThreeRatesAndComesBackWithTheSession)
{
	Log log;
	std::vector<PluginInfoPtr> const plugins = this_shards_plugins ();
	if (_installed == 0) {
		GTEST_SKIP () << "no plug-ins of other makers are installed in the standard folders (" << PluginManager::lv2_search_path () << "; "
		              << PluginManager::ladspa_search_path () << "): install calf-plugins, lsp-plugins-lv2, lsp-plugins-ladspa or zam-plugins to run this test";
	}
	if (plugins.empty ()) {
		GTEST_SKIP () << "this shard's part of the " << _installed << " installed plug-ins is empty";
	}
	for (PluginInfoPtr const& info : plugins) {
		if (char const* why = why_unhostable (info)) {
			std::cout << "not hosted: " << label (info) << ": " << why << std::endl;
		}
	}
	std::vector<Refusal> refused;
	for (int rate : rates) {
		ASSERT_NO_FATAL_FAILURE (session_at (rate));
		std::vector<Refusal> refused_here;
		for (PluginInfoPtr const& info : plugins) {
			if (why_unhostable (info)) {
				continue;
			}
			SCOPED_TRACE (label (info) + " at " + std::to_string (rate) + " Hz");
			/* (printed first: a plug-in that takes the process down is the last one named) */
			std::cout << "hosting " << label (info) << " at " << rate << " Hz" << std::endl;
			std::shared_ptr<Route> track = track_for (info);
			PluginLoadFailure::clear ();
			const std::string before = log.text ();
			PluginPtr plugin = info->load (*_session);
			if (!plugin) {
				const std::string why = PluginLoadFailure::take ();
				EXPECT_FALSE (why.empty ()) << "it refused without a reason";
				/* (the log has the loader's own sentence) */
				const std::string logged = log.text ().substr (before.size ());
				EXPECT_TRUE (logged.find (info->name) != std::string::npos || logged.find (info->unique_id) != std::string::npos)
				        << "the log does not name it: " << logged;
				refused_here.push_back ({ info, rate, why });
				continue;
			}
			std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, plugin));
			Route::ProcessorStreams err;
			ASSERT_EQ (track->add_processor (pi, PreFader, &err), 0) << "the track would not take it (" << err.count.n_audio () << " audio channels at processor " << err.index << ")";
			ASSERT_NO_FATAL_FAILURE (run (8));
			EXPECT_EQ (non_finite_in_a_second (pi, rate), 0u) << "samples that are not numbers or infinite";
			const std::map<uint32_t, double> values = control_values (pi);
			const ZELT::ID id = pi->id ();
			const std::string tname = track->name ();
			pi.reset ();
			plugin.reset ();
			track.reset ();
			ASSERT_EQ (_session->save_state (), 0);

			/* opened again */
			_audio.reset ();
			_midi.reset ();
			_session.reset ();
			_session.reset (new Session (*_engine, _dir + "/" + _name, _name));
			_audio = std::dynamic_pointer_cast<AudioTrack> (_session->route_by_name (_audio_name));
			_midi = std::dynamic_pointer_cast<MidiTrack> (_session->route_by_name (_midi_name));
			ASSERT_TRUE (_audio && _midi);
			track = _session->route_by_name (tname);
			pi = std::dynamic_pointer_cast<PluginInsert> (track->processor_by_id (id));
			if (!pi) {
				std::list<std::string> const missing = _session->unknown_processors ();
				ASSERT_EQ (missing.size (), 1u) << "neither back nor named as missing";
				EXPECT_NE (missing.front ().find (info->name), std::string::npos) << missing.front ();
				refused.push_back ({ info, rate, "on reopening: " + missing.front () });
				auto stub = track->processor_by_id (id);
				ASSERT_TRUE (stub);
				EXPECT_EQ (track->remove_processor (stub), 0);
			} else {
				EXPECT_TRUE (_session->unknown_processors ().empty ());
				EXPECT_EQ (control_values (pi), values) << "its values changed";
				ASSERT_NO_FATAL_FAILURE (run (4));
				EXPECT_EQ (track->remove_processor (pi), 0);
				EXPECT_FALSE (track->processor_by_id (id));
			}
			pi.reset ();
			track.reset ();
			ASSERT_NO_FATAL_FAILURE (run (4));
		}
		if (!refused_here.empty ()) {
			ASSERT_NO_FATAL_FAILURE (reopen_holding (refused_here));
		}
		refused.insert (refused.end (), refused_here.begin (), refused_here.end ());
		_dummy->set_manual_cycles (false);
	}
	for (Refusal const& r : refused) {
		std::cout << "refused: " << label (r.info) << " at " << r.rate << " Hz: " << r.why << std::endl;
	}
}

INSTANTIATE_TEST_SUITE_P (Shards, OutsidePlugins, ::testing::Range (0, shards));

} // namespace
