/*
 * Turns the typed options of RCConfiguration and SessionConfiguration into text and XML and back.
 * Each constructor fills an _index from key to option, and the helpers in the first anonymous
 * namespace work on that index, so both classes find, set and write options the same way. A
 * changed value ends in ParameterChanged, whether it came from text or from a node. Files come in
 * through read_tree and then set_variables. The separate instant.xml is cached in memory behind
 * _instant_lock.
 */
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "zelt/enumwriter.h"

#include <atomic>
#include "velmor/config/rc_configuration.h"
#include "velmor/config/session_configuration.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

RCConfiguration* VELMOR::Config = nullptr;

namespace {

typedef std::map<std::string, ZELT::ConfigVariableBase*> OptionIndex;

ZELT::ConfigVariableBase*
find_option (OptionIndex const& index, std::string const& key)
{
	auto i = index.find (key);
	return i == index.end () ? nullptr : i->second;
}

bool
option_as_string (OptionIndex const& index, std::string const& key, std::string& value)
{
	ZELT::ConfigVariableBase* v = find_option (index, key);
	// An unknown key leaves value as the caller had it.
	if (!v) return false;
	value = v->get_as_string ();
	return true;
}

/* Sets an option from its text form: -1 unknown key or bad text, 0 same value, 1 changed. */
int
option_from_string (OptionIndex const& index, std::string const& key, std::string const& value)
{
	ZELT::ConfigVariableBase* v = find_option (index, key);
	if (!v) return -1;
	// Taken before the set, because set_from_string tells whether the text converted, not whether
	// the value moved. An option at 5 that is given 5 again ends in miss and 0, not in notify and
	// 1.
	const std::string old = v->get_as_string ();
	if (!v->set_from_string (value)) {
		return -1;
	}
	if (v->get_as_string () == old) {
		v->miss ();
		return 0;
	}
	v->notify ();
	return 1;
}

// The node is new and comes back by reference, so the caller has to take it over, as get_state
// does when it adds it to its root without a copy. Options come out in key order, since the index
// is a std::map.
XMLNode&
options_node (OptionIndex const& index)
{
	XMLNode* node = new XMLNode ("Config");
	for (auto const& i : index) {
		i.second->add_to_node (*node);
	}
	return *node;
}

/* Takes the values a node holds; calls changed (key) for each that changed. */
template <typename F>
void
options_from_node (OptionIndex const& index, XMLNode const& node, F changed)
{
	for (auto const& i : index) {
		if (i.second->set_from_node (node)) {
			// Called while the loop is still under way: code run from here can find options later
			// in key order still at their old values.
			changed (i.first);
		}
	}
}

} // namespace


namespace {

bool
read_tree (std::string const& path, XMLTree& tree, std::string& why)
{
	std::ifstream f (path, std::ios::binary);
	if (!f) {
		why = "cannot open";
		return false;
	}
	std::stringstream ss;
	ss << f.rdbuf ();
	if (!tree.read_buffer (ss.str ())) {
		why = "not a valid XML document";
		return false;
	}
	// Callers dereference tree.root () once this function has returned true, so a document without
	// a root must fail here.
	if (!tree.root ()) {
		why = "empty document";
		return false;
	}
	return true;
}

} // namespace

/* ---- RCConfiguration */

RCConfiguration::RCConfiguration ()
	:
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) var (name, value),
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
	  _instant_xml (nullptr)
{
	build_index ();
}

RCConfiguration::~RCConfiguration ()
{
}

void
RCConfiguration::build_index ()
{
#undef CONFIG_VARIABLE
// Expanded once for each entry of the included list, so a new entry there is indexed without a
// change here. The index holds the addresses of members and is valid as long as this object stays
// where it is.
#define CONFIG_VARIABLE(Type, var, name, value) \
	_index[name] = &var; \
	_defaults[name] = var.default_as_string ();
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
}

ZELT::ConfigVariableBase*
RCConfiguration::find_variable (std::string const& key) const
{
	return find_option (_index, key);
}

