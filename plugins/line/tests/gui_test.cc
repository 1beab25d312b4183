// The line's GUIs opened in a suil-based host under Xvfb: entry points,
// refusal without a parent, a drawn frame and mouse drags that write ports
// back to the host with touch notifications, and the same GUIs in hosts that
// offer no touch functions.
#include "gui_host.h"
#include "lv2_host.h"

#include <dlfcn.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>

// After gtest: Xlib's macros clash with gtest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace line_test;

namespace {

struct GuiCase {
	const char* bundle;
	const char* path;
	int width, height;
	uint32_t drag_port;
	double drag_x, drag_y;   // control centre in GL units
	bool horizontal;
	const char* stereo_suffix = "/stereo";
};

const GuiCase GUIS[] = {
	{"tavrene", "/lv2/ZAVU", 1000, 600, 52, 1.6466667 - 0.1 + 0.0, -0.9333333, true},
	{"paldrin", "/lv2/VocalEq", 600, 420, 4, -0.38, 0.67, true},
	{"quorvel", "/lv2/vq-me", 920, 420, 0, -1.284, 0.72, true},
	{"rintosh", "/lv2/BassEq", 600, 420, 4, -0.38, -0.82, true},
	{"tembrel", "/lv2/vq-eq", 600, 420, 0, -0.545, -0.84, true},
	{"morvick", "/lv2/vqComp", 600, 475, 7, -0.21, 0.055 - 0.09, true},   // the release slider
	{"kembrol", "/lv2/vq-eg", 600, 475, 6, -0.63, -0.06, false},          // the depth knob
	{"hilbrek", "/lv2/vq-ds", 555, 440, 3, 0.953, -0.715, false},        // the Hi Depth knob
	{"welkran", "/lv2/vq-lc", 400, 300, 3, 0.85, -0.82, true},           // the knee slider
	{"varnost", "/lv2/sustain", 380, 250, 0, 0.0, -0.2, false},          // the sustain knob
	{"dastrel", "/lv2/vq-mc", 608, 540, 23, 0.886, -0.745, true},        // the makeup slider
	{"frelmon", "/lv2/zpDrum", 600, 475, 5, 1.101, -0.471, false},       // the output trim
	{"nurvell", "/lv2/vq-tg", 400, 475, 6, 0.03, -0.087, false, "#stereo"},   // the trigger threshold
	{"jorvelt", "/lv2/SpectComp", 640, 400, 11, -0.885, -0.71, false},   // the output trim
	{"quenlar", "/lv2/osk_delay", 580, 580, 0, 0.709, 0.695, false},     // the mix knob
	{"belvoss", "/lv2/orbelle-delay", 535, 346, 7, 1.0116, -0.4162, false, ""},   // the wet knob
	{"yastrin", "/lv2/orbelle-eq", 800, 450, 16, 1.5644, -0.9111, true, "/mono"},   // the master entry
	{"zindrel", "/lv2/orbelle-comp", 616, 448, 4, 0.3527, 0.0647, true, "/mono"},   // the transfer curve
	{"cavrolt", "/lv2/orbelle-exp", 616, 448, 4, 0.3527, 0.0647, true, "/mono"},
	{"gorvane", "/lv2/zpPhaser", 550, 400, 2, 0.988, 0.54, false},        // the mix knob
	{"lunvask", "/lv2/zpTremolo", 550, 315, 27, -1.1683, -0.2698, false},  // the BPM knob
	{"ulvaric", "/lv2/zpGlide", 360, 180, 1, 0.0, -0.3, false},           // the delay knob
	{"sorquin", "/lv2/quellorn_plus", 716, 384, 4, -0.93, -0.65, false},   // the room size knob
};

std::string library_of(const char* bundle)
{
	return std::string(LINE_LV2_DIR) + "/" + bundle + ".lv2/" + bundle + ".so";
}

void pixel_of(const GuiCase& c, double gx, double gy, int* x, int* y)
{
	const double gl_w = 2.0 * c.width / c.height;
	*x = (int)((gx + gl_w / 2) / gl_w * c.width);
	*y = (int)((1.0 - gy) / 2.0 * c.height);
}

LV2_URID map_cb(LV2_URID_Map_Handle, const char* u)
{
	return World::get().urids().map(u);
}

void write_nothing(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}
void touch_nothing(LV2UI_Feature_Handle, uint32_t, bool) {}

void PrintTo(const GuiCase& c, std::ostream* os)
{
	*os << c.bundle;
}

} // namespace

class LineGui : public testing::TestWithParam<GuiCase> {};

