/* Damaged AAF files: cut short, with sector chains that loop, lengths and
 * counts far beyond the file, source references that loop, directory trees
 * deeper than any stack, and thousands of random mutations (the loaders'
 * damage table, tests/mutator.h). Each is refused with a message or read;
 * none crashes, hangs or writes outside the folder it is given. */

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "aaf/aaf_ids.h"
#include "aaf/aaf_iface.h"

#include "aaf_writer.h"
#include "mutator.h"

using namespace AAF;
using namespace AAFTest;

namespace {

std::string
read_all (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

void
write_all (std::string const& path, std::string const& bytes)
{
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	out << bytes;
}

uint32_t
le32 (std::string const& b, size_t at)
{
	return (uint32_t) (uint8_t) b[at] | ((uint32_t) (uint8_t) b[at + 1] << 8) | ((uint32_t) (uint8_t) b[at + 2] << 16) |
	       ((uint32_t) (uint8_t) b[at + 3] << 24);
}

void
set32 (std::string& b, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i) {
		b[at + i] = (char) (v >> (8 * i));
	}
}

/* The layout of a version 3 compound file (512-byte sectors, the FAT named
 * in the header), enough to aim damage at its chains. */
struct Layout {
	struct Entry {
		std::string name;
		int type;
		uint32_t start;
		uint32_t size;
		size_t offset; /* of the entry in the file */
	};

	explicit Layout (std::string const& b) : bytes (b)
	{
		const uint32_t nfat = le32 (b, 0x2c);
		for (uint32_t i = 0; i < nfat && i < 109; ++i) {
			fat_sectors.push_back (le32 (b, 0x4c + 4 * i));
		}
		for (uint32_t s = le32 (b, 0x30); s < 0xfffffffa && dir_sectors.size () < 100000; s = fat (s)) {
			dir_sectors.push_back (s);
		}
		for (uint32_t s : dir_sectors) {
			for (size_t k = 0; k < 4; ++k) {
				const size_t at = offset (s) + 128 * k;
				Entry e;
				const size_t len = (uint8_t) b[at + 0x40];
				for (size_t c = 0; c + 2 < len; c += 2) {
					e.name += b[at + c];
				}
				e.type = (uint8_t) b[at + 0x42];
				e.start = le32 (b, at + 0x74);
				e.size = le32 (b, at + 0x78);
				e.offset = at;
				entries.push_back (e);
			}
		}
	}

	static size_t offset (uint32_t sector) { return (size_t) (sector + 1) * 512; }
	size_t fat_offset (uint32_t sector) const { return offset (fat_sectors.at (sector / 128)) + 4 * (sector % 128); }
	uint32_t fat (uint32_t sector) const { return le32 (bytes, fat_offset (sector)); }

	/* the first stream held in sectors of its own (not the mini stream) */
	Entry const* big_stream () const
	{
		for (auto const& e : entries) {
			if (e.type == 2 && e.size >= 4096) {
				return &e;
			}
		}
		return nullptr;
	}

	std::string const& bytes;
	std::vector<uint32_t> fat_sectors;
	std::vector<uint32_t> dir_sectors;
	std::vector<Entry> entries;
};

struct Log {
	std::vector<std::string> errors;
};

void
collect (aafLog* log, void*, int, int type, const char*, const char*, int, const char* msg, void* user)
{
	if (type == VERB_ERROR) {
		static_cast<Log*> (user)->errors.push_back (msg);
	}
	log->_msg_pos = 0;
}

size_t
count_files (std::string const& dir)
{
	size_t n = 0;
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return 0;
	}
	while (struct dirent* e = readdir (d)) {
		n += e->d_name[0] != '.';
	}
	closedir (d);
	return n;
}

class DamageTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/aaf-damage-XXXXXX";
		ASSERT_TRUE (mkdtemp (tmpl));
		dir = tmpl;
		cache = dir + "/cache";
		ASSERT_EQ (mkdir (cache.c_str (), 0700), 0);
		path = dir + "/d.aaf";
	}
	void TearDown () override
	{
		if (system (("rm -rf '" + dir + "'").c_str ()) != 0) {
			ADD_FAILURE () << "cannot remove " << dir;
		}
	}

	/* a small composition of everything, its essence short so that the
	 * structure is most of the file */
	std::string good (int frames = 200, bool loop = false)
	{
		Composition c;
		c.has_timecode = true;
		c.timecode = { 90000, 25, false, { 25, 1 }, 100 };
		for (int i = 0; i < 3; ++i) {
			Essence e;
			e.kind = i == 2 ? Essence::EmbeddedAifc : Essence::EmbeddedWave;
			e.name = "take " + std::to_string (i);
			e.frames = frames;
			e.channels = i == 1 ? 2 : 1;
			e.sample = test_signal (24, (unsigned) i);
			e.loop_back = loop && i == 1;
			c.essences.push_back (e);
		}
		Item g = Item::clip (0, frames / 2, 10);
		g.gain.constant = true;
		g.gain.value = { 1, 2 };
		g.gain.points = { { { 0, 1 }, { 1, 1 } }, { { 1, 1 }, { 1, 2 } } };
		Item m = Item::clip (2, frames / 2);
		m.muted = true;
		Track a;
		a.name = "A";
		a.number = 1;
		a.items = { Item::filler (100), Item::transition (20, AAF::InterpolationDef::Linear), g, Item::transition (30, AAF::InterpolationDef::Power), Item::clip (1, frames / 2), m };
		Track b;
		b.name = "B";
		b.items = { Item::clip (2, frames) };
		c.tracks = { a, b };
		c.markers = { { 10, 0, "m", { 48000, 1 } }, { 20, 30, "r", { 48000, 1 } } };
		std::string error;
		EXPECT_TRUE (write_aaf (c, path, &error)) << error;
		return read_all (path);
	}

	/* loads `bytes`; 0 or 1, and with 1 a message; with 0 every clip is
	 * walked and every embedded file extracted (0, or -1 with a message and
	 * no file left) */
	int try_load (std::string const& bytes, std::string* why = nullptr)
	{
		write_all (path, bytes);
		Log log;
		AAF_Iface* aafi = aafi_alloc (nullptr);
		aafi_set_debug (aafi, VERB_ERROR, 0, nullptr, collect, &log);
		const int r = aafi_load_file (aafi, path.c_str ());
		if (r != 0) {
			EXPECT_FALSE (log.errors.empty ()) << "refused without a word";
			if (why && !log.errors.empty ()) {
				*why = log.errors.front ();
			}
			aafi_release (&aafi);
			return r;
		}
		aafiAudioTrack* t;
		AAFI_foreachAudioTrack (aafi, t)
		{
			aafiTimelineItem* i;
			AAFI_foreachTrackItem (t, i)
			{
				if (aafiAudioClip* c = aafi_timelineItemToAudioClip (i)) {
					EXPECT_EQ (c->track, t);
					aafi_getFadeIn (c);
					aafi_getFadeOut (c);
					aafi_timelineItemToCrossFade (i->prev);
					aafiAudioEssencePointer* p;
					AAFI_foreachClipEssencePointer (c, p) { EXPECT_TRUE (!p->essenceFile || !p->essenceFile->unique_name.empty ()); }
				}
			}
		}
		aafiAudioEssenceFile* f;
		AAFI_foreachAudioEssenceFile (aafi, f)
		{
			if (!f->is_embedded) {
				continue;
			}
			const size_t before = count_files (cache);
			const size_t errors = log.errors.size ();
			if (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), 0, 0, nullptr, nullptr) == 0) {
				EXPECT_EQ (count_files (cache), before + 1);
			} else {
				EXPECT_GT (log.errors.size (), errors);
				EXPECT_EQ (count_files (cache), before);
			}
		}
		aafi_release (&aafi);
		return r;
	}

	std::string dir;
	std::string cache;
	std::string path;
};

} // namespace

TEST_F (DamageTest, TheUndamagedFileReads)
{
	EXPECT_EQ (try_load (good ()), 0);
	EXPECT_EQ (count_files (cache), 3u);
}

TEST_F (DamageTest, FilesCutShortAreRefused)
{
	const std::string g = good ();
	for (size_t cut : { (size_t) 0, (size_t) 7, (size_t) 511, (size_t) 512, (size_t) 1500, g.size () / 4, g.size () / 2, g.size () - 600,
	                    g.size () - 1 }) {
		SCOPED_TRACE (cut);
		EXPECT_EQ (try_load (g.substr (0, cut)), 1);
	}
}

