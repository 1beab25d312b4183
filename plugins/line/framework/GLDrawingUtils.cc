/*
 * Loads numbered 32-bit bitmaps from the bundle into GL textures and draws the framework's text,
 * icons, filled shapes and glossy shading with them in immediate mode. SetBundlePath has to come
 * before construction, because the constructor runs Init, which reads all the images and glyphs
 * and so also needs a current GL context. The shape methods that take w and h treat them as half
 * sizes around the origin, so callers place shapes with the matrix and tint them with the current
 * colour. Texturing is expected to be enabled between calls: code that fills untextured turns it
 * off and back on. The bundle path, the missing-file flag and the flat theme setting are shared by
 * all instances.
 */
#include "framework/GLDrawingUtils.h"

#include "framework/GLBaseView.h"
#include "framework/glyph_advance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Init copies GLYPH_ADVANCE[i] for each i below GLYPH_COUNT, so a shorter table would be read past
// its end.
static_assert(GLYPH_ADVANCE_COUNT == GLDrawingUtils::GLYPH_COUNT, "one advance width per glyph");

// File names are appended directly, without a separator, so the path has to end in a slash.
std::string s_bundle_path;

// Largest image the loader accepts in either direction.
const int32_t MAX_DIMENSION = 8192;

// Each byte is widened to unsigned before the shift; a plain int would overflow when a high fourth
// byte moves up by 24 bits.
uint32_t le32(const unsigned char* p)
{
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t le16(const unsigned char* p)
{
	return (uint16_t)(p[0] | (p[1] << 8));
}

inline bool flat_theme()
{
	return GLView_BaseView::mHostFlatTheme;
}

} // namespace

// While true, ReadBitmap stays silent about a file it cannot open; its other errors are still
// printed.
bool GLDrawingUtils::sIgnoreMissing = false;

void GLDrawingUtils::SetBundlePath(const char* path)
{
	// Null is replaced because assigning a null pointer to a std::string is undefined.
	s_bundle_path = path ? path : "";
}

const std::string& GLDrawingUtils::BundlePath()
{
	return s_bundle_path;
}

// Takes a character code, not a glyph index. Codes outside GLYPH_FIRST..GLYPH_LAST have width 0,
// so measuring code can pass any byte.
float GLDrawingUtils::AdvanceWidth(unsigned char code)
{
	return code >= GLYPH_FIRST && code <= GLYPH_LAST ? GLYPH_ADVANCE[code - GLYPH_FIRST] : 0.0f;
}

std::string image_resource_path(unsigned n)
{
	return s_bundle_path + "res/images/img_" + std::to_string(n) + ".bmp";
}

// The code is the character's own code: 65 gives res/chars/char_65, with no extension. Init adds
// GLYPH_FIRST to the glyph index to get it.
std::string glyph_resource_path(int code)
{
	return s_bundle_path + "res/chars/char_" + std::to_string(code);
}

GLDrawingUtils::GLDrawingUtils(float one_pixel)
	: _oval(0), _logo(0), _corner(0), _frame(0), _triangle(0), _one_pixel(one_pixel)
{
	// Init looks at the old content of the image slots through ConvertResourceToMipmap, so the
	// arrays start out as zero, meaning no texture.
	std::memset(_glyphs, 0, sizeof _glyphs);
	std::memset(_images, 0, sizeof _images);
	Init();
}

// Walks just the two arrays. _frame is a second name for _images[102], and a mipmap texture whose
// number is below IMAGE_COUNT also sits in its slot, so these members are not deleted separately.
GLDrawingUtils::~GLDrawingUtils()
{
	// Texture names are released by the GL context that owns them (the
	// window's); deleting them here would need that context current, which
	// the GUI glue arranges before destroying the root view.
	for (int i = 0; i < IMAGE_COUNT; ++i)
		if (_images[i])
			glDeleteTextures(1, &_images[i]);
	for (int i = 0; i < GLYPH_COUNT; ++i)
		if (_glyphs[i].texture)
			glDeleteTextures(1, &_glyphs[i].texture);
}

