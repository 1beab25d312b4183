/*
 * Keeps the metadata in two maps of text by key, one for the session and one for the user, and
 * moves it to and from XML, the user's file and export tags. The key lists steer everything: they
 * choose the map, the order of saving and which values are normalised as numbers. The named
 * accessors at the end come from macros and use the same locked lookup and store as access by key.
 * An unset field has no map entry, so text reads as "" and numbers as 0.
 */
#include <algorithm>
#include <limits>
#include <sstream>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/session/session_metadata.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;

SessionMetadata* SessionMetadata::_metadata = 0;

namespace {

/* Session fields, in the order the session file keeps them. */
std::vector<std::string> const session_keys = {
	"title", "subtitle", "grouping", "artist", "album_artist", "album", "compilation",
	"disc_subtitle", "disc_number", "total_discs", "track_number", "total_tracks",
	"year", "genre", "comment", "copyright", "isrc", "barcode",
	"lyricist", "composer", "conductor", "remixer", "arranger", "engineer",
	"producer", "dj_mixer", "mixer", "instructor", "course", "description",
};

// A key listed here is stored in the user map; any other goes to the session map. The two lists
// share no key, which lets get_state merge the maps without losing a value.
std::vector<std::string> const user_keys = {
	"user_name", "user_email", "user_web", "organization", "country",
};

// These keys are session keys too, so user fields never need number handling.
std::vector<std::string> const number_keys = {
	"year", "track_number", "total_tracks", "disc_number", "total_discs",
};

bool
contains (std::vector<std::string> const& v, std::string const& k)
{
	return std::find (v.begin (), v.end (), k) != v.end ();
}

/* Numbers are kept as their decimal text; 0 is kept as no value. Anything that
 * is not a plain decimal number in range reads as 0. */
uint32_t
text_to_uint (std::string const& s)
{
	// Ten digits are enough for the largest 32-bit value, 4294967295, and keep the 64-bit sum
	// below from overflowing. Leading zeros count: "0000000012" reads as 12, but with one more
	// zero it reads as 0.
	if (s.empty () || s.size () > 10) {
		return 0;
	}
	uint64_t v = 0;
	for (char c : s) {
		if (c < '0' || c > '9') {
			return 0;
		}
		v = v * 10 + (c - '0');
	}
	// Ten digits can still be too large: "4294967296" ends here and reads as 0.
	if (v > std::numeric_limits<uint32_t>::max ()) {
		return 0;
	}
	return (uint32_t) v;
}

std::string
uint_to_text (uint32_t v)
{
	// Zero becomes empty text, which set_value_locked takes as a request to unset the field.
	return v ? std::to_string (v) : std::string ();
}

} // namespace

SessionMetadata::SessionMetadata ()
{
}

SessionMetadata::~SessionMetadata ()
{
}

SessionMetadata*
SessionMetadata::Metadata ()
{
	if (!_metadata) {
		_metadata = new SessionMetadata;
		// The result is ignored: if the load fails, the user's fields simply start empty.
		_metadata->load_user_state ();
	}
	return _metadata;
}

std::vector<std::string> const&
SessionMetadata::field_keys ()
{
	// Built once on the first call, so the returned reference stays valid and the order is session
	// keys, then user keys.
	static std::vector<std::string> const all = [] {
		std::vector<std::string> v (session_keys);
		v.insert (v.end (), user_keys.begin (), user_keys.end ());
		return v;
	}();
	return all;
}

std::vector<std::string> const&
SessionMetadata::user_field_keys ()
{
	return user_keys;
}

bool
SessionMetadata::is_user_field (std::string const& key)
{
	return contains (user_keys, key);
}

bool
SessionMetadata::is_number_field (std::string const& key)
{
	return contains (number_keys, key);
}

std::string
SessionMetadata::value (std::string const& key) const
{
	return get_value (key);
}

bool
SessionMetadata::set_value (std::string const& key, std::string const& val)
{
	if (!contains (session_keys, key) && !contains (user_keys, key)) {
		return false;
	}
	// Text that is no valid number unsets the field and still returns true: "12a" for "year"
	// clears the year. False means only an unknown key.
	if (is_number_field (key)) {
		set_uint (key, text_to_uint (val));
	} else {
		set_value_locked (key, val);
	}
	return true;
}

