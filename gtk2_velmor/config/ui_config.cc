/*
 * Loads the user interface options, announces their changes and writes them back. The list in
 * ui_config_vars.h is included several times under different macro definitions, so that one entry
 * yields an option's construction, listing, saving and loading. The default file is read first and
 * the user's file over it, with saving held back meanwhile. Later changes arrive at
 * parameter_changed, which marks the options dirty and saves them. Colours, aliases and modifiers
 * have flags of their own and are stored through the colour theme.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "canvas/text.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace ZELT;
using std::string;

std::string UIConfiguration::color_file_suffix = X_(".colors");

UIConfiguration&
UIConfiguration::instance ()
{
	/* constructed once, also when threads race for it; destroyed at exit */
	static UIConfiguration s_instance;
	// Set only once construction is over. Code run by the constructor must not call instance (),
	// since re-entering the initialisation of a local static is undefined.
	_instance = &s_instance;
	return s_instance;
}

UIConfiguration::UIConfiguration ()
	: Zedor2ezu::UIConfigurationBase ()
#define UI_CONFIG_VARIABLE(Type, var, name, val) , var (name, val)
#define CANVAS_FONT_VARIABLE(var, name) , var (name)
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE
	, dirty (false)
	, aliases_modified (false)
	, colors_modified (false)
	, modifiers_modified (false)
	, block_save (0)
	, _refused_theme_key_reported (false)
{
	build_metadata ();

	load_state ();

	if (get_freesound_dir ().empty ()) {
		string const dir = Glib::build_filename (VELMOR::user_cache_directory (), "freesound");
		set_freesound_dir (dir);
		if (!Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
			g_mkdir_with_parents (dir.c_str (), 0755);
		}
	}

	// Connected after the first load, so changes signalled by load_state or by the freesound
	// default above do not reach these handlers.
	ColorsChanged.connect (sigc::mem_fun (*this, &UIConfiguration::colors_changed));
	ParameterChanged.connect (sigc::mem_fun (*this, &UIConfiguration::parameter_changed));
}

UIConfiguration::~UIConfiguration ()
{
}

void
UIConfiguration::parameter_changed (string key)
{
	// Must come before save_state, which skips the options file unless this is set. If saving is
	// blocked just then, the flag stays and a later save writes the change.
	dirty = true;

	if (key == "ui-rc-file") {
		load_rc_file (true, false);
	} else if (key == "color-file") {
		load_color_theme (true);
	} else if (key == "font-scale") {
		VelmorCanvas::Text::drop_height_maps ();
	}

	save_state ();
}

/* ---- the options */

void
UIConfiguration::map_parameters (std::function<void (std::string)>& functor)
{
// Fonts expand to nothing here, so the functor is given the names of the plain options but not of
// the canvas fonts.
#define UI_CONFIG_VARIABLE(Type, var, name, value) functor (name);
#define CANVAS_FONT_VARIABLE(var, name)
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE
}

// The argument is both the new node's name and the choice of what goes in: "UI" takes the options,
// "Canvas" the fonts, and other text gives an empty node. The caller owns the result.
XMLNode*
UIConfiguration::get_variables (std::string const& which) const
{
	XMLNode* node = new XMLNode (which);

// A temporary built from the listed default supplies that default as text, for comparison with the
// current value.
#define UI_CONFIG_VARIABLE(Type, var, Name, value) \
	if (which == "UI") { \
		ConfigVariable<Type> tmp (Name, value); \
		var.add_to_node_if_modified (*node, tmp.get_as_string ()); \
	}
#define CANVAS_FONT_VARIABLE(var, Name) \
	if (which == "Canvas") { \
		var.add_to_node (*node); \
	}
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE

	return node;
}

// Each signal goes out as soon as its variable is set, so a listener may still see old values in
// variables further down the list.
void
UIConfiguration::set_variables (XMLNode const& node)
{
#define UI_CONFIG_VARIABLE(Type, var, name, val) \
	if (var.set_from_node (node)) { \
		ParameterChanged (name); \
	}
#define CANVAS_FONT_VARIABLE(var, name) \
	if (var.set_from_node (node)) { \
		ParameterChanged (name); \
	}
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE
}

/* ---- the document */

