// One lilv world holding the bundles a test program loads, and the URID map
// every processor and GUI of that program shares. The world owns the lilv
// world and the map; the plug-ins it describes are lilv's, valid while the
// world lives. Used from the test's thread only.
#pragma once

#include <lilv/lilv.h>

#include <string>
#include <vector>

#include "testhost/urid_map.h"

namespace lv2_test {

// What every PluginInstance and GuiWindow of a test program is made from;
// it must outlive them all (BundleWorld keeps one for the whole program).
class PluginWorld {
public:
	PluginWorld();
	~PluginWorld();
	PluginWorld(const PluginWorld&) = delete;
	PluginWorld& operator=(const PluginWorld&) = delete;

	// Loads the bundle in `dir` (a folder ending in ".lv2"); a folder without
	// a manifest is left out.
	void load_bundle(const std::string& dir);

	// The lilv world, for nodes and queries of the test's own; owned here.
	LilvWorld* world() { return _world; }
	// nullptr when no loaded bundle describes the URI
	const LilvPlugin* plugin(const std::string& uri) const;
	// The URIs of every plug-in of the loaded bundles.
	std::vector<std::string> plugin_uris() const;
	UridMap& urids() { return _urids; }

private:
	LilvWorld* _world;
	UridMap _urids;
};

// The one world of a test program, made on its first use: Bundles::load(world)
// loads the bundles that program tests (each family names its own).
template <class Bundles>
class BundleWorld : public PluginWorld {
public:
	static BundleWorld& get()
	{
		static BundleWorld w;
		return w;
	}

private:
	BundleWorld() { Bundles::load(*this); }
};

} // namespace lv2_test
