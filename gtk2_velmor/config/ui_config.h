#pragma once

/* The GUI option store: every GUI option with its default, the two option
 * files, the colour theme, the style file, fonts and the GUI scale. One object
 * for the whole program, reached through UIConfiguration::instance(). */

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <gtkmm/enums.h>
#include <pangomm/fontdescription.h>
#include <sigc++/signal.h>

#include "zelt/configuration.h"
#include "zelt/xml.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/ui_config_base.h"

#include "velmor/util/types.h"

#include "config/editing_enums.h"

/* The GUI's own options (the "ui_config" file of the user's configuration
 * folder, over the installed "default_ui_config") and the colour theme. One
 * object for the program; GUI thread. */
class UIConfiguration : public Zedor2ezu::UIConfigurationBase
{
public:
	typedef Zedor2ezu::Color Color;

	// made on first use; the program's one store
	static UIConfiguration& instance ();
	~UIConfiguration () override;

	/* ".colors" */
	static std::string color_file_suffix;

	/* State and option files */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* reads the default and then the user's option file: 0, or -1 when one could not
	 * be read (a damaged user file is kept aside before a save replaces it) */
	int load_state ();
	int load_defaults ();
	/* writes the options that changed (through a temporary file): -1 while saving is
	 * held off */
	int save_state ();

	void map_parameters (std::function<void (std::string)>&) override;
	XMLNode* get_variables (std::string const& which) const override;
	void set_variables (XMLNode const&) override;

	// marks the options dirty; a new style file, theme or font scale takes
	// effect at once
	void parameter_changed (std::string key);

	/* Colour theme
	 * a theme colour by name or alias (missing_color, with `failed` set, for a name the
	 * theme does not know); color_mod applies a named modifier to it */
	Color color (std::string const& name, bool* failed = nullptr) const override;
	Color color_mod (std::string const& colorname, std::string const& modifiername) const override;
	Color color_mod (Color c, std::string const& modifiername) const override;
	Zedor2ezu::SVAModifier modifier (std::string const& name) const override;
	// the colour with its hue rounded to a multiple of 18 degrees
	Color quantized (Color) const;

	/* changes a colour the theme has (a new name is ignored); announced by ColorsChanged,
	 * saved by store_color_theme */
	void set_color (std::string const& name, Color);
	// (only an alias the theme has; announced by ColorsChanged as well)
	void set_alias (std::string const& name, std::string const& alias);
	void set_modifier (std::string const& name, Zedor2ezu::SVAModifier);
	void set_modifier (std::string const& name, std::string const& text);

	// the theme's file (the user's own copy first when allowed), saving held off
	// meanwhile; ColorsChanged follows. 0, or -1 when no file could be read
	int load_color_theme (bool allow_own);
	// "[my-]<theme>-<program>[-<version>].colors" (fallback: the "dark" theme)
	std::string color_file_name (bool use_my, bool with_version, bool fallback) const;
	int load_color_file (std::string const& path);
	// the colours, aliases and modifiers as the user's own theme file
	int store_color_theme ();

	void load_colors (XMLNode const&);
	void load_color_aliases (XMLNode const&);
	void load_modifiers (XMLNode const&);

	// the toolkit theme rebuilt and the style file reloaded after a colour change
	void colors_changed ();

	static std::string color_to_hex_string (Color);
	static std::string color_to_hex_string_no_alpha (Color);

	/* The colour returned for a name the theme does not know (opaque magenta). */
	static constexpr Color missing_color = 0xff00ffff;

	/* Whether a theme name may be used in a file name (no path separators). */
	static bool theme_key_is_valid (std::string const&);

	std::map<std::string, Color> const& palette () const { return colors; }
	std::map<std::string, Zedor2ezu::SVAModifier> const& modifier_table () const { return modifiers; }
	std::map<std::string, std::string> const& alias_table () const { return color_aliases; }
	/* Empties the alias table before another theme is loaded into it: not a
	 * change of the theme (nothing is marked modified or announced). */
	void clear_aliases () { color_aliases.clear (); }

	/* Style file, fonts, resolution and scale */
	void load_rc_file (bool themechange, bool allow_own = false);
	void reset_gtk_theme ();
	/* The GTK colour scheme built from the theme's "gtk_" aliases. */
	std::string color_scheme_string () const;
	// the fonts' resolution from the (clamped) font scale
	void reset_dpi ();
	// the font scale over its default (1.0 at 100 dpi)
	float get_ui_scale () override;
	// the environment the toolkit reads, before it starts; post_gui_init loads the theme
	int pre_gui_init ();
	int post_gui_init ();

	/* The range font-scale is held to when it is applied (50 to 400 dots per inch). */
	static constexpr int32_t min_font_scale = 51200;
	static constexpr int32_t max_font_scale = 409600;
	static int32_t clamped_font_scale (int32_t);

	Pango::FontDescription get_normal_font () const override;
	Pango::FontDescription get_small_font () const override;
	Pango::FontDescription get_smaller_font () const;
	Pango::FontDescription get_normal_monospace_font () const override;
	Pango::FontDescription get_small_monospace_font () const override;
	Pango::FontDescription get_small_velmor_font () const override;

	/* Search keywords of every option of the program */
	static void build_metadata ();

	/* Option accessors */
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE
#define UI_CONFIG_VARIABLE(Type, var, name, value) \
	Type get_##var () const { return var.get (); } \
	bool set_##var (Type val) { if (var.set (val)) { ParameterChanged (name); return true; } return false; }
#define CANVAS_FONT_VARIABLE(var, name) \
	/* the font option as it is written (VELMOR_UI_UTILS::sanitized_font makes it a font) */ \
	std::string get_##var##_name () const { return var.get (); }
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE

protected:
	/* One store per program (instance()); tests derive fresh stores. */
	UIConfiguration ();

private:
	std::map<std::string, Color> colors;

public:
	/* The alias table is public: the theme editor empties it before it switches themes. */
	std::map<std::string, std::string> color_aliases;

private:
	std::map<std::string, Zedor2ezu::SVAModifier> modifiers;

public:
	/* Emitted with an option's key after the option changed. */
	sigc::signal<void, std::string> ParameterChanged;

private:
#define UI_CONFIG_VARIABLE(Type, var, name, value) ZELT::ConfigVariable<Type> var;
#define CANVAS_FONT_VARIABLE(var, name) ZELT::ConfigVariable<std::string> var;
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE

	// options changed since the last save, and which theme tables did
	bool dirty;
	bool aliases_modified;
	bool colors_modified;
	bool modifiers_modified;
	// above 0 while saving is held off (save_state gives -1)
	uint32_t block_save;

	/* A user file that could not be read at start-up: moved aside before it is
	 * first overwritten. */
	std::string _unreadable_user_file;
	/* Names whose lookup failed (each reported once). */
	mutable std::set<std::string> _missing_colors;
	mutable bool _refused_theme_key_reported;

	int read_option_file (std::string const& path, bool user_file);
	/* the default file, then the user's; 0, or -1 after a reported failure */
	int read_option_files ();
	void set_aside_unreadable_user_file (std::string const& target);
	std::string theme_key () const;
};
