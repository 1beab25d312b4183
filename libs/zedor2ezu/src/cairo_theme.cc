/*
 * Keeps three process-wide theme switches in static storage; a setter only stores its value and
 * triggers no redraw itself.
 */
#include "zedor2ezu/cairo_theme.h"

namespace Zedor2ezu {

bool CairoTheme::_flat_buttons = false;
bool CairoTheme::_boxy_buttons = false;
bool CairoTheme::_widget_prelight = true;

void CairoTheme::set_flat_buttons(bool yn) { _flat_buttons = yn; }
void CairoTheme::set_boxy_buttons(bool yn) { _boxy_buttons = yn; }
void CairoTheme::set_widget_prelight(bool yn) { _widget_prelight = yn; }

} // namespace Zedor2ezu
