/* The loaders against damage made to order (tests/mutator.h, fixed seeds): mutated
 * state files, sound and MIDI files and session archives. Each one is refused with a
 * reason or loaded, never crashes or hangs, never changes or loses the file it read, and
 * what it loads holds nothing that is not finite. */

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "media_fixture.h"
#include "mutator.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/session/session_archive.h"
#include "velmor/util/utils.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"

using namespace VELMOR;
using Temporal::timepos_t;
using VelmorTest::Mutator;

namespace {

std::string
read_all (std::string const& path)
{
	std::string s;
	ZELT::read_file (path, s);
	return s;
}

// Truncating matters because the tests write one path again and again: a shorter damaged text must
// not keep the tail of the longer one before it. Binary mode keeps the bytes as given, and the
// stream is flushed and closed on return, before a loader opens the file.
void
write_all (std::string const& path, std::string const& s)
{
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	out << s;
}

/* every path below `dir` */
void
list_tree (std::string const& dir, std::set<std::string>& out)
{
	DIR* d = opendir (dir.c_str ());
	// A directory that can't be opened adds nothing, so the caller sees it just like an empty one.
	if (!d) {
		return;
	}
	while (struct dirent* e = readdir (d)) {
		const std::string n = e->d_name;
		// Following "." would recurse into the same directory without end, and ".." would climb
		// out of the tree.
		if (n == "." || n == "..") {
			continue;
		}
		const std::string p = dir + "/" + n;
		out.insert (p);
		struct stat st;
		// lstat doesn't follow symbolic links: a link is listed as a path but never walked into,
		// so one unpacked from an archive can't lead the listing elsewhere or round in a circle.
		if (lstat (p.c_str (), &st) == 0 && S_ISDIR (st.st_mode)) {
			list_tree (p, out);
		}
	}
	closedir (d);
}

/* A plain tar of (name, data) entries. */
std::string
tar_of (std::vector<std::pair<std::string, std::string>> const& entries)
{
	std::string t;
	for (auto const& e : entries) {
		// A name ending in a slash becomes a directory entry ('5'), any other a regular file
		// ('0'). Names must not be empty, since back() is called on them.
		const std::string h = VelmorTest::tar_header (e.first, e.second.size (), e.first.back () == '/' ? '5' : '0');
		// Data is padded with zeros to whole 512-byte blocks: 3000 bytes leave 440 in the last
		// block, so 72 are added. The outer modulo keeps data of length 0, or of an exact
		// multiple, from gaining a whole extra block.
		t += h + e.second + std::string ((512 - e.second.size () % 512) % 512, '\0');
	}
	// Two zero blocks mark the end of a tar.
	return t + std::string (1024, '\0');
}

} // namespace

class LoaderFuzz : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("fuzz");
	}
};

