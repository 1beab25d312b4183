/* The texts of a cue slot's launch quantization: decided by bars first, then
 * beats, then ticks; a negative leading count is "None". */

#include <gtest/gtest.h>

#include "text/cue_slot_names.h"

TEST (CueSlotNames, QuantizeLengthTexts)
{
	struct Case {
		int32_t bars, beats, ticks;
		const char* text;
	};
	const Case cases[] = {
		{ -1, 0, 0, "None" },
		{ -1, 3, 7, "None" },
		{ 1, 0, 0, "1 Bar" },
		{ 2, 0, 0, "2 Bars" },
		{ 4, 0, 0, "4 Bars" },
		{ 3, 0, 0, "???" },
		{ 1, -1, 0, "???" },
		{ 0, -1, 0, "None" },
		{ 0, -1, 480, "None" },
		{ 0, 1, 0, "1/4" },
		{ 0, 2, 0, "1/2" },
		{ 0, 4, 0, "Whole" },
		{ 0, 3, 0, "???" },
		{ 0, 1, 5, "???" },
		{ 0, 0, -5, "None" },
		{ 0, 0, 120, "1/64" },
		{ 0, 0, 240, "1/32" },
		{ 0, 0, 480, "1/16" },
		{ 0, 0, 960, "1/8" },
		{ 0, 0, 100, "???" },
		{ 0, 0, 0, "???" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.bars << "|" << c.beats << "|" << c.ticks);
		EXPECT_EQ (CueSlotNames::quantize_length_to_string (Temporal::BBT_Offset (c.bars, c.beats, c.ticks)), c.text);
	}
}
