#pragma once

/* An AAF file opened as a store of objects: the structured storage checked
 * (CompoundFileCheck), then read through libgsf's compound-file reader. Each
 * object is a storage with its class id and a "properties" stream
 * (StoredObject). The store bounds the work a file can ask for: how many
 * objects are opened, how deeply they nest, and the class tree of the file's
 * own meta dictionary, walked without loops.
 *
 * Errors in the file's structure throw ReadError with what is wrong. */

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "aaf/auid.h"

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;

namespace AAF {

class StoredObject;

struct ReadError : public std::runtime_error {
	explicit ReadError (std::string const& what) : std::runtime_error (what) {}
};

class ObjectStore
{
public:
	/* objects inside objects; AAF compositions need a dozen or two */
	static constexpr int max_depth = 64;

	ObjectStore ();
	~ObjectStore ();
	ObjectStore (ObjectStore const&) = delete;
	ObjectStore& operator= (ObjectStore const&) = delete;

	/* Checks and opens the file; throws ReadError. */
	void open (std::string const& path);

	/* the root object (class id: the file's signature) */
	std::unique_ptr<StoredObject> root ();
	/* an object by the names of its storages from the root */
	std::unique_ptr<StoredObject> object_at (std::string const& path);

	uint64_t file_size () const { return _file_size; }

	/* whether `cls` is `base` or derives from it, by the object model's class
	 * tree and, for classes of the file's own, by its meta dictionary */
	bool is_a (Auid const& cls, Auid const& base);

	/* called for every object opened: throws once a file asks for more than
	 * its storages can hold */
	void count_object ();

private:
	void load_meta_dictionary ();

	GsfInput* _input = nullptr;
	GsfInfile* _root = nullptr;
	uint64_t _file_size = 0;
	uint64_t _objects = 0;
	uint64_t _object_limit = 0;
	bool _meta_loaded = false;
	/* the file's own classes and their parents */
	std::map<Auid, Auid> _file_parents;
};

} // namespace AAF
