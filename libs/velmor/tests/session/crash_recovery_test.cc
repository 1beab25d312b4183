/* A crash while recording: a child process records an audio and a MIDI
 * track and is killed (SIGKILL) at a point of the take; the session is
 * then opened again, once ignoring the crash data and once recovering it.
 * Recovering puts every take back in its playlist where it was recorded,
 * as long as its files hold material; ignoring leaves the session as it
 * was saved and the recorded files where they are. */

#include <csignal>
#include <dirent.h>
#include <cstring>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/location.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"

#include "fixture.h"

using namespace VELMOR;

namespace {

/* how far the crashed run got, as it saw it before it was killed */
struct Crashed {
	samplepos_t audio_start = -1;
	samplepos_t midi_start = -1;
	samplecnt_t audio_on_disk = 0; /* frames of the take's files when killed */
};

enum class KillPoint {
	Begun,       /* the take has just begun */
	Grown,       /* it has run for two seconds, notes played */
	SavedDuring, /* the user saved the session during it */
	BackedUp,    /* the periodic safety backup was written during it */
	Ended,       /* it ended; nothing saved after it */
	Halted,      /* the audio backend halted during it; nothing saved after it */
	Looped,      /* loop recording: two passes begun */
	Saving,      /* in the middle of one of many saves */
};

samplecnt_t
frames_of (std::string const& path)
{
	SoundFileInfo info;
	std::string why;
	return AudioFileSource::get_soundfile_info (path, info, why) ? info.length : -1;
}

class CrashRecoveryTest : public EngineTest
{
protected:
	/* the kill cases of the table below, those killed during a save or the others */
	void check_kill_cases (bool during_a_save);

	void SetUp () override
	{
		/* the engine starts in each process that needs one */
		_shared = VelmorTest::make_temp_dir ("crash");
		_folder = _shared + "/rec";
	}

	void TearDown () override
	{
		if (_engine) {
			EngineTest::TearDown ();
		}
		VelmorTest::remove_tree (_shared);
	}

	void start_engine ()
	{
		EngineTest::SetUp ();
		ASSERT_FALSE (HasFatalFailure ());
		_engine->stop ();
		ASSERT_EQ (_dummy->set_midi_option ("1 in, 1 out, Silence"), 0);
		ASSERT_EQ (_engine->start (), 0);
		_dummy->set_generator (0, DummyBackend::SineWave, 440.f, 0.5f);
	}

	std::string pending_text () const
	{
		std::string t;
		ZELT::read_file (_folder + "/rec.pending", t);
		return t;
	}

	/* the audio take's file (the only sound file of the session) */
	std::string take_file () const
	{
		const std::string folder = _session->session_directory ().sound_path ();
		std::string found;
		if (DIR* d = opendir (folder.c_str ())) {
			while (struct dirent* e = readdir (d)) {
				const std::string n = e->d_name;
				if (n.size () > 4 && n.compare (n.size () - 4, 4, ".wav") == 0) {
					found = folder + "/" + n;
				}
			}
			closedir (d);
		}
		return found;
	}

	/* In a child: records in a new session "rec" and is killed at `point`. */
	bool crashed_run (KillPoint point, Crashed& out)
	{
		int pfd[2];
		if (pipe (pfd)) {
			return false;
		}
		const pid_t pid = fork ();
		if (pid == 0) {
			close (pfd[0]);
			Crashed c;
			const bool ok = record_until (point, c);
			if (ok && !HasFailure ()) {
				if (write (pfd[1], &c, sizeof (c)) != (ssize_t) sizeof (c)) {
					_exit (3);
				}
			}
			/* the child's own folders go; the session is the parent's */
			VelmorTest::remove_tree (_dir);
			kill (getpid (), SIGKILL);
			_exit (2);
		}
		close (pfd[1]);
		const bool reported = read (pfd[0], &out, sizeof (out)) == (ssize_t) sizeof (out);
		close (pfd[0]);
		int status = 0;
		waitpid (pid, &status, 0);
		return reported && WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
	}

