/*
 * Builds small AAF and WAVE files from a plain description of essences, tracks, items and markers.
 * Builder turns the description into a tree of Obj nodes held in memory, and serialize() then
 * walks that tree, writing each node as a storage with its property table, index streams and
 * children. Sample data is not kept in the tree: stream properties hold callbacks that generate it
 * while the file is being written, so the description must stay alive until serialize() has
 * finished. The byte layouts mirror what StoredObject reads.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "aaf/aaf_ids.h"

#include "aaf_writer.h"

using namespace AAF;
using namespace AAFTest;

namespace {

typedef std::vector<uint8_t> Bytes;

// Appends the low byte first, so 0x1234 becomes 34 12. Property tables, indexes and WAVE headers
// use this order; the put_be functions serve the AIFC header.
void
put16 (Bytes& b, uint16_t v)
{
	b.push_back ((uint8_t) v);
	b.push_back ((uint8_t) (v >> 8));
}

void
put32 (Bytes& b, uint32_t v)
{
	for (int i = 0; i < 4; ++i) {
		b.push_back ((uint8_t) (v >> (8 * i)));
	}
}

void
put64 (Bytes& b, uint64_t v)
{
	for (int i = 0; i < 8; ++i) {
		b.push_back ((uint8_t) (v >> (8 * i)));
	}
}

void
put_be16 (Bytes& b, uint16_t v)
{
	b.push_back ((uint8_t) (v >> 8));
	b.push_back ((uint8_t) v);
}

void
put_be32 (Bytes& b, uint32_t v)
{
	for (int i = 3; i >= 0; --i) {
		b.push_back ((uint8_t) (v >> (8 * i)));
	}
}

// Encodes text as little-endian UTF-16 with a terminating zero unit, which counts towards the
// property's length: "ab" takes 6 bytes.
Bytes
utf16 (std::string const& s)
{
	Bytes b;
	/* test names are ASCII or Latin-1 UTF-8; decode two-byte sequences */
	for (size_t i = 0; i < s.size (); ++i) {
		unsigned c = (unsigned char) s[i];
		if ((c & 0xe0) == 0xc0 && i + 1 < s.size ()) {
			// The bytes c3 a9 give (3 << 6) | 0x29 = 0xe9. The index moves on inside the
			// expression, so the second byte is not encoded again.
			c = ((c & 0x1f) << 6) | ((unsigned char) s[++i] & 0x3f);
		}
		put16 (b, (uint16_t) c);
	}
	put16 (b, 0);
	return b;
}

Bytes
auid_bytes (Auid const& a)
{
	Bytes b (16);
	a.to_bytes (b.data ());
	return b;
}

Bytes
rational (aafRational_t r)
{
	Bytes b;
	put32 (b, (uint32_t) r.numerator);
	put32 (b, (uint32_t) r.denominator);
	return b;
}

// Lays out a byte-order mark, the 16-byte type id and the 8-byte rational, 25 bytes in all, the
// exact length read_indirect_rational accepts.
Bytes
indirect_rational (aafRational_t r)
{
	Bytes b;
	b.push_back (0x4c);
	Bytes t = auid_bytes (TypeDef::Rational);
	b.insert (b.end (), t.begin (), t.end ());
	Bytes v = rational (r);
	b.insert (b.end (), v.begin (), v.end ());
	return b;
}

// Fills a stream that is already open and returns false on failure. It is called during
// serialize(), long after it was created, so whatever it captures by pointer must still exist
// then.
typedef std::function<bool (GsfOutput*)> StreamWriter;

struct Obj;
typedef std::unique_ptr<Obj> ObjPtr;

// One property before it is written. The stored form decides which fields count: data for plain
// values and weak references, name with child or children for strong references, name with stream
// for data streams, and the key fields for sets.
struct Prop {
	uint16_t pid = 0;
	uint16_t form = 0;
	std::string name;
	Bytes data;
	ObjPtr child;
	std::vector<ObjPtr> children;
	uint16_t key_pid = 0;
	uint8_t key_size = 0;
	StreamWriter stream;
};

// An object under construction. The methods append a property and return the object so calls can
// be chained; nothing checks for a repeated pid, and the properties are written in the order they
// were added.
struct Obj {
	Auid cls;
	std::vector<Prop> props;

	explicit Obj (Auid const& c) : cls (c) {}