std::string
SessionMetadata::get_value (std::string const& key) const
{
	std::lock_guard<std::mutex> lm (_lock);
	PropertyMap const& m (is_user_field (key) ? _user_map : _map);
	PropertyMap::const_iterator i = m.find (key);
	// Returns a copy, so the caller can use the text after the lock is released.
	return i == m.end () ? std::string () : i->second;
}

uint32_t
SessionMetadata::get_uint_value (std::string const& key) const
{
	return text_to_uint (get_value (key));
}

void
SessionMetadata::set_value_locked (std::string const& key, std::string const& val)
{
	// The lock is taken here, not by the caller; calling this with _lock held would deadlock, as
	// the mutex is not recursive.
	std::lock_guard<std::mutex> lm (_lock);
	PropertyMap& m (is_user_field (key) ? _user_map : _map);
	if (val.empty ()) {
		m.erase (key);
	} else {
		m[key] = val;
	}
}

void
SessionMetadata::set_uint (std::string const& key, uint32_t v)
{
	set_value_locked (key, uint_to_text (v));
}

// Takes no lock itself: both callers hold it while their maps are read. Walking the keys instead
// of the map gives the file the order of the list, not the map's alphabetical one.
XMLNode*
SessionMetadata::node_of (PropertyMap const& m, std::vector<std::string> const& keys) const
{
	XMLNode* node = new XMLNode ("Metadata");
	for (auto const& k : keys) {
		PropertyMap::const_iterator i = m.find (k);
		if (i != m.end () && !i->second.empty ()) {
			node->add_child_nocopy (*new XMLNode (k, i->second));
		}
	}
	return node;
}

XMLNode&
SessionMetadata::get_state () const
{
	std::lock_guard<std::mutex> lm (_lock);
	PropertyMap all (_map);
	all.insert (_user_map.begin (), _user_map.end ());
	return *node_of (all, field_keys ());
}

XMLNode&
SessionMetadata::get_user_state () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return *node_of (_user_map, user_keys);
}

int
SessionMetadata::set_state (XMLNode const& node, int /*version*/)
{
	// The node is parsed into local maps first, so the lock is held only for the final exchange
	// and readers never see a half-loaded session.
	PropertyMap session;
	PropertyMap user;

	for (XMLNode const* child : node.children ()) {
		if (child->is_content ()) {
			continue;
		}
		std::string const& key (child->name ());
		std::string val (child->content ());
		if (is_number_field (key)) {
			// Brings numbers to one form: "007" becomes "7", while "abc" or "0" becomes empty and
			// is skipped below.
			val = uint_to_text (text_to_uint (val));
		}
		if (val.empty ()) {
			continue;
		}
		if (contains (session_keys, key)) {
			session[key] = val;
		} else if (contains (user_keys, key)) {
			user[key] = val;
		}
		/* unknown children (written by a newer program) are ignored */
	}

	std::lock_guard<std::mutex> lm (_lock);
	// Session fields are replaced as a whole, whereas user fields are merged one by one so that
	// those absent from the node survive.
	_map.swap (session);
	for (auto const& u : user) {
		_user_map[u.first] = u.second;
	}
	return 0;
}

void
SessionMetadata::clear_session_data ()
{
	std::lock_guard<std::mutex> lm (_lock);
	_map.clear ();
}

std::string
SessionMetadata::user_state_file_name ()
{
	return "user_metadata.xml";
}

int
SessionMetadata::save_user_state (std::string const& folder) const
{
	std::string const dir = folder.empty () ? user_config_directory () : folder;
	std::string const path = path_join (dir, user_state_file_name ());
	// The lock is held only while the node is built, not during the file write.
	XMLTree tree (&get_user_state ());
	std::string err;
	if (!write_file_atomically (path, tree.write_buffer (), &err)) {
		ZELT::error << string_compose ("could not save the user's details to \"%1\": %2", path, err) << ZELT::endmsg;
		return -1;
	}
	return 0;
}