XMLNode&
UIConfiguration::get_state () const
{
	// The root is allocated here and returned by reference, so the caller has to take it over. The
	// two variable nodes are handed to it, while the extra XML is copied because this object keeps
	// its own.
	XMLNode* root = new XMLNode (X_("Velmor"));

	root->add_child_nocopy (*get_variables (X_("UI")));
	root->add_child_nocopy (*get_variables (X_("Canvas")));

	if (_extra_xml) {
		root->add_child_copy (*_extra_xml);
	}

	return *root;
}

int
UIConfiguration::set_state (XMLNode const& root, int /*version*/)
{
	// Tested before anything is applied, so a document of another kind changes nothing.
	if (root.name () != X_("Velmor")) {
		return -1;
	}

	Stateful::save_extra_xml (root);

	for (XMLNode const* child : root.children ()) {
		if (child->name () == X_("Canvas") || child->name () == X_("UI")) {
			set_variables (*child);
		}
	}

	XMLNode* node;

	// These three parts are optional, and get_state does not write them: save_state leaves them to
	// store_color_theme.
	if ((node = VELMOR::find_named_node (root, X_("Colors"))) != 0) {
		load_colors (*node);
	}
	if ((node = VELMOR::find_named_node (root, X_("ColorAliases"))) != 0) {
		load_color_aliases (*node);
	}
	if ((node = VELMOR::find_named_node (root, X_("Modifiers"))) != 0) {
		load_modifiers (*node);
	}

	return 0;
}

/* ---- the files */

/* Reads one option file and applies it. Returns 0, or -1 after a reported
 * failure. */
int
UIConfiguration::read_option_file (string const& path, bool user_file)
{
	XMLTree tree;

	if (!tree.read (path) || !tree.root ()) {
		if (user_file) {
			error << string_compose (_("cannot read ui configuration file \"%1\""), path) << endmsg;
		} else {
			error << string_compose (_("cannot read default ui configuration file \"%1\""), path) << endmsg;
		}
		return -1;
	}

	if (set_state (*tree.root (), Stateful::loading_state_version)) {
		if (user_file) {
			error << string_compose (_("user ui configuration file \"%1\" not loaded successfully."), path) << endmsg;
		} else {
			error << string_compose (_("default ui configuration file \"%1\" not loaded successfully."), path) << endmsg;
		}
		return -1;
	}

	return 0;
}

namespace {

/* Holds saving back while option files are read: every option they change
 * would otherwise write the user's file (even before it was read). */
struct SaveBlock {
	// Restoring the remembered count, on early returns too, lets blocks nest: 0 goes to 1, an
	// inner block makes it 2, and leaving them gives 1 and then 0.
	explicit SaveBlock (uint32_t& b) : _block (b), _saved (b) { ++_block; }
	~SaveBlock () { _block = _saved; }
	SaveBlock (SaveBlock const&) = delete;
	SaveBlock& operator= (SaveBlock const&) = delete;

private:
	uint32_t& _block;
	uint32_t const _saved;
};

} // namespace

int
UIConfiguration::load_state ()
{
	// The block on saving ends when this call returns; a save made inside it would be refused.
	int const r = read_option_files ();
	/* the user's file was read and holds what was loaded; without one, the
	 * options the default file changed are saved, once */
	if (r == 0 && dirty) {
		save_state ();
	}
	return r;
}

int
UIConfiguration::read_option_files ()
{
	SaveBlock block (block_save);
	bool found = false;
	string rcfile;

	// Read first so that the user's values replace the defaults. If this file is found but fails,
	// the user's file is not read at all.
	if (find_file (VELMOR::velmor_config_search_path (), X_("default_ui_config"), rcfile)) {
		found = true;
		info << string_compose (_("Loading default ui configuration file %1"), rcfile) << endmsg;
		if (read_option_file (rcfile, false)) {
			return -1;
		}
	}

	if (find_file (VELMOR::velmor_config_search_path (), X_("ui_config"), rcfile)) {
		found = true;
		info << string_compose (_("Loading user ui configuration file %1"), rcfile) << endmsg;
		if (read_option_file (rcfile, true)) {
			/* keep the user's (damaged) file: it is moved aside before
			 * the first save would replace it */
			_unreadable_user_file = rcfile;
			return -1;
		}
		// The options now agree with the user's file, so there is nothing to write.
		dirty = false;
	}

	// Having no file at all is reported but does not count as a failure; the built-in values stay.
	if (!found) {
		error << _("could not find any ui configuration file, canvas will look broken.") << endmsg;
	}

	return 0;
}

