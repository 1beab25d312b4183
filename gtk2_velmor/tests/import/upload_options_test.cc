/* The upload options: the progress text and fraction of a report (no
 * division by nothing), reports from another thread shown by the GUI
 * thread, Stop Upload asking the upload to stop, the e-mail address from
 * the user's metadata and a hidden password. */

#include <thread>

#include "velmor/session/session_metadata.h"

#include "export/soundcloud_export_selector.h"

#include "import_test_files.h"

using namespace import_test;

namespace {

class UploadOptions : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }
};

TEST_F (UploadOptions, ProgressIsShownAsReported)
{
	struct Case {
		double total, sent;
		char const* text;
		double fraction;
	};
	for (Case const& c : std::vector<Case> { { 0, 0, "a.wav: 0 of 0 bytes uploaded", 0 },
	                                        { 2000000, 1000000, "a.wav: 1e+06 of 2e+06 bytes uploaded", 0.5 },
	                                        { 999999, 999999, "a.wav: 999999 of 999999 bytes uploaded", 1 } }) {
		SCOPED_TRACE (c.text);
		SoundcloudExportSelector s;
		EXPECT_EQ (s.do_progress_callback (c.total, c.sent, "a.wav"), 0);
		/* reported from the export's thread as the engine does */
		std::thread ([&] { s.do_progress_callback (c.total, c.sent, "a.wav"); }).join ();
		ASSERT_TRUE (wait_for ([&] { return s.bar ().get_text () == c.text; }));
		EXPECT_DOUBLE_EQ (s.bar ().get_fraction (), c.fraction);
	}
}

TEST_F (UploadOptions, StopUploadStopsItAndNothingIsKept)
{
	VELMOR::SessionMetadata::Metadata ()->set_user_email ("me@example.org");
	SoundcloudExportSelector s;
	EXPECT_EQ (s.email ().get_text (), "me@example.org");
	EXPECT_FALSE (s.password ().get_visibility ());
	EXPECT_FALSE (s.make_public ().get_active ());
	s.do_progress_callback (100, 50, "b.wav");
	s.cancel ().clicked ();
	EXPECT_EQ (s.do_progress_callback (100, 60, "b.wav"), -1);
	ASSERT_TRUE (wait_for ([&] { return s.bar ().get_fraction () == 0; }));
}

} // namespace
