/*
 * Starts and ends the library and holds a few values shared by the whole process, such as the
 * interface scale and Config. init registers the enum names, loads Config, listens to its changes,
 * adds the instrument-name folders and then sets the flag that cleanup tests and clears. The
 * translation switch lives in a small file with the Config option as its mirror; the file is
 * written first and the option after it, which lets the two settle instead of setting each other
 * off again and again.
 */
#include <atomic>
#include <fstream>

#include <glib.h>
#include <glib/gstdio.h>
#include <cstdlib>
#include <typeinfo>
#ifdef __x86_64__
#include <xmmintrin.h>
#include <pmmintrin.h>
#endif

#include "zelt/enumwriter.h"
#include "temporal/timecode.h"
#include "temporal/types.h"

#include "velmor/util/velmor.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session_event.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/session/location.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/control/mute_master.h"
#include "velmor/mixer/delivery.h"
#include "velmor/dsp/perceptual_analyzer.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/dsp_statistics.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/plugins/plugin_manager.h"

#include "midipp/midi_patch_manager.h"

using namespace VELMOR;

ZELT::Signal<void ()> VELMOR::GUIIdle;
ZELT::Signal<void (std::string)> VELMOR::BootMessage;
ZELT::Mutex VELMOR::fft_planner_lock;

namespace {
// Atomic, so one thread may set the factor while others read it, without a lock.
std::atomic<float> ui_scale_factor (1.0f);
}

void
VELMOR::set_global_ui_scale_factor (float s)
{
	// Zero, negative values and NaN all fail the comparison and give 1.0, so a caller can divide
	// by the factor without meeting a zero.
	ui_scale_factor = s > 0.f ? s : 1.0f;
}

float
VELMOR::global_ui_scale_factor ()
{
	return ui_scale_factor.load ();
}

namespace {
// init sets this as its last step and cleanup clears it as its last; both test it first, so a
// repeated call of either does nothing.
std::atomic<bool> libvelmor_initialized (false);
std::atomic<bool> translations_enabled (true);

// Ties the values of E to names by position, v[i] to n[i], so both lists need the same length and
// order. The type is known by its typeid name, which callers have to use too when they look it up.
template <typename E>
void
reg (std::vector<int> const& v, std::vector<std::string> const& n)
{
	ZELT::EnumWriter& ew = ZELT::EnumWriter::instance ();
	// setup_enum_writer can run again, after a cleanup for instance. A type already registered is
	// left as it is.
	if (!ew.registered (typeid (E).name ())) {
		ew.register_distinct (typeid (E).name (), v, n);
	}
}

// The counterpart of reg for enums whose values are flags that can be set together, as in
// Location::Flags. Choose between the two by whether values of the type are combined.
template <typename E>
void
reg_bits (std::vector<int> const& v, std::vector<std::string> const& n)
{
	ZELT::EnumWriter& ew = ZELT::EnumWriter::instance ();
	if (!ew.registered (typeid (E).name ())) {
		ew.register_bits (typeid (E).name (), v, n);
	}
}
} // namespace

