/* Embedded audio extracted into a folder: every layout an AAF file keeps it
 * in comes out as a WAVE file with the very samples written, under a legal
 * name inside the folder, never over a file that is there; what cannot be
 * extracted leaves no file. */

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "aaf/aaf_iface.h"

#include "aaf_writer.h"

using namespace AAF;
using namespace AAFTest;

namespace {

// Collects the text of error messages in the vector that `user` points to and drops the other
// levels. The log's write position goes back to 0 after each message, whatever its level.
void
quiet (aafLog* log, void*, int, int type, const char*, const char*, int, const char* msg, void* user)
{
	if (type == VERB_ERROR) {
		static_cast<std::vector<std::string>*> (user)->push_back (msg);
	}
	log->_msg_pos = 0;
}

// Names that begin with a dot are left out, which drops `.` and `..` too. A folder that cannot be
// opened gives an empty set, just as an empty folder does.
std::set<std::string>
files_in (std::string const& dir)
{
	std::set<std::string> out;
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return out;
	}
	while (struct dirent* e = readdir (d)) {
		if (e->d_name[0] != '.') {
			out.insert (e->d_name);
		}
	}
	closedir (d);
	return out;
}

// Gives each test its own temporary folder with an empty `cache` inside to extract to. A test
// calls load () once, then works on `aafi` and on what files () returns; `errors` gathers what the
// library logs as errors.
class EssenceTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp () writes the name it picks into this buffer, so it has to be a writable array.
		char tmpl[] = "/tmp/aaf-essence-XXXXXX";
		ASSERT_TRUE (mkdtemp (tmpl));
		dir = tmpl;
		cache = dir + "/cache";
		ASSERT_EQ (mkdir (cache.c_str (), 0700), 0);
	}
	void TearDown () override
	{
		if (aafi) {
			aafi_release (&aafi);
		}
		if (system (("rm -rf '" + dir + "'").c_str ()) != 0) {
			ADD_FAILURE () << "cannot remove " << dir;
		}
	}

	/* a file of one track with a clip of each essence; loaded */
	void load (std::vector<Essence> const& essences)
	{
		Composition c;
		c.essences = essences;
		Track t;
		t.name = "E";
		for (size_t i = 0; i < essences.size (); ++i) {
			// Clip i refers to essence i at its full length; the tests count on files () returning
			// them in this order.
			t.items.push_back (Item::clip ((int) i, essences[i].frames));
		}
		c.tracks.push_back (t);
		path = dir + "/e.aaf";
		std::string error;
		ASSERT_TRUE (write_aaf (c, path, &error)) << error;
		aafi = aafi_alloc (nullptr);
		aafi_set_debug (aafi, VERB_ERROR, 0, nullptr, quiet, &errors);
		ASSERT_EQ (aafi_load_file (aafi, path.c_str ()), 0);
	}

	std::vector<aafiAudioEssenceFile*> files ()
	{
		std::vector<aafiAudioEssenceFile*> out;
		aafiAudioEssenceFile* f;
		AAFI_foreachAudioEssenceFile (aafi, f) { out.push_back (f); }
		return out;
	}

	/* the WAVE file holds frames [from, from + n) of the essence, sample for sample */
	static void expect_samples (std::string const& wav, Essence const& e, int64_t from, int64_t n)
	{
		SF_INFO info = {};
		SNDFILE* sf = sf_open (wav.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << wav << ": " << sf_strerror (nullptr);
		EXPECT_EQ (info.channels, e.channels);
		EXPECT_EQ ((uint32_t) info.samplerate, e.rate);
		EXPECT_EQ (info.frames, n);
		std::vector<int> got ((size_t) (n * e.channels));
		EXPECT_EQ (sf_readf_int (sf, got.data (), n), n);
		sf_close (sf);
		// sf_readf_int () scales samples of any width to the full 32 bits, so the written value is
		// moved up by the bits it lacks: a 16-bit 3 is read as 3 << 16 = 196608. Shifting the
		// unsigned value keeps this defined for negative samples.
		const int shift = 32 - e.bits;
		for (int64_t f = 0; f < n; ++f) {
			for (int c = 0; c < e.channels; ++c) {
				const int32_t want = (int32_t) ((uint32_t) e.sample (from + f, c) << shift);
				ASSERT_EQ (got[(size_t) (f * e.channels + c)], want) << wav << " frame " << f << " channel " << c;
			}
		}
	}

	std::string dir;
	std::string cache;
	std::string path;
	AAF_Iface* aafi = nullptr;
	std::vector<std::string> errors;
};