TEST_P(LineGui, EntryPointsAndRefusals)
{
	const GuiCase& c = GetParam();
	void* lib = dlopen(library_of(c.bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr) << dlerror();
	auto get = (LV2UI_DescriptorFunction)dlsym(lib, "lv2ui_descriptor");
	ASSERT_NE(get, nullptr);
	const LV2UI_Descriptor* d = get(0);
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(std::string(d->URI), uri(std::string(c.path) + "/gui"));
	EXPECT_EQ(get(1), nullptr);
	EXPECT_NE(d->extension_data(LV2_UI__idleInterface), nullptr);
	EXPECT_EQ(d->extension_data(LV2_UI__resize), nullptr);
	EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
	// Only the plug-in's own symbols are exported.
	EXPECT_EQ(dlsym(lib, "plugin_view_create"), nullptr);

	const std::string bundle_dir = std::string(LINE_LV2_DIR) + "/" + c.bundle + ".lv2/";
	LV2_URID_Map map = {nullptr, map_cb};
	LV2UI_Touch touch = {nullptr, touch_nothing};
	LV2_Feature map_f = {LV2_URID__map, &map};
	LV2_Feature touch_f = {LV2_UI__touch, &touch};
	LV2UI_Widget widget = nullptr;
	{
		const LV2_Feature* features[] = {&map_f, nullptr};
		testing::internal::CaptureStderr();
		LV2UI_Handle h = d->instantiate(d, uri(std::string(c.path) + "/mono").c_str(), bundle_dir.c_str(),
		                                write_nothing, nullptr, &widget, features);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(h, nullptr);
		// Touch is not asked for: what is missing is the parent.
		EXPECT_EQ(err.find("touch"), std::string::npos) << err;
		EXPECT_NE(err.find("error: No parent window provided.\n"), std::string::npos);
	}
	{
		const LV2_Feature* features[] = {&map_f, &touch_f, nullptr};
		testing::internal::CaptureStderr();
		LV2UI_Handle h = d->instantiate(d, uri(std::string(c.path) + "/mono").c_str(), bundle_dir.c_str(),
		                                write_nothing, nullptr, &widget, features);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(h, nullptr);
		EXPECT_NE(err.find("error: No parent window provided.\n"), std::string::npos);
	}
	dlclose(lib);
}

TEST_P(LineGui, OpensDrawsAndDragWritesWithTouch)
{
	const GuiCase& c = GetParam();
	// Every picture the GUI draws is in its bundle (a missing one is named on
	// standard output when it is first drawn).
	std::fflush(stdout);
	testing::internal::CaptureStdout();
	GuiHost host(c.bundle, std::string(c.path) + c.stereo_suffix);
	ASSERT_TRUE(host.ok());
	host.pump(600);
	ASSERT_NE(host.gui_window(), 0u);
	EXPECT_EQ(host.width(), c.width);
	EXPECT_EQ(host.height(), c.height);
	// Under load the first frames may take a while: wait for a drawn frame.
	size_t colours = 0;
	for (int i = 0; i < 200 && (colours = host.distinct_colours()) <= 20; ++i)
		host.pump(100);
	EXPECT_GT(colours, 20u);
	host.pump(200);
	std::fflush(stdout);
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(printed.find("File not found"), std::string::npos) << printed;
	if (const char* dir = std::getenv("LINE_GUI_SNAPSHOT_DIR"))
		host.save_ppm(std::string(dir) + "/" + c.bundle + ".ppm");

	int x, y;
	pixel_of(c, c.drag_x, c.drag_y, &x, &y);
	const float before = host.port(c.drag_port);
	host.writes.clear();
	host.touches.clear();
	host.drag(1, x, y, c.horizontal ? x + 60 : x, c.horizontal ? y : y - 60, 12);
	for (int i = 0; i < 50 && (host.touches.empty() || host.touches.back().grabbed); ++i)
		host.pump(100);
	bool wrote = false;
	for (const Write& w : host.writes)
		if (w.port == c.drag_port)
			wrote = true;
	EXPECT_TRUE(wrote);
	EXPECT_GT(host.port(c.drag_port), before);
	ASSERT_GE(host.touches.size(), 2u);
	EXPECT_EQ(host.touches.front().port, c.drag_port);
	EXPECT_TRUE(host.touches.front().grabbed);
	EXPECT_EQ(host.touches.back().port, c.drag_port);
	EXPECT_FALSE(host.touches.back().grabbed);
}

// Without touch functions (none offered, or a feature that carries none with
// the external-UI features beside the parent, as Carla's bridge hands them):
// the GUI opens, draws and its drags write ports.
TEST_P(LineGui, OpensAndDragsWithoutTouchFunctions)
{
	const GuiCase& c = GetParam();
	for (GuiHost::TouchOffer offer : {GuiHost::TouchOffer::Absent, GuiHost::TouchOffer::Empty}) {
		SCOPED_TRACE(offer == GuiHost::TouchOffer::Absent ? "no touch feature"
		                                                   : "a touch feature without functions, the external-UI features beside");
		GuiHost host(c.bundle, std::string(c.path) + c.stereo_suffix, 48000.0, offer);
		ASSERT_TRUE(host.ok()) << "the GUI refused to open";
		host.pump(300);
		ASSERT_NE(host.gui_window(), 0u);
		size_t colours = 0;
		for (int i = 0; i < 200 && (colours = host.distinct_colours()) <= 20; ++i)
			host.pump(100);
		EXPECT_GT(colours, 20u);
		int x, y;
		pixel_of(c, c.drag_x, c.drag_y, &x, &y);
		const float before = host.port(c.drag_port);
		host.drag(1, x, y, c.horizontal ? x + 60 : x, c.horizontal ? y : y - 60, 12);
		for (int i = 0; i < 50 && host.port(c.drag_port) <= before; ++i)
			host.pump(100);
		EXPECT_GT(host.port(c.drag_port), before);
		EXPECT_TRUE(host.touches.empty());
	}
}

INSTANTIATE_TEST_SUITE_P(Line, LineGui, testing::ValuesIn(GUIS),
                         [](const testing::TestParamInfo<GuiCase>& i) { return std::string(i.param.bundle); });

TEST(ConsoleEqGui, HandshakeOnOpenAndClose)
{
	std::vector<uint32_t> atoms;
	{
		GuiHost host("tavrene", "/lv2/ZAVU/mono");
		ASSERT_TRUE(host.ok());
		host.pump(200);
		atoms = host.atom_writes;
		ASSERT_EQ(atoms.size(), 1u);
		EXPECT_EQ(atoms[0], 0u);
	}
}

TEST(ConsoleEqGui, PresetAndBypassCompare)
{
	GuiHost host("tavrene", "/lv2/ZAVU/stereo");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	// "Kick" is the fifth preset button (design pixels: centre 563, 580).
	host.writes.clear();
	host.move(563, 580);
	host.press(1);
	host.release(1);
	host.pump(200);
	EXPECT_EQ(host.writes.size(), 51u);
	EXPECT_EQ(host.port(2), 1.0f);
	EXPECT_EQ(host.port(3), 9.0f);
	EXPECT_FLOAT_EQ(host.port(5), 419.428f);
	EXPECT_EQ(host.port(4), -9.0f);
	EXPECT_FLOAT_EQ(host.port(6), 0.91f);
	EXPECT_EQ(host.port(43), 14.0f);
	EXPECT_FLOAT_EQ(host.port(45), 101.286f);
	EXPECT_EQ(host.port(52), 0.0f);
	// Holding bypass-compare switches every band and section off; releasing restores them.
	host.set_port(52, 3.0f);
	host.pump(100);
	host.move(977, 22);
	host.press(1);
	host.pump(100);
	EXPECT_EQ(host.port(2), 0.0f);
	EXPECT_EQ(host.port(42), 0.0f);
	EXPECT_EQ(host.port(52), 0.0f);
	host.release(1);
	host.pump(100);
	EXPECT_EQ(host.port(2), 1.0f);
	EXPECT_EQ(host.port(42), 1.0f);
	EXPECT_EQ(host.port(37), 1.0f);
	EXPECT_EQ(host.port(52), 3.0f);
}

// The level ports carry a mean square (power); each meter's bar stands for
// its square root on the 60 dB scale, read from the window's pixels. The
// output meter gets a tenth of the input's power, so it stands 10 dB lower.
TEST(ConsoleEqGui, MetersShowTheAmplitudeOfTheLevelPorts)
{
	GuiHost host("tavrene", "/lv2/ZAVU/stereo");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	// The wells: x 948..964 (in) and 972..988 (out); the scale runs from
	// y 556 (-60 dB) up to y 386 (0 dB). The bar is lit from the bottom up
	// (its rows are far brighter than the black well), so its height is the
	// run of lit rows above the bottom.
	const int bottom = 556, span = 170;
	auto bar_db = [&](int x) {
		int y = bottom - 1;
		while (y >= bottom - span - 4 && host.brightness(x, y) > 150)
			--y;
		return 60.0 * (bottom - 1 - y) / span - 60.0;
	};
	struct Case {
		float power;
		double db;   // of the input meter
	};
	const Case cases[] = {
		{0.01f, -20.0},     // a -20 dB amplitude: two thirds of the scale
		{0.005f, -23.01},   // a -20 dBFS sine, 3 dB below its peak
		{1e-4f, -40.0},
		{1.0f, 0.0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.power);
		host.set_port(53, c.power);
		host.set_port(54, c.power * 0.1f);
		const double want_out = c.db - 10.0;
		for (int i = 0; i < 100 && (std::fabs(bar_db(956) - c.db) > 1.0 || std::fabs(bar_db(980) - want_out) > 1.0);
		     ++i)
			host.pump(50);
		// One pixel of the bar is about 0.35 dB; a scale mark may touch its top.
		EXPECT_NEAR(bar_db(956), c.db, 1.0);
		EXPECT_NEAR(bar_db(980), want_out, 1.0);
	}
}

TEST(GraphicEqGui, PaintingAcrossBandsWritesEachBand)
{
	GuiHost host("tembrel", "/lv2/vq-eq/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	const GuiCase& c = GUIS[4];
	int x0, y0, x1, y1;
	pixel_of(c, -1.143, 0.3, &x0, &y0);
	pixel_of(c, -1.143 + 0.254 * 9, 0.3, &x1, &y1);
	host.drag(1, x0, y0, x1, y1, 30);
	host.pump(100);
	int painted = 0;
	for (uint32_t p = 1; p <= 10; ++p)
		if (host.port(p) > 3.0f)
			++painted;
	EXPECT_EQ(painted, 10);
	// Every grab is released again.
	int balance = 0;
	for (const Touch& t : host.touches)
		balance += t.grabbed ? 1 : -1;
	EXPECT_EQ(balance, 0);
	// The right button clears what it crosses.
	host.drag(3, x0, y0, x1, y1, 30);
	host.pump(100);
	for (uint32_t p = 1; p <= 10; ++p)
		EXPECT_EQ(host.port(p), 0.0f) << p;
}

TEST(ConsoleEqGui, DisplayMessagesAreCheckedBeforeUse)
{
	GuiHost host("tavrene", "/lv2/ZAVU/mono");
	ASSERT_TRUE(host.ok());
	UridMap& u = World::get().urids();
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, u.map_data());
	auto message = [&](std::vector<uint8_t>& buf, LV2_URID otype, int id, uint32_t count, LV2_URID child) {
		buf.assign(4096, 0);
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 1, otype);
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/ZAVU#samplerate").c_str()));
		lv2_atom_forge_int(&forge, 48000);
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/ZAVU#plot_id").c_str()));
		lv2_atom_forge_int(&forge, id);
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/ZAVU#plot_array").c_str()));
		std::vector<float> row(count, -5.0f);
		lv2_atom_forge_vector(&forge, sizeof(float), child, count, row.data());
		lv2_atom_forge_pop(&forge, &f);
		return lv2_atom_total_size((const LV2_Atom*)buf.data());
	};
	const LV2_URID key = u.map(uri("/lv2/ZAVU#tavrene").c_str());
	const LV2_URID f32 = u.map(LV2_ATOM__Float), i32 = u.map(LV2_ATOM__Int);
	std::vector<uint8_t> buf;
	// Well-formed, then: bad row index, short vector, wrong child type, wrong otype,
	// and sizes that claim more than the host handed over.
	uint32_t n = message(buf, key, 5, 241, f32);
	host.send_atom(1, buf.data(), n);
	n = message(buf, key, 128, 241, f32);
	host.send_atom(1, buf.data(), n);
	n = message(buf, key, 6, 240, f32);
	host.send_atom(1, buf.data(), n);
	n = message(buf, key, 7, 241, i32);
	host.send_atom(1, buf.data(), n);
	n = message(buf, u.map(uri("/lv2/ZAVU#other").c_str()), 8, 241, f32);
	host.send_atom(1, buf.data(), n);
	n = message(buf, key, 9, 241, f32);
	host.send_atom(1, buf.data(), 40);
	((LV2_Atom*)buf.data())->size = 0x7FFFFFF0u;
	host.send_atom(1, buf.data(), n);
	host.send_atom(1, buf.data(), 4);
	size_t colours = 0;
	for (int i = 0; i < 200 && (colours = host.distinct_colours()) <= 20; ++i)
		host.pump(100);
	EXPECT_GT(colours, 20u);   // still alive and drawing
}

