#pragma once

/* The index of demo sessions offered for download: an XML document at an
 * address taken from the configuration, e.g.
 *
 *   <Library>
 *     <Sessions>
 *       <Resource name="Song" author="..." url="https://host/demos/song.tar.xz"
 *                 file="song.tar.xz" size="12 MB" license="CC-BY" sha256="...">
 *         <Description>text</Description>
 *       </Resource>
 *     </Sessions>
 *   </Library>
 *
 * Only entries with an http(s) address and a plain file name (no folder part)
 * are listed. */

#include <string>
#include <vector>

// A demo session of the index, as read.
struct DemoSessionInfo {
	std::string name;
	std::string author;
	std::string description;
	std::string url;
	std::string license; /* Pango mark-up */
	std::string file;    /* the archive's name in the demo-session folder */
	std::string size;    /* display text */
	std::string sha256;  /* lower-case hex; empty when the index gives none */
};

// Made on the stack by the session dialog's demo page to read the index once;
// its address checks (url_is_web, plain_file_name) are also used alone by the
// news reader.
class DemoSessionIndex
{
public:
	/* category: the element whose Resource children are read ("Sessions") */
	DemoSessionIndex (std::string const& index_url, std::string const& category);

	/* Reads the index; 0 on success. */
	int fetch ();
	/* Parses an index held in memory; 0 on success. */
	int parse (std::string const& xml);

	std::vector<DemoSessionInfo> const& entries () const { return _entries; }

	static bool url_is_web (std::string const& url);
	static bool plain_file_name (std::string const& name);
	/* true when the file's SHA-256 sum is `hex` (case ignored) */
	static bool file_has_sha256 (std::string const& path, std::string const& hex);

private:
	std::string _url;
	std::string _category;
	std::vector<DemoSessionInfo> _entries;
};