// Returns 1 with pixels from malloc that the caller must free, or 0 with image left untouched. The
// file is closed on each way out.
int GLDrawingUtils::ReadBitmap(const char* path, textureImage* image)
{
	FILE* f = std::fopen(path, "rb");
	if (!f) {
		if (!sIgnoreMissing)
			std::printf("File not found : %s\n", path);
		return 0;
	}
	// 30 bytes reach just past the last field used, the two bytes of bits per pixel at offset 28.
	unsigned char head[30];
	long file_size = -1;
	if (std::fseek(f, 0, SEEK_END) == 0)
		file_size = std::ftell(f);
	std::rewind(f);
	// The size test also catches the -1 left by a failed seek or ftell.
	if (file_size < 2 || std::fread(head, 1, 2, f) != 2) {
		std::printf("Error reading file!\n");
		std::fclose(f);
		return 0;
	}
	// 19778 is the letters BM read as little endian: 66 + 77 * 256.
	if (le16(head) != 19778) {
		std::printf("Not a Bitmap-File!\n");
		std::fclose(f);
		return 0;
	}
	if (file_size < (long)sizeof head || std::fread(head + 2, 1, sizeof head - 2, f) != sizeof head - 2) {
		std::printf("Error reading file!\n");
		std::fclose(f);
		return 0;
	}
	const uint32_t offset = le32(head + 10);
	// The sizes are signed in the format. A negative height, which marks rows stored top down, is
	// turned away by the range check below.
	const int32_t width = (int32_t)le32(head + 18);
	const int32_t height = (int32_t)le32(head + 22);
	if (le16(head + 26) != 1) {
		std::printf("Error: number of Planes not 1!\n");
		std::fclose(f);
		return 0;
	}
	if (le16(head + 28) != 32) {
		std::printf("Bits per Pixel not 32\n");
		std::fclose(f);
		return 0;
	}
	// The header is checked against the file before anything is allocated or read.
	if (width <= 0 || height <= 0 || width > MAX_DIMENSION || height > MAX_DIMENSION || offset < sizeof head) {
		std::printf("Error: invalid bitmap header!\n");
		std::fclose(f);
		return 0;
	}
	// The sum is done in 64 bits because offset alone can take up 32. The largest accepted image,
	// 8192 by 8192, needs 268435456 bytes. With 4 bytes per pixel the rows need no padding, so
	// width * height * 4 is the exact size.
	const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
	if ((uint64_t)offset + bytes > (uint64_t)file_size) {
		std::printf("Error loading file!\n");
		std::fclose(f);
		return 0;
	}
	unsigned char* data = (unsigned char*)std::malloc((size_t)bytes);
	if (!data) {
		std::printf("Error reading file!\n");
		std::fclose(f);
		return 0;
	}
	if (std::fseek(f, (long)offset, SEEK_SET) != 0) {
		std::printf("Error reading file!\n");
		std::free(data);
		std::fclose(f);
		return 0;
	}
	if (std::fread(data, 1, (size_t)bytes, f) != bytes) {
		std::printf("Error loading file!\n");
		std::free(data);
		std::fclose(f);
		return 0;
	}
	std::fclose(f);
	image->width = width;
	image->height = height;
	image->data = data;
	return 1;
}

// Returns 0 if the file cannot be read. After a GL error it prints a message but still returns the
// name, which the caller owns. The new texture stays bound.
GLuint GLDrawingUtils::ConvertBitmapToGLTexture(const char* path)
{
	// Empties the error queue so that the check after the upload reports this upload and not an
	// earlier call.
	while (glGetError() != GL_NO_ERROR) {
	}
	textureImage img;
	if (!ReadBitmap(path, &img))
		return 0;
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	// Bitmap pixels are stored blue first, hence GL_BGRA. Rows of a bitmap with positive height
	// run bottom up, as GL's do, so no flip is needed. GL copies the pixels, which lets the buffer
	// be freed right after.
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, img.data);
	const GLenum err = glGetError();
	if (err != GL_NO_ERROR)
		std::printf("ConvertBitmapToGLTexture, Error %d processing file %s\n", (int)err, path);
	std::free(img.data);
	return tex;
}

