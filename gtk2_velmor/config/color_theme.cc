#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <glib.h>
#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/revision.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

using namespace ZELT;
using std::string;
using Zedor2ezu::HSV;
using Zedor2ezu::SVAModifier;

/* ---- lookups */

UIConfiguration::Color
UIConfiguration::color (string const& name, bool* failed) const
{
	// With `failed` given, the caller learns of a miss through it and nothing is printed; without
	// it, the name is reported on stderr.
	if (failed) {
		*failed = false;
	}

	auto a = color_aliases.find (name);

	// An alias hides a colour of the same name: if its target is missing the lookup fails, without
	// trying the name itself. Only one step is followed, so an alias naming another alias is not
	// resolved.
	if (a != color_aliases.end ()) {
		auto c = colors.find (a->second);
		if (c != colors.end ()) {
			return c->second;
		}
	} else {
		auto c = colors.find (name);
		if (c != colors.end ()) {
			return c->second;
		}
	}

	if (failed) {
		*failed = true;
	} else if (_missing_colors.insert (name).second) {
		/* once per name: every later lookup gives the same colour silently */
		std::cerr << string_compose (_("Color %1 not found"), name) << std::endl;
	}

	return missing_color;
}

SVAModifier
UIConfiguration::modifier (string const& name) const
{
	auto m = modifiers.find (name);
	if (m != modifiers.end ()) {
		return m->second;
	}
	// An unknown name gives a default-constructed modifier, with no message.
	return SVAModifier ();
}

UIConfiguration::Color
UIConfiguration::color_mod (string const& colorname, string const& modifiername) const
{
	// The name goes through color (), so aliases apply here too, and an unknown name yields
	// missing_color with the modifier applied.
	return HSV (color (colorname)).mod (modifier (modifiername)).color ();
}

UIConfiguration::Color
UIConfiguration::color_mod (Color c, string const& modifiername) const
{
	return HSV (c).mod (modifier (modifiername)).color ();
}

UIConfiguration::Color
UIConfiguration::quantized (Color c) const
{
	HSV hsv (c);
	// Snaps the hue to the nearest multiple of 18 degrees, leaving saturation, value and alpha
	// alone: 100 / 18 = 5.56 rounds to 6, giving 108.
	hsv.h = std::round (hsv.h / 18.0) * 18.0;
	return Zedor2ezu::hsva_to_color (hsv.h, hsv.s, hsv.v, hsv.a);
}

string
UIConfiguration::color_to_hex_string (Color c)
{
	char buf[16];
	int retval = g_snprintf (buf, sizeof (buf), "%08x", c);
	// g_snprintf returns the length it wanted to write, which may be negative on error or exceed
	// the buffer, so it is clamped before use as a string length.
	return string (buf, std::max (0, std::min (retval, (int) sizeof (buf) - 1)));
}

string
UIConfiguration::color_to_hex_string_no_alpha (Color c)
{
	char buf[16];
	// Alpha is the lowest byte, so the shift drops it: 0xff8000c0 becomes "ff8000". The padding to
	// six digits keeps leading zeros of a small red value.
	c >>= 8;
	int retval = g_snprintf (buf, sizeof (buf), "%06x", c);
	return string (buf, std::max (0, std::min (retval, (int) sizeof (buf) - 1)));
}

/* ---- edits */

void
UIConfiguration::set_color (string const& name, Color c)
{
	auto i = colors.find (name);
	// An unknown name is ignored: no entry is made, nothing is marked modified and no signal goes
	// out. set_alias and set_modifier do the same.
	if (i == colors.end ()) {
		return;
	}
	i->second = c;
	colors_modified = true;
	ColorsChanged (); /* EMIT SIGNAL */
}

void
UIConfiguration::set_alias (string const& name, string const& alias)
{
	auto i = color_aliases.find (name);
	if (i == color_aliases.end ()) {
		return;
	}
	// The target is stored unchecked; one that names no colour shows up only when color () looks
	// it up.
	i->second = alias;
	aliases_modified = true;
	ColorsChanged (); /* EMIT SIGNAL */
}

void
UIConfiguration::set_modifier (string const& name, SVAModifier svam)
{
	auto m = modifiers.find (name);
	if (m == modifiers.end ()) {
		return;
	}
	m->second = svam;
	modifiers_modified = true;
	ColorsChanged (); /* EMIT SIGNAL */
}

void
UIConfiguration::set_modifier (string const& name, string const& text)
{
	// The text is parsed into a modifier first, then takes the other overload's path, including
	// its silent return for an unknown name.
	set_modifier (name, SVAModifier (text));
}

