#pragma once

#include <cstdint>
#include <string>

#include <cairomm/context.h>
#include <gdkmm/color.h>

namespace Zedor2ezu {

/** A packed colour: 0xRRGGBBAA (red in the most significant byte, alpha in the least). */
typedef uint32_t Color;

/** A colour modifier of the theme: changes saturation, value and alpha of a colour.
 *
 *  Add adds the amounts, Multiply multiplies by them, Assign replaces the channel
 *  (a negative amount leaves that channel as it is). The default modifier
 *  (Add, all amounts 0) changes nothing. */
class SVAModifier
{
public:
	enum Type {
		Add = 0,
		Multiply = 1,
		Assign = 2
	};

	SVAModifier() : _type(Add), _s(0.0), _v(0.0), _a(0.0) {}
	SVAModifier(Type t, double s, double v, double a) : _type(t), _s(s), _v(v), _a(a) {}
	/** Parses the text form written by to_string(). Unknown words are ignored. */
	explicit SVAModifier(std::string const&);

	Type type() const { return _type; }
	double s() const { return _s; }
	double v() const { return _v; }
	double a() const { return _a; }

	/** Text form, for example "= alpha:0.3" or "* saturation:0.5 value:0.8". */
	std::string to_string() const;

	bool operator==(SVAModifier const& o) const { return _type == o._type && _s == o._s && _v == o._v && _a == o._a; }
	bool operator!=(SVAModifier const& o) const { return !(*this == o); }

private:
	Type _type;
	double _s;
	double _v;
	double _a;
};

/** Hue (degrees, 0 to 360), saturation, value and alpha (0 to 1). */
class HSV
{
public:
	HSV();
	HSV(double h, double s, double v, double a = 1.0);
	HSV(Color);

	double h;
	double s;
	double v;
	double a;

	Color color() const;
	operator Color() const { return color(); }

	/** A copy with value raised by @p amount of the distance to full value. */
	HSV lighter(double amount = 0.2) const;
	/** A copy with value lowered by @p amount of itself (darker(0.5) halves the value). */
	HSV darker(double amount = 0.2) const;
	/** A copy with the modifier applied. */
	HSV mod(SVAModifier const&) const;

	HSV shade(double factor) const;
	HSV outline() const;
	HSV opposite() const;
	HSV bw_text() const;
	HSV delta(HSV const& other) const;
	double distance(HSV const& other) const;

	bool is_gray() const;
	void clamp();
	std::string to_string() const;
};

Color rgba_to_color(double r, double g, double b, double a);
Color hsva_to_color(double h, double s, double v, double a = 1.0);
void color_to_rgba(Color, double& r, double& g, double& b, double& a);
void color_to_hsv(Color, double& h, double& s, double& v);
void color_to_hsva(Color, double& h, double& s, double& v, double& a);
/** The colour with its alpha replaced by @p a (0 to 1). */
Color color_at_alpha(Color, double a);
Color change_alpha(Color, double a);

/** Black or white, whichever reads better on @p background. */
Color contrasting_text_color(Color background);

/** Toolkit colours carry no alpha: from them alpha is opaque, into them it is dropped. */
Color gdk_color_to_rgba(Gdk::Color const&);
Gdk::Color gdk_color_from_rgba(Color);
/** From a packed 0x00RRGGBB value (no alpha byte). */
Gdk::Color gdk_color_from_rgb(uint32_t rgb);
void set_color_from_rgba(Gdk::Color&, Color);

/** A random, fully saturated colour for a colour button. */
Gdk::Color random_color();

void set_source_rgba(Cairo::RefPtr<Cairo::Context> const&, Color);
void set_source_rgba(cairo_t*, Color);
/** Red, green and blue of the colour with the given alpha instead of its own. */
void set_source_rgb_a(Cairo::RefPtr<Cairo::Context> const&, Color, double alpha);
void set_source_rgb_a(cairo_t*, Color, double alpha);

/** Relative luminance, 0 (black) to 1 (white). */
double luminance(Color);

} // namespace Zedor2ezu
