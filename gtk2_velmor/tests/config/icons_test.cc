/*
 * Checks how icon names, image files and pixmaps are found and decoded, and how XPM text becomes
 * raw pixels. The fixture writes small images into a temporary data folder, the tests look them up
 * by name, and the collected messages show whether a miss was reported as a warning, as an error
 * or not at all. Loaders return an empty pointer for images that are missing or broken, except
 * image_from_file, which throws. The XPM tests need no folders: they pass string arrays in and
 * compare the bytes that come out.
 */
#include <cstdlib>
#include <cstring>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "utils/utils.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

struct IconTest : public ::testing::Test {
	Folders folders;
	Messages messages;

	string dir (string const& sub) const
	{
		string const d = Glib::build_filename (folders.data_path, sub);
		g_mkdir_with_parents (d.c_str (), 0755);
		return d;
	}

	// Writes a square, opaque red PNG; the fill value is read as RRGGBBAA. The returned path is
	// what the lookups are compared with, so it is built from the same folder that dir creates.
	string png (string const& sub, string const& name, int size = 4) const
	{
		Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, size, size);
		p->fill (0xff0000ff);
		string const path = Glib::build_filename (dir (sub), name + ".png");
		p->save (path, "png");
		return path;
	}
};

// Copies the buffer into a vector so that gtest can compare it and print a difference. The caller
// must know that n bytes are there, and still frees p itself.
std::vector<uint8_t>
bytes (uint8_t const* p, size_t n)
{
	return std::vector<uint8_t> (p, p + n);
}

} // namespace

TEST_F (IconTest, IconPathsAndSets)
{
	string const def = png ("icons", "record");
	string const dark = png ("icons/dark", "record");
	string const res = png ("resources", "extra");
	// Creates the set "large" without a "record" icon, so that the lookup below has to fall back
	// to the default set.
	png ("icons/large", "other");
	folders.write (dir ("icons/dark"), "hotspots", "cursor 1 1\n");

	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("record"), def);
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("record", "default"), def);
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("record", "dark"), dark);
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("extra", "dark"), res) << "resources serve every set";
	EXPECT_TRUE (messages.warning.empty ());

	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("record", "large"), def) << "falls back to the default set";
	ASSERT_EQ (messages.warning.size (), 1u);
	EXPECT_EQ (messages.warning[0], "icon \"record\" not found for icon set \"large\", fallback to default");

	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("hotspots", "dark", false), Glib::build_filename (dir ("icons/dark"), "hotspots"));
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("hotspots", "large", false), "");
	// The count is still one from the fallback above, so neither of the two lookups with the false
	// argument added a warning.
	EXPECT_EQ (messages.warning.size (), 1u) << "a missing non-image file is not reported";

	/* a missing image is an error the program survives, reported once */
	messages.error.clear ();
	// The same miss twice must leave a single error, so the list is cleared beforehand to count
	// from zero.
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("no-such-icon"), "");
	EXPECT_EQ (VELMOR_UI_UTILS::get_icon_path ("no-such-icon"), "");
	EXPECT_EQ (messages.error.size (), 1u);
	EXPECT_FALSE (VELMOR_UI_UTILS::get_icon ("no-such-icon"));

	Glib::RefPtr<Gdk::Pixbuf> img = VELMOR_UI_UTILS::get_icon ("record", "dark");
	ASSERT_TRUE (img);
	EXPECT_EQ (img->get_width (), 4);

	/* an icon file that is no image */
	folders.write (dir ("icons"), "broken.png", "not a png");
	// get_icon catches the loader's exception and writes it to stderr, so the capture has to
	// enclose the call.
	testing::internal::CaptureStderr ();
	EXPECT_FALSE (VELMOR_UI_UTILS::get_icon ("broken"));
	string const err = testing::internal::GetCapturedStderr ();
	EXPECT_NE (err.find ("Caught PixbufError"), string::npos);

	std::vector<string> sets = VELMOR_UI_UTILS::get_icon_sets ();
	ASSERT_EQ (sets.size (), 3u);
	EXPECT_EQ (sets[0], "default");
	// "default" is fixed in first place, but the order of the others is not relied on, hence the
	// sort from the second entry.
	std::sort (sets.begin () + 1, sets.end ());
	EXPECT_EQ (sets[1], "dark");
	EXPECT_EQ (sets[2], "large");
}

/* An image file is read by the loader its extension names, and a file
 * that is not what its extension says, or has none we know, is read as any
 * image is: each case gives the image's own size and colour, and a file that
 * is no image throws as the toolkit's reading does. */
TEST_F (IconTest, ImagesAreReadByTheirExtensionsLoaderElseAsAnyImage)
{
	struct Case {
		const char* name;
		const char* format; /* what the file holds */
		int size;
	};
	const Case cases[] = {
		{ "plain.png", "png", 5 },
		{ "shouting.PNG", "png", 6 },
		{ "photo.jpg", "jpeg", 8 },
		{ "misnamed.png", "bmp", 7 },
		{ "unknown.img", "png", 3 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, false, 8, c.size, c.size);
		// Green, again as RRGGBBAA. The zero alpha has no effect because this image is created
		// without an alpha channel.
		p->fill (0x00ff0000);
		string const path = Glib::build_filename (dir ("images"), c.name);
		// The format comes from the table and not from the name, so misnamed.png really holds BMP
		// data.
		p->save (path, c.format);
		Glib::RefPtr<Gdk::Pixbuf> back = VELMOR_UI_UTILS::image_from_file (path);
		ASSERT_TRUE (back);
		EXPECT_EQ (back->get_width (), c.size);
		EXPECT_EQ (back->get_height (), c.size);
		guint8 const* px = back->get_pixels ();
		// The first pixel's red, green and blue get some tolerance because JPEG is lossy and need
		// not return exactly 0, 255, 0.
		EXPECT_LT (px[0], 16);
		EXPECT_GT (px[1], 240);
		EXPECT_LT (px[2], 16);
	}
	string const junk = Glib::build_filename (dir ("images"), "junk.png");
	folders.write (dir ("images"), "junk.png", "not an image at all");
	EXPECT_THROW (VELMOR_UI_UTILS::image_from_file (junk), Glib::Error);
}

