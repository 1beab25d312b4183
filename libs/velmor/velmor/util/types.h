#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <memory>
#include <list>
#include <vector>

#include "temporal/bbt_time.h"

namespace VELMOR {

/* The engine's basic quantities: samples and gains are 32-bit floats, positions
 * and lengths in samples 64-bit, a cycle's frame count 32-bit. */
typedef float    Sample;
typedef float    gain_t;
typedef float    pan_t;
typedef int64_t  samplepos_t;
typedef int64_t  samplecnt_t;
typedef int64_t  sampleoffset_t;
typedef uint32_t pframes_t;
typedef uint32_t layer_t;

/* The latest position there is: "no end" for ranges and locates. */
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

/* Where a route's meter taps its signal; MeterCustom keeps the place the user dragged it to. */
enum MeterPoint {
	MeterInput,
	MeterPreFader,
	MeterPostFader,
	MeterOutput,
	MeterCustom
};

/* Where a track's disk reader and writer sit in its processor chain. */
enum DiskIOPoint {
	DiskIOPreFader,
	DiskIOPostFader,
	DiskIOCustom
};

/* Whether a track's meter shows its input (while it monitors input) or its own chain. */
enum MeterState {
	MeteringInput,
	MeteringRoute
};

/* The user's monitoring choice for a track: automatic (by arm state and transport),
 * input only, disk only, or both input and disk (cue). */
enum MonitorChoice {
	MonitorAuto    = 0,
	MonitorInput   = 0x1,
	MonitorDisk    = 0x2,
	MonitorCue     = 0x3
};

/* What a track actually monitors in this cycle; bits, so that cue is input and disk together. */
enum MonitorState {
	MonitoringSilence = 0x0,
	MonitoringInput   = 0x2,
	MonitoringDisk    = 0x4,
	MonitoringCue     = 0x6
};

/* Who monitors the inputs while recording: the audio interface, the engine, or the user's own mixer. */
enum MonitorModel {
	HardwareMonitoring,
	SoftwareMonitoring,
	ExternalMonitoring
};

/* A control's automation mode; bits, so that sets of modes fit in one word. */
enum AutoState {
	Off   = 0x00,
	Write = 0x01,
	Touch = 0x02,
	Play  = 0x04,
	Latch = 0x08
};

/* How new tracks' ports are connected: not at all, to physical ports, to the master bus. */
enum AutoConnectOption {
	ManualConnect       = 0x0,
	AutoConnectPhysical = 0x1,
	AutoConnectMaster   = 0x2
};

/* A track's recording mode. Destructive (tape) tracks are no longer made: loading
 * one gives a normal track. */
enum TrackMode {
	Normal,
	NonLayered,
	Destructive
};

/* How MIDI notes are drawn and edited: with their length, or as hits. */
enum NoteMode {
	Sustained,
	Percussive
};

/* A MIDI track's channel filter: all channels pass, only a set passes, or all are forced to one. */
enum ChannelMode {
	AllChannels = 0,
	FilterChannels,
	ForceChannel
};

/* Where a processor or send sits relative to the fader. */
enum Placement {
	PreFader,
	PostFader
};

/* What a new take does to what is already in the playlist: layered on top, cut into it,
 * or recorded through the track's chain together with what plays (sound on sound). */
enum RecordMode {
	RecLayered,
	RecNonLayered,
	RecSoundOnSound
};

/* The sample format of recorded and rendered files. */
enum SampleFormat {
	FormatFloat = 0,
	FormatInt24,
	FormatInt16
};

/* The file container of recorded and rendered files. */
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

/* How the process threads flush denormals: not at all, flush-to-zero, denormals-are-zero, or both. */
enum DenormalModel {
	DenormalNone,
	DenormalFTZ,
	DenormalDAZ,
	DenormalFTZDAZ
};

/* Whether a soloed route is listened to after its fader or before it. */
enum ListenPosition {
	AfterFaderListen,
	PreFaderListen
};

/* Where an after-fader listen takes its signal: before or after the post-fader processors. */
enum AFLPosition {
	AFLFromBeforeProcessors,
	AFLFromAfterProcessors
};

/* Where a pre-fader listen takes its signal: before or after the pre-fader processors. */
enum PFLPosition {
	PFLFromBeforeProcessors,
	PFLFromAfterProcessors
};

/* How edits move regions: freely, pushing later material along (ripple), or not at all in time. */
enum EditMode {
	Slide,
	Ripple,
	Lock
};

/* What a ripple edit moves: the selected tracks, every track, or (interview) the
 * selected track alone, without the others' material. */
enum RippleMode {
	RippleSelected,
	RippleAll,
	RippleInterview
};

/* Which regions are selected after a split: none, the new ones left, right or both of the
 * split, with or without the regions that were selected before. */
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

/* What becomes of the range selection after a split. */
enum RangeSelectionAfterSplit {
	ClearSel = 0,
	PreserveSel = 1,
	ForceSel = 2
};

/* When two regions count as the same for a selection across tracks: same start and
 * length, one enclosing the other, overlapping, or overlapping and on the same layer. */
enum RegionEquivalence {
	Exact,
	Enclosed,
	Overlap,
	LayerTime
};

/* How regions stack: a region added or moved later goes on top, or the user sets the layers. */
enum LayerModel {
	LaterHigher,
	Manual
};

/* The clock the transport follows: the engine's own, or MIDI time code, MIDI clock or LTC. */
enum SyncSource {
	Engine = 0,
	MTC,
	MIDIClock,
	LTC
};

/* How the shuttle control shows and sets speed. */
enum ShuttleUnits {
	Percentage,
	Semitones
};

/* What a secondary clock shows: the position, or its distance from the edit point or the origin marker. */
enum ClockDeltaMode {
	NoDelta,
	DeltaEditPoint,
	DeltaOriginMarker
};

/* The curve of a region's fade in or out. */
enum FadeShape {
	FadeLinear,
	FadeFast,
	FadeSlow,
	FadeConstantPower,
	FadeSymmetric
};

/* Fades applied at the loop points while looping: none, at the loop end, at both ends,
 * or a crossfade of the end into the start. */
enum LoopFadeChoice {
	NoLoopFade,
	EndLoopFade,
	BothLoopFade,
	XFadeLoop
};

/* Which of the scene markers matching a received program change the
 * playhead goes to: the first, the last, or the next after the playhead. */
enum MarkerLocatePriority {
	MarkerLocateFirst,
	MarkerLocateLast,
	MarkerLocateNext
};

/* What fast-forward and rewind do: nothing, change speed, or jump. */
enum FastWindOp {
	FastWindOff,
	FastWindVarispeed,
	FastWindLocate
};

/* The reference level of VU meters. */
enum VUMeterStandard {
	MeteringVUfrench,
	MeteringVUamerican,
	MeteringVUstandard,
	MeteringVUeight
};

/* The line-up level meters are scaled against (dBFS of 0 dB). */
enum MeterLineUp {
	MeteringLineUp24,
	MeteringLineUp20,
	MeteringLineUp18,
	MeteringLineUp15
};

/* How the input meters are laid out. */
enum InputMeterLayout {
	LayoutVertical,
	LayoutHorizontal,
	LayoutAutomatic
};

/* What closing a plug-in window does: hide it, destroy it, or destroy it for VST plug-ins only. */
enum PluginGUIBehavior {
	PluginGUIHide,
	PluginGUIDestroyAny,
	PluginGUIDestroyVST
};

/* How a VST3 plug-in's knobs follow the mouse. */
enum VST3KnobMode {
	VST3KnobCircularMode,
	VST3KnobRelativCircularMode,
	VST3KnobLinearMode
};

/* When the screen saver is held off. */
enum ScreenSaverMode {
	InhibitNever,
	InhibitWhileRecording,
	InhibitAlways
};

/* The drawing mode of plug-in views on macOS (kept for the configuration's sake). */
enum AppleNSGLViewMode {
	NSGLHiRes,
	NSGLLoRes,
	NSGLDisable
};

/* The vertical scale of waveforms, and their shape (around the centre line, or rectified from the bottom). */
enum WaveformScale {
	Linear,
	Logarithmic
};

enum WaveformShape {
	Traditional,
	Rectified
};

/* What the time selection and the playhead do after a section is pasted. */
enum TimeSelectionAfterSectionPaste {
	SectionSelectNoop,
	SectionSelectClear,
	SectionSelectRetain,
	SectionSelectRetainAndMovePlayhead
};

/* What a snapping drag snaps to: the grid, the other snap points, or both. */
enum SnapTarget {
	SnapTargetGrid,
	SnapTargetOther,
	SnapTargetBoth
};

/* How a MIDI region colours its notes: by velocity (the meter's colours), by channel, by the track's colour,
 * or by pitch. */
enum ColorMode {
	MeterColors = 0,
	ChannelColors,
	TrackColor,
	PitchColors
};

/* The CD marker file written beside an export: none, a CUE sheet, a TOC, or MP4 chapters. */
enum CDMarkerFormat {
	CDMarkerNone,
	CDMarkerCUE,
	CDMarkerTOC,
	MP4Chaps
};

/* Sample-rate conversion quality, best (slowest) to fastest. */
enum SrcQuality {
	SrcBest,
	SrcGood,
	SrcQuick,
	SrcFast,
	SrcFastest
};

/* Where a track places what it records: by the capture time (latency-compensated) or
 * aligned to the material already there. */
enum AlignStyle {
	CaptureTime,
	ExistingMaterial
};

/* The user's alignment choice; automatic aligns to existing material. */
enum AlignChoice {
	UseCaptureTime,
	UseExistingMaterial,
	Automatic
};

/* An edit of a time section across all tracks. */
enum SectionOperation {
	CopyPaste,
	CutPaste,
	Insert,
	Delete
};

/* A point of a region: its start, end or sync point. */
enum RegionPoint {
	Start,
	End,
	SyncPoint
};

/* Who asked the transport to change; the engine's own requests and the sync masters
 * are told apart from the user's. */
enum TransportRequestSource {
	TRS_Engine,
	TRS_MTC,
	TRS_MIDIClock,
	TRS_LTC,
	TRS_MMC,
	TRS_UI
};

/* Which parts of a transport request a transport master may act on. */
enum TransportRequestType {
	TR_StartStop = 0x1,
	TR_Speed     = 0x2,
	TR_Locate    = 0x4
};

/* What the transport does after a locate. */
enum LocateTransportDisposition {
	MustRoll,
	MustStop,
	RollIfAppropriate
};

/* What a copied or duplicated track's playlist is: a copy, a new empty one, or shared. */
enum PlaylistDisposition {
	CopyPlaylist,
	NewPlaylist,
	SharePlaylist
};

/* What a track made from a Standard MIDI File is named after. */
enum MidiTrackNameSource {
	SMFTrackNumber = 0,
	SMFTrackName = 1,
	SMFFileAndTrackName = 2,
	SMFInstrumentName = 3
};

/* Whether a MIDI file's tempo map replaces the session's on import. */
enum MidiTempoMapDisposition {
	SMFTempoIgnore,
	SMFTempoUse
};

/* How a track's triggers take part in cues: they follow the cue rows, and/or react to cue markers. */
enum CueBehavior {
	FollowCues = 0x1,
	ReactToCues = 0x2
};

enum SoloMuteReleaseDummy { SoloMuteReleaseDummyValue };

/* A time in one of the clock's units; `Session::convert_to_samples` turns it into samples. */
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

/* A list of strings (device names, file names and the like). */
typedef std::vector<std::string> StringList;

/* The device names a backend lists before its real devices. */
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

/* A port's properties; the backend's flags map one to one onto these. */
enum PortFlags {
	IsInput     = 0x1,
	IsOutput    = 0x2,
	IsPhysical  = 0x4,
	CanMonitor  = 0x8,
	IsTerminal  = 0x10,
	Hidden      = 0x20,
	Shadow      = 0x40,
	/* the transport bits mark the ports of transport masters and timecode generators */
	TransportMasterPort = 0x80,
	TransportGenerator  = 0x100,
	TransportSyncPort   = 0x180
};

/* The roles the user gave a MIDI port in the MIDI port list. */
enum MidiPortFlags {
	MidiPortMusic     = 0x1,
	MidiPortControl   = 0x2,
	MidiPortSelection = 0x4,
	MidiPortVirtual   = 0x8
};

} /* namespace VELMOR */
