/*
 * Holds the program-wide options and moves them between memory and XML files. The constructor
 * registers the options with the base class; load_state passes the system file and then the user's
 * through set_state, and save_state writes what get_state builds. A second store, instant.xml, is
 * read on first use, cached under _instant_lock and written out by each add_instant_xml.
 */
#include "velmor/config/rc_configuration.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

RCConfiguration* VELMOR::Config = nullptr;

RCConfiguration::RCConfiguration ()
	:
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) var (name, value),
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
	  _instant_xml (nullptr)
{
#undef CONFIG_VARIABLE
// The list is included again with another meaning for the macro: above, each entry constructs its
// member; here it joins the index. Members are complete before the body runs, so add_option gets
// finished options, in the order of the list.
#define CONFIG_VARIABLE(Type, var, name, value) add_option (var);
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
}

RCConfiguration::~RCConfiguration ()
{
}

bool
RCConfiguration::buffering_preset_seconds (BufferingPreset p, float& playback, float& capture)
{
	switch (p) {
	case SmallSessionBuffering:
		playback = capture = 5.f;
		return true;
	case MediumSessionBuffering:
		playback = capture = 10.f;
		return true;
	case LargeSessionBuffering:
		playback = capture = 20.f;
		return true;
	default:
		return false;
	}
}

void
RCConfiguration::option_set (std::string const& key)
{
	if (key == "buffering-preset") {
		float pb, cap;
		// pb and cap hold nothing usable unless the result is true. The small preset gives 5
		// seconds for both, the large one 20.
		if (buffering_preset_seconds (get_buffering_preset (), pb, cap)) {
			set_audio_playback_buffer_seconds (pb);
			set_audio_capture_buffer_seconds (cap);
		}
	}
}

XMLNode&
RCConfiguration::get_state () const
{
	XMLNode* root = new XMLNode ("Praxel");
	root->add_child_nocopy (get_variables ());
	if (_extra_xml) {
		root->add_child_copy (*_extra_xml);
	}
	return *root;
}

int
RCConfiguration::set_state (XMLNode const& root, int)
{
	if (root.name () != "Praxel") {
		return -1;
	}
	for (auto c : root.children ()) {
		if (c->name () == "Config") {
			// Goes through announce and not option_set, so buffer lengths in the file are not
			// replaced by those of its preset.
			set_variables (*c);
		} else if (c->name () == "Extra") {
			save_extra_xml (root);
		}
	}
	return 0;
}

std::string
RCConfiguration::user_config_file () const
{
	if (!_user_config_file.empty ()) {
		return _user_config_file;
	}
	return path_join (user_config_directory (), "config");
}

int
RCConfiguration::load_state ()
{
	int ret = 0;
	/* the defaults that came with the program, then the user's own */
	std::string sys;
	for (auto const& dir : velmor_config_search_path ()) {
		const std::string p = path_join (dir, "system_config");
		if (file_exists (p)) {
			sys = p;
			break;
		}
	}
	// The later file overrides the earlier, so the user's values win over the system's. An empty
	// sys is skipped.
	for (std::string const& p : { sys, user_config_file () }) {
		if (p.empty () || !file_exists (p)) continue;
		XMLTree tree;
		std::string why;
		if (!read_tree (p, tree, why)) {
			/* an unreadable file is left as it is for the user to look at; the options keep their values */
			ret = -1;
			continue;
		}
		if (set_state (*tree.root (), ZELT::Stateful::current_state_version)) {
			ret = -1;
		}
	}
	return ret;
}

int
RCConfiguration::save_state ()
{
	const std::string path = user_config_file ();
	make_dirs (path_dirname (path));
	XMLTree tree;
	tree.set_root (&get_state ());
	std::string err;
	/* it holds the user's credentials with outside services (the upload's client
	 * secret, the sound search's key): for the user's eyes only */
	if (!write_file_atomically (path, tree.write_buffer (), &err, 0600)) {
		return -1;
	}
	return 0;
}

XMLNode*
RCConfiguration::instant_xml (std::string const& node_name)
{
	std::lock_guard<std::mutex> lm (_instant_lock);
	if (!_instant_xml) {
		const std::string p = path_join (user_config_directory (), "instant.xml");
		XMLTree tree;
		std::string why;
		if (file_exists (p) && read_tree (p, tree, why)) {
			_instant_xml.reset (new XMLNode (*tree.root ()));
		} else {
			_instant_xml.reset (new XMLNode ("instant"));
		}
	}
	// Null or a node inside the cache, which add_instant_xml deletes when it replaces that name.
	return _instant_xml->child (node_name.c_str ());
}

void
RCConfiguration::add_instant_xml (XMLNode& node)
{
	// Must come before the lock below, since it takes the same non-recursive mutex itself.
	instant_xml ("");
	std::lock_guard<std::mutex> lm (_instant_lock);
	_instant_xml->remove_nodes_and_delete (node.name ());
	_instant_xml->add_child_copy (node);
	const std::string p = path_join (user_config_directory (), "instant.xml");
	XMLTree tree;
	// The tree gets a copy, so the cache stays with _instant_xml.
	tree.set_root (new XMLNode (*_instant_xml));
	write_file_atomically (p, tree.write_buffer ());
}