// Builds one texture from consecutive image files, one per mipmap level: first 160 with 6 levels
// reads images 160 to 165 as levels 0 to 5. A level that cannot be read is skipped, and the name
// is returned whatever was loaded.
GLuint GLDrawingUtils::ConvertResourceToMipmap(unsigned first, unsigned levels)
{
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	// GL's default maximum level would demand a chain down to 1 by 1 before the texture counts as
	// complete; this ends the chain at the last level supplied.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	for (unsigned i = 0; i < levels; ++i) {
		while (glGetError() != GL_NO_ERROR) {
		}
		const std::string path = image_resource_path(first + i);
		textureImage img;
		if (!ReadBitmap(path.c_str(), &img))
			continue;
		glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
		             img.data);
		const GLenum err = glGetError();
		if (err != GL_NO_ERROR)
			std::printf("ConvertBitmapToGLTexture, Error %d processing file %s\n", (int)err, path.c_str());
		std::free(img.data);
	}
	// Init has already loaded the same number as a single-level image. That texture is deleted
	// before the slot takes over the mipmapped one, so DrawIcon(first) shows the latter too.
	if (first < IMAGE_COUNT) {
		if (_images[first])
			glDeleteTextures(1, &_images[first]);
		_images[first] = tex;
	}
	return tex;
}

// The order matters: the bulk image pass overwrites each slot without deleting, so it must run
// before the mipmap calls, which put their textures into slots.
void GLDrawingUtils::Init()
{
	// Gaps in the image numbering are accepted in this pass and leave 0 in the slot. The flag is
	// cleared again before the glyphs, so a missing glyph is reported.
	sIgnoreMissing = true;
	for (unsigned n = 0; n < IMAGE_COUNT; ++n)
		_images[n] = ConvertBitmapToGLTexture(image_resource_path(n).c_str());
	sIgnoreMissing = false;
	for (int i = 0; i < GLYPH_COUNT; ++i)
		_glyphs[i].texture = 0;
	glEnable(GL_LINE_SMOOTH);
	glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	for (int i = 0; i < GLYPH_COUNT; ++i) {
		_glyphs[i].texture = ConvertBitmapToGLTexture(glyph_resource_path(i + GLYPH_FIRST).c_str());
		_glyphs[i].advance = GLYPH_ADVANCE[i];
		_glyphs[i].half = GLYPH_ADVANCE[i] * 0.5f;
	}
	_oval = ConvertResourceToMipmap(160, 6);
	_corner = ConvertResourceToMipmap(150, 6);
	_logo = ConvertResourceToMipmap(250, 4);
	_triangle = ConvertResourceToMipmap(318, 4);
	_frame = _images[102];
	// This second attempt runs with the flag cleared, so a missing frame image gets its message
	// here.
	if (!_frame)
		_frame = _images[102] = ConvertBitmapToGLTexture(image_resource_path(102).c_str());
}

// Sets no texture coordinates, so callers disable GL_TEXTURE_2D around it.
void GLDrawingUtils::plain_quad(float x0, float y0, float x1, float y1)
{
	glBegin(GL_QUADS);
	glVertex2f(x0, y0);
	glVertex2f(x1, y0);
	glVertex2f(x1, y1);
	glVertex2f(x0, y1);
	glEnd();
}

// Takes a glyph index, that is the character code minus GLYPH_FIRST. The quad is 2 units on a side
// and centred on the origin, so the caller's matrix decides size and place.
void GLDrawingUtils::DrawChar(unsigned char index)
{
	if (index >= GLYPH_COUNT)
		return;
	glBindTexture(GL_TEXTURE_2D, _glyphs[index].texture);
	glBegin(GL_QUADS);
	glTexCoord2f(0, 0);
	glVertex2f(-1, -1);
	glTexCoord2f(1, 0);
	glVertex2f(1, -1);
	glTexCoord2f(1, 1);
	glVertex2f(1, 1);
	glTexCoord2f(0, 1);
	glVertex2f(-1, 1);
	glEnd();
}