TEST_F (DamageTest, SectorChainsThatLoopAreRefused)
{
	const std::string g = good (20000);
	Layout l (g);
	Layout::Entry const* big = l.big_stream ();
	ASSERT_TRUE (big);
	struct {
		const char* what;
		size_t at;
		uint32_t value;
	} table[] = {
		{ "a stream's chain back to its start", l.fat_offset (big->start + 3), big->start },
		{ "a stream's chain into itself", l.fat_offset (big->start), big->start },
		{ "the directory's chain back to its start", l.fat_offset (l.dir_sectors.back ()), l.dir_sectors.front () },
		{ "an allocation-table sector named twice", 0x4c + 4, l.fat_sectors.front () },
		{ "a stream into the directory", l.fat_offset (big->start + 1), l.dir_sectors.front () },
	};
	for (auto const& t : table) {
		SCOPED_TRACE (t.what);
		std::string b = g;
		if (t.at == 0x4c + 4 && l.fat_sectors.size () < 2) {
			set32 (b, 0x2c, 2);
		}
		set32 (b, t.at, t.value);
		std::string why;
		EXPECT_EQ (try_load (b, &why), 1);
		EXPECT_FALSE (why.empty ());
	}
}

TEST_F (DamageTest, LengthsAndCountsBeyondTheFileAreRefused)
{
	const std::string g = good (20000);
	Layout l (g);
	Layout::Entry const* big = l.big_stream ();
	ASSERT_TRUE (big);
	std::vector<std::pair<const char*, std::string>> table;
	{
		std::string b = g;
		set32 (b, big->offset + 0x78, 0xfffffff0);
		table.push_back ({ "a stream of 4 GiB", b });
	}
	{
		std::string b = g;
		set32 (b, 0x2c, 0x7fffffff);
		table.push_back ({ "two billion allocation-table sectors", b });
	}
	{
		std::string b = g;
		set32 (b, big->offset + 0x74, 0x00fffff0);
		table.push_back ({ "a stream that starts past the end", b });
	}
	{
		/* the header object's reference to its content, its value made 65520 bytes long */
		std::string b = g;
		const std::string entry ("\x03\x3b\x22\x00\x1a\x00", 6);
		const size_t at = b.find (entry);
		ASSERT_NE (at, std::string::npos);
		b[at + 4] = (char) 0xf0;
		b[at + 5] = (char) 0xff;
		table.push_back ({ "a property longer than its table", b });
	}
	{
		/* the index of the mobs: two billion of them */
		std::string b = g;
		const std::string tail ("\xff\xff\xff\xff\x01\x44\x20", 7);
		const size_t at = b.find (tail);
		ASSERT_NE (at, std::string::npos);
		set32 (b, at - 8, 0x7fffffff);
		table.push_back ({ "an index of two billion objects", b });
	}
	{
		std::string b = g;
		/* a directory entry naming a child far past the directory */
		for (auto const& e : l.entries) {
			if (e.name == "Header-2") {
				set32 (b, e.offset + 0x4c, 0x0fffffff);
			}
		}
		table.push_back ({ "a directory entry past the directory", b });
	}
	for (auto const& t : table) {
		SCOPED_TRACE (t.first);
		std::string why;
		EXPECT_EQ (try_load (t.second, &why), 1);
		EXPECT_FALSE (why.empty ());
	}
}

TEST_F (DamageTest, SourceReferencesThatLoopAreRefused)
{
	std::string why;
	EXPECT_EQ (try_load (good (200, true), &why), 1);
	EXPECT_NE (why.find ("loop"), std::string::npos) << why;
}

/* A compound file whose directory is `levels` storages deep, each level a
 * line of `per_level` entries linked one to the next as right siblings, the
 * last a storage holding the next level: a tree as deep as all its entries. */
