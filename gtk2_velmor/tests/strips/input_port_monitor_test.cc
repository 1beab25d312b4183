/* The input port monitor: the history buffers it reads, the scope's five
 * seconds in either orientation (steps, clipping colour, the logarithmic
 * scale) read back from its surface, the bar's deflection law, which parts
 * a port type gets and how the options rebuild them, the MIDI activity
 * cells as pixels and the message labels that fit. */

#include <cmath>
#include <cstring>

#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "strips/meters/input_port_monitor.h"
#include "widgets/fastmeter.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

// Fixture with helpers that read a scope's surface pixel by pixel and fill sample buffers with
// steps of a known minimum and maximum.
class InputPortMonitorTest : public SessionFixture
{
protected:
	void TearDown () override
	{
		// The tests change these options in the configuration shared by the whole program. They
		// are set back here rather than in the tests, as this also runs after a failed ASSERT has
		// left the test body early.
		UIConfiguration& ui (UIConfiguration::instance ());
		ui.set_input_meter_scopes (true);
		ui.set_meter_style_led (false);
		ui.set_meter_hold (100.f);
		ui.set_show_waveform_clipping (true);
		// 1 is the logarithmic scale and 0 the linear one, as the test of the waveform laws shows.
		ui.set_waveform_scale (VELMOR::WaveformScale (1));
		SessionFixture::TearDown ();
	}

	/* red, green, blue and alpha of a surface pixel, alpha taken out */
	static void pixel (Cairo::RefPtr<Cairo::ImageSurface> s, int x, int y, int& r, int& g, int& b, int& a)
	{
		// Cairo may still hold back drawing; it has to be flushed before the bytes are read
		// directly.
		s->flush ();
		// Rows are found by the stride, as they may be padded. Read as one 32-bit word, a pixel
		// has alpha in its top byte on any byte order.
		uint32_t const p = *reinterpret_cast<uint32_t const*> (s->get_data () + y * s->get_stride () + x * 4);
		a = p >> 24;
		// Cairo stores colours multiplied by alpha: 64 at alpha 128 is really 128. Zero alpha
		// would divide by zero and gives 0 instead.
		auto un = [a] (uint32_t c) { return a ? (int) lrint (c * 255.0 / a) : 0; };
		r = un ((p >> 16) & 0xff);
		g = un ((p >> 8) & 0xff);
		b = un (p & 0xff);
	}
	// Compares colour only, with red in the top byte of `c` and its alpha ignored. A difference of
	// 2 allows for rounding in the stored colours, and a transparent pixel does not count as
	// black.
	static bool pixel_is (Cairo::RefPtr<Cairo::ImageSurface> s, int x, int y, Zedor2ezu::Color c)
	{
		int r, g, b, a;
		pixel (s, x, y, r, g, b, a);
		int const er = (c >> 24) & 0xff, eg = (c >> 16) & 0xff, eb = (c >> 8) & 0xff;
		return a > 0 && abs (r - er) <= 2 && abs (g - eg) <= 2 && abs (b - eb) <= 2;
	}
	static bool transparent (Cairo::RefPtr<Cairo::ImageSurface> s, int x, int y)
	{
		int r, g, b, a;
		pixel (s, x, y, r, g, b, a);
		return a == 0;
	}
	// Writes n samples at `lo` with a single `hi` in the middle. When n is one step and the buffer
	// starts on a step's edge, that step's minimum and maximum are exactly these two.
	static void feed (CircularSampleBuffer& b, int n, float lo, float hi)
	{
		std::vector<float> v (n, lo);
		v[n / 2] = hi;
		b.write (v.data (), v.size ());
	}
};

} // namespace

