#pragma once

/* The index of downloadable content libraries (sample and loop collections):
 * fetched from its address, one RemoteResourceInfo per library, each marked
 * installed when its folder is in the clip library folder. Every library
 * names the checksum of its archive; one without is left out. */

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
	/* the SHA-256 of its archive (64 lower-case hex digits), from the index's
	 * "sha256": an archive that does not match is not unpacked */
	std::string sha256;
	bool installed = false;
};

class LibraryFetcher
{
public:
	/* `index_url`: the index (https, or http on this machine only);
	 * `install_dir`: where libraries are unpacked; `element`: the index's root */
	LibraryFetcher (std::string const& index_url, std::string const& install_dir, std::string const& element);

	/* Fetches and reads the index (blocks): 0, or -1 when it could not be
	 * fetched or read. Entries with an unusable folder, archive address or
	 * checksum are left out. */
	int get_descriptions ();
	void foreach_description (std::function<void (RemoteResourceInfo const&)>) const;
	std::vector<RemoteResourceInfo> const& descriptions () const { return _descriptions; }

	/* whether the address may be fetched: https, or http on the loopback host */
	static bool acceptable_url (std::string const& url);
	/* a folder name of one component: no "/", no "..", not empty or hidden */
	static bool acceptable_folder (std::string const& name);
	/* a checksum as the index must give it: 64 hex digits (read in lower case) */
	static bool acceptable_checksum (std::string const& sha256);
	/* the SHA-256 of a file's bytes in lower-case hex; empty when unreadable.
	 * Reads the whole file: not the GUI thread's work for a large one. */
	static std::string sha256_of_file (std::string const& path);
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
