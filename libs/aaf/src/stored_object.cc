/*
 * Turns one storage of a compound file into an object whose properties can be read by id.
 * Construction parses the "properties" stream into a list of entries plus one block of value
 * bytes, and the read methods look an entry up, check its stored form and size, then decode from
 * that block. References are followed on demand: the value gives a name, the name opens a child
 * storage or stream, and a child storage becomes another object one level deeper, counted by the
 * shared store. Absent properties give false, null or an empty result, while malformed ones end in
 * damaged(), which throws.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include "aaf/aaf_ids.h"

#include "byte_order.h"
#include "object_store.h"
#include "stored_object.h"

using namespace AAF;

namespace {

/* a "properties" stream larger than this is no property table anybody wrote */
constexpr gsf_off_t max_property_stream = 16 << 20;

// Appends one code point in one to four bytes. The caller passes no surrogates and nothing above
// 0x10ffff. For example 0xe9 takes the second branch: 0xc0 | 3 and 0x80 | 0x29 give the bytes c3
// a9.
void
append_utf8 (std::string& out, uint32_t c)
{
	if (c < 0x80) {
		out += (char) c;
	} else if (c < 0x800) {
		out += (char) (0xc0 | (c >> 6));
		out += (char) (0x80 | (c & 0x3f));
	} else if (c < 0x10000) {
		out += (char) (0xe0 | (c >> 12));
		out += (char) (0x80 | ((c >> 6) & 0x3f));
		out += (char) (0x80 | (c & 0x3f));
	} else {
		out += (char) (0xf0 | (c >> 18));
		out += (char) (0x80 | ((c >> 12) & 0x3f));
		out += (char) (0x80 | ((c >> 6) & 0x3f));
		out += (char) (0x80 | (c & 0x3f));
	}
}

/* reads all of a stream; false when it cannot */
bool
read_stream (GsfInput* in, std::vector<uint8_t>& out)
{
	const gsf_off_t size = gsf_input_size (in);
	if (size < 0) {
		return false;
	}
	out.resize ((size_t) size);
	// An empty stream succeeds without a read, so a null from gsf_input_read can only mean failure
	// here.
	return size == 0 || gsf_input_read (in, (size_t) size, out.data ()) != nullptr;
}

} // namespace

std::string
AAF::utf16_to_utf8 (uint8_t const* p, size_t units)
{
	std::string out;
	for (size_t i = 0; i < units; ++i) {
		uint32_t c = le16 (p + 2 * i);
		if (c == 0) {
			break;
		}
		if (c >= 0xd800 && c < 0xdc00) {
			// A high surrogate in the last unit gets 0 as its partner, so nothing past the text is
			// read and the unit falls to U+FFFD below.
			const uint32_t lo = i + 1 < units ? le16 (p + 2 * (i + 1)) : 0;
			if (lo >= 0xdc00 && lo < 0xe000) {
				// The pair d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. The extra
				// step of i then skips the low half, which would otherwise be taken for a stray
				// one.
				c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
				++i;
			} else {
				// Just this unit is replaced; the one after it is decoded in its own turn.
				c = 0xfffd;
			}
		} else if (c >= 0xdc00 && c < 0xe000) {
			c = 0xfffd;
		}
		append_utf8 (out, c);
	}
	return out;
}

StoredObject::StoredObject (ObjectStore& store, GsfInfile* storage, std::string const& path, int depth)
	: _store (store)
	, _storage (storage)
	, _path (path)
	, _depth (depth)
	, _class (Auid ())
{
	// The destructor does not run when a constructor throws, so the reference taken over from the
	// caller has to be dropped here.
	try {
		load ();
	} catch (...) {
		g_object_unref (_storage);
		throw;
	}
}

