/*
 * Fixes at compile time the numbers by which stored AAF objects are recognised, with no state and
 * nothing to run or initialise. An object is told apart by a 16-byte Class id, its values by
 * 16-bit PID numbers, and the encoding of each value by an SF code. The ids in the later
 * namespaces are different: they turn up as values inside properties, saying for instance which
 * media a component carries or which effect a group applies. Namespace-scope constexpr gives each
 * including source file its own copy, so the header can be included widely without clashes at link
 * time.
 */
#pragma once

/* The names of the AAF object model that the reader (and the tests' writer)
 * use: class ids, property ids, stored forms of the property table, and the
 * data, operation, parameter, interpolation and type definitions the audio
 * composition is made of. Values as the published AAF object model and its
 * stored-object (structured storage) layout give them. */

#include <cstdint>

#include "aaf/auid.h"

namespace AAF {

/* The signature an AAF file carries as the class id of its root storage. */
constexpr Auid FileSignature_SSBinary = { 0x42464141, 0x000d, 0x4d4f, { 0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0xff } };

/* Classes: 0d010101-0101-NN00-060e-2b3402060101 */
namespace Class {
// The class number goes into the high byte of the third field: make (0x2f) gives 0x2f00 there, the
// other fields staying fixed. The shift works on int, so the cast back is needed for the braces to
// accept it. Only numbers up to 0xff stay distinct; 0x101 would lose its top bits and yield the
// same id as 0x01.
constexpr Auid make (uint16_t n) { return Auid { 0x0d010101, 0x0101, (uint16_t) (n << 8), { 0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01 } }; }

constexpr Auid InterchangeObject = make (0x01);
constexpr Auid Component = make (0x02);
constexpr Auid Segment = make (0x03);
constexpr Auid EdgeCode = make (0x04);
constexpr Auid EssenceGroup = make (0x05);
constexpr Auid Event = make (0x06);
constexpr Auid GPITrigger = make (0x07);
constexpr Auid CommentMarker = make (0x08);
constexpr Auid Filler = make (0x09);
constexpr Auid OperationGroup = make (0x0a);
constexpr Auid NestedScope = make (0x0b);
constexpr Auid Pulldown = make (0x0c);
constexpr Auid ScopeReference = make (0x0d);
constexpr Auid Selector = make (0x0e);
constexpr Auid Sequence = make (0x0f);
constexpr Auid SourceReference = make (0x10);
constexpr Auid SourceClip = make (0x11);
constexpr Auid TextClip = make (0x12);
constexpr Auid HTMLClip = make (0x13);
// DataDef::Timecode below is another id under the same short name: this one says what an object
// is, that one what kind of data a component carries. Keep the namespace in front when comparing.
constexpr Auid Timecode = make (0x14);
constexpr Auid TimecodeStream = make (0x15);
constexpr Auid TimecodeStream12M = make (0x16);
constexpr Auid Transition = make (0x17);
constexpr Auid ContentStorage = make (0x18);
constexpr Auid ControlPoint = make (0x19);
constexpr Auid DefinitionObject = make (0x1a);
constexpr Auid DataDefinition = make (0x1b);
constexpr Auid OperationDefinition = make (0x1c);
constexpr Auid ParameterDefinition = make (0x1d);
constexpr Auid PluginDefinition = make (0x1e);
constexpr Auid CodecDefinition = make (0x1f);
constexpr Auid ContainerDefinition = make (0x20);
constexpr Auid InterpolationDefinition = make (0x21);
constexpr Auid Dictionary = make (0x22);
constexpr Auid EssenceData = make (0x23);
constexpr Auid EssenceDescriptor = make (0x24);
constexpr Auid FileDescriptor = make (0x25);
constexpr Auid AIFCDescriptor = make (0x26);
constexpr Auid DigitalImageDescriptor = make (0x27);
constexpr Auid CDCIDescriptor = make (0x28);
constexpr Auid RGBADescriptor = make (0x29);
constexpr Auid HTMLDescriptor = make (0x2a);
constexpr Auid TIFFDescriptor = make (0x2b);
constexpr Auid WAVEDescriptor = make (0x2c);
constexpr Auid FilmDescriptor = make (0x2d);
constexpr Auid TapeDescriptor = make (0x2e);
constexpr Auid Header = make (0x2f);
constexpr Auid Identification = make (0x30);
constexpr Auid Locator = make (0x31);
constexpr Auid NetworkLocator = make (0x32);
constexpr Auid TextLocator = make (0x33);
constexpr Auid Mob = make (0x34);
constexpr Auid CompositionMob = make (0x35);
constexpr Auid MasterMob = make (0x36);
constexpr Auid SourceMob = make (0x37);
constexpr Auid MobSlot = make (0x38);
constexpr Auid EventMobSlot = make (0x39);
constexpr Auid StaticMobSlot = make (0x3a);
constexpr Auid TimelineMobSlot = make (0x3b);
constexpr Auid Parameter = make (0x3c);
constexpr Auid ConstantValue = make (0x3d);
constexpr Auid VaryingValue = make (0x3e);
constexpr Auid TaggedValue = make (0x3f);
constexpr Auid KLVData = make (0x40);
constexpr Auid DescriptiveMarker = make (0x41);
constexpr Auid SoundDescriptor = make (0x42);
constexpr Auid DataEssenceDescriptor = make (0x43);
constexpr Auid MultipleDescriptor = make (0x44);
constexpr Auid DescriptiveClip = make (0x45);
// The numbering jumps from 0x45 to 0x47, so a class number cannot be worked out by counting
// entries.
constexpr Auid AES3PCMDescriptor = make (0x47);
constexpr Auid PCMDescriptor = make (0x48);
constexpr Auid PhysicalDescriptor = make (0x49);
constexpr Auid ImportDescriptor = make (0x4a);
constexpr Auid RecordingDescriptor = make (0x4b);
} // namespace Class

/* Property ids. The root object's two are meta-level ids. */
namespace PID {
constexpr uint16_t Root_MetaDictionary = 0x0001;
constexpr uint16_t Root_Header = 0x0002;

// These low ids belong to the file's description of its own classes, reached through
// Root_MetaDictionary. They are separate from the DefinitionObject ids further down, which
// describe data, operations and the like in the Header's dictionary.
constexpr uint16_t MetaDictionary_ClassDefinitions = 0x0003;
constexpr uint16_t MetaDefinition_Identification = 0x0005;
constexpr uint16_t MetaDefinition_Name = 0x0006;
// Following the parent upwards lets a reader treat a class it has no id for as the nearest
// ancestor it knows.
constexpr uint16_t ClassDefinition_ParentClass = 0x0008;

// From here each name starts with the class that declares the property, and objects of derived
// classes carry it too: a source clip has its length under 0x0202, its source mob under 0x1101 and
// its start under 0x1201. The high byte is not the class number: CommentMarker is class 0x08 but
// its property is 0x0901, and Header is 0x2f with properties at 0x3bxx. Look ids up rather than
// computing them.
constexpr uint16_t Component_DataDefinition = 0x0201;
constexpr uint16_t Component_Length = 0x0202;
constexpr uint16_t EssenceGroup_Choices = 0x0501;
constexpr uint16_t Event_Position = 0x0601;
constexpr uint16_t Event_Comment = 0x0602;
constexpr uint16_t CommentMarker_Annotation = 0x0901;
constexpr uint16_t OperationGroup_Operation = 0x0b01;
constexpr uint16_t OperationGroup_InputSegments = 0x0b02;
constexpr uint16_t OperationGroup_Parameters = 0x0b03;
constexpr uint16_t NestedScope_Slots = 0x0c01;
constexpr uint16_t Selector_Selected = 0x0f01;
constexpr uint16_t Selector_Alternates = 0x0f02;
constexpr uint16_t Sequence_Components = 0x1001;
// The mob id and the slot id work as a pair: the first picks a mob by its Mob_MobID, the second a
// slot in it by MobSlot_SlotID, which is an id and not an index into the slots.
constexpr uint16_t SourceReference_SourceID = 0x1101;
constexpr uint16_t SourceReference_SourceMobSlotID = 0x1102;
constexpr uint16_t SourceClip_StartTime = 0x1201;
constexpr uint16_t SourceClip_FadeInLength = 0x1202;
// Holds one of the FadeType values at the end of this header, as does FadeOutType.
constexpr uint16_t SourceClip_FadeInType = 0x1203;
constexpr uint16_t SourceClip_FadeOutLength = 0x1204;
constexpr uint16_t SourceClip_FadeOutType = 0x1205;
constexpr uint16_t Timecode_Start = 0x1501;
constexpr uint16_t Timecode_FPS = 0x1502;
constexpr uint16_t Timecode_Drop = 0x1503;
constexpr uint16_t Transition_OperationGroup = 0x1801;
// A transition overlaps its neighbours instead of adding time: clips of 100 and 100 units with a
// transition of 20 between them last 100 - 20 + 100 = 180 units. The cut point is an offset from
// the transition's start, where a plain cut would fall.
constexpr uint16_t Transition_CutPoint = 0x1802;
constexpr uint16_t ContentStorage_Mobs = 0x1901;
constexpr uint16_t ContentStorage_EssenceData = 0x1902;
constexpr uint16_t ControlPoint_Value = 0x1a02;
// A fraction of the whole span and not a count of units: 1/2 is the middle, however long the clip
// is.
constexpr uint16_t ControlPoint_Time = 0x1a03;
constexpr uint16_t DefinitionObject_Identification = 0x1b01;
constexpr uint16_t DefinitionObject_Name = 0x1b02;
// Ties the embedded data to the source mob with the same Mob_MobID; the data object is found
// through that match.
constexpr uint16_t EssenceData_MobID = 0x2701;
constexpr uint16_t EssenceData_Data = 0x2702;
constexpr uint16_t EssenceDescriptor_Locator = 0x2f01;
// FileDescriptor_Length counts units of this rate, which need not be the audio sampling rate
// (0x3d03). With 25/1 and a length of 250 the essence lasts 10 seconds, which is 480000 frames at
// 48000 Hz.
constexpr uint16_t FileDescriptor_SampleRate = 0x3001;
constexpr uint16_t FileDescriptor_Length = 0x3002;
constexpr uint16_t AIFCDescriptor_Summary = 0x3101;
constexpr uint16_t WAVEDescriptor_Summary = 0x3601;
constexpr uint16_t Header_ByteOrder = 0x3b01;
constexpr uint16_t Header_Content = 0x3b03;
constexpr uint16_t Header_Dictionary = 0x3b04;
constexpr uint16_t Header_Version = 0x3b05;
constexpr uint16_t SoundDescriptor_QuantizationBits = 0x3d01;
constexpr uint16_t SoundDescriptor_AudioSamplingRate = 0x3d03;
constexpr uint16_t SoundDescriptor_Compression = 0x3d06;
constexpr uint16_t SoundDescriptor_Channels = 0x3d07;
// Shares the 0x3dxx range with the sound descriptor's properties although another class declares
// it, so the high byte alone does not tell the class.
constexpr uint16_t PCMDescriptor_BlockAlign = 0x3d0a;
constexpr uint16_t NetworkLocator_URLString = 0x4001;
constexpr uint16_t TextLocator_Name = 0x4101;
constexpr uint16_t Mob_MobID = 0x4401;
constexpr uint16_t Mob_Name = 0x4402;
constexpr uint16_t Mob_Slots = 0x4403;
constexpr uint16_t Mob_UsageCode = 0x4408;
constexpr uint16_t SourceMob_EssenceDescription = 0x4701;
constexpr uint16_t MobSlot_SlotID = 0x4801;
constexpr uint16_t MobSlot_SlotName = 0x4802;
constexpr uint16_t MobSlot_Segment = 0x4803;
constexpr uint16_t MobSlot_PhysicalTrackNumber = 0x4804;
// Event slots and timeline slots keep their edit rate under different ids, so the slot's class
// decides which to read. Positions and lengths inside a slot mean nothing without its rate.
constexpr uint16_t EventMobSlot_EditRate = 0x4901;
constexpr uint16_t TimelineMobSlot_EditRate = 0x4b01;
constexpr uint16_t TimelineMobSlot_Origin = 0x4b02;
constexpr uint16_t Parameter_Definition = 0x4c01;
constexpr uint16_t ConstantValue_Value = 0x4d01;
constexpr uint16_t VaryingValue_Interpolation = 0x4e01;
constexpr uint16_t VaryingValue_PointList = 0x4e02;
constexpr uint16_t DescriptiveMarker_Description = 0x6101;
} // namespace PID

/* How a property's value is stored (the property table's "stored form"). */
namespace SF {
// Compare these codes whole, not bit by bit: WeakObjectReference is 0x0002, and that bit is also
// set in Data (0x0082) and in the strong forms. Among object references a vector adds 0x10 to the
// single form and a set adds 0x18, so strong 0x0022 becomes 0x0032 and 0x003a.
constexpr uint16_t Data = 0x0082;
constexpr uint16_t DataStream = 0x0042;
constexpr uint16_t StrongObjectReference = 0x0022;
constexpr uint16_t StrongObjectReferenceVector = 0x0032;
constexpr uint16_t StrongObjectReferenceSet = 0x003a;
constexpr uint16_t WeakObjectReference = 0x0002;
constexpr uint16_t WeakObjectReferenceVector = 0x0012;
constexpr uint16_t WeakObjectReferenceSet = 0x001a;
constexpr uint16_t WeakObjectReferenceStoredObjectID = 0x0003;
constexpr uint16_t UniqueObjectID = 0x0086;
constexpr uint16_t OpaqueStream = 0x0040;
} // namespace SF

/* Data definitions, in their legacy and their SMPTE forms. */
namespace DataDef {
// A file may name its media by either form, so a test for sound has to accept both LegacySound and
// Sound. The two share no field and cannot be matched by a common prefix.
constexpr Auid LegacyPicture = { 0x6f3c8ce1, 0x6cef, 0x11d2, { 0x80, 0x7d, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid LegacySound = { 0x78e1ebe1, 0x6cef, 0x11d2, { 0x80, 0x7d, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid LegacyTimecode = { 0x7f275e81, 0x77e5, 0x11d2, { 0x80, 0x7f, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid Picture = { 0x01030202, 0x0100, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01 } };
// Differs from Picture only in the second field, 0x0200 against 0x0100, so a comparison has to go
// past the first field.
constexpr Auid Sound = { 0x01030202, 0x0200, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01 } };
constexpr Auid Timecode = { 0x01030201, 0x0100, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01 } };
constexpr Auid DescriptiveMetadata = { 0x01030201, 0x1000, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01 } };
} // namespace DataDef

namespace OperationDef {
// Mono and stereo variants are separate operations with separate ids; code that handles a dissolve
// or a gain has to check for both.
constexpr Auid MonoAudioDissolve = { 0x0c3bea43, 0xfc05, 0x11d2, { 0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
constexpr Auid StereoAudioDissolve = { 0x0c3bea44, 0xfc05, 0x11d2, { 0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
constexpr Auid MonoAudioPan = { 0x9d2ea890, 0x0968, 0x11d3, { 0x8a, 0x38, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
constexpr Auid MonoAudioGain = { 0x9d2ea893, 0x0968, 0x11d3, { 0x8a, 0x38, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
constexpr Auid StereoAudioGain = { 0x9d2ea894, 0x0968, 0x11d3, { 0x8a, 0x38, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
} // namespace OperationDef

namespace ParameterDef {
constexpr Auid Level = { 0xe4962320, 0x2267, 0x11d3, { 0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
constexpr Auid Amplitude = { 0xe4962322, 0x2267, 0x11d3, { 0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2 } };
} // namespace ParameterDef

namespace InterpolationDef {
// These six correspond by name to the AAFI_INTERPOL_ flags in aaf_iface.h. A curve added here
// needs a flag there too, within AAFI_INTERPOL_MASK, to be reported to an importer.
constexpr Auid None = { 0x5b6c85a3, 0x0ede, 0x11d3, { 0x80, 0xa9, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid Linear = { 0x5b6c85a4, 0x0ede, 0x11d3, { 0x80, 0xa9, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid Constant = { 0x5b6c85a5, 0x0ede, 0x11d3, { 0x80, 0xa9, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid BSpline = { 0x5b6c85a6, 0x0ede, 0x11d3, { 0x80, 0xa9, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f } };
constexpr Auid Log = { 0x15829ec3, 0x1f24, 0x458a, { 0x96, 0x0d, 0xc6, 0x5b, 0xb2, 0x3c, 0x2a, 0xa1 } };
constexpr Auid Power = { 0xc09153f7, 0xbd18, 0x4e5a, { 0xad, 0x09, 0xcb, 0xdd, 0x65, 0x4f, 0xa0, 0x01 } };
} // namespace InterpolationDef

namespace TypeDef {
// Parameter values are stored with the id of their type ahead of the data; this id marks a
// numerator and denominator pair.
constexpr Auid Rational = { 0x03010100, 0x0000, 0x0000, { 0x06, 0x0e, 0x2b, 0x34, 0x01, 0x04, 0x01, 0x01 } };
} // namespace TypeDef

namespace UsageCode {
// Values of Mob_UsageCode. Where a file holds several composition mobs, this one marks the
// composition to start from, and LowerLevel those used inside others.
constexpr Auid TopLevel = { 0x0d010102, 0x0101, 0x0500, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x05 } };
constexpr Auid LowerLevel = { 0x0d010102, 0x0101, 0x0600, { 0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x05 } };
} // namespace UsageCode

/* SourceClip fade types (the clip's own fades). */
enum FadeType { FadeNone = 0, FadeLinearAmp = 1, FadeLinearPower = 2 };

} // namespace AAF
