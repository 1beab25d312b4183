// Drawing toolbox of the GUIs: loads the bundle's images and glyphs into
// textures and draws text and the framework's shapes in the current colour.
#pragma once

#include "framework/GLStandardColors.h"
#include "framework/gl.h"

#include <cstdint>
#include <string>

enum alignment { ALIGN_START = 0, ALIGN_CENTER = 1, ALIGN_END = 2 };

struct textureImage {
	int32_t width = 0;
	int32_t height = 0;
	unsigned char* data = nullptr;
};

class GLDrawingUtils {
public:
	enum { IMAGE_COUNT = 512, GLYPH_FIRST = 32, GLYPH_LAST = 130, GLYPH_COUNT = 99 };

	static void SetBundlePath(const char* path);
	static const std::string& BundlePath();
	static float AdvanceWidth(unsigned char code);   // glyph units, 0 outside 32..130

	explicit GLDrawingUtils(float one_pixel);
	~GLDrawingUtils();

	void Init();
	static int ReadBitmap(const char* path, textureImage* image);
	GLuint ConvertBitmapToGLTexture(const char* path);
	GLuint ConvertResourceToMipmap(unsigned first, unsigned levels);

	void DrawChar(unsigned char index);
	void DrawText(const char* text, int align = ALIGN_START);
	void DrawEtchedText(const char* text, int align = ALIGN_START);
	void DrawRoundText(const char* text, float radius, float size);
	float GetTextWidth(const char* text, int max_chars) { return TextWidth(text, max_chars); }
	static float TextWidth(const char* text, int max_chars);
	void DrawIcon(int index);
	void SubtractTexture(unsigned index);
	void DrawLogo();
	void DrawRect(float w, float h);
	void DrawTriangle(float size, float angle);
	void DrawOval(float w, float h);
	void DrawSuppository(float w, float h);
	void DrawRoundRect(float w, float h, float r);
	void DrawBtmRoundRect(float w, float h, float r);
	void DrawTopRoundRect(float w, float h, float r);
	void DrawLeftRoundRect(float w, float h, float r);
	void DrawRightRoundRect(float w, float h, float r);
	void DrawRoundFrame(float w, float h, float r);
	void DrawInsetRect(float w, float h, GLColor c, float r);
	void DrawInsetOval(float w, float h, GLColor c);
	void DrawInsetSuppository(float w, float h, GLColor c);
	void DrawSphere(float w, float h, GLColor c);
	void DrawRectangularReflection(float w, float h, float r, bool shadow);
	void DrawSuppositoryReflection(float w, float h);
	void DrawSuppositoryReflectionDown(float w, float h);
	void DrawSphericalReflection(float w, float h);
	static float TimeMultiplier(int period_ms);

	static void BlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) { glBlendFuncSeparate(a, b, c, d); }
	static void BlendEquation(GLenum e) { glBlendEquation(e); }
	static void GenFramebuffers(GLsizei n, GLuint* ids) { glGenFramebuffers(n, ids); }
	static void BindFramebuffer(GLenum target, GLuint id) { glBindFramebuffer(target, id); }
	static void FramebufferTexture2D(GLenum t, GLenum a, GLenum tt, GLuint tex, GLint level)
	{
		glFramebufferTexture2D(t, a, tt, tex, level);
	}
	static GLenum CheckFramebufferStatus(GLenum t) { return glCheckFramebufferStatus(t); }

	struct Glyph {
		float advance, half;
		GLuint texture;
	};
	Glyph _glyphs[GLYPH_COUNT];
	GLuint _images[IMAGE_COUNT];
	GLuint _oval, _logo, _corner, _frame, _triangle;
	float _one_pixel;

	static bool sIgnoreMissing;

private:
	void corner_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
	void round_rect(float w, float h, float r, bool tl, bool tr, bool bl, bool br);
	void plain_quad(float x0, float y0, float x1, float y1);
};

// Paths of the bundle resources (safe for any length of bundle path).
std::string image_resource_path(unsigned n);
std::string glyph_resource_path(int code);
