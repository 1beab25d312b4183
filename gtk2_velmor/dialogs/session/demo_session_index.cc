/*
 * Fetches an XML index of demo sessions and keeps the usable entries of one category. fetch
 * downloads the text and hands it to parse, which fills _entries; both empty the list first, so a
 * failure leaves no entries from an earlier run. The static helpers check addresses, file names
 * and checksums.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include <glib.h>

#include "zelt/ccurl.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "dialogs/session/demo_session_index.h"

DemoSessionIndex::DemoSessionIndex (std::string const& index_url, std::string const& category)
	: _url (index_url)
	, _category (category)
{
}

bool
DemoSessionIndex::url_is_web (std::string const& url)
{
	std::string lower = url.substr (0, 8);
	std::transform (lower.begin (), lower.end (), lower.begin (), [] (unsigned char c) { return (char) std::tolower (c); });
	return lower.compare (0, 7, "http://") == 0 || lower.compare (0, 8, "https://") == 0;
}

bool
DemoSessionIndex::plain_file_name (std::string const& name)
{
	if (name.empty () || name == "." || name == "..") {
		return false;
	}
	for (char c : name) {
		// Refuses control characters, both kinds of path separator and the colon, so the name
		// cannot lead into another directory. The cast keeps bytes from 0x80 up, as in UTF-8
		// names, from comparing as negative.
		if ((unsigned char) c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') {
			return false;
		}
	}
	return true;
}

bool
DemoSessionIndex::file_has_sha256 (std::string const& path, std::string const& hex)
{
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return false;
	}
	GChecksum* sum = g_checksum_new (G_CHECKSUM_SHA256);
	unsigned char buf[65536];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), f)) > 0) {
		g_checksum_update (sum, buf, n);
	}
	// fread returns 0 at the end and on an error alike; without this a file read halfway would be
	// judged by a partial sum.
	bool const read_ok = !ferror (f);
	fclose (f);
	// Copied, because the string belongs to the checksum freed next.
	std::string const got = g_checksum_get_string (sum);
	g_checksum_free (sum);
	if (!read_ok || got.size () != hex.size ()) {
		return false;
	}
	for (size_t i = 0; i < got.size (); ++i) {
		// GLib gives lower-case digits, so only the expected value is folded.
		if (std::tolower ((unsigned char) hex[i]) != got[i]) {
			return false;
		}
	}
	return true;
}

int
DemoSessionIndex::fetch ()
{
	_entries.clear ();
	if (!url_is_web (_url)) {
		ZELT::error << "demo session index: only http and https addresses are read: " << _url << ZELT::endmsg;
		return -1;
	}
	ZELT::CCurl curl;
	curl.set_timeouts (10, 30);
	curl.set_max_size (4 * 1024 * 1024);
	std::string body;
	std::string err;
	long const status = curl.get (_url, body, &err);
	if (status != 200) {
		ZELT::warning << "demo session index " << _url << ": " << (err.empty () ? std::to_string (status) : err) << ZELT::endmsg;
		return -1;
	}
	return parse (body);
}

int
DemoSessionIndex::parse (std::string const& xml)
{
	_entries.clear ();
	XMLTree tree;
	if (!tree.read_buffer (xml) || !tree.root ()) {
		return -1;
	}
	// The category may be the root element itself or a direct child of it.
	XMLNode const* cat = tree.root ()->name () == _category ? tree.root () : tree.root ()->child (_category.c_str ());
	if (!cat) {
		return -1;
	}
	for (XMLNode const* r : cat->children ("Resource")) {
		DemoSessionInfo i;
		r->get_property ("name", i.name);
		r->get_property ("author", i.author);
		r->get_property ("url", i.url);
		r->get_property ("file", i.file);
		r->get_property ("size", i.size);
		r->get_property ("license", i.license);
		r->get_property ("sha256", i.sha256);
		if (XMLNode const* d = r->child ("Description")) {
			i.description = d->content ();
		}
		// An unusable entry is skipped and the others still count, so a result of 0 can go with an
		// empty list.
		if (i.name.empty () || !url_is_web (i.url) || !plain_file_name (i.file)) {
			continue;
		}
		_entries.push_back (i);
	}
	return 0;
}
