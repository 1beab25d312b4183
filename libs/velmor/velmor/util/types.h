#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <memory>
#include <list>
#include <vector>

#include "temporal/bbt_time.h"

namespace VELMOR {

typedef float    Sample;
typedef float    gain_t;
typedef float    pan_t;
typedef int64_t  samplepos_t;
typedef int64_t  samplecnt_t;
typedef int64_t  sampleoffset_t;
typedef uint32_t pframes_t;
typedef uint32_t layer_t;

static const samplepos_t max_samplepos = INT64_MAX;

/* Peak meter kinds; single bits so that sets of them fit in one word. */
enum MeterType {
	MeterMaxSignal = 0x0001,
	MeterMaxPeak   = 0x0002,
	MeterPeak      = 0x0004,
	MeterKrms      = 0x0008,
	MeterK20       = 0x0010,
	MeterK14       = 0x0020,
	MeterIEC1DIN   = 0x0040,
	MeterIEC1NOR   = 0x0080,
	MeterIEC2BBC   = 0x0100,
	MeterIEC2EBU   = 0x0200,
	MeterVU        = 0x0400,
	MeterK12       = 0x0800,
	MeterPeak0dB   = 0x1000,
	MeterMCP       = 0x2000
};

enum MeterPoint {
	MeterInput,
	MeterPreFader,
	MeterPostFader,
	MeterOutput,
	MeterCustom
};

enum DiskIOPoint {
	DiskIOPreFader,
	DiskIOPostFader,
	DiskIOCustom
};

enum MeterState {
	MeteringInput,
	MeteringRoute
};

enum MonitorChoice {
	MonitorAuto    = 0,
	MonitorInput   = 0x1,
	MonitorDisk    = 0x2,
	MonitorCue     = 0x3
};

enum MonitorState {
	MonitoringSilence = 0x0,
	MonitoringInput   = 0x2,
	MonitoringDisk    = 0x4,
	MonitoringCue     = 0x6
};

enum MonitorModel {
	HardwareMonitoring,
	SoftwareMonitoring,
	ExternalMonitoring
};

enum AutoState {
	Off   = 0x00,
	Write = 0x01,
	Touch = 0x02,
	Play  = 0x04,
	Latch = 0x08
};

enum AutoConnectOption {
	ManualConnect       = 0x0,
	AutoConnectPhysical = 0x1,
	AutoConnectMaster   = 0x2
};

enum TrackMode {
	Normal,
	NonLayered,
	Destructive
};

enum NoteMode {
	Sustained,
	Percussive
};

enum ChannelMode {
	AllChannels = 0,
	FilterChannels,
	ForceChannel
};

enum Placement {
	PreFader,
	PostFader
};

enum RecordMode {
	RecLayered,
	RecNonLayered,
	RecSoundOnSound
};

enum SampleFormat {
	FormatFloat = 0,
	FormatInt24,
	FormatInt16
};

enum HeaderFormat {
	BWF,
	WAVE,
	WAVE64,
	CAF,
	AIFF,
	iXML,
	RF64,
	RF64_WAV,
	MBWF,
	FLAC
};

enum DenormalModel {
	DenormalNone,
	DenormalFTZ,
	DenormalDAZ,
	DenormalFTZDAZ
};

enum ListenPosition {
	AfterFaderListen,
	PreFaderListen
};

enum AFLPosition {
	AFLFromBeforeProcessors,
	AFLFromAfterProcessors
};

enum PFLPosition {
	PFLFromBeforeProcessors,
	PFLFromAfterProcessors
};

enum EditMode {
	Slide,
	Ripple,
	Lock
};

enum RippleMode {
	RippleSelected,
	RippleAll,
	RippleInterview
};

enum RegionSelectionAfterSplit {
	NoSelectionAfterSplit = 0,
	NewlyCreatedLeft = 1,
	NewlyCreatedRight = 2,
	NewlyCreatedBoth = 3,
	Existing = 4,
	ExistingNewlyCreatedLeft = 5,
	ExistingNewlyCreatedRight = 6,
	ExistingNewlyCreatedBoth = 7
};

enum RangeSelectionAfterSplit {
	ClearSel = 0,
	PreserveSel = 1,
	ForceSel = 2
};

enum RegionEquivalence {
	Exact,
	Enclosed,
	Overlap,
	LayerTime
};

enum LayerModel {
	LaterHigher,
	Manual
};

enum SyncSource {
	Engine = 0,
	MTC,
	MIDIClock,
	LTC
};

enum ShuttleUnits {
	Percentage,
	Semitones
};

enum ClockDeltaMode {
	NoDelta,
	DeltaEditPoint,
	DeltaOriginMarker
};

enum FadeShape {
	FadeLinear,
	FadeFast,
	FadeSlow,
	FadeConstantPower,
	FadeSymmetric
};

enum LoopFadeChoice {
	NoLoopFade,
	EndLoopFade,
	BothLoopFade,
	XFadeLoop
};

enum MarkerLocatePriority {
	MarkerLocateAlways,
	MarkerLocateNever,
	MarkerLocateWhenStopped
};

enum FastWindOp {
	FastWindOff,
	FastWindVarispeed,
	FastWindLocate
};

enum VUMeterStandard {
	MeteringVUfrench,
	MeteringVUamerican,
	MeteringVUstandard,
	MeteringVUeight
};

enum MeterLineUp {
	MeteringLineUp24,
	MeteringLineUp20,
	MeteringLineUp18,
	MeteringLineUp15
};

enum InputMeterLayout {
	LayoutVertical,
	LayoutHorizontal,
	LayoutAutomatic
};

enum PluginGUIBehavior {
	PluginGUIHide,
	PluginGUIDestroyAny,
	PluginGUIDestroyVST
};

enum VST3KnobMode {
	VST3KnobCircularMode,
	VST3KnobRelativCircularMode,
	VST3KnobLinearMode
};

enum ScreenSaverMode {
	InhibitNever,
	InhibitWhileRecording,
	InhibitAlways
};

enum AppleNSGLViewMode {
	NSGLHiRes,
	NSGLLoRes,
	NSGLDisable
};

enum WaveformScale {
	Linear,
	Logarithmic
};

enum WaveformShape {
	Traditional,
	Rectified
};

enum TimeSelectionAfterSectionPaste {
	SectionSelectNoop,
	SectionSelectClear,
	SectionSelectRetain,
	SectionSelectRetainAndMovePlayhead
};

enum SnapTarget {
	SnapTargetGrid,
	SnapTargetOther,
	SnapTargetBoth
};

enum ColorMode {
	MeterColors = 0,
	ChannelColors,
	TrackColor,
	PitchColors
};

enum CDMarkerFormat {
	CDMarkerNone,
	CDMarkerCUE,
	CDMarkerTOC,
	MP4Chaps
};

enum SrcQuality {
	SrcBest,
	SrcGood,
	SrcQuick,
	SrcFast,
	SrcFastest
};

enum AlignStyle {
	CaptureTime,
	ExistingMaterial
};

enum AlignChoice {
	UseCaptureTime,
	UseExistingMaterial,
	Automatic
};

enum SectionOperation {
	CopyPaste,
	CutPaste,
	Insert,
	Delete
};

enum RegionPoint {
	Start,
	End,
	SyncPoint
};

enum TransportRequestSource {
	TRS_Engine,
	TRS_MTC,
	TRS_MIDIClock,
	TRS_LTC,
	TRS_MMC,
	TRS_UI
};

enum TransportRequestType {
	TR_StartStop = 0x1,
	TR_Speed     = 0x2,
	TR_Locate    = 0x4
};

enum LocateTransportDisposition {
	MustRoll,
	MustStop,
	RollIfAppropriate
};

enum PlaylistDisposition {
	CopyPlaylist,
	NewPlaylist,
	SharePlaylist
};

enum MidiTrackNameSource {
	SMFTrackNumber = 0,
	SMFTrackName = 1,
	SMFFileAndTrackName = 2,
	SMFInstrumentName = 3
};

enum MidiTempoMapDisposition {
	SMFTempoIgnore,
	SMFTempoUse
};

enum CueBehavior {
	FollowCues = 0x1,
	ReactToCues = 0x2
};

enum SoloMuteReleaseDummy { SoloMuteReleaseDummyValue };

struct AnyTime {
	enum Type { Timecode, BBT, BBT_Offset, Samples, Seconds };
	Type type = Samples;
	samplecnt_t samples = 0;
	double seconds = 0;
	Temporal::BBT_Offset bbt_offset;

