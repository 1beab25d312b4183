/*
 * Checks the map from key names to values and back for each keyboard layout. Tables of cases
 * select a layout, look up a key's value or a value's label, and compare; later tests check the
 * range of the notes and what rebinding, switching layouts and clearing leave behind. A lookup
 * without a result gives -1 for a key and null for a label.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared_widgets/piano_key_bindings.h"

namespace {

using L = PianoKeyBindings::Layout;

// Starts from a fresh object for each call, so a case can't see bindings left by the layout before
// it.
PianoKeyBindings
bindings_for (L l)
{
	PianoKeyBindings b;
	b.set_layout (l);
	return b;
}

// The match is exact: another case or a trailing space gives NoKeys, the same result as "None".
TEST (PianoKeyBindingsTest, LayoutNamesAreExact)
{
	struct Case {
		char const* name;
		L layout;
	} const cases[] = {
		{ "QWERTY", L::QWERTY },
		{ "QWERTZ", L::QWERTZ },
		{ "AZERTY", L::AZERTY },
		{ "DVORAK", L::DVORAK },
		{ "QWERTY Single", L::QWERTYSingle },
		{ "QWERTZ Single", L::QWERTZSingle },
		{ "None", L::NoKeys },
		{ "qwerty", L::NoKeys },
		{ "QWERTY ", L::NoKeys },
		{ "", L::NoKeys },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (PianoKeyBindings::layout (c.name), c.layout) << '"' << c.name << '"';
	}
}

TEST (PianoKeyBindingsTest, KeysPlayTheirLayoutsValues)
{
	struct Case {
		L layout;
		char const* key;
		// Values 0..127 are notes relative to the key octave: "z" is 12, and at octave 4 it plays
		// 12 + 12 * 4 = 60. The keyboard uses 128 for the rest and 129 for the sustain. -1 means
		// unbound, while -2 and below mark keys that are bound but silent, which the keyboard
		// swallows instead of passing on.
		int value;
	} const cases[] = {
		/* QWERTY: the lower rows an octave below the upper ones, gaps silent */
		{ L::QWERTY, "z", 12 }, { L::QWERTY, "s", 13 }, { L::QWERTY, "m", 23 },
		{ L::QWERTY, "q", 24 }, { L::QWERTY, "2", 25 }, { L::QWERTY, "y", 33 },
		{ L::QWERTY, "p", 40 }, { L::QWERTY, "a", -2 }, { L::QWERTY, "f", -3 },
		{ L::QWERTY, "1", -4 }, { L::QWERTY, "4", -5 }, { L::QWERTY, "8", -6 },
		{ L::QWERTY, "space", 128 }, { L::QWERTY, "Tab", 129 }, { L::QWERTY, "F1", -1 },
		{ L::QWERTY, "l", -1 },
		/* QWERTZ: Y and Z change places, the gaps stay silent */
		{ L::QWERTZ, "y", 12 }, { L::QWERTZ, "z", 33 }, { L::QWERTZ, "a", -2 },
		{ L::QWERTZ, "q", 24 }, { L::QWERTZ, "F1", -1 },
		/* AZERTY */
		{ L::AZERTY, "w", 12 }, { L::AZERTY, "comma", 23 }, { L::AZERTY, "a", 24 },
		{ L::AZERTY, "eacute", 25 }, { L::AZERTY, "quotedbl", 27 }, { L::AZERTY, "parenleft", 30 },
		{ L::AZERTY, "minus", 32 }, { L::AZERTY, "egrave", 34 }, { L::AZERTY, "ccedilla", 37 },
		{ L::AZERTY, "agrave", 39 }, { L::AZERTY, "p", 40 }, { L::AZERTY, "f", -1 },
		{ L::AZERTY, "Tab", 129 },
		/* DVORAK: two keys for 24..28 */
		{ L::DVORAK, "semicolon", 12 }, { L::DVORAK, "w", 24 }, { L::DVORAK, "apostrophe", 24 },
		{ L::DVORAK, "n", 25 }, { L::DVORAK, "2", 25 }, { L::DVORAK, "z", 28 },
		{ L::DVORAK, "period", 28 }, { L::DVORAK, "l", 40 }, { L::DVORAK, "a", -1 },
		/* home-row layouts */
		{ L::QWERTYSingle, "a", 12 }, { L::QWERTYSingle, "y", 20 }, { L::QWERTYSingle, "apostrophe", 29 },
		{ L::QWERTYSingle, "z", -1 }, { L::QWERTYSingle, "F1", -1 },
		{ L::QWERTZSingle, "a", 12 }, { L::QWERTZSingle, "z", 20 }, { L::QWERTZSingle, "y", -1 },
		{ L::QWERTZSingle, "space", 128 },
		/* nothing bound */
		{ L::NoKeys, "z", -1 }, { L::NoKeys, "space", -1 }, { L::NoKeys, "Tab", -1 },
	};
	for (auto const& c : cases) {
		PianoKeyBindings const b = bindings_for (c.layout);
		EXPECT_EQ (b.key_binding (c.key), c.value) << "layout " << int (c.layout) << " key " << c.key;
	}
	// A null name is accepted and counts as unbound.
	EXPECT_EQ (PianoKeyBindings ().key_binding (nullptr), -1);
}