	bool record_until (KillPoint point, Crashed& c)
	{
		start_engine ();
		if (HasFatalFailure ()) {
			return false;
		}
		_session.reset (new Session (*_engine, _folder, "rec"));
		std::shared_ptr<AudioTrack> at = _session->new_audio_track (1, 2, 0, 1, "Voice", PresentationInfo::max_order).front ();
		at->input ()->disconnect (this);
		at->input ()->connect (at->input ()->audio (0), "system:capture_1", this);
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (),
		                                             nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
		std::shared_ptr<MidiTrack> keys = mt.front ();
		keys->input ()->disconnect (this);
		keys->input ()->connect (keys->input ()->midi (0), "system:midi_capture_1", this);
		at->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		keys->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		/* an undo step, saved with the session before the take */
		{
			std::shared_ptr<AutomationList> gain = at->gain_control ()->alist ();
			_session->begin_reversible_command ("draw gain automation");
			XMLNode& before = gain->get_state ();
			gain->add (Temporal::timepos_t (0), 0.5, false, false);
			_session->add_command (new ZELT::MementoCommand<AutomationList> (*gain, &before, &gain->get_state ()));
			_session->commit_reversible_command ();
		}
		EXPECT_EQ (_session->save_state (""), 0);

		const samplepos_t from = 48000;
		if (point == KillPoint::Looped) {
			_session->locations ()->add (new Location (*_session, Temporal::timepos_t (from), Temporal::timepos_t (from + 5 * 48000), "Loop", Location::IsAutoLoop));
			_session->request_play_loop (true);
		}
		_session->request_locate (from, false, MustStop);
		run_cycles (10);
		_session->maybe_enable_record ();
		_session->request_roll ();
		if (!VelmorTest::wait_for ([&] { return at->disk_writer ()->capturing () && keys->disk_writer ()->capturing (); }, 10000)) {
			ADD_FAILURE () << "the take did not begin";
			return false;
		}
		c.audio_start = at->disk_writer ()->current_capture_start ();
		c.midi_start = keys->disk_writer ()->current_capture_start ();
		auto pending_names = [&] (std::string const& what) {
			return VelmorTest::wait_for ([&] { return pending_text ().find (what) != std::string::npos; }, 10000);
		};
		auto play_note = [&] (uint8_t note) {
			const uint8_t on[3] = { 0x90, note, 100 };
			const uint8_t off[3] = { 0x80, note, 0 };
			_dummy->inject_midi (0, on, 3);
			run_cycles (20);
			_dummy->inject_midi (0, off, 3);
			run_cycles (2);
		};
		auto on_disk_reaches = [&] (samplecnt_t n) {
			return VelmorTest::wait_for ([&] {
				const std::string f = take_file ();
				return !f.empty () && frames_of (f) >= n;
			}, 15000);
		};

		switch (point) {
		case KillPoint::Begun:
			/* (its first material on disk) */
			if (!pending_names ("track=\"Voice\" type=\"audio\"") || pending_text ().find ("track=\"Keys\" type=\"midi\"") == std::string::npos || !on_disk_reaches (1)) {
				ADD_FAILURE () << "no pending state names the takes: " << pending_text ();
				return false;
			}
			break;
		case KillPoint::Grown:
			play_note (60);
			play_note (64);
			if (!on_disk_reaches (2 * 48000) || !pending_names ("data=\"804000\"")) {
				ADD_FAILURE () << "the take did not grow in the pending state: " << pending_text ();
				return false;
			}
			break;
		case KillPoint::SavedDuring:
			play_note (67);
			if (!pending_names ("data=\"804300\"")) {
				ADD_FAILURE () << "the note is not in the pending state";
				return false;
			}
			EXPECT_EQ (_session->save_state (""), 0);
			if (pending_text ().find ("<Capture") == std::string::npos) {
				ADD_FAILURE () << "a save during the take dropped the pending state of the take";
				return false;
			}
			break;
		case KillPoint::BackedUp:
			play_note (62);
			if (!pending_names ("data=\"803e00\"")) {
				ADD_FAILURE () << "the note is not in the pending state";
				return false;
			}
			/* a change made during the take, then what the program's backup
			 * timer does while the session holds changes */
			_session->locations ()->add (new Location (*_session, Temporal::timepos_t (from), Temporal::timepos_t (from), "during", Location::IsMark));
			_session->set_dirty ();
			if (!_session->maybe_write_autosave ()) {
				ADD_FAILURE () << "the periodic backup was not written during the take: " << _session->last_save_error ();
				return false;
			}
			if (pending_text ().find ("track=\"Voice\" type=\"audio\"") == std::string::npos || pending_text ().find ("\"during\"") == std::string::npos) {
				ADD_FAILURE () << "the periodic backup dropped the take from the pending state: " << pending_text ();
				return false;
			}
			break;
		case KillPoint::Ended:
			play_note (72);
			run_cycles (100);
			_session->request_stop ();
			if (!VelmorTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000) || !at->disk_writer ()->wait_until_finished (10000)
			    || !keys->disk_writer ()->wait_until_finished (10000)) {
				ADD_FAILURE () << "the take did not end";
				return false;
			}
			/* the pending state names the take's files as regions now, not as a take under way */
			if (!VelmorTest::wait_for ([&] {
				    const std::string t = pending_text ();
				    return t.find ("<PendingCapture") == std::string::npos && t.find (path_basename (take_file ())) != std::string::npos;
			    }, 10000)) {
				ADD_FAILURE () << "the pending state was not written again when the take ended: " << pending_text ();
				return false;
			}
			break;
		case KillPoint::Halted: {
			play_note (65);
			if (!on_disk_reaches (48000)) {
				ADD_FAILURE () << "the take did not grow";
				return false;
			}
			_engine->died ();
			/* the take ends as a stop ends it: no cycle comes after the halt */
			if (!VelmorTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000) || !at->disk_writer ()->wait_until_finished (10000)
			    || !keys->disk_writer ()->wait_until_finished (10000)) {
				ADD_FAILURE () << "the take did not end when the backend halted";
				return false;
			}
			/* the session holds it, the file as long as its region */
			const std::string file = take_file ();
			if (at->playlist ()->n_regions () != 1 || keys->playlist ()->n_regions () != 1 || file.empty ()) {
				ADD_FAILURE () << "the halted take is not in the session: " << at->playlist ()->n_regions () << " audio, " << keys->playlist ()->n_regions () << " MIDI regions";
				return false;
			}
			std::shared_ptr<Region> r = at->playlist ()->region_list ().front ();
			EXPECT_EQ (r->position_sample (), c.audio_start);
			EXPECT_GE (r->length_samples (), 48000);
			EXPECT_LE (r->start_sample () + r->length_samples (), frames_of (file)) << "the halted take reaches past its file";
			if (!VelmorTest::wait_for ([&] {
				    const std::string t = pending_text ();
				    return t.find ("<PendingCapture") == std::string::npos && t.find (path_basename (file)) != std::string::npos;
			    }, 10000)) {
				ADD_FAILURE () << "the pending state was not written again when the halt ended the take: " << pending_text ();
				return false;
			}
			break;
		}
		case KillPoint::Saving: {
			/* saves one after the other until the kill lands in one of them */
			std::atomic<int> saves (0);
			std::thread saver ([&] {
				for (;;) {
					_session->save_state ("");
					++saves;
				}
			});
			saver.detach ();
			/* (the kill comes once the pending state has named both takes: what a
			 * crash before that leaves is the other cases') */
			if (!VelmorTest::wait_for ([&] { return saves.load () >= 20 && frames_of (take_file ()) > 0; }, 20000)
			    || !pending_names ("track=\"Voice\" type=\"audio\"") || !pending_names ("track=\"Keys\" type=\"midi\"")) {
				ADD_FAILURE () << "the saves did not run: " << pending_text ();
				return false;
			}
			/* a few more saves, the kill lands in one of them */
			const int from_here = saves.load ();
			if (!VelmorTest::wait_for ([&] { return saves.load () >= from_here + 5; }, 20000)) {
				ADD_FAILURE () << "the saves stopped";
				return false;
			}
			c.audio_on_disk = frames_of (take_file ());
			return true;
		}
		case KillPoint::Looped:
			/* a second pass begun, with a note in it */
			if (!on_disk_reaches (5 * 48000 + 4800)) {
				ADD_FAILURE () << "the loop did not come round";
				return false;
			}
			play_note (48);
			if (!pending_names ("data=\"803000\"")) {
				ADD_FAILURE () << "the second pass is not in the pending state: " << pending_text ();
				return false;
			}
			break;
		}
		c.audio_on_disk = frames_of (take_file ());
		return true;
	}

	/* Opens the session as it is on disk, answering the crash recovery question with `recover`. */
	void reopen (bool recover, int& asked)
	{
		_session.reset ();
		asked = 0;
		ZELT::ScopedConnection c;
		Session::AskAboutPendingState.connect_same_thread (c, [&] () {
			++asked;
			return recover ? 1 : 0;
		});
		_session.reset (new Session (*_engine, _folder, "rec"));
	}

	std::shared_ptr<Track> track (std::string const& name) const
	{
		return std::dynamic_pointer_cast<Track> (_session->route_by_name (name));
	}

	std::string _shared;
	std::string _folder;
};

