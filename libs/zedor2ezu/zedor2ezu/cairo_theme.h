/*
 * Keeps three process-wide flags behind static getters and setters; the getters return the stored
 * value directly, and the public fields can also be written without the setters.
 */
#pragma once

namespace Zedor2ezu {

/** Look switches shared by every cairo-drawn widget. */
class CairoTheme
{
public:
	static void set_flat_buttons(bool yn);
	static void set_boxy_buttons(bool yn);
	static void set_widget_prelight(bool yn);

	static bool flat_buttons() { return _flat_buttons; }
	static bool boxy_buttons() { return _boxy_buttons; }
	static bool widget_prelight() { return _widget_prelight; }

	static bool _flat_buttons;
	static bool _boxy_buttons;
	static bool _widget_prelight;
};

} // namespace Zedor2ezu
