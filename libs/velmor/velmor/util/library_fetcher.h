#pragma once

/* The index of downloadable content libraries (sample and loop collections):
 * fetched from its address, one RemoteResourceInfo per library, each marked
 * installed when its folder is in the clip library folder. */

#include <functional>
#include <string>
#include <vector>

namespace VELMOR {

struct RemoteResourceInfo {
	std::string name;
	std::string author;
	std::string description;
	std::string url;
	std::string license;
	/* the one folder its archive unpacks to */
	std::string toplevel;
	std::string size;
	bool installed = false;
};

class LibraryFetcher
{
public:
	/* `index_url`: the index (https, or http on this machine only);
	 * `install_dir`: where libraries are unpacked; `element`: the index's root */
	LibraryFetcher (std::string const& index_url, std::string const& install_dir, std::string const& element);

	/* Fetches and reads the index (blocks): 0, or -1 when it could not be
	 * fetched or read. Entries with an unusable folder or archive address are
	 * left out. */
	int get_descriptions ();
	void foreach_description (std::function<void (RemoteResourceInfo const&)>) const;
	std::vector<RemoteResourceInfo> const& descriptions () const { return _descriptions; }

	/* whether the address may be fetched: https, or http on the loopback host */
	static bool acceptable_url (std::string const& url);
	/* a folder name of one component: no "/", no "..", not empty or hidden */
	static bool acceptable_folder (std::string const& name);
	/* the index address in the engine configuration, or the default */
	static std::string configured_index_url ();
	static void set_configured_index_url (std::string const&);

	/* reads an index document (tests) */
	int parse (std::string const& text);

private:
	std::string _index_url;
	std::string _install_dir;
	std::string _element;
	std::vector<RemoteResourceInfo> _descriptions;
};

} // namespace VELMOR
