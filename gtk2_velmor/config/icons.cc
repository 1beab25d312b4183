/*
 * Finds icons and pixmaps along the data search path, loads them as pixbufs, and converts XPM
 * images held in memory to packed pixel bytes. File images go through get_icon_path or a pixmap
 * search and then image_from_file; callers get an empty path or image when nothing usable is
 * found. Loaded pixmaps are cached by name, icons are not. In-memory images are checked in full by
 * parse_xpm before xpm_to_pixels allocates or reads a pixel.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/transmitter.h"

#include "velmor/util/filesystem_paths.h"

#include "text/i18n.h"
#include "utils/utils.h"

using namespace ZELT;
using std::string;

namespace {

/* images and pixmaps already reported missing: each is reported once */
std::set<string>&
reported_missing ()
{
	// Shared by icon and pixmap lookups and keyed by file name alone, so an icon missing under two
	// icon sets gives one error.
	static std::set<string> names;
	return names;
}

std::map<string, Glib::RefPtr<Gdk::Pixbuf> >&
xpm_map ()
{
	// The cache hands out references to one shared pixbuf per name; a caller that draws into it
	// changes it for the others too.
	static std::map<string, Glib::RefPtr<Gdk::Pixbuf> > cache;
	return cache;
}

/* Largest image the converters accept (each side). */
const uint32_t max_xpm_side = 16384;

} // namespace

string
VELMOR_UI_UTILS::get_icon_path (const char* cname, string icon_set, bool is_image)
{
	string data_file_path;
	string name = cname ? cname : "";

	if (is_image) {
		name += X_(".png");
	}

	Searchpath spath (VELMOR::velmor_data_search_path ());

	// An empty set name and "default" both mean the icons directory itself: "zoom" is sought as
	// icons/zoom.png, but with set "dark" as icons/dark/zoom.png.
	if (!icon_set.empty () && icon_set != X_("default")) {
		spath.add_subdirectory_to_paths (Glib::build_filename (X_("icons"), icon_set));
		find_file (spath, name, data_file_path);
	} else {
		spath.add_subdirectory_to_paths (X_("icons"));
		find_file (spath, name, data_file_path);
	}

	if (data_file_path.empty ()) {
		Searchpath rc (VELMOR::velmor_data_search_path ());
		rc.add_subdirectory_to_paths (X_("resources"));
		find_file (rc, name, data_file_path);
	}

	// Images get a last try in the default set and a message; another kind of file that was not
	// found simply yields an empty path.
	if (is_image && data_file_path.empty ()) {
		if (!icon_set.empty () && icon_set != X_("default")) {
			warning << string_compose (_("icon \"%1\" not found for icon set \"%2\", fallback to default"), cname, icon_set) << endmsg;
		}

		Searchpath def (VELMOR::velmor_data_search_path ());
		def.add_subdirectory_to_paths (X_("icons"));

		if (!find_file (def, name, data_file_path)) {
			/* a missing image is not fatal: the caller gets an empty path */
			if (reported_missing ().insert (name).second) {
				error << string_compose (_("cannot find icon image for %1 using %2"), name, spath.to_string ()) << endmsg;
			}
			return string ();
		}
	}

	return data_file_path;
}

// Picks the decoder from the file's extension and feeds it the whole file; if that yields no
// image, the general pixbuf loading is tried. That last step throws on failure, so callers must
// catch.
Glib::RefPtr<Gdk::Pixbuf>
VELMOR_UI_UTILS::image_from_file (string const& path)
{
	struct Type {
		const char* extension;
		const char* loader;
	};
	const Type types[] = { { ".png", "png" }, { ".jpg", "jpeg" }, { ".jpeg", "jpeg" }, { ".xpm", "xpm" } };
	const char* loader = nullptr;
	for (Type const& t : types) {
		const size_t n = strlen (t.extension);
		// Compares the end of the path without regard to case: "cover.JPG" has 9 characters, its
		// last 4 match ".jpg", and the "jpeg" loader is chosen.
		if (path.size () > n && g_ascii_strcasecmp (path.c_str () + path.size () - n, t.extension) == 0) {
			loader = t.loader;
		}
	}
	string data;
	if (loader && ZELT::read_file (path, data) && !data.empty ()) {
		if (GdkPixbufLoader* l = gdk_pixbuf_loader_new_with_type (loader, nullptr)) {
			const bool written = gdk_pixbuf_loader_write (l, reinterpret_cast<const guchar*> (data.data ()), data.size (), nullptr);
			/* closed however the writing went (a loader must be) */
			const bool closed = gdk_pixbuf_loader_close (l, nullptr);
			GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf (l) : nullptr;
			// The loader owns its pixbuf, so the wrapper takes a reference of its own (the true)
			// before the loader is released; otherwise the image would go with it.
			Glib::RefPtr<Gdk::Pixbuf> img = pixbuf ? Glib::wrap (pixbuf, true) : Glib::RefPtr<Gdk::Pixbuf> ();
			g_object_unref (l);
			if (img) {
				return img;
			}
		}
	}
	/* no extension we know, or not what it says it is */
	return Gdk::Pixbuf::create_from_file (path);
}

