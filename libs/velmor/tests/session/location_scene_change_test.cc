#include "fixture.h"

#include "zelt/xml.h"

#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"

using namespace VELMOR;

/* A location's MIDI scene change is saved with it and read back, copied
 * with it, kept in range, and announced when it is set or taken away; a
 * location without one saves none. */
class LocationSceneChangeTest : public EngineTest
{
};

TEST_F (LocationSceneChangeTest, SavedCopiedAndAnnouncedWithTheLocation)
{
	new_session ("scenes");
	Location l (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "verse", Location::IsMark);
	EXPECT_FALSE (l.scene_change ());
	int announced = 0;
	ZELT::ScopedConnection c;
	Location::scene_changed.connect_same_thread (c, [&] (Location* x) { announced += x == &l; });

	l.set_scene_change (std::shared_ptr<SceneChange> (new MIDISceneChange (9, 2, 41)));
	EXPECT_EQ (1, announced);

	std::unique_ptr<XMLNode> state (&l.get_state ());
	Location back (*_session, *state);
	std::shared_ptr<MIDISceneChange> msc = std::dynamic_pointer_cast<MIDISceneChange> (back.scene_change ());
	ASSERT_TRUE (msc);
	EXPECT_EQ (9, msc->channel ());
	EXPECT_EQ (2, msc->bank ());
	EXPECT_EQ (41, msc->program ());

	/* a copy has its own */
	Location copy (back, true);
	std::shared_ptr<MIDISceneChange> cc = std::dynamic_pointer_cast<MIDISceneChange> (copy.scene_change ());
	ASSERT_TRUE (cc);
	EXPECT_NE (cc.get (), msc.get ());
	EXPECT_EQ (41, cc->program ());

	/* taken away: saved without it */
	l.set_scene_change (std::shared_ptr<SceneChange> ());
	EXPECT_EQ (2, announced);
	std::unique_ptr<XMLNode> none (&l.get_state ());
	EXPECT_FALSE (none->child (MIDISceneChange::xml_node_name));
	Location plain (*_session, *none);
	EXPECT_FALSE (plain.scene_change ());

	/* values out of range are kept at the ends */
	struct Case {
		int channel, bank, program;
		int want_channel, want_bank, want_program;
	} const cases[] = {
		{ 0, 0, 0, 0, 0, 0 },
		{ 16, 128, 200, 15, 127, 127 },
		{ -3, -1, -7, 0, -1, -1 },
	};
	for (Case const& k : cases) {
		MIDISceneChange m (k.channel, k.bank, k.program);
		EXPECT_EQ (k.want_channel, m.channel ());
		EXPECT_EQ (k.want_bank, m.bank ());
		EXPECT_EQ (k.want_program, m.program ());
	}
}