void
RCConfiguration::map_parameters (std::function<void (std::string)>& f)
{
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) f (name);
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
}

bool
RCConfiguration::get_option_as_string (std::string const& key, std::string& value) const
{
	return option_as_string (_index, key, value);
}

bool
RCConfiguration::set_option_from_string (std::string const& key, std::string const& value)
{
	const int r = option_from_string (_index, key, value);
	// Both 0 and 1 are returned as true: true means that the text was accepted, not that the value
	// changed.
	if (r > 0) {
		// Comes before the signal, so that a listener told of "buffering-preset" finds the buffer
		// lengths already updated.
		value_set (key.c_str ());
		ParameterChanged (key);
	}
	return r >= 0;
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
	// For any other preset playback and capture are not written, so a caller may read them only
	// after a true result.
	default:
		return false;
	}
}

void
RCConfiguration::value_set (char const* key)
{
	if (strcmp (key, "buffering-preset") == 0) {
		float pb, cap;
		if (buffering_preset_seconds (get_buffering_preset (), pb, cap)) {
			set_audio_playback_buffer_seconds (pb);
			set_audio_capture_buffer_seconds (cap);
		}
	}
}

XMLNode&
RCConfiguration::get_variables () const
{
	return options_node (_index);
}

XMLNode*
RCConfiguration::get_variables (std::string const& which) const
{
	XMLNode& n = get_variables ();
	n.set_name (which);
	return &n;
}

void
RCConfiguration::set_variables (XMLNode const& node)
{
	// Signals the change without value_set, so a preset read from a file does not override the
	// lengths stored with it. With the medium preset and 30 seconds of playback in the file,
	// playback stays at 30; value_set would make it 10.
	options_from_node (_index, node, [this] (std::string const& key) { ParameterChanged (key); });
}

XMLNode&
RCConfiguration::get_state () const
{
	XMLNode* root = new XMLNode ("Praxel");
	// Added without a copy because get_variables made the node for this call; _extra_xml is copied
	// because this object goes on holding it.
	root->add_child_nocopy (get_variables ());
	if (_extra_xml) {
		root->add_child_copy (*_extra_xml);
	}
	return *root;
}

int
RCConfiguration::set_state (XMLNode const& root, int)
{
	// Checked before anything is applied, so a document of another kind changes no option.
	if (root.name () != "Praxel") {
		return -1;
	}
	for (auto c : root.children ()) {
		if (c->name () == "Config") {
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
	// A path set here takes the place of the default one for both load_state and save_state.
	if (!_user_config_file.empty ()) {
		return _user_config_file;
	}
	return path_join (user_config_directory (), "config");
}

int
RCConfiguration::load_state ()
{
	// Becomes -1 if either file fails, but the other one is still applied: -1 does not mean that
	// nothing was loaded.
	int ret = 0;
	/* the defaults that came with the program, then the user's own */
	std::string sys;
	// The first directory on the search path that has the file wins, and sys stays empty if none
	// has it.
	for (auto const& dir : velmor_config_search_path ()) {
		const std::string p = path_join (dir, "system_config");
		if (file_exists (p)) {
			sys = p;
			break;
		}
	}
	// The order decides who wins: the user's file comes second, so where both files set an option
	// the user's value stands.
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
	if (!write_file_atomically (path, tree.write_buffer (), &err)) {
		return -1;
	}
	return 0;
}

XMLNode*
RCConfiguration::instant_xml (std::string const& node_name)
{
	// Covers the first load and the lookup. The returned node stays part of the cached tree: the
	// caller must not delete it, nor use it after add_instant_xml has replaced the node of that
	// name.
	std::lock_guard<std::mutex> lm (_instant_lock);
	if (!_instant_xml) {
		const std::string p = path_join (user_config_directory (), "instant.xml");
		XMLTree tree;
		std::string why;
		if (file_exists (p) && read_tree (p, tree, why)) {
			// Copied, since tree is local to this block and the cache has to outlive it.
			_instant_xml.reset (new XMLNode (*tree.root ()));
		} else {
			_instant_xml.reset (new XMLNode ("instant"));
		}
	}
	return _instant_xml->child (node_name.c_str ());
}

void
RCConfiguration::add_instant_xml (XMLNode& node)
{
	// Called to fill the cache, and before the lock is taken: it locks the same std::mutex, which
	// is not recursive, so calling it under the lock would deadlock.
	instant_xml ("");
	std::lock_guard<std::mutex> lm (_instant_lock);
	// Old nodes of this name go first, so adding the same name twice leaves one node with the
	// latest content.
	_instant_xml->remove_nodes_and_delete (node.name ());
	_instant_xml->add_child_copy (node);
	const std::string p = path_join (user_config_directory (), "instant.xml");
	XMLTree tree;
	tree.set_root (new XMLNode (*_instant_xml));
	write_file_atomically (p, tree.write_buffer ());
}

/* ---- SessionConfiguration */

SessionConfiguration::SessionConfiguration ()
	:
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) var (name, value),
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
	  _index ()
{
	build_index ();
}

void
SessionConfiguration::build_index ()
{
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) \
	_index[name] = &var; \
	_defaults[name] = var.default_as_string ();
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
}