int
UIConfiguration::load_defaults ()
{
	string rcfile;

	if (!find_file (VELMOR::velmor_config_search_path (), X_("default_ui_config"), rcfile)) {
		warning << string_compose (_("Could not find default UI configuration file %1"), X_("default_ui_config")) << endmsg;
		return -1;
	}

	info << string_compose (_("Loading default ui configuration file %1"), rcfile) << endmsg;

	{
		// The inner scope lifts the block before the save below, which would otherwise return -1
		// at once.
		SaveBlock block (block_save);
		if (read_option_file (rcfile, false)) {
			return -1;
		}
	}

	/* the user's file takes the defaults, in one write */
	if (dirty) {
		save_state ();
	}
	dirty = false;
	load_color_theme (false);
	return 0;
}

void
UIConfiguration::set_aside_unreadable_user_file (string const& target)
{
	if (_unreadable_user_file.empty ()) {
		return;
	}

	// Forgotten before the checks, so moving the file is tried once and not at each save.
	string const bad = _unreadable_user_file;
	_unreadable_user_file.clear ();

	if (bad != target || !Glib::file_test (bad, Glib::FILE_TEST_EXISTS)) {
		/* the file that could not be read is not the one about to be written */
		return;
	}

	// Earlier copies are kept: if ui_config.bak and ui_config.bak.1 exist, the file becomes
	// ui_config.bak.2.
	string aside = bad + X_(".bak");
	for (int n = 1; Glib::file_test (aside, Glib::FILE_TEST_EXISTS); ++n) {
		aside = bad + X_(".bak.") + std::to_string (n);
	}

	if (::rename (bad.c_str (), aside.c_str ()) == 0) {
		warning << string_compose (_("The unreadable ui configuration file %1 was kept as %2"), bad, aside) << endmsg;
	} else {
		error << string_compose (_("could not move the unreadable ui configuration file %1 to %2 (%3)"), bad, aside, g_strerror (errno)) << endmsg;
	}
}

int
UIConfiguration::save_state ()
{
	// A refused save leaves all the flags set, so the changes wait for the next call.
	if (block_save != 0) {
		return -1;
	}

	if (dirty) {
		string const rcfile = Glib::build_filename (VELMOR::user_config_directory (), X_("ui_config"));
		// Written beside the real file and then renamed over it, so a failed write leaves the
		// previous options in place.
		string const tmp = rcfile + VELMOR::temp_suffix;

		// Has to happen before the rename below, which would replace the damaged file.
		set_aside_unreadable_user_file (rcfile);

		XMLTree tree;
		tree.set_root (&get_state ());

		bool failed = false;

		if (!tree.write (tmp)) {
			error << string_compose (_("Config file %1 not saved"), tmp) << endmsg;
			failed = true;
		} else if (::rename (tmp.c_str (), rcfile.c_str ()) != 0) {
			error << string_compose (_("could not rename temporary ui-config file %1 to %2 (%3)"), tmp, rcfile, g_strerror (errno)) << endmsg;
			failed = true;
		}

		if (failed) {
			// The write may have failed before creating the file, so its absence is no error.
			if (::remove (tmp.c_str ()) != 0 && errno != ENOENT) {
				error << string_compose (_("Could not remove temporary ui-config file \"%1\" (%2)"), tmp, g_strerror (errno)) << endmsg;
			}
			return -1;
		}

		// Cleared only after the rename succeeded; after a failure the next call tries again.
		dirty = false;
	}

	// One store covers the three flags. If it fails they stay set, while the options file written
	// above remains saved.
	if (aliases_modified || colors_modified || modifiers_modified) {
		if (store_color_theme ()) {
			error << string_compose (_("Color file %1 not saved"), get_color_file ()) << endmsg;
			return -1;
		}
		aliases_modified = false;
		colors_modified = false;
		modifiers_modified = false;
	}

	return 0;
}