float GLDrawingUtils::TextWidth(const char* text, int max_chars)
{
	if (!text)
		return 0.0f;
	float sum = 0.0f;
	// The count is tested before the character, so text without a terminator is fine when
	// max_chars is its length. Characters without a glyph add 0 and the sum goes on.
	for (int i = 0; i < max_chars && text[i]; ++i)
		sum += AdvanceWidth((unsigned char)text[i]);
	return sum;
}

// Draws along x from the origin, shifted left by half the width for ALIGN_CENTER or the full width
// for ALIGN_END: a width of 6 starts at -3 or -6. The matrix is restored at the end.
void GLDrawingUtils::DrawText(const char* text, int align)
{
	if (!text || !*text)
		return;
	glPushMatrix();
	if (align == ALIGN_CENTER || align == ALIGN_END) {
		const float sum = GetTextWidth(text, 32767);
		glTranslatef(align == ALIGN_CENTER ? -sum * 0.5f : -sum, 0.0f, 0.0f);
	}
	for (const char* p = text; *p; ++p) {
		const unsigned char c = (unsigned char)*p;
		// Drawing ends at the first character without a glyph; what follows it is not shown.
		if (c < GLYPH_FIRST || c > GLYPH_LAST)
			break;
		const Glyph& g = _glyphs[c - GLYPH_FIRST];
		// Glyph quads are centred, so the pen moves half the advance, draws, then moves the rest.
		// With an advance of 1.2 that is 0.6 before and 0.6 after.
		glTranslatef(g.half, 0.0f, 0.0f);
		DrawChar((unsigned char)(c - GLYPH_FIRST));
		glTranslatef(g.advance - g.half, 0.0f, 0.0f);
	}
	glPopMatrix();
}

// A faint white copy goes down first, 0.1 units right and below, and the dark text covers it,
// leaving a light edge. The two moves cancel out; the near-black colour stays current.
void GLDrawingUtils::DrawEtchedText(const char* text, int align)
{
	glTranslatef(0.1f, -0.1f, 0.0f);
	glColor4f(1, 1, 1, 0.6f);
	DrawText(text, align);
	glTranslatef(-0.1f, 0.1f, 0.0f);
	glColor4f(0, 0, 0, 0.9f);
	DrawText(text, align);
}

void GLDrawingUtils::DrawRoundText(const char* text, float radius, float size)
{
	if (!text || !*text)
		return;
	const float u = _one_pixel;
	// The unsigned char parameter also converts plain chars from text[i], so bytes above 127 do
	// not reach AdvanceWidth as negative values.
	auto g = [](unsigned char c) { return GLDrawingUtils::AdvanceWidth(c) * 0.5f; };
	auto deg = [](double x) { return x / 6.283185307179586 * 360.0; };
	const size_t n = std::strlen(text);
	float start = 0.0f;
	if (n >= 2) {
		float T = 0.0f;
		for (size_t i = 0; i + 1 < n; ++i)
			T += (float)deg(std::asin(4.0f * u * (g(text[i]) + g(text[i + 1]) + 0.25f) / radius));
		start = T / 2.0f;
	}
	// A positive angle lies left of the top of the circle, and the text runs clockwise from there.
	// A single character stays at 0, exactly at the top.
	float phi = start;
	for (size_t i = 0; i < n; ++i) {
		const unsigned char c = (unsigned char)text[i];
		glPushMatrix();
		glRotatef(phi, 0, 0, 1);
		glTranslatef(0, radius, 0);
		glScalef(u * size, u * size, 1);
		if (c >= GLYPH_FIRST && c <= GLYPH_LAST)
			DrawChar((unsigned char)(c - GLYPH_FIRST));
		glPopMatrix();
		// The distance between neighbouring glyph centres becomes an angle through asin, so it
		// must not exceed the radius. With u * size = 0.04, both halves 0.5 and radius 0.5, it is
		// 0.04 * 1.25 / 0.5 = 0.1, about 5.7 degrees.
		if (i + 1 < n)
			phi = (float)(phi - deg(std::asin(u * size * (g(c) + g(text[i + 1]) + 0.25f) / radius)));
	}
}

