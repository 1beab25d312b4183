/* The multichannel level meter: a -18 dBFS sine through a track shows, for
 * every meter type, at the deflection of that type's law (read back from
 * the drawn bar); bar widths and rebuilds by channel count; the colours and
 * knees of each type; the peak highlight and its resets. */

#include <cmath>

#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

class LevelMeterTest : public SessionFixture
{
protected:
	/* tracks fed with a -18 dBFS sine of 1 kHz on every capture channel,
	 * metered at their input */
	std::vector<std::shared_ptr<AudioTrack>> sine_tracks (uint32_t n)
	{
		float const amp = powf (10.f, -18.f / 20.f);
		for (uint32_t c = 0; c < _dummy->input_channels (); ++c) {
			_dummy->set_generator (c, DummyBackend::SineWave, 1000.f, amp);
		}
		std::vector<std::string> phys;
		_engine->get_physical_inputs (DataType::AUDIO, phys);
		EXPECT_FALSE (phys.empty ());
		std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (n);
		for (auto const& tr : t) {
			tr->input ()->disconnect (this);
			tr->input ()->connect (tr->input ()->nth (0), phys[0], this);
			tr->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
			tr->set_meter_point (MeterInput);
		}
		return t;
	}
};

/* rows of the bar that are lit: from the bottom to the highest pixel that
 * differs from the same bar drawn empty (in the middle column) */
int
lit_height (Pixels const& empty, Pixels const& lit)
{
	int const x = lit.width / 2;
	for (int y = 0; y < lit.height; ++y) {
		if (lit.at (x, y) != empty.at (x, y)) {
			return lit.height - 1 - y;
		}
	}
	return 0;
}

} // namespace

TEST_F (LevelMeterTest, EveryTypeShowsAMinus18dBSineAtItsLaw)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	ui.set_meter_line_up_level (MeterLineUp (2));
	ui.set_meter_line_up_din (MeterLineUp (3));
	ui.set_meter_vu_standard (VUMeterStandard (2));

	/* the deflection of -18 dBFS by each law, worked out by hand */
	struct Case {
		MeterType type;
		char const* name;
		float deflection;
	} const cases[] = {
		{ MeterPeak, "Peak (+6dBFS)", 55.f / 115.f },
		{ MeterKrms, "RMS + Peak", 55.f / 115.f },
		{ MeterK20, "K20/RMS", 1.f - 18.f / 65.f },
		{ MeterK14, "K14/RMS", 1.f - 18.f / 59.f },
		{ MeterK12, "K12/RMS", 1.f - 18.f / 57.f },
		{ MeterIEC1DIN, "IEC1/DIN", 0.5586f },
		{ MeterIEC1NOR, "IEC1/Nordic", 42.f / 54.f },
		{ MeterIEC2BBC, "IEC2/BBC", 0.5f },
		{ MeterIEC2EBU, "IEC2/EBU", 0.5f },
		{ MeterVU, "VU (0VU = +4 dBu)", 0.42726f },
		{ MeterPeak0dB, "Peak (0dBFS)", 0.55f },
	};
	size_t const n = sizeof (cases) / sizeof (cases[0]);
	std::vector<std::shared_ptr<AudioTrack>> t = sine_tracks (n);

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 4));
	_window->add (*row);
	std::vector<LevelMeterHBox*> meters;
	int const len = 300;
	for (size_t i = 0; i < n; ++i) {
		t[i]->set_meter_type (cases[i].type);
		LevelMeterHBox* m = Gtk::manage (new LevelMeterHBox (_session.get ()));
		m->set_meter (t[i]->shared_peak_meter ().get ());
		m->setup_meters (len, 10, 2);
		row->pack_start (*m, false, false);
		meters.push_back (m);
	}
	show_window_with (*meters.back ());

	/* the empty bars, then the engine's readings after the slowest
	 * ballistics (VU, PPM) have settled */
	std::vector<Pixels> empty;
	for (auto* m : meters) {
		ASSERT_EQ (m->n_bars_packed (), 1u);
		m->update_meters ();
		m->clear_meters (true);
		empty.push_back (grab (*m->bar (0)));
	}
	run_cycles (500);
	for (size_t i = 0; i < n; ++i) {
		EXPECT_NEAR (t[i]->shared_peak_meter ()->meter_level (0, cases[i].type), -18.f, 0.5f) << cases[i].name << ": the engine's reading";
		meters[i]->update_meters ();
		meters[i]->clear_meters (true);
	}
	for (int k = 0; k < 3; ++k) {
		run_cycles (4);
		for (auto* m : meters) {
			m->update_meters ();
		}
	}
	for (size_t i = 0; i < n; ++i) {
		EXPECT_EQ (meters[i]->meter_type_shown (), cases[i].type);
		Pixels const lit = grab (*meters[i]->bar (0));
		int const expected = (int) floorf (cases[i].deflection * (lit.height - 2));
		EXPECT_NEAR (lit_height (empty[i], lit), expected, 3) << cases[i].name << " at -18 dBFS";
	}
}

