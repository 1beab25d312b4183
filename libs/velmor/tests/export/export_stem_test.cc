/* Stems: each route exported to a file of its own, either as it leaves the
 * route (its outputs, after its plug-ins, fader, mute and pan) or as it
 * enters the route's processing (a track's playlist, a bus's summed
 * inputs). The files are read back sample for sample. */

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "noktal/smf.h"

#include "velmor/backend/port.h"
#include "velmor/control/controls.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_handler.h"
#include "velmor/mixer/route.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

const samplecnt_t span = 24000;

class ExportStemTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("stems");
	}

	/* runs the export of one file per entry of `stems` (label → channels),
	 * float WAV over [0, length); the paths written */
	std::list<std::string> run_export (std::vector<std::pair<std::string, std::list<ExportChannelPtr>>> const& stems, samplecnt_t length)
	{
		ExportHandler& h = _session->get_export_handler ();
		h.reset ();
		ExportTimespanPtr ts = h.element_factory ().add_timespan ();
		ts->set_range (0, length);
		ts->set_name ("span");
		ExportFormatSpecPtr fmt = h.element_factory ().add_format ();
		fmt->set_format_id (EFB::F_WAV);
		fmt->set_sample_format (EFB::SF_Float);
		fmt->set_sample_rate (EFB::SR_48);
		for (auto const& s : stems) {
			ExportChannelConfigPtr cc = h.element_factory ().add_channel_config ();
			for (auto const& c : s.second) {
				cc->register_channel (c);
			}
			ExportFilenamePtr fn = h.element_factory ().add_filename ();
			fn->set_folder (_dir + "/stems");
			fn->set_label (s.first);
			if (!h.add_export_config (ts, cc, fmt, fn)) {
				ADD_FAILURE () << "the stem \"" << s.first << "\" was not configured";
				return std::list<std::string> ();
			}
		}
		EXPECT_EQ (h.do_export (), 0);
		EXPECT_TRUE (h.wait_until_finished (120000));
		std::shared_ptr<ExportStatus> st = _session->get_export_status ();
		EXPECT_FALSE (st->errors ()) << st->error_message ();
		return h.exported_files ();
	}

	/* the files of `stems` read back, by label */
	std::map<std::string, std::vector<std::vector<float>>> export_stems (std::vector<std::pair<std::string, std::list<ExportChannelPtr>>> const& stems)
	{
		std::map<std::string, std::vector<std::vector<float>>> files;
		for (std::string const& path : run_export (stems, span)) {
			const std::string base = path.substr (path.rfind ('/') + 1);
			for (auto const& s : stems) {
				if (base.compare (0, s.first.size () + 1, s.first + "_") == 0) {
					files[s.first] = MediaTest::read_sound_file (path);
				}
			}
		}
		return files;
	}

	static std::list<ExportChannelPtr> unprocessed (std::shared_ptr<Route> r)
	{
		std::list<ExportChannelPtr> l;
		RouteExportChannel::create_from_route (l, r);
		return l;
	}

	static std::list<ExportChannelPtr> processed (std::shared_ptr<Route> r)
	{
		std::list<ExportChannelPtr> l;
		PortExportChannel::create_from_outputs (l, r);
		return l;
	}
};

/* the largest difference between `got` and `want` × `gain` over the span */
float
worst (std::vector<float> const& got, std::vector<float> const& want, float gain)
{
	float w = got.size () == (size_t) span ? 0.f : 1e9f;
	for (size_t i = 0; i < got.size () && i < want.size (); ++i) {
		w = std::max (w, std::fabs (got[i] - gain * want[i]));
	}
	return w;
}

float
peak (std::vector<float> const& d)
{
	float p = 0.f;
	for (float s : d) {
		p = std::max (p, std::fabs (s));
	}
	return p;
}