// The seed goes into the signal and sets the length, so essences taken for one another show up:
// seed 1 gives 5037 frames, seed 2 gives 5074. An odd seed makes the frame count odd, so 8-bit
// mono audio then has an odd number of bytes, which chunked formats pad to even.
Essence
essence (Essence::Kind kind, int channels, int bits, std::string const& name, unsigned seed)
{
	Essence e;
	e.kind = kind;
	e.name = name;
	e.channels = channels;
	e.bits = bits;
	e.rate = 44100;
	e.frames = 5000 + seed * 37;
	e.sample = test_signal (bits, seed);
	return e;
}

} // namespace

// Offset 0 with length 0 asks for the whole essence, and a null name takes the essence's own with
// `.wav` added. The names are distinct and already legal, so each output path is known beforehand.
TEST_F (EssenceTest, EveryLayoutExtractsToTheSamplesWritten)
{
	const std::vector<Essence> table = {
		essence (Essence::EmbeddedWave, 1, 24, "wave 24 mono", 1),
		essence (Essence::EmbeddedWave, 2, 16, "wave 16 stereo", 2),
		essence (Essence::EmbeddedWave, 1, 8, "wave 8", 3),
		essence (Essence::EmbeddedWaveSamples, 2, 24, "samples with the header kept apart", 4),
		essence (Essence::EmbeddedPcm, 1, 32, "pcm 32", 5),
		essence (Essence::EmbeddedPcm, 3, 16, "pcm three channels", 6),
		essence (Essence::EmbeddedAifc, 2, 16, "aifc 16", 7),
		essence (Essence::EmbeddedAifc, 1, 24, "aifc 24", 8),
		essence (Essence::EmbeddedAifc, 1, 8, "aifc 8", 9),
	};
	load (table);
	auto f = files ();
	ASSERT_EQ (f.size (), table.size ());
	for (size_t i = 0; i < table.size (); ++i) {
		SCOPED_TRACE (table[i].name);
		std::string out;
		ASSERT_EQ (aafi_extractAudioEssenceFile (aafi, f[i], 0, cache.c_str (), 0, 0, nullptr, &out), 0) << (errors.empty () ? "" : errors.back ());
		EXPECT_EQ (out, cache + "/" + table[i].name + ".wav");
		EXPECT_EQ (f[i]->usable_file_path, out);
		expect_samples (out, table[i], 0, table[i].frames);
	}
	EXPECT_TRUE (errors.empty ());
}

// Offset and length count frames, not bytes: 100 and 500 of this stereo essence are frames 100 to
// 599.
TEST_F (EssenceTest, APartFromAnOffsetForALength)
{
	const Essence e = essence (Essence::EmbeddedWave, 2, 24, "part", 10);
	load ({ e });
	aafiAudioEssenceFile* f = files ().at (0);
	std::string out;
	ASSERT_EQ (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), 100, 500, "piece.wav", &out), 0);
	EXPECT_EQ (out, cache + "/piece.wav");
	expect_samples (out, e, 100, 500);
	/* a length past the end gives what there is */
	ASSERT_EQ (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), e.frames - 10, 500, "tail", &out), 0);
	// The essence has 5000 + 10 * 37 = 5370 frames, so from 5360 only 10 of the 500 remain.
	expect_samples (out, e, e.frames - 10, 10);
	EXPECT_NE (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), e.frames + 1, 0, "past", &out), 0);
	EXPECT_EQ (files_in (cache).count ("past.wav"), 0u);
}

