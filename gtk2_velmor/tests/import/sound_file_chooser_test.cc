/* The single-file chooser: one file at a time, only a regular file given
 * back, and hiding it stops both the audition and the meter's timer. */

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "velmor/session/session.h"

#include "import/sound_file_chooser.h"

#include "import_test_files.h"

using namespace import_test;

namespace {

class SoundFileChooserTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }
};

TEST_F (SoundFileChooserTest, OneRegularFileIsChosen)
{
	std::string const folder = Glib::build_filename (dir (), "chooser-one");
	// write_wav gets its path relative to dir (), so this folder has to exist before either file
	// is written into it.
	g_mkdir_with_parents (folder.c_str (), 0755);
	std::string const wav = write_wav (Glib::build_filename ("chooser-one", "click.wav"), 1, 480);
	// A second file gives the chooser something to get wrong: the name given back must be that of
	// click.wav.
	write_wav (Glib::build_filename ("chooser-one", "other.wav"), 1, 480);
	SoundFileChooser c ("Choose Click", session ());
	EXPECT_FALSE (c.chooser.get_select_multiple ());
	EXPECT_EQ (c.found_list_view.get_selection ()->get_mode (), Gtk::SELECTION_SINGLE);
	EXPECT_EQ (c.freesound_list_view.get_selection ()->get_mode (), Gtk::SELECTION_SINGLE);
	EXPECT_EQ (c.get_filename (), "") << "nothing chosen";

	ASSERT_TRUE (pick (c, folder, { "click.wav" }));
	EXPECT_EQ (c.get_filename (), wav);
	/* gone once chosen: nothing */
	g_unlink (wav.c_str ());
	EXPECT_EQ (c.get_filename (), "");
}

TEST_F (SoundFileChooserTest, HidingStopsTheAuditionAndTheMeter)
{
	SoundFileChooser c ("Choose", session ());
	c.show_all ();
	ASSERT_TRUE (wait_for ([&] { return c.get_mapped (); }));
	EXPECT_TRUE (c.metering ());
	// 48000 * 20 is 960000 samples, twenty seconds at 48 kHz, so the end awaited below comes from
	// hiding and not from the file running out.
	ASSERT_TRUE (c.preview.setup_labels (write_wav ("chooser-long.wav", 1, 48000 * 20)));
	c.preview.audition ();
	// The audition starts some time after the call. Without this wait the last check could pass
	// before anything had played.
	ASSERT_TRUE (wait_for ([] { return session ()->is_auditioning (); }));

	c.hide ();
	// The meter has to be off as soon as hide () returns, while the audition is given time to end.
	EXPECT_FALSE (c.metering ()) << "no meter timer while hidden";
	EXPECT_TRUE (wait_for ([] { return !session ()->is_auditioning (); }));

	/* shown again, it meters again */
	c.show ();
	EXPECT_TRUE (c.metering ());
	c.hide ();
}

} // namespace