TEST_F (ExportStemTest, UnprocessedStemsAreThePlaylistAndProcessedOnesWhatLeavesTheRoute)
{
	const std::vector<std::vector<float>> a = { MediaTest::test_signal (span, 48000, 1), MediaTest::test_signal (span, 48000, 2) };
	const std::vector<std::vector<float>> b = { MediaTest::test_signal (span, 48000, 3), MediaTest::test_signal (span, 48000, 4) };
	std::shared_ptr<AudioTrack> loud = track_playing (a, "loud");
	std::shared_ptr<AudioTrack> muted = track_playing (b, "muted");
	const float gain = dB_to_coefficient (-12.f);
	loud->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	muted->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);

	/* a bus hearing the loud track through a send, its fader at -6 dB */
	RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (rl.size (), 1u);
	std::shared_ptr<Route> bus = rl.front ();
	ASSERT_EQ (loud->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	const float bus_gain = dB_to_coefficient (-6.f);
	bus->gain_control ()->set_value (bus_gain, ZELT::Controllable::NoGroup);
	/* (a fader moves to its new gain over the cycle after the change, as a
	 * user's faders have long before they export) */
	run_cycles (16);

	auto files = export_stems ({
	        { "loud-raw", unprocessed (loud) },
	        { "loud-out", processed (loud) },
	        { "muted-raw", unprocessed (muted) },
	        { "muted-out", processed (muted) },
	        { "bus-raw", unprocessed (bus) },
	        { "bus-out", processed (bus) },
	});
	ASSERT_EQ (files.size (), 6u);
	for (auto const& f : files) {
		ASSERT_EQ (f.second.size (), 2u) << f.first;
	}
	for (int c = 0; c < 2; ++c) {
		SCOPED_TRACE (c);
		/* before the fader: the playlist itself, even when the track is muted */
		EXPECT_LT (worst (files["loud-raw"][c], a[c], 1.f), 1e-6f);
		EXPECT_LT (worst (files["muted-raw"][c], b[c], 1.f), 1e-6f);
		/* after it: the fader and the mute act */
		EXPECT_LT (worst (files["loud-out"][c], a[c], gain), 1e-5f);
		EXPECT_EQ (peak (files["muted-out"][c]), 0.f);
		/* the bus before its processing hears the send; after it, its fader too */
		EXPECT_GT (peak (files["bus-raw"][c]), 0.01f);
		EXPECT_LT (worst (files["bus-out"][c], files["bus-raw"][c], bus_gain), 1e-5f);
	}
}

TEST_F (ExportStemTest, AnUnprocessedStemHasTheChannelsTheRouteTakesIn)
{
	AudioTrackList mono = _session->new_audio_track (1, 2, nullptr, 1, "mono", PresentationInfo::max_order);
	AudioTrackList stereo = _session->new_audio_track (2, 2, nullptr, 1, "stereo", PresentationInfo::max_order);
	ASSERT_EQ (mono.size (), 1u);
	ASSERT_EQ (stereo.size (), 1u);
	EXPECT_EQ (unprocessed (mono.front ()).size (), 1u);
	EXPECT_EQ (processed (mono.front ()).size (), 2u);
	EXPECT_EQ (unprocessed (stereo.front ()).size (), 2u);
	EXPECT_EQ (processed (stereo.front ()).size (), 2u);
}

TEST_F (ExportStemTest, AnInactiveRouteGivesSilenceNotItsLastBlockAgain)
{
	const std::vector<std::vector<float>> a = { MediaTest::test_signal (span, 48000, 5), MediaTest::test_signal (span, 48000, 6) };
	std::shared_ptr<AudioTrack> t = track_playing (a, "off");
	t->set_active (false, nullptr);
	auto files = export_stems ({ { "off-raw", unprocessed (t) } });
	ASSERT_EQ (files.size (), 1u);
	ASSERT_EQ (files["off-raw"].size (), 2u);
	EXPECT_EQ (peak (files["off-raw"][0]), 0.f);
	EXPECT_EQ (peak (files["off-raw"][1]), 0.f);
}

/* A MIDI track without an instrument exports a MIDI file of its notes over
 * the range (4 beats at 120 quarters a minute: 2 s), as long as the range,
 * as the audio stems of it are: its end of track is the range's end, not its
 * last note-off, and a note sounding there ends there. Notes and times in
 * beats. */
