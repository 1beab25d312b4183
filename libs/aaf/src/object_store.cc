/*
 * Opens an AAF file as a tree of storages and hands out StoredObjects from it. open() must succeed
 * first: it has the layout checked, sets the object limit, lets libgsf build its directory on a
 * thread with a large stack and keeps the root storage that root() and object_at() start from.
 * is_a() answers class questions from a fixed table of parents, and turns to the file's own meta
 * dictionary, loaded at first need, only for classes the table lacks.
 */
#include <pthread.h>
#include <sys/stat.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include "aaf/aaf_ids.h"

#include "compound_file_check.h"
#include "object_store.h"
#include "stored_object.h"

using namespace AAF;

namespace {

/* the classes of the object model and their parents */
std::map<Auid, Auid> const&
model_parents ()
{
	// Built once, at the first call, and only read afterwards. InterchangeObject has no entry: it
	// is the top of the tree, where is_a() stops.
	static const std::map<Auid, Auid> parents = [] {
		using namespace Class;
		std::map<Auid, Auid> p;
		auto is = [&p] (Auid const& c, Auid const& base) { p[c] = base; };
		is (Component, InterchangeObject);
		is (Segment, Component);
		is (Transition, Component);
		for (Auid const& c : { EdgeCode, EssenceGroup, Event, Filler, OperationGroup, NestedScope, Pulldown, ScopeReference, Selector,
		                       Sequence, SourceReference, Timecode, TimecodeStream }) {
			is (c, Segment);
		}
		is (GPITrigger, Event);
		is (CommentMarker, Event);
		is (DescriptiveMarker, CommentMarker);
		is (SourceClip, SourceReference);
		is (TextClip, SourceReference);
		is (HTMLClip, TextClip);
		is (DescriptiveClip, SourceClip);
		is (TimecodeStream12M, TimecodeStream);
		for (Auid const& c : { ContentStorage, ControlPoint, DefinitionObject, Dictionary, EssenceData, EssenceDescriptor, Header,
		                       Identification, Locator, Mob, MobSlot, Parameter, TaggedValue, KLVData }) {
			is (c, InterchangeObject);
		}
		for (Auid const& c : { DataDefinition, OperationDefinition, ParameterDefinition, PluginDefinition, CodecDefinition,
		                       ContainerDefinition, InterpolationDefinition }) {
			is (c, DefinitionObject);
		}
		for (Auid const& c : { FileDescriptor, FilmDescriptor, TapeDescriptor, PhysicalDescriptor }) {
			is (c, EssenceDescriptor);
		}
		for (Auid const& c : { AIFCDescriptor, DigitalImageDescriptor, HTMLDescriptor, TIFFDescriptor, WAVEDescriptor, SoundDescriptor,
		                       DataEssenceDescriptor, MultipleDescriptor }) {
			is (c, FileDescriptor);
		}
		is (CDCIDescriptor, DigitalImageDescriptor);
		is (RGBADescriptor, DigitalImageDescriptor);
		is (PCMDescriptor, SoundDescriptor);
		is (AES3PCMDescriptor, PCMDescriptor);
		is (ImportDescriptor, PhysicalDescriptor);
		is (RecordingDescriptor, PhysicalDescriptor);
		is (NetworkLocator, Locator);
		is (TextLocator, Locator);
		is (CompositionMob, Mob);
		is (MasterMob, Mob);
		is (SourceMob, Mob);
		is (EventMobSlot, MobSlot);
		is (StaticMobSlot, MobSlot);
		is (TimelineMobSlot, MobSlot);
		is (ConstantValue, Parameter);
		is (VaryingValue, Parameter);
		return p;
	}();
	return parents;
}

// Carries the input to the thread and its result back. It lives on open()'s stack, which holds
// because open() joins the thread before reading it.
struct OpenJob {
	GsfInput* input;
	GsfInfile* infile;
	GError* error;
};

void*
open_compound_file (void* arg)
{
	OpenJob* job = static_cast<OpenJob*> (arg);
	job->infile = gsf_infile_msole_new (job->input, &job->error);
	return nullptr;
}

} // namespace

ObjectStore::ObjectStore () {}

ObjectStore::~ObjectStore ()
{
	if (_root) {
		g_object_unref (_root);
	}
	if (_input) {
		g_object_unref (_input);
	}
}