TEST(GraphicEqGui, ResizedWindowLetterboxesAndKeepsInput)
{
	GuiHost host("tembrel", "/lv2/vq-eq/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	host.resize(1200, 420);
	if (host.width() != 1200)
		GTEST_SKIP() << "the host's wrapper did not resize the view";
	host.pump(300);
	// The drawn area keeps 600 x 420 and is centred: the trim sits 300 px further right.
	const int x = 185 + 300, y = 386;
	host.writes.clear();
	host.drag(1, x, y, x + 60, y, 12);
	for (int i = 0; i < 50 && host.writes.empty(); ++i)
		host.pump(100);
	ASSERT_FALSE(host.writes.empty());
	EXPECT_EQ(host.writes.front().port, 0u);
	EXPECT_GT(host.port(0), 0.0f);
}

namespace {
struct AtomRecorder {
	std::vector<std::pair<uint32_t, uint32_t>> atoms;   // port, otype
	LV2_URID transfer;
};
void record_atoms(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	AtomRecorder* r = (AtomRecorder*)c;
	if (format == r->transfer && size >= sizeof(LV2_Atom_Object))
		r->atoms.push_back({port, ((const LV2_Atom_Object*)buffer)->body.otype});
}
} // namespace

TEST(GuiGlue, OptionsParentIdleAndCleanup)
{
	Display* d = XOpenDisplay(nullptr);
	ASSERT_NE(d, nullptr);
	Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1000, 600, 0, 0, 0);
	XMapWindow(d, parent);
	XFlush(d);
	UridMap& u = World::get().urids();
	void* lib = dlopen(library_of("tavrene").c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr);
	const LV2UI_Descriptor* desc = ((LV2UI_DescriptorFunction)dlsym(lib, "lv2ui_descriptor"))(0);
	LV2_URID_Map map = {nullptr, map_cb};
	LV2UI_Touch touch = {nullptr, touch_nothing};
	int32_t bg = (int32_t)0x11223380;   // alpha 0x80: printed, but not applied
	float rate = 44100.0f;
	LV2_Options_Option options[] = {
		{LV2_OPTIONS_INSTANCE, 0, u.map(LV2_UI_PREFIX "backgroundColor"), 4, u.map(LV2_ATOM__Int), &bg},
		{LV2_OPTIONS_INSTANCE, 0, u.map(LV2_PARAMETERS__sampleRate), 4, u.map(LV2_ATOM__Float), &rate},
		{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
	LV2_Feature f_map = {LV2_URID__map, &map}, f_touch = {LV2_UI__touch, &touch},
	            f_parent = {LV2_UI__parent, (void*)(uintptr_t)parent}, f_opts = {LV2_OPTIONS__options, options};
	const std::string dir = std::string(LINE_LV2_DIR) + "/tavrene.lv2/";
	AtomRecorder rec{{}, u.map(LV2_ATOM__eventTransfer)};
	for (int with_options = 0; with_options < 2; ++with_options) {
		SCOPED_TRACE(with_options);
		const LV2_Feature* with[] = {&f_map, &f_touch, &f_parent, &f_opts, nullptr};
		const LV2_Feature* without[] = {&f_map, &f_touch, &f_parent, nullptr};
		LV2UI_Widget widget = nullptr;
		testing::internal::CaptureStdout();
		LV2UI_Handle h = desc->instantiate(desc, uri("/lv2/ZAVU/mono").c_str(), dir.c_str(), record_atoms, &rec,
		                                   &widget, with_options ? with : without);
		const std::string out = testing::internal::GetCapturedStdout();
		ASSERT_NE(h, nullptr);
		EXPECT_NE(widget, nullptr);
		if (with_options) {
			EXPECT_NE(out.find("HOST BG COLOR RGBA: 0x11223380\n"), std::string::npos);
			EXPECT_NE(out.find("HOST SAMPLE RATE: 44100.000\n"), std::string::npos);
		} else {
			EXPECT_EQ(out.find("HOST"), std::string::npos);
		}
		// Opening sent the enable message.
		ASSERT_EQ(rec.atoms.size(), 1u);
		EXPECT_EQ(rec.atoms[0].first, 0u);
		EXPECT_EQ(rec.atoms[0].second, u.map(uri("/lv2/ZAVU#enableui").c_str()));
		const LV2UI_Idle_Interface* idle = (const LV2UI_Idle_Interface*)desc->extension_data(LV2_UI__idleInterface);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(idle->idle(h), 0);
		float v = 0.5f;
		desc->port_event(h, 53, sizeof v, 0, &v);
		EXPECT_EQ(idle->idle(h), 0);
		desc->cleanup(h);
		// Closing sent the disable message.
		ASSERT_EQ(rec.atoms.size(), 2u);
		EXPECT_EQ(rec.atoms[1].second, u.map(uri("/lv2/ZAVU#disableui").c_str()));
		rec.atoms.clear();
	}
	dlclose(lib);
	XDestroyWindow(d, parent);
	XCloseDisplay(d);
}

TEST(MasteringEqGui, FilterDragSwitchesTheFilterOn)
{
	GuiHost host("quorvel", "/lv2/vq-me/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	const GuiCase& c = GUIS[2];
	// The high-pass thumb sits at the left end of its slider (20 Hz).
	const double w = 2.53 / 2, h = 0.06;
	int x, y;
	pixel_of(c, -0.8 - w + h, -0.84, &x, &y);
	EXPECT_EQ(host.port(3), 0.0f);
	host.drag(1, x, y, x + 200, y, 20);
	for (int i = 0; i < 50 && host.port(3) == 0.0f; ++i)
		host.pump(100);
	EXPECT_EQ(host.port(3), 1.0f);   // the companion port: the filter is on
	EXPECT_GT(host.port(4), 20.0f);
}

TEST(ControlGallery, EveryControlDrawsInBothRootsWithAndWithoutDialog)
{
	Display* d = XOpenDisplay(nullptr);
	ASSERT_NE(d, nullptr);
	Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 900, 600, 0, 0, 0);
	XMapWindow(d, parent);
	XFlush(d);
	void* lib = dlopen(LINE_GALLERY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr) << dlerror();
	const LV2UI_Descriptor* desc = ((LV2UI_DescriptorFunction)dlsym(lib, "lv2ui_descriptor"))(0);
	ASSERT_NE(desc, nullptr);
	LV2_URID_Map map = {nullptr, map_cb};
	LV2UI_Touch touch = {nullptr, touch_nothing};
	LV2_Feature f_map = {LV2_URID__map, &map}, f_touch = {LV2_UI__touch, &touch},
	            f_parent = {LV2_UI__parent, (void*)(uintptr_t)parent};
	const LV2_Feature* features[] = {&f_map, &f_touch, &f_parent, nullptr};
	const std::string bundle = std::string(LINE_LV2_DIR) + "/tembrel.lv2/";   // same resources
	for (int variant = 0; variant < 4; ++variant) {
		SCOPED_TRACE(variant);
		if (variant & 1)
			setenv("LINE_GALLERY_DARK", "1", 1);
		else
			unsetenv("LINE_GALLERY_DARK");
		if (variant & 2)
			setenv("LINE_GALLERY_DIALOG", "1", 1);
		else
			unsetenv("LINE_GALLERY_DIALOG");
		LV2UI_Widget widget = nullptr;
		testing::internal::CaptureStdout();
		LV2UI_Handle h = desc->instantiate(desc, "urn:test", bundle.c_str(), write_nothing, nullptr, &widget, features);
		ASSERT_NE(h, nullptr);
		auto idle = (const LV2UI_Idle_Interface*)desc->extension_data(LV2_UI__idleInterface);
		for (int i = 0; i < 5; ++i)
			idle->idle(h);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
		EXPECT_EQ(out.find("Error"), std::string::npos) << out;
		EXPECT_EQ(out.find("File not found"), std::string::npos) << out;
		// Under load the view may become viewable a little after the first frames.
		XImage* img = nullptr;
		std::set<unsigned long> colours;
		for (int attempt = 0; attempt < 100; ++attempt) {
			if (img)
				XDestroyImage(img);
			img = XGetImage(d, (Window)(uintptr_t)widget, 0, 0, 900, 600, AllPlanes, ZPixmap);
			ASSERT_NE(img, nullptr);
			colours.clear();
			for (int y = 0; y < 600; y += 2)
				for (int x = 0; x < 900; x += 2)
					colours.insert(XGetPixel(img, x, y));
			if (colours.size() > 40)
				break;
			usleep(50000);
			idle->idle(h);
		}
		if (const char* dir = std::getenv("LINE_GUI_SNAPSHOT_DIR")) {
			const std::string path = std::string(dir) + "/gallery" + std::to_string(variant) + ".ppm";
			if (FILE* f = std::fopen(path.c_str(), "wb")) {
				std::fprintf(f, "P6\n900 600\n255\n");
				for (int y = 0; y < 600; ++y)
					for (int x = 0; x < 900; ++x) {
						const unsigned long p = XGetPixel(img, x, y);
						const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8),
						                              (unsigned char)p};
						std::fwrite(rgb, 1, 3, f);
					}
				std::fclose(f);
			}
		}
		XDestroyImage(img);
		EXPECT_GT(colours.size(), 40u);
		desc->cleanup(h);
	}
	unsetenv("LINE_GALLERY_DARK");
	unsetenv("LINE_GALLERY_DIALOG");
	dlclose(lib);
	XDestroyWindow(d, parent);
	XCloseDisplay(d);
}