// May read a file, since a slot still empty after Init is tried again here. An index out of range
// binds texture 0.
void GLDrawingUtils::DrawIcon(int index)
{
	GLuint tex = 0;
	if (index >= 0 && index < IMAGE_COUNT) {
		if (!_images[index])
			_images[index] = ConvertBitmapToGLTexture(image_resource_path(index).c_str());
		tex = _images[index];
	}
	glBindTexture(GL_TEXTURE_2D, tex);
	corner_quad(-1, -1, 1, 1, 0, 0, 1, 1);
}

// Darkens what is already drawn: the result is destination minus source times source alpha. A
// destination of 0.8 with source 0.5 at alpha 0.4 gives 0.8 - 0.2 = 0.6.
void GLDrawingUtils::SubtractTexture(unsigned index)
{
	glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	DrawIcon((int)index);
	// Sets fixed blending values instead of the caller's earlier ones, so a caller using others
	// must set them again.
	glBlendEquation(GL_FUNC_ADD);
	glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
}

void GLDrawingUtils::DrawLogo()
{
	glBindTexture(GL_TEXTURE_2D, _logo);
	corner_quad(-1, -1, 1, 1, 0, 0, 1, 1);
}

void GLDrawingUtils::DrawRect(float w, float h)
{
	glDisable(GL_TEXTURE_2D);
	plain_quad(-w, -h, w, h);
	glEnable(GL_TEXTURE_2D);
}

void GLDrawingUtils::DrawTriangle(float size, float angle)
{
	glPushMatrix();
	// The quad is 2 units wide, so half the size makes size the full width: 4 gives -2 to 2.
	glScalef(size / 2, size / 2, 1);
	glRotatef(angle + 90.0f, 0, 0, 1);
	glBindTexture(GL_TEXTURE_2D, _triangle);
	corner_quad(-1, -1, 1, 1, 0, 0, 1, 1);
	glPopMatrix();
}

// (u0, v0) belongs to (x0, y0) and (u1, v1) to (x1, y1), so swapping a pair of texture coordinates
// mirrors the image.
void GLDrawingUtils::corner_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
	glBegin(GL_QUADS);
	glTexCoord2f(u0, v0);
	glVertex2f(x0, y0);
	glTexCoord2f(u1, v0);
	glVertex2f(x1, y0);
	glTexCoord2f(u1, v1);
	glVertex2f(x1, y1);
	glTexCoord2f(u0, v1);
	glVertex2f(x0, y1);
	glEnd();
}

void GLDrawingUtils::DrawOval(float w, float h)
{
	glBindTexture(GL_TEXTURE_2D, _oval);
	corner_quad(-w, -h, w, h, 0, 0, 1, 1);
}

// Each end is half of the round corner image, h wide and 2h high, with a plain bar between them.
// With w 5 and h 2 the ends cover -5..-3 and 3..5 and the bar -3..3. It needs w >= h; when they
// are equal the ends meet in a circle.
void GLDrawingUtils::DrawSuppository(float w, float h)
{
	glBindTexture(GL_TEXTURE_2D, _corner);
	corner_quad(-w, -h, h - w, h, 0, 0, 0.5f, 1);
	corner_quad(w - h, -h, w, h, 0.5f, 0, 1, 1);
	glDisable(GL_TEXTURE_2D);
	plain_quad(h - w, -h, w - h, h);
	glEnable(GL_TEXTURE_2D);
}