Glib::RefPtr<Gdk::Pixbuf>
VELMOR_UI_UTILS::get_icon (const char* cname, string const& icon_set)
{
	Glib::RefPtr<Gdk::Pixbuf> img;
	string const path = get_icon_path (cname, icon_set, true);

	if (path.empty ()) {
		return img;
	}

	// Nothing thrown by the loading leaves here: a failure is reported and the caller gets an
	// empty image.
	try {
		img = image_from_file (path);
	} catch (const Gdk::PixbufError& e) {
		std::cerr << "Caught PixbufError: " << e.what () << std::endl;
	} catch (...) {
		error << string_compose (_("Caught exception while loading icon named %1"), cname) << endmsg;
	}

	return img;
}

Glib::RefPtr<Gdk::Pixbuf>
VELMOR_UI_UTILS::get_icon (const char* cname)
{
	return get_icon (cname, string ());
}

std::vector<string>
VELMOR_UI_UTILS::get_icon_sets ()
{
	Searchpath spath (VELMOR::velmor_data_search_path ());
	spath.add_subdirectory_to_paths (X_("icons"));

	std::vector<string> r;
	// The default set has no directory of its own, so it is added by hand and comes first.
	r.push_back (X_("default"));

	for (auto const& dir : spath) {
		std::vector<string> entries;
		get_paths (entries, Searchpath (dir), false, false);

		for (auto const& e : entries) {
			// Plain files in the icons directory are the default set's images; each subdirectory
			// is a set.
			if (Glib::file_test (e, Glib::FILE_TEST_IS_DIR)) {
				r.push_back (Glib::filename_to_utf8 (Glib::path_get_basename (e)));
			}
		}
	}

	return r;
}

Glib::RefPtr<Gdk::Pixbuf>
VELMOR_UI_UTILS::get_xpm (string const& name)
{
	auto i = xpm_map ().find (name);
	if (i != xpm_map ().end ()) {
		return i->second;
	}

	Searchpath spath (VELMOR::velmor_data_search_path ());
	spath.add_subdirectory_to_paths (X_("pixmaps"));

	string data_file_path;

	if (!find_file (spath, name, data_file_path)) {
		/* a missing pixmap is not fatal: the caller gets an empty image */
		if (reported_missing ().insert (name).second) {
			error << string_compose (_("cannot find XPM file for %1"), name) << endmsg;
		}
		return Glib::RefPtr<Gdk::Pixbuf> ();
	}

	Glib::RefPtr<Gdk::Pixbuf> img;

	try {
		img = image_from_file (data_file_path);
	} catch (const Glib::Error& e) {
		error << string_compose (_("cannot load image file %1 (%2)"), data_file_path, e.what ()) << endmsg;
		return Glib::RefPtr<Gdk::Pixbuf> ();
	}

	// Reached only after a successful load, so a missing or unreadable file is looked for again at
	// the next call.
	xpm_map ()[name] = img;
	return img;
}

/* ---- XPM images held in memory */