TEST_F (EssenceTest, NamesStayInTheFolderAndNeverReplaceAFile)
{
	// Taken as a path from `cache`, this name would lead two levels up, to `escaped` beside the
	// test's own folder.
	const Essence e = essence (Essence::EmbeddedWave, 1, 24, "../../escaped/take", 11);
	load ({ e });
	aafiAudioEssenceFile* f = files ().at (0);
	const std::string name = aafi_legal_file_name (f->unique_name);
	ASSERT_EQ (name.find ('/'), std::string::npos);
	/* the name is taken, and the next one is a link that leads out */
	const std::string outside = dir + "/outside.wav";
	{
		std::ofstream (cache + "/" + name + ".wav") << "mine";
		std::ofstream (outside) << "theirs";
	}
	// The link points to an existing file, so writing through it would change outside.wav: a link
	// has to count as a taken name.
	ASSERT_EQ (symlink (outside.c_str (), (cache + "/" + name + "_2.wav").c_str ()), 0);
	std::string out;
	ASSERT_EQ (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), 0, 0, nullptr, &out), 0);
	EXPECT_EQ (out, cache + "/" + name + "_3.wav");
	expect_samples (out, e, 0, e.frames);
	std::string mine, theirs;
	std::getline (std::ifstream (cache + "/" + name + ".wav"), mine);
	std::getline (std::ifstream (outside), theirs);
	EXPECT_EQ (mine, "mine");
	EXPECT_EQ (theirs, "theirs");
	EXPECT_EQ (files_in (dir + "/..").count ("escaped"), 0u);
	/* a forced name is made legal too */
	ASSERT_EQ (aafi_extractAudioEssenceFile (aafi, f, 0, cache.c_str (), 0, 10, "sub/../../x", &out), 0);
	// rfind () from position 0 can match only at the start, so this asks whether the path begins
	// with the folder.
	EXPECT_EQ (out.rfind (cache + "/", 0), 0u);
	EXPECT_EQ (out.find ('/', cache.size () + 1), std::string::npos);
}

TEST_F (EssenceTest, WhatIsNotEmbeddedOrHasNoFolderIsNotExtracted)
{
	Essence ext = essence (Essence::External, 1, 24, "ext", 12);
	ext.external_path = dir + "/ext.wav";
	// The external file really exists, so the refusal below comes from its kind and not from a
	// missing file.
	ASSERT_TRUE (write_wave (ext.external_path, 1, 24, ext.rate, ext.frames, ext.sample));
	load ({ ext, essence (Essence::EmbeddedWave, 1, 24, "emb", 13) });
	auto f = files ();
	ASSERT_EQ (f.size (), 2u);
	EXPECT_NE (aafi_extractAudioEssenceFile (aafi, f[0], 0, cache.c_str (), 0, 0, nullptr, nullptr), 0);
	EXPECT_NE (aafi_extractAudioEssenceFile (aafi, f[1], 0, (dir + "/no-such-folder").c_str (), 0, 0, nullptr, nullptr), 0);
	EXPECT_EQ (errors.size (), 2u);
	EXPECT_TRUE (files_in (cache).empty ());
	/* the external file is where it was, untouched */
	EXPECT_EQ (f[0]->usable_file_path, ext.external_path);
}

TEST_F (EssenceTest, AStreamShorterThanItsAudioLeavesNoFile)
{
	const Essence e = essence (Essence::EmbeddedWave, 1, 16, "short", 14);
	load ({ e });
	aafi_release (&aafi);
	/* the embedded WAVE header (after the descriptor's copy) claims more data than follows */
	std::string bytes;
	{
		std::ifstream in (path, std::ios::binary);
		bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
	}
	/* (both the stream's header and the descriptor's copy of it) */
	int patched = 0;
	for (size_t at = bytes.find ("WAVEfmt "); at != std::string::npos; at = bytes.find ("WAVEfmt ", at + 1)) {
		const size_t data = bytes.find ("data", at);
		ASSERT_NE (data, std::string::npos);
		// The chunk size follows the 4-byte id in little-endian order, so data + 6 is its third
		// byte. The audio takes 5518 * 2 = 11036 bytes (0x2b1c); with 0x7f there the header claims
		// 0x7f2b1c = 8334108. The file's own length stays the same.
		bytes[data + 6] = (char) 0x7f;
		++patched;
	}
	ASSERT_EQ (patched, 2);
	{
		std::ofstream out (path, std::ios::binary | std::ios::trunc);
		out << bytes;
	}
	// Opened by hand, because load () would write the composition again over the patched bytes.
	aafi = aafi_alloc (nullptr);
	aafi_set_debug (aafi, VERB_ERROR, 0, nullptr, quiet, &errors);
	ASSERT_EQ (aafi_load_file (aafi, path.c_str ()), 0);
	EXPECT_NE (aafi_extractAudioEssenceFile (aafi, files ().at (0), 0, cache.c_str (), 0, 0, nullptr, nullptr), 0);
	ASSERT_FALSE (errors.empty ());
	EXPECT_NE (errors.back ().find ("ends before its audio"), std::string::npos) << errors.back ();
	// The failure may leave neither a file in the folder nor a path in the entry.
	EXPECT_TRUE (files_in (cache).empty ());
	EXPECT_TRUE (files ().at (0)->usable_file_path.empty ());
}