	Obj& data (uint16_t pid, Bytes const& b)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::Data;
		p.data = b;
		props.push_back (std::move (p));
		return *this;
	}
	Obj& u8 (uint16_t pid, uint8_t v) { return data (pid, Bytes { v }); }
	Obj& u16 (uint16_t pid, uint16_t v)
	{
		Bytes b;
		put16 (b, v);
		return data (pid, b);
	}
	Obj& u32 (uint16_t pid, uint32_t v)
	{
		Bytes b;
		put32 (b, v);
		return data (pid, b);
	}
	/* an integer in `size` bytes, little-endian (how wide a writer stores an enumeration) */
	Obj& sized (uint16_t pid, uint64_t v, unsigned size)
	{
		Bytes b;
		for (unsigned k = 0; k < size; ++k) {
			b.push_back ((uint8_t) (v >> (8 * k)));
		}
		return data (pid, b);
	}
	Obj& i64 (uint16_t pid, int64_t v)
	{
		Bytes b;
		put64 (b, (uint64_t) v);
		return data (pid, b);
	}
	Obj& rat (uint16_t pid, aafRational_t r) { return data (pid, rational (r)); }
	Obj& auid (uint16_t pid, Auid const& a) { return data (pid, auid_bytes (a)); }
	Obj& mob_id (uint16_t pid, MobID const& m) { return data (pid, Bytes (m.bytes, m.bytes + 32)); }
	Obj& str (uint16_t pid, std::string const& s) { return data (pid, utf16 (s)); }
	Obj& weak (uint16_t pid, Auid const& key)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::WeakObjectReference;
		// Tag, key pid and key size take 5 bytes in front of the 16-byte key, giving the 21 bytes
		// read_weak_auid expects. The key pid is fixed here, so this suits references to
		// definition objects.
		put16 (p.data, 0);
		put16 (p.data, PID::DefinitionObject_Identification);
		p.data.push_back (16);
		Bytes k = auid_bytes (key);
		p.data.insert (p.data.end (), k.begin (), k.end ());
		props.push_back (std::move (p));
		return *this;
	}
	Obj& strong (uint16_t pid, std::string const& name, ObjPtr o)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::StrongObjectReference;
		p.name = name;
		p.child = std::move (o);
		props.push_back (std::move (p));
		return *this;
	}
	Obj& vec (uint16_t pid, std::string const& name, std::vector<ObjPtr> v)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::StrongObjectReferenceVector;
		p.name = name;
		p.children = std::move (v);
		props.push_back (std::move (p));
		return *this;
	}
	// Like vec(), but the index also carries an identifying key for each element. key_pid names a
	// property the elements should hold as plain data, and key_size is its length in bytes.
	Obj& set (uint16_t pid, std::string const& name, std::vector<ObjPtr> v, uint16_t key_pid, uint8_t key_size)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::StrongObjectReferenceSet;
		p.name = name;
		p.children = std::move (v);
		p.key_pid = key_pid;
		p.key_size = key_size;
		props.push_back (std::move (p));
		return *this;
	}
	Obj& stream (uint16_t pid, std::string const& name, StreamWriter w)
	{
		Prop p;
		p.pid = pid;
		p.form = SF::DataStream;
		p.name = name;
		p.stream = std::move (w);
		props.push_back (std::move (p));
		return *this;
	}
	// Gives the raw value bytes of the first property with this pid; serialize() uses it to fetch
	// set keys. The pointer is good until another property is added.
	Bytes const* find (uint16_t pid) const
	{
		for (auto const& p : props) {
			if (p.pid == pid) {
				return &p.data;
			}
		}
		return nullptr;
	}
};

ObjPtr
obj (Auid const& cls)
{
	return ObjPtr (new Obj (cls));
}

// Appends the pid in lower-case hex, so that equal base names under different properties stay
// distinct: base "Slots" with pid 0x2a gives "Slots-2a".
std::string
hex_name (std::string const& base, uint16_t pid)
{
	char buf[16];
	snprintf (buf, sizeof (buf), "-%x", pid);
	return base + buf;
}

bool
write_bytes (GsfOutput* out, Bytes const& b)
{
	// Nothing to write counts as success, and gsf_output_write is not called for it.
	return b.empty () || gsf_output_write (out, b.size (), b.data ());
}

// Writes one object into an open storage and recurses for its children. It stops at the first
// failure with the reason in error, and the partly written file is left to the caller.
bool
serialize (Obj const& o, GsfOutfile* storage, std::string& error)
{
	uint8_t clsid[16];
	o.cls.to_bytes (clsid);
	gsf_outfile_msole_set_class_id (GSF_OUTFILE_MSOLE (storage), clsid);

	// The child is closed and released whether or not its contents could be written, before the
	// result is passed up.
	auto child_storage = [&] (std::string const& name, Obj const& c) {
		GsfOutput* d = gsf_outfile_new_child (storage, name.c_str (), TRUE);
		if (!d) {
			error = "cannot make storage " + name;
			return false;
		}
		const bool ok = serialize (c, GSF_OUTFILE (d), error);
		gsf_output_close (d);
		g_object_unref (d);
		return ok;
	};
	auto child_stream = [&] (std::string const& name, std::function<bool (GsfOutput*)> const& fill) {
		GsfOutput* s = gsf_outfile_new_child (storage, name.c_str (), FALSE);
		if (!s) {
			error = "cannot make stream " + name;
			return false;
		}
		const bool ok = fill (s);
		gsf_output_close (s);
		g_object_unref (s);
		if (!ok) {
			error = "cannot write stream " + name;
		}
		return ok;
	};

	// Entries and values grow side by side in the same property order. The reader finds each value
	// by summing the lengths before it, so the two must never get out of step.
	Bytes entries;
	Bytes values;
	for (auto const& p : o.props) {
		Bytes v;
		switch (p.form) {
		case SF::StrongObjectReference:
			v = utf16 (p.name);
			if (!child_storage (p.name, *p.child)) {
				return false;
			}
			break;
		case SF::StrongObjectReferenceVector:
		case SF::StrongObjectReferenceSet: {
			v = utf16 (p.name);
			Bytes index;
			// The element count comes first; it is the one field of this 12-byte header that
			// StoredObject uses. A set adds its key pid and key size, making 15 bytes.
			put32 (index, (uint32_t) p.children.size ());
			put32 (index, (uint32_t) p.children.size ());
			put32 (index, 0xffffffff);
			if (p.form == SF::StrongObjectReferenceSet) {
				put16 (index, p.key_pid);
				index.push_back (p.key_size);
			}
			for (size_t k = 0; k < p.children.size (); ++k) {
				// The local key is the element's position, and the same number in hex ends its
				// storage name: element 10 of "Mobs" lies in "Mobs{a}". The reader rebuilds the
				// name from the key, so both must come from k.
				put32 (index, (uint32_t) k);
				if (p.form == SF::StrongObjectReferenceSet) {
					put32 (index, 1);
					Bytes const* key = p.children[k]->find (p.key_pid);
					Bytes kb = key ? *key : Bytes ();
					// Entries of a set have a fixed width of 8 + key_size, so a key is padded with
					// zeros or cut to fit, and a missing one becomes all zeros.
					kb.resize (p.key_size);
					index.insert (index.end (), kb.begin (), kb.end ());
				}
				char buf[24];
				snprintf (buf, sizeof (buf), "{%zx}", k);
				if (!child_storage (p.name + buf, *p.children[k])) {
					return false;
				}
			}
			if (!child_stream (p.name + " index", [&index] (GsfOutput* s) { return write_bytes (s, index); })) {
				return false;
			}
			break;
		}
		case SF::DataStream:
			// This single byte in front of 16-bit units makes the length odd, which is how
			// value_name() knows to skip it.
			v.push_back (0x4c);
			{
				Bytes n = utf16 (p.name);
				v.insert (v.end (), n.begin (), n.end ());
			}
			if (!child_stream (p.name, p.stream)) {
				return false;
			}
			break;
		// Plain data and weak references already hold their finished bytes and need no child.
		default:
			v = p.data;
			break;
		}
		put16 (entries, p.pid);
		put16 (entries, p.form);
		// The length field has 16 bits, so a value must stay below 65536 bytes. For references
		// this is the length of the name, not of what it points to.
		put16 (entries, (uint16_t) v.size ());
		values.insert (values.end (), v.begin (), v.end ());
	}
	Bytes table;
	// The reader refuses a table that does not start with 0x4c. The count that follows must equal
	// the number of entries, because it tells the reader where the values begin.
	table.push_back (0x4c);
	table.push_back (0x20);
	put16 (table, (uint16_t) o.props.size ());
	table.insert (table.end (), entries.begin (), entries.end ());
	table.insert (table.end (), values.begin (), values.end ());
	return child_stream ("properties", [&table] (GsfOutput* s) { return write_bytes (s, table); });
}