struct KillCase {
	const char* what;
	KillPoint point;
	size_t audio_takes; /* regions the recovered audio track holds */
	size_t notes;       /* notes the recovered MIDI take holds */
	bool from_capture;  /* the load put the takes back from the pending capture state */
};

const KillCase kill_cases[] = {
	{ "the take has just begun", KillPoint::Begun, 1, 0, true },
	{ "it has grown for two seconds with two notes played", KillPoint::Grown, 1, 2, true },
	{ "the user saved during it", KillPoint::SavedDuring, 1, 1, true },
	{ "the periodic backup was written during it", KillPoint::BackedUp, 1, 1, true },
	{ "it has ended and nothing was saved after it", KillPoint::Ended, 1, 1, false },
	{ "the audio backend halted during it and nothing was saved after it", KillPoint::Halted, 1, 1, false },
	{ "loop recording has begun a second pass", KillPoint::Looped, 2, 1, true },
	{ "a save was being written", KillPoint::Saving, 1, 0, true },
};

} // namespace

void
CrashRecoveryTest::check_kill_cases (bool during_a_save)
{
	for (KillCase const& k : kill_cases) {
		if ((k.point == KillPoint::Saving) != during_a_save) {
			continue;
		}
		SCOPED_TRACE (k.what);
		TearDown ();
		_engine = nullptr;
		SetUp ();
		Crashed c;
		ASSERT_TRUE (crashed_run (k.point, c)) << "the recording run did not get to its kill point";
		ASSERT_GE (c.audio_start, 0);
		ASSERT_GT (c.audio_on_disk, 0);
		/* a kill between a save's state and its history leaves a history older than its
		 * state, which no load applies (it would undo steps of another state); any other
		 * leaves the history of the state */
		struct stat hs, ss;
		ASSERT_EQ (stat ((_folder + "/rec.history").c_str (), &hs), 0);
		ASSERT_EQ (stat ((_folder + "/rec" + statefile_suffix).c_str (), &ss), 0);
		const bool history_current = hs.st_mtim.tv_sec > ss.st_mtim.tv_sec || (hs.st_mtim.tv_sec == ss.st_mtim.tv_sec && hs.st_mtim.tv_nsec >= ss.st_mtim.tv_nsec);
		if (k.point != KillPoint::Saving) {
			ASSERT_TRUE (history_current);
		}
		start_engine ();
		ASSERT_FALSE (HasFatalFailure ());

		/* ignoring: the session as saved before the take, the take's files still there */
		int asked = 0;
		reopen (false, asked);
		EXPECT_EQ (asked, 1) << "the crash recovery question was not asked";
		ASSERT_TRUE (track ("Voice"));
		ASSERT_TRUE (track ("Keys"));
		EXPECT_EQ (track ("Voice")->playlist ()->n_regions (), 0u);
		EXPECT_EQ (track ("Keys")->playlist ()->n_regions (), 0u);
		EXPECT_TRUE (_session->recovered_captures ().empty ());
		const std::string file = take_file ();
		ASSERT_FALSE (file.empty ()) << "ignoring the crash data removed the take's file";
		const samplecnt_t on_disk = frames_of (file);
		EXPECT_GE (on_disk, c.audio_on_disk);
		EXPECT_FALSE (_session->dirty ());

		/* recovering: every take where it was recorded, as long as its file */
		reopen (true, asked);
		EXPECT_EQ (asked, 1);
		/* what was recovered is the session's saved state now, and the crash data is gone */
		EXPECT_FALSE (file_exists (_folder + "/rec.pending"));
		EXPECT_EQ (_session->recovered_captures ().size (), k.from_capture ? 2u : 0u) << ::testing::PrintToString (_session->recovered_captures ());
		for (std::string const& r : _session->recovered_captures ()) {
			EXPECT_NE (r.find ("was put back"), std::string::npos) << r;
		}
		if (k.point == KillPoint::BackedUp) {
			/* the backup's change comes back with the takes */
			bool marker = false;
			for (Location const* l : _session->locations ()->list ()) {
				marker = marker || l->name () == "during";
			}
			EXPECT_TRUE (marker) << "the change the periodic backup held is not back";
		}
		/* the undo history saved before the take is kept (the recovery emptied it once),
		 * as the program reads it when it shows the session */
		EXPECT_EQ (_session->restore_history (""), 0);
		EXPECT_EQ (_session->undo_depth (), history_current ? 1u : 0u) << "the recovery lost the undo history";
		std::shared_ptr<Playlist> apl = track ("Voice")->playlist ();
		ASSERT_EQ (apl->n_regions (), k.audio_takes);
		/* the take's waveform comes with it (once only a second opening made its peaks) */
		if (k.from_capture) {
			SourceFactory::wait_for_peak_builds ();
			for (auto const& r : apl->region_list ()) {
				for (auto const& src : r->sources ()) {
					std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (src);
					ASSERT_TRUE (as);
					EXPECT_TRUE (as->peaks_built ()) << as->name () << ": the recovered take has no peaks";
					EXPECT_TRUE (file_exists (as->peak_path ())) << as->peak_path ();
				}
			}
		}
		samplecnt_t total = 0;
		samplepos_t first = max_samplepos;
		for (auto const& r : apl->region_list ()) {
			total += r->length_samples ();
			first = std::min (first, r->position_sample ());
			EXPECT_LE (r->start_sample () + r->length_samples (), on_disk) << "a take reaches past its file";
		}
		EXPECT_EQ (first, c.audio_start);
		if (k.point == KillPoint::Looped) {
			/* the passes lie end to end in the file: all of it is in the takes */
			EXPECT_EQ (total, on_disk);
		} else if (k.point != KillPoint::Ended && k.point != KillPoint::Halted) {
			EXPECT_EQ (total, on_disk) << "the take is not trimmed to what its file holds";
		}

		std::shared_ptr<Playlist> mpl = track ("Keys")->playlist ();
		const size_t midi_regions = mpl->n_regions ();
		if (k.notes == 0) {
			EXPECT_LE (midi_regions, 1u);
		} else {
			ASSERT_GE (midi_regions, 1u);
			size_t notes = 0;
			for (auto const& r : mpl->region_list ()) {
				std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r);
				ASSERT_TRUE (mr);
				EXPECT_GE (mr->position_sample (), c.midi_start);
				if (r == mpl->region_list ().front ()) {
					auto lm = mr->model ()->read_lock ();
					notes = mr->model ()->notes ().size ();
				}
			}
			EXPECT_EQ (notes, k.notes);
		}
		apl.reset ();
		mpl.reset ();

		/* opened again: no question, and the takes are there */
		reopen (true, asked);
		EXPECT_EQ (asked, 0);
		EXPECT_EQ (track ("Voice")->playlist ()->n_regions (), k.audio_takes);
		/* (a MIDI take that holds nothing is kept as it was recovered, empty) */
		EXPECT_EQ (track ("Keys")->playlist ()->n_regions (), midi_regions);
	}
}

