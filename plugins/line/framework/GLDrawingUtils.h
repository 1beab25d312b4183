// Drawing toolbox of the GUIs: loads the bundle's images and glyphs into
// textures and draws text and the framework's shapes in the current colour.
#pragma once

#include "framework/GLStandardColors.h"
#include "framework/gl.h"

#include <cstdint>
#include <string>

// Where text stands against the current origin: starting at it, centred
// on it or ending at it.
enum alignment { ALIGN_START = 0, ALIGN_CENTER = 1, ALIGN_END = 2 };

// A 32-bit bitmap read into memory (BGRA rows, bottom row first); data is
// the reader's malloc, freed by whoever took the image.
struct textureImage {
	int32_t width = 0;
	int32_t height = 0;
	unsigned char* data = nullptr;
};

// The textures of one GUI and the calls that draw with them. Made by the
// root view at its first display and deleted by its ReleaseGL, both with
// the window's GL context current; GUI thread only. Every Draw call draws
// in the current GL colour and matrix, centred on the origin: w and h are
// half sizes in the current units. Text is drawn in glyph units (a glyph
// box is 2 units high), so callers scale by OnePixel() times a text size.
class GLDrawingUtils {
public:
	enum { IMAGE_COUNT = 512, GLYPH_FIRST = 32, GLYPH_LAST = 130, GLYPH_COUNT = 99 };

	// The bundle the images and glyphs are read from, as the host gave it
	// (LV2 bundle paths end with a slash, which the resource paths rely
	// on); set by the GUI glue at each instantiation, before any drawing
	// utilities are made; one for the whole library.
	static void SetBundlePath(const char* path);
	static const std::string& BundlePath();
	static float AdvanceWidth(unsigned char code);   // glyph units, 0 outside 32..130

	// Loads every image and glyph of the bundle (Init), so it reads a few
	// hundred files: made once per GUI. The destructor deletes the textures,
	// so it too needs the context current.
	explicit GLDrawingUtils(float one_pixel);
	~GLDrawingUtils();

	// Images the bundle lacks are left 0 without a word (a plug-in ships
	// only the pictures it draws); the glyphs and the shapes' textures are
	// expected and reported on standard output when missing.
	void Init();
	// 1 on success; 0 (with a line on standard output) for a missing file,
	// a file that is not an uncompressed 32-bit bitmap, or a header that
	// does not fit the file. Checks sizes before it allocates; any thread.
	static int ReadBitmap(const char* path, textureImage* image);
	// A linear-filtered texture of the file, 0 when it cannot be read.
	GLuint ConvertBitmapToGLTexture(const char* path);
	// One texture of `levels` mipmap levels from images first, first+1...,
	// kept as image `first` (replacing what was there).
	GLuint ConvertResourceToMipmap(unsigned first, unsigned levels);

	// index counts from the space (0 = ' '); out of range draws nothing.
	void DrawChar(unsigned char index);
	// Stops at the first character outside 32..130 (no UTF-8: text is ASCII
	// and the few glyphs past 126 the font adds).
	void DrawText(const char* text, int align = ALIGN_START);
	void DrawEtchedText(const char* text, int align = ALIGN_START);
	// Text laid clockwise along an arc of the radius, centred on the top of
	// the circle; size is pixels per glyph unit, as a text scale elsewhere.
	void DrawRoundText(const char* text, float radius, float size);
	float GetTextWidth(const char* text, int max_chars) { return TextWidth(text, max_chars); }
	// In glyph units, of at most max_chars characters; no GL, any thread.
	static float TextWidth(const char* text, int max_chars);
	// Image index over the square -1..1 (loaded at first use when Init had
	// not found it; nothing bound when it cannot be).
	void DrawIcon(int index);
	// Darkens by the image's alpha (reverse-subtract blending), then puts
	// the framework's usual blending back.
	void SubtractTexture(unsigned index);
	void DrawLogo();
	void DrawRect(float w, float h);
	void DrawTriangle(float size, float angle);
	void DrawOval(float w, float h);
	// A rectangle with fully rounded ends (the sliders' travel, the pills).
	void DrawSuppository(float w, float h);
	// r: the corner radius, in the current units.
	void DrawRoundRect(float w, float h, float r);
	void DrawBtmRoundRect(float w, float h, float r);
	void DrawTopRoundRect(float w, float h, float r);
	void DrawLeftRoundRect(float w, float h, float r);
	void DrawRightRoundRect(float w, float h, float r);
	void DrawRoundFrame(float w, float h, float r);
	void DrawInsetRect(float w, float h, GLColor c, float r);
	void DrawInsetOval(float w, float h, GLColor c);
	// The black well of a round switch of half size w, two pixels (px) wider,
	// the matrix left as it was.
	void DrawSwitchWell(float w, float px);
	void DrawInsetSuppository(float w, float h, GLColor c);
	void DrawSphere(float w, float h, GLColor c);
	void DrawRectangularReflection(float w, float h, float r, bool shadow);
	void DrawSuppositoryReflection(float w, float h);
	void DrawSuppositoryReflectionDown(float w, float h);
	void DrawSphericalReflection(float w, float h);
	// 0..1 along a sine of the period, for pulsing highlights. The clock is
	// the process's processor time (std::clock), not the wall clock, so the
	// pulse runs slower while the process is mostly idle. 0 for a period
	// of 0 or less.
	static float TimeMultiplier(int period_ms);

	// The GL entry points the root view uses, in one place.
	static void BlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) { glBlendFuncSeparate(a, b, c, d); }
	static void BlendEquation(GLenum e) { glBlendEquation(e); }
	static void GenFramebuffers(GLsizei n, GLuint* ids) { glGenFramebuffers(n, ids); }
	static void BindFramebuffer(GLenum target, GLuint id) { glBindFramebuffer(target, id); }
	static void FramebufferTexture2D(GLenum t, GLenum a, GLenum tt, GLuint tex, GLint level)
	{
		glFramebufferTexture2D(t, a, tt, tex, level);
	}
	static GLenum CheckFramebufferStatus(GLenum t) { return glCheckFramebufferStatus(t); }

	// One character of the font: its advance (and half of it) in glyph
	// units and its texture, 0 when the bundle lacks it.
	struct Glyph {
		float advance, half;
		GLuint texture;
	};
	Glyph _glyphs[GLYPH_COUNT];
	GLuint _images[IMAGE_COUNT];   // by image number; 0 where the bundle has none
	GLuint _oval, _logo, _corner, _frame, _triangle;
	float _one_pixel;              // GL units per pixel when made

	// While set, ReadBitmap says nothing of a missing file (Init's scan).
	static bool sIgnoreMissing;

private:
	void corner_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
	void round_rect(float w, float h, float r, bool tl, bool tr, bool bl, bool br);
	void plain_quad(float x0, float y0, float x1, float y1);
};

// Paths of the bundle resources (safe for any length of bundle path):
// res/images/img_<n>.bmp and res/chars/char_<code> under the bundle.
std::string image_resource_path(unsigned n);
std::string glyph_resource_path(int code);
