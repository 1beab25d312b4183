// Flat engine interface of the modelled channel strip. Internal to the
// library: the LADSPA glue of the modelled EQ, compressor and gate is its
// only caller. Every function but QurnDspLib_MetersEnabled and
// QurnDspLib_IsInitialised returns an OR of the status flags below.
#pragma once

struct QurnDspLibProcessor;
struct QurnDspLibMeterHandle;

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

struct QurnDspLibBusLayout {
	const int* inputChannels;
	int numInputBuses;
	const int* outputChannels;
	int numOutputBuses;
};

// meter, user data, then five arrays with their counts: values, ballistic
// values, peaks (floats), clips and latched clips (bytes 0 or 1).
typedef int (*QurnDspLibMeterCallback) (QurnDspLibMeterHandle* meter, void* userData,
                                        const float* values, int numValues,
                                        const float* ballistic, int numBallistic,
                                        const float* peaks, int numPeaks,
                                        const unsigned char* clips, int numClips,
                                        const unsigned char* latched, int numLatched);

int QurnDspLib_Initialise ();
bool QurnDspLib_IsInitialised ();
int QurnDspLib_Release ();

int QurnDspLib_CreateProcessor (int type, QurnDspLibProcessor** out);
int QurnDspLib_SetBusLayout (QurnDspLibProcessor* processor, const QurnDspLibBusLayout* layout);
int QurnDspLib_PrepareToPlay (QurnDspLibProcessor* processor, int sampleRate, int maximumBlockSize, int nonRealtime);
int QurnDspLib_SetParameter (QurnDspLibProcessor* processor, const char* identifier, float normalisedValue);
int QurnDspLib_SetBypass (QurnDspLibProcessor* processor, int bypassed);
int QurnDspLib_Process (QurnDspLibProcessor* processor, float** channels, int numSamples);
int QurnDspLib_GetLatencySamples (QurnDspLibProcessor* processor, int* out);
int QurnDspLib_GetMeter (QurnDspLibProcessor* processor, int key, QurnDspLibMeterHandle** out);
int QurnDspLib_SetMeterCallback (QurnDspLibMeterHandle* meter, QurnDspLibMeterCallback callback, void* userData);
int QurnDspLib_SetMeterRefreshRate (QurnDspLibMeterHandle* meter, int rate);
bool QurnDspLib_MetersEnabled ();
int QurnDspLib_UpdateMeter (QurnDspLibMeterHandle* meter);
int QurnDspLib_ReleaseResources (QurnDspLibProcessor* processor);
int QurnDspLib_DestroyProcessor (QurnDspLibProcessor* processor);