// While r is at most w and h the pieces touch without overlapping, so a translucent colour is
// blended once per spot; the inset shapes draw with such colours.
void GLDrawingUtils::round_rect(float w, float h, float r, bool tl, bool tr, bool bl, bool br)
{
	// Rounded corners are quadrants of the corner texture; the rest is filled
	// untextured: the middle column at full height and each side column
	// between its rounded corners (or up to the edge where a corner is square).
	struct C {
		// x0, y0 is the lower left of the r by r corner patch, and u0, v0 the lower left of the
		// matching quarter of the texture.
		bool round;
		float x0, y0, u0, v0;
	} corners[4] = {
		{tl, -w, h - r, 0.0f, 0.5f}, {tr, w - r, h - r, 0.5f, 0.5f}, {bl, -w, -h, 0.0f, 0.0f}, {br, w - r, -h, 0.5f, 0.0f}};
	glBindTexture(GL_TEXTURE_2D, _corner);
	for (const C& c : corners)
		if (c.round)
			corner_quad(c.x0, c.y0, c.x0 + r, c.y0 + r, c.u0, c.v0, c.u0 + 0.5f, c.v0 + 0.5f);
	glDisable(GL_TEXTURE_2D);
	if (w - r > r - w)
		plain_quad(r - w, -h, w - r, h);
	// With h 3 and r 1, a round top and a square bottom give a side column from -3 to 2. When r
	// equals h and both corners are round, nothing is left and the column is skipped.
	const float left_top = tl ? h - r : h, left_bottom = bl ? r - h : -h;
	if (left_top > left_bottom)
		plain_quad(-w, left_bottom, r - w, left_top);
	const float right_top = tr ? h - r : h, right_bottom = br ? r - h : -h;
	if (right_top > right_bottom)
		plain_quad(w - r, right_bottom, w, right_top);
	glEnable(GL_TEXTURE_2D);
}

void GLDrawingUtils::DrawRoundRect(float w, float h, float r) { round_rect(w, h, r, true, true, true, true); }
void GLDrawingUtils::DrawBtmRoundRect(float w, float h, float r) { round_rect(w, h, r, false, false, true, true); }
void GLDrawingUtils::DrawTopRoundRect(float w, float h, float r) { round_rect(w, h, r, true, true, false, false); }
void GLDrawingUtils::DrawLeftRoundRect(float w, float h, float r) { round_rect(w, h, r, true, false, true, false); }
void GLDrawingUtils::DrawRightRoundRect(float w, float h, float r) { round_rect(w, h, r, false, true, false, true); }

void GLDrawingUtils::DrawRoundFrame(float w, float h, float r)
{
	// Draws just the four r by r corner pieces, which fill the whole rectangle when r equals both
	// w and h. Swapping a and b mirrors a piece, and both keep a hundredth away from the image's
	// edge.
	glBindTexture(GL_TEXTURE_2D, _frame);
	const float a = 0.01f, b = 0.99f;
	// The frame image is the top-left corner piece; the others are mirrored.
	corner_quad(-w, h - r, -w + r, h, a, a, b, b);
	corner_quad(w - r, h - r, w, h, b, a, a, b);
	corner_quad(-w, -h, -w + r, -h + r, a, b, b, a);
	corner_quad(w - r, -h, w, -h + r, b, b, a, a);
}

namespace {
void color_scaled(const GLColor& c, float m)
{
	// Alpha is left alone, so the factor changes brightness but not opacity.
	glColor4f(c.r * m, c.g * m, c.b * m, c.a);
}
} // namespace

// Light shows at the lower right and dark at the upper left because the fill comes last and covers
// the rest of both copies. The three moves add up to zero, so no matrix push is needed; a change
// to one needs the others adjusted.
void GLDrawingUtils::DrawInsetRect(float w, float h, GLColor c, float r)
{
	const float px = _one_pixel;
	glTranslatef(px, -px, 0);
	glColor4f(1, 1, 1, 0.2f);
	DrawRoundRect(w, h, r);
	glTranslatef(-2 * px, 2 * px, 0);
	glColor4f(0, 0, 0, 0.2f);
	DrawRoundRect(w, h, r);
	glTranslatef(px, -px, 0);
	c.Apply();
	DrawRoundRect(w, h, r);
}

void GLDrawingUtils::DrawSwitchWell(float w, float px)
{
	glPushMatrix();
	// The px given widens the well by two pixels on each side: w 5 with px 0.1 gives 5.2.
	// DrawInsetOval takes its edge offset from _one_pixel instead.
	DrawInsetOval(w + 2 * px, w + 2 * px, OPAQUE_BLACK);
	glPopMatrix();
}