TEST_F (LoaderFuzz, MutatedStateFilesLoadOrAreRefusedAndTheFileStays)
{
	std::shared_ptr<AudioTrack> vox = track_playing ({ MediaTest::test_signal (4800, 48000, 1) }, "Vox");
	_session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys",
	                          PresentationInfo::max_order);
	RouteList bus = _session->new_audio_route (2, 2, nullptr, 1, "Verb", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (vox->add_aux_send (bus.front (), std::shared_ptr<Processor> ()), 0);
	_session->new_route_group ("G")->add (vox);
	_session->locations ()->add (new Location (*_session, timepos_t (1000), timepos_t (1000), "m1", Location::IsMark));
	_session->locations ()->add (new Location (*_session, timepos_t (48000), timepos_t (96000), "loop", Location::IsAutoLoop));
	ASSERT_EQ (_session->save_state (), 0);
	const std::string folder = _session->path ();
	const std::string state_file = folder + "/fuzz" + statefile_suffix;
	// The session is closed before its file is read, so the good text is the final one and no open
	// session shares the folder with those loaded below. The folder's path was copied beforehand
	// for that reason.
	_session.reset ();
	const std::string good = read_all (state_file);

	int loaded = 0, refused = 0;
	for (uint32_t seed = 1; seed <= 40; ++seed) {
		SCOPED_TRACE (testing::Message () << "seed " << seed);
		Mutator m (seed);
		std::string damaged;
		// Seeds 4, 8, ... 40 damage the raw text, which may no longer parse. The other thirty
		// change the parsed tree and write it out again, so that the damage lies in the elements
		// and their values. The tree is parsed afresh from the good text each time, so damage
		// doesn't add up from seed to seed.
		if (seed % 4 == 0) {
			damaged = m.bytes (good);
		} else {
			XMLTree t;
			ASSERT_TRUE (t.read_buffer (good));
			m.tree (*t.root ());
			damaged = t.write_buffer ();
		}
		write_all (state_file, damaged);
		::unlink ((state_file + ".original").c_str ());
		std::unique_ptr<Session> s;
		// A SessionException must carry a message of more than ten characters; a
		// failed_constructor is accepted as it is. The handler for std::exception stays last, as
		// handlers are tried in order.
		try {
			s.reset (new Session (*_engine, folder, "fuzz"));
		} catch (SessionException const& e) {
			EXPECT_GT (strlen (e.what ()), 10u);
		} catch (failed_constructor const&) {
		} catch (std::exception const& e) {
			ADD_FAILURE () << "a load failed with an unexpected exception: " << e.what ();
		}
		/* whatever the load did, the file it read is as it was */
		EXPECT_EQ (read_all (state_file), damaged);
		if (!s) {
			++refused;
			continue;
		}
		++loaded;
		/* what it holds is finite, and it saves */
		for (auto const& r : *s->get_routes ()) {
			EXPECT_TRUE (std::isfinite (r->gain_control ()->get_value ())) << r->name ();
			std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
			// The cast gives null for a route that is not a track, such as the bus.
			if (t && t->playlist ()) {
				for (auto const& reg : t->playlist ()->region_list ()) {
					std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (reg);
					if (ar) {
						EXPECT_TRUE (std::isfinite (ar->scale_amplitude ()));
						EXPECT_LE (std::fabs (ar->scale_amplitude ()), AudioRegion::max_scale_amplitude);
					}
				}
			}
		}
		// This comes before save_state, which writes the session's state anew: the copy kept aside
		// must equal the damaged text byte for byte.
		if (!s->load_problems ().empty ()) {
			EXPECT_EQ (read_all (s->damaged_state_copy ()), damaged);
		}
		EXPECT_EQ (s->save_state (), 0);
		// Closed here, before the next seed overwrites the state file in the same folder.
		s.reset ();
	}
	/* the mutations reach both ways out */
	EXPECT_GT (loaded, 0);
	EXPECT_GT (refused, 0);
}