TEST_F (LevelMeterTest, LawsAndKneesOfTheTypes)
{
	struct Law {
		MeterType type;
		float x;
		int lul, lud, vus;
		float level;
	} const laws[] = {
		{ MeterPeak, -80, 2, 3, 2, 0 },
		{ MeterPeak, 10, 2, 3, 2, 1 },
		{ MeterPeak0dB, 0, 2, 3, 2, 1 },
		{ MeterPeak0dB, -45, 2, 3, 2, (0.75f * -45 + 45) / 100.f },
		{ MeterK20, -70, 2, 3, 2, 500.f * powf (10.f, -50.f / 20.f) / 65.f },
		{ MeterIEC1NOR, -65, 2, 3, 2, 0 },
		{ MeterIEC1NOR, -18, 0, 3, 2, 48.f / 54.f },        /* line-up -24: +6 */
		{ MeterIEC2EBU, -40, 2, 3, 2, 2.2587698f * powf (10.f, -2.f) },
		{ MeterVU, -18, 2, 3, 0, std::min (1.f, 6.77165f * powf (10.f, -18.f / 20.f)) },
		{ MeterIEC1DIN, -18, 2, 0, 2, 0.f },                /* filled below: din(-9) */
	};
	for (auto const& l : laws) {
		float level, peak;
		MeterLaw::deflection (l.type, l.x, l.x, l.lul, l.lud, l.vus, level, peak);
		float want = l.level;
		if (l.type == MeterIEC1DIN) {
			want = sqrtf (sqrtf (2.3676f * powf (10.f, -9.f / 20.f))) - 0.1803f;
		}
		EXPECT_NEAR (level, want, 1e-4) << "type " << (int) l.type << " at " << l.x;
	}

	/* knees: the 0 dBFS peak meter's first knee follows the line-up level */
	EXPECT_FLOAT_EQ (MeterLaw::scheme (MeterPeak0dB, false, 3).stop[0], 71.875f);
	EXPECT_FLOAT_EQ (MeterLaw::scheme (MeterPeak0dB, false, 7).stop[0], 63.25f);
	EXPECT_NEAR (MeterLaw::scheme (MeterIEC1DIN, false, 2).stop[0], 41.18f, 0.05f);
	EXPECT_NEAR (MeterLaw::scheme (MeterVU, false, 2).stop[3], 98.04f, 0.05f);

	/* K meters have fixed colours; BBC one colour; VU two */
	MeterLaw::Scheme const k = MeterLaw::scheme (MeterK20, false, 2);
	EXPECT_EQ (k.c[0], 0x008800ffu);
	EXPECT_EQ (k.c[4], 0xffff00ffu);
	EXPECT_EQ (k.c[9], 0xff0000ffu);
	MeterLaw::Scheme const bbc = MeterLaw::scheme (MeterIEC2BBC, false, 2);
	for (int i = 1; i < 10; ++i) {
		EXPECT_EQ (bbc.c[i], bbc.c[0]);
	}
	MeterLaw::Scheme const vu = MeterLaw::scheme (MeterVU, false, 2);
	EXPECT_EQ (vu.c[5], UIConfiguration::instance ().color ("meter color1"));
	EXPECT_EQ (vu.c[6], UIConfiguration::instance ().color ("meter color6"));
}