// Switching the compressor's sidechain EQ on also switches listen off;
// switching it off writes nothing more. Reduction messages whose vector
// claims another element size, or is cut short, are ignored.
TEST(CompressorGui, SidechainToggleAndCheckedMessages)
{
	const GuiCase c = {"morvick", "/lv2/vqComp", 600, 475, 12, 0.24, -0.292, false};
	GuiHost host(c.bundle, "/lv2/vqComp/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	int x, y;
	pixel_of(c, c.drag_x, c.drag_y, &x, &y);
	for (bool was_on : {false, true}) {
		SCOPED_TRACE(was_on);
		host.writes.clear();
		host.drag(1, x, y, x, y, 1);
		host.pump(300);
		std::vector<std::pair<uint32_t, float>> seen;
		for (const Write& w : host.writes)
			seen.push_back({w.port, w.value});
		if (!was_on) {
			ASSERT_EQ(seen.size(), 2u);
			EXPECT_EQ(seen[0], std::make_pair(12u, 1.0f));
			EXPECT_EQ(seen[1], std::make_pair(18u, 0.0f));
		} else {
			ASSERT_EQ(seen.size(), 1u);
			EXPECT_EQ(seen[0], std::make_pair(12u, 0.0f));
		}
	}
	UridMap& u = World::get().urids();
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, u.map_data());
	std::vector<uint8_t> buf(4096);
	const std::vector<float> values(256, 0.5f);
	for (uint32_t child_size : {4u, 0u, 2u, 8u}) {
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 1, u.map(uri("/lv2/vq-cc#morvick").c_str()));
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/vq-cc#samplerate").c_str()));
		lv2_atom_forge_int(&forge, 48000);
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/vq-cc#redux").c_str()));
		lv2_atom_forge_vector(&forge, 4, u.map(LV2_ATOM__Float), 256, values.data());
		lv2_atom_forge_pop(&forge, &f);
		const LV2_Atom* atom = (const LV2_Atom*)buf.data();
		// The vector's child size sits after the vector's own atom header.
		uint8_t* vec = buf.data() + lv2_atom_total_size(atom) - (8 + 8 + 256 * 4);
		((LV2_Atom_Vector_Body*)(vec + 8))->child_size = child_size;
		host.send_atom(1, buf.data(), lv2_atom_total_size(atom));
		host.send_atom(1, buf.data(), 60);
	}
	host.pump(200);
	EXPECT_GT(host.distinct_colours(), 20u);   // still alive and drawing
}

