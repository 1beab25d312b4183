/* What the MIDI editor tests share: finding a MIDI track's row, the
 * program started on a session with one MIDI track in the editor, and
 * regions of given notes on that track. */

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temporal/beats.h"
#include "temporal/types.h"

#include "heard_messages.h"

class MidiRegionView;
class NoteBase;
class MidiStreamView;
class MidiTimeAxisView;
class VELMOR_UI;
namespace VELMOR {
class MidiRegion;
class MidiTrack;
class Port;
class Region;
class Session;
}

namespace midi_test {

/* The row of the MIDI track of that name, or null. */
MidiTimeAxisView* midi_row_of (std::string const& name);

/* A new MIDI track `name` of one MIDI input and output, at the end of the
 * order, once the editor shows its row. */
::testing::AssertionResult add_midi_track (VELMOR::Session& session, std::string const& name, std::shared_ptr<VELMOR::MidiTrack>& track);

/* The program on a new session (see program_fixture::start_with_session),
 * its editor page shown in a 1400x900 window, and one MIDI track "Keys"
 * whose row is there. */
::testing::AssertionResult start_with_keys_track (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app,
                                                  VELMOR::Session*& session, std::shared_ptr<VELMOR::MidiTrack>& track);

/* A suite on the track of start_with_keys_track (which its SetUpTestSuite
 * fills in `track`): `take_keys_row` in SetUp finds its row and note lane. */
class KeysTrackTest : public ::testing::Test
{
public:
	void take_keys_row ();
	/* Empties the track's playlist; whether the lane's views went. */
	bool clear_track ();
	MidiRegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const;
	/* The item of a note of that pitch in the view, or null. */
	static NoteBase* item_of_pitch (MidiRegionView* mrv, int pitch);

	static std::shared_ptr<VELMOR::MidiTrack> track;
	MidiTimeAxisView* row = nullptr;
	MidiStreamView* lane = nullptr;
};

/* A KeysTrackTest whose suite keeps the program it starts: SetUpTestSuite
 * calls `start_suite` (start_with_keys_track into these members), and the
 * TearDownTestSuite here lets the track go, stops the engine and removes
 * the folder. */
class KeysProgramTest : public KeysTrackTest
{
public:
	static ::testing::AssertionResult start_suite (char const* prefix, char const* client);
	static void TearDownTestSuite ();

	static std::string tmpdir;
	static VELMOR_UI* app;
	static VELMOR::Session* session;
};

/* One note of a test region. */
struct NoteSpec {
	int channel;
	Temporal::Beats time;
	Temporal::Beats length;
	int pitch;
	int velocity;
};

/* A region `name` of `len` beats from `start` into a new MIDI source of the
 * session that holds `notes`, added to the track's playlist at `at`. */
std::shared_ptr<VELMOR::MidiRegion> add_notes_region (VELMOR::Session& session, VELMOR::MidiTrack& track, std::vector<NoteSpec> const& notes,
                                                      Temporal::samplepos_t at, Temporal::Beats len, Temporal::Beats start = Temporal::Beats (),
                                                      std::string const& name = "keys");

/* What a track's MIDI output sends, heard on a MIDI input port of the
 * engine's own that `listen` connects the output to alone; the port hears
 * (on the process thread, into a ring it neither locks nor allocates in)
 * until `stop` or the probe's end. What it heard is read on the test's
 * thread; a message lost to a full ring fails the test. */
class OutputProbe
{
public:
	OutputProbe () = default;
	OutputProbe (OutputProbe const&) = delete;
	OutputProbe& operator= (OutputProbe const&) = delete;
	~OutputProbe () { stop (); }

	/* registers the port `name` and connects the track's output to it alone */
	::testing::AssertionResult listen (VELMOR::MidiTrack& track, std::string const& name);
	/* the port no longer hears, and is gone */
	void stop ();

	/* the messages heard so far, in the order they came (the test's thread) */
	std::vector<std::vector<uint8_t>> heard () const;
	size_t heard_count () const;

private:
	std::shared_ptr<VELMOR::Port> _port;
	mutable HeardMessages _ring;
	/* what was taken from the ring so far, and how many lost messages failed the test */
	mutable std::vector<std::vector<uint8_t>> _heard;
	mutable size_t _lost_told = 0;

	void take () const;
};

} // namespace midi_test
