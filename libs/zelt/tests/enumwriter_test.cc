/*
 * Registers three local enums, then checks that EnumWriter turns their values into text and back.
 * A static object registers them before the tests run, under the key typeid gives, and the
 * conversions find them by it. Distinct enums map one value to one name, while bit sets join the
 * names of the bits that are set. An unknown name throws, except through string_to, which returns
 * false.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "zelt/enumwriter.h"
#include "zelt/string_convert.h"

using namespace ZELT;

namespace {
enum GridType { GridNone, GridBar, GridBeat, GridBeatDiv2 };
enum MouseMode { MouseObject = 0, MouseRange = 1, MouseCut = 2, MouseDraw = 5 };
enum Flags { FlagA = 0x1, FlagB = 0x2, FlagC = 0x8 };

struct Registration
{
	Registration()
	{
		EnumWriter& w = EnumWriter::instance();
		w.register_distinct(typeid(GridType).name(), {GridNone, GridBar, GridBeat, GridBeatDiv2},
		                    {"GridTypeNone", "GridTypeBar", "GridTypeBeat", "GridTypeBeatDiv2"});
		w.add_to_hack_table("GridTypePlayhead", "GridTypeNone");
		// Names pair with values by position, not by size: MouseDraw is 5 and comes before
		// MouseCut, which is 2.
		w.register_distinct(typeid(MouseMode).name(), {MouseObject, MouseRange, MouseDraw, MouseCut},
		                    {"MouseObject", "MouseRange", "MouseDraw", "MouseCut"});
		w.register_bits(typeid(Flags).name(), {FlagA, FlagB, FlagC}, {"A", "B", "C"});
	}
};
Registration registration;
} // namespace

TEST(EnumWriter, DistinctValuesBothWays)
{
	EXPECT_EQ(enum_2_string(MouseCut), "MouseCut");
	EXPECT_EQ(enum_2_string(MouseDraw), "MouseDraw");
	EXPECT_EQ(string_2_enum("MouseDraw", MouseObject), MouseDraw);
	EXPECT_EQ(string_2_enum("mouserange", MouseObject), MouseRange); /* any case */
	EXPECT_EQ(string_2_enum("GridTypePlayhead", GridBar), GridNone); /* old stored name */
	EXPECT_EQ(string_2_enum(" GridTypeBeat ", GridBar), GridBeat);
	/* a value without a name is written as its number and reads back */
	std::string unnamed = enum_2_string(static_cast<MouseMode>(3));
	EXPECT_EQ(unnamed, "3");
	EXPECT_EQ(string_2_enum(unnamed, MouseObject), static_cast<MouseMode>(3));
}

TEST(EnumWriter, BitSets)
{
	int v = FlagA | FlagC;
	// 0x1 | 0x8 is 9, written as the names of its two bits.
	std::string s = EnumWriter::instance().write(typeid(Flags).name(), v);
	EXPECT_EQ(s, "A,C");
	EXPECT_EQ(EnumWriter::instance().read(typeid(Flags).name(), s), v);
	EXPECT_EQ(EnumWriter::instance().write(typeid(Flags).name(), 0), "");
	EXPECT_EQ(EnumWriter::instance().read(typeid(Flags).name(), ""), 0);
	/* unnamed bits survive */
	int odd = FlagB | 0x40;
	// 0x42 holds B and the unnamed 0x40; both must come back, or storing a set would lose a bit.
	EXPECT_EQ(EnumWriter::instance().read(typeid(Flags).name(), EnumWriter::instance().write(typeid(Flags).name(), odd)), odd);
}

TEST(EnumWriter, UnknownNamesAndTypesThrow)
{
	EXPECT_THROW(string_2_enum("NoSuchMode", MouseObject), unknown_enumeration);
	/* a type nobody registered is kept as numbers, loudly */
	{
		MessageCatcher mc;
		EXPECT_EQ(EnumWriter::instance().write("never registered", 4), "4");
		EXPECT_TRUE(mc.said("never registered"));
		EXPECT_EQ(EnumWriter::instance().read("never registered", "4"), 4);
		// Without a registration only numbers can be read: 4 works, Four throws.
		EXPECT_THROW(EnumWriter::instance().read("never registered", "Four"), unknown_enumeration);
	}
	MouseMode m = MouseRange;
	EXPECT_FALSE(string_to("NoSuchMode", m)); /* generic reader reports failure instead */
	// A failed read leaves the variable as it was.
	EXPECT_EQ(m, MouseRange);
	EXPECT_TRUE(string_to("MouseCut", m));
	EXPECT_EQ(m, MouseCut);
	EXPECT_EQ(to_string(GridBeatDiv2), "GridTypeBeatDiv2");
}
