// RGBA colour of the GUI framework, the standard colours and the panel palette.
#pragma once

// A colour of the GUIs, components 0..1 (white by default). Plain value
// type: copied freely, constants shared. Apply sets it as the current GL
// colour, so it is called inside a draw pass only (GUI thread, context
// current); the rest is arithmetic.
class GLColor {
public:
	float r, g, b, a;

	constexpr GLColor() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
	constexpr GLColor(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
	GLColor(const GLColor& c) = default;
	GLColor& operator=(const GLColor& c) = default;

	virtual void Apply() const;
	virtual void Apply();
	// Applied with the colour components (or the alpha) times m; the colour
	// itself is left as it is.
	virtual void ApplyWithSaturationMod(float m) const;
	virtual void ApplyWithAlphaMod(float m) const;

	void SetColor(float rr, float gg, float bb, float aa)
	{
		r = rr;
		g = gg;
		b = bb;
		a = aa;
	}
	void Assign(const GLColor& c)
	{
		r = c.r;
		g = c.g;
		b = c.b;
		a = c.a;
	}
	// These change the colour itself; ModAlpha returns the new alpha.
	float ModAlpha(float m)
	{
		a *= m;
		return a;
	}
	void ModSaturation(float m)
	{
		r *= m;
		g *= m;
		b *= m;
	}
};

extern const GLColor OPAQUE_WHITE, OPAQUE_BLACK, OPAQUE_GRAY, OPAQUE_GRAY_10, OPAQUE_GRAY_20, OPAQUE_GRAY_30,
	OPAQUE_GRAY_40, OPAQUE_GRAY_50, OPAQUE_GRAY_60, OPAQUE_GRAY_70, OPAQUE_GRAY_80, OPAQUE_GRAY_90, OPAQUE_RED,
	OPAQUE_GREEN, OPAQUE_BLUE, OPAQUE_CYAN, OPAQUE_MAGENTA, OPAQUE_YELLOW, OPAQUE_PASTEL_RED, OPAQUE_PASTEL_GREEN,
	OPAQUE_PASTEL_BLUE, OPAQUE_PASTEL_YELLOW;

extern const GLColor PANEL_CREAM, PANEL_OLIVE, PANEL_SAGE, PANEL_OCHRE, PANEL_RED, PANEL_SKY, PANEL_ORANGE;

// Softer tints of the effect GUIs' knobs and grids.
extern const GLColor softer_blue, softer_green, softer_yellow;
