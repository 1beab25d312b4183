/* A session someone sent: its state file was written by hand to make the
 * engine remove files outside the session's folder (removal flags on its
 * sources, sources named by absolute paths, by the session's own search
 * path, media folders linked elsewhere) or to hang the load (a source that
 * is a pipe). Opened, played with and closed, it touches nothing outside
 * its folder; the session's own files still go as they always did. */

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "media_fixture.h"

#include "velmor/media/cleanup_report.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/file_source.h"
#include "velmor/media/source.h"
#include "velmor/media/source_factory.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

using namespace VELMOR;

namespace {

bool
exists (std::string const& p)
{
	struct stat st;
	return ::lstat (p.c_str (), &st) == 0;
}

void
collect (XMLNode* n, std::string const& name, std::vector<XMLNode*>& out)
{
	if (n->name () == name) {
		out.push_back (n);
	}
	for (auto c : n->children ()) {
		collect (c, name, out);
	}
}

} // namespace

class CraftedSession : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		/* the user's files, outside the session */
		_outside = _dir + "/my-music";
		ASSERT_TRUE (make_dirs (_outside));
		for (std::string const& f : { "by-path.wav", "by-search.wav" }) {
			ASSERT_TRUE (MediaTest::write_sound_file (_outside + "/" + f, { MediaTest::test_signal (4800, 48000, 3) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		}
		std::ofstream (_outside + "/song.mid") << "MThd not really";
		new_session ("sent");
		track_playing ({ MediaTest::test_signal (4800, 48000, 1) }, "Vox");
		ASSERT_EQ (_session->save_state (), 0);
		_folder = _session->path ();
		_state = _folder + "/sent" + statefile_suffix;
		_session.reset ();
		RegionFactory::delete_all_regions ();
	}

	/* rewrites the saved state: `edit` gets its root */
	void craft (std::function<void (XMLNode&)> const& edit)
	{
		XMLTree t;
		ASSERT_TRUE (t.read (_state));
		edit (*t.root ());
		ASSERT_TRUE (t.write (_state));
	}

	/* a copy of the first audio source's node under another id and name, with
	 * the flags that asked for its file's removal */
	static void add_source (XMLNode& root, std::string const& name, std::string const& type, std::string const& id)
	{
		std::vector<XMLNode*> sources;
		collect (&root, "Source", sources);
		ASSERT_FALSE (sources.empty ());
		XMLNode* parent = nullptr;
		std::vector<XMLNode*> all;
		collect (&root, "Sources", all);
		ASSERT_FALSE (all.empty ());
		parent = all.front ();
		XMLNode* n = parent->add_child_copy (*sources.front ());
		n->set_property ("name", name);
		n->set_property ("type", type);
		n->set_property ("id", id);
		n->set_property ("flags", (int) (Source::Removable | Source::RemoveAtDestroy | Source::RemovableIfEmpty));
	}

	std::string _outside, _folder, _state;
};

TEST_F (CraftedSession, RemovalFlagsOfTheStateRemoveNothingOutsideNorInside)
{
	std::string session_wav;
	craft ([&] (XMLNode& root) {
		std::vector<XMLNode*> sources;
		collect (&root, "Source", sources);
		ASSERT_FALSE (sources.empty ());
		for (XMLNode* s : sources) {
			s->set_property ("flags", (int) (Source::Removable | Source::RemoveAtDestroy));
		}
		add_source (root, _outside + "/by-path.wav", "audio", "9000001");
		add_source (root, "by-search.wav", "audio", "9000002");
		add_source (root, _outside + "/song.mid", "midi", "9000003");
		/* the session's own search path leads to the user's folder */
		std::vector<XMLNode*> options;
		collect (&root, "Option", options);
		bool set = false;
		for (XMLNode* o : options) {
			if (o->attribute_value ("name") == "audio-search-path") {
				o->set_property ("value", _outside);
				set = true;
			}
		}
		ASSERT_TRUE (set) << "no audio-search-path option in the state";
	});
	new_session ("sent");
	run_cycles (16);
	for (auto const& s : _session->get_sources ()) {
		EXPECT_FALSE (s.second->flags () & (Source::Removable | Source::RemoveAtDestroy | Source::RemovableIfEmpty)) << s.second->name ();
		if (std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (s.second)) {
			if (ZELT::path_is_within (_folder, fs->path ())) {
				session_wav = fs->path ();
			}
		}
	}
	ASSERT_EQ (_session->save_state (), 0);
	_session.reset ();
	RegionFactory::delete_all_regions ();
	for (std::string const& f : { "by-path.wav", "by-search.wav", "song.mid" }) {
		EXPECT_TRUE (exists (_outside + "/" + f)) << f;
	}
	ASSERT_FALSE (session_wav.empty ());
	EXPECT_TRUE (exists (session_wav)) << "the session's own recording went at a stranger's word";
}

/* The engine's own removals still happen, and only inside: an unused take
 * marked for removal goes with its source; a file of the session's linked
 * out of it is left there. */
TEST_F (CraftedSession, TheEnginesOwnRemovalsStayInsideTheSession)
{
	new_session ("sent");
	const std::string sounds = _session->session_directory ().sound_path ();
	/* a file of ours, marked by the engine */
	const std::string ours = sounds + "/take.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (ours, { MediaTest::test_signal (480, 48000, 4) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	/* and a link in the sound folder to the user's file */
	const std::string link = sounds + "/linked.wav";
	ASSERT_EQ (::symlink ((_outside + "/by-path.wav").c_str (), link.c_str ()), 0);
	{
		std::shared_ptr<Source> a = SourceFactory::createExternal (DataType::AUDIO, *_session, ours, 0, Source::Flag (0));
		std::shared_ptr<Source> b = SourceFactory::createExternal (DataType::AUDIO, *_session, link, 0, Source::Flag (0));
		ASSERT_TRUE (a && b);
		a->mark_for_remove ();
		b->mark_for_remove ();
		_session->remove_source (a, true);
		_session->remove_source (b, true);
	}
	run_cycles (4);
	EXPECT_FALSE (exists (ours)) << "a source the engine marked kept its file";
	EXPECT_TRUE (exists (_outside + "/by-path.wav")) << "the user's file went through a link";
	EXPECT_FALSE (_session->holds_file (link));
	EXPECT_TRUE (_session->holds_file (sounds + "/anything.wav"));
	EXPECT_FALSE (_session->holds_file (_folder));
	EXPECT_FALSE (_session->holds_file (_folder + "/../my-music/by-path.wav"));
}

/* A session archive whose dead-files folder (the wastebasket) is a link to
 * the user's folder, and whose sound folder is one: the clean-up moves and
 * the flush deletes nothing there. */
TEST_F (CraftedSession, LinkedMediaFoldersAreNotEmptiedByTheCleanUp)
{
	const std::string dead = SessionDirectory (_folder).dead_path ();
	MediaTest::remove_tree (dead);
	ASSERT_EQ (::symlink (_outside.c_str (), dead.c_str ()), 0);
	const std::string elsewhere = _dir + "/elsewhere";
	ASSERT_TRUE (make_dirs (elsewhere));
	ASSERT_TRUE (MediaTest::write_sound_file (elsewhere + "/unused.wav", { MediaTest::test_signal (480, 48000, 5) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	const std::string midi = SessionDirectory (_folder).midi_path ();
	MediaTest::remove_tree (midi);
	ASSERT_EQ (::symlink (elsewhere.c_str (), midi.c_str ()), 0);

	new_session ("sent");
	CleanupReport trash;
	_session->cleanup_trash_sources (trash);
	EXPECT_TRUE (trash.paths.empty ());
	for (std::string const& f : { "by-path.wav", "by-search.wav", "song.mid" }) {
		EXPECT_TRUE (exists (_outside + "/" + f)) << f;
	}
	CleanupReport rep;
	_session->cleanup_sources (rep);
	EXPECT_TRUE (exists (elsewhere + "/unused.wav"));
	_session.reset ();
	for (std::string const& f : { "by-path.wav", "by-search.wav", "song.mid" }) {
		EXPECT_TRUE (exists (_outside + "/" + f)) << f;
	}
}

/* A source that names a pipe, a device or a folder is a missing file: the
 * load neither waits on it nor reads it; a file that is no sound is not
 * taken either. */
TEST_F (CraftedSession, SourcesThatAreNoPlainFilesAreMissing)
{
	const std::string fifo = _dir + "/a-pipe.wav";
	ASSERT_EQ (::mkfifo (fifo.c_str (), 0600), 0);
	std::ofstream (_outside + "/words.wav") << "root:x:0:0:root:/root:/bin/sh\n";
	craft ([&] (XMLNode& root) {
		add_source (root, fifo, "audio", "9000011");
		add_source (root, "/dev/zero", "audio", "9000012");
		add_source (root, _outside, "audio", "9000013");
		add_source (root, _outside + "/words.wav", "audio", "9000014");
	});
	ZELT::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [] (Session*, std::string, DataType) -> int { return 3; });
	new_session ("sent");
	for (char const* id : { "9000011", "9000012", "9000013", "9000014" }) {
		std::shared_ptr<Source> s = _session->source_by_id (ZELT::ID (id));
		ASSERT_TRUE (s) << id;
		EXPECT_TRUE (s->missing ()) << id << " " << s->name ();
	}
	EXPECT_TRUE (exists (_outside + "/words.wav"));
}
