#pragma once

#include <string>

#include <gtkmm/enums.h>
#include <pangomm/fontdescription.h>
#include <sigc++/signal.h>

#include "zelt/configuration.h"

#include "zedor2ezu/colors.h"

namespace Zedor2ezu {

/** The interface through which the widget libraries reach the program's GUI option
 *  store. The store registers itself in `_instance`; destroying it clears the pointer. */
class UIConfigurationBase : public ZELT::Configuration
{
public:
	UIConfigurationBase() {}
	virtual ~UIConfigurationBase();

	/** The registered store; it must exist (see `_instance`). */
	static UIConfigurationBase& instance() { return *_instance; }
	static bool exists() { return _instance != nullptr; }

	sigc::signal<void> DPIReset;
	sigc::signal<void> ColorsChanged;

	virtual float get_ui_scale() = 0;
	virtual bool get_all_floating_windows_are_dialogs() const = 0;
	virtual bool get_widget_prelight() const = 0;
	virtual Color color(std::string const& name, bool* failed = nullptr) const = 0;
	virtual Pango::FontDescription get_normal_font() const = 0;
	virtual Pango::FontDescription get_small_font() const = 0;
	virtual Pango::FontDescription get_normal_monospace_font() const = 0;
	virtual Pango::FontDescription get_small_monospace_font() const = 0;
	virtual Pango::FontDescription get_small_velmor_font() const = 0;
	virtual Gtk::WindowPosition get_default_window_position() const = 0;

	/** The theme's named colour modifier; the default modifier (no change) when unknown. */
	virtual SVAModifier modifier(std::string const& name) const { return SVAModifier(); }
	/** A theme colour with a named modifier applied. */
	virtual Color color_mod(std::string const& colorname, std::string const& modifiername) const;
	virtual Color color_mod(Color c, std::string const& modifiername) const;
	/** Font scale in the store's units: 102400 is 100 %. */
	virtual float get_font_scale() { return get_ui_scale() * 102400.f; }

	static UIConfigurationBase* _instance;
};

} // namespace Zedor2ezu
