/* Musical keys and modes: which notes are in a key, where an edit off the
 * key lands under each policy, and the keys of a session and its tracks
 * (inherited, announced, saved). */

#include <memory>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/music/musical_key.h"
#include "velmor/music/musical_mode.h"
#include "velmor/music/scale_provider.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../fixture.h"

using namespace VELMOR;

TEST (MusicalMode, TheTwelveToneTableListsNamedModesWithStepsInsideTheOctave)
{
	EXPECT_EQ (MusicalMode::tones_in (TwelveTone), 12);
	EXPECT_EQ (MusicalMode::tones_in ((TuningSystem) 7), 0);
	ASSERT_FALSE (MusicalMode::modes_by_tuning ().empty ());
	EXPECT_EQ (MusicalMode::modes_by_tuning ().front ().second.name (), "Major");
	for (auto const& e : MusicalMode::modes_by_tuning ()) {
		MusicalMode const& m = e.second;
		EXPECT_EQ (e.first, TwelveTone) << m.name ();
		ASSERT_FALSE (m.steps ().empty ()) << m.name ();
		EXPECT_EQ (m.steps ().front (), 0.f) << m.name ();
		for (size_t i = 1; i < m.steps ().size (); ++i) {
			EXPECT_LT (m.steps ()[i - 1], m.steps ()[i]) << m.name ();
		}
		EXPECT_LT (m.steps ().back (), 12.f) << m.name ();
		/* a mode made from its name is the mode of the table */
		EXPECT_EQ (MusicalMode (m.name ()), m);
	}
	EXPECT_FALSE (MusicalMode ("No Such Mode").known ());
}

TEST (MusicalKey, NotesInKeyFollowTheRootAndModeInEveryOctave)
{
	struct Case {
		float root;
		const char* mode;
		std::vector<int> in;
		std::vector<int> out;
	} const cases[] = {
		{ 0, "Major", { 0, 2, 4, 5, 7, 9, 11, 60, 127 }, { 1, 3, 6, 8, 10, 61, 126 } },
		{ 9, "Minor", { 57, 59, 60, 62, 64, 65, 67, 69 }, { 58, 61, 63, 66, 68 } },
		/* only the root's place in the octave counts */
		{ 64, "Major", { 4, 6, 8, 9, 11, 13, 15, 64 }, { 5, 7, 10, 12 } },
		{ 2, "Dorian", { 2, 4, 5, 7, 9, 11, 12 }, { 3, 6, 10 } },
		{ 0, "Major Pentatonic", { 0, 2, 4, 7, 9 }, { 5, 11 } },
		/* a mode without steps constrains nothing */
		{ 0, "No Such Mode", { 0, 1, 6, 127 }, {} },
	};
	for (auto const& c : cases) {
		MusicalKey k (c.root, c.mode);
		for (int n : c.in) {
			EXPECT_TRUE (k.in_key (n)) << c.mode << " on " << c.root << ": " << n;
		}
		for (int n : c.out) {
			EXPECT_FALSE (k.in_key (n)) << c.mode << " on " << c.root << ": " << n;
		}
	}
}

