/* The upload options: the progress text and fraction of a report (no
 * division by nothing), reports from another thread shown by the GUI
 * thread, Stop Upload asking the upload to stop, the e-mail address from
 * the user's metadata and a hidden password. */

#include <thread>

#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include "velmor/session/session_metadata.h"

#include "export/soundcloud_export_selector.h"

#include "import_test_files.h"
#include "../common/test_support.h"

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

/* every image widget under `w` */
void
images_under (Gtk::Widget& w, std::vector<Gtk::Image*>& out)
{
	if (Gtk::Image* i = dynamic_cast<Gtk::Image*> (&w)) {
		out.push_back (i);
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			images_under (*child, out);
		}
	}
}

TEST_F (UploadOptions, TheServicesIconHeadsTheOptionsAndNothingIsMissing)
{
	/* the first icon lookup of this process: a missing image would be
	 * reported now */
	test_support::Messages log;
	Gtk::Window win;
	SoundcloudExportSelector s;
	win.add (s);
	win.show_all ();
	ASSERT_TRUE (wait_for ([&] { return s.get_mapped () && s.get_window (); }));
	for (std::string const& e : log.error) {
		EXPECT_EQ (e.find ("cannot find icon image"), std::string::npos) << e;
	}

	std::vector<Gtk::Image*> imgs;
	images_under (s, imgs);
	ASSERT_EQ (imgs.size (), 1u);
	Gtk::Image& icon = *imgs.front ();
	ASSERT_TRUE (icon.get_pixbuf ());
	EXPECT_GT (icon.get_pixbuf ()->get_width (), 16);
	EXPECT_TRUE (icon.is_visible ());

	/* in the first column, left of the e-mail entry and above the password */
	Gtk::Allocation const a = icon.get_allocation ();
	EXPECT_LT (a.get_x () + a.get_width () / 2, s.email ().get_allocation ().get_x ());
	EXPECT_LT (a.get_y (), s.password ().get_allocation ().get_y ());

	/* and on the screen: the cloud's orange in the image's place */
	ASSERT_TRUE (wait_for ([&] {
		gdk_window_process_all_updates ();
		gdk_flush ();
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, icon.get_window ()->gobj (), gdk_colormap_get_system (), a.get_x (), a.get_y (), 0, 0,
		                                              a.get_width (), a.get_height ());
		if (!pb) {
			return false;
		}
		int orange = 0;
		guchar const* px = gdk_pixbuf_get_pixels (pb);
		int const stride = gdk_pixbuf_get_rowstride (pb), ch = gdk_pixbuf_get_n_channels (pb);
		for (int j = 0; j < a.get_height (); ++j) {
			for (int i = 0; i < a.get_width (); ++i) {
				guchar const* p = px + j * stride + i * ch;
				orange += (p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 80);
			}
		}
		g_object_unref (pb);
		return orange > 200;
	}));
}

} // namespace