TEST_F (InputPortMonitorTest, BuffersHandOverMinMaxAndTheNewestEvents)
{
	CircularSampleBuffer sb (64);
	float const s[] = { .1f, -.4f, .3f, .9f, -.2f, .0f };
	sb.write (s, 6);
	// 7 lies outside the samples, so a read that widened the caller's range instead of setting it
	// would leave `hi` at 7.
	float lo = 7, hi = 7;
	// Takes the first four samples, .1, -.4, .3 and .9.
	EXPECT_TRUE (sb.read (lo, hi, 4));
	EXPECT_FLOAT_EQ (lo, -.4f);
	EXPECT_FLOAT_EQ (hi, .9f);
	EXPECT_FALSE (sb.read (lo, hi, 4)) << "two samples left: a step waits for all of its samples";
	// The refused read has used up nothing.
	EXPECT_EQ (sb.read_space (), 2u);
	// Two zeros complete the step: -.2, 0, 0, 0.
	sb.silence (2);
	EXPECT_TRUE (sb.read (lo, hi, 4));
	EXPECT_FLOAT_EQ (lo, -.2f);
	EXPECT_FLOAT_EQ (hi, 0.f);

	CircularEventBuffer eb (4);
	std::vector<CircularEventBuffer::Event> got;
	EXPECT_FALSE (eb.read (got));
	EXPECT_TRUE (got.empty ());
	// Six notes and the long message make seven writes into four places. What remains is notes 63,
	// 64 and 65 and the long message.
	for (uint8_t n = 60; n < 66; ++n) {
		uint8_t const on[3] = { 0x90, n, 100 };
		eb.write (on, 3);
	}
	uint8_t const sysex[5] = { 0xf0, 0x7e, 0x7f, 0x09, 0xf7 };
	eb.write (sysex, 5);
	EXPECT_TRUE (eb.read (got));
	ASSERT_EQ (got.size (), 4u) << "the oldest are overwritten";
	EXPECT_EQ (got[0].data[0], 0xf0) << "newest first";
	EXPECT_EQ (got[0].data[2], 0x7f) << "a long message keeps its first three bytes";
	EXPECT_EQ (got[1].data[1], 65);
	EXPECT_EQ (got[3].data[1], 63);
	// The list from the read before keeps its four events.
	EXPECT_FALSE (eb.read (got)) << "nothing new since the last read";
	EXPECT_EQ (got.size (), 4u);
}

// Both orientations run through the same checks, with steps turned into x and y by a small helper.
// Horizontal steps go from column 0 to the right, vertical ones from the bottom row 199 upwards.
TEST_F (InputPortMonitorTest, ScopeStepsColoursAndScrollsInBothOrientations)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	Zedor2ezu::Color const clip = ui.color ("clipped waveform");
	Zedor2ezu::Color const fill = ui.color ("waveform fill");
	// Alpha is masked out as pixel_is () ignores it; with equal colours the checks could not tell
	// clipped from plain.
	ASSERT_NE (clip & 0xffffff00, fill & 0xffffff00);
	ui.set_waveform_scale (VELMOR::WaveformScale (0));

	struct Case {
		InputPortMonitor::Orientation o;
		int aw, ah;         /* the allocation */
		int first, second;  /* column or row of the first two steps */
		// After two steps the horizontal position is the next free column, 2, while the vertical
		// one is the row last drawn, 198.
		int pos_after;
	} const cases[] = {
		{ InputPortMonitor::Horizontal, 202, 27, 0, 1, 2 },
		{ InputPortMonitor::Vertical, 27, 202, 199, 198, 198 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.o == InputPortMonitor::Horizontal ? "horizontal" : "vertical");
		InputPortMonitor::InputScope scope (48000, 300, 25, c.o);
		Gtk::Allocation a (0, 0, c.aw, c.ah);
		scope.size_allocate (a);
		// The drawing area is two pixels smaller than the allocation each way: 200 by 25.
		ASSERT_EQ (scope.surface ()->get_width (), c.aw - 2);
		ASSERT_EQ (scope.surface ()->get_height (), c.ah - 2);
		// 48000 * 5 / 200 = 1200 samples for each pixel of time.
		EXPECT_EQ (scope.samples_per_step (), 1200) << "five seconds over a 200-pixel time axis";

		CircularSampleBuffer sb (8192);
		float const cl = scope.clip_level ();
		EXPECT_NEAR (cl, pow (10.0, ui.get_waveform_clip_level () / 20.0), 1e-6);
		feed (sb, 1200, -.5f, cl);   /* peaks exactly at the clip level */
		feed (sb, 1200, -.5f, .5f);
		feed (sb, 600, -.9f, .9f);   /* half a step: stays in the buffer */
		// 3000 samples are waiting: two whole steps are drawn and 600 samples stay.
		scope.update (sb);
		EXPECT_EQ (scope.write_position (), c.pos_after);
		EXPECT_EQ (sb.read_space (), 600u);

		/* across the step, 12.5 pixels from the centre line: the half
		 * amplitude marks one quarter in from the edge */
		Cairo::RefPtr<Cairo::ImageSurface> s = scope.surface ();
		// Maps a step and a distance across it to x and y, so that one set of checks serves both
		// orientations.
		auto at = [&] (int step, int across, int& x, int& y) {
			if (c.o == InputPortMonitor::Horizontal) {
				x = step;
				y = across;
			} else {
				x = across;
				y = step;
			}
		};
		int x, y;
		// 12 is the middle one of 25 pixels, inside each drawn step.
		at (c.first, 12, x, y);
		EXPECT_TRUE (pixel_is (s, x, y, clip)) << "a peak at the clip level is drawn clipped";
		at (c.second, 12, x, y);
		EXPECT_TRUE (pixel_is (s, x, y, fill));
		// Half amplitude reaches from 6.25 to 18.75 across the step, so pixel 3 lies outside it.
		at (c.second, 3, x, y);
		EXPECT_TRUE (transparent (s, x, y)) << "beyond the half amplitude nothing is drawn";
		at (c.first + (c.o == InputPortMonitor::Horizontal ? 2 : -2), 12, x, y);
		EXPECT_TRUE (transparent (s, x, y)) << "the pending half step is not drawn";

		/* clipping display off: the same peak in the plain colour */
		ui.set_show_waveform_clipping (false);
		scope.parameter_changed ("show-waveform-clipping");
		// Completes the pending half step, which now holds a peak at the clip level and would be
		// drawn clipped with the option on.
		feed (sb, 600, -.5f, cl);
		scope.update (sb);
		int const third = c.o == InputPortMonitor::Horizontal ? 2 : 197;
		at (third, 12, x, y);
		EXPECT_TRUE (pixel_is (s, x, y, fill));
		ui.set_show_waveform_clipping (true);

		scope.clear ();
		// Clearing sets the position to 0 in both orientations, although vertical steps start at
		// the other end.
		EXPECT_EQ (scope.write_position (), 0);
		at (c.first, 12, x, y);
		EXPECT_TRUE (transparent (s, x, y));
	}
}