TEST_F (ExportStemTest, AMidiTrackWithoutAnInstrumentExportsAMidiFileOfItsNotes)
{
	struct NoteAt {
		double start;
		double length;
		uint8_t key;
	};
	struct Heard {
		uint8_t status;
		uint8_t key;
		double at;
	};
	struct Case {
		char const* name;
		std::vector<NoteAt> notes;
		std::vector<Heard> want;
	};
	const Case cases[] = {
		/* (the last note-off at 1 s, the range's end at 2 s) */
		{ "notes within the range, and one after it",
		  { { 0.5, 0.5, 60 }, { 1, 1, 64 }, { 6, 1, 67 } },
		  { { 0x90, 60, 0.5 }, { 0x80, 60, 1 }, { 0x90, 64, 1 }, { 0x80, 64, 2 } } },
		{ "a note sounding at the range's end", { { 3, 2, 65 } }, { { 0x90, 65, 3 }, { 0x80, 65, 4 } } },
	};
	auto beats = [] (double b) { return Temporal::Beats::ticks ((int64_t) llrint (b * Temporal::ticks_per_beat)); };
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const std::string name = "keys" + std::to_string (++n);
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, name, PresentationInfo::max_order);
		ASSERT_EQ (mt.size (), 1u);
		std::shared_ptr<MidiTrack> t = mt.front ();
		t->input ()->disconnect (this);
		std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session (name);
		ASSERT_TRUE (src);
		std::shared_ptr<MidiModel> m (new MidiModel ());
		src->set_model (m);
		{
			auto lm = m->write_lock ();
			for (NoteAt const& note : c.notes) {
				m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Temporal::Beats> (0, beats (note.start), beats (note.length), note.key, 100)));
			}
		}
		ZELT::PropertyList plist;
		plist.add (Properties::name, name);
		plist.add (Properties::start, Temporal::timepos_t (Temporal::Beats ()));
		plist.add (Properties::length, Temporal::timecnt_t (Temporal::Beats (8, 0), Temporal::timepos_t (Temporal::Beats ())));
		std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
		ASSERT_TRUE (r);
		t->playlist ()->add_region (r, Temporal::timepos_t (0));
		m->ContentsChanged ();
		auto sample_at = [&] (double b) { return (double) r->source_beats_to_absolute_time (beats (b)).samples (); };
		const samplecnt_t length = (samplecnt_t) sample_at (4);
		ASSERT_EQ (length, 96000);

		/* (an export waits until every track can play from its start: a MIDI
		 * track can as soon as its events are built) */
		ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->ready_at (0); }, 5000));

		std::shared_ptr<PortExportMIDI> ch (new PortExportMIDI ());
		ch->set_port (t->output ()->midi (0));
		std::list<std::string> files = run_export ({ { name, { ch } } }, length);
		ASSERT_EQ (files.size (), 1u);
		const std::string path = files.front ();
		EXPECT_EQ (path.substr (path.size () - 4), ".mid");

		Noktal::SMF smf;
		ASSERT_EQ (smf.open (path), 0) << smf.last_error ();
		std::vector<Heard> heard;
		uint64_t ticks = 0;
		uint32_t delta, size;
		uint8_t const* buf;
		Noktal::event_id_t id;
		while (smf.read_event (delta, buf, size, id)) {
			ticks += delta;
			if (size == 3 && ((buf[0] & 0xf0) == 0x90 || (buf[0] & 0xf0) == 0x80)) {
				heard.push_back (Heard { (uint8_t) (buf[0] & 0xf0), buf[1], smf.seconds_at (ticks) * 48000 });
			}
		}
		ASSERT_EQ (heard.size (), c.want.size ());
		for (size_t i = 0; i < c.want.size (); ++i) {
			SCOPED_TRACE (i);
			EXPECT_EQ (heard[i].status, c.want[i].status);
			EXPECT_EQ (heard[i].key, c.want[i].key);
			/* (a tick of the file is 12.5 samples at 120 quarters a minute) */
			EXPECT_NEAR (heard[i].at, sample_at (c.want[i].at), 13.0);
		}
		EXPECT_EQ (smf.duration_pulses (), 4u * smf.ppqn ());
		EXPECT_NEAR (smf.seconds_at (smf.duration_pulses ()), 2.0, 1e-9);
	}
}

} // namespace