TEST_F (LevelMeterTest, BarsFollowChannelsTypeAndLimits)
{
	std::vector<std::shared_ptr<AudioTrack>> two = add_tracks (1, 2, "Two");
	std::shared_ptr<PeakMeter> pm = two[0]->shared_peak_meter ();
	LevelMeterHBox* m = Gtk::manage (new LevelMeterHBox (_session.get ()));
	_window->add (*m);
	m->set_meter (pm.get ());
	m->setup_meters (100, 6, 2);
	show_window_with (*m);

	uint32_t const n = pm->input_streams ().n_audio ();
	ASSERT_GE (n, 1u);
	float const s = UIConfiguration::instance ().get_ui_scale ();
	int const regular = (int) lrintf (6 * s);
	ASSERT_EQ (m->n_bars_packed (), n);
	if (n < 3) {
		EXPECT_EQ (m->bar (0)->size_request ().width, regular);
	}

	/* a new type recreates the bars with that type's colours */
	uint32_t const peak_colour = m->bar (0)->color_at (0.01f);
	pm->set_meter_type (MeterK20);
	run_until ([&] { return m->meter_type_shown () == MeterK20; });
	EXPECT_EQ (m->meter_type_shown (), MeterK20);
	EXPECT_EQ (m->bar (0)->color_at (0.01f) & 0xffffff00, 0x00880000u) << "rebuilt with the K-meter colours";
	EXPECT_NE (m->bar (0)->color_at (0.01f), peak_colour);

	/* limits hide bars beyond the count, keep them packed */
	m->set_max_audio_meter_count (1);
	if (n > 1) {
		EXPECT_TRUE (m->bar_packed (1));
		EXPECT_FALSE (m->bar (1)->get_visible ());
	}
	EXPECT_TRUE (m->bar (0)->get_visible ());

	/* highlight: a maximum at or above "meter-peak" lights the bar; a
	 * left release clears levels but keeps the light; clear_meters(true)
	 * puts it out */
	float const amp = powf (10.f, -6.f / 20.f);
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, amp);
	std::vector<std::string> phys;
	_engine->get_physical_inputs (DataType::AUDIO, phys);
	two[0]->input ()->disconnect (this);
	two[0]->input ()->connect (two[0]->input ()->nth (0), phys[0], this);
	two[0]->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
	two[0]->set_meter_point (MeterInput);
	UIConfiguration::instance ().set_meter_peak (-10.f);
	run_cycles (40);
	m->update_meters ();
	EXPECT_TRUE (m->bar (0)->get_highlight ()) << "-6 dBFS is over a -10 dBFS threshold";
	release (*m->bar (0), 1);
	EXPECT_TRUE (m->bar (0)->get_highlight ());
	EXPECT_EQ (m->bar (0)->get_level (), 0.f);
	m->clear_meters (true);
	EXPECT_FALSE (m->bar (0)->get_highlight ());
	UIConfiguration::instance ().set_meter_peak (0.f);
}

TEST_F (LevelMeterTest, ScaleLabelsNeverRunIntoEachOther)
{
	/* the crowded end of each scale loses labels, never legibility; a tall
	 * scale shows them all */
	struct Case {
		MeterType type;
		int height;
	} const cases[] = {
		{ MeterPeak, 250 }, { MeterPeak, 120 }, { MeterPeak, 2000 }, { MeterK20, 250 },   { MeterK14, 250 },
		{ MeterVU, 250 },   { MeterIEC1DIN, 250 }, { MeterIEC1NOR, 250 }, { MeterIEC2BBC, 90 }, { MeterPeak0dB, 250 },
	};
	int const th = 11;
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "type " << (int) c.type << ", " << c.height << " px");
		std::vector<std::pair<float, float>> const marks = VelmorMeter::scale_marks (c.type);
		std::vector<VelmorMeter::LabelRow> const rows = VelmorMeter::label_rows (marks, c.height, th);
		ASSERT_FALSE (rows.empty ());
		EXPECT_EQ (rows.front ().value, marks.front ().first) << "the top mark is always labelled";
		for (size_t i = 0; i < rows.size (); ++i) {
			EXPECT_GE (rows[i].top, 0.0);
			EXPECT_LE (rows[i].top + th, c.height);
			if (i > 0) {
				EXPECT_GE (rows[i].top, rows[i - 1].top + th) << rows[i - 1].value << " and " << rows[i].value;
			}
		}
		if (c.height >= 2000) {
			EXPECT_EQ (rows.size (), marks.size ());
		}
	}

	/* MIDI velocity marks come bottom up; their labels still stack top down */
	std::vector<std::pair<float, float>> const velocity = { { 0.f, 0.f }, { 64.f, 64 / 127.f }, { 127.f, 1.f } };
	std::vector<VelmorMeter::LabelRow> const rows = VelmorMeter::label_rows (velocity, 100, th);
	ASSERT_EQ (rows.size (), 3u);
	EXPECT_EQ (rows[0].value, 127.f);
	EXPECT_EQ (rows[2].value, 0.f);
	EXPECT_EQ (rows[2].top, 100 - th);
}