// Makes a reproducible id: a fixed prefix with n in the last four bytes, highest byte first.
// Different n give different ids, and the same n gives the same id on each run.
MobID
make_mob_id (uint32_t n)
{
	static const uint8_t label[16] = { 0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f, 0x20, 0x13, 0x00, 0x00, 0x00 };
	MobID m;
	memset (m.bytes, 0, sizeof (m.bytes));
	memcpy (m.bytes, label, 16);
	m.bytes[16] = 0x50;
	m.bytes[28] = (uint8_t) (n >> 24);
	m.bytes[29] = (uint8_t) (n >> 16);
	m.bytes[30] = (uint8_t) (n >> 8);
	m.bytes[31] = (uint8_t) n;
	return m;
}

/* the sample bytes of frames [from, to), little- or big-endian */
Bytes
sample_bytes (Essence const& e, int64_t from, int64_t to, bool big_endian)
{
	// Rounds up to whole bytes: 16 bits take 2, 20 and 24 bits take 3.
	const int bps = (e.bits + 7) / 8;
	Bytes b;
	b.reserve ((size_t) ((to - from) * e.channels * bps));
	for (int64_t f = from; f < to; ++f) {
		for (int c = 0; c < e.channels; ++c) {
			int32_t v = e.sample (f, c);
			if (e.bits == 8) {
				/* WAVE keeps 8-bit samples unsigned, AIFF signed */
				const uint8_t u = big_endian ? (uint8_t) (int8_t) v : (uint8_t) (v + 128);
				b.push_back (u);
				continue;
			}
			for (int k = 0; k < bps; ++k) {
				// For 24 bits the shifts run 16, 8, 0 in big-endian order and 0, 8, 16 in
				// little-endian. Shifting the unsigned copy keeps the two's complement bytes of
				// negative samples.
				const int shift = big_endian ? 8 * (bps - 1 - k) : 8 * k;
				b.push_back ((uint8_t) ((uint32_t) v >> shift));
			}
		}
	}
	return b;
}