/* what a scope shows is its whole history: drawn frame by frame (each
 * frame handing on only the steps written since the last) it shows the
 * same as a scope drawn once with that history, also once the steps wrap
 * around its length, in both orientations */
TEST_F (InputPortMonitorTest, ScopeDrawnFrameByFrameShowsItsWholeHistory)
{
	// Renders the whole scope into a new, transparent picture, so nothing from an earlier frame
	// can help it look right.
	auto drawn = [] (InputPortMonitor::InputScope& scope, int w, int h) {
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		cairo_rectangle_t r = { 0, 0, (double) w, (double) h };
		scope.render (cr, &r);
		img->flush ();
		return img;
	};
	auto same = [] (Cairo::RefPtr<Cairo::ImageSurface> a, Cairo::RefPtr<Cairo::ImageSurface> b) {
		for (int y = 0; y < a->get_height (); ++y) {
			// Compares only the bytes of real pixels; padding at the end of a row may differ.
			if (memcmp (a->get_data () + y * a->get_stride (), b->get_data () + y * b->get_stride (), a->get_width () * 4) != 0) {
				return false;
			}
		}
		return true;
	};
	struct Case {
		InputPortMonitor::Orientation o;
		int aw, ah;
	} const cases[] = { { InputPortMonitor::Horizontal, 202, 27 }, { InputPortMonitor::Vertical, 27, 202 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.o == InputPortMonitor::Horizontal ? "horizontal" : "vertical");
		// This scope lives through all the frames and is drawn after each, so it has to piece its
		// picture together from what every frame added.
		InputPortMonitor::InputScope framed (48000, 300, 25, c.o);
		InputPortMonitor::InputScope once (48000, 300, 25, c.o);
		Gtk::Allocation a (0, 0, c.aw, c.ah);
		framed.size_allocate (a);
		once.size_allocate (a);
		/* (room for the largest frame's steps) */
		CircularSampleBuffer fb (1 << 20);
		CircularSampleBuffer ob (1 << 20);
		/* 3, 1, 40, 150 and 60 steps a frame: 254 steps, past the 200 there are */
		int step = 0;
		// The totals after each frame are 3, 4, 44, 194 and 254 steps, so the last frame is the
		// one that wraps.
		for (int n : { 3, 1, 40, 150, 60 }) {
			for (int i = 0; i < n; ++i, ++step) {
				// Multiplying by 37 gives neighbouring steps different heights, .1 and .396 for
				// the first two, and repeats only after 100 steps. A step drawn in the wrong place
				// therefore shows.
				float const v = .1f + .8f * (float) ((step * 37) % 100) / 100.f;
				// The two sides of the centre line differ, so a picture drawn upside down would
				// not pass.
				feed (fb, 1200, -v, v * .5f);
				feed (ob, 1200, -v, v * .5f);
			}
			framed.update (fb);
			// The picture is dropped on purpose: drawing it is what hands on the steps, leaving
			// the next frame only the new ones.
			drawn (framed, c.aw, c.ah);
			once.update (ob);
			InputPortMonitor::InputScope fresh (48000, 300, 25, c.o);
			fresh.size_allocate (a);
			/* the same history, never drawn before: sent whole */
			CircularSampleBuffer all (1 << 20);
			for (int k = 0; k < step; ++k) {
				// Has to be the same formula as above, or the two histories would differ.
				float const v = .1f + .8f * (float) ((k * 37) % 100) / 100.f;
				feed (all, 1200, -v, v * .5f);
			}
			fresh.update (all);
			// The first scope is drawn a second time here with no new steps, which has to show the
			// full history too.
			EXPECT_TRUE (same (drawn (framed, c.aw, c.ah), drawn (fresh, c.aw, c.ah))) << "after " << step << " steps";
		}
		/* cleared: nothing of the history is shown */
		framed.clear ();
		InputPortMonitor::InputScope empty (48000, 300, 25, c.o);
		empty.size_allocate (a);
		EXPECT_TRUE (same (drawn (framed, c.aw, c.ah), drawn (empty, c.aw, c.ah)));
	}
}