// Has to run before settings are read or written by name, so init calls it ahead of load_state. A
// new enum value needs its entry at the same place in both lists of its type. The strings are what
// gets stored: an identifier can be renamed freely while its string stays, but a changed string no
// longer matches what was saved under the old one.
void
VELMOR::setup_enum_writer ()
{
	reg<MonitorModel> ({ HardwareMonitoring, SoftwareMonitoring, ExternalMonitoring }, { "HardwareMonitoring", "SoftwareMonitoring", "ExternalMonitoring" });
	// Physical and master connection can be chosen together, hence flags and not distinct values.
	reg_bits<AutoConnectOption> ({ AutoConnectPhysical, AutoConnectMaster }, { "AutoConnectPhysical", "AutoConnectMaster" });
	reg<DenormalModel> ({ DenormalNone, DenormalFTZ, DenormalDAZ, DenormalFTZDAZ }, { "DenormalNone", "DenormalFTZ", "DenormalDAZ", "DenormalFTZDAZ" });
	reg<LoopFadeChoice> ({ NoLoopFade, EndLoopFade, BothLoopFade, XFadeLoop }, { "NoLoopFade", "EndLoopFade", "BothLoopFade", "XFadeLoop" });
	/* (saved under the names the values first had, which configuration files hold) */
	reg<MarkerLocatePriority> ({ MarkerLocateFirst, MarkerLocateLast, MarkerLocateNext }, { "MarkerLocateAlways", "MarkerLocateNever", "MarkerLocateWhenStopped" });
	reg<ShuttleUnits> ({ Percentage, Semitones }, { "Percentage", "Semitones" });
	reg<SyncSource> ({ Engine, MTC, MIDIClock, LTC }, { "Engine", "MTC", "MIDIClock", "LTC" });
	reg<FastWindOp> ({ FastWindOff, FastWindVarispeed, FastWindLocate }, { "FastWindOff", "FastWindVarispeed", "FastWindLocate" });
	reg<ListenPosition> ({ AfterFaderListen, PreFaderListen }, { "AfterFaderListen", "PreFaderListen" });
	reg<AFLPosition> ({ AFLFromBeforeProcessors, AFLFromAfterProcessors }, { "AFLFromBeforeProcessors", "AFLFromAfterProcessors" });
	reg<PFLPosition> ({ PFLFromBeforeProcessors, PFLFromAfterProcessors }, { "PFLFromBeforeProcessors", "PFLFromAfterProcessors" });
	reg<MeterType> ({ MeterMaxSignal, MeterMaxPeak, MeterPeak, MeterKrms, MeterK20, MeterK14, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterVU, MeterK12, MeterPeak0dB, MeterMCP },
	                { "MeterMaxSignal", "MeterMaxPeak", "MeterPeak", "MeterKrms", "MeterK20", "MeterK14", "MeterIEC1DIN", "MeterIEC1NOR", "MeterIEC2BBC", "MeterIEC2EBU", "MeterVU", "MeterK12", "MeterPeak0dB", "MeterMCP" });
	reg<MeterPoint> ({ MeterInput, MeterPreFader, MeterPostFader, MeterOutput, MeterCustom }, { "MeterInput", "MeterPreFader", "MeterPostFader", "MeterOutput", "MeterCustom" });
	reg<EditMode> ({ Slide, Ripple, Lock }, { "Slide", "Ripple", "Lock" });
	reg<RippleMode> ({ RippleSelected, RippleAll, RippleInterview }, { "RippleSelected", "RippleAll", "RippleInterview" });
	reg<FadeShape> ({ FadeLinear, FadeFast, FadeSlow, FadeConstantPower, FadeSymmetric }, { "FadeLinear", "FadeFast", "FadeSlow", "FadeConstantPower", "FadeSymmetric" });
	reg<RegionEquivalence> ({ Exact, Enclosed, Overlap, LayerTime }, { "Exact", "Enclosed", "Overlap", "LayerTime" });
	reg<LayerModel> ({ LaterHigher, Manual }, { "LaterHigher", "Manual" });
	reg<RangeSelectionAfterSplit> ({ ClearSel, PreserveSel, ForceSel }, { "ClearSel", "PreserveSel", "ForceSel" });
	// The first value is stored as "None", not under its identifier; the others match theirs.
	reg<RegionSelectionAfterSplit> ({ NoSelectionAfterSplit, NewlyCreatedLeft, NewlyCreatedRight, NewlyCreatedBoth, Existing, ExistingNewlyCreatedLeft, ExistingNewlyCreatedRight, ExistingNewlyCreatedBoth },
	                                { "None", "NewlyCreatedLeft", "NewlyCreatedRight", "NewlyCreatedBoth", "Existing", "ExistingNewlyCreatedLeft", "ExistingNewlyCreatedRight", "ExistingNewlyCreatedBoth" });
	reg<VST3KnobMode> ({ VST3KnobCircularMode, VST3KnobRelativCircularMode, VST3KnobLinearMode }, { "VST3KnobCircularMode", "VST3KnobRelativCircularMode", "VST3KnobLinearMode" });
	reg<SampleFormat> ({ FormatFloat, FormatInt24, FormatInt16 }, { "FormatFloat", "FormatInt24", "FormatInt16" });
	reg<HeaderFormat> ({ BWF, WAVE, WAVE64, CAF, AIFF, iXML, RF64, RF64_WAV, MBWF, FLAC }, { "BWF", "WAVE", "WAVE64", "CAF", "AIFF", "iXML", "RF64", "RF64_WAV", "MBWF", "FLAC" });
	reg<MonitorChoice> ({ MonitorAuto, MonitorInput, MonitorDisk, MonitorCue }, { "MonitorAuto", "MonitorInput", "MonitorDisk", "MonitorCue" });
	reg<AutoState> ({ Off, Write, Touch, Play, Latch }, { "Off", "Write", "Touch", "Play", "Latch" });
	reg<RecordMode> ({ RecLayered, RecNonLayered, RecSoundOnSound }, { "RecLayered", "RecNonLayered", "RecSoundOnSound" });
	reg_bits<CueBehavior> ({ FollowCues, ReactToCues }, { "FollowCues", "ReactToCues" });
	// Stored in short form: SmallSessionBuffering is "Small", CustomBuffering is "Custom".
	reg<BufferingPreset> ({ SmallSessionBuffering, MediumSessionBuffering, LargeSessionBuffering, CustomBuffering }, { "Small", "Medium", "Large", "Custom" });
	reg<TrackMode> ({ Normal, NonLayered, Destructive }, { "Normal", "NonLayered", "Destructive" });
	/* the GUI option store writes these by name */
	reg<ScreenSaverMode> ({ InhibitNever, InhibitWhileRecording, InhibitAlways }, { "InhibitNever", "InhibitWhileRecording", "InhibitAlways" });
	reg<WaveformScale> ({ Linear, Logarithmic }, { "Linear", "Logarithmic" });
	reg<WaveformShape> ({ Traditional, Rectified }, { "Traditional", "Rectified" });
	reg<ClockDeltaMode> ({ NoDelta, DeltaEditPoint, DeltaOriginMarker }, { "NoDelta", "DeltaEditPoint", "DeltaOriginMarker" });
	reg<TimeSelectionAfterSectionPaste> ({ SectionSelectNoop, SectionSelectClear, SectionSelectRetain, SectionSelectRetainAndMovePlayhead },
	                                     { "SectionSelectNoop", "SectionSelectClear", "SectionSelectRetain", "SectionSelectRetainAndMovePlayhead" });
	reg<VUMeterStandard> ({ MeteringVUfrench, MeteringVUamerican, MeteringVUstandard, MeteringVUeight }, { "MeteringVUfrench", "MeteringVUamerican", "MeteringVUstandard", "MeteringVUeight" });
	reg<MeterLineUp> ({ MeteringLineUp24, MeteringLineUp20, MeteringLineUp18, MeteringLineUp15 }, { "MeteringLineUp24", "MeteringLineUp20", "MeteringLineUp18", "MeteringLineUp15" });
	reg<InputMeterLayout> ({ LayoutVertical, LayoutHorizontal, LayoutAutomatic }, { "LayoutVertical", "LayoutHorizontal", "LayoutAutomatic" });
	reg<AppleNSGLViewMode> ({ NSGLHiRes, NSGLLoRes, NSGLDisable }, { "NSGLHiRes", "NSGLLoRes", "NSGLDisable" });
	reg<PluginGUIBehavior> ({ PluginGUIHide, PluginGUIDestroyAny, PluginGUIDestroyVST }, { "PluginGUIHide", "PluginGUIDestroyAny", "PluginGUIDestroyVST" });
	reg<SnapTarget> ({ SnapTargetGrid, SnapTargetOther, SnapTargetBoth }, { "SnapTargetGrid", "SnapTargetOther", "SnapTargetBoth" });
	reg<ColorMode> ({ MeterColors, ChannelColors, TrackColor, PitchColors }, { "MeterColors", "ChannelColors", "TrackColor", "PitchColors" });
	reg<NoteMode> ({ Sustained, Percussive }, { "Sustained", "Percussive" });
	reg<Temporal::TimeDomain> ({ Temporal::AudioTime, Temporal::BeatTime }, { "AudioTime", "BeatTime" });
	// The names go without their namespace, so Timecode::timecode_25 is "timecode_25". The
	// drop-frame formats are values of their own, and "timecode_2997" and "timecode_2997drop" must
	// not be mixed up: they number the same frames differently.
	reg<Timecode::TimecodeFormat> ({ Timecode::timecode_23976, Timecode::timecode_24, Timecode::timecode_24976, Timecode::timecode_25, Timecode::timecode_2997, Timecode::timecode_2997drop, Timecode::timecode_2997000, Timecode::timecode_2997000drop, Timecode::timecode_30, Timecode::timecode_30drop, Timecode::timecode_5994, Timecode::timecode_60 },
	                               { "timecode_23976", "timecode_24", "timecode_24976", "timecode_25", "timecode_2997", "timecode_2997drop", "timecode_2997000", "timecode_2997000drop", "timecode_30", "timecode_30drop", "timecode_5994", "timecode_60" });
	DSP::PerceptualAnalyzer::register_enums ();
	// Nested values, here and in Location::Flags below, are stored without their class:
	// PresentationInfo::VCA is "VCA". With lists this long, check that an added flag and its name
	// are at the same position.
	reg_bits<PresentationInfo::Flag> (
	        { PresentationInfo::AudioTrack, PresentationInfo::MidiTrack, PresentationInfo::AudioBus, PresentationInfo::MidiBus, PresentationInfo::VCA, PresentationInfo::MasterOut, PresentationInfo::MonitorOut,
	          PresentationInfo::Auditioner, PresentationInfo::Hidden, PresentationInfo::GroupOrderSet, PresentationInfo::PraxelEditorHidden, PresentationInfo::PraxelBus, PresentationInfo::FoldbackBus,
	          PresentationInfo::TriggerTrack, PresentationInfo::SurroundMaster },
	        { "AudioTrack", "MidiTrack", "AudioBus", "MidiBus", "VCA", "MasterOut", "MonitorOut", "Auditioner", "Hidden", "GroupOrderSet", "PraxelEditorHidden", "PraxelBus", "FoldbackBus", "TriggerTrack", "SurroundMaster" });
	reg_bits<Location::Flags> (
	        { Location::IsMark, Location::IsAutoPunch, Location::IsAutoLoop, Location::IsHidden, Location::IsCDMarker, Location::IsRangeMarker, Location::IsSessionRange, Location::IsSkip,
	          Location::IsSkipping, Location::IsClockOrigin, Location::IsXrun, Location::IsCueMarker, Location::IsSection, Location::IsScene },
	        { "IsMark", "IsAutoPunch", "IsAutoLoop", "IsHidden", "IsCDMarker", "IsRangeMarker", "IsSessionRange", "IsSkip", "IsSkipping", "IsClockOrigin", "IsXrun", "IsCueMarker", "IsSection", "IsScene" });
}