// Parses the property table: a 4-byte head, 6 bytes for each property, then the values back to
// back. The depth and count limits come first, so an object beyond them costs no further reading.
void
StoredObject::load ()
{
	if (_depth > ObjectStore::max_depth) {
		damaged ("objects are nested too deeply");
	}
	_store.count_object ();

	uint8_t clsid[16];
	// When no class id can be read, _class keeps the default Auid set by the constructor.
	if (gsf_infile_msole_get_class_id (GSF_INFILE_MSOLE (_storage), clsid)) {
		_class = Auid::from_bytes (clsid);
	}

	GsfInput* props = gsf_infile_child_by_name (_storage, "properties");
	if (!props) {
		damaged ("the object has no property table");
	}
	std::vector<uint8_t> raw;
	const gsf_off_t size = gsf_input_size (props);
	// The size is tested before the read because read_stream allocates that much at once. The
	// lower bound of 4 makes the accesses to raw[0] and raw[2] below valid.
	const bool ok = size >= 4 && size <= max_property_stream && read_stream (props, raw);
	g_object_unref (props);
	if (!ok) {
		damaged ("its property table cannot be read");
	}
	if (raw[0] != 0x4c) {
		/* 'B': a big-endian table; no writer of audio compositions makes them */
		damaged ("its property table is not little-endian");
	}
	const size_t count = le16 (&raw[2]);
	// With a 16-bit count this stays below 400 KB, so the sum cannot overflow. Three properties
	// give 4 + 18 = 22.
	const size_t header = 4 + 6 * count;
	if (header > raw.size ()) {
		damaged ("its property table counts more properties than it holds");
	}
	size_t at = 0;
	_entries.reserve (count);
	for (size_t i = 0; i < count; ++i) {
		uint8_t const* e = &raw[4 + 6 * i];
		Entry en;
		en.pid = le16 (e);
		en.form = le16 (e + 2);
		en.length = le16 (e + 4);
		// The table stores lengths but no offsets, so the offset is the sum of the lengths before
		// it, counted from the first value. Lengths 4, 8 and 2 give offsets 0, 4 and 12.
		en.offset = (uint32_t) at;
		at += en.length;
		// Checked for each entry, so an entry that is kept always has its whole value inside the
		// stream, and value() needs no check of its own.
		if (header + at > raw.size ()) {
			damaged ("a property's value runs past the end of its property table");
		}
		_entries.push_back (en);
	}
	// Offsets count from the start of _values, so the header is left out; bytes after the last
	// value are dropped too.
	_values.assign (raw.begin () + (std::ptrdiff_t) header, raw.begin () + (std::ptrdiff_t) (header + at));
}

StoredObject::~StoredObject ()
{
	if (_storage) {
		g_object_unref (_storage);
	}
}

// Puts the object's path in front of the message and throws. It never returns, so a caller holding
// a raw GsfInput must unref it first.
void
StoredObject::damaged (std::string const& what) const
{
	throw ReadError ("\"" + _path + "\": " + what);
}

bool
StoredObject::is_a (Auid const& base) const
{
	return _store.is_a (_class, base);
}

// Searches in stored order, so the first of two entries with the same pid wins. The pointer stays
// valid for the object's lifetime, as _entries is filled by load() alone.
StoredObject::Entry const*
StoredObject::find (uint16_t pid) const
{
	for (auto const& e : _entries) {
		if (e.pid == pid) {
			return &e;
		}
	}
	return nullptr;
}

// Gives null when the property is absent, but throws when it is not plain data or has another
// size. A length of 0 accepts any size, and the caller must then check or use e->length itself.
StoredObject::Entry const*
StoredObject::find_data (uint16_t pid, uint16_t length) const
{
	Entry const* e = find (pid);
	if (!e) {
		return nullptr;
	}
	if (e->form != SF::Data || (length && e->length != length)) {
		char buf[96];
		snprintf (buf, sizeof (buf), "property %04x is stored as %04x with %u bytes", pid, e->form, e->length);
		damaged (buf);
	}
	return e;
}

/* Integers and enumerations are read at the size they are stored at: writers
 * store an enumeration at its element type's size (one byte for the model's
 * UInt8 enumerations, four where another writer chose Int32), and a value
 * that fits the type asked for is that value whatever its stored size. */
StoredObject::Entry const*
StoredObject::find_integer (uint16_t pid) const
{
	Entry const* e = find (pid);
	if (e && (e->form != SF::Data || (e->length != 1 && e->length != 2 && e->length != 4 && e->length != 8))) {
		char buf[96];
		snprintf (buf, sizeof (buf), "property %04x is stored as %04x with %u bytes", pid, e->form, e->length);
		damaged (buf);
	}
	return e;
}

// Assembles the bytes with the lowest first, so 34 12 gives 0x1234. The entry must come from
// find_integer, whose limit of 8 bytes keeps the largest shift at 56.
uint64_t
StoredObject::unsigned_value (Entry const& e) const
{
	uint8_t const* p = value (e);
	uint64_t v = 0;
	for (unsigned i = 0; i < e.length; ++i) {
		v |= (uint64_t) p[i] << (8 * i);
	}
	return v;
}

int64_t
StoredObject::signed_value (Entry const& e) const
{
	uint64_t const u = unsigned_value (e);
	if (e.length == 8) {
		return (int64_t) u;
	}
	/* the stored size's sign bit carried up */
	uint64_t const sign = (uint64_t) 1 << (8 * e.length - 1);
	// Flipping the sign bit and subtracting it extends the sign. For the single byte 0xff: 0xff ^
	// 0x80 = 0x7f, and 0x7f - 0x80 = -1; for 0x05: 0x85 - 0x80 = 5.
	return (int64_t) ((u ^ sign) - sign);
}

