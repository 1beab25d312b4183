/* What an import leaves in a saved session while it runs: saves asked for
 * meanwhile wait for its end, tracks it is still making (or made only for
 * now) are not written, nor are files used only for now. */

#include <string>
#include <unistd.h>
#include <vector>

#include "zelt/xml.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;
using Temporal::timepos_t;
using VelmorTest::state_text;

namespace {

std::string
saved_text (Session& s)
{
	return MediaTest::read_text (s.path () + "/" + s.snap_name () + statefile_suffix);
}

} // namespace

class ImportInProgressTest : public MediaEngineTest
{
};

/* A save asked for while a holder keeps saving off is written when the last
 * holder lets go, once however often it was asked for, and then holds what
 * the session is at that moment. */
TEST_F (ImportInProgressTest, SavesWaitForTheLastHolder)
{
	new_session ("defer");
	ASSERT_EQ (_session->save_state (), 0);
	int saved = 0;
	ZELT::ScopedConnection c;
	_session->StateSaved.connect_same_thread (c, [&] (std::string) { ++saved; });

	{
		Session::StateProtector outer (_session.get ());
		{
			Session::StateProtector inner (_session.get ());
			_session->new_audio_track (1, 2, nullptr, 1, "During", PresentationInfo::max_order);
			EXPECT_EQ (_session->save_state (), 0);
			EXPECT_EQ (_session->save_state (), 0);
			EXPECT_TRUE (_session->save_deferred ());
			EXPECT_EQ (_session->n_deferred_saves (), 1u);
		}
		/* one holder is left: still nothing written */
		EXPECT_EQ (saved, 0);
		EXPECT_EQ (saved_text (*_session).find ("During"), std::string::npos);
		_session->new_audio_track (1, 2, nullptr, 1, "Later", PresentationInfo::max_order);
	}
	EXPECT_FALSE (_session->save_deferred ());
	EXPECT_EQ (_session->n_deferred_saves (), 0u);
	EXPECT_EQ (saved, 1);
	const std::string text = saved_text (*_session);
	EXPECT_NE (text.find ("During"), std::string::npos);
	EXPECT_NE (text.find ("Later"), std::string::npos);

	/* with nothing held, a save is written at once */
	EXPECT_EQ (_session->save_state (), 0);
	EXPECT_EQ (saved, 2);
}

/* Different saves held back are all written, in the order asked for; a
 * template is written at once, held or not. */
TEST_F (ImportInProgressTest, EveryKindOfHeldSaveRunsAfterwards)
{
	new_session ("kinds");
	std::vector<std::string> order;
	ZELT::ScopedConnection c;
	_session->StateSaved.connect_same_thread (c, [&] (std::string n) { order.push_back (n); });
	{
		Session::StateProtector sp (_session.get ());
		EXPECT_EQ (_session->save_state ("snap-b"), 0);
		EXPECT_EQ (_session->save_state (""), 0);
		EXPECT_EQ (_session->save_state ("snap-b"), 0);
		EXPECT_EQ (_session->n_deferred_saves (), 2u);
		EXPECT_NE (0, ::access ((_session->path () + "/snap-b" + statefile_suffix).c_str (), F_OK));
	}
	ASSERT_EQ (order.size (), 2u);
	EXPECT_EQ (order[0], "snap-b");
	EXPECT_EQ (order[1], "kinds");
}

/* A track marked transient is not written, nor is its playlist; the mark
 * cleared, it is saved like any other, and the mark itself never reaches
 * the file. */
TEST_F (ImportInProgressTest, TransientTracksAreNotSaved)
{
	new_session ("transient");
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Importing", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> t = tl.front ();
	const std::string playlist_id = t->playlist ()->id ().to_s ();

	struct Case {
		bool transient;
		bool saved;
	} const cases[] = { { true, false }, { false, true }, { true, false } };
	for (Case const& k : cases) {
		t->presentation_info ().set_transient (k.transient);
		EXPECT_EQ (t->presentation_info ().transient (), k.transient);
		const std::string text = state_text (*_session);
		EXPECT_EQ (text.find ("\"Importing\"") != std::string::npos, k.saved) << k.transient;
		EXPECT_EQ (text.find (playlist_id) != std::string::npos, k.saved) << k.transient;
		EXPECT_EQ (text.find ("Transient"), std::string::npos);
	}

	/* reloaded without it */
	ASSERT_EQ (_session->save_state (), 0);
	tl.clear ();
	t.reset ();
	_session.reset ();
	RegionFactory::delete_all_regions ();
	new_session ("transient");
	EXPECT_FALSE (_session->route_by_name ("Importing"));
}

/* A file used only for now is neither a source nor a region of the saved
 * session, on a track of its own or on one that stays; the same file used
 * for good is both. */
TEST_F (ImportInProgressTest, TemporarySourcesAreNotSaved)
{
	new_session ("temporary");
	const std::string outside = _dir + "/for-now.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (outside, { MediaTest::test_signal (4800, 48000, 5) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Stays", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);

	struct Case {
		Source::Flag flag;
		char const* name;
		bool saved;
	} const cases[] = {
		{ Source::Temporary, "for-now-region", false },
		{ Source::Flag (0), "for-good-region", true },
	};
	for (Case const& k : cases) {
		std::shared_ptr<Source> s = SourceFactory::createExternal (DataType::AUDIO, *_session, outside, 0, k.flag, true, false);
		ASSERT_TRUE (s);
		EXPECT_EQ (s->temporary (), !k.saved);
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string (k.name));
		plist.add (Properties::length, s->length ());
		plist.add (Properties::whole_file, true);
		std::shared_ptr<Region> whole = RegionFactory::create (s, plist, true);
		ASSERT_TRUE (whole);
		EXPECT_EQ (whole->uses_temporary_source (), !k.saved);
		plist.add (Properties::whole_file, false);
		std::shared_ptr<Region> r = RegionFactory::create (whole, plist, true);
		tl.front ()->playlist ()->add_region (r, timepos_t ((samplepos_t) 0));

		const std::string text = state_text (*_session);
		EXPECT_EQ (text.find (k.name) != std::string::npos, k.saved) << k.name;
		EXPECT_EQ (text.find (s->id ().to_s ()) != std::string::npos, k.saved) << k.name;
		/* the track itself is saved either way */
		EXPECT_NE (text.find ("\"Stays\""), std::string::npos);
	}
}