namespace {

/* Reads the header and the colour table of an XPM image and checks that every
 * pixel row is there and long enough. The table is indexed by the pixel
 * character as an unsigned byte; characters without a colour line are 0.
 * Returns false (after a message) for malformed input. */
bool
parse_xpm (const char** xpm, bool with_alpha, uint32_t& w, uint32_t& h, uint32_t colors[256],
           bool& have_transparent, unsigned char& transparent, uint32_t& first_row)
{
	unsigned int ww, hh, ncolors, cpp;

	if (!xpm || !xpm[0] || sscanf (xpm[0], "%u%u%u%u", &ww, &hh, &ncolors, &cpp) != 4) {
		error << string_compose (_("bad XPM header %1"), (xpm && xpm[0]) ? xpm[0] : "") << endmsg;
		return false;
	}

	// The side limit keeps the later allocation in range: 16384 x 16384 pixels of 4 bytes are 2^30
	// bytes. One character selects a colour, hence at most 256 of them.
	if (ww == 0 || hh == 0 || ww > max_xpm_side || hh > max_xpm_side || ncolors > 256) {
		error << string_compose (_("bad XPM header %1"), xpm[0]) << endmsg;
		return false;
	}

	memset (colors, 0, sizeof (uint32_t) * 256);
	have_transparent = false;
	transparent = 0;

	uint32_t t = 1;

	if (with_alpha && ncolors > 0) {
		if (!xpm[1]) {
			error << _("XPM image without its colour lines") << endmsg;
			return false;
		}
		if (strstr (xpm[1], "None")) {
			have_transparent = true;
			transparent = (unsigned char) xpm[1][0];
			t = 2;
		}
	}

	for (; t <= ncolors; ++t) {
		if (!xpm[t]) {
			error << _("XPM image without its colour lines") << endmsg;
			return false;
		}
		char c;
		unsigned long val;
		// %c skips no blanks, so a space can be a pixel character. The line ". c #FF8000" sets
		// entry '.' to 0xFF8000; a line of another form, such as one with "None", leaves its entry
		// at 0.
		if (sscanf (xpm[t], "%c c #%lx", &c, &val) == 2) {
			colors[(unsigned char) c] = (uint32_t) (val & 0xffffff);
		}
	}

	// String 0 is the header and strings 1 to ncolors are the colours: with 3 colours the rows
	// start at string 4.
	first_row = ncolors + 1;

	// Checked here so that the conversion can index rows freely. A short array is noticed by a
	// null entry, so the caller's array must be complete or closed by one.
	for (uint32_t y = 0; y < hh; ++y) {
		const char* row = xpm[first_row + y];
		if (!row || strlen (row) < ww) {
			error << _("XPM image with missing or short pixel rows") << endmsg;
			return false;
		}
	}

	// The size is handed out last, so after malformed input the caller's w and h are unchanged.
	w = ww;
	h = hh;
	return true;
}

} // namespace

namespace {

/* Converts a checked XPM image to packed RGB or RGBA bytes (malloc'ed). */
uint8_t*
xpm_to_pixels (const char** xpm, bool with_alpha, uint32_t& w, uint32_t& h)
{
	uint32_t colors[256];
	bool have_transparent;
	unsigned char transparent;
	uint32_t first_row;

	if (!parse_xpm (xpm, with_alpha, w, h, colors, have_transparent, transparent, first_row)) {
		return nullptr;
	}

	size_t const bpp = with_alpha ? 4 : 3;
	uint8_t* const pixels = (uint8_t*) malloc ((size_t) w * h * bpp);
	if (!pixels) {
		return nullptr;
	}
	uint8_t* p = pixels;

	for (uint32_t y = 0; y < h; ++y) {
		const char* row = xpm[first_row + y];
		for (uint32_t x = 0; x < w; ++x) {
			unsigned char const ch = (unsigned char) row[x];
			// A transparent pixel becomes four zero bytes, its colour included.
			if (with_alpha && have_transparent && ch == transparent) {
				memset (p, 0, 4);
				p += 4;
				continue;
			}
			// Red comes first in memory: 0xFF8000 is written as FF 80 00, followed by FF for
			// opaque when there is an alpha byte.
			uint32_t const c = colors[ch];
			*(p++) = (c >> 16) & 0xff;
			*(p++) = (c >> 8) & 0xff;
			*(p++) = c & 0xff;
			if (with_alpha) {
				*(p++) = 0xff;
			}
		}
	}

	return pixels;
}

} // namespace

// Three bytes a pixel with no padding between rows; a "None" colour comes out black. The caller
// releases the result with free () and must expect null.
uint8_t*
VELMOR_UI_UTILS::xpm2rgb (const char** xpm, uint32_t& w, uint32_t& h)
{
	return xpm_to_pixels (xpm, false, w, h);
}

// Four bytes a pixel, with alpha either 0 or 255. Ownership and failure are as for xpm2rgb.
uint8_t*
VELMOR_UI_UTILS::xpm2rgba (const char** xpm, uint32_t& w, uint32_t& h)
{
	return xpm_to_pixels (xpm, true, w, h);
}
