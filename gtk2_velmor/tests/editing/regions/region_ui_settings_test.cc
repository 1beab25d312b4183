/* The clip editors' per-region settings and their file: values round-trip
 * by their names, the file is replaced whole (never half written), a
 * damaged file is reported and kept aside instead of being overwritten. */

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/id.h"

#include "app/startup/gtk_velmor_enums.h"
#include "editing/regions/region_ui_settings.h"

#include "../../common/test_support.h"

using namespace Editing;

namespace {

class RegionUISettingsTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		static bool enums = false;
		if (!enums) {
			setup_gtk_velmor_enums ();
			enums = true;
		}
		dir = test_support::make_temp_dir ("praxel-rus");
		ASSERT_FALSE (dir.empty ());
		path = Glib::build_filename (dir, RegionUISettingsManager::file_name);
	}
	void TearDown () override { test_support::remove_tree (dir); }

	std::string dir;
	std::string path;
};

} // namespace

TEST_F (RegionUISettingsTest, EntriesRoundTripThroughTheFile)
{
	RegionUISettingsManager m;
	RegionUISettings a;
	a.grid_type = GridTypeBeatDiv16;
	a.snap_mode = SnapOff;
	a.mouse_mode = MouseDraw;
	a.zoom_focus = ZoomFocusMouse;
	a.samples_per_pixel = 12.5;
	a.note_min = 40;
	a.note_max = 80;
	a.recording_length = Temporal::BBT_Offset (4, 2, 10);
	a.x = 20;
	a.width = 640;
	a.lanes.reset (new XMLNode ("lanes"));
	a.lanes->add_child ("Lane")->set_property ("parameter", std::string ("gain"));
	const ZELT::ID ida ("4711");
	const ZELT::ID idb ("815");
	m[ida] = a;
	m[idb] = RegionUISettings ();
	ASSERT_TRUE (m.save (path));
	/* written whole: no temporary file stays behind */
	EXPECT_FALSE (Glib::file_test (path + ".tmp", Glib::FILE_TEST_EXISTS));

	RegionUISettingsManager back;
	ASSERT_EQ (0, back.load (path));
	ASSERT_EQ (2u, back.size ());
	RegionUISettings const& r = back.at (ida);
	EXPECT_EQ (GridTypeBeatDiv16, r.grid_type);
	EXPECT_EQ (SnapOff, r.snap_mode);
	EXPECT_EQ (MouseDraw, r.mouse_mode);
	EXPECT_EQ (ZoomFocusMouse, r.zoom_focus);
	EXPECT_DOUBLE_EQ (12.5, r.samples_per_pixel);
	EXPECT_EQ (40, r.note_min);
	EXPECT_EQ (80, r.note_max);
	EXPECT_EQ (4, r.recording_length.bars);
	EXPECT_EQ (10, r.recording_length.ticks);
	EXPECT_EQ (20, r.x);
	EXPECT_EQ (640, r.width);
	ASSERT_TRUE (r.lanes);
	EXPECT_TRUE (r.lanes->child ("Lane"));
	/* the defaults of an untouched entry */
	RegionUISettings const& d = back.at (idb);
	EXPECT_EQ (GridTypeBeat, d.grid_type);
	EXPECT_EQ (SnapMagnetic, d.snap_mode);
	EXPECT_EQ (MouseContent, d.mouse_mode);
	EXPECT_EQ (-1, d.width);

	/* what a second save writes is what the first wrote */
	XMLNode& s1 = m.get_state ();
	XMLNode& s2 = back.get_state ();
	EXPECT_EQ (s1, s2);
	delete &s1;
	delete &s2;
}

TEST_F (RegionUISettingsTest, MissingAndDamagedFiles)
{
	RegionUISettingsManager m;
	m[ZELT::ID ("1")] = RegionUISettings ();
	/* no file: nothing, quietly */
	EXPECT_EQ (-1, m.load (path));
	EXPECT_TRUE (m.empty ());

	test_support::Messages messages;
	test_support::write_file (path, "<RegionUISettings><RegionUISetting id=\"1\" grid-type=\"Grid");
	EXPECT_EQ (-1, m.load (path));
	EXPECT_TRUE (m.empty ());
	EXPECT_TRUE (messages.any_error_contains ("could not be read")) << (messages.error.empty () ? "" : messages.error.front ());
	/* what it held is kept aside, and the next save writes a new file */
	EXPECT_EQ ("<RegionUISettings><RegionUISetting id=\"1\" grid-type=\"Grid", test_support::read_file (path + ".damaged"));
	m[ZELT::ID ("2")] = RegionUISettings ();
	ASSERT_TRUE (m.save (path));
	RegionUISettingsManager back;
	EXPECT_EQ (0, back.load (path));
	EXPECT_EQ (1u, back.size ());
	EXPECT_EQ ("<RegionUISettings><RegionUISetting id=\"1\" grid-type=\"Grid", test_support::read_file (path + ".damaged"));

	/* a file of something else is no settings file */
	test_support::write_file (path, "<Session/>");
	EXPECT_EQ (-1, back.load (path));
	EXPECT_TRUE (back.empty ());
}

TEST_F (RegionUISettingsTest, AnUnwritableFolderIsReported)
{
	RegionUISettingsManager m;
	m[ZELT::ID ("1")] = RegionUISettings ();
	test_support::Messages messages;
	EXPECT_FALSE (m.save (Glib::build_filename (dir, "missing-folder", RegionUISettingsManager::file_name)));
	EXPECT_TRUE (messages.any_error_contains ("Could not save region GUI settings"));
}