// Builds the 44-byte header of a PCM WAVE file. The sizes are 32-bit fields, so data_bytes + 36
// must fit in 32 bits.
Bytes
wave_header (Essence const& e, uint64_t data_bytes)
{
	const int bps = (e.bits + 7) / 8;
	Bytes h;
	h.insert (h.end (), { 'R', 'I', 'F', 'F' });
	// The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
	put32 (h, (uint32_t) (36 + data_bytes));
	h.insert (h.end (), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
	put32 (h, 16);
	put16 (h, 1);
	put16 (h, (uint16_t) e.channels);
	put32 (h, e.rate);
	// Bytes per second, then bytes per frame: 48000 Hz with 2 channels of 24 bits gives 288000 and
	// 6.
	put32 (h, e.rate * e.channels * bps);
	put16 (h, (uint16_t) (e.channels * bps));
	put16 (h, (uint16_t) e.bits);
	h.insert (h.end (), { 'd', 'a', 't', 'a' });
	put32 (h, (uint32_t) data_bytes);
	return h;
}

/* the 80-bit extended form of a rate */
void
put_extended (Bytes& b, double v)
{
	int exponent = 0;
	double m = std::frexp (v, &exponent); /* v = m * 2^exponent, 0.5 <= m < 1 */
	// The format wants a mantissa from 1 up to 2, while frexp gives one from 0.5 up to 1, hence
	// the exponent less one. 48000 is 0.732421875 * 2^16, so e = 15 + 16383 = 0x400e and the
	// mantissa starts with bb 80. The rate must be positive.
	const uint16_t e = (uint16_t) (exponent - 1 + 16383);
	const uint64_t mantissa = (uint64_t) std::ldexp (m, 64);
	put_be16 (b, e);
	for (int i = 7; i >= 0; --i) {
		b.push_back ((uint8_t) (mantissa >> (8 * i)));
	}
}

Bytes
aifc_header (Essence const& e, uint64_t data_bytes)
{
	Bytes comm;
	put_be16 (comm, (uint16_t) e.channels);
	put_be32 (comm, (uint32_t) e.frames);
	put_be16 (comm, (uint16_t) e.bits);
	put_extended (comm, e.rate);
	// The compression type for plain samples, followed by an empty name padded to an even length.
	// This brings the chunk's contents to 2 + 4 + 2 + 10 + 4 + 2 = 24 bytes.
	comm.insert (comm.end (), { 'N', 'O', 'N', 'E', 0, 0 });
	Bytes h;
	h.insert (h.end (), { 'F', 'O', 'R', 'M' });
	// Counts what follows the size field: form type 4, FVER chunk 12, COMM chunk 8 + 24, SSND head
	// 8 + 8, then the samples. That is 64 + data_bytes, and the terms must change along with the
	// chunks below.
	put_be32 (h, (uint32_t) (4 + 12 + 8 + comm.size () + 8 + 8 + data_bytes));
	h.insert (h.end (), { 'A', 'I', 'F', 'C', 'F', 'V', 'E', 'R' });
	put_be32 (h, 4);
	put_be32 (h, 0xa2805140);
	h.insert (h.end (), { 'C', 'O', 'M', 'M' });
	put_be32 (h, (uint32_t) comm.size ());
	h.insert (h.end (), comm.begin (), comm.end ());
	h.insert (h.end (), { 'S', 'S', 'N', 'D' });
	// The chunk size includes the two zero words written next, the offset and block size, so it is
	// 8 more than the samples.
	put_be32 (h, (uint32_t) (8 + data_bytes));
	put_be32 (h, 0);
	put_be32 (h, 0);
	return h;
}

/* writes the frames in pieces */
bool
write_samples (GsfOutput* out, Essence const& e, bool big_endian)
{
	const int64_t step = 16384;
	// Generating 16384 frames at a time keeps memory use independent of the length. 20000 frames
	// go out as 16384 and then 3616; no frames at all succeeds without writing.
	for (int64_t f = 0; f < e.frames; f += step) {
		if (!write_bytes (out, sample_bytes (e, f, std::min (e.frames, f + step), big_endian))) {
			return false;
		}
	}
	return true;
}

// Turns a Composition into the object tree of a whole file. root() moves the collected mobs and
// essence data into the tree, so a Builder serves for one call. The composition is held by
// reference and must outlive both the Builder and the writing of the tree.
class Builder
{
public:
	explicit Builder (Composition const& c) : _c (c) {}

	ObjPtr root ();

private:
	// Tags a component as sound and hands it back, so that creation and tagging fit in one
	// expression.
	ObjPtr sound_def (ObjPtr o) const
	{
		o->weak (PID::Component_DataDefinition, DataDef::Sound);
		return o;
	}
	// Wraps a segment in a timeline slot. An empty name or a number of 0 leaves that property out
	// altogether instead of storing an empty value.
	ObjPtr slot (uint32_t id, aafRational_t rate, ObjPtr segment, std::string const& name = std::string (), uint32_t number = 0)
	{
		ObjPtr s = obj (Class::TimelineMobSlot);
		s->u32 (PID::MobSlot_SlotID, id);
		if (!name.empty ()) {
			s->str (PID::MobSlot_SlotName, name);
		}
		if (number) {
			s->u32 (PID::MobSlot_PhysicalTrackNumber, number);
		}
		s->rat (PID::TimelineMobSlot_EditRate, rate);
		s->i64 (PID::TimelineMobSlot_Origin, 0);
		s->strong (PID::MobSlot_Segment, hex_name ("Segment", PID::MobSlot_Segment), std::move (segment));
		return s;
	}
	ObjPtr source_clip (int64_t length, int64_t start, MobID const& source, uint32_t slot_id, Auid const& cls = Class::SourceClip)
	{
		ObjPtr sc = sound_def (obj (cls));
		sc->i64 (PID::Component_Length, length);
		sc->i64 (PID::SourceClip_StartTime, start);
		sc->mob_id (PID::SourceReference_SourceID, source);
		sc->u32 (PID::SourceReference_SourceMobSlotID, slot_id);
		return sc;
	}
	void essence (int index, Essence const& e);
	ObjPtr clip (Item const& i);
	ObjPtr component (Item const& i);
	ObjPtr composition ();

	Composition const& _c;
	uint32_t _next_mob = 1;
	std::vector<ObjPtr> _mobs;
	std::vector<ObjPtr> _essence_data;
	// Master mob ids in the order of the composition's essences, so an item's essence number
	// indexes this directly.
	std::vector<MobID> _masters;
	// Set by clip() and read by root(), which defines the private class in the meta dictionary
	// only when a clip uses it.
	bool _private_class_used = false;
};

/* a class of the test file's own, derived from SourceClip */
const Auid private_clip_class = { 0x5a5a0001, 0x1234, 0x5678, { 0x9a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56, 0x78 } };
/* an operation that combines channels (the reader knows it by its shape) */
const Auid channel_combiner = { 0x5a5a0002, 0x1234, 0x5678, { 0x9a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56, 0x78 } };

// Adds what one essence needs: a file source mob with its descriptor, a master mob pointing at it,
// and, unless the file is external, an essence data object. The first essence takes ids 1 and 2,
// the second 3 and 4.
void
Builder::essence (int index, Essence const& e)
{
	const MobID file_id = make_mob_id (_next_mob++);
	const MobID master_id = make_mob_id (_next_mob++);
	_masters.push_back (master_id);
	const int bps = (e.bits + 7) / 8;
	// Widened before multiplying, so long files do not overflow an int.
	const uint64_t data_bytes = (uint64_t) e.frames * e.channels * bps;
	const aafRational_t rate = { (int32_t) e.rate, 1 };

	/* the descriptor */
	ObjPtr d;
	switch (e.kind) {
	case Essence::EmbeddedWave:
	case Essence::EmbeddedWaveSamples:
		d = obj (Class::WAVEDescriptor);
		{
			Bytes h = wave_header (e, data_bytes);
			// Both WAVE kinds keep the header in the descriptor. They differ in the data stream:
			// EmbeddedWave repeats the header there, EmbeddedWaveSamples stores bare samples.
			d->data (PID::WAVEDescriptor_Summary, h);
		}
		break;
	case Essence::EmbeddedAifc:
		d = obj (Class::AIFCDescriptor);
		d->data (PID::AIFCDescriptor_Summary, aifc_header (e, data_bytes));
		break;
	case Essence::EmbeddedPcm:
	case Essence::External:
		d = obj (Class::PCMDescriptor);
		d->u32 (PID::SoundDescriptor_Channels, (uint32_t) e.channels);
		d->u32 (PID::SoundDescriptor_QuantizationBits, (uint32_t) e.bits);
		if (e.state_rate) {
			d->rat (PID::SoundDescriptor_AudioSamplingRate, rate);
		}
		d->u32 (PID::PCMDescriptor_BlockAlign, (uint32_t) (e.channels * bps));
		break;
	}
	// With state_rate off, neither this rate nor the PCM descriptor's sampling rate is written.
	// The slots still carry the rate as their edit rate.
	if (e.state_rate) {
		d->rat (PID::FileDescriptor_SampleRate, rate);
	}
	d->i64 (PID::FileDescriptor_Length, e.frames);
	if (e.kind == Essence::External) {
		// A URL given in the description is used as it stands. Otherwise the path is converted,
		// and where g_filename_to_uri refuses it, as it does for a relative path, the plain path
		// is stored.
		std::string url = e.url;
		if (url.empty ()) {
			gchar* u = g_filename_to_uri (e.external_path.c_str (), nullptr, nullptr);
			url = u ? u : e.external_path;
			g_free (u);
		}
		ObjPtr loc = obj (Class::NetworkLocator);
		loc->str (PID::NetworkLocator_URLString, url);
		std::vector<ObjPtr> locs;
		locs.push_back (std::move (loc));
		d->vec (PID::EssenceDescriptor_Locator, hex_name ("Locator", PID::EssenceDescriptor_Locator), std::move (locs));
	}

	/* the file's source mob: one slot, or one per channel */
	ObjPtr file = obj (Class::SourceMob);
	file->mob_id (PID::Mob_MobID, file_id);
	file->str (PID::Mob_Name, e.name);
	std::vector<ObjPtr> file_slots;
	const int nslots = e.slot_per_channel ? e.channels : 1;
	for (int s = 1; s <= nslots; ++s) {
		// The file mob ends the chain of references: its clips get a default MobID and slot 0
		// instead of a further mob.
		file_slots.push_back (slot ((uint32_t) s, rate, source_clip (e.frames, 0, MobID (), 0)));
	}
	file->vec (PID::Mob_Slots, hex_name ("Slots", PID::Mob_Slots), std::move (file_slots));
	file->strong (PID::SourceMob_EssenceDescription, hex_name ("EssenceDescription", PID::SourceMob_EssenceDescription), std::move (d));

	/* the master mob the composition's clips refer to */
	ObjPtr master = obj (Class::MasterMob);
	master->mob_id (PID::Mob_MobID, master_id);
	master->str (PID::Mob_Name, e.name);
	std::vector<ObjPtr> master_slots;
	for (int s = 1; s <= nslots; ++s) {
		// Slot s of the master refers to slot s of the file mob, so the numbering must match on
		// both sides. With loop_back the master refers to itself, and following the references
		// never reaches the file.
		master_slots.push_back (slot ((uint32_t) s, rate, source_clip (e.frames, 0, e.loop_back ? master_id : file_id, (uint32_t) s)));
	}
	master->vec (PID::Mob_Slots, hex_name ("Slots", PID::Mob_Slots), std::move (master_slots));
	_mobs.push_back (std::move (master));
	_mobs.push_back (std::move (file));

	// An external file is reached through its locator alone, so it gets no essence data object.
	if (e.kind == Essence::External) {
		(void) index;
		return;
	}
	ObjPtr data = obj (Class::EssenceData);
	data->mob_id (PID::EssenceData_MobID, file_id);
	// The callback keeps a pointer to the essence, not a copy, and uses it when serialize() runs.
	// The kind and the byte count are copied.
	Essence const* ep = &e;
	const Essence::Kind kind = e.kind;
	data->stream (PID::EssenceData_Data, hex_name ("Data", PID::EssenceData_Data), [ep, kind, data_bytes] (GsfOutput* out) {
		if (kind == Essence::EmbeddedWave && !write_bytes (out, wave_header (*ep, data_bytes))) {
			return false;
		}
		if (kind == Essence::EmbeddedAifc && !write_bytes (out, aifc_header (*ep, data_bytes))) {
			return false;
		}
		// Only AIFC samples are big-endian. EmbeddedPcm and EmbeddedWaveSamples pass both header
		// tests and store samples alone.
		return write_samples (out, *ep, kind == Essence::EmbeddedAifc);
	});
	_essence_data.push_back (std::move (data));
}

// Builds a clip from the inside out: source clips, a combiner when there is not exactly one
// essence, then a gain effect, then a selector when muted. Each layer repeats the item's length,
// so wrapping never shifts what follows on the track.
ObjPtr
Builder::clip (Item const& i)
{
	const Auid cls = i.private_class ? private_clip_class : Class::SourceClip;
	_private_class_used = _private_class_used || i.private_class;
	auto one = [&] (size_t k) {
		const int e = i.essences[k];
		// The k-th essence uses the k-th channel number as its slot; essences beyond the end of
		// that list use slot 1.
		const uint32_t slot_id = k < i.channels.size () ? (uint32_t) i.channels[k] : 1;
		ObjPtr sc = source_clip (i.length, i.start, _masters[(size_t) e], slot_id, cls);
		if (i.own_fade_in) {
			sc->i64 (PID::SourceClip_FadeInLength, i.own_fade_in);
			// The stored width of the fade type comes from the composition, so the same
			// enumeration can be written in one byte or in four, sizes the reader must treat
			// alike.
			sc->sized (PID::SourceClip_FadeInType, (uint64_t) i.own_fade_type, _c.enum_bytes);
		}
		if (i.own_fade_out) {
			sc->i64 (PID::SourceClip_FadeOutLength, i.own_fade_out);
			sc->sized (PID::SourceClip_FadeOutType, (uint64_t) i.own_fade_type, _c.enum_bytes);
		}
		return sc;
	};
	ObjPtr c;
	if (i.essences.size () == 1) {
		c = one (0);
	} else {
		c = sound_def (obj (Class::OperationGroup));
		c->i64 (PID::Component_Length, i.length);
		c->weak (PID::OperationGroup_Operation, channel_combiner);
		std::vector<ObjPtr> inputs;
		for (size_t k = 0; k < i.essences.size (); ++k) {
			inputs.push_back (one (k));
		}
		c->vec (PID::OperationGroup_InputSegments, hex_name ("InputSegments", PID::OperationGroup_InputSegments), std::move (inputs));
	}
	// The clip built so far becomes the gain's single input. A constant and a list of points may
	// both be present, and each then adds its own amplitude parameter.
	if (i.gain.constant || !i.gain.points.empty ()) {
		ObjPtr g = sound_def (obj (Class::OperationGroup));
		g->i64 (PID::Component_Length, i.length);
		g->weak (PID::OperationGroup_Operation, i.essences.size () == 2 ? OperationDef::StereoAudioGain : OperationDef::MonoAudioGain);
		std::vector<ObjPtr> inputs;
		inputs.push_back (std::move (c));
		g->vec (PID::OperationGroup_InputSegments, hex_name ("InputSegments", PID::OperationGroup_InputSegments), std::move (inputs));
		std::vector<ObjPtr> params;
		if (i.gain.constant) {
			ObjPtr p = obj (Class::ConstantValue);
			p->auid (PID::Parameter_Definition, ParameterDef::Amplitude);
			p->data (PID::ConstantValue_Value, indirect_rational (i.gain.value));
			params.push_back (std::move (p));
		}
		if (!i.gain.points.empty ()) {
			ObjPtr p = obj (Class::VaryingValue);
			p->auid (PID::Parameter_Definition, ParameterDef::Amplitude);
			p->weak (PID::VaryingValue_Interpolation, InterpolationDef::Linear);
			std::vector<ObjPtr> points;
			for (auto const& pt : i.gain.points) {
				ObjPtr cp = obj (Class::ControlPoint);
				cp->rat (PID::ControlPoint_Time, pt.first);
				cp->data (PID::ControlPoint_Value, indirect_rational (pt.second));
				points.push_back (std::move (cp));
			}
			p->vec (PID::VaryingValue_PointList, hex_name ("PointList", PID::VaryingValue_PointList), std::move (points));
			params.push_back (std::move (p));
		}
		g->vec (PID::OperationGroup_Parameters, hex_name ("Parameters", PID::OperationGroup_Parameters), std::move (params));
		c = std::move (g);
	}
	// Muting selects a filler of the same length and moves the real clip to the alternates, so it
	// stays in the file but is not the selected segment.
	if (i.muted) {
		ObjPtr s = sound_def (obj (Class::Selector));
		s->i64 (PID::Component_Length, i.length);
		ObjPtr filler = sound_def (obj (Class::Filler));
		filler->i64 (PID::Component_Length, i.length);
		s->strong (PID::Selector_Selected, hex_name ("Selected", PID::Selector_Selected), std::move (filler));
		std::vector<ObjPtr> alts;
		alts.push_back (std::move (c));
		s->vec (PID::Selector_Alternates, hex_name ("Alternates", PID::Selector_Alternates), std::move (alts));
		c = std::move (s);
	}
	return c;
}

ObjPtr
Builder::component (Item const& i)
{
	if (i.kind == Item::Clip) {
		return clip (i);
	}
	if (i.kind == Item::Filler) {
		ObjPtr f = sound_def (obj (Class::Filler));
		f->i64 (PID::Component_Length, i.length);
		return f;
	}
	// Whatever is neither a clip nor a filler is written as a transition: a dissolve whose level
	// parameter is described by two control points.
	ObjPtr t = sound_def (obj (Class::Transition));
	t->i64 (PID::Component_Length, i.length);
	t->i64 (PID::Transition_CutPoint, 0);
	ObjPtr g = sound_def (obj (Class::OperationGroup));
	g->i64 (PID::Component_Length, i.length);
	g->weak (PID::OperationGroup_Operation, OperationDef::MonoAudioDissolve);
	ObjPtr level = obj (Class::VaryingValue);
	level->auid (PID::Parameter_Definition, ParameterDef::Level);
	level->weak (PID::VaryingValue_Interpolation, i.interpolation);
	std::vector<ObjPtr> points;
	for (int k = 0; k < 2; ++k) {
		ObjPtr cp = obj (Class::ControlPoint);
		// The points are (0, 0) and (1, 1), so the level goes from none to full across the
		// transition, along the curve the item's interpolation names.
		cp->rat (PID::ControlPoint_Time, { k, 1 });
		cp->data (PID::ControlPoint_Value, indirect_rational ({ k, 1 }));
		points.push_back (std::move (cp));
	}
	level->vec (PID::VaryingValue_PointList, hex_name ("PointList", PID::VaryingValue_PointList), std::move (points));
	std::vector<ObjPtr> params;
	params.push_back (std::move (level));
	g->vec (PID::OperationGroup_Parameters, hex_name ("Parameters", PID::OperationGroup_Parameters), std::move (params));
	t->strong (PID::Transition_OperationGroup, hex_name ("OperationGroup", PID::Transition_OperationGroup), std::move (g));
	return t;
}

// Builds the composition mob with its slots numbered from 1 without gaps: the timecode if there is
// one, then the tracks, then one slot for all markers.
ObjPtr
Builder::composition ()
{
	ObjPtr comp = obj (Class::CompositionMob);
	comp->mob_id (PID::Mob_MobID, make_mob_id (_next_mob++));
	comp->str (PID::Mob_Name, _c.name);
	if (_c.top_level_usage) {
		comp->auid (PID::Mob_UsageCode, UsageCode::TopLevel);
	}
	std::vector<ObjPtr> slots;
	uint32_t slot_id = 1;
	if (_c.has_timecode) {
		Timecode const& tc = _c.timecode;
		ObjPtr t = obj (Class::Timecode);
		t->weak (PID::Component_DataDefinition, DataDef::Timecode);
		t->i64 (PID::Component_Length, tc.length);
		t->sized (PID::Timecode_Start, (uint64_t) tc.start, tc.start_bytes);
		// A nonzero fps_stored replaces the real rate in the file, which lets the stored number
		// differ from tc.fps.
		t->sized (PID::Timecode_FPS, tc.fps_stored ? tc.fps_stored : tc.fps, tc.fps_bytes);
		t->sized (PID::Timecode_Drop, tc.drop ? 1 : 0, tc.drop_bytes);
		slots.push_back (slot (slot_id++, tc.rate, std::move (t), "TC1"));
	}
	for (Track const& tr : _c.tracks) {
		ObjPtr seq = sound_def (obj (Class::Sequence));
		int64_t length = 0;
		std::vector<ObjPtr> parts;
		for (Item const& i : tr.items) {
			// A transition overlaps its neighbours, so it shortens the sequence: clips of 100 and
			// 100 with a transition of 20 between them give 100 - 20 + 100 = 180.
			length += i.kind == Item::Transition ? -i.length : i.length;
			parts.push_back (component (i));
		}
		seq->i64 (PID::Component_Length, length);
		seq->vec (PID::Sequence_Components, hex_name ("Components", PID::Sequence_Components), std::move (parts));
		slots.push_back (slot (slot_id++, tr.rate, std::move (seq), tr.name, tr.number));
	}
	if (!_c.markers.empty ()) {
		ObjPtr seq = obj (Class::Sequence);
		seq->weak (PID::Component_DataDefinition, DataDef::DescriptiveMetadata);
		std::vector<ObjPtr> parts;
		for (Marker const& m : _c.markers) {
			ObjPtr e = obj (Class::DescriptiveMarker);
			e->weak (PID::Component_DataDefinition, DataDef::DescriptiveMetadata);
			e->i64 (PID::Event_Position, m.position);
			// A marker of length 0 has no length property at all, so it reads as absent and not as
			// zero.
			if (m.length) {
				e->i64 (PID::Component_Length, m.length);
			}
			e->str (PID::Event_Comment, m.name);
			parts.push_back (std::move (e));
		}
		seq->vec (PID::Sequence_Components, hex_name ("Components", PID::Sequence_Components), std::move (parts));
		// Built by hand because slot() makes timeline slots with an origin. The first marker's
		// rate serves for the whole slot, so the positions of all markers have to be counted in
		// it.
		ObjPtr s = obj (Class::EventMobSlot);
		s->u32 (PID::MobSlot_SlotID, slot_id++);
		s->rat (PID::EventMobSlot_EditRate, _c.markers.front ().rate);
		s->strong (PID::MobSlot_Segment, hex_name ("Segment", PID::MobSlot_Segment), std::move (seq));
		slots.push_back (std::move (s));
	}
	comp->vec (PID::Mob_Slots, hex_name ("Slots", PID::Mob_Slots), std::move (slots));
	return comp;
}

// Assembles the tree in a required order: essences first, because clips look up _masters, then the
// composition, because building its clips decides whether the private class must be defined.
ObjPtr
Builder::root ()
{
	for (size_t i = 0; i < _c.essences.size (); ++i) {
		essence ((int) i, _c.essences[i]);
	}
	ObjPtr comp = composition ();
	std::vector<ObjPtr> mobs;
	mobs.push_back (std::move (comp));
	for (auto& m : _mobs) {
		mobs.push_back (std::move (m));
	}

	ObjPtr content = obj (Class::ContentStorage);
	// Mobs are keyed by their 32-byte id, which serialize() copies from each mob's own property.
	// The composition comes first in the set, followed by a master and a file mob for each
	// essence.
	content->set (PID::ContentStorage_Mobs, hex_name ("Mobs", PID::ContentStorage_Mobs), std::move (mobs), PID::Mob_MobID, 32);
	content->set (PID::ContentStorage_EssenceData, hex_name ("EssenceData", PID::ContentStorage_EssenceData), std::move (_essence_data),
	              PID::EssenceData_MobID, 32);

	ObjPtr header = obj (Class::Header);
	header->u16 (PID::Header_ByteOrder, 0x4949);
	header->data (PID::Header_Version, Bytes { 1, 1 });
	header->strong (PID::Header_Content, hex_name ("Content", PID::Header_Content), std::move (content));
	header->strong (PID::Header_Dictionary, hex_name ("Dictionary", PID::Header_Dictionary), obj (Class::Dictionary));

	/* the meta dictionary names the file's own classes */
	const Auid meta_dictionary = { 0x0d010101, 0x0225, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01 } };
	const Auid class_definition = { 0x0d010101, 0x0201, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01 } };
	ObjPtr meta = obj (meta_dictionary);
	if (_private_class_used) {
		ObjPtr def = obj (class_definition);
		def->auid (PID::MetaDefinition_Identification, private_clip_class);
		def->str (PID::MetaDefinition_Name, "PrivateSourceClip");
		{
			// Spelled out instead of calling weak(), because a class is identified by
			// MetaDefinition_Identification, not by the definition object pid that weak() writes.
			Prop p;
			p.pid = PID::ClassDefinition_ParentClass;
			p.form = SF::WeakObjectReference;
			put16 (p.data, 0);
			put16 (p.data, PID::MetaDefinition_Identification);
			p.data.push_back (16);
			Bytes k = auid_bytes (Class::SourceClip);
			p.data.insert (p.data.end (), k.begin (), k.end ());
			def->props.push_back (std::move (p));
		}
		std::vector<ObjPtr> defs;
		defs.push_back (std::move (def));
		meta->set (PID::MetaDictionary_ClassDefinitions, "ClassDefinitions-3", std::move (defs), PID::MetaDefinition_Identification, 16);
	}

	// The root storage carries the file signature as its class id and holds the two top objects,
	// meta dictionary and header.
	ObjPtr root = obj (FileSignature_SSBinary);
	root->strong (PID::Root_MetaDictionary, "MetaDictionary-1", std::move (meta));
	root->strong (PID::Root_Header, "Header-2", std::move (header));
	return root;
}

} // namespace

