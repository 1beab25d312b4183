/*
 * Fetches an XML index of content libraries and turns it into a list of entries that passed the
 * checks on folder name, address and checksum. get_descriptions checks the index address,
 * downloads it under a size limit and hands the text to parse, which refills the list that
 * foreach_description walks. The static checks keep no state and can be used without a fetcher.
 * The list has no lock, so reading it must not overlap with a fetch.
 */
#include "velmor/util/library_fetcher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include <glib.h>

#include "zelt/ccurl.h"
#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {

char const* const setting_node = "ContentLibraries";
char const* const default_index = "https://content.praxel.org/libraries/index.xml";
size_t const max_index_size = 4 * 1024 * 1024;

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string
lower (std::string s)
{
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return (char) std::tolower (c); });
	return s;
}

} // namespace

LibraryFetcher::LibraryFetcher (std::string const& index_url, std::string const& install_dir, std::string const& element)
	: _index_url (index_url)
	, _install_dir (install_dir)
	, _element (element)
{
}

bool
LibraryFetcher::acceptable_url (std::string const& url)
{
	std::string const u = lower (url);
	if (u.compare (0, 8, "https://") == 0) {
		return u.size () > 8 && u[8] != '/';
	}
	if (u.compare (0, 7, "http://") != 0) {
		return false;
	}
	/* plain http only to this machine: nothing on the way can change what is unpacked */
	std::string host = u.substr (7, u.find_first_of ("/?#", 7) - 7);
	// Text before an @ is a user name and password, not the host. In localhost:x@other the host is
	// other, yet the cut at the colon below would yield localhost.
	if (host.find ('@') != std::string::npos) {
		return false;
	}
	if (host.compare (0, 1, "[") == 0) {
		return host.compare (0, 5, "[::1]") == 0;
	}
	host = host.substr (0, host.find (':'));
	return host == "127.0.0.1" || host == "localhost";
}

// The name is joined to the install folder in parse, so it has to stay a single component.
// Refusing a leading dot covers "." and ".." as well as hidden names.
bool
LibraryFetcher::acceptable_folder (std::string const& name)
{
	return !name.empty () && name[0] != '.' && name.find ('/') == std::string::npos && name.find ('\\') == std::string::npos &&
	       name.find ('\0') == std::string::npos;
}

std::string
LibraryFetcher::configured_index_url ()
{
	std::string url;
	if (Config) {
		if (XMLNode* n = Config->extra_xml (setting_node)) {
			n->get_property ("index-url", url);
		}
	}
	return url.empty () ? std::string (default_index) : url;
}

// Storing an empty address brings the default back, since configured_index_url treats empty as not
// set. The address is checked when it is fetched, not here.
void
LibraryFetcher::set_configured_index_url (std::string const& url)
{
	if (Config) {
		Config->extra_xml (setting_node, true)->set_property ("index-url", url);
	}
}

int
LibraryFetcher::parse (std::string const& text)
{
	_descriptions.clear ();
	XMLTree tree;
	if (!tree.read_buffer (text) || !tree.root () || tree.root ()->name () != _element) {
		return -1;
	}
	for (XMLNode const* n : tree.root ()->children ("Library")) {
		RemoteResourceInfo r;
		n->get_property ("name", r.name);
		n->get_property ("author", r.author);
		n->get_property ("url", r.url);
		n->get_property ("license", r.license);
		n->get_property ("toplevel", r.toplevel);
		n->get_property ("size", r.size);
		n->get_property ("sha256", r.sha256);
		// sha256_of_file gives lower case, so folding here lets the two be compared as plain
		// strings.
		std::transform (r.sha256.begin (), r.sha256.end (), r.sha256.begin (), [] (unsigned char c) { return (char) std::tolower (c); });
		r.description = n->content ();
		if (!acceptable_folder (r.toplevel) || !acceptable_url (r.url)) {
			ZELT::warning << ZELT::string_compose ("Content libraries: \"%1\" is left out (its folder or address cannot be used)", r.name) << ZELT::endmsg;
			continue;
		}
		if (!acceptable_checksum (r.sha256)) {
			ZELT::warning << ZELT::string_compose ("Content libraries: \"%1\" is left out (the index gives no checksum of its archive)", r.name) << ZELT::endmsg;
			continue;
		}
		// A snapshot taken while parsing: it tells that the folder exists, not what is in it, and
		// changes only with the next parse.
		r.installed = ZELT::is_directory (ZELT::build_path (_install_dir, r.toplevel));
		_descriptions.push_back (r);
	}
	return 0;
}

int
LibraryFetcher::get_descriptions ()
{
	// Cleared before anything can fail, so an error leaves an empty list and not the previous
	// index.
	_descriptions.clear ();
	if (!acceptable_url (_index_url)) {
		ZELT::error << ZELT::string_compose ("Content libraries: the index address \"%1\" is neither https nor on this machine", _index_url) << ZELT::endmsg;
		return -1;
	}
	ZELT::CCurl c;
	c.set_max_size (max_index_size);
	std::string body, err;
	long const status = c.get (_index_url, body, &err);
	if (status != 200) {
		ZELT::warning << ZELT::string_compose ("Content libraries: the index could not be fetched (%1 %2)", status, err) << ZELT::endmsg;
		return -1;
	}
	return parse (body);
}

// f gets references into the list and must not call parse or get_descriptions, which would clear
// it during the walk.
void
LibraryFetcher::foreach_description (std::function<void (RemoteResourceInfo const&)> f) const
{
	for (auto const& d : _descriptions) {
		f (d);
	}
}

bool
LibraryFetcher::acceptable_checksum (std::string const& sha256)
{
	return sha256.size () == 64 && std::all_of (sha256.begin (), sha256.end (), [] (unsigned char c) { return std::isxdigit (c); });
}

std::string
LibraryFetcher::sha256_of_file (std::string const& path)
{
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return std::string ();
	}
	GChecksum* sum = g_checksum_new (G_CHECKSUM_SHA256);
	std::vector<unsigned char> buf (1 << 16);
	bool ok = true;
	while (true) {
		const size_t n = fread (buf.data (), 1, buf.size (), f);
		if (n > 0) {
			g_checksum_update (sum, buf.data (), (gssize) n);
		}
		// A short read means end of file or an error, and only ferror tells which. A file of
		// exactly 65536 bytes takes a second read of 0 bytes to end.
		if (n < buf.size ()) {
			ok = !ferror (f);
			break;
		}
	}
	fclose (f);
	// The string belongs to the checksum object, so it is copied before the free. The empty result
	// of a failed read can never equal a checksum that parse accepted, as those have 64 digits.
	std::string out = ok ? std::string (g_checksum_get_string (sum)) : std::string ();
	g_checksum_free (sum);
	return out;
}