TEST (MusicalKey, ConformingMovesOffKeyNotesAsThePolicySays)
{
	const MusicalKey cmaj (0, "Major");
	struct Case {
		int note;
		KeyEnforcementPolicy policy;
		int expect;
	} const cases[] = {
		{ 62, NoKeyEnforcement, 62 },
		{ 61, NoKeyEnforcement, 61 },
		{ 61, DimNonScaleNotes | ShowScaleInBackground, 61 },
		{ 61, NoNonScaleMouseEdits, -1 },
		{ 62, NoNonScaleMouseEdits, 62 },
		{ 61, ForceNextLower, 60 },
		{ 61, ForceNextHigher, 62 },
		{ 66, ForceNextLower, 65 },
		{ 66, ForceNextHigher, 67 },
		/* nearest: a tie (F sharp between F and G) goes down */
		{ 66, ForceNearest, 65 },
		{ 63, ForceNearest, 62 },
		/* forcing wins over refusing */
		{ 61, NoNonScaleMouseEdits | ForceNextHigher, 62 },
		/* nothing beyond the ends of the MIDI range */
		{ 128, NoKeyEnforcement, -1 },
		{ -1, ForceNearest, -1 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (cmaj.conform_midi_note (c.note, c.policy), c.expect) << c.note << " policy " << c.policy;
	}
	/* no higher note of B major's key above 127 when 127 (G) is off it */
	const MusicalKey bmaj (11, "Major");
	EXPECT_FALSE (bmaj.in_key (127));
	EXPECT_EQ (bmaj.conform_midi_note (127, ForceNextHigher), -1);
	EXPECT_EQ (bmaj.conform_midi_note (127, ForceNextLower), 126);
}

TEST (MusicalKey, StateKeepsRootModeAndUnlistedSteps)
{
	const MusicalKey a (9, "Harmonic Minor");
	std::unique_ptr<XMLNode> n (&a.get_state ());
	std::unique_ptr<MusicalKey> b (MusicalKey::from_state (*n));
	ASSERT_TRUE (b);
	EXPECT_EQ (*b, a);

	/* a mode this version does not list comes back with its saved steps */
	const MusicalKey odd (2, MusicalMode ("Own", TwelveTone, { 0, 1, 5 }));
	std::unique_ptr<XMLNode> on (&odd.get_state ());
	std::unique_ptr<MusicalKey> back (MusicalKey::from_state (*on));
	ASSERT_TRUE (back);
	EXPECT_EQ (back->mode ().steps (), std::vector<float> ({ 0, 1, 5 }));
	EXPECT_TRUE (back->in_key (3));
	EXPECT_FALSE (back->in_key (4));

	XMLNode bad ("MusicalKey");
	bad.set_property ("root", std::string ("nan"));
	bad.set_property ("mode", std::string ("Major"));
	EXPECT_FALSE (MusicalKey::from_state (bad));
	XMLNode other ("Something");
	EXPECT_FALSE (MusicalKey::from_state (other));
}

TEST (ScaleProvider, AChildTakesItsParentsKeyUntilItHasItsOwn)
{
	ScaleProvider parent;
	ScaleProvider child (&parent);
	int heard = 0;
	ZELT::ScopedConnection c;
	child.KeyChanged.connect_same_thread (c, [&] { ++heard; });

	EXPECT_EQ (child.key (), nullptr);
	EXPECT_EQ (child.scale_provider_origin (), nullptr);

	const MusicalKey d (2, "Minor");
	parent.set_key (&d);
	ASSERT_TRUE (child.key ());
	EXPECT_EQ (*child.key (), d);
	EXPECT_EQ (child.scale_provider_origin (), &parent);
	EXPECT_EQ (heard, 1);

	/* its own key is a copy: the caller's may go */
	{
		MusicalKey e (4, "Lydian");
		child.set_key (&e);
	}
	EXPECT_EQ (child.key ()->mode_name (), "Lydian");
	EXPECT_EQ (child.scale_provider_origin (), &child);
	EXPECT_EQ (heard, 2);
	/* the same key again changes nothing */
	MusicalKey e2 (4, "Lydian");
	child.set_key (&e2);
	EXPECT_EQ (heard, 2);

	/* the parent's changes do not reach a child with a key of its own */
	const MusicalKey f (5, "Major");
	parent.set_key (&f);
	EXPECT_EQ (heard, 2);
	EXPECT_EQ (child.key ()->mode_name (), "Lydian");

	/* removing its own key brings the parent's back */
	child.set_key (nullptr);
	EXPECT_EQ (*child.key (), f);
	EXPECT_EQ (heard, 3);

	/* no provider becomes its own ancestor */
	parent.set_scale_provider_parent (&child);
	EXPECT_EQ (parent.scale_provider_parent (), nullptr);
}

TEST (ScaleProvider, AParentThatGoesFirstLeavesTheChildWithoutIt)
{
	std::unique_ptr<ScaleProvider> parent (new ScaleProvider);
	ScaleProvider child (parent.get ());
	const MusicalKey d (2, "Minor");
	parent->set_key (&d);
	parent.reset ();
	EXPECT_EQ (child.scale_provider_parent (), nullptr);
	EXPECT_EQ (child.key (), nullptr);
}

class TrackKeyTest : public EngineTest
{
};

/* A track takes the session's key, tells its key and policy changes as
 * property changes, and both keys and the policy survive save and reload. */
TEST_F (TrackKeyTest, KeysAndPolicySurviveSaveAndReload)
{
	new_session ("keys");
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 2, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 2u);
	std::shared_ptr<MidiTrack> own = mt.front ();
	std::shared_ptr<MidiTrack> inherits = mt.back ();

	std::vector<ZELT::PropertyChange> changes;
	ZELT::ScopedConnection c;
	inherits->PropertyChanged.connect_same_thread (c, [&] (ZELT::PropertyChange const& p) { changes.push_back (p); });

	const MusicalKey session_key (7, "Mixolydian");
	_session->set_key (&session_key);
	ASSERT_TRUE (inherits->key ());
	EXPECT_EQ (*inherits->key (), session_key);
	EXPECT_EQ (inherits->scale_provider_origin (), static_cast<ScaleProvider const*> (_session.get ()));
	ASSERT_EQ (changes.size (), 1u);
	EXPECT_TRUE (changes.back ().contains (Properties::musical_mode));

	inherits->set_key_enforcement_policy (ShowScaleInBackground | ForceNearest);
	ASSERT_EQ (changes.size (), 2u);
	EXPECT_TRUE (changes.back ().contains (Properties::key_enforcement));

	const MusicalKey track_key (3, "Dorian");
	own->set_key (&track_key);
	EXPECT_EQ (own->scale_provider_origin (), static_cast<ScaleProvider const*> (own.get ()));
	EXPECT_TRUE (_session->dirty ());

	const std::string own_name = own->name ();
	const std::string inh_name = inherits->name ();
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	c.disconnect ();
	own.reset ();
	inherits.reset ();
	mt.clear ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "keys"));
	ASSERT_TRUE (_session->own_key ());
	EXPECT_EQ (*_session->own_key (), session_key);
	std::shared_ptr<Route> o = _session->route_by_name (own_name);
	std::shared_ptr<Route> i = _session->route_by_name (inh_name);
	ASSERT_TRUE (o && i);
	ASSERT_TRUE (o->own_key ());
	EXPECT_EQ (*o->own_key (), track_key);
	EXPECT_EQ (o->key_enforcement_policy (), NoKeyEnforcement);
	EXPECT_FALSE (i->own_key ());
	ASSERT_TRUE (i->key ());
	EXPECT_EQ (*i->key (), session_key);
	EXPECT_EQ (i->key_enforcement_policy (), ShowScaleInBackground | ForceNearest);
	EXPECT_FALSE (_session->dirty ());
}
