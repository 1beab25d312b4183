/*
 * Checks that SessionMetadata keeps its fields apart, carries them through XML, a user-wide file
 * and export tags, and treats the user's details differently from the session's. Two tables pair a
 * key with pointers to its getter and setter, so one loop can drive all the listed accessors and
 * compare them with the lookup by key. The fixture makes a temporary directory before each test
 * and removes it afterwards. The node from get_state () belongs to the caller, so the tests delete
 * it once they have read it.
 */
#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/session/session_metadata.h"
#include "velmor/util/utils.h"

#include "test_util.h"

using namespace VELMOR;

namespace {

class SessionMetadataTest : public ::testing::Test
{
protected:
	void SetUp () override { _dir = VelmorTest::make_temp_dir ("metadata"); }
	void TearDown () override { VelmorTest::remove_tree (_dir); }
	std::string _dir;
};

/* Every field through its typed accessors; the text of every field is read back by key. */
struct TextField {
	char const* key;
	std::string (SessionMetadata::*get) () const;
	void (SessionMetadata::*set) (std::string const&);
};

struct NumberField {
	char const* key;
	uint32_t (SessionMetadata::*get) () const;
	void (SessionMetadata::*set) (uint32_t);
};

// The one argument yields key, getter and setter: TF (title) gives "title",
// &SessionMetadata::title and &SessionMetadata::set_title. A missing accessor stops the build, but
// a key the class does not know shows only at run time.
#define TF(n) TextField{ #n, &SessionMetadata::n, &SessionMetadata::set_##n }
#define NF(n) NumberField{ #n, &SessionMetadata::n, &SessionMetadata::set_##n }

std::vector<TextField> const text_fields = {
	TF (comment), TF (copyright), TF (isrc), TF (grouping), TF (barcode), TF (title), TF (subtitle),
	TF (artist), TF (album_artist), TF (lyricist), TF (composer), TF (conductor), TF (remixer),
	TF (arranger), TF (engineer), TF (producer), TF (dj_mixer), TF (mixer), TF (album),
	TF (compilation), TF (disc_subtitle), TF (genre), TF (instructor), TF (course), TF (description),
	TF (user_name), TF (user_email), TF (user_web), TF (organization), TF (country),
};

std::vector<NumberField> const number_fields = {
	NF (year), NF (disc_number), NF (total_discs), NF (track_number), NF (total_tracks),
};

} // namespace

TEST_F (SessionMetadataTest, EveryFieldKeepsItsOwnValueAndSurvivesTheSessionNode)
{
	SessionMetadata m;
	// Guards the tables: with 30 text and 5 number entries, field_keys () must hold 35, so a field
	// added to the class alone stops the test here.
	ASSERT_EQ (SessionMetadata::field_keys ().size (), text_fields.size () + number_fields.size ());

	/* a value of its own for every field, so that two accessors sharing a slot show up */
	for (auto const& f : text_fields) {
		(m.*f.set) (std::string ("value of ") + f.key);
	}
	// Numbers follow table order, from 1001 for year to 1005 for total_tracks; the check below
	// restarts at 1 and must walk the table the same way.
	uint32_t n = 1;
	for (auto const& f : number_fields) {
		(m.*f.set) (1000 + n++);
	}

	/* a multi-line text and markup characters must come back unchanged */
	m.set_description ("line one\nline <two> & \"three\"");

	XMLNode& node (m.get_state ());
	EXPECT_EQ (node.name (), "Metadata");
	// The tree is built on a heap copy, so that node can be deleted separately on the next line.
	std::string const text = XMLTree (new XMLNode (node)).write_buffer ();
	delete &node;

	XMLTree read;
	ASSERT_TRUE (read.read_buffer (text));
	SessionMetadata back;
	EXPECT_EQ (back.set_state (*read.root (), 3000), 0);

	for (auto const& f : text_fields) {
		// description was overwritten after the loop that filled the table's fields, so it alone
		// expects a different text.
		std::string const want = std::string (f.key) == "description" ? "line one\nline <two> & \"three\"" : std::string ("value of ") + f.key;
		EXPECT_EQ ((back.*f.get) (), want) << f.key;
		EXPECT_EQ (back.value (f.key), want) << f.key;
	}
	n = 1;
	for (auto const& f : number_fields) {
		EXPECT_EQ ((back.*f.get) (), 1000 + n) << f.key;
		EXPECT_EQ (back.value (f.key), std::to_string (1000 + n)) << f.key;
		++n;
	}
}

/* Loading another session's node replaces the session's fields, including those the
 * node lacks, while the user's details stay unless the node carries them. Bad numbers
 * and unknown children are not taken. */