void GLDrawingUtils::DrawInsetOval(float w, float h, GLColor c)
{
	const float px = _one_pixel;
	glTranslatef(px, -px, 0);
	glColor4f(1, 1, 1, 0.2f);
	DrawOval(w, h);
	glTranslatef(-2 * px, 2 * px, 0);
	glColor4f(0, 0, 0, 0.2f);
	DrawOval(w, h);
	glTranslatef(px, -px, 0);
	c.Apply();
	DrawOval(w, h);
}

// The same layering as DrawInsetRect, with DrawSuppository's condition that w is at least h.
void GLDrawingUtils::DrawInsetSuppository(float w, float h, GLColor c)
{
	const float px = _one_pixel;
	glTranslatef(px, -px, 0);
	glColor4f(1, 1, 1, 0.2f);
	DrawSuppository(w, h);
	glTranslatef(-2 * px, 2 * px, 0);
	glColor4f(0, 0, 0, 0.2f);
	DrawSuppository(w, h);
	glTranslatef(px, -px, 0);
	c.Apply();
	DrawSuppository(w, h);
}

// Light falls from the upper left. The factors satisfy 0.6 + 0.6 = 1.0 + 0.2, so the shading is an
// even slope and shows no crease however GL splits the quad into triangles.
void GLDrawingUtils::DrawSphere(float w, float h, GLColor c)
{
	glBindTexture(GL_TEXTURE_2D, _oval);
	glBegin(GL_QUADS);
	color_scaled(c, 0.6f);
	glTexCoord2f(0, 0);
	glVertex2f(-w, -h);
	color_scaled(c, 0.2f);
	glTexCoord2f(1, 0);
	glVertex2f(w, -h);
	color_scaled(c, 0.6f);
	glTexCoord2f(1, 1);
	glVertex2f(w, h);
	color_scaled(c, 1.0f);
	glTexCoord2f(0, 1);
	glVertex2f(-w, h);
	glEnd();
}

namespace {
// A textured or plain quad with a vertical colour gradient (top colour, bottom colour).
void gradient_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float* top,
                   const float* bottom)
{
	// GL takes the current colour at each vertex, so the lower pair gets bottom and the upper pair
	// top. The top colour stays current afterwards, which for a shadow is fully transparent;
	// callers must set a colour before drawing on.
	glBegin(GL_QUADS);
	glColor4fv(bottom);
	glTexCoord2f(u0, v0);
	glVertex2f(x0, y0);
	glTexCoord2f(u1, v0);
	glVertex2f(x1, y0);
	glColor4fv(top);
	glTexCoord2f(u1, v1);
	glVertex2f(x1, y1);
	glTexCoord2f(u0, v1);
	glVertex2f(x0, y1);
	glEnd();
}
} // namespace

// Lays a white sheen over the top strip of a rounded rectangle, strongest at the upper edge and
// gone r below it, and optionally a shadow along the bottom. In the flat theme it returns without
// touching the colour.
void GLDrawingUtils::DrawRectangularReflection(float w, float h, float r, bool shadow)
{
	if (flat_theme())
		return;
	const float e = 2.0f * _one_pixel;
	const float white_top[4] = {1, 1, 1, 0.4f}, white_none[4] = {1, 1, 1, 0.0f};
	// The sheen is inset by e, and its corners shrink to match. With w 5, r 1 and e 0.1, rc is 0.9
	// and the left corner spans -4.9..-4, meeting the middle strip where the shape's own corner
	// ends. The clamp prevents a negative width for a small r.
	const float rc = r - e > 0 ? r - e : 0;
	const float y1 = h - e, y0 = h - r;
	const float xl = -w + e, xr = w - e;
	glBindTexture(GL_TEXTURE_2D, _corner);
	gradient_quad(xl, y0, xl + rc, y1, 0.0f, 0.5f, 0.5f, 1.0f, white_top, white_none);
	gradient_quad(xr - rc, y0, xr, y1, 0.5f, 0.5f, 1.0f, 1.0f, white_top, white_none);
	glDisable(GL_TEXTURE_2D);
	gradient_quad(xl + rc, y0, xr - rc, y1, 0, 0, 0, 0, white_top, white_none);
	glEnable(GL_TEXTURE_2D);
	if (shadow) {
		const float black_bottom[4] = {0, 0, 0, 0.3f}, black_none[4] = {0, 0, 0, 0.0f};
		glBindTexture(GL_TEXTURE_2D, _corner);
		gradient_quad(-w, -h, -w + r, r - h, 0.0f, 0.0f, 0.5f, 0.5f, black_none, black_bottom);
		gradient_quad(w - r, -h, w, r - h, 0.5f, 0.0f, 1.0f, 0.5f, black_none, black_bottom);
		glDisable(GL_TEXTURE_2D);
		gradient_quad(-w + r, -h, w - r, r - h, 0, 0, 0, 0, black_none, black_bottom);
		glEnable(GL_TEXTURE_2D);
	}
}