bool
VELMOR::initialized ()
{
	return libvelmor_initialized;
}

// Neither argument is used. The result tells whether the configuration loaded; after a failed load
// the remaining steps still run and the library counts as initialized, so a second call returns
// true.
bool
VELMOR::init (bool, const char*)
{
	if (libvelmor_initialized) {
		return true;
	}
	setup_enum_writer ();
	SessionEvent::init_event_pool ();
	// A Config that already exists is kept and loaded, not replaced. cleanup deletes it in either
	// case, so it must have been made with new.
	if (!Config) {
		Config = new RCConfiguration;
	}
	const bool ok = Config->load_state () == 0;
	// The handler for changes is connected further down, after the load, so the loaded value has
	// to be applied once by hand.
	PeakMeter::set_meter_falloff (Config->get_meter_falloff ());
	/* the translations' switch is its flag file: the option shows it, and a
	 * change of the option (from a script, say) is written there */
	Config->set_enable_translation (translations_are_enabled ());
	// Connected after the option was set from the file, so that first setting does not come back
	// here. The comparison with the file ends the round trip: set_translations_enabled writes the
	// file and then sets the option, and if that signals again, the two already agree. The handler
	// captures nothing and reads the global Config when it is called.
	Config->ParameterChanged.connect ([] (std::string key) {
		if (key == "meter-falloff") {
			PeakMeter::set_meter_falloff (Config->get_meter_falloff ());
		} else if (key == "enable-translation" && Config->get_enable_translation () != translations_are_enabled ()) {
			set_translations_enabled (Config->get_enable_translation ());
		}
	});
	/* the instruments' names (MIDNAM files): the "midnam" folder of every
	 * data folder, the user's first */
	for (std::string const& d : velmor_data_search_path ()) {
		// GLib allocates this string, so it goes back through g_free, whether or not the folder
		// exists. Data folders without a "midnam" folder are passed over.
		gchar* dir = g_build_filename (d.c_str (), "midnam", nullptr);
		if (g_file_test (dir, G_FILE_TEST_IS_DIR)) {
			MIDI::Name::MidiPatchManager::instance ().add_search_path (dir);
		}
		g_free (dir);
	}
	// Set last, so initialized () turns true only after the steps above are done.
	libvelmor_initialized = true;
	return ok;
}

