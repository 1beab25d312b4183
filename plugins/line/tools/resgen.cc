// Draws the GUI resources every bundle of the line carries: the glyphs of the
// bitmap font (codes 32 to 130, advance widths fixed by the framework's glyph
// table) and the framework's images, as uncompressed 32-bit BMP files.
// Usage: line_resgen <output-dir>
#include "framework/glyph_advance.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Appends v low byte first, as BMP fields are stored; the shifts give the same bytes whatever the
// machine's byte order.
void put32(std::vector<uint8_t>& b, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		b.push_back((uint8_t)(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& b, uint16_t v)
{
	b.push_back((uint8_t)v);
	b.push_back((uint8_t)(v >> 8));
}

// Writes a cairo ARGB32 surface as a 32-bit BMP with straight alpha, bottom row first.
bool write_bmp(const std::string& path, cairo_surface_t* s)
{
	// Cairo may still hold drawing back, so the surface is flushed before its pixels are read
	// directly.
	cairo_surface_flush(s);
	const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
	const int stride = cairo_image_surface_get_stride(s);
	const uint8_t* data = cairo_image_surface_get_data(s);
	std::vector<uint8_t> b;
	const uint32_t pixels = (uint32_t)w * h * 4;
	b.push_back('B');
	b.push_back('M');
	// The pixels start after a 14-byte file header and a 40-byte info header, hence 54. A 64 by 64
	// image has 16384 pixel bytes and a file size of 16438. Rows of 32-bit pixels are multiples of
	// 4 bytes already, so they need no padding.
	put32(b, 54 + pixels);
	put32(b, 0);
	put32(b, 54);
	put32(b, 40);
	put32(b, w);
	put32(b, h);
	put16(b, 1);
	put16(b, 32);
	put32(b, 0);
	put32(b, pixels);
	put32(b, 2835);
	put32(b, 2835);
	put32(b, 0);
	put32(b, 0);
	// A positive height in the header means the bottom row is stored first.
	for (int y = h - 1; y >= 0; --y) {
		const uint32_t* row = (const uint32_t*)(data + y * stride);
		for (int x = 0; x < w; ++x) {
			const uint32_t p = row[x];
			const unsigned a = p >> 24;
			unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, bl = p & 255;
			// Cairo stores colours multiplied by alpha, and BMP readers here get them divided out
			// again: alpha 128 with red 64 gives 64 * 255 / 128 = 127. A fully transparent pixel
			// is left as it is, which avoids dividing by zero.
			if (a) {
				r = r * 255 / a;
				g = g * 255 / a;
				bl = bl * 255 / a;
			}
			b.push_back((uint8_t)bl);
			b.push_back((uint8_t)g);
			b.push_back((uint8_t)r);
			b.push_back((uint8_t)a);
		}
	}
	FILE* f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
	// fclose comes first so that the file is closed even after a short write; its result counts
	// because buffered bytes may only reach the disk then.
	return std::fclose(f) == 0 && ok;
}

// Gives a cleared, transparent surface and, through cr, a context set to opaque white, which is
// what shapes get unless the caller sets another source. The caller must release both, normally by
// handing them to save().
cairo_surface_t* surface(int w, int h, cairo_t** cr)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	*cr = cairo_create(s);
	cairo_set_operator(*cr, CAIRO_OPERATOR_CLEAR);
	cairo_paint(*cr);
	cairo_set_operator(*cr, CAIRO_OPERATOR_OVER);
	cairo_set_source_rgba(*cr, 1, 1, 1, 1);
	return s;
}

// Takes over both the context and the surface and destroys them whether or not the write succeeds,
// so callers must not use either afterwards.
bool save(const std::string& path, cairo_surface_t* s, cairo_t* cr)
{
	cairo_destroy(cr);
	const bool ok = write_bmp(path, s);
	cairo_surface_destroy(s);
	if (!ok)
		std::fprintf(stderr, "cannot write %s\n", path.c_str());
	return ok;
}

// Draws one character into a 64 pixel square. code must be 32 to 130, since it indexes the advance
// table from 0 to 98. Code 32 matches no branch and is saved as an empty image.
bool glyph(const std::string& dir, int code)
{
	const int size = 64;                 // 2 glyph units
	const double unit = size / 2.0;
	cairo_t* cr;
	cairo_surface_t* s = surface(size, size, &cr);
	const double adv = GLYPH_ADVANCE[code - 32] * unit;
	cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size(cr, 1.45 * unit);
	// With unit at 32 pixels the baseline lies at 32 + 16.64 = 48.64, below the middle, so that
	// capitals sit roughly centred.
	const double baseline = size / 2.0 + 0.52 * unit;
	if (code >= 33 && code <= 126) {
		char text[2] = {(char)code, 0};
		cairo_text_extents_t ext;
		cairo_text_extents(cr, text, &ext);
		// Fit the font's advance to the table's advance, centred in the box.
		double sx = ext.x_advance > 0 ? adv / ext.x_advance : 1.0;
		// The limits keep letters readable: a glyph is widened by at most 15% and narrowed to no
		// less than 55%, even if it then misses the table's advance.
		if (sx > 1.15) sx = 1.15;
		if (sx < 0.55) sx = 0.55;
		// The origin moves to the centre of the box before scaling, so starting half an advance to
		// the left keeps the glyph centred at any sx.
		cairo_translate(cr, size / 2.0, baseline);
		cairo_scale(cr, sx, 1.0);
		cairo_move_to(cr, -ext.x_advance / 2.0, 0);
		cairo_show_text(cr, text);
	} else if (code == 127 || code == 128) {
		// Hairline marks for narrow spacing.
		cairo_rectangle(cr, size / 2.0 - 1.5, baseline - 0.9 * unit, 3, 0.9 * unit);
		cairo_fill(cr);
	} else if (code == 129 || code == 130) {
		// Arrow heads: up and down.
		const double cx = size / 2.0, top = baseline - 1.0 * unit, bottom = baseline;
		if (code == 129) {
			// The 2 pixels taken off each side keep the arrow head a little narrower than its
			// advance.
			cairo_move_to(cr, cx, top);
			cairo_line_to(cr, cx + adv / 2.0 - 2, bottom);
			cairo_line_to(cr, cx - adv / 2.0 + 2, bottom);
		} else {
			cairo_move_to(cr, cx, bottom);
			cairo_line_to(cr, cx + adv / 2.0 - 2, top);
			cairo_line_to(cr, cx - adv / 2.0 + 2, top);
		}
		cairo_close_path(cr);
		cairo_fill(cr);
	}
	return save(dir + "/chars/char_" + std::to_string(code), s, cr);
}

std::string image_path(const std::string& dir, int n)
{
	return dir + "/images/img_" + std::to_string(n) + ".bmp";
}

// Writes one disc at successive half sizes under consecutive image numbers: first 150, 6 levels
// and size 64 give images 150 to 155 at 64, 32, 16, 8, 4 and 2 pixels. size must stay at least 1
// through the last level.
bool disc_levels(const std::string& dir, int first, int levels, int size)
{
	bool ok = true;
	for (int i = 0; i < levels; ++i, size /= 2) {
		cairo_t* cr;
		cairo_surface_t* s = surface(size, size, &cr);
		cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0, 0, 2 * M_PI);
		cairo_fill(cr);
		// save() stands before && ok so that an earlier failure does not skip the remaining
		// images.
		ok = save(image_path(dir, first + i), s, cr) && ok;
	}
	return ok;
}