void
UIConfiguration::colors_changed ()
{
	reset_gtk_theme ();

	/* marks the options dirty, reloads the style file and saves */
	parameter_changed (X_("ui-rc-file"));
}

/* ---- theme files */

bool
UIConfiguration::theme_key_is_valid (string const& key)
{
	return key.find ('/') == string::npos && key.find ('\\') == string::npos;
}

string
UIConfiguration::theme_key () const
{
	string key = get_color_file ();

	if (!theme_key_is_valid (key)) {
		/* a name with a path separator would let the file name escape the
		 * theme and configuration folders */
		if (!_refused_theme_key_reported) {
			// color_file_name asks for the key each time it builds a theme's name, so this flag
			// keeps the error to one line.
			_refused_theme_key_reported = true;
			error << string_compose (_("The color theme name \"%1\" contains a path separator and is not used; using \"%2\" instead"), key, X_("dark")) << endmsg;
		}
		key = X_("dark");
	}

	return key;
}

string
UIConfiguration::color_file_name (bool use_my, bool with_version, bool fallback) const
{
	string basename;

	if (use_my) {
		basename += X_("my-");
	}

	string color_name = fallback ? string (X_("dark")) : theme_key ();

	// Only the part before the first dash counts, so a key "dark-blue" gives the same file name as
	// "dark". get_color_themes cuts its keys the same way.
	string::size_type const dash = color_name.find ('-');
	if (dash != string::npos) {
		color_name = color_name.substr (0, dash);
	}

	basename += color_name;
	basename += '-';
	basename += downcase (string (PROGRAM_NAME));

	if (with_version) {
		string const rev (VELMOR::revision);
		string::size_type const rdash = rev.find ('-');
		// A revision like "1.2-30-gabc" contributes "-1.2", and one without a dash is used whole,
		// since substr accepts npos. One that begins with a dash would leave an empty version, so
		// nothing is added.
		if (rdash != 0) {
			basename += '-';
			basename += rev.substr (0, rdash);
		}
	}

	return basename + color_file_suffix;
}

int
UIConfiguration::load_color_theme (bool allow_own)
{
	/* no saving while the tables are replaced */
	uint32_t const saved_block = block_save;
	// The old count is saved and put back rather than reset to zero, so a block set by a caller
	// survives this call.
	++block_save;

	string cfile;
	bool done = false;

	if (allow_own) {
		Searchpath sp (VELMOR::user_config_directory ());
		// Only the file for this version is looked for; when it is found, the shipped themes are
		// not consulted.
		if (find_file (sp, color_file_name (true, true, false), cfile)) {
			load_color_file (cfile);
			done = true;
		}
	}

	if (!done) {
		// The first match wins: the chosen theme for this version, then the same theme without a
		// version, then the unversioned "dark" one.
		if (find_file (VELMOR::theme_search_path (), color_file_name (false, true, false), cfile)
		    || find_file (VELMOR::theme_search_path (), color_file_name (false, false, false), cfile)
		    || find_file (VELMOR::theme_search_path (), color_file_name (false, false, true), cfile)) {
			load_color_file (cfile);
		} else {
			error << _("no theme file was found; colors will be odd") << endmsg;
		}
	}

	// Emitted while block_save is still raised, so the handlers also run under the block.
	ColorsChanged (); /* EMIT SIGNAL */

	block_save = saved_block;
	return 0;
}

int
UIConfiguration::load_color_file (string const& path)
{
	XMLTree tree;

	info << string_compose (_("Loading color file %1"), path) << endmsg;

	if (!tree.read (path) || !tree.root ()) {
		error << string_compose (_("cannot read color file \"%1\""), path) << endmsg;
		return -1;
	}

	// A non-zero result from set_state means failure.
	if (set_state (*tree.root (), Stateful::loading_state_version)) {
		error << string_compose (_("color file \"%1\" not loaded successfully."), path) << endmsg;
		return -1;
	}

	return 0;
}