// Checks the two level laws as plain numbers first, then the logarithmic one again as pixels.
TEST_F (InputPortMonitorTest, DeflectionAndWaveformLaws)
{
	// Deflection is in percent and straight between fixed points. From -20 dB (50) to 0 dB (100)
	// it rises 2.5 per dB, so -6 gives 50 + 14 * 2.5 = 85. Levels beyond either end stay at 0 or
	// 100.
	struct { float db, deflection; } const bar[] = {
		{ -80.f, 0.f }, { -70.f, 0.f }, { -65.f, 1.25f }, { -60.f, 2.5f }, { -55.f, 5.f },
		{ -45.f, 11.25f }, { -35.f, 22.5f }, { -25.f, 40.f }, { -20.f, 50.f }, { -6.f, 85.f },
		{ -0.1f, 99.75f }, { 0.f, 100.f }, { 6.f, 100.f },
	};
	for (auto const& c : bar) {
		EXPECT_NEAR (InputPortMonitor::log0 (c.db), c.deflection, 1e-4) << c.db << " dBFS";
	}

	// The law is ((192 + dB) / 192) to the eighth power with the sign kept: -96 dB gives 0.5 to
	// the eighth, or 0.0039. A tolerance of 0 asks for an exact zero.
	struct { float v, g, tol; } const wave[] = {
		{ 1.f, 1.f, .01f },
		{ -1.f, -1.f, .01f },
		{ (float) pow (10.0, -96.0 / 20.0), 0.0039f, .0004f },
		{ (float) pow (10.0, -6.0 / 20.0), (float) pow (186.0 / 192.0, 8.0), .01f },
		{ 0.f, 0.f, 0.f },
		{ 1e-12f, 0.f, 0.f }, /* below -192 dB */
	};
	for (auto const& c : wave) {
		EXPECT_NEAR (InputPortMonitor::InputScope::log_meter (c.v), c.g, c.tol) << c.v;
	}

	/* the logarithmic option puts a quiet step far out from the centre */
	UIConfiguration& ui (UIConfiguration::instance ());
	// The number serves as the scale's value and as the answer expected from the scope.
	for (int log = 0; log < 2; ++log) {
		ui.set_waveform_scale (VELMOR::WaveformScale (log));
		InputPortMonitor::InputScope scope (48000, 200, 25, InputPortMonitor::Horizontal);
		Gtk::Allocation a (0, 0, 202, 27);
		scope.size_allocate (a);
		EXPECT_EQ (scope.logarithmic (), log == 1);
		CircularSampleBuffer sb (4096);
		feed (sb, 1200, -.1f, .1f); /* -20 dBFS: 0.1 linear, 0.41 on the log scale */
		scope.update (sb);
		// With 12.5 pixels to each side, 0.1 reaches 1.25 pixels from the centre and 0.41 about
		// 5.2. Only the second covers row 8.
		bool const lit = !transparent (scope.surface (), 0, 8);
		EXPECT_EQ (lit, log == 1) << "row 8, four pixels out from the centre line";
	}
}

