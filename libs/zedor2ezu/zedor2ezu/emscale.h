#pragma once

#include <map>
#include <string>

#include <pangomm/fontdescription.h>

namespace Zedor2ezu {

/** Character sizes of a font, for sizing widgets in text units. The geometry is measured
 *  on first use (or by recalc_char_pixel_geometry) and kept. */
class EmScale
{
public:
	explicit EmScale(Pango::FontDescription const&);

	unsigned int char_pixel_width() { if (_char_pixel_width < 1) { recalc_char_pixel_geometry(); } return _char_pixel_width; }
	unsigned int char_pixel_height() { if (_char_pixel_height < 1) { recalc_char_pixel_geometry(); } return _char_pixel_height; }
	float char_avg_pixel_width() { if (_char_pixel_width < 1) { recalc_char_pixel_geometry(); } return _char_avg_pixel_width; }
	/** Measured height without measuring (0 until measured). */
	unsigned int measured_char_pixel_height() const { return _char_pixel_height; }

	void recalc_char_pixel_geometry();

	/** One shared scale per font. */
	static EmScale& by_font(Pango::FontDescription const&);

private:
	Pango::FontDescription _font;
	unsigned int _char_pixel_width;
	unsigned int _char_pixel_height;
	float _char_avg_pixel_width;

	static std::map<std::string, EmScale>* _emscales;
};

} // namespace Zedor2ezu