// Judges the value and not its stored width: for a maximum of 255, a four-byte 200 passes and a
// four-byte 300 throws.
uint64_t
StoredObject::unsigned_at_most (uint16_t pid, Entry const& e, uint64_t max) const
{
	uint64_t const v = unsigned_value (e);
	if (v > max) {
		char buf[96];
		snprintf (buf, sizeof (buf), "property %04x holds %llu, more than its type holds", pid, (unsigned long long) v);
		damaged (buf);
	}
	return v;
}

// As with the other read methods, v is left untouched when the property is absent, so a caller can
// put a default in it beforehand.
bool
StoredObject::read_u8 (uint16_t pid, uint8_t& v) const
{
	Entry const* e = find_integer (pid);
	if (e) {
		v = (uint8_t) unsigned_at_most (pid, *e, UINT8_MAX);
	}
	return e;
}

bool
StoredObject::read_u16 (uint16_t pid, uint16_t& v) const
{
	Entry const* e = find_integer (pid);
	if (e) {
		v = (uint16_t) unsigned_at_most (pid, *e, UINT16_MAX);
	}
	return e;
}

bool
StoredObject::read_u32 (uint16_t pid, uint32_t& v) const
{
	Entry const* e = find_integer (pid);
	if (e) {
		v = (uint32_t) unsigned_at_most (pid, *e, UINT32_MAX);
	}
	return e;
}

bool
StoredObject::read_i64 (uint16_t pid, int64_t& v) const
{
	Entry const* e = find_integer (pid);
	// No range check is needed, since each accepted size fits in 64 bits. Four bytes of ff read as
	// -1, not as 4294967295.
	if (e) {
		v = signed_value (*e);
	}
	return e;
}

bool
StoredObject::read_rational (uint16_t pid, aafRational_t& v) const
{
	Entry const* e = find_data (pid, 8);
	if (e) {
		v.numerator = (int32_t) le32 (value (*e));
		v.denominator = (int32_t) le32 (value (*e) + 4);
	}
	return e;
}

bool
StoredObject::read_auid (uint16_t pid, Auid& v) const
{
	Entry const* e = find_data (pid, 16);
	if (e) {
		v = Auid::from_bytes (value (*e));
	}
	return e;
}

bool
StoredObject::read_mob_id (uint16_t pid, MobID& v) const
{
	Entry const* e = find_data (pid, 32);
	if (e) {
		memcpy (v.bytes, value (*e), 32);
	}
	return e;
}

bool
StoredObject::read_string (uint16_t pid, std::string& v) const
{
	Entry const* e = find_data (pid, 0);
	if (e) {
		// Halving the length ignores an odd last byte, and the conversion stops at the terminator
		// if one is stored.
		v = utf16_to_utf8 (value (*e), e->length / 2);
	}
	return e;
}

bool
StoredObject::read_bytes (uint16_t pid, std::string& v) const
{
	Entry const* e = find_data (pid, 0);
	if (e) {
		// Assigned with an explicit length, so zero bytes inside the value are kept.
		v.assign ((char const*) value (*e), e->length);
	}
	return e;
}

bool
StoredObject::read_weak_auid (uint16_t pid, Auid& v) const
{
	Entry const* e = find (pid);
	if (!e) {
		return false;
	}
	/* tag (2), key pid (2), key size (1), key */
	if (e->form != SF::WeakObjectReference || e->length != 5 + 16 || value (*e)[4] != 16) {
		damaged ("a weak reference does not hold an identifier");
	}
	// The test above has fixed the length at 21, so the 16 key bytes from offset 5 end exactly
	// where the value does.
	v = Auid::from_bytes (value (*e) + 5);
	return true;
}

bool
StoredObject::read_indirect_rational (uint16_t pid, aafRational_t& v) const
{
	Entry const* e = find_data (pid, 0);
	if (!e) {
		return false;
	}
	/* byte order (1), type (16), value */
	uint8_t const* p = value (*e);
	// The length is compared first, so the 16 type bytes are read only when they exist. An
	// indirect value of another type is legitimate and reads as false, not as damage.
	if (e->length != 1 + 16 + 8 || Auid::from_bytes (p + 1) != TypeDef::Rational) {
		return false;
	}
	v.numerator = (int32_t) le32 (p + 17);
	v.denominator = (int32_t) le32 (p + 21);
	return true;
}

