/* The chord table: the chords the editors list, naming the chord a set of
 * notes forms, and chords the user adds. */

#include <algorithm>

#include <gtest/gtest.h>

#include "velmor/music/chord_provider.h"

using namespace VELMOR;

namespace {

class ChordTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ChordProvider::chord_info.clear ();
		ChordProvider::load_12tet_chords ();
	}
	void TearDown () override { ChordProvider::chord_info.clear (); }
	ChordProvider _p;
};

} // namespace

TEST_F (ChordTest, TheTableHoldsTheEditorsChordNamesOnce)
{
	/* the names the MIDI editors offer by default */
	const char* names[] = { "maj", "min", "sus4", "sus2", "dim", "aug", "maj7", "7", "min7", "min6", "min7b5", "dim7", "sus2/7",
	                        "sus4/7", "maj7#5", "dom9", "9", "min9", "add9", "min/9", "maj6", "maj6/9", "gtr5maj", "gtr5min" };
	for (const char* n : names) {
		ChordProvider::ChordInfo const* c = ChordProvider::by_short_name (n);
		ASSERT_TRUE (c) << n;
		EXPECT_EQ (c->intervals.front (), 0) << n;
		EXPECT_TRUE (std::is_sorted (c->intervals.begin (), c->intervals.end ())) << n;
		EXPECT_EQ (c->hash, ChordProvider::hash_intervals (c->intervals)) << n;
		EXPECT_FALSE (c->canonical_name.empty ()) << n;
	}
	EXPECT_FALSE (ChordProvider::by_short_name ("no-such-chord"));
	/* loading again adds nothing */
	const size_t n = ChordProvider::chord_info.size ();
	ChordProvider::load_12tet_chords ();
	EXPECT_EQ (ChordProvider::chord_info.size (), n);
	/* names of a chord come from its intervals */
	EXPECT_EQ (_p.canonical_name ({ 0, 4, 7, 10 }), "Dominant seventh");
	EXPECT_EQ (_p.short_name ({ 0, 3, 6, 9 }), "dim7");
	EXPECT_EQ (_p.other_names ({ 0, 3, 7 }), std::vector<std::string> ({ "m", "-", "minor" }));
	EXPECT_EQ (_p.canonical_name ({ 0, 1, 2 }), "");
	EXPECT_TRUE (_p.other_names ({ 0, 1, 2 }).empty ());
	/* different interval lists hash apart, even of one set of tones */
	EXPECT_NE (ChordProvider::hash_intervals ({ 0, 4, 7 }), ChordProvider::hash_intervals ({ 0, 7, 4 }));
	EXPECT_NE (ChordProvider::hash_intervals ({ 0, 4, 7 }), ChordProvider::hash_intervals ({ 0, 4, 7, 0 }));
}

TEST_F (ChordTest, NotesAreNamedByRootChordAndBass)
{
	struct Case {
		std::vector<int> notes;
		const char* name;
	} const cases[] = {
		{ { 60, 64, 67 }, "Cmaj" },
		{ { 57, 60, 64 }, "Amin" },
		{ { 62, 66, 69, 72 }, "D7" },
		{ { 60, 63, 66, 69 }, "Cdim7" },
		{ { 48, 64, 67, 72, 76 }, "Cmaj" },  /* spread and doubled */
		{ { 64, 67, 72 }, "Cmaj/E" },        /* first inversion */
		{ { 67, 72, 76 }, "Cmaj/G" },        /* second inversion */
		{ { 55, 65, 69, 72 }, "Fadd9/G" }, /* the bass is the ninth */
		{ { 60, 67 }, "C5" },
		{ { 66, 70, 73, 76 }, "F#7" },
		{ { 60, 62, 64, 67 }, "Cadd9" },
		/* nothing to name */
		{ { 60 }, "" },
		{ { 60, 72 }, "" },
		{ { 60, 61, 62 }, "" },
		{ {}, "" },
	};
	for (auto const& c : cases) {
		std::string notes;
		for (int n : c.notes) notes += std::to_string (n) + " ";
		EXPECT_EQ (_p.identify_chord (c.notes), c.name) << notes;
	}
}

TEST_F (ChordTest, AddedChordsAreFoundAndNamed)
{
	ChordProvider::ChordInfo c ({ 0, 3, 7, 13 }, "Minor flat ninth", "minb9", { "mb9" });
	c.hash = 0; /* the table computes its own */
	ChordProvider::add_chord (c);
	ChordProvider::ChordInfo const* found = ChordProvider::by_short_name ("minb9");
	ASSERT_TRUE (found);
	EXPECT_EQ (found->hash, ChordProvider::hash_intervals ({ 0, 3, 7, 13 }));
	EXPECT_EQ (_p.canonical_name ({ 0, 3, 7, 13 }), "Minor flat ninth");
	EXPECT_EQ (_p.identify_chord ({ 62, 65, 69, 75 }), "Dminb9");
	/* the same chord again renames it, it is not listed twice */
	const size_t n = ChordProvider::chord_info.size ();
	ChordProvider::add_chord (ChordProvider::ChordInfo ({ 0, 3, 7, 13 }, "Minor seventh-less flat nine", "minb9"));
	EXPECT_EQ (ChordProvider::chord_info.size (), n);
	EXPECT_EQ (_p.canonical_name ({ 0, 3, 7, 13 }), "Minor seventh-less flat nine");
	/* a provider that chooses nothing draws no chord */
	std::vector<int> notes { 1 };
	bool arp = true;
	EXPECT_FALSE (_p.get_midi_chord (60, notes, arp));
	EXPECT_EQ (notes, std::vector<int> { 1 });
	EXPECT_TRUE (arp);
}