int
SessionMetadata::load_user_state (std::string const& folder)
{
	std::string const dir = folder.empty () ? user_config_directory () : folder;
	std::string const path = path_join (dir, user_state_file_name ());
	if (!file_exists (path)) {
		return 0; /* nothing saved yet */
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "Metadata") {
		return -1;
	}
	PropertyMap user;
	for (XMLNode const* child : tree.root ()->children ()) {
		if (!child->is_content () && contains (user_keys, child->name ()) && !child->content ().empty ()) {
			user[child->name ()] = child->content ();
		}
	}
	std::lock_guard<std::mutex> lm (_lock);
	// Unlike set_state this replaces all user fields, so one missing in the file becomes unset.
	// The earlier returns leave the current values untouched.
	_user_map.swap (user);
	return 0;
}

void
SessionMetadata::av_export_tag (std::map<std::string, std::string>& tags) const
{
	/* the encoder's generic tag names */
	static std::vector<std::pair<char const*, char const*>> const names = {
		{ "title", "title" }, { "artist", "artist" }, { "album_artist", "album_artist" },
		{ "album", "album" }, { "composer", "composer" }, { "genre", "genre" },
		{ "comment", "comment" }, { "copyright", "copyright" }, { "description", "description" },
		{ "isrc", "ISRC" }, { "grouping", "grouping" }, { "lyricist", "lyricist" },
		{ "conductor", "conductor" }, { "producer", "producer" }, { "organization", "publisher" },
	};

	// An empty field adds no tag and leaves one already in the caller's map; a set field
	// overwrites it.
	for (auto const& n : names) {
		std::string const v = get_value (n.first);
		if (!v.empty ()) {
			tags[n.second] = v;
		}
	}

	if (uint32_t y = year ()) {
		tags["date"] = std::to_string (y);
	}
	if (uint32_t t = track_number ()) {
		uint32_t const total = total_tracks ();
		// Track 3 of 12 gives "3/12", and without a total just "3". A total without a track number
		// gives no tag.
		tags["track"] = total ? string_compose ("%1/%2", t, total) : std::to_string (t);
	}
	if (uint32_t d = disc_number ()) {
		uint32_t const total = total_discs ();
		tags["disc"] = total ? string_compose ("%1/%2", d, total) : std::to_string (d);
	}
}

// The accessor's name is also its key, so it must stand in one of the key lists, or the value
// would be held but never saved.
#define TEXT_FIELD(name)                                                      \
	std::string SessionMetadata::name () const { return get_value (#name); } \
	void SessionMetadata::set_##name (std::string const& v) { set_value_locked (#name, v); }

// A name used here belongs in number_keys as well, so that set_value and set_state normalise it
// the same way.
#define NUMBER_FIELD(name)                                                     \
	uint32_t SessionMetadata::name () const { return get_uint_value (#name); } \
	void SessionMetadata::set_##name (uint32_t v) { set_uint (#name, v); }

TEXT_FIELD (comment)
TEXT_FIELD (copyright)
TEXT_FIELD (isrc)
NUMBER_FIELD (year)
TEXT_FIELD (grouping)
TEXT_FIELD (barcode)
TEXT_FIELD (title)
TEXT_FIELD (subtitle)
TEXT_FIELD (artist)
TEXT_FIELD (album_artist)
TEXT_FIELD (lyricist)
TEXT_FIELD (composer)
TEXT_FIELD (conductor)
TEXT_FIELD (remixer)
TEXT_FIELD (arranger)
TEXT_FIELD (engineer)
TEXT_FIELD (producer)
TEXT_FIELD (dj_mixer)
TEXT_FIELD (mixer)
TEXT_FIELD (album)
TEXT_FIELD (compilation)
TEXT_FIELD (disc_subtitle)
NUMBER_FIELD (disc_number)
NUMBER_FIELD (total_discs)
NUMBER_FIELD (track_number)
NUMBER_FIELD (total_tracks)
TEXT_FIELD (genre)
TEXT_FIELD (instructor)
TEXT_FIELD (course)
TEXT_FIELD (description)
TEXT_FIELD (user_name)
TEXT_FIELD (user_email)
TEXT_FIELD (user_web)
TEXT_FIELD (organization)
TEXT_FIELD (country)
