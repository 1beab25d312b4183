/* Note names of MIDI note numbers, in the forms the editors ask for, and back. */

#include <gtest/gtest.h>

#include "velmor/control/automation_types.h"

using namespace VELMOR;

TEST (ParameterDescriptorNotes, NamesWithAndWithoutOctaveAndSharpSign)
{
	struct Case {
		int note;
		bool with_octave;
		bool sharp_sign;
		const char* name;
	} const cases[] = {
		{ 60, true, false, "C4" },
		{ 61, true, false, "C#4" },
		{ 0, true, false, "C-1" },
		{ 127, true, false, "G9" },
		{ 69, false, false, "A" },
		{ 70, false, true, "A\u266f" },
		{ 70, true, true, "A\u266f4" },
		{ 71, false, true, "B" },
		{ 200, true, false, "200" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (ParameterDescriptor::midi_note_name ((uint8_t) c.note, true, c.with_octave, c.sharp_sign), c.name) << c.note;
	}
	/* the two-argument form names with the octave and "#" */
	EXPECT_EQ (ParameterDescriptor::midi_note_name (66, true), "F#4");
	/* and every full name reads back */
	for (int n = 0; n < 128; ++n) {
		EXPECT_EQ (ParameterDescriptor::midi_note_num (ParameterDescriptor::midi_note_name ((uint8_t) n)), n);
	}
	EXPECT_EQ (ParameterDescriptor::midi_note_num ("H2"), 255);
}

/* The note-velocity parameter sits after every stored type, keeps a symbol
 * of its own and takes the whole MIDI velocity range in whole steps. */
TEST (ParameterDescriptorVelocity, OwnTypeSymbolAndRange)
{
	/* no older type moved to make room for it */
	EXPECT_EQ ((int) PanSurroundX, 32);
	EXPECT_GT ((int) MidiVelocityAutomation, (int) SurroundSpeakerMode);
	EXPECT_EQ (automation_type_to_symbol (MidiVelocityAutomation), "midi-velocity");
	EXPECT_EQ (automation_type_from_symbol ("midi-velocity"), MidiVelocityAutomation);
	EXPECT_EQ (automation_type_from_symbol ("pan-surround-x"), PanSurroundX);

	ParameterDescriptor d (Noktal::Parameter (MidiVelocityAutomation, 0, 0));
	EXPECT_EQ (d.type, MidiVelocityAutomation);
	EXPECT_FLOAT_EQ (d.lower, 0.0f);
	EXPECT_FLOAT_EQ (d.upper, 127.0f);
	EXPECT_TRUE (d.integer_step);
	EXPECT_FALSE (d.toggled);
	/* the fader positions of the ends and the middle */
	EXPECT_FLOAT_EQ (d.to_interface (0.0f), 0.0f);
	EXPECT_FLOAT_EQ (d.to_interface (127.0f), 1.0f);
	EXPECT_NEAR (d.from_interface (0.5f), 63.5f, 0.51f);
}