bool triangle_levels(const std::string& dir)
{
	bool ok = true;
	int size = 64;
	for (int i = 0; i < 4; ++i, size /= 2) {
		cairo_t* cr;
		cairo_surface_t* s = surface(size, size, &cr);
		// Points towards +x; the framework rotates it by the requested angle + 90 degrees.
		cairo_move_to(cr, size * 0.95, size / 2.0);
		cairo_line_to(cr, size * 0.1, size * 0.06);
		cairo_line_to(cr, size * 0.1, size * 0.94);
		cairo_close_path(cr);
		cairo_fill(cr);
		ok = save(image_path(dir, 318 + i), s, cr) && ok;
	}
	return ok;
}

bool logo_levels(const std::string& dir)
{
	bool ok = true;
	int size = 64;
	// Every measure is a fraction of size, so the four levels, 64 down to 8 pixels, show the same
	// drawing.
	for (int i = 0; i < 4; ++i, size /= 2) {
		cairo_t* cr;
		cairo_surface_t* s = surface(size, size, &cr);
		const double c = size / 2.0;
		cairo_set_line_width(cr, size * 0.1);
		cairo_arc(cr, c, c, size * 0.4, 0, 2 * M_PI);
		cairo_stroke(cr);
		// Three rising bars: a fader bank.
		for (int k = 0; k < 3; ++k) {
			// The bars share a bottom edge at c + 0.2 * size and grow upwards. At size 64 they are
			// 12.8, 20.48 and 28.16 pixels high, and their left edges are 11.52 apart.
			const double x = c + (k - 1) * size * 0.18 - size * 0.05;
			const double h = size * (0.2 + 0.12 * k);
			cairo_rectangle(cr, x, c + size * 0.2 - h, size * 0.1, h);
		}
		cairo_fill(cr);
		ok = save(image_path(dir, 250 + i), s, cr) && ok;
	}
	return ok;
}

