/*
 * Measures text in a font to give typical character sizes, and keeps one shared EmScale per font
 * description.
 */
#include "zedor2ezu/emscale.h"

#include <algorithm>

#include "zedor2ezu/utils.h"

namespace Zedor2ezu {

std::map<std::string, EmScale>* EmScale::_emscales = nullptr;

EmScale::EmScale(Pango::FontDescription const& fd)
	: _font(fd)
	, _char_pixel_width(0)
	, _char_pixel_height(0)
	, _char_avg_pixel_width(0)
{
}

void
EmScale::recalc_char_pixel_geometry()
{
	static std::string const all = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	int w, h;
	pixel_size(all, _font, w, h);
	// Kept as a fraction, so that multiplying by a text length does not add up rounding errors.
	_char_avg_pixel_width = (float) w / (float) all.size();
	int mw, mh;
	pixel_size("M", _font, mw, mh);
	_char_pixel_width = std::max(1, mw);
	_char_pixel_height = std::max(1, std::max(h, mh));
}

EmScale&
EmScale::by_font(Pango::FontDescription const& fd)
{
	if (!_emscales) {
		_emscales = new std::map<std::string, EmScale>;
	}
	std::string const key = fd.to_string();
	auto i = _emscales->find(key);
	if (i == _emscales->end()) {
		// The new entry holds zero sizes until they are calculated. References stay valid as the
		// map grows, because std::map does not move its elements.
		i = _emscales->insert(std::make_pair(key, EmScale(fd))).first;
	}
	return i->second;
}

} // namespace Zedor2ezu
