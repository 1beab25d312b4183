/* A MIDI file is auditioned through an instrument the auditioner hosts: the
 * test drum box of the build tree (note 36 plays a 100 Hz sine on its "Kick"
 * pair, note 38 a 1 kHz sine on its "Snare" pair, each at half scale times
 * velocity / 127). What comes out of the master is measured, and so is the
 * auditioner's own meter after its gain. */

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/properties.h"

#include "velmor/control/controls.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "noktal/smf.h"

#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/plugins/plugin.h"
#include "velmor/util/utils.h"

#include "plugin_fixture.h"

using namespace VELMOR;

namespace {

/* A MIDI event `delta` ticks after the one before it */
struct TimedEvent {
	uint32_t delta;
	uint8_t bytes[3];
};

/* A file of 480 ticks per quarter (120 bpm: a quarter is half a second)
 * holding `events` */
bool
write_events (std::string const& path, std::vector<TimedEvent> const& events)
{
	Noktal::SMF smf;
	if (smf.create (path, 1, 480) != 0) {
		return false;
	}
	smf.begin_write ();
	for (TimedEvent const& e : events) {
		smf.append_event_delta (e.delta, 3, e.bytes);
	}
	return smf.end_write (path) == 0;
}

/* `note` at `velocity` on channel 1 from the start for `quarters` */
bool
write_note_file (std::string const& path, int note, int velocity, int quarters)
{
	return write_events (path, { { 0, { 0x90, (uint8_t) note, (uint8_t) velocity } }, { (uint32_t) (480 * quarters), { 0x80, (uint8_t) note, 0 } } });
}

class MidiAuditionTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		/* only the audition reaches the master */
		_session->remove_route (_track);
		_track.reset ();
		/* the plug-ins listed, as the program's start-up scan leaves them */
		PluginManager::instance ().refresh (true);
		run_cycles (16);
	}

	/* the region the preview box makes of a MIDI file */
	std::shared_ptr<Region> midi_region (std::string const& path)
	{
		std::shared_ptr<Source> src = SourceFactory::createExternal (DataType::MIDI, *_session, path, 0, Source::Flag (0), false, false);
		if (!src) {
			return std::shared_ptr<Region> ();
		}
		ZELT::PropertyList plist;
		plist.add (Properties::start, Temporal::timepos_t (Temporal::Beats ()));
		plist.add (Properties::length, src->length ());
		plist.add (Properties::name, std::string ("preview"));
		plist.add (Properties::layer, 0);
		return RegionFactory::create (src, plist, false);
	}

	/* auditions the region to its end; the master's peak on playback 1 */
	float audition_peak (std::shared_ptr<Region> r)
	{
		_dummy->playback_peak (0, true);
		EXPECT_TRUE (_session->the_auditioner ()->audition_region (r));
		EXPECT_TRUE (VelmorTest::wait_for ([&] { return !_session->is_auditioning (); }, 20000));
		return _dummy->playback_peak (0, true);
	}
};

} // namespace

/* Each note of the file sounds through the chosen instrument at the level the
 * instrument gives it, whichever of its output pairs plays it (the second
 * pair folds onto the master's two outputs), and nothing is left sounding
 * once the audition is over. */
TEST_F (MidiAuditionTest, TheNotesOfAFileSoundThroughTheChosenInstrument)
{
	PluginInfoPtr drums = PluginManager::instance ().find_plugin (LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (drums);
	std::shared_ptr<Auditioner> a = _session->the_auditioner ();
	ASSERT_TRUE (a);
	a->set_audition_synth_info (drums);

	struct Case {
		int note;
		int velocity;
		char const* what;
	};
	const Case cases[] = {
		{ 36, 127, "kick at full velocity (first pair)" },
		{ 38, 127, "snare at full velocity (second pair)" },
		{ 36, 64, "kick at half velocity" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string path = _dir + "/note" + std::to_string (c.note) + "-" + std::to_string (c.velocity) + ".mid";
		ASSERT_TRUE (write_note_file (path, c.note, c.velocity, 2));
		std::shared_ptr<Region> r = midi_region (path);
		ASSERT_TRUE (std::dynamic_pointer_cast<MidiRegion> (r));
		a->peak_meter ()->reset_max ();
		const float peak = audition_peak (r);
		const float expected = 0.5f * c.velocity / 127.f;
		EXPECT_NEAR (peak, expected, expected * 0.02f);
		/* the auditioner's own meter saw what was heard */
		EXPECT_NEAR (a->peak_meter ()->max_peak_signal (0), expected, expected * 0.02f);
		ASSERT_TRUE (a->synth ());
		EXPECT_EQ (a->synth ()->unique_id (), "urn:peer-audio:lv2:drums");
		run_cycles (8);
		_dummy->playback_peak (0, true);
		run_cycles (8);
		EXPECT_LT (_dummy->playback_peak (0, true), 1e-5f) << "still sounding after the end";
	}

	/* the audition's gain sets what is heard: -6 dB halves the kick */
	const std::string path = _dir + "/gain.mid";
	ASSERT_TRUE (write_note_file (path, 36, 127, 2));
	a->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	run_cycles (4);
	EXPECT_NEAR (audition_peak (midi_region (path)), 0.25f, 0.25f * 0.03f);
	a->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
}

/* Without a chosen instrument the first one the manager lists plays; a seek
 * past the only note leaves silence (the note held across it ends), and a
 * cancel stops the instrument at once. */
TEST_F (MidiAuditionTest, TheDefaultInstrumentPlaysAndSeekAndCancelEndTheNotes)
{
	std::shared_ptr<Auditioner> a = _session->the_auditioner ();
	ASSERT_TRUE (a);
	a->set_audition_synth_info (PluginInfoPtr ());
	/* a kick held for a second, then nothing for nine: ten seconds */
	const std::string path = _dir + "/held.mid";
	ASSERT_TRUE (write_events (path, { { 0, { 0x90, 36, 127 } },
	                                   { 960, { 0x80, 36, 0 } },
	                                   /* a note the drum box does not play marks the end */
	                                   { 480 * 18, { 0x90, 60, 1 } },
	                                   { 1, { 0x80, 60, 0 } } }));
	std::shared_ptr<Region> r = midi_region (path);
	ASSERT_TRUE (r);
	ASSERT_TRUE (a->audition_region (r));
	ASSERT_TRUE (a->synth ()) << "the test drum box is the one instrument listed";
	EXPECT_TRUE (a->synth ()->info ()->is_instrument ());
	run_cycles (16);
	_dummy->playback_peak (0, true);
	run_cycles (16);
	EXPECT_NEAR (_dummy->playback_peak (0, true), 0.5f, 0.01f) << "the kick sounds at first";

	a->seek_to_percent (50.f);
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return a->position () > r->length_samples () / 2 + 4096; }, 10000));
	_dummy->playback_peak (0, true);
	run_cycles (16);
	EXPECT_LT (_dummy->playback_peak (0, true), 1e-4f) << "the kick went on past the seek";

	a->seek_to_percent (0.f);
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return a->position () > 0 && a->position () < r->length_samples () / 4; }, 10000));
	run_cycles (16);
	_dummy->playback_peak (0, true);
	run_cycles (16);
	EXPECT_NEAR (_dummy->playback_peak (0, true), 0.5f, 0.01f) << "back at the start the kick sounds again";

	_session->cancel_audition ();
	EXPECT_FALSE (_session->is_auditioning ());
	run_cycles (8);
	_dummy->playback_peak (0, true);
	run_cycles (8);
	EXPECT_LT (_dummy->playback_peak (0, true), 1e-5f);
}