bool frame_image(const std::string& dir)
{
	const int size = 64;
	cairo_t* cr;
	cairo_surface_t* s = surface(size, size, &cr);
	cairo_set_line_width(cr, 6);
	// A quarter circle centred on the bottom right corner, from the left edge round to the top: a
	// rounded top left corner. Radius 60 with a 6 pixel line reaches 63, so the stroke is not
	// clipped at the edges.
	cairo_arc(cr, size, size, size - 4, M_PI, 1.5 * M_PI);
	cairo_stroke(cr);
	return save(image_path(dir, 102), s, cr);
}

bool grain_image(const std::string& dir)
{
	const int w = 256, h = 256;
	cairo_t* cr;
	cairo_surface_t* s = surface(w, h, &cr);
	// The pixels are written directly from here on, so the drawing context goes first and the
	// flush completes cairo's own work on them.
	cairo_destroy(cr);
	cairo_surface_flush(s);
	uint8_t* data = cairo_image_surface_get_data(s);
	const int stride = cairo_image_surface_get_stride(s);
	// A fixed seed makes the grain the same on every run.
	uint32_t state = 12345;
	for (int y = 0; y < h; ++y) {
		uint32_t* row = (uint32_t*)(data + y * stride);
		for (int x = 0; x < w; ++x) {
			state = state * 1664525u + 1013904223u;
			// A faint brushed grain: mostly horizontal streaks.
			const double streak = 0.5 + 0.5 * std::sin(y * 0.7 + std::sin(x * 0.01) * 3.0);
			// The noise adds up to 37.8 and the streak up to 40, so alpha stays at 77 or below.
			// The top bits of state are used because the low bits of such a generator repeat
			// quickly.
			const unsigned a = (unsigned)(((state >> 24) & 63) * 0.6 + streak * 40.0);
			// The same value in all four bytes is white multiplied by its alpha, which write_bmp
			// turns back into plain white at varying opacity.
			row[x] = (a << 24) | (a << 16) | (a << 8) | a;
		}
	}
	// Tells cairo that the pixels changed behind its back.
	cairo_surface_mark_dirty(s);
	// Nothing is drawn with this context; save() needs one to destroy.
	cairo_t* cr2 = cairo_create(s);
	return save(image_path(dir, 201), s, cr2);
}

bool pointer_image(const std::string& dir)
{
	const int size = 64;
	cairo_t* cr;
	cairo_surface_t* s = surface(size, size, &cr);
	cairo_set_line_width(cr, 5);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	// From the centre straight up to 5.12 pixels below the top; the round cap adds 2.5 and still
	// fits.
	cairo_move_to(cr, size / 2.0, size * 0.5);
	cairo_line_to(cr, size / 2.0, size * 0.08);
	cairo_stroke(cr);
	return save(image_path(dir, 202), s, cr);
}

// The ribbed wheel the reverb's tail knob shows through its slot (image 2):
// grooves across a grey wheel, which the knob scrolls and shades itself.
bool wheel_image(const std::string& dir)
{
	const int w = 64, h = 256;
	cairo_t* cr;
	cairo_surface_t* s = surface(w, h, &cr);
	cairo_set_source_rgb(cr, 0.62, 0.62, 0.6);
	cairo_paint(cr);
	// Each groove is two dark rows and a light one, then five rows of the grey base. 256 is a
	// multiple of 8, so the pattern carries on without a seam when the image repeats vertically.
	for (int y = 0; y < h; y += 8) {
		cairo_set_source_rgb(cr, 0.22, 0.22, 0.21);
		cairo_rectangle(cr, 0, y, w, 2);
		cairo_fill(cr);
		cairo_set_source_rgb(cr, 0.85, 0.85, 0.82);
		cairo_rectangle(cr, 0, y + 2, w, 1);
		cairo_fill(cr);
	}
	return save(image_path(dir, 2), s, cr);
}

