/*
 * Expands the vars list twice, first to construct each option as a member and then to register it
 * with the base class. The options travel as one XML node, either a session's "Config" or the
 * user's defaults in session.rc, where it sits below a "SessionDefaults" root.
 */
#include "velmor/config/session_configuration.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

SessionConfiguration::SessionConfiguration ()
	: IndexedConfiguration ()
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) , var (name, value)
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
{
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) add_option (var);
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
}

XMLNode&
SessionConfiguration::get_state () const
{
	return get_variables ();
}

int
SessionConfiguration::set_state (XMLNode const& node, int)
{
	// A node of another name is refused before any option is touched.
	if (node.name () != "Config") {
		return -1;
	}
	set_variables (node);
	return 0;
}

bool
SessionConfiguration::load_state ()
{
	const std::string p = path_join (user_config_directory (), "session.rc");
	// Having no defaults file counts as success and leaves the options as they are.
	if (!file_exists (p)) {
		return true;
	}
	XMLTree tree;
	std::string why;
	if (!read_tree (p, tree, why)) {
		return false;
	}
	// The options node may be the root or its child; with neither, nothing is set.
	XMLNode* c = tree.root ()->name () == "Config" ? tree.root () : tree.root ()->child ("Config");
	if (c) {
		set_variables (*c);
	}
	return true;
}

bool
SessionConfiguration::save_state ()
{
	const std::string p = path_join (user_config_directory (), "session.rc");
	make_dirs (path_dirname (p));
	XMLTree tree;
	XMLNode* root = new XMLNode ("SessionDefaults");
	XMLNode& vars = get_variables ();
	/* search paths belong to one session, not to every new one */
	vars.remove_node_and_delete ("Option", "name", "audio-search-path");
	vars.remove_node_and_delete ("Option", "name", "midi-search-path");
	vars.remove_node_and_delete ("Option", "name", "raid-path");
	root->add_child_nocopy (vars);
	tree.set_root (root);
	return write_file_atomically (p, tree.write_buffer ());
}