// The order counts: the scan has to end while Config still exists. Without a finished init there
// is nothing to undo, and the call returns at once.
void
VELMOR::cleanup ()
{
	if (!libvelmor_initialized) {
		return;
	}
	/* a plug-in scan still under way reads the configuration */
	PluginManager::instance ().end_scan ();
	delete Config;
	// Set to null because set_translations_enabled tests the pointer before using it, and init
	// makes a new Config only when it is null.
	Config = nullptr;
	libvelmor_initialized = false;
}

/* The switch lives in a file of its own in the user's configuration folder
 * (".translate": "1" or "0"), so that it can be read before the program sets
 * up its message catalogues, long before the configuration is loaded. No
 * file: translations are on. */
std::string
VELMOR::translation_enable_path ()
{
	gchar* p = g_build_filename (user_config_directory ().c_str (), ".translate", nullptr);
	// Copied into a string first, as the buffer from GLib is freed on the next line.
	std::string const path (p);
	g_free (p);
	return path;
}

bool
VELMOR::translations_are_enabled ()
{
	std::ifstream f (translation_enable_path ());
	if (!f) {
		return true;
	}
	// The preset '1' stays when the file is empty, because a failed read leaves c alone. Only a
	// '0' as the first character that is not white space turns translations off.
	char c = '1';
	f >> c;
	return c != '0';
}

