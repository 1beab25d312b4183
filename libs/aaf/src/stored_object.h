#pragma once

/* One object of an AAF file: a storage whose class id names its class and
 * whose "properties" stream holds its property table (byte order, version,
 * count, then pid, stored form and length of each property, then the values
 * one after the other). Strong references name child storages; vectors and
 * sets of them an index stream ("<name> index") and the elements
 * ("<name>{<key>}"). Weak references carry the key of what they name.
 *
 * Every length, count, name and key is checked against the streams it is
 * read from. A property that is absent reads as false (or none); one that is
 * present but does not fit its type throws ReadError. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aaf/aaf_iface.h"
#include "aaf/auid.h"

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;

namespace AAF {

class ObjectStore;

class StoredObject
{
public:
	/* takes over the reference to `storage` */
	StoredObject (ObjectStore& store, GsfInfile* storage, std::string const& path, int depth);
	~StoredObject ();
	StoredObject (StoredObject const&) = delete;
	StoredObject& operator= (StoredObject const&) = delete;

	Auid const& class_id () const { return _class; }
	/* this object's class is `base` or one derived from it */
	bool is_a (Auid const& base) const;
	/* the storage names from the root, for messages and to find it again */
	std::string const& path () const { return _path; }
	int depth () const { return _depth; }

	bool has (uint16_t pid) const { return find (pid) != nullptr; }

	/* integers and enumerations stored in 1, 2, 4 or 8 bytes; an unsigned
	 * value too large for the type asked for is damage */
	bool read_u8 (uint16_t pid, uint8_t&) const;
	bool read_u16 (uint16_t pid, uint16_t&) const;
	bool read_u32 (uint16_t pid, uint32_t&) const;
	bool read_i64 (uint16_t pid, int64_t&) const;
	bool read_rational (uint16_t pid, aafRational_t&) const;
	bool read_auid (uint16_t pid, Auid&) const;
	bool read_mob_id (uint16_t pid, MobID&) const;
	/* UTF-16 text, as UTF-8 */
	bool read_string (uint16_t pid, std::string&) const;
	/* raw bytes of a data property */
	bool read_bytes (uint16_t pid, std::string&) const;
	/* the key of a weak reference when it is an AUID (definitions, classes) */
	bool read_weak_auid (uint16_t pid, Auid&) const;
	/* an indirect value that holds a rational */
	bool read_indirect_rational (uint16_t pid, aafRational_t&) const;

	/* the object a strong reference names; none when the property is absent */
	std::unique_ptr<StoredObject> strong_ref (uint16_t pid) const;
	/* the objects of a strong reference vector or set, in their order; none
	 * when the property is absent */
	std::vector<std::unique_ptr<StoredObject>> strong_refs (uint16_t pid) const;
	/* how many objects a strong reference vector or set holds */
	size_t strong_ref_count (uint16_t pid) const;
	/* a data stream property: the stream (the caller unrefs it) and the name
	 * of the stream in this object's storage */
	GsfInput* data_stream (uint16_t pid, std::string* name = nullptr) const;

private:
	struct Entry {
		uint16_t pid;
		uint16_t form;
		uint32_t offset;
		uint16_t length;
	};

	void load ();
	Entry const* find (uint16_t pid) const;
	Entry const* find_data (uint16_t pid, uint16_t length) const;
	Entry const* find_integer (uint16_t pid) const;
	uint64_t unsigned_value (Entry const& e) const;
	int64_t signed_value (Entry const& e) const;
	uint64_t unsigned_at_most (uint16_t pid, Entry const& e, uint64_t max) const;
	uint8_t const* value (Entry const& e) const { return _values.data () + e.offset; }
	std::string value_name (Entry const& e) const;
	std::unique_ptr<StoredObject> open_child (std::string const& name, bool required) const;
	GsfInput* open_stream (std::string const& name) const;
	std::vector<uint32_t> collection_keys (Entry const& e, std::string const& name) const;
	[[noreturn]] void damaged (std::string const& what) const;

	ObjectStore& _store;
	GsfInfile* _storage;
	std::string _path;
	int _depth;
	Auid _class;
	std::vector<Entry> _entries;
	std::vector<uint8_t> _values;
};

/* UTF-16LE text of `units` code units (stopping at a zero), as UTF-8; pairs
 * that do not make a character become U+FFFD */
std::string utf16_to_utf8 (uint8_t const* p, size_t units);

} // namespace AAF
