/*
 * Wraps a lilv world: bundles are loaded into it by folder, and plug-ins are then looked up or
 * listed from everything loaded so far.
 */
#include "testhost/plugin_world.h"

#include <sys/stat.h>

namespace lv2_test {

PluginWorld::PluginWorld() : _world(lilv_world_new()) {}

PluginWorld::~PluginWorld()
{
	lilv_world_free(_world);
}

void PluginWorld::load_bundle(const std::string& dir)
{
	// A bundle URI must end in a slash for lilv to treat it as a directory, so "a/b.lv2" becomes
	// "a/b.lv2/".
	const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
	struct stat st;
	if (stat((folder + "manifest.ttl").c_str(), &st) != 0)
		return;
	const std::string uri = "file://" + folder;
	LilvNode* node = lilv_new_uri(_world, uri.c_str());
	lilv_world_load_bundle(_world, node);
	lilv_node_free(node);
}

const LilvPlugin* PluginWorld::plugin(const std::string& u) const
{
	LilvNode* node = lilv_new_uri(_world, u.c_str());
	const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(_world), node);
	// The node only served the lookup; the plug-in found belongs to the world.
	lilv_node_free(node);
	return p;
}

std::vector<std::string> PluginWorld::plugin_uris() const
{
	std::vector<std::string> uris;
	const LilvPlugins* all = lilv_world_get_all_plugins(_world);
	LILV_FOREACH (plugins, it, all)
		uris.push_back(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, it))));
	return uris;
}

} // namespace lv2_test