TEST_F (LoaderFuzz, MutatedSoundAndMidiFilesImportOrAreRefusedByName)
{
	const std::string wav = _dir + "/base.wav", flac = _dir + "/base.flac";
	ASSERT_TRUE (MediaTest::write_sound_file (wav, { MediaTest::test_signal (9000, 44100, 4), MediaTest::test_signal (9000, 44100, 5) }, 44100,
	                                          SF_FORMAT_WAV | SF_FORMAT_PCM_24));
	ASSERT_TRUE (MediaTest::write_sound_file (flac, { MediaTest::test_signal (20000, 48000, 6) }, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
	/* two tracks: notes, a controller, a tempo */
	const std::string midi ("MThd\0\0\0\6\0\1\0\2\1\xe0"
	                        "MTrk\0\0\0\x0b\0\xff\x51\3\x07\xa1\x20\0\xff\x2f\0"
	                        "MTrk\0\0\0\x14\0\x90\x3c\x64\x60\x80\x3c\0\0\xb0\x07\x50\x10\x90\x40\x40\0\xff\x2f\0",
	                        14 + 8 + 11 + 8 + 20);
	// The MIDI string was built with an explicit length, 61 bytes, because it holds zero bytes and
	// would otherwise end at the first.
	const struct {
		const char* name;
		std::string bytes;
	} bases[] = { { "wav", read_all (wav) }, { "flac", read_all (flac) }, { "mid", midi } };

	for (auto const& b : bases) {
		for (uint32_t seed = 1; seed <= 25; ++seed) {
			SCOPED_TRACE (testing::Message () << b.name << " seed " << seed);
			// Mixing in the length of the base gives each format its own run of damage for the
			// same seed number, repeatable as long as that length stays the same.
			Mutator m (seed * 7919 + b.bytes.size ());
			const std::string path = _dir + "/mutated-" + std::to_string (seed) + "." + b.name;
			const std::string damaged = m.bytes (b.bytes);
			write_all (path, damaged);
			ImportStatus st;
			st.paths.push_back (path);
			_session->import_files (st);
			EXPECT_TRUE (st.done.load ());
			EXPECT_EQ (read_all (path), damaged);
			// No sources means the import was refused, and the error must then name the file.
			if (st.sources.empty ()) {
				EXPECT_NE (st.error.find (path), std::string::npos) << "[" << st.error << "]";
				continue;
			}
			for (auto const& src : st.sources) {
				std::shared_ptr<AudioFileSource> a = std::dynamic_pointer_cast<AudioFileSource> (src);
				if (!a) {
					continue;
				}
				// The samples are read back from the file the import made, so the check covers
				// what lies on disk.
				for (auto const& ch : MediaTest::read_sound_file (a->path ())) {
					for (float v : ch) {
						ASSERT_TRUE (std::isfinite (v));
					}
				}
				EXPECT_GE (a->natural_position ().samples (), 0);
			}
		}
	}
}

TEST_F (LoaderFuzz, MutatedArchivesUnpackInsideTheirFolderOrNotAtAll)
{
	const std::string state = read_all (_session->path () + "/fuzz" + statefile_suffix);
	const std::string sound (3000, 'a');
	const std::string base = tar_of ({ { "s/", "" }, { "s/s.praxel", state }, { "s/interchange/", "" }, { "s/interchange/s/audiofiles/a.wav", sound } });
	const std::string root = _dir + "/unpacking";
	ASSERT_TRUE (make_dirs (root));
	int unpacked = 0;
	for (uint32_t seed = 1; seed <= 60; ++seed) {
		SCOPED_TRACE (testing::Message () << "seed " << seed);
		Mutator m (seed);
		const std::string arch = _dir + "/mutated.tar";
		write_all (arch, m.bytes (base, 3));
		const std::string target = root + "/t" + std::to_string (seed);
		// The target is made before the first listing; otherwise it would count as new itself and
		// fail the check below, which accepts only paths beneath it.
		ASSERT_TRUE (make_dirs (target));
		std::set<std::string> before;
		list_tree (_dir, before);
		std::string path, snap;
		const int r = inflate_session (arch, target, path, snap);
		std::set<std::string> after;
		list_tree (_dir, after);
		for (auto const& p : after) {
			// The slash is part of the comparison: without it, a file in "t12" would pass as being
			// inside "t1".
			if (!before.count (p)) {
				/* nothing new anywhere but inside the target */
				EXPECT_EQ (p.compare (0, target.size () + 1, target + "/"), 0) << p;
			}
		}
		if (r == 0) {
			++unpacked;
			EXPECT_EQ (path.compare (0, target.size (), target), 0) << path;
		} else {
			EXPECT_FALSE (inflate_error (r).empty ());
			/* a refused archive leaves nothing behind */
			std::set<std::string> inside;
			list_tree (target, inside);
			EXPECT_TRUE (inside.empty ()) << r << ": " << inflate_error (r);
		}
	}
	// At least one damaged archive must still unpack, or the checks on a successful result would
	// never have run.
	EXPECT_GT (unpacked, 0);
}