// Throws ReadError when the file cannot be used. What was opened by then stays in _input and _root
// for the destructor to release.
void
ObjectStore::open (std::string const& path)
{
	static bool gsf_ready = false;
	if (!gsf_ready) {
		gsf_init ();
		gsf_ready = true;
	}

	// Has to come before libgsf sees the file: the check bounds the directory's depth, on which
	// the stack size below depends.
	const std::string damage = CompoundFileCheck::check (path);
	if (!damage.empty ()) {
		throw ReadError (damage);
	}
	struct stat st;
	if (stat (path.c_str (), &st) != 0) {
		throw ReadError ("the file cannot be read");
	}
	_file_size = (uint64_t) st.st_size;
	/* every object is a storage with a stream: two directory entries of 128
	 * bytes; the composition may open some of them twice */
	_object_limit = 2 * (_file_size / 128) + 64;

	GError* err = nullptr;
	_input = gsf_input_stdio_new (path.c_str (), &err);
	if (!_input) {
		const std::string why = err ? err->message : "the file cannot be read";
		if (err) {
			g_error_free (err);
		}
		throw ReadError (why);
	}

	/* the compound-file reader builds its directory by recursion, as deep as
	 * the directory's tree (CompoundFileCheck::max_tree_depth): a stack of
	 * its own holds it */
	OpenJob job = { _input, nullptr, nullptr };
	pthread_attr_t attr;
	pthread_attr_init (&attr);
	// 96 MiB over the 200000 links the check allows leaves about 503 bytes of stack for each level
	// of recursion.
	pthread_attr_setstacksize (&attr, 96u << 20);
	pthread_t thread;
	const int started = pthread_create (&thread, &attr, open_compound_file, &job);
	pthread_attr_destroy (&attr);
	if (started != 0) {
		throw ReadError ("no thread could be started to read the file");
	}
	pthread_join (thread, nullptr);
	if (!job.infile) {
		const std::string why = job.error ? job.error->message : "the compound file cannot be read";
		if (job.error) {
			g_error_free (job.error);
		}
		throw ReadError (why);
	}
	_root = job.infile;

	uint8_t clsid[16];
	const bool signed_aaf = gsf_infile_msole_get_class_id (GSF_INFILE_MSOLE (_root), clsid) && Auid::from_bytes (clsid) == FileSignature_SSBinary;
	// Either mark is enough: the signature as the root's class id, or a "Header-2" child for files
	// that carry another id.
	if (!signed_aaf) {
		GsfInput* header = gsf_infile_child_by_name (_root, "Header-2");
		if (!header) {
			throw ReadError ("a compound file of another kind (no AAF signature, no header object)");
		}
		g_object_unref (header);
	}
}

std::unique_ptr<StoredObject>
ObjectStore::root ()
{
	// The StoredObject gets a reference of its own, so the store's hold on _root outlasts it.
	g_object_ref (_root);
	return std::unique_ptr<StoredObject> (new StoredObject (*this, _root, std::string (), 0));
}

// Walks the path one storage at a time, holding one reference at each step: the child's replaces
// its parent's. Empty names are skipped, so "/a//b" leads to b at depth 2, and an empty path gives
// the root.
std::unique_ptr<StoredObject>
ObjectStore::object_at (std::string const& path)
{
	GsfInfile* at = _root;
	g_object_ref (at);
	size_t from = path.empty () ? std::string::npos : 0;
	int depth = 0;
	while (from != std::string::npos) {
		const size_t slash = path.find ('/', from);
		const std::string name = path.substr (from, slash == std::string::npos ? std::string::npos : slash - from);
		from = slash == std::string::npos ? std::string::npos : slash + 1;
		if (name.empty ()) {
			continue;
		}
		GsfInput* child = gsf_infile_child_by_name (at, name.c_str ());
		g_object_unref (at);
		// A plain stream does not count as an object: libgsf reports a negative number of children
		// for it. The parent is already released here, so the child is all that is left to drop
		// before the throw.
		if (!child || !GSF_IS_INFILE (child) || gsf_infile_num_children (GSF_INFILE (child)) < 0) {
			if (child) {
				g_object_unref (child);
			}
			throw ReadError ("\"" + path + "\": the object is missing");
		}
		at = GSF_INFILE (child);
		++depth;
	}
	return std::unique_ptr<StoredObject> (new StoredObject (*this, at, path, depth));
}

// Ends a walk through references that lead back to themselves. A file of 1 MiB has a limit of 2 *
// 8192 + 64 = 16448, and the next object throws.
void
ObjectStore::count_object ()
{
	if (++_objects > _object_limit) {
		throw ReadError ("the file asks for more objects than it can hold (its references loop)");
	}
}

void
ObjectStore::load_meta_dictionary ()
{
	// Set before the work, so a dictionary that is missing or cannot be read is not tried again at
	// each unknown class.
	_meta_loaded = true;
	try {
		std::unique_ptr<StoredObject> r = root ();
		std::unique_ptr<StoredObject> meta = r->strong_ref (PID::Root_MetaDictionary);
		if (!meta) {
			return;
		}
		for (auto const& def : meta->strong_refs (PID::MetaDictionary_ClassDefinitions)) {
			Auid id, parent;
			if (def->read_auid (PID::MetaDefinition_Identification, id) && def->read_weak_auid (PID::ClassDefinition_ParentClass, parent)) {
				_file_parents[id] = parent;
			}
		}
	} catch (ReadError const&) {
		/* the meta dictionary only names classes of the file's own; without it
		 * they are unknown */
		_file_parents.clear ();
	}
}

// Climbs from `cls` to its parents until it meets `base`; a class counts as its own base.
// SourceClip reaches Component by way of SourceReference and Segment.
bool
ObjectStore::is_a (Auid const& cls, Auid const& base)
{
	Auid at = cls;
	/* a class tree is a dozen deep; a longer walk loops */
	for (int i = 0; i < 64; ++i) {
		if (at == base) {
			return true;
		}
		auto const& model = model_parents ();
		// The table is asked before the file, so a file's dictionary cannot give a built-in class
		// another parent.
		auto p = model.find (at);
		if (p != model.end ()) {
			at = p->second;
			continue;
		}
		if (at == Class::InterchangeObject) {
			return false;
		}
		if (!_meta_loaded) {
			load_meta_dictionary ();
		}
		auto f = _file_parents.find (at);
		// A class that names itself as its parent is the top of its tree, and the climb ends as
		// for an unknown one.
		if (f == _file_parents.end () || f->second == at) {
			return false;
		}
		at = f->second;
	}
	return false;
}