// Decodes the storage or stream name a reference holds. Names are whole 16-bit units, so an odd
// length on a data stream shows the leading byte-order byte: two letters and a terminator take 1 +
// 6 = 7 bytes.
std::string
StoredObject::value_name (Entry const& e) const
{
	/* a data stream's value starts with the byte order of its data */
	size_t skip = (e.form == SF::DataStream && (e.length & 1)) ? 1 : 0;
	if (e.length < skip + 2) {
		damaged ("a reference names no storage");
	}
	const std::string name = utf16_to_utf8 (value (e) + skip, (e.length - skip) / 2);
	// One UTF-16 unit becomes at most three UTF-8 bytes, so 62 * 3 is room for 62 units. A slash
	// is refused because paths join names with it.
	if (name.empty () || name.size () > 62 * 3 || name.find ('/') != std::string::npos) {
		damaged ("a reference names no storage");
	}
	return name;
}

// Opens a child storage as an object one level deeper. A missing child is damage when it is
// required and null otherwise; a child that is a stream is damage either way.
std::unique_ptr<StoredObject>
StoredObject::open_child (std::string const& name, bool required) const
{
	GsfInput* child = gsf_infile_child_by_name (_storage, name.c_str ());
	if (!child) {
		if (required) {
			damaged ("the object \"" + name + "\" it refers to is missing");
		}
		return nullptr;
	}
	// Being an infile is not enough: a negative child count marks a stream.
	if (!GSF_IS_INFILE (child) || gsf_infile_num_children (GSF_INFILE (child)) < 0) {
		g_object_unref (child);
		damaged ("\"" + name + "\" it refers to is a stream, not an object");
	}
	// The new object takes over the child's reference, and its constructor releases it if loading
	// fails.
	return std::unique_ptr<StoredObject> (new StoredObject (_store, GSF_INFILE (child), _path + "/" + name, _depth + 1));
}

// The counterpart of open_child for streams. The caller owns the result, and null means just that
// no child has this name, so callers word their own message.
GsfInput*
StoredObject::open_stream (std::string const& name) const
{
	GsfInput* in = gsf_infile_child_by_name (_storage, name.c_str ());
	if (!in) {
		return nullptr;
	}
	if (GSF_IS_INFILE (in) && gsf_infile_num_children (GSF_INFILE (in)) >= 0) {
		g_object_unref (in);
		damaged ("\"" + name + "\" is a storage, not a stream");
	}
	return in;
}

std::unique_ptr<StoredObject>
StoredObject::strong_ref (uint16_t pid) const
{
	Entry const* e = find (pid);
	if (!e) {
		return nullptr;
	}
	if (e->form != SF::StrongObjectReference) {
		damaged ("a strong reference is stored as something else");
	}
	return open_child (value_name (*e), true);
}

// Reads the local keys from a collection's index stream, in index order. The keys complete the
// element names; the reference counts and identifying keys of a set are skipped.
std::vector<uint32_t>
StoredObject::collection_keys (Entry const& e, std::string const& name) const
{
	GsfInput* in = open_stream (name + " index");
	if (!in) {
		damaged ("the index of \"" + name + "\" is missing");
	}
	std::vector<uint8_t> raw;
	const gsf_off_t size = gsf_input_size (in);
	/* no index is larger than a storage can have entries for */
	const bool ok = size >= 12 && (uint64_t) size <= _store.file_size () && read_stream (in, raw);
	g_object_unref (in);
	if (!ok) {
		damaged ("the index of \"" + name + "\" cannot be read");
	}
	const uint64_t count = le32 (&raw[0]);
	size_t header = 12;
	size_t entry = 4;
	if (e.form == SF::StrongObjectReferenceSet) {
		/* key pid (2) and key size (1); then local key, reference count, key */
		if (raw.size () < 15) {
			damaged ("the index of \"" + name + "\" is cut short");
		}
		header = 15;
		// Four bytes of local key and four of reference count precede the key, so a set with
		// 32-byte keys has entries of 40 bytes.
		entry = 8 + raw[14];
	}
	// Dividing avoids an overflow that count * entry could cause, and it bounds the reserve below.
	// A 20-byte vector index has room for (20 - 12) / 4 = 2 elements, so a count of 3 is refused.
	if (count > (raw.size () - header) / entry) {
		damaged ("the index of \"" + name + "\" counts more elements than it holds");
	}
	std::vector<uint32_t> keys;
	keys.reserve ((size_t) count);
	for (uint64_t i = 0; i < count; ++i) {
		keys.push_back (le32 (&raw[header + i * entry]));
	}
	return keys;
}

