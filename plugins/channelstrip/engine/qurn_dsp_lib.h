// Flat engine interface of the modelled channel strip. Internal to the
// library: the LADSPA glue of the modelled EQ, compressor and gate is its
// only caller. Every function but QurnDspLib_MetersEnabled and
// QurnDspLib_IsInitialised returns an OR of the status flags below.
#pragma once

struct QurnDspLibProcessor;
struct QurnDspLibMeterHandle;

// Status flags; a failing call may set several at once (an unknown
// parameter with a value out of range gives 16 | 128).
enum QurnDspLibStatus {
	QurnDspLibOk = 0,
	QurnDspLibNotInitialised = 1,
	QurnDspLibCannotDoIt = 2,
	QurnDspLibBadArgument = 4,
	QurnDspLibNullObject = 8,
	QurnDspLibUnknownParameter = 16,
	QurnDspLibUnknownMeter = 32,
	QurnDspLibNullChannel = 64,
	QurnDspLibValueOutOfRange = 128,
	QurnDspLibRateTooLow = 512,
	QurnDspLibLayoutRefused = 1024,
	QurnDspLibUnknownType = 2048,
};

// Channel counts per bus, main bus first: 1 mono, 2 stereo, 0 or less a
// disabled bus, more a set of discrete channels. The strip takes a main
// input and output of 1/1, 1/2 or 2/2 and a key input (the second input
// bus) of at most 2; it refuses any other layout.
struct QurnDspLibBusLayout {
	const int* inputChannels;
	int numInputBuses;
	const int* outputChannels;
	int numOutputBuses;
};

// meter, user data, then five arrays with their counts: values, ballistic
// values, peaks (floats), clips and latched clips (bytes 0 or 1).
// Runs inside QurnDspLib_UpdateMeter, on its caller's thread, once per
// update; the arrays are the reader's and are valid during the call only.
// Its return value is ignored.
typedef int (*QurnDspLibMeterCallback) (QurnDspLibMeterHandle* meter, void* userData,
                                        const float* values, int numValues,
                                        const float* ballistic, int numBallistic,
                                        const float* peaks, int numPeaks,
                                        const unsigned char* clips, int numClips,
                                        const unsigned char* latched, int numLatched);

// Library lifetime. Initialise sets the library up (1 when it already is);
// Release shuts JUCE's singletons down and leaves it not set up. The glue
// calls the first with its first instance and the second after its last
// one is cleaned up, under its own lock: neither is thread-safe by itself.
// IsInitialised answers false even when the library is set up, which makes
// every part of the engine take its synchronous paths: there is no message
// loop inside a host to deliver anything asynchronously.
int QurnDspLib_Initialise ();
bool QurnDspLib_IsInitialised ();
int QurnDspLib_Release ();

// Makes a channel-strip processor (type 0, the only one; UnknownType for
// any other) with its parameters at their defaults and its meters made,
// not yet prepared; *out is null on failure. Allocates: setup thread only.
// The processor belongs to the caller until QurnDspLib_DestroyProcessor.
int QurnDspLib_CreateProcessor (int type, QurnDspLibProcessor** out);
// LayoutRefused for a layout the strip does not take, CannotDoIt when JUCE
// would not apply it. Before PrepareToPlay, on the setup thread.
int QurnDspLib_SetBusLayout (QurnDspLibProcessor* processor, const QurnDspLibBusLayout* layout);
// Sets the rate and the largest block to come, re-times every ramp and
// clears the engine's state; RateTooLow below 30000 Hz (the processor then
// stays unprepared and processes to silence), BadArgument for a block size
// under 1. nonRealtime marks an offline render. Setup thread.
int QurnDspLib_PrepareToPlay (QurnDspLibProcessor* processor, int sampleRate, int maximumBlockSize, int nonRealtime);
// Sets a parameter by its identifier (the names of ChannelStripParameter,
// "EqIn", "CompRatio" ...) to a position 0..1 of its range; UnknownParameter
// or ValueOutOfRange otherwise. The engine's listeners run on the calling
// thread before the call returns (the glue calls it from run, on the audio
// thread); what they change glides by its ramp, or cross-fades to the new
// filter design, from the next 64-sample step on.
int QurnDspLib_SetParameter (QurnDspLibProcessor* processor, const char* identifier, float normalisedValue);
// The strip's own bypass: a 12 ms cross-fade to the (latency-aligned) dry
// signal, not an instant switch.
int QurnDspLib_SetBypass (QurnDspLibProcessor* processor, int bypassed);
// Processes in place: channels holds the main input channels, then the key
// input's, as many pointers as the larger of all input and all output
// channels (NullChannel when one is missing). Any count from 0 up: the
// engine works in steps of 64 samples of its own. For the audio thread:
// allocates nothing and takes no lock while the processor runs in real time.
int QurnDspLib_Process (QurnDspLibProcessor* processor, float** channels, int numSamples);
// The latency in samples at the host rate: 0, or the oversampling filters'
// delay while HQ is on. It changes as soon as HQ is switched, the audio
// path a fade later. Lock-free.
int QurnDspLib_GetLatencySamples (QurnDspLibProcessor* processor, int* out);
// Meter keys: 0 input, 1 input RMS, 2 output, 3 output RMS (two channels
// each, in dB), 4 compressor gain, 5 gate gain (one value each: the
// gain in dB, 0 at rest and below it while the section reduces). The
// handle belongs to the processor and lives as long as it.
int QurnDspLib_GetMeter (QurnDspLibProcessor* processor, int key, QurnDspLibMeterHandle** out);
// Adds a callback (several may be added; none can be removed before the
// processor goes). Allocates: setup thread only.
int QurnDspLib_SetMeterCallback (QurnDspLibMeterHandle* meter, QurnDspLibMeterCallback callback, void* userData);
// The updates a second the meter's ballistics are timed for (0 and up).
// PrepareToPlay sets every meter's rate again from the rate and block size.
int QurnDspLib_SetMeterRefreshRate (QurnDspLibMeterHandle* meter, int rate);
// Always true in this build.
bool QurnDspLib_MetersEnabled ();
// Takes what the engine measured since the last update, steps the
// ballistics, holds and clip latches, and calls the meter's callbacks. No
// timer runs inside a host: this is the meter's only clock. Called from
// the audio thread after a block; it never waits for the meter's lock
// (a busy meter skips one update).
int QurnDspLib_UpdateMeter (QurnDspLibMeterHandle* meter);
// Deactivation; the processor may be prepared again.
int QurnDspLib_ReleaseResources (QurnDspLibProcessor* processor);
// Frees the processor with its meter handles; setup thread.
int QurnDspLib_DestroyProcessor (QurnDspLibProcessor* processor);