// Writes the switch to its file and then brings the option into line. False means the file could
// not be written, and the option is then left as it was. It works before init too, when there is
// no Config to update.
bool
VELMOR::set_translations_enabled (bool yn)
{
	std::string const path = translation_enable_path ();
	gchar* dir = g_path_get_dirname (path.c_str ());
	// The result is not looked at: if the folder cannot be made, opening the file below fails and
	// gives false.
	g_mkdir_with_parents (dir, 0755);
	g_free (dir);
	std::ofstream f (path, std::ios::trunc);
	if (!f) {
		return false;
	}
	f << (yn ? '1' : '0');
	// The character may sit in the stream's buffer until now, so an error such as a full disk can
	// show up only on closing. That is why the stream is tested again afterwards.
	f.close ();
	if (!f) {
		return false;
	}
	translations_enabled = yn;
	if (Config) {
		// Must come after the file is written: the handler from init compares the option with the
		// file, and with the old file still there it would call this function again.
		Config->set_enable_translation (yn);
	}
	return true;
}

void
VELMOR::reset_performance_meters (Session* s)
{
	/* the backend's and the engine's figures are there with or without a session */
	DspStatistics::instance ().reset ();
	// A session names its own engine. Without one the global engine is used, if it has been
	// created; if not, only the statistics above are reset.
	if (s) {
		s->engine ().reset_dsp_stats ();
	} else if (AudioEngine::instance ()) {
		AudioEngine::instance ()->reset_dsp_stats ();
	}
}