std::string
deep_directory (uint32_t levels, uint32_t per_level)
{
	auto entry = [] (std::string const& name, int type, uint32_t left, uint32_t right, uint32_t child) {
		std::string e (128, '\0');
		for (size_t i = 0; i < name.size (); ++i) {
			e[2 * i] = name[i];
		}
		e[0x40] = (char) (2 * name.size () + 2);
		e[0x42] = (char) type;
		e[0x43] = 1;
		set32 (e, 0x44, left);
		set32 (e, 0x48, right);
		set32 (e, 0x4c, child);
		set32 (e, 0x74, 0xfffffffe);
		return e;
	};
	const uint32_t none = 0xffffffff;
	std::string dir = entry ("Root Entry", 5, none, none, levels && per_level ? 1 : none);
	uint32_t index = 1;
	for (uint32_t l = 0; l < levels; ++l) {
		for (uint32_t i = 0; i < per_level; ++i, ++index) {
			const bool last = i + 1 == per_level;
			const bool deeper = last && l + 1 < levels;
			dir += entry ("e" + std::to_string (i), deeper ? 1 : 2, none, last ? none : index + 1, deeper ? index + 1 : none);
		}
	}
	dir.resize ((dir.size () + 511) / 512 * 512, '\0');
	const uint32_t ndir = (uint32_t) (dir.size () / 512);
	uint32_t nfat = 1;
	auto difat_sectors = [] (uint32_t nfat) { return nfat > 109 ? (nfat - 109 + 126) / 127 : 0; };
	while (ndir + nfat + difat_sectors (nfat) > nfat * 128) {
		++nfat;
	}
	std::string fat;
	for (uint32_t i = 0; i < ndir; ++i) {
		std::string v (4, '\0');
		set32 (v, 0, i + 1 < ndir ? i + 1 : 0xfffffffe);
		fat += v;
	}
	for (uint32_t i = 0; i < nfat; ++i) {
		fat += std::string ("\xfd\xff\xff\xff", 4);
	}
	fat.resize (nfat * 512, '\xff');
	std::string h (512, '\0');
	memcpy (&h[0], "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
	h[0x18] = 0x3e;
	h[0x1a] = 3;
	h[0x1c] = (char) 0xfe;
	h[0x1d] = (char) 0xff;
	h[0x1e] = 9;
	h[0x20] = 6;
	set32 (h, 0x2c, nfat);
	set32 (h, 0x30, 0);
	set32 (h, 0x38, 4096);
	set32 (h, 0x3c, 0xfffffffe);
	set32 (h, 0x44, 0xfffffffe);
	std::string difat;
	/* the FAT sectors follow the directory; more than the header holds go in DIFAT sectors */
	std::vector<uint32_t> fs;
	for (uint32_t i = 0; i < nfat; ++i) {
		fs.push_back (ndir + i);
	}
	for (uint32_t i = 0; i < 109; ++i) {
		set32 (h, 0x4c + 4 * i, i < nfat ? fs[i] : 0xffffffff);
	}
	if (nfat > 109) {
		/* the DIFAT sectors come last; each holds 127 ids and the next sector */
		const uint32_t first_difat = ndir + nfat;
		uint32_t left = nfat - 109;
		uint32_t k = 109;
		uint32_t count = 0;
		while (left > 0) {
			std::string s (512, '\xff');
			const uint32_t take = std::min<uint32_t> (left, 127);
			for (uint32_t j = 0; j < take; ++j) {
				set32 (s, 4 * j, fs[k++]);
			}
			left -= take;
			set32 (s, 508, left ? first_difat + count + 1 : 0xfffffffe);
			difat += s;
			++count;
		}
		set32 (h, 0x44, first_difat);
		set32 (h, 0x48, count);
		/* (the DIFAT sectors' own FAT entries say what they are) */
		for (uint32_t j = 0; j < count; ++j) {
			set32 (fat, 4 * (first_difat + j), 0xfffffffc);
		}
	}
	return h + dir + fat + difat;
}

TEST_F (DamageTest, DirectoriesTooDeepOrTooWideAreReadOrRefusedWithoutACrashOrAWait)
{
	/* 48,000 entries in a line: deep enough to end a reader walking it on an
	 * ordinary stack; it is checked, read, and then it is no AAF file */
	std::string why;
	EXPECT_EQ (try_load (deep_directory (12, 4000), &why), 1);
	EXPECT_NE (why.find ("another kind"), std::string::npos) << why;
	/* 60,000 entries in one storage: the reader would sort them for half a minute */
	why.clear ();
	EXPECT_EQ (try_load (deep_directory (1, 60000), &why), 1);
	EXPECT_NE (why.find ("would take minutes"), std::string::npos) << why;
	/* storages nested deeper than any composition needs are refused before reading */
	why.clear ();
	EXPECT_EQ (try_load (deep_directory (300, 1), &why), 1);
	EXPECT_NE (why.find ("nested too deeply"), std::string::npos) << why;
}

TEST_F (DamageTest, ThousandsOfMutationsAreReadOrRefusedNeverCrash)
{
	const std::string g = good ();
	int loaded = 0, refused = 0;
	for (uint32_t seed = 1; seed <= 3000; ++seed) {
		SCOPED_TRACE (testing::Message () << "seed " << seed);
		VelmorTest::Mutator m (seed);
		const int r = try_load (m.bytes (g, 1 + (int) (seed % 6)));
		(r == 0 ? loaded : refused) += 1;
		if (::testing::Test::HasFatalFailure ()) {
			return;
		}
	}
	/* the mutations reach both ways out */
	EXPECT_GT (loaded, 0);
	EXPECT_GT (refused, 0);
}