TEST_F (InputPortMonitorTest, PartsFollowThePortTypeAndTheOptions)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	{
		// Not put in a window: the parts exist once the monitor is built.
		InputPortMonitor m (DataType::MIDI, 48000, InputPortMonitor::Vertical);
		EXPECT_FALSE (m.audio_bar ());
		EXPECT_FALSE (m.scope ());
		ASSERT_TRUE (m.event_meter ());
		ASSERT_TRUE (m.event_monitor ());
		float v[17] = {};
		v[3] = .5f;
		m.update (v);
		EXPECT_FLOAT_EQ (m.event_meter ()->value (3), .5f);
		m.clear ();
		EXPECT_FLOAT_EQ (m.event_meter ()->value (3), 0.f);
	}

	// Set before the monitor is built, so the scope has to start out hidden.
	ui.set_input_meter_scopes (false);
	InputPortMonitor* m = Gtk::manage (new InputPortMonitor (DataType::AUDIO, 48000, InputPortMonitor::Horizontal));
	_window->add (*m);
	show_window_with (*m);
	ASSERT_TRUE (m->audio_bar ());
	ASSERT_TRUE (m->scope ());
	EXPECT_FALSE (m->event_meter ());
	EXPECT_TRUE (m->audio_bar ()->get_visible ());
	EXPECT_FALSE (m->scope ()->get_visible ()) << "scopes switched off stay hidden through show-all";

	m->update (-6.f, -3.f);
	EXPECT_FLOAT_EQ (m->audio_bar ()->get_level (), .85f);
	// -3 dB lies 17 dB above the -20 dB point: 50 + 17 * 2.5 = 92.5 percent, or .925 as a level.
	EXPECT_FLOAT_EQ (m->audio_bar ()->get_peak (), InputPortMonitor::log0 (-3.f) / 100.f);

	ui.set_meter_hold (40.f);
	// The option reaches a monitor that already exists.
	EXPECT_EQ (m->audio_bar ()->hold_count (), 40);
	// Static because the callback is a plain function pointer and its lambda can capture nothing.
	static bool gone;
	gone = false;
	// Watches the old bar being destroyed. Comparing pointers would not do, as the new bar could
	// be given the same address.
	m->audio_bar ()->add_destroy_notify_callback (nullptr, [] (void*) -> void* { gone = true; return nullptr; });
	ui.set_meter_style_led (true);
	EXPECT_TRUE (gone) << "a new bar for the LED style";
	ASSERT_TRUE (m->audio_bar ());
	EXPECT_TRUE (m->audio_bar ()->get_visible ());
	// The new bar has to take over the hold time set for the old one.
	EXPECT_EQ (m->audio_bar ()->hold_count (), 40);

	CircularSampleBuffer sb (1 << 16);
	// Asked of the scope, since its size in this window is not fixed by the test.
	int const spp = m->scope ()->samples_per_step ();
	feed (sb, spp, -1.f, 1.f);
	m->update (sb);
	// The hidden scope still takes its steps.
	EXPECT_NE (m->scope ()->write_position (), 0);
	m->clear ();
	EXPECT_FLOAT_EQ (m->audio_bar ()->get_level (), 0.f);
	EXPECT_EQ (m->scope ()->write_position (), 0);
}

