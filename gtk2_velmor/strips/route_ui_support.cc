#include "strips/route_ui_support.h"

#include <cstdlib>

#include "zedor2ezu/gtk_ui.h"

ZELT::EventLoop*
gui_loop ()
{
	return Zedor2ezu::UI::instance ();
}

uint32_t
old_state_color (int r, int g, int b)
{
	/* each part shifted down to its high byte of the 10 significant bits
	 * older sessions kept, packed into the low 24 bits before the final
	 * shift that makes room for the opaque alpha */
	uint32_t const rgb = (((uint32_t) r >> 2) << 16 | ((uint32_t) g >> 2) << 8 | ((uint32_t) b >> 2)) & 0xffffff;
	return rgb << 8 | 0xff;
}

uint32_t
first_palette_color (std::string const& palette)
{
	std::string::size_type const p = palette.find ('#');
	if (p == std::string::npos || palette.size () < p + 7) {
		return 0x808080ff;
	}
	std::string const hex = palette.substr (p + 1, 6);
	char* end = 0;
	unsigned long v = strtoul (hex.c_str (), &end, 16);
	if (end != hex.c_str () + 6) {
		return 0x808080ff;
	}
	return (uint32_t) (v << 8) | 0xff;
}