// The lookahead compressor's panel (image 3) and the glow over its
// threshold area (image 4), drawn over the whole 4:3 window: transparent
// wherever the controls and LEDs show through.
bool panel_images(const std::string& dir)
{
	const int w = 512, h = 384;
	// These map window coordinates, x from -4/3 to 4/3 and y from -1 to 1 upwards, to pixels. Both
	// come to 192 pixels per unit, so circles stay round and r_px serves as the scale for radii.
	auto at_x = [](double x) { return (x + 4.0 / 3.0) / (8.0 / 3.0) * w; };
	auto at_y = [](double y) { return (1.0 - y) / 2.0 * h; };
	cairo_t* cr;
	cairo_surface_t* s = surface(w, h, &cr);
	// The two LED arcs around their pivot (0, -1.4), as engraved guides.
	cairo_set_source_rgba(cr, 0.15, 0.15, 0.1, 0.5);
	cairo_set_line_width(cr, 1.5);
	const double r_px = h / 2.0;
	const double arcs[2][3] = {{1.8 + 0.06, -40, 40}, {1.6 - 0.06, -20, 40}};   // radius, from, to (degrees)
	for (const auto& arc : arcs) {
		cairo_new_sub_path(cr);
		// Angles are given clockwise from straight up, while cairo counts from +x, hence the 90
		// degrees taken off. The pivot lies at y = 460.8, below the image, so only the tops of the
		// arcs show.
		cairo_arc(cr, at_x(0), at_y(-1.4), arc[0] * r_px, (arc[1] - 90) * M_PI / 180, (arc[2] - 90) * M_PI / 180);
		cairo_stroke(cr);
	}
	cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size(cr, 11);
	const struct {
		double x, y;
		const char* text;
	} labels[] = {{0, 0.62, "INPUT"}, {0, 0.05, "GAIN REDUCTION"}, {0, -0.62, "RATIO"},
	              {-0.85, -0.62, "OUTPUT"}, {0.85, -0.62, "KNEE"}};
	cairo_set_source_rgba(cr, 0.1, 0.1, 0.08, 0.8);
	for (const auto& l : labels) {
		cairo_text_extents_t e;
		cairo_text_extents(cr, l.text, &e);
		// Centres the inked box of the text on the label's point; x_bearing removes the gap before
		// the first letter.
		cairo_move_to(cr, at_x(l.x) - e.width / 2 - e.x_bearing, at_y(l.y) + e.height / 2);
		cairo_show_text(cr, l.text);
	}
	bool ok = save(image_path(dir, 3), s, cr);
	// save() has destroyed the first pair, so s and cr are free to take the second image.
	s = surface(w, h, &cr);
	cairo_pattern_t* glow = cairo_pattern_create_radial(at_x(0), at_y(0.1), 0, at_x(0), at_y(0.1), w * 0.45);
	cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.35);
	cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
	cairo_save(cr);
	// Scaling about the glow's centre flattens the circle into an ellipse, 230.4 pixels to each
	// side but 80.64 up and down. The source must be set after this, because cairo fixes a pattern
	// to the transformation in force at cairo_set_source.
	cairo_translate(cr, at_x(0), at_y(0.1));
	cairo_scale(cr, 1.0, 0.35);
	cairo_translate(cr, -at_x(0), -at_y(0.1));
	cairo_set_source(cr, glow);
	cairo_paint(cr);
	cairo_restore(cr);
	// The context holds its own reference to the pattern, so ours can be dropped here.
	cairo_pattern_destroy(glow);
	return save(image_path(dir, 4), s, cr) && ok;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s <output-dir>\n", argv[0]);
		return 2;
	}
	const std::string dir = argv[1];
	// The results go unchecked because the directories may exist already; one that could not be
	// made shows up as failed writes. mkdir makes a single level, so the parent of dir must exist.
	mkdir(dir.c_str(), 0755);
	mkdir((dir + "/chars").c_str(), 0755);
	mkdir((dir + "/images").c_str(), 0755);
	bool ok = true;
	for (int code = 32; code <= 130; ++code)
		ok = glyph(dir, code) && ok;
	ok = disc_levels(dir, 150, 6, 64) && ok;
	ok = disc_levels(dir, 160, 6, 128) && ok;
	ok = logo_levels(dir) && ok;
	ok = triangle_levels(dir) && ok;
	ok = frame_image(dir) && ok;
	ok = grain_image(dir) && ok;
	ok = pointer_image(dir) && ok;
	ok = wheel_image(dir) && ok;
	ok = panel_images(dir) && ok;
	// 0 means every file was written and 1 that at least one failed, with the rest still
	// attempted; wrong usage gives 2.
	return ok ? 0 : 1;
}