// Writes the composition to path and returns whether that worked, with the reason in error when
// one is given. After a failure in serialize() the partial file stays on disk.
bool
AAFTest::write_aaf (Composition const& c, std::string const& path, std::string* error)
{
	static bool ready = false;
	if (!ready) {
		gsf_init ();
		ready = true;
	}
	std::string why;
	Builder b (c);
	ObjPtr root = b.root ();
	GError* err = nullptr;
	GsfOutput* sink = gsf_output_stdio_new (path.c_str (), &err);
	if (!sink) {
		if (error) {
			*error = err ? err->message : "cannot create the file";
		}
		if (err) {
			g_error_free (err);
		}
		return false;
	}
	// A sector size of 4096 is passed on with 64-byte small sectors; any other value gets the
	// library's default layout.
	GsfOutfile* out = c.sector_size == 4096 ? gsf_outfile_msole_new_full (sink, 4096, 64) : gsf_outfile_msole_new (sink);
	const bool ok = serialize (*root, out, why);
	// Closing completes the compound file, so it has to come before the references are dropped and
	// before the padding below reopens the file.
	gsf_output_close (GSF_OUTPUT (out));
	g_object_unref (out);
	g_object_unref (sink);
	if (ok && c.sector_size == 4096) {
		/* the compound-file writer leaves a 4 KiB file's last sector short */
		std::fstream f (path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
		const std::streamoff size = f.tellp ();
		// Opened at the end, the stream's position is the file size. A size of 10000 leaves 1808
		// over, so 2288 zeros bring it to 12288; the outer modulo turns a full 4096 into 0 when
		// nothing is needed.
		const std::streamoff pad = (4096 - size % 4096) % 4096;
		f << std::string ((size_t) pad, '\0');
	}
	if (!ok && error) {
		*error = why;
	}
	return ok;
}

bool
AAFTest::write_wave (std::string const& path, int channels, int bits, uint32_t rate, int64_t frames, std::function<int32_t (int64_t, int)> const& sample)
{
	// Sets just the fields that wave_header() and sample_bytes() use, so this file gets the same
	// bytes as a wave embedded in an AAF.
	Essence e;
	e.channels = channels;
	e.bits = bits;
	e.rate = rate;
	e.frames = frames;
	e.sample = sample;
	const int bps = (bits + 7) / 8;
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	Bytes h = wave_header (e, (uint64_t) frames * channels * bps);
	out.write ((char const*) h.data (), (std::streamsize) h.size ());
	for (int64_t f = 0; f < frames; f += 16384) {
		Bytes b = sample_bytes (e, f, std::min (frames, f + 16384), false);
		out.write ((char const*) b.data (), (std::streamsize) b.size ());
	}
	// A failed open or write leaves the stream in a failed state, so one test at the end covers
	// the steps before it.
	return (bool) out;
}

// Returns a generator that depends on nothing but seed, frame and channel. A test can call it
// again with the same arguments to compute the samples it expects to read back.
std::function<int32_t (int64_t, int)>
AAFTest::test_signal (int bits, unsigned seed)
{
	// The largest positive sample: 32767 for 16 bits. The two sines and the noise add up to at
	// most 0.4 + 0.2 + 0.01 = 0.61 of it, so the signal never clips.
	const double full = std::ldexp (1.0, bits - 1) - 1;
	return [full, seed] (int64_t f, int c) {
		const double t = (double) f;
		const double s = 0.4 * std::sin (t * (0.01 + 0.003 * seed + 0.001 * c)) + 0.2 * std::sin (t * 0.123 * (c + 1));
		/* a little deterministic noise */
		const uint32_t n = (uint32_t) (f * 2654435761u + (uint32_t) (seed * 40503u) + (uint32_t) c * 977u);
		// Takes the 16 bits above the lowest 8, scales them to 0..1 and centres them, which gives
		// noise between -0.01 and 0.01.
		const double noise = ((double) (n >> 8 & 0xffff) / 65535.0 - 0.5) * 0.02;
		return (int32_t) std::lrint ((s + noise) * full);
	};
}