TEST_F (IconTest, PixmapCache)
{
	string const path = png ("pixmaps", "fader");
	Glib::RefPtr<Gdk::Pixbuf> a = VELMOR_UI_UTILS::get_xpm ("fader.png");
	ASSERT_TRUE (a);
	// With the file gone, the second load can succeed only from memory.
	g_unlink (path.c_str ());
	Glib::RefPtr<Gdk::Pixbuf> b = VELMOR_UI_UTILS::get_xpm ("fader.png");
	EXPECT_EQ (a, b) << "the second load comes from the cache";

	messages.error.clear ();
	EXPECT_FALSE (VELMOR_UI_UTILS::get_xpm ("missing.xpm")) << "a missing pixmap gives an empty image";
	EXPECT_FALSE (messages.error.empty ());

	folders.write (dir ("pixmaps"), "garbage.xpm", "garbage");
	EXPECT_FALSE (VELMOR_UI_UTILS::get_xpm ("garbage.xpm"));
}

TEST (XPMTest, Conversions)
{
	// The header gives width, height, number of colours and characters per pixel. Colour lines
	// follow, then one string per row.
	const char* rgb_xpm[] = { "2 2 2 1", "a c #FF0000", "b c #0000FF", "ab", "ba" };
	uint32_t w = 0, h = 0;
	uint8_t* p = VELMOR_UI_UTILS::xpm2rgb (rgb_xpm, w, h);
	ASSERT_NE (p, nullptr);
	EXPECT_EQ (w, 2u);
	EXPECT_EQ (h, 2u);
	// 2 x 2 pixels of 3 bytes make 12. The rows "ab" and "ba" give red, blue, blue, red.
	EXPECT_EQ (bytes (p, 12), std::vector<uint8_t> ({ 0xff, 0, 0, 0, 0, 0xff, 0, 0, 0xff, 0xff, 0, 0 }));
	// The converters return a buffer that the caller releases with free, not with delete.
	free (p);

	const char* rgba_xpm[] = { "2 1 2 1", ". c None", "a c #FF0000", ".a" };
	p = VELMOR_UI_UTILS::xpm2rgba (rgba_xpm, w, h);
	ASSERT_NE (p, nullptr);
	EXPECT_EQ (w, 2u);
	EXPECT_EQ (h, 1u);
	// The colour None becomes four zero bytes, and a named colour gets alpha 0xff.
	EXPECT_EQ (bytes (p, 8), std::vector<uint8_t> ({ 0, 0, 0, 0, 0xff, 0, 0, 0xff }));
	free (p);

	/* a character above 127 and one without colour line */
	const char* high_xpm[] = { "2 1 1 1", "\xe9 c #102030", "\xe9z" };
	// Where char is signed, "\xe9" is negative, so it must not index a colour table unconverted.
	// The undefined "z" comes out black.
	p = VELMOR_UI_UTILS::xpm2rgb (high_xpm, w, h);
	ASSERT_NE (p, nullptr);
	EXPECT_EQ (bytes (p, 6), std::vector<uint8_t> ({ 0x10, 0x20, 0x30, 0, 0, 0 }));
	free (p);
}

TEST (XPMTest, MalformedInputGivesNull)
{
	Messages messages;
	uint32_t w = 7, h = 7;

	const char* three[] = { "2 2 2", "a c #FF0000", "b c #0000FF", "ab", "ba" };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (three, w, h), nullptr);
	EXPECT_EQ (messages.error.size (), 1u);
	EXPECT_NE (messages.error[0].find ("bad XPM header"), string::npos);

	const char* short_row[] = { "3 2 1 1", "a c #FF0000", "aaa", "a" };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (short_row, w, h), nullptr);

	// Three rows are declared but two are given; the null entry must end the reading.
	const char* missing_rows[] = { "2 3 1 1", "a c #FF0000", "aa", "aa", nullptr };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgba (missing_rows, w, h), nullptr);

	const char* missing_colors[] = { "2 1 5 1", "a c #FF0000", nullptr };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (missing_colors, w, h), nullptr);

	// 100000 x 100000 x 3 bytes is 30,000,000,000, more than 32 bits hold, so the size must be
	// refused before it is used for an allocation.
	const char* huge[] = { "100000 100000 1 1", "a c #FF0000", nullptr };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (huge, w, h), nullptr);

	// There is no null entry after the header, so this one has to be refused from the header
	// alone.
	const char* empty_image[] = { "0 0 0 1" };
	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (empty_image, w, h), nullptr);

	EXPECT_EQ (VELMOR_UI_UTILS::xpm2rgb (nullptr, w, h), nullptr);
}
