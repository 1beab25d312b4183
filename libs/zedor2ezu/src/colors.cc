/*
 * Converts colours between a packed 32-bit number, separate channels, hue-saturation-value form
 * and GDK's colour type, and hands them to cairo. The packed form holds red in the top byte, then
 * green, blue and alpha in the lowest. HSV does its arithmetic in doubles and returns to the
 * packed form through color(), where each channel is rounded to 8 bits. SVAModifier is a small
 * adjustment read from text, which HSV::mod applies to saturation, value and alpha but not to hue.
 */
#include "zedor2ezu/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

namespace Zedor2ezu {

namespace {

double clamp01(double x)
{
	// Written as a negated test so that NaN, which fails every comparison, also ends up as 0.
	if (!(x >= 0.0)) {
		return 0.0;
	}
	return std::min(1.0, x);
}

// Clamping first keeps the result within 0 to 255, so the shifts in rgba_to_color cannot spill
// into a neighbouring channel. 0.5 becomes 127.5 and rounds to 128.
uint32_t channel(double x)
{
	return (uint32_t) std::lround(clamp01(x) * 255.0);
}

std::string number_text(double x)
{
	char buf[64];
	/* shortest text that reads back as the same number */
	for (int prec = 6; prec <= 17; ++prec) {
		snprintf(buf, sizeof(buf), "%.*g", prec, x);
		// This check must come before the comma is replaced: snprintf and strtod follow the same
		// locale, so strtod would stop at a point that the locale does not use. 17 digits are
		// enough for any double.
		if (strtod(buf, nullptr) == x) {
			break;
		}
	}
	/* keep the C locale's decimal point whatever the user's locale is */
	for (char* p = buf; *p; ++p) {
		if (*p == ',') {
			*p = '.';
		}
	}
	return buf;
}

// Reads a leading number with a decimal point in any locale and ignores what follows it. On
// failure out keeps its old value.
bool parse_number(std::string const& text, double& out)
{
	std::istringstream is(text);
	is.imbue(std::locale::classic());
	double x;
	is >> x;
	if (is.fail()) {
		return false;
	}
	out = x;
	return true;
}

} // namespace

/* ---------------------------------------------------------------- SVAModifier */

SVAModifier::SVAModifier(std::string const& text)
	: _type(Add), _s(0.0), _v(0.0), _a(0.0)
{
	std::istringstream is(text);
	std::string word;
	bool first = true;
	while (is >> word) {
		// Only the first word can be an operator, and it must stand alone. Without one the type
		// stays Add and the first word is read as an ordinary amount.
		if (first) {
			first = false;
			if (word == "+") {
				_type = Add;
				continue;
			} else if (word == "*") {
				_type = Multiply;
				// Amounts not named in the text must have no effect, so they start at 1 for a
				// product and, below, at -1 for an assignment, where a negative means unchanged.
				// "* alpha:0.5" thus yields 1, 1 and 0.5.
				_s = _v = _a = 1.0;
				continue;
			} else if (word == "=") {
				_type = Assign;
				_s = _v = _a = -1.0;
				continue;
			}
		}
		std::string::size_type colon = word.find(':');
		if (colon == std::string::npos) {
			continue;
		}
		std::string const key = word.substr(0, colon);
		double value;
		// A malformed amount is skipped without an error, as is an unknown key; of repeated keys
		// the last one wins.
		if (!parse_number(word.substr(colon + 1), value)) {
			continue;
		}
		if (key == "saturation") {
			_s = value;
		} else if (key == "value") {
			_v = value;
		} else if (key == "alpha") {
			_a = value;
		}
	}
}

// Writes the form the constructor reads and leaves out amounts without effect, since the
// constructor fills those in again. A modifier that changes nothing is written as its operator
// alone.
std::string
SVAModifier::to_string() const
{
	std::string out;
	double neutral = 0.0;
	switch (_type) {
	case Add:
		out = "+";
		neutral = 0.0;
		break;
	case Multiply:
		out = "*";
		neutral = 1.0;
		break;
	case Assign:
		out = "=";
		neutral = -1.0;
		break;
	}
	/* an Assign amount below zero means "unchanged", like the neutral value */
	auto active = [&](double x) { return _type == Assign ? x >= 0.0 : x != neutral; };
	if (active(_s)) {
		out += " saturation:" + number_text(_s);
	}
	if (active(_v)) {
		out += " value:" + number_text(_v);
	}
	if (active(_a)) {
		out += " alpha:" + number_text(_a);
	}
	return out;
}

/* ---------------------------------------------------------------- conversions */

Color
rgba_to_color(double r, double g, double b, double a)
{
	// For example 1, 0.5, 0 and 1 pack to 0xff8000ff.
	return (channel(r) << 24) | (channel(g) << 16) | (channel(b) << 8) | channel(a);
}

void
color_to_rgba(Color c, double& r, double& g, double& b, double& a)
{
	r = ((c >> 24) & 0xff) / 255.0;
	g = ((c >> 16) & 0xff) / 255.0;
	b = ((c >> 8) & 0xff) / 255.0;
	a = (c & 0xff) / 255.0;
}

void
color_to_hsva(Color c, double& h, double& s, double& v, double& a)
{
	double r, g, b;
	color_to_rgba(c, r, g, b, a);
	double const mx = std::max(r, std::max(g, b));
	double const mn = std::min(r, std::min(g, b));
	double const d = mx - mn;
	v = mx;
	// Black has no largest channel to divide by, so its saturation is set to 0.
	s = (mx > 0.0) ? d / mx : 0.0;
	// All channels are equal, so there is no hue to compute and the divisions by d below must not
	// be reached.
	if (d <= 0.0) {
		h = 0.0;
		return;
	}
	if (mx == r) {
		h = 60.0 * std::fmod((g - b) / d, 6.0);
	} else if (mx == g) {
		h = 60.0 * ((b - r) / d + 2.0);
	} else {
		h = 60.0 * ((r - g) / d + 4.0);
	}
	// Reds that lean towards blue come out negative, as fmod keeps the sign: -30 becomes 330.
	if (h < 0.0) {
		h += 360.0;
	}
}

void
color_to_hsv(Color c, double& h, double& s, double& v)
{
	double a;
	color_to_hsva(c, h, s, v, a);
}

Color
hsva_to_color(double h, double s, double v, double a)
{
	s = clamp01(s);
	v = clamp01(v);
	// A NaN or infinite hue would turn into NaN in fmod and fail every range test below.
	if (!std::isfinite(h)) {
		h = 0.0;
	}
	h = std::fmod(h, 360.0);
	if (h < 0.0) {
		h += 360.0;
	}
	// c is the strongest channel and x the second one, both before m lifts all three equally. Hue
	// 30 with s and v at 1 gives c = 1, x = 0.5 and m = 0, so red 1, green 0.5 and blue 0.
	double const c = v * s;
	double const x = c * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
	double const m = v - c;
	double r = 0, g = 0, b = 0;
	if (h < 60.0) {
		r = c; g = x;
	} else if (h < 120.0) {
		r = x; g = c;
	} else if (h < 180.0) {
		g = c; b = x;
	} else if (h < 240.0) {
		g = x; b = c;
	} else if (h < 300.0) {
		r = x; b = c;
	} else {
		r = c; b = x;
	}
	return rgba_to_color(r + m, g + m, b + m, a);
}

Color
color_at_alpha(Color c, double a)
{
	return (c & 0xffffff00) | channel(a);
}

Color
change_alpha(Color c, double a)
{
	return color_at_alpha(c, a);
}

double
luminance(Color c)
{
	double r, g, b, a;
	color_to_rgba(c, r, g, b, a);
	// Undoes the sRGB curve, because the weights below hold for linear light only. They add up to
	// 1, so white gives 1 and black 0.
	auto lin = [](double x) { return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
	return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

Color
contrasting_text_color(Color c)
{
	/* contrast ratio against black and white (WCAG), whichever is larger wins */
	double const l = luminance(c);
	// At l = 0.2 the ratios are 5.0 and 4.2, so black wins; at l = 0.1 they are 3.0 and 7.0, so
	// white does. A tie goes to black.
	double const with_black = (l + 0.05) / 0.05;
	double const with_white = 1.05 / (l + 0.05);
	return with_black >= with_white ? 0x000000ff : 0xffffffff;
}

Color
gdk_color_to_rgba(Gdk::Color const& c)
{
	return rgba_to_color(c.get_red_p(), c.get_green_p(), c.get_blue_p(), 1.0);
}

Gdk::Color
gdk_color_from_rgba(Color c)
{
	Gdk::Color g;
	set_color_from_rgba(g, c);
	return g;
}

// Gdk::Color has no alpha, so the one in c is dropped.
void
set_color_from_rgba(Gdk::Color& g, Color c)
{
	double r, gr, b, a;
	color_to_rgba(c, r, gr, b, a);
	g.set_rgb_p(r, gr, b);
}

Gdk::Color
gdk_color_from_rgb(uint32_t rgb)
{
	return gdk_color_from_rgba((rgb << 8) | 0xff);
}

Gdk::Color
random_color()
{
	// Seeded once and kept between calls; only the hue is random, so the colours share one
	// saturation and brightness.
	static std::mt19937 gen{std::random_device{}()};
	std::uniform_real_distribution<double> hue(0.0, 360.0);
	return gdk_color_from_rgba(hsva_to_color(hue(gen), 0.85, 0.9, 1.0));
}

void
set_source_rgba(cairo_t* cr, Color c)
{
	double r, g, b, a;
	color_to_rgba(c, r, g, b, a);
	cairo_set_source_rgba(cr, r, g, b, a);
}

void
set_source_rgba(Cairo::RefPtr<Cairo::Context> const& cr, Color c)
{
	set_source_rgba(cr->cobj(), c);
}

// The given alpha replaces the one stored in the colour rather than scaling it.
void
set_source_rgb_a(cairo_t* cr, Color c, double alpha)
{
	double r, g, b, a;
	color_to_rgba(c, r, g, b, a);
	cairo_set_source_rgba(cr, r, g, b, alpha);
}

void
set_source_rgb_a(Cairo::RefPtr<Cairo::Context> const& cr, Color c, double alpha)
{
	set_source_rgb_a(cr->cobj(), c, alpha);
}

/* ---------------------------------------------------------------- HSV */

HSV::HSV() : h(0.0), s(1.0), v(1.0), a(1.0) {}

HSV::HSV(double hh, double ss, double vv, double aa) : h(hh), s(ss), v(vv), a(aa)
{
	clamp();
}

HSV::HSV(Color c)
{
	color_to_hsva(c, h, s, v, a);
}

// Hue is an angle and wraps, so 400 becomes 40, while the other three are cut off at 0 and 1.
void
HSV::clamp()
{
	if (!std::isfinite(h)) {
		h = 0.0;
	}
	h = std::fmod(h, 360.0);
	if (h < 0.0) {
		h += 360.0;
	}
	s = clamp01(s);
	v = clamp01(v);
	a = clamp01(a);
}

Color
HSV::color() const
{
	return hsva_to_color(h, s, v, a);
}

HSV
HSV::lighter(double amount) const
{
	HSV r(*this);
	// Covers a share of the distance to full value: 0.6 with an amount of 0.5 becomes 0.8, whereas
	// darker() takes it to 0.3.
	r.v = clamp01(v + (1.0 - v) * clamp01(amount));
	return r;
}

HSV
HSV::darker(double amount) const
{
	HSV r(*this);
	r.v = clamp01(v * (1.0 - clamp01(amount)));
	return r;
}

HSV
HSV::shade(double factor) const
{
	HSV r(*this);
	r.v = clamp01(v * factor);
	return r;
}

HSV
HSV::outline() const
{
	return v > 0.5 ? darker(0.5) : lighter(0.5);
}

HSV
HSV::opposite() const
{
	HSV r(*this);
	r.h = std::fmod(h + 180.0, 360.0);
	return r;
}

HSV
HSV::bw_text() const
{
	return HSV(contrasting_text_color(color()));
}

// The differences are signed and not clamped, so the result is a set of offsets, not a colour to
// draw: hues 10 and 350 give -340.
HSV
HSV::delta(HSV const& o) const
{
	HSV r;
	r.h = h - o.h;
	r.s = s - o.s;
	r.v = v - o.v;
	r.a = a - o.a;
	return r;
}

double
HSV::distance(HSV const& o) const
{
	double dh = std::fabs(h - o.h);
	// Takes the shorter way round the circle: 350 and 10 are 20 apart, not 340. Dividing by 180
	// then gives hue the same 0 to 1 range as the other two terms. Alpha does not count.
	if (dh > 180.0) {
		dh = 360.0 - dh;
	}
	dh /= 180.0;
	double const ds = s - o.s;
	double const dv = v - o.v;
	return std::sqrt(dh * dh + ds * ds + dv * dv);
}

bool
HSV::is_gray() const
{
	return s < 0.02;
}

HSV
HSV::mod(SVAModifier const& m) const
{
	HSV r(*this);
	switch (m.type()) {
	case SVAModifier::Add:
		r.s += m.s();
		r.v += m.v();
		r.a += m.a();
		break;
	case SVAModifier::Multiply:
		r.s *= m.s();
		r.v *= m.v();
		r.a *= m.a();
		break;
	case SVAModifier::Assign:
		if (m.s() >= 0.0) {
			r.s = m.s();
		}
		if (m.v() >= 0.0) {
			r.v = m.v();
		}
		if (m.a() >= 0.0) {
			r.a = m.a();
		}
		break;
	}
	// The sums and products may leave the range: a value of 0.9 plus 0.3 is brought back from 1.2
	// to 1.
	r.clamp();
	return r;
}

std::string
HSV::to_string() const
{
	std::ostringstream os;
	os.imbue(std::locale::classic());
	os << "hsva " << h << ' ' << s << ' ' << v << ' ' << a;
	return os.str();
}

} // namespace Zedor2ezu