// The upper half brightens towards the top edge and the lower half darkens towards the bottom,
// both fading out at y = 0. With w 5, h 2 and e 0.1 the round ends stop at -3 and 3, as in
// DrawSuppository.
void GLDrawingUtils::DrawSuppositoryReflection(float w, float h)
{
	if (flat_theme())
		return;
	const float e = 2.0f * _one_pixel;
	const float white_top[4] = {1, 1, 1, 0.4f}, white_none[4] = {1, 1, 1, 0.0f};
	const float black_bottom[4] = {0, 0, 0, 0.3f}, black_none[4] = {0, 0, 0, 0.0f};
	const float xl = -w + e, xr = w - e, rc = h - e > 0 ? h - e : 0;
	glBindTexture(GL_TEXTURE_2D, _corner);
	gradient_quad(xl, 0, xl + rc, h - e, 0.0f, 0.5f, 0.5f, 1.0f, white_top, white_none);
	gradient_quad(xr - rc, 0, xr, h - e, 0.5f, 0.5f, 1.0f, 1.0f, white_top, white_none);
	gradient_quad(xl, e - h, xl + rc, 0, 0.0f, 0.0f, 0.5f, 0.5f, black_none, black_bottom);
	gradient_quad(xr - rc, e - h, xr, 0, 0.5f, 0.0f, 1.0f, 0.5f, black_none, black_bottom);
	glDisable(GL_TEXTURE_2D);
	gradient_quad(xl + rc, 0, xr - rc, h - e, 0, 0, 0, 0, white_top, white_none);
	gradient_quad(xl + rc, e - h, xr - rc, 0, 0, 0, 0, 0, black_none, black_bottom);
	glEnable(GL_TEXTURE_2D);
}

// A half turn leaves the outline unchanged but puts the shadow on top and the sheen below.
void GLDrawingUtils::DrawSuppositoryReflectionDown(float w, float h)
{
	if (flat_theme())
		return;
	glPushMatrix();
	glRotatef(180.0f, 0, 0, 1);
	DrawSuppositoryReflection(w, h);
	glPopMatrix();
}

void GLDrawingUtils::DrawSphericalReflection(float w, float h)
{
	if (flat_theme())
		return;
	const float top[4] = {1, 1, 1, 0.5f}, none[4] = {1, 1, 1, 0.0f};
	glBindTexture(GL_TEXTURE_2D, _oval);
	// Uses the upper half of the oval image. For w and h of 10 the sheen covers x from -8 to 8 and
	// y from 1 to 8, inside the sphere's edge.
	gradient_quad(-0.8f * w, 0.1f * h, 0.8f * w, 0.8f * h, 0.0f, 0.5f, 1.0f, 1.0f, top, none);
}

// A sine pulse between 0 and 1. With a period of 1000, remainder 0 gives 0.5, 250 gives 1 and 750
// gives 0. A period of zero or less returns 0, which also avoids a division by zero.
float GLDrawingUtils::TimeMultiplier(int period_ms)
{
	if (period_ms <= 0)
		return 0.0f;
	// The phase comes from std::clock, not from the event timestamps, so the period is counted in
	// that clock's milliseconds.
	const long t = (long)((double)std::clock() * 1000.0 / CLOCKS_PER_SEC);
	return (float)((std::sin(2.0 * M_PI * (double)(t % period_ms) / period_ms) + 1.0) / 2.0);
}