TEST_F (CrashRecoveryTest, KilledWhileRecordingTheTakesComeBackOnlyWhenRecovered)
{
	check_kill_cases (false);
}

TEST_F (CrashRecoveryTest, KilledInTheMiddleOfASaveTheTakesComeBack)
{
	check_kill_cases (true);
}

/* The backend halts during a take: the take ends there and stays in the
 * session; the next save writes it, and the session opens with it and no
 * crash question. */
TEST_F (CrashRecoveryTest, TheBackendHaltingDuringATakeEndsItAndTheNextSaveKeepsIt)
{
	Crashed c;
	ASSERT_TRUE (record_until (KillPoint::Halted, c));
	ASSERT_FALSE (_engine->running ());
	const std::string file = take_file ();
	ASSERT_GT (frames_of (file), 0);
	/* saved while the backend is still gone, then opened by a new run */
	ASSERT_EQ (_session->save_state (""), 0) << _session->last_save_error ();
	EXPECT_FALSE (file_exists (_folder + "/rec.pending"));
	EngineTest::TearDown ();
	start_engine ();
	ASSERT_FALSE (HasFatalFailure ());
	int asked = 0;
	reopen (true, asked);
	EXPECT_EQ (asked, 0);
	ASSERT_TRUE (track ("Voice"));
	ASSERT_EQ (track ("Voice")->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> r = track ("Voice")->playlist ()->region_list ().front ();
	EXPECT_EQ (r->position_sample (), c.audio_start);
	EXPECT_GE (r->length_samples (), 48000);
	EXPECT_LE (r->start_sample () + r->length_samples (), frames_of (file));
	ASSERT_EQ (track ("Keys")->playlist ()->n_regions (), 1u);
	std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (track ("Keys")->playlist ()->region_list ().front ());
	ASSERT_TRUE (mr);
	auto lm = mr->model ()->read_lock ();
	EXPECT_EQ (mr->model ()->notes ().size (), 1u);
}

namespace {

/* The takes of the track `name` (its id `id`) a pending state holds: its
 * playlist's regions, and the take under way it names (none when the text
 * cannot be read as a state) */
long
takes_named (std::string const& text, std::string const& id, std::string const& name)
{
	XMLTree tree;
	if (text.empty () || !tree.read_buffer (text)) {
		return -1;
	}
	long n = 0;
	XMLNode const* media = tree.root ()->child ("Media");
	if (XMLNode const* pls = media ? media->child ("Playlists") : nullptr) {
		for (XMLNode const* pl : pls->children ("Playlist")) {
			if (pl->has_property_with_value ("orig-track-id", id)) {
				n += (long) pl->children ("Region").size ();
			}
		}
	}
	if (XMLNode const* pc = tree.root ()->child ("PendingCapture")) {
		for (XMLNode const* c : pc->children ("Capture")) {
			if (c->has_property_with_value ("track", name) && !c->children ("Take").empty ()) {
				++n;
			}
		}
	}
	return n;
}

} // namespace

/* Takes end while another thread writes pending states one after the other
 * (the program's recovery save when a signal ends it, the periodic backup):
 * a take, once a pending state names it (under way), is in every pending
 * state written after, under way or in its playlist, so that a crash or a
 * quit at any point of its ending leaves it to be recovered. */
TEST_F (CrashRecoveryTest, EveryPendingStateWrittenWhileTakesEndHoldsThem)
{
	start_engine ();
	ASSERT_FALSE (HasFatalFailure ());
	_session.reset (new Session (*_engine, _folder, "rec"));
	std::shared_ptr<AudioTrack> at = _session->new_audio_track (1, 2, 0, 1, "Voice", PresentationInfo::max_order).front ();
	at->input ()->disconnect (this);
	at->input ()->connect (at->input ()->audio (0), "system:capture_1", this);
	at->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_EQ (_session->save_state (""), 0);
	const std::string id = at->id ().to_s ();

	std::atomic<bool> done (false);
	std::atomic<long> most (0);
	std::atomic<int> saves (0);
	std::mutex lost_lock;
	std::vector<std::string> lost;
	std::thread saver;
	struct Stop {
		std::atomic<bool>& done;
		std::thread& t;
		~Stop ()
		{
			done = true;
			if (t.joinable ()) {
				t.join ();
			}
		}
	} stop { done, saver };
	saver = std::thread ([&] {
		while (!done.load ()) {
			if (_session->save_state ("", true) == 0) {
				const long n = takes_named (pending_text (), id, "Voice");
				if (n >= 0 && n < most.load ()) {
					std::lock_guard<std::mutex> lm (lost_lock);
					lost.push_back (ZELT::string_compose ("save %1 names %2 takes after %3", saves.load (), n, most.load ()));
				}
				most = std::max (most.load (), n);
			}
			++saves;
		}
	});

	const int takes = 12;
	for (int k = 1; k <= takes; ++k) {
		SCOPED_TRACE (k);
		_session->maybe_enable_record ();
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return at->disk_writer ()->capturing (); }, 10000)) << "the take did not begin";
		/* named under way by a pending state before it ends */
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return most.load () >= k; }, 10000)) << "no pending state named the take";
		_session->request_stop ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return _session->transport_stopped (); }, 10000));
		ASSERT_TRUE (at->disk_writer ()->wait_until_finished (10000)) << "the take did not end";
		ASSERT_EQ (at->playlist ()->n_regions (), (size_t) k);
		/* a few pending states after the take's end */
		const int from = saves.load ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return saves.load () >= from + 2; }, 10000));
	}
	done = true;
	saver.join ();
	std::lock_guard<std::mutex> lm (lost_lock);
	EXPECT_TRUE (lost.empty ()) << ::testing::PrintToString (lost);
	EXPECT_EQ (most.load (), takes);
}