// The expander/gate's sidechain filter switch also switches listen off;
// the listen switch writes its own port only, without touch.
TEST(ExpanderGateGui, SidechainAndListenSwitches)
{
	const GuiCase c = {"kembrol", "/lv2/vq-eg", 600, 475, 13, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/vq-eg/stereo");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	struct Click {
		double x, y;
		std::vector<std::pair<uint32_t, float>> writes;
		size_t touches;
	};
	const Click CLICKS[] = {
		{-0.715, -0.67, {{13u, 1.0f}, {14u, 0.0f}}, 2},   // "Sidechain In" on
		{-0.177, -0.67, {{14u, 1.0f}}, 0},                // listen on
		{-0.177, -0.67, {{14u, 0.0f}}, 0},                // listen off
		{-0.715, -0.67, {{13u, 0.0f}}, 2},                // "Sidechain In" off
	};
	for (const Click& k : CLICKS) {
		SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
		int x, y;
		pixel_of(c, k.x, k.y, &x, &y);
		host.writes.clear();
		host.touches.clear();
		host.drag(1, x, y, x, y, 1);
		host.pump(300);
		std::vector<std::pair<uint32_t, float>> seen;
		for (const Write& w : host.writes)
			seen.push_back({w.port, w.value});
		EXPECT_EQ(seen, k.writes);
		EXPECT_EQ(host.touches.size(), k.touches);
	}
}