TEST_F (SessionMetadataTest, LoadingReplacesSessionFieldsAndKeepsMissingUserFields)
{
	SessionMetadata m;
	m.set_title ("Old title");
	m.set_artist ("Old artist");
	m.set_year (1999);
	m.set_user_name ("Me");
	m.set_user_email ("me@example.org");

	XMLTree t;
	// "12a" must give 0, not 12: a number with a trailing letter is dropped whole. 99999999999
	// exceeds the uint32_t maximum of 4294967295 and must also give 0, neither wrapped nor
	// clamped.
	ASSERT_TRUE (t.read_buffer ("<Metadata><title>New title</title><user_email>other@example.org</user_email>"
	                            "<track_number>12a</track_number><total_tracks>99999999999</total_tracks>"
	                            "<NoSuchField>x</NoSuchField></Metadata>"));
	m.set_state (*t.root (), 3000);

	EXPECT_EQ (m.title (), "New title");
	EXPECT_EQ (m.artist (), "");
	EXPECT_EQ (m.year (), 0u);
	EXPECT_EQ (m.track_number (), 0u);
	EXPECT_EQ (m.total_tracks (), 0u);
	EXPECT_EQ (m.user_name (), "Me");
	EXPECT_EQ (m.user_email (), "other@example.org");
	EXPECT_EQ (m.value ("NoSuchField"), "");
	EXPECT_FALSE (m.set_value ("NoSuchField", "x"));

	m.clear_session_data ();
	EXPECT_EQ (m.title (), "");
	EXPECT_EQ (m.user_name (), "Me");
}

/* The user's details are kept for new sessions in a file of their own, which holds
 * nothing of the session. */
TEST_F (SessionMetadataTest, UserDetailsAreSavedUserWideWithoutSessionFields)
{
	{
		SessionMetadata m;
		m.set_user_name ("Ann");
		m.set_organization ("Studio & Co");
		m.set_title ("A session title");
		ASSERT_EQ (m.save_user_state (_dir), 0);
	}
	XMLTree t;
	ASSERT_TRUE (t.read (path_join (_dir, SessionMetadata::user_state_file_name ())));
	EXPECT_EQ (t.root ()->child ("title"), nullptr);

	SessionMetadata fresh;
	// Unlike set_state (), load_user_state () also clears user fields that were not saved:
	// user_web was unset at the save, so "stale" must go.
	fresh.set_user_web ("stale");
	EXPECT_EQ (fresh.load_user_state (_dir), 0);
	EXPECT_EQ (fresh.user_name (), "Ann");
	EXPECT_EQ (fresh.organization (), "Studio & Co");
	EXPECT_EQ (fresh.user_web (), "");
	EXPECT_EQ (fresh.title (), "");

	/* no file yet: nothing changes, no failure */
	SessionMetadata none;
	none.set_user_name ("Kept");
	EXPECT_EQ (none.load_user_state (_dir + "/missing"), 0);
	EXPECT_EQ (none.user_name (), "Kept");
}

TEST_F (SessionMetadataTest, NumbersZeroAndTextConversions)
{
	SessionMetadata m;
	// Zero means "not set" for a number, so its text is empty rather than "0".
	m.set_year (0);
	EXPECT_EQ (m.value ("year"), "");
	EXPECT_TRUE (m.set_value ("year", "2024"));
	EXPECT_EQ (m.year (), 2024u);
	m.set_total_tracks (4294967295u);
	EXPECT_EQ (m.total_tracks (), 4294967295u);
	// True does not mean that the number was taken: "-3" is accepted for a known key, yet the
	// field reads 0 and is left out of the node below.
	EXPECT_TRUE (m.set_value ("track_number", "-3"));
	EXPECT_EQ (m.track_number (), 0u);

	/* empty values are not written */
	XMLNode& node (m.get_state ());
	EXPECT_EQ (node.child ("track_number"), nullptr);
	EXPECT_NE (node.child ("year"), nullptr);
	delete &node;
}

TEST_F (SessionMetadataTest, AvExportTagsCarryTheFilledFieldsOnly)
{
	SessionMetadata m;
	std::map<std::string, std::string> tags;
	m.av_export_tag (tags);
	EXPECT_TRUE (tags.empty ());

	m.set_title ("Song");
	m.set_artist ("Band");
	m.set_year (2021);
	m.set_track_number (3);
	m.set_total_tracks (12);
	m.set_disc_number (2);
	m.set_organization ("Label");
	// Tags already in the map under other keys must survive, since av_export_tag () adds to the
	// map it is given.
	tags["encoder"] = "kept";
	m.av_export_tag (tags);

	// Some keys change on export: year becomes "date" and organization "publisher". Track 3 of 12
	// is joined as "3/12", while the disc, with no total set, stays "2" and not "2/0".
	std::map<std::string, std::string> const want = {
		{ "title", "Song" }, { "artist", "Band" }, { "date", "2021" }, { "track", "3/12" },
		{ "disc", "2" }, { "publisher", "Label" }, { "encoder", "kept" },
	};
	EXPECT_EQ (tags, want);
}

TEST_F (SessionMetadataTest, TheSharedObjectIsMadeOnceOnFirstUse)
{
	VelmorTest::isolate_user_config (_dir);
	SessionMetadata* a = SessionMetadata::Metadata ();
	ASSERT_NE (a, nullptr);
	EXPECT_EQ (SessionMetadata::Metadata (), a);
	// The static pointer is what Metadata () hands out, so values set through it are seen by all
	// its callers and are not reset between tests by this fixture.
	EXPECT_EQ (SessionMetadata::_metadata, a);
}