// Reads the index alone and opens no element, so a missing element storage goes unnoticed here
// while strong_refs would throw.
size_t
StoredObject::strong_ref_count (uint16_t pid) const
{
	Entry const* e = find (pid);
	if (!e) {
		return 0;
	}
	if (e->form != SF::StrongObjectReferenceVector && e->form != SF::StrongObjectReferenceSet) {
		damaged ("a strong reference vector is stored as something else");
	}
	return collection_keys (*e, value_name (*e)).size ();
}

std::vector<std::unique_ptr<StoredObject>>
StoredObject::strong_refs (uint16_t pid) const
{
	std::vector<std::unique_ptr<StoredObject>> out;
	Entry const* e = find (pid);
	if (!e) {
		return out;
	}
	if (e->form != SF::StrongObjectReferenceVector && e->form != SF::StrongObjectReferenceSet) {
		damaged ("a strong reference vector is stored as something else");
	}
	const std::string name = value_name (*e);
	const std::vector<uint32_t> keys = collection_keys (*e, name);
	out.reserve (keys.size ());
	if (keys.size () > 32) {
		/* many elements: the storage's children are walked once, each element
		 * taken as it comes (finding each by itself walks the list each time) */
		std::unordered_map<std::string, size_t> wanted;
		wanted.reserve (keys.size ());
		for (size_t i = 0; i < keys.size (); ++i) {
			char buf[16];
			snprintf (buf, sizeof (buf), "{%x}", keys[i]);
			// Maps each element's storage name to its place in the index, so the results follow
			// the index order whatever order the storage lists its children in.
			wanted.emplace (name + buf, i);
		}
		std::vector<GsfInput*> found (keys.size (), nullptr);
		const int n = gsf_infile_num_children (_storage);
		for (int i = 0; i < n; ++i) {
			GsfInput* c = gsf_infile_child_by_index (_storage, i);
			char const* cn = c ? gsf_input_name (c) : nullptr;
			auto w = cn ? wanted.find (cn) : wanted.end ();
			// Children that are not wanted, or whose place is already filled, are released at
			// once; the others stay referenced in found.
			if (w == wanted.end () || found[w->second]) {
				if (c) {
					g_object_unref (c);
				}
				continue;
			}
			found[w->second] = c;
		}
		bool missing = false;
		for (size_t i = 0; i < keys.size (); ++i) {
			GsfInput* c = found[i];
			// The slot is cleared as c takes over the reference, so the cleanup loop below does
			// not release the same element twice.
			found[i] = nullptr;
			if (missing || !c) {
				// After the first gap the remaining elements are just released, and the exception
				// waits until the loop has been through them all.
				missing = true;
				if (c) {
					g_object_unref (c);
				}
				continue;
			}
			if (!GSF_IS_INFILE (c) || gsf_infile_num_children (GSF_INFILE (c)) < 0) {
				g_object_unref (c);
				for (GsfInput* rest : found) {
					if (rest) {
						g_object_unref (rest);
					}
				}
				damaged ("an element of \"" + name + "\" is a stream, not an object");
			}
			std::string const cname = gsf_input_name (c);
			out.push_back (std::unique_ptr<StoredObject> (new StoredObject (_store, GSF_INFILE (c), _path + "/" + cname, _depth + 1)));
		}
		if (missing) {
			damaged ("an element of \"" + name + "\" is missing");
		}
		return out;
	}
	for (uint32_t k : keys) {
		char buf[16];
		snprintf (buf, sizeof (buf), "{%x}", k);
		std::unique_ptr<StoredObject> o = open_child (name + buf, false);
		if (!o) {
			// Key 10 may be written as {a} or {A}. The lower-case name is tried as optional and
			// the upper-case one as required, so the second failure reports the element as
			// missing.
			snprintf (buf, sizeof (buf), "{%X}", k);
			o = open_child (name + buf, true);
		}
		out.push_back (std::move (o));
	}
	return out;
}

// Opens the stream that a data stream property names. The caller must unref the result;
// stream_name may be null when the name is not needed.
GsfInput*
StoredObject::data_stream (uint16_t pid, std::string* stream_name) const
{
	Entry const* e = find (pid);
	if (!e) {
		return nullptr;
	}
	if (e->form != SF::DataStream) {
		damaged ("a data stream property is stored as something else");
	}
	const std::string name = value_name (*e);
	GsfInput* in = open_stream (name);
	if (!in) {
		damaged ("the data stream \"" + name + "\" is missing");
	}
	if (stream_name) {
		*stream_name = name;
	}
	return in;
}