// Several keys can share a value, but a value has one label, and the last binding wins: DVORAK
// puts both "w" and "apostrophe" on 24, and 24 is labelled "apostrophe". Silent values have labels
// too, such as -2 for "a"; -1 has none, as it stands for no binding.
TEST (PianoKeyBindingsTest, LabelsAreTheLastKeyBound)
{
	struct Case {
		L layout;
		int value;
		char const* label; /* null: no label */
	} const cases[] = {
		{ L::QWERTY, 12, "z" }, { L::QWERTY, 33, "y" }, { L::QWERTY, 128, "space" },
		{ L::QWERTY, -2, "a" }, { L::QWERTY, 41, nullptr }, { L::QWERTY, -1, nullptr },
		{ L::QWERTZ, 12, "y" }, { L::QWERTZ, 33, "z" },
		{ L::DVORAK, 24, "apostrophe" }, { L::DVORAK, 25, "2" }, { L::DVORAK, 26, "comma" },
		{ L::DVORAK, 27, "3" }, { L::DVORAK, 28, "period" }, { L::DVORAK, 23, "m" },
		{ L::QWERTYSingle, 29, "apostrophe" }, { L::QWERTYSingle, 30, nullptr },
		{ L::NoKeys, 12, nullptr }, { L::NoKeys, 129, nullptr },
	};
	for (auto const& c : cases) {
		PianoKeyBindings const b = bindings_for (c.layout);
		char const* got = b.note_binding (c.value);
		if (c.label) {
			ASSERT_NE (got, nullptr) << "layout " << int (c.layout) << " value " << c.value;
			EXPECT_STREQ (got, c.label) << "layout " << int (c.layout) << " value " << c.value;
		} else {
			EXPECT_EQ (got, nullptr) << "layout " << int (c.layout) << " value " << c.value;
		}
	}
}

/* Every layout binds notes 12..40 only, so that the key octave's limits
 * (-1..7) keep every played note within 0..127. */
TEST (PianoKeyBindingsTest, NoteValuesStayInsideThePlayableRange)
{
	char const* keys[] = { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
	                       "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7",
	                       "8", "9", "comma", "period", "semicolon", "apostrophe", "eacute", "quotedbl",
	                       "parenleft", "minus", "egrave", "ccedilla", "agrave", "space", "Tab" };
	for (L l : { L::QWERTY, L::QWERTZ, L::AZERTY, L::DVORAK, L::QWERTYSingle, L::QWERTZSingle }) {
		PianoKeyBindings const b = bindings_for (l);
		// The start values lie outside any note range, so the first note replaces both, and a
		// layout without notes fails the check for 12.
		int lowest = 1000, highest = -1000, notes = 0;
		for (char const* k : keys) {
			int const v = b.key_binding (k);
			// Leaves out unbound and silent keys as well as 128 and 129, which aren't notes and
			// aren't shifted by the octave.
			if (v >= 0 && v < 128) {
				lowest = std::min (lowest, v);
				highest = std::max (highest, v);
				++notes;
			}
		}
		EXPECT_EQ (lowest, 12) << int (l);
		EXPECT_LE (highest, 40) << int (l);
		// Counts keys, not distinct notes, so two keys on one note count twice. The home-row
		// layouts set the bound: 12 to 29 is 18 notes.
		EXPECT_GE (notes, 18) << int (l);
		EXPECT_GE (lowest + 12 * -1, 0);
		// At the limits 12 - 12 = 0 and 40 + 84 = 124; a note above 43 would pass 127 in the top
		// octave.
		EXPECT_LE (highest + 12 * 7, 127);
	}
}

TEST (PianoKeyBindingsTest, RebindingAndClearing)
{
	PianoKeyBindings b;
	b.bind_key ("z", 20);
	EXPECT_EQ (b.key_binding ("z"), 20);
	EXPECT_STREQ (b.note_binding (20), "z");
	// "h" was already on 20 and stays there; binding "z" to the same value takes over only the
	// label.
	EXPECT_EQ (b.key_binding ("h"), 20);

	// Choosing a layout replaces bindings made by hand too, in both directions of the lookup.
	b.set_layout (L::NoKeys);
	EXPECT_EQ (b.key_binding ("z"), -1);
	EXPECT_EQ (b.note_binding (20), nullptr);

	/* an out-of-range layout value changes nothing */
	b.set_layout (L::AZERTY);
	b.set_layout (static_cast<L> (42));
	EXPECT_EQ (b.key_binding ("eacute"), 25);

	b.clear_notes ();
	EXPECT_EQ (b.key_binding ("eacute"), -1);
}

} // namespace
