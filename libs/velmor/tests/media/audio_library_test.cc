/*
 * Sets tags through one AudioLibrary, searches and saves them, then reads them back through a
 * second one opened on the same path once the first is gone.
 */
#include <gtest/gtest.h>

#include "velmor/media/audio_library.h"

#include "media_fixture.h"

using namespace VELMOR;

/* Tags are kept per file, found by all of several tags, and survive a reload. */
TEST (AudioLibraryTest, TagsAreKeptSearchedAndSaved)
{
	const std::string dir = MediaTest::make_temp_dir ("sfdb");
	const std::string path = dir + "/sfdb";
	{
		AudioLibrary lib (path);
		lib.set_tags ("//a.wav", { "Drums", " loop ", "drums", "" });
		lib.set_tags ("//b.wav", { "drums", "fill" });
		lib.set_tags ("//c.wav", { "vocal" });
		// Spaces around a tag are trimmed and the empty tag is dropped, but "Drums" and "drums"
		// both stay: case is ignored by the search, not here.
		EXPECT_EQ (lib.get_tags ("//a.wav"), (std::vector<std::string> { "Drums", "loop", "drums" }));
		std::vector<std::string> m;
		lib.search_members_and (m, { "DRUMS" });
		// Two tags of a.wav match, yet the file is listed once.
		EXPECT_EQ (m.size (), 2u);
		m.clear ();
		lib.search_members_and (m, { "drums", "fill" });
		EXPECT_EQ (m, (std::vector<std::string> { "//b.wav" }));
		lib.set_tags ("//c.wav", {});
		lib.save_changes ();
	}
	AudioLibrary again (path);
	EXPECT_EQ (again.get_tags ("//b.wav"), (std::vector<std::string> { "drums", "fill" }));
	EXPECT_TRUE (again.get_tags ("//c.wav").empty ());
	MediaTest::remove_tree (dir);
}