	AnyTime () = default;
	explicit AnyTime (Temporal::BBT_Offset const& o) : type (BBT_Offset), bbt_offset (o) {}

	bool operator== (AnyTime const&) const;
	bool operator!= (AnyTime const& o) const { return !(*this == o); }
	/* "samples:48000", "seconds:1.5", "bbt-offset:1|0|0" (and "timecode:", "bbt:" with samples) */
	std::string to_s () const;
	bool string_to (std::string const&);
};

/* Disk buffering sizes for small, medium and large sessions, or the user's own. */
enum BufferingPreset {
	SmallSessionBuffering,
	MediumSessionBuffering,
	LargeSessionBuffering,
	CustomBuffering
};

/* The audio file formats the engine reads and writes natively. */
typedef std::vector<std::string> StringList;

enum StandardDeviceName {
	DeviceNone,
	DeviceDefault
};

/* A min/max pair of latencies, in samples. */
struct LatencyRange {
	uint32_t min = 0;
	uint32_t max = 0;
	bool operator== (LatencyRange const& o) const { return min == o.min && max == o.max; }
	bool operator!= (LatencyRange const& o) const { return !(*this == o); }
};

enum PortFlags {
	IsInput     = 0x1,
	IsOutput    = 0x2,
	IsPhysical  = 0x4,
	CanMonitor  = 0x8,
	IsTerminal  = 0x10,
	Hidden      = 0x20,
	Shadow      = 0x40,
	TransportMasterPort = 0x80,
	TransportGenerator  = 0x100,
	TransportSyncPort   = 0x180
};

enum MidiPortFlags {
	MidiPortMusic     = 0x1,
	MidiPortControl   = 0x2,
	MidiPortSelection = 0x4,
	MidiPortVirtual   = 0x8
};

} /* namespace VELMOR */