int
UIConfiguration::store_color_theme ()
{
	XMLNode* root = new XMLNode (X_("Velmor"));

	XMLNode* parent = new XMLNode (X_("Colors"));
	for (auto const& c : colors) {
		XMLNode* node = new XMLNode (X_("Color"));
		node->set_property (X_("name"), c.first);
		// Written as eight hex digits with alpha, the form load_colors reads back in base 16.
		node->set_property (X_("value"), color_to_hex_string (c.second));
		parent->add_child_nocopy (*node);
	}
	root->add_child_nocopy (*parent);

	parent = new XMLNode (X_("ColorAliases"));
	for (auto const& a : color_aliases) {
		XMLNode* node = new XMLNode (X_("ColorAlias"));
		node->set_property (X_("name"), a.first);
		node->set_property (X_("alias"), a.second);
		parent->add_child_nocopy (*node);
	}
	root->add_child_nocopy (*parent);

	parent = new XMLNode (X_("Modifiers"));
	for (auto const& m : modifiers) {
		XMLNode* node = new XMLNode (X_("Modifier"));
		node->set_property (X_("name"), m.first);
		node->set_property (X_("modifier"), m.second.to_string ());
		parent->add_child_nocopy (*node);
	}
	root->add_child_nocopy (*parent);

	XMLTree tree;
	tree.set_root (root);

	// The arguments must match those load_color_theme uses for the user's own file, or the saved
	// colours would not be found again.
	string const colorfile = Glib::build_filename (VELMOR::user_config_directory (), color_file_name (true, true, false));
	/* through a temporary file, like every other state file: a write that
	 * fails half-way must not leave the user's colours truncated */
	string const tmp = colorfile + VELMOR::temp_suffix;

	if (!tree.write (tmp)) {
		error << string_compose (_("Color file %1 not saved"), colorfile) << endmsg;
		::remove (tmp.c_str ());
		return -1;
	}
	// The temporary file lies in the same folder as its target, so the rename stays within one
	// file system. The message is built before remove (), which could overwrite errno.
	if (::rename (tmp.c_str (), colorfile.c_str ()) != 0) {
		error << string_compose (_("Color file %1 not saved (%2)"), colorfile, g_strerror (errno)) << endmsg;
		::remove (tmp.c_str ());
		return -1;
	}

	return 0;
}

void
UIConfiguration::load_colors (XMLNode const& node)
{
	for (XMLNode const* child : node.children ()) {
		if (child->name () != X_("Color")) {
			continue;
		}
		XMLProperty const* name = child->property (X_("name"));
		XMLProperty const* color = child->property (X_("value"));
		// An entry lacking either property is skipped and the rest still load.
		if (!name || !color) {
			continue;
		}
		unsigned long const v = strtoul (color->value ().c_str (), 0, 16);
		// unsigned long may have 64 bits, so the mask keeps the low 32. Text that is not hex gives
		// 0. The table is not cleared here: a repeated name takes the last value, and names absent
		// from the node keep theirs.
		colors[name->value ()] = (Color) (v & 0xffffffffUL);
	}
}

void
UIConfiguration::load_color_aliases (XMLNode const& node)
{
	for (XMLNode const* child : node.children ()) {
		if (child->name () != X_("ColorAlias")) {
			continue;
		}
		XMLProperty const* name = child->property (X_("name"));
		XMLProperty const* alias = child->property (X_("alias"));
		if (!name || !alias) {
			continue;
		}
		// Like load_colors, this overwrites by name and keeps other entries; the alias may name a
		// colour that is not loaded yet, as it is resolved only at lookup.
		color_aliases[name->value ()] = alias->value ();
	}
}

void
UIConfiguration::load_modifiers (XMLNode const& node)
{
	for (XMLNode const* child : node.children ()) {
		if (child->name () != X_("Modifier")) {
			continue;
		}
		XMLProperty const* name = child->property (X_("name"));
		XMLProperty const* mod = child->property (X_("modifier"));
		if (!name || !mod) {
			continue;
		}
		modifiers[name->value ()] = SVAModifier (mod->value ());
	}
}

/* ---- the list of shipped themes */

void
VELMOR_UI_UTILS::get_color_themes (std::map<std::string, std::string>& themes)
{
	Searchpath const sp = VELMOR::theme_search_path ();

	// Folders are searched one at a time so that their order in the search path decides which file
	// wins for a repeated theme name.
	for (auto const& dir : sp) {
		std::vector<string> files;
		find_files_matching_pattern (files, Searchpath (dir), string ("*") + UIConfiguration::color_file_suffix);

		for (auto const& path : files) {
			XMLTree tree;
			// A file that cannot be read, has another root element or carries no "theme-name" is
			// left out silently, so one bad file does not spoil the list.
			if (!tree.read (path) || !tree.root ()) {
				continue;
			}
			XMLNode* root = tree.root ();
			if (root->name () != X_("Velmor")) {
				continue;
			}
			XMLProperty const* prop = root->property (X_("theme-name"));
			if (!prop) {
				continue;
			}

			string key = basename_nosuffix (path);
			string::size_type const dash = key.find ('-');
			if (dash != string::npos) {
				key = key.substr (0, dash);
			}

			// The map goes from the displayed name to the key used in file names. The first file
			// found for a name stays, as do entries the caller already had in the map.
			if (themes.find (prop->value ()) == themes.end ()) {
				themes.insert (std::make_pair (prop->value (), key));
			}
		}
	}
}
