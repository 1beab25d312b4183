/* The composition model read from AAF files written to order: one case per
 * thing a composition holds (mono, stereo and multichannel clips, embedded
 * and external essence, gains, automation, fades, crossfades, muted clips,
 * markers, timecode, track numbers, rates) and the model each must give. The
 * compound-file tools of other projects must accept every file written. */

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "aaf/aaf_ids.h"
#include "aaf/aaf_iface.h"

#include "aaf_writer.h"

using namespace AAF;
using namespace AAFTest;

namespace {

// Compositions are described in memory, written to a temporary directory, listed by two
// command-line tools and then loaded by the reader, whose model is compared with what was
// described. The fixture's load runs that chain and leaves the handle, the path and the collected
// log messages in the fixture for the checks. A table of cases pairs a function that builds a
// composition with one that checks the model, and a single test walks the table; the other tests
// build their own files to try repeated loading and unusual storage sizes. A handle has to be
// released before the next load, which overwrites the pointer, and the model pointers gathered by
// the small helpers belong to that handle.
struct Messages {
	// Pairs of message type and text, in the order the reader logged them; trace lines are kept
	// out, so a search here cannot match one by accident.
	std::vector<std::pair<int, std::string>> all;
	std::vector<std::string> trace;

	// The type must be equal and the text need only contain the part, so a test can name the
	// telling words of a message without fixing its whole wording.
	bool has (int type, std::string const& part) const
	{
		for (auto const& m : all) {
			if (m.first == type && m.second.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
};

// Log callback handed to aafi_set_debug; the user pointer is the fixture's Messages, which must
// outlive the handle. The text is copied into a string before the log's position is reset, so what
// is kept does not depend on the log's buffer.
void
collect (aafLog* log, void*, int source, int type, const char*, const char*, int, const char* msg, void* user)
{
	Messages* m = static_cast<Messages*> (user);
	if (source == DEBUG_SRC_ID_TRACE) {
		m->trace.push_back (msg);
	} else {
		m->all.push_back (std::make_pair (type, std::string (msg)));
	}
	// Puts the log's message position back to the start now that the text has been taken.
	log->_msg_pos = 0;
}

/* runs a command; its exit status and what it printed */
int
run (std::string const& cmd, std::string& out)
{
	// Standard error is folded into the output so that a tool's complaint ends up in the failure
	// text. The command goes through the shell, so a tool that is not installed gives exit status
	// 127 and counts as a refusal.
	FILE* p = popen ((cmd + " 2>&1").c_str (), "r");
	if (!p) {
		return -1;
	}
	char buf[4096];
	size_t n;
	// Reads to the end before pclose, so a command with much output neither blocks on a full pipe
	// nor is cut off. The output is appended: a caller that reuses the string has to clear it
	// first.
	while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
		out.append (buf, n);
	}
	const int status = pclose (p);
	// A command ended by a signal has no exit status and gives -1, the same as one that could not
	// be started.
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Gathers the tracks in the reader's order so that tests can count and index them. The pointers
// are borrowed from the handle and nothing here frees them; they must not be used after
// aafi_release.
std::vector<aafiAudioTrack*>
tracks_of (AAF_Iface* aafi)
{
	std::vector<aafiAudioTrack*> out;
	aafiAudioTrack* t;
	AAFI_foreachAudioTrack (aafi, t) { out.push_back (t); }
	return out;
}

std::vector<aafiAudioClip*>
clips_of (aafiAudioTrack* t)
{
	std::vector<aafiAudioClip*> out;
	aafiTimelineItem* i;
	AAFI_foreachTrackItem (t, i)
	{
		// The conversion gives null for an item that is not an audio clip, and those are skipped.
		// Indexes therefore count clips alone: filler, fade, clip, fade, filler gives a list of
		// one.
		if (aafiAudioClip* c = aafi_timelineItemToAudioClip (i)) {
			out.push_back (c);
		}
	}
	return out;
}

// One entry per essence pointer of the clip, which is not the same as one per channel: two mono
// files give two entries, one interleaved stereo file gives one entry while the clip still has two
// channels.
std::vector<aafiAudioEssencePointer*>
pointers_of (aafiAudioClip* c)
{
	std::vector<aafiAudioEssencePointer*> out;
	aafiAudioEssencePointer* p;
	AAFI_foreachClipEssencePointer (c, p) { out.push_back (p); }
	return out;
}

// An essence with the defaults of the struct: one channel, 24 bits, 48000 Hz. The signal is made
// for 24 bits, so a test that changes the bits must replace the sample function too; changing the
// channels is fine, since the function is given the channel.
Essence
mono (std::string const& name, int64_t frames, unsigned seed, Essence::Kind kind = Essence::EmbeddedWave)
{
	Essence e;
	e.kind = kind;
	e.name = name;
	e.frames = frames;
	e.sample = test_signal (24, seed);
	return e;
}

// The edit rate stays at the default 48000/1, so lengths and positions in these tests count
// samples of the 48000 Hz essences. A number of 0 means that no track number is written.
Track
track (std::string const& name, uint32_t number, std::vector<Item> items)
{
	Track t;
	t.name = name;
	t.number = number;
	t.items = std::move (items);
	return t;
}

// Each test gets a directory of its own and starts with no handle. The handle may stay null when a
// load fails early, which is why it is tested before release.
class CompositionTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp replaces the X characters in place, so the template has to be a writable array
		// and not a pointer to a literal.
		char tmpl[] = "/tmp/aaf-composition-XXXXXX";
		ASSERT_TRUE (mkdtemp (tmpl));
		dir = tmpl;
	}
	void TearDown () override
	{
		// The handle is released before the directory is deleted, so the reader is done with the
		// file by then. It is also set after a load the reader refused, and is released here in
		// that case as well.
		if (aafi) {
			aafi_release (&aafi);
		}
		std::string out;
		run ("rm -rf '" + dir + "'", out);
	}

	/* writes and loads the composition; the compound-file tools must accept the file */
	::testing::AssertionResult load (Composition const& c, std::string const& file_name = "test.aaf")
	{
		// The path is kept in the fixture because a test may want to load the same file again. It
		// is put between single quotes for the shell below, so a file name may hold spaces but no
		// single quote.
		path = dir + "/" + file_name;
		std::string error;
		if (!write_aaf (c, path, &error)) {
			return ::testing::AssertionFailure () << "cannot write " << path << ": " << error;
		}
		std::string out;
		// A zero exit status alone is not enough: the listing must also name the Header-2 entry,
		// which shows that the tool got as far as the file's directory of entries.
		if (run ("gsf list '" + path + "'", out) != 0 || out.find ("Header-2") == std::string::npos) {
			return ::testing::AssertionFailure () << "gsf list refuses " << path << ": " << out;
		}
		// run appends, so without this the Header-2 of the first listing would satisfy the second
		// check whatever olecfinfo printed.
		out.clear ();
		if (run ("olecfinfo '" + path + "'", out) != 0 || out.find ("Header-2") == std::string::npos) {
			return ::testing::AssertionFailure () << "olecfinfo refuses " << path << ": " << out;
		}
		// Replaces the pointer without releasing an earlier handle; a test that loads several
		// files releases the old one first.
		aafi = aafi_alloc (nullptr);
		// The trace option and the callback are set before loading, because the messages of
		// interest are logged during the load.
		aafi_set_option_int (aafi, "trace", 1);
		aafi_set_debug (aafi, VERB_DEBUG, 0, nullptr, collect, &messages);
		if (aafi_load_file (aafi, path.c_str ()) != 0) {
			std::string all;
			// The reader returns only a number here, so the messages collected so far are put into
			// the failure text to give the reason.
			for (auto const& m : messages.all) {
				all += m.second + "\n";
			}
			return ::testing::AssertionFailure () << "the reader refuses " << path << ": " << all;
		}
		return ::testing::AssertionSuccess ();
	}

	std::string dir;
	std::string path;
	AAF_Iface* aafi = nullptr;
	Messages messages;
};

// One row of the table. make receives the directory because it may have to write media files there
// before the AAF file exists; check receives it to compare paths. check returns void, as gtest's
// ASSERT macros need, and a failed ASSERT leaves that function alone.
struct Case {
	const char* name;
	std::function<Composition (std::string const& dir)> make;
	std::function<void (AAF_Iface*, std::string const& dir, Messages const&)> check;
};

// At namespace scope, so the lambdas of the table can use them without a capture.
const Auid linear = InterpolationDef::Linear;
const Auid power = InterpolationDef::Power;

// Builds the table afresh on each call. A make function runs when its row is reached, so building
// the table writes no files.
std::vector<Case>
cases ()
{
	std::vector<Case> v;

	v.push_back ({ "a mono clip of embedded audio after a filler",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("Vox take", 48000, 1));
		               // The clip starts where the filler ends, at 4800, and plays from sample
		               // 1000 of the essence; the composition is then 4800 + 24000 = 28800 long.
		               c.tracks.push_back (track ("Vox", 1, { Item::filler (4800), Item::clip (0, 24000, 1000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const& m) {
		               auto t = tracks_of (a);
		               ASSERT_EQ (t.size (), 1u);
		               EXPECT_EQ (t[0]->number, 1u);
		               EXPECT_EQ (t[0]->name, "Vox");
		               EXPECT_EQ (t[0]->format, AAFI_TRACK_FORMAT_MONO);
		               EXPECT_EQ (t[0]->edit_rate.numerator, 48000);
		               EXPECT_EQ (t[0]->edit_rate.denominator, 1);
		               auto c = clips_of (t[0]);
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_EQ (c[0]->pos, 4800);
		               EXPECT_EQ (c[0]->len, 24000);
		               EXPECT_EQ (c[0]->essence_offset, 1000);
		               EXPECT_EQ (c[0]->channels, 1);
		               EXPECT_EQ (c[0]->mute, 0);
		               // No gain was asked for, so the clip must have none at all, as opposed to a
		               // gain of 1.
		               EXPECT_FALSE (c[0]->gain);
		               EXPECT_FALSE (c[0]->automation);
		               EXPECT_FALSE (aafi_getFadeIn (c[0]));
		               EXPECT_FALSE (aafi_getFadeOut (c[0]));
		               auto p = pointers_of (c[0]);
		               ASSERT_EQ (p.size (), 1u);
		               ASSERT_TRUE (p[0]->essenceFile);
		               EXPECT_EQ (p[0]->essenceChannel, 0u);
		               EXPECT_EQ (p[0]->essenceFile->name, "Vox take");
		               EXPECT_EQ (p[0]->essenceFile->unique_name, "Vox take");
		               EXPECT_TRUE (p[0]->essenceFile->is_embedded);
		               // Embedded essence has no file on disk to play from, so the path stays
		               // empty after loading.
		               EXPECT_TRUE (p[0]->essenceFile->usable_file_path.empty ());
		               EXPECT_EQ (p[0]->essenceFile->channels, 1);
		               EXPECT_EQ (p[0]->essenceFile->samplerate, 48000u);
		               EXPECT_EQ (p[0]->essenceFile->samplesize, 24);
		               EXPECT_EQ (a->Audio->samplerate, 48000u);
		               EXPECT_EQ (a->Audio->samplesize, 24);
		               EXPECT_EQ (aafi_getClipLength (a, c[0], &t[0]->edit_rate, nullptr), 24000);
		               EXPECT_EQ (a->compositionLength, 28800);
		               EXPECT_FALSE (a->Timecode);
		               EXPECT_EQ (a->compositionStart, 0);
		               EXPECT_EQ (a->compositionName, "Composition");
		               /* the trace option gives a line per object read */
		               EXPECT_GE (m.trace.size (), 3u);
	               } });

	v.push_back ({ "a stereo clip of two mono files (a channel each)",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("Gtr L", 20000, 2));
		               c.essences.push_back (mono ("Gtr R", 20000, 3));
		               Item i = Item::clip (0, 10000, 500);
		               // Replaces the single essence set by Item::clip. Several entries mean one
		               // channel each, in this order, and the check expects the left file first.
		               i.essences = { 0, 1 };
		               c.tracks.push_back (track ("Gtr", 2, { i }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto t = tracks_of (a);
		               ASSERT_EQ (t.size (), 1u);
		               EXPECT_EQ (t[0]->number, 2u);
		               EXPECT_EQ (t[0]->format, AAFI_TRACK_FORMAT_STEREO);
		               auto c = clips_of (t[0]);
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_EQ (c[0]->channels, 2);
		               EXPECT_EQ (c[0]->essence_offset, 500);
		               auto p = pointers_of (c[0]);
		               ASSERT_EQ (p.size (), 2u);
		               EXPECT_EQ (p[0]->essenceFile->name, "Gtr L");
		               EXPECT_EQ (p[1]->essenceFile->name, "Gtr R");
	               } });

	v.push_back ({ "a stereo clip of one interleaved file",
	               [] (std::string const&) {
		               Composition c;
		               Essence e = mono ("Room", 30000, 4);
		               // The same signal function serves both channels, as it is called with the
		               // channel number. The clip refers to one essence, so the second channel has
		               // to come from the file itself.
		               e.channels = 2;
		               c.essences.push_back (e);
		               c.tracks.push_back (track ("Room", 1, { Item::clip (0, 30000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto t = tracks_of (a);
		               ASSERT_EQ (t.size (), 1u);
		               EXPECT_EQ (t[0]->format, AAFI_TRACK_FORMAT_STEREO);
		               auto c = clips_of (t[0]);
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_EQ (c[0]->channels, 2);
		               auto p = pointers_of (c[0]);
		               ASSERT_EQ (p.size (), 1u);
		               EXPECT_EQ (p[0]->essenceChannel, 0u);
		               EXPECT_EQ (p[0]->essenceFile->channels, 2);
	               } });

	v.push_back ({ "the two channels of one file reached through a slot each are that file once",
	               [] (std::string const&) {
		               Composition c;
		               Essence e = mono ("Pair", 30000, 5);
		               e.channels = 2;
		               e.slot_per_channel = true;
		               c.essences.push_back (e);
		               Item i = Item::clip (0, 30000);
		               // The essence is listed twice, and the channels below choose master slots 1
		               // and 2. The reader must fold the two references into one pointer with
		               // channel 0, as for an interleaved file, while the clip still counts two
		               // channels.
		               i.essences = { 0, 0 };
		               i.channels = { 1, 2 };
		               c.tracks.push_back (track ("Pair", 1, { i }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 1u);
		               auto p = pointers_of (c[0]);
		               ASSERT_EQ (p.size (), 1u);
		               EXPECT_EQ (p[0]->essenceChannel, 0u);
		               EXPECT_EQ (c[0]->channels, 2);
	               } });

	v.push_back ({ "external files: where the locator says, beside the AAF file, or nowhere",
	               [] (std::string const& dir) {
		               Composition c;
		               // With no URL given, the locator is made from external_path, so the
		               // original and the usable path come out the same.
		               Essence here = mono ("Here", 9000, 6, Essence::External);
		               here.external_path = dir + "/media/here.wav";
		               // The directory has to exist before write_wave can create a file in it.
		               g_mkdir_with_parents ((dir + "/media").c_str (), 0755);
		               write_wave (here.external_path, 1, 24, 48000, here.frames, here.sample);
		               Essence moved = mono ("Moved", 9000, 7, Essence::External);
		               // The directory in this URL does not exist, but a file of the same name
		               // lies beside the AAF file. The reader must turn %20 into spaces before it
		               // can find that file, and must still report the decoded original path.
		               moved.url = "file:///nonexistent/session/Audio%20Files/moved%20take.wav";
		               write_wave (dir + "/moved take.wav", 1, 24, 48000, moved.frames, moved.sample);
		               Essence lost = mono ("Lost", 9000, 8, Essence::External);
		               // No file of this name is written anywhere. The load has to succeed all the
		               // same, with the original path kept and the usable path empty.
		               lost.url = "file:///nonexistent/lost.wav";
		               c.essences = { here, moved, lost };
		               c.tracks.push_back (track ("Ext", 1, { Item::clip (0, 9000), Item::clip (1, 9000), Item::clip (2, 9000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const& dir, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 3u);
		               aafiAudioEssenceFile* here = pointers_of (c[0]).at (0)->essenceFile;
		               aafiAudioEssenceFile* moved = pointers_of (c[1]).at (0)->essenceFile;
		               aafiAudioEssenceFile* lost = pointers_of (c[2]).at (0)->essenceFile;
		               EXPECT_FALSE (here->is_embedded);
		               EXPECT_EQ (here->original_file_path, dir + "/media/here.wav");
		               EXPECT_EQ (here->usable_file_path, dir + "/media/here.wav");
		               EXPECT_EQ (moved->original_file_path, "/nonexistent/session/Audio Files/moved take.wav");
		               EXPECT_EQ (moved->usable_file_path, dir + "/moved take.wav");
		               EXPECT_EQ (lost->original_file_path, "/nonexistent/lost.wav");
		               EXPECT_TRUE (lost->usable_file_path.empty ());
		               // The clip whose media is missing keeps its place and so do its neighbours:
		               // three clips of 9000 start at 0, 9000 and 18000.
		               EXPECT_EQ (c[1]->pos, 9000);
		               EXPECT_EQ (c[2]->pos, 18000);
	               } });

	v.push_back ({ "constant gain, gain automation, and both on one clip",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("G", 40000, 9));
		               Item half = Item::clip (0, 10000);
		               half.gain.constant = true;
		               half.gain.value = { 1, 2 };
		               Item ramp = Item::clip (0, 10000);
		               // Each point is a time and a value, both fractions: value 1 at the start,
		               // 1/4 halfway (5000 of 10000) and 3/2 at three quarters. The check reads
		               // the time of the second point and the value of the third, so swapped
		               // arrays would show.
		               ramp.gain.points = { { { 0, 1 }, { 1, 1 } }, { { 1, 2 }, { 1, 4 } }, { { 3, 4 }, { 3, 2 } } };
		               Item both = Item::clip (0, 10000);
		               both.gain.constant = true;
		               both.gain.value = { 2, 1 };
		               both.gain.points = { { { 1, 4 }, { 1, 1 } }, { { 1, 1 }, { 0, 1 } } };
		               c.tracks.push_back (track ("G", 1, { half, ramp, both }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 3u);
		               ASSERT_TRUE (c[0]->gain);
		               EXPECT_TRUE (c[0]->gain->flags & AAFI_AUDIO_GAIN_CONSTANT);
		               EXPECT_EQ (c[0]->gain->value.at (0).numerator, 1);
		               EXPECT_EQ (c[0]->gain->value.at (0).denominator, 2);
		               EXPECT_FALSE (c[0]->automation);
		               EXPECT_FALSE (c[1]->gain);
		               ASSERT_TRUE (c[1]->automation);
		               EXPECT_TRUE (c[1]->automation->flags & AAFI_AUDIO_GAIN_VARIABLE);
		               ASSERT_EQ (c[1]->automation->pts_cnt, 3u);
		               EXPECT_EQ (c[1]->automation->time[1].numerator, 1);
		               EXPECT_EQ (c[1]->automation->time[1].denominator, 2);
		               EXPECT_EQ (c[1]->automation->value[2].numerator, 3);
		               EXPECT_EQ (c[1]->automation->value[2].denominator, 2);
		               // Constant gain and automation are held apart, so neither may replace the
		               // other when a clip has both.
		               ASSERT_TRUE (c[2]->gain);
		               ASSERT_TRUE (c[2]->automation);
		               EXPECT_EQ (c[2]->gain->value.at (0).numerator, 2);
		               EXPECT_EQ (c[2]->automation->pts_cnt, 2u);
		               // Gain and automation must not move a clip: the second still starts at the
		               // end of the first.
		               EXPECT_EQ (c[1]->pos, 10000);
	               } });

	v.push_back ({ "fades in and out are transitions beside fillers",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("F", 40000, 10));
		               // A transition overlaps its neighbours instead of adding to the track. The
		               // clip starts at 1000 - 500 = 500 and ends at 20500; the last filler starts
		               // 300 earlier, at 20200, and ends at 21200.
		               c.tracks.push_back (track ("F", 1,
		                                          { Item::filler (1000), Item::transition (500, linear), Item::clip (0, 20000),
		                                            Item::transition (300, power), Item::filler (1000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_EQ (c[0]->pos, 500);
		               aafiTransition* in = aafi_getFadeIn (c[0]);
		               aafiTransition* out = aafi_getFadeOut (c[0]);
		               ASSERT_TRUE (in);
		               ASSERT_TRUE (out);
		               EXPECT_EQ (in->len, 500);
		               EXPECT_EQ (in->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_LINEAR);
		               EXPECT_TRUE (in->flags & AAFI_TRANS_FADE_IN);
		               EXPECT_EQ (out->len, 300);
		               EXPECT_EQ (out->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_POWER);
		               EXPECT_TRUE (out->flags & AAFI_TRANS_FADE_OUT);
		               // The neighbour on that side is a filler and not a clip, so the transition
		               // must not also pass for a crossfade.
		               EXPECT_FALSE (aafi_timelineItemToCrossFade (c[0]->timelineItem->prev));
		               /* the track: filler, fade, clip, fade, filler */
		               EXPECT_EQ (a->compositionLength, 1000 - 500 + 20000 - 300 + 1000);
	               } });

	v.push_back ({ "a crossfade, and a clip that also has a fade in of its own",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("X", 60000, 11));
		               Item b = Item::clip (0, 8000, 20000);
		               Item d = Item::clip (0, 8000, 30000);
		               // A fade stored with the clip itself, next to the crossfade that leads into
		               // it; type 2 is linear power. The model has to give both, the crossfade as
		               // the item before the clip and the fade in through aafi_getFadeIn.
		               d.own_fade_in = 700;
		               d.own_fade_type = 2;
		               c.tracks.push_back (track ("X", 1,
		                                          { Item::clip (0, 10000), Item::transition (2000, linear), b, Item::transition (1000, power),
		                                            d }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 3u);
		               // The first clip ends at 10000 and the crossfade takes back 2000, so the
		               // second starts at 8000. That one ends at 16000, and after 1000 of overlap
		               // the third starts at 15000.
		               EXPECT_EQ (c[1]->pos, 8000);
		               EXPECT_EQ (c[2]->pos, 15000);
		               aafiTransition* x1 = aafi_timelineItemToCrossFade (c[1]->timelineItem->prev);
		               ASSERT_TRUE (x1);
		               EXPECT_EQ (x1->len, 2000);
		               EXPECT_EQ (x1->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_LINEAR);
		               // A crossfade belongs to neither clip, so it must not be reported again as
		               // a fade in of one or a fade out of the other.
		               EXPECT_FALSE (aafi_getFadeIn (c[1]));
		               EXPECT_FALSE (aafi_getFadeOut (c[0]));
		               aafiTransition* x2 = aafi_timelineItemToCrossFade (c[2]->timelineItem->prev);
		               ASSERT_TRUE (x2);
		               EXPECT_EQ (x2->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_POWER);
		               aafiTransition* own = aafi_getFadeIn (c[2]);
		               ASSERT_TRUE (own);
		               EXPECT_EQ (own->len, 700);
		               EXPECT_EQ (own->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_POWER);
	               } });

	v.push_back ({ "a muted clip",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("M", 20000, 12));
		               Item m = Item::clip (0, 5000);
		               m.muted = true;
		               c.tracks.push_back (track ("M", 1, { Item::clip (0, 5000), m }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 2u);
		               EXPECT_EQ (c[0]->mute, 0);
		               EXPECT_EQ (c[1]->mute, 1);
		               // Muting sets a flag and nothing else: the clip stays in the list and keeps
		               // its position after the first 5000.
		               EXPECT_EQ (c[1]->pos, 5000);
	               } });

	v.push_back ({ "point and range markers",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("Mk", 1000, 13));
		               c.tracks.push_back (track ("Mk", 1, { Item::clip (0, 1000) }));
		               // Fields in order: position, length, name, rate. A length of 0 makes a
		               // point marker, any other a range.
		               c.markers.push_back ({ 48000, 0, "Verse", { 48000, 1 } });
		               c.markers.push_back ({ 96000, 24000, "Chorüs", { 48000, 1 } });
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               std::vector<aafiMarker*> m;
		               aafiMarker* k;
		               AAFI_foreachMarker (a, k) { m.push_back (k); }
		               ASSERT_EQ (m.size (), 2u);
		               EXPECT_EQ (m[0]->start, 48000);
		               EXPECT_EQ (m[0]->length, 0);
		               EXPECT_EQ (m[0]->name, "Verse");
		               EXPECT_EQ (m[1]->start, 96000);
		               EXPECT_EQ (m[1]->length, 24000);
		               // The expected name is spelled as UTF-8 bytes; the escape ends at the s,
		               // which is not a hexadecimal digit. The name must survive the way into the
		               // file and back.
		               EXPECT_EQ (m[1]->name, "Chor\xc3\xbcs");
		               EXPECT_EQ (m[1]->edit_rate.numerator, 48000);
		               EXPECT_EQ (m[1]->prev, m[0]);
	               } });

	v.push_back ({ "timecode and the composition start",
	               [] (std::string const&) {
		               Composition c;
		               c.has_timecode = true;
		               // Fields in order: start, frames per second, drop flag, edit rate, length;
		               // the storage widths keep their defaults. The whole-number rate of 30 and
		               // the exact edit rate of 30000/1001 are separate values, and both are
		               // checked.
		               c.timecode = { 108000, 30, true, { 30000, 1001 }, 3000 };
		               c.essences.push_back (mono ("T", 1000, 14));
		               c.tracks.push_back (track ("T", 1, { Item::clip (0, 1000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               ASSERT_TRUE (a->Timecode);
		               EXPECT_EQ (a->Timecode->fps, 30);
		               EXPECT_EQ (a->Timecode->drop, 1);
		               EXPECT_EQ (a->Timecode->start, 108000);
		               EXPECT_EQ (a->Timecode->edit_rate.numerator, 30000);
		               EXPECT_EQ (a->Timecode->edit_rate.denominator, 1001);
		               EXPECT_EQ (a->compositionStart, 108000);
		               // The start counts timecode frames, not samples, so it means nothing
		               // without this rate: 108000 is 3600 times 30 frames.
		               EXPECT_EQ (a->compositionStart_editRate.numerator, 30000);
		               /* the timecode slot is not an audio track */
		               EXPECT_EQ (a->Audio->track_count, 1u);
	               } });

	v.push_back ({ "two tracks numbered 1, and tracks without numbers counted",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("N", 1000, 15));
		               c.tracks.push_back (track ("A", 1, { Item::clip (0, 1000) }));
		               c.tracks.push_back (track ("B", 1, { Item::filler (2000), Item::clip (0, 1000) }));
		               c.tracks.push_back (track ("C", 0, { Item::clip (0, 1000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto t = tracks_of (a);
		               ASSERT_EQ (t.size (), 3u);
		               EXPECT_EQ (t[0]->number, 1u);
		               EXPECT_EQ (t[1]->number, 1u);
		               // Nothing was stored for this track, so its number is its place among the
		               // tracks, 3, and not one more than the highest number in use, which would
		               // be 2.
		               EXPECT_EQ (t[2]->number, 3u);
		               EXPECT_EQ (t[1]->name, "B");
		               EXPECT_EQ (clips_of (t[1]).at (0)->pos, 2000);
		               /* one file, used three times, read once */
		               EXPECT_EQ (pointers_of (clips_of (t[0]).at (0)).at (0)->essenceFile,
		                          pointers_of (clips_of (t[2]).at (0)).at (0)->essenceFile);
	               } });

	v.push_back ({ "no stated rate, and names made unique",
	               [] (std::string const&) {
		               Composition c;
		               Essence e = mono ("Same", 1000, 16, Essence::EmbeddedPcm);
		               // Raw PCM has no header to take a rate from, so with none in the descriptor
		               // the rate is unknown and the model must say 0 instead of assuming one.
		               e.state_rate = false;
		               // A second essence with the same name but other samples. The unique name
		               // gets a suffix while the name as written stays the same, so the two files
		               // can be told apart.
		               Essence f = e;
		               f.sample = test_signal (24, 17);
		               c.essences = { e, f };
		               c.tracks.push_back (track ("R", 1, { Item::clip (0, 1000), Item::clip (1, 1000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               EXPECT_EQ (a->Audio->samplerate, 0u);
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 2u);
		               EXPECT_EQ (pointers_of (c[0]).at (0)->essenceFile->unique_name, "Same");
		               EXPECT_EQ (pointers_of (c[1]).at (0)->essenceFile->unique_name, "Same_2");
		               EXPECT_EQ (pointers_of (c[1]).at (0)->essenceFile->name, "Same");
	               } });

	v.push_back ({ "a clip of a class the file defines (derived from a source clip)",
	               [] (std::string const&) {
		               Composition c;
		               c.essences.push_back (mono ("P", 1000, 18));
		               Item i = Item::clip (0, 1000);
		               // The clip is stored under a class that the reader can know only from the
		               // file's own meta dictionary. Unless it is traced back to SourceClip, the
		               // list of clips would be empty.
		               i.private_class = true;
		               c.tracks.push_back (track ("P", 1, { Item::filler (10), i }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_EQ (c[0]->pos, 10);
		               EXPECT_TRUE (pointers_of (c[0]).at (0)->essenceFile);
	               } });

	v.push_back ({ "a file of 4 KiB sectors",
	               [] (std::string const&) {
		               Composition c;
		               c.sector_size = 4096;
		               // 50000 frames of 3 bytes are 150000 bytes, about 37 sectors of 4096, so
		               // the essence is spread over a chain of sectors.
		               c.essences.push_back (mono ("K", 50000, 19));
		               c.tracks.push_back (track ("K", 1, { Item::clip (0, 50000) }));
		               return c;
	               },
	               [] (AAF_Iface* a, std::string const&, Messages const&) {
		               auto c = clips_of (tracks_of (a).at (0));
		               ASSERT_EQ (c.size (), 1u);
		               EXPECT_TRUE (pointers_of (c[0]).at (0)->essenceFile->is_embedded);
	               } });

	return v;
}

} // namespace

// Loads the table's files one after another in a single directory, with the case name added to any
// failure. A file that cannot be loaded ends the test, while a failed ASSERT inside a check leaves
// only that check and the loop goes on.
TEST_F (CompositionTest, EachCaseReadsAsWritten)
{
	int n = 0;
	for (Case const& k : cases ()) {
		SCOPED_TRACE (k.name);
		if (aafi) {
			aafi_release (&aafi);
		}
		// Emptied in place, so the address given to the log callback stays valid and a check sees
		// the messages of its own file alone.
		messages = Messages ();
		ASSERT_TRUE (load (k.make (dir), "case" + std::to_string (++n) + ".aaf"));
		k.check (aafi, dir, messages);
	}
}

TEST_F (CompositionTest, AFileIsLoadedOnceAndReleaseClearsTheHandle)
{
	Composition c;
	c.essences.push_back (mono ("Once", 1000, 20));
	c.tracks.push_back (track ("Once", 1, { Item::clip (0, 1000) }));
	ASSERT_TRUE (load (c));
	// The handle holds a file already, so a second load must be refused with an error and not mix
	// two compositions.
	EXPECT_NE (aafi_load_file (aafi, path.c_str ()), 0);
	EXPECT_TRUE (messages.has (VERB_ERROR, "loaded already"));
	// An unknown option is reported through the return value, 1 here.
	EXPECT_EQ (aafi_set_option_int (aafi, "no-such-option", 1), 1);
	aafi_release (&aafi);
	EXPECT_EQ (aafi, nullptr);
	// Releasing a handle that is already null must do nothing; TearDown then finds null and skips
	// its own release.
	aafi_release (&aafi);
}

/* Writers store an enumeration at the size of its element type, which is not
 * the same everywhere (pyaaf2 writes the clips' fade types as the model's
 * UInt8, others as four bytes): each size the format allows reads alike, a
 * size it does not allow is refused with the property named. */
TEST_F (CompositionTest, EnumerationsReadAtTheSizeTheyAreStoredAt)
{
	// The fade types used are 1 and 2, which fit in a single byte, so the width is the only thing
	// that differs between the rows.
	struct {
		unsigned bytes;
		bool reads;
	} const sizes[] = { { 1, true }, { 2, true }, { 4, true }, { 8, true }, { 3, false } };
	int n = 0;
	for (auto const& s : sizes) {
		SCOPED_TRACE (std::to_string (s.bytes) + " bytes");
		if (aafi) {
			aafi_release (&aafi);
		}
		messages = Messages ();
		Composition c;
		c.enum_bytes = s.bytes;
		c.essences.push_back (mono ("E", 30000, 21));
		Item fin = Item::clip (0, 10000);
		fin.own_fade_in = 600;
		// The two clips get different fade types, so a reader that took one fixed type for both
		// would fail on one of them.
		fin.own_fade_type = 2;
		Item fout = Item::clip (0, 10000, 10000);
		fout.own_fade_out = 900;
		fout.own_fade_type = 1;
		c.tracks.push_back (track ("E", 1, { fin, fout }));
		// Converting to bool drops the failure text, and load also fails when the writer or a tool
		// does. The message checked below is what shows that the reader refused the file, and for
		// the right reason.
		bool const loaded = load (c, "enum" + std::to_string (++n) + ".aaf");
		ASSERT_EQ (loaded, s.reads);
		if (!s.reads) {
			EXPECT_TRUE (messages.has (VERB_ERROR, "with 3 bytes")) << "the reason names the stored size";
			// There is no model to look at. The handle of the refused file is released at the
			// start of the next round or in TearDown.
			continue;
		}
		auto clips = clips_of (tracks_of (aafi).at (0));
		ASSERT_EQ (clips.size (), 2u);
		aafiTransition* in = aafi_getFadeIn (clips[0]);
		ASSERT_TRUE (in);
		EXPECT_EQ (in->len, 600);
		EXPECT_EQ (in->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_POWER);
		aafiTransition* out = aafi_getFadeOut (clips[1]);
		ASSERT_TRUE (out);
		EXPECT_EQ (out->len, 900);
		EXPECT_EQ (out->flags & AAFI_INTERPOL_MASK, AAFI_INTERPOL_LINEAR);
	}
}

/* Integers other writers store narrower or wider than their type read as the
 * values they hold: a signed one keeps its sign at any width, and a value its
 * type cannot hold refuses the file with the reason. */
TEST_F (CompositionTest, IntegersReadAtTheSizeTheyAreStoredAt)
{
	// In the first row -3000 is stored in 4 bytes and must be extended with its sign; read as
	// unsigned it would be 4294964296. In the last row 70000 does not fit in the rate's UInt16,
	// whose largest value is 65535, and must be refused, since cutting it off would quietly give
	// 4464.
	struct {
		int64_t start;
		unsigned start_bytes;
		uint16_t fps;
		unsigned fps_bytes;
		uint64_t fps_stored;
		bool drop;
		unsigned drop_bytes;
		const char* refused; /* the reason, or null when the file reads */
	} const cases[] = {
		{ -3000, 4, 30, 1, 0, true, 4, nullptr },
		{ 108000, 8, 25, 8, 0, false, 2, nullptr },
		{ 1000, 2, 24, 4, 0, true, 8, nullptr },
		{ 0, 8, 25, 4, 70000, false, 1, "more than its type holds" },
	};
	int n = 0;
	for (auto const& k : cases) {
		SCOPED_TRACE ("start " + std::to_string (k.start) + " in " + std::to_string (k.start_bytes) + " bytes, rate in " +
		              std::to_string (k.fps_bytes) + ", drop flag in " + std::to_string (k.drop_bytes));
		if (aafi) {
			aafi_release (&aafi);
		}
		messages = Messages ();
		Composition c;
		c.has_timecode = true;
		c.timecode.start = k.start;
		c.timecode.start_bytes = k.start_bytes;
		c.timecode.fps = k.fps;
		c.timecode.fps_bytes = k.fps_bytes;
		// Zero in the rows that must read, which makes the writer store fps itself; otherwise this
		// value takes its place in the file.
		c.timecode.fps_stored = k.fps_stored;
		c.timecode.drop = k.drop;
		c.timecode.drop_bytes = k.drop_bytes;
		// The slot's edit rate follows the frame rate of the row, so the two agree in each file
		// that is read.
		c.timecode.rate = { k.fps, 1 };
		c.timecode.length = 1000;
		c.essences.push_back (mono ("T", 1000, 14));
		c.tracks.push_back (track ("T", 1, { Item::clip (0, 1000) }));
		bool const loaded = load (c, "int" + std::to_string (++n) + ".aaf");
		// A row without a reason has to load and a row with one has to fail; the message then
		// shows that the failure is the expected one.
		ASSERT_EQ (loaded, k.refused == nullptr);
		if (k.refused) {
			EXPECT_TRUE (messages.has (VERB_ERROR, k.refused)) << "the reason is given";
			continue;
		}
		ASSERT_TRUE (aafi->Timecode);
		EXPECT_EQ (aafi->Timecode->start, k.start);
		EXPECT_EQ (aafi->Timecode->fps, k.fps);
		// The flag must come out as exactly 0 or 1, whether it was stored in 2, 4 or 8 bytes.
		EXPECT_EQ (aafi->Timecode->drop, k.drop ? 1 : 0);
		EXPECT_EQ (clips_of (tracks_of (aafi).at (0)).size (), 1u) << "the rest of the file reads as well";
	}
}