ZELT::ConfigVariableBase*
SessionConfiguration::find_variable (std::string const& key) const
{
	return find_option (_index, key);
}

void
SessionConfiguration::map_parameters (std::function<void (std::string)>& f)
{
#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) f (name);
#include "velmor/config/session_configuration_vars.h"
#undef CONFIG_VARIABLE
}

bool
SessionConfiguration::get_option_as_string (std::string const& key, std::string& value) const
{
	return option_as_string (_index, key, value);
}

bool
SessionConfiguration::set_option_from_string (std::string const& key, std::string const& value)
{
	// No option here sets another, so a change goes straight to the signal.
	const int r = option_from_string (_index, key, value);
	if (r > 0) {
		ParameterChanged (key);
	}
	return r >= 0;
}

XMLNode&
SessionConfiguration::get_variables () const
{
	return options_node (_index);
}

XMLNode*
SessionConfiguration::get_variables (std::string const& which) const
{
	XMLNode& n = get_variables ();
	n.set_name (which);
	return &n;
}

void
SessionConfiguration::set_variables (XMLNode const& node)
{
	options_from_node (_index, node, [this] (std::string const& key) { ParameterChanged (key); });
}

XMLNode&
SessionConfiguration::get_state () const
{
	// The "Config" node is the whole state, with no outer node, and set_state expects the same
	// name.
	return get_variables ();
}

int
SessionConfiguration::set_state (XMLNode const& node, int)
{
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
	// Having no file yet counts as success, and the options keep the values they have.
	if (!file_exists (p)) {
		return true;
	}
	XMLTree tree;
	std::string why;
	if (!read_tree (p, tree, why)) {
		return false;
	}
	// save_state puts "Config" below "SessionDefaults", but a document with "Config" as its root
	// is taken too. With neither, no option is set and the result is still true.
	XMLNode* c = tree.root ()->name () == "Config" ? tree.root () : tree.root ()->child ("Config");
	if (c) {
		set_variables (*c);
	}
	return true;
}

// True is success here, while RCConfiguration::save_state gives 0 for success.
bool
SessionConfiguration::save_state ()
{
	const std::string p = path_join (user_config_directory (), "session.rc");
	make_dirs (path_dirname (p));
	XMLTree tree;
	XMLNode* root = new XMLNode ("SessionDefaults");
	// A node built for this call, so the removals below keep the paths out of the file and leave
	// the options themselves alone.
	XMLNode& vars = get_variables ();
	/* search paths belong to one session, not to every new one */
	vars.remove_node_and_delete ("Option", "name", "audio-search-path");
	vars.remove_node_and_delete ("Option", "name", "midi-search-path");
	vars.remove_node_and_delete ("Option", "name", "raid-path");
	root->add_child_nocopy (vars);
	tree.set_root (root);
	return write_file_atomically (p, tree.write_buffer ());
}