// The de-esser's Auto Solo: off, no control writes the solo ports; on,
// holding the Hi Freq knob solos the high band while HF In is on and the
// sibilance band while it is off; the display's drag writes both edges.
TEST(DeEsserGui, AutoSoloAndBandDrag)
{
	const GuiCase c = {"hilbrek", "/lv2/vq-ds", 555, 440, 0, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/vq-ds/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	auto at = [&](double gx, double gy, int* x, int* y) { pixel_of(c, gx, gy, x, y); };
	auto solo_writes = [&]() {
		std::vector<std::pair<uint32_t, float>> seen;
		for (const Write& w : host.writes)
			if (w.port == 4 || w.port == 5)
				seen.push_back({w.port, w.value});
		return seen;
	};
	int kx, ky, sx, sy;
	at(0.953, -0.555 + 0.22, &kx, &ky);   // Hi Freq knob
	at(-0.5, -0.335, &sx, &sy);           // Auto Solo
	host.writes.clear();
	host.drag(1, kx, ky, kx, ky - 20, 4);
	host.pump(200);
	EXPECT_TRUE(solo_writes().empty());
	host.drag(1, sx, sy, sx, sy, 1);   // Auto Solo on
	host.pump(200);
	for (float hf_in : {1.0f, 0.0f}) {
		SCOPED_TRACE(hf_in);
		host.set_port(2, hf_in);
		host.pump(200);
		host.writes.clear();
		host.drag(1, kx, ky, kx, ky - 20, 4);
		host.pump(300);
		const std::vector<std::pair<uint32_t, float>> want =
			hf_in ? std::vector<std::pair<uint32_t, float>>{{5, 1.0f}, {4, 0.0f}, {5, 0.0f}}
			      : std::vector<std::pair<uint32_t, float>>{{4, 1.0f}, {5, 0.0f}, {4, 0.0f}};
		EXPECT_EQ(solo_writes(), want);
	}
	// A drag to the right on the display (away from the handles) moves both edges up.
	host.set_port(6, 3000);
	host.set_port(7, 6000);
	host.pump(200);
	const float ess = host.port(6), high = host.port(7);
	int dx, dy;
	at(0.205 - 0.8, 0.3118, &dx, &dy);
	host.drag(1, dx, dy, dx + 40, dy, 8);
	host.pump(300);
	EXPECT_GT(host.port(6), ess);
	EXPECT_GT(host.port(7), high);
}

// The multiband compressor: soloing a band unsoloes the others, and a
// crossover drag pushes the next crossover along to keep them apart.
TEST(MultibandGui, SoloIsExclusiveAndCrossoversKeepApart)
{
	const GuiCase c = {"dastrel", "/lv2/vq-mc", 608, 540, 0, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/vq-mc/stereo");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	host.set_port(16, 1.0f);   // band 4 soloed
	host.pump(200);
	host.writes.clear();
	host.set_port(14, 1.0f);   // band 2 soloed by the host
	host.pump(200);
	bool unsoloed = false;
	for (const Write& w : host.writes)
		unsoloed = unsoloed || (w.port == 16 && w.value == 0.0f);
	EXPECT_TRUE(unsoloed);
	// The low crossover handle at 400 Hz, depth 0 (the display's top edge).
	host.set_port(17, 400);
	host.set_port(18, 600);
	host.set_port(19, 5000);
	host.set_port(10, 0);
	host.pump(300);
	const double W = 1.83 / 2, H = 0.844 / 2;
	const double hx = 0.145 + std::log(400.0 / 20) / 6.90775 * 2 * W - W, hy = -0.143 + H;
	int x, y;
	pixel_of(c, hx, hy - 0.01, &x, &y);
	host.writes.clear();
	host.drag(1, x, y, x + 3, y, 3);
	host.pump(300);
	float mid = 0;
	for (const Write& w : host.writes)
		if (w.port == 18)
			mid = w.value;
	EXPECT_NEAR(mid, 20.0 * std::exp(6.90775 * (std::log(400.0 / 20) / 6.90775 + 0.15)), 60.0);
	for (const Write& w : host.writes) {
		if (w.port == 17)
			EXPECT_LE(w.value, 400.0f);
	}
}

// The drum character's presets write their 18 pairs and never the
// threshold, the trim or the enable switch; the reset button zeroes the
// trim and the band gains only.
TEST(DrumCharacterGui, PresetsAndReset)
{
	const GuiCase c = {"frelmon", "/lv2/zpDrum", 600, 475, 0, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/zpDrum/mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	int x, y;
	pixel_of(c, -0.542, -0.88, &x, &y);
	host.writes.clear();
	host.drag(1, x, y, x, y, 1);
	host.pump(300);
	std::set<uint32_t> ports;
	for (const Write& w : host.writes)
		ports.insert(w.port);
	EXPECT_EQ(ports.size(), 18u);
	for (uint32_t never : {2u, 5u, 22u})
		EXPECT_EQ(ports.count(never), 0u) << never;
	EXPECT_EQ(host.port(3), 60.0f);
	EXPECT_EQ(host.port(14), 9.0f);
	const float px = 2.0f / 475;
	pixel_of(c, 2.0 * 600 / 475 / 2 - 23 * px, 1 - 22 * px, &x, &y);
	host.move(x, y);
	host.pump(100);
	host.writes.clear();
	host.press(1);
	host.pump(200);
	std::set<uint32_t> zeroed;
	for (const Write& w : host.writes)
		if (w.value == 0.0f)
			zeroed.insert(w.port);
	host.release(1);
	host.pump(200);
	EXPECT_EQ(zeroed, (std::set<uint32_t>{5, 6, 10, 14, 18}));
}

// The drum character's trim reading above its slider follows the trim port
// after the GUI has opened, not only the value it had when first drawn.
TEST(DrumCharacterGui, TrimReadingFollowsThePort)
{
	const GuiCase c = {"frelmon", "/lv2/zpDrum", 600, 475, 0, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/zpDrum/mono");
	ASSERT_TRUE(host.ok());
	host.set_port(5, 0.0f);
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	int x, y;
	pixel_of(c, 1.101, -0.178, &x, &y);
	const int rx = x - 30, ry = y - 8, rw = 60, rh = 16;
	auto colours_in = [](const std::vector<unsigned long>& px) { return std::set<unsigned long>(px.begin(), px.end()).size(); };
	std::vector<unsigned long> before = host.region(rx, ry, rw, rh);
	for (int i = 0; i < 100 && colours_in(before) <= 3; ++i) {
		host.pump(50);
		before = host.region(rx, ry, rw, rh);
	}
	ASSERT_FALSE(before.empty());
	EXPECT_GT(colours_in(before), 3u) << "no reading drawn";
	host.set_port(5, -12.0f);
	std::vector<unsigned long> after = before;
	for (int i = 0; i < 100 && after == before; ++i) {
		host.pump(50);
		after = host.region(rx, ry, rw, rh);
	}
	EXPECT_TRUE(after != before) << "the reading still shows the old trim";
	// and it comes back to the same picture with the same value
	host.set_port(5, 0.0f);
	for (int i = 0; i < 100 && after != before; ++i) {
		host.pump(50);
		after = host.region(rx, ry, rw, rh);
	}
	EXPECT_TRUE(after == before) << "the reading of 0 dB differs from the first one";
}

// The tom gate's learn buttons are on only while held, and its spectrum
// messages must carry exactly 16 floats.
TEST(TomGateGui, LearnWhileHeldAndCheckedSpectra)
{
	const GuiCase c = {"nurvell", "/lv2/vq-tg", 400, 475, 0, 0, 0, false};
	GuiHost host(c.bundle, "/lv2/vq-tg#mono");
	ASSERT_TRUE(host.ok());
	for (int i = 0; i < 200 && host.distinct_colours() <= 20; ++i)
		host.pump(100);
	int x, y;
	pixel_of(c, -0.55, 0.626, &x, &y);
	host.move(x, y);
	host.pump(100);
	host.writes.clear();
	host.press(1);
	host.pump(200);
	ASSERT_EQ(host.writes.size(), 1u);
	EXPECT_EQ(host.writes[0].port, 2u);
	EXPECT_EQ(host.writes[0].value, 1.0f);
	host.release(1);
	host.pump(200);
	ASSERT_EQ(host.writes.size(), 2u);
	EXPECT_EQ(host.writes[1].value, 0.0f);
	UridMap& u = World::get().urids();
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, u.map_data());
	std::vector<uint8_t> buf(1024);
	for (uint32_t count : {16u, 15u, 17u, 0u}) {
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 1, u.map(uri("/lv2/vq-tg#spectrum_tom").c_str()));
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/vq-tg#samplerate").c_str()));
		lv2_atom_forge_int(&forge, 48000);
		lv2_atom_forge_key(&forge, u.map(uri("/lv2/vq-tg#spectrum").c_str()));
		// room for one value at least: an empty vector's data may be null, which the forge copies from
		std::vector<float> v(std::max(count, 1u), -5.0f);
		lv2_atom_forge_vector(&forge, 4, u.map(LV2_ATOM__Float), count, v.data());
		lv2_atom_forge_pop(&forge, &f);
		host.send_atom(1, buf.data(), lv2_atom_total_size((const LV2_Atom*)buf.data()));
	}
	host.pump(200);
	EXPECT_GT(host.distinct_colours(), 20u);
}