TEST_F (InputPortMonitorTest, MessageLabelsAndWhatFits)
{
	// The upper half of the first byte picks the label and the lower half is not shown. Notes
	// count octaves from -1, so 60 is 60 / 12 - 1 = 4, or C4. Controllers are printed in hex and
	// programs in decimal.
	struct { uint8_t b[3]; char const* text; } const cases[] = {
		{ { 0x80, 60, 0 }, "Off  C4" },
		{ { 0x91, 61, 90 }, "On  C#4" },
		{ { 0xa2, 0, 5 }, "KP  C-1" },
		{ { 0xb0, 0x07, 0x64 }, "CC07 64" },
		{ { 0xc3, 5, 0 }, "PC   5 " },
		{ { 0xd0, 0x7f, 0 }, "CP 7f  " },
		{ { 0xe0, 0x00, 0x40 }, "PB 2000" },
		{ { 0xe0, 0x7f, 0x7f }, "PB 3fff" },
		{ { 0xf0, 0x7e, 0x7f }, " SysEx " },
	};
	for (auto const& c : cases) {
		// Pitch bend joins two 7-bit halves, low one first: 0x00 and 0x40 make 0x40 * 128 =
		// 0x2000.
		EXPECT_EQ (InputPortMonitor::EventMonitor::message_text (CircularEventBuffer::Event (c.b, 3)), c.text);
	}
	uint8_t const data[3] = { 0x3c, 0x40, 0 };
	std::string const raw = InputPortMonitor::EventMonitor::message_text (CircularEventBuffer::Event (data, 3));
	EXPECT_FALSE (raw.empty ());
	EXPECT_EQ (raw.find ("On"), std::string::npos) << "a data byte is not read as a status";

	/* forty messages: each layout shows the newest ones that fit */
	CircularEventBuffer eb (64);
	// All forty fit into the buffer's 64 places, so only the layout limits what is shown. The last
	// controller is 39, which is 27 in hex.
	for (uint8_t n = 0; n < 40; ++n) {
		uint8_t const cc[3] = { 0xb0, n, 1 };
		eb.write (cc, 3);
	}
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 4));
	_window->add (*row);
	InputPortMonitor* h = Gtk::manage (new InputPortMonitor (DataType::MIDI, 48000, InputPortMonitor::Horizontal));
	InputPortMonitor* v = Gtk::manage (new InputPortMonitor (DataType::MIDI, 48000, InputPortMonitor::Vertical));
	row->pack_start (*h, false, false);
	row->pack_start (*v, false, false);
	show_window_with (*v);
	for (InputPortMonitor* m : { h, v }) {
		// Both monitors read the same buffer in turn, so reading it for the first must leave the
		// messages there for the second.
		m->update (eb);
		std::vector<std::string> const shown = m->event_monitor ()->shown ();
		// The first entries are looked at next, which needs a list that is not empty.
		ASSERT_FALSE (shown.empty ());
		EXPECT_LT (shown.size (), 40u) << "only what fits";
		EXPECT_EQ (shown[0], "CC27 01") << "the newest message comes first";
		EXPECT_EQ (shown[1], "CC26 01");
	}
	std::vector<std::string> const hs = h->event_monitor ()->shown ();
	EXPECT_GE (hs.size (), 2u);

	/* the activity cells: the lit one differs from its unlit neighbours,
	 * which look alike, until the meter is cleared */
	InputPortMonitor::EventMeter* em = v->event_meter ();
	float lit[17] = {};
	lit[0] = 1.f;
	v->update (lit);
	drain ();
	Pixels p = grab (*em);
	int const cell = em->cell_height ();
	// The probe sits in the fourth row of a cell, which a smaller cell would not safely contain.
	ASSERT_GT (cell, 4);
	// Looks at the same spot inside each cell: with a height of 10, cell 2 is probed at y = 1 + 20
	// + 3 = 24.
	auto cell_px = [&] (Pixels const& q, int i) { return q.at (3, 1 + cell * i + 3); };
	EXPECT_NE (cell_px (p, 0), cell_px (p, 1));
	EXPECT_EQ (cell_px (p, 1), cell_px (p, 2));
	v->clear ();
	drain ();
	// Grabbed again, as the first picture still shows the lit cell.
	p = grab (*em);
	EXPECT_EQ (cell_px (p, 0), cell_px (p, 1));
}
