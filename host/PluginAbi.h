// The binary boundary between a host and a Brakkel-style plug-in library.
//
// Everything here is plain C layout: 32-bit little-endian integers, IEEE single floats,
// pointer-sized pointers, the C calling convention (cdecl on i686: the caller pops).
// The descriptor is 144 bytes on 32-bit builds; 64-bit builds keep the same fields in
// natural C layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define BRAKKEL_CDECL __cdecl
#else
#define BRAKKEL_CDECL
#endif

// A four-character code: the first character is the most significant byte.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// The descriptor's first word. Hosts check it before anything else and refuse a library
// whose word differs, and not every host expects 'QorP': the 32-bit Windows build takes
// another with cmake -DBRAKKEL_DESCRIPTOR_MAGIC (cmake/DescriptorMagic.cmake), which defines
// this macro. A host built in a tree expects that tree's word.
constexpr int32_t kDefaultDescriptorMagic = fourCharCode('Q', 'o', 'r', 'P');  // 0x516F7250
#if defined(BRAKKEL_DESCRIPTOR_MAGIC)
constexpr int32_t kDescriptorMagic =
    static_cast<int32_t>(static_cast<uint32_t>(BRAKKEL_DESCRIPTOR_MAGIC));
#else
constexpr int32_t kDescriptorMagic = kDefaultDescriptorMagic;
#endif
constexpr int32_t kDefaultUniqueId = fourCharCode('N', 'o', 'E', 'f');  // 0x4E6F4566
// What request code 22 answers, whatever the effect.
constexpr int32_t kRequest22Answer = fourCharCode('N', 'v', 'E', 'f');  // 0x4E764566

struct PluginDescriptor;

// The host's function. Thread: whichever thread the plug-in code that sends the query runs
// on (the audio thread for nothing the framework sends; the UI thread for idle and gesture
// queries; the caller of `main` for query 1). `descriptor` is null only for query 1 sent
// by `main`. Unused arguments are 0, null and 0.0.
typedef int32_t(BRAKKEL_CDECL* HostCallback)(PluginDescriptor* descriptor, int32_t code,
                                             int32_t index, int32_t value, void* ptr, float opt);

// Entry points stored in the descriptor. Each takes the descriptor back as first argument.
// dispatch: UI thread (requests), may run concurrently with the audio entries.
// Request 1 destroys the instance inside the call; the descriptor is dead afterwards.
typedef int32_t(BRAKKEL_CDECL* DispatchEntry)(PluginDescriptor* descriptor, int32_t request,
                                              int32_t index, int32_t value, void* ptr, float opt);
// process entries: audio thread. `inputs` and `outputs` hold inputCount / outputCount
// channel buffers of at least `sampleFrames` samples each.
typedef void(BRAKKEL_CDECL* ProcessEntry)(PluginDescriptor* descriptor, float** inputs,
                                          float** outputs, int32_t sampleFrames);
// parameter entries: any thread (automation comes from the audio thread).
typedef void(BRAKKEL_CDECL* SetParameterEntry)(PluginDescriptor* descriptor, int32_t index,
                                               float value);
typedef float(BRAKKEL_CDECL* GetParameterEntry)(PluginDescriptor* descriptor, int32_t index);

// The signature of the exported `main`: answers null when the host declines (query 1
// answered 0) or the instance cannot be allocated.
typedef PluginDescriptor*(BRAKKEL_CDECL* PluginMainEntry)(HostCallback callback);

// The record the host holds for one instance. It lives inside the effect object, so its
// address is fixed from `main` until request 1.
struct PluginDescriptor {
  int32_t magic;  // kDescriptorMagic, 'QorP' by default
  DispatchEntry dispatchEntry;
  ProcessEntry processAddEntry;  // adds the effect's output to the output buffers
  SetParameterEntry setParameterEntry;
  GetParameterEntry getParameterEntry;
  int32_t programCount;
  int32_t parameterCount;
  int32_t inputCount;
  int32_t outputCount;
  int32_t flags;  // see DescriptorFlag
  int32_t reserved1;
  int32_t reserved2;
  int32_t auxValue1;
  int32_t auxValue2;
  int32_t auxValue3;
  float scaleFactor;    // 1.0
  void* effect;         // back-pointer to the owning effect object
  intptr_t opaqueWord;  // belongs to the host; never touched again
  int32_t uniqueId;     // four-character code
  int32_t effectVersion;
  ProcessEntry processReplaceEntry;  // overwrites the output buffers
  char reservedTail[60];
};

// Bits of PluginDescriptor::flags. kFlagBitN is bit N (value 1 << N): a bit whose meaning
// belongs to the host, so it keeps its position as its name.
enum DescriptorFlag : int32_t {
  kFlagHasEditor = 1 << 0,
  kFlagBit1 = 1 << 1,
  kFlagBit2 = 1 << 2,
  kFlagBit3 = 1 << 3,
  kFlagReplaceSupported = 1 << 4,
  kFlagBit5 = 1 << 5,
  kFlagBit8 = 1 << 8,
  kFlagBit9 = 1 << 9,
  kFlagBit10 = 1 << 10,
  kFlagBit11 = 1 << 11,
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PluginDescriptor) == 144, "descriptor must be 144 bytes on 32-bit");
static_assert(offsetof(PluginDescriptor, dispatchEntry) == 4, "layout");
static_assert(offsetof(PluginDescriptor, programCount) == 20, "layout");
static_assert(offsetof(PluginDescriptor, flags) == 36, "layout");
static_assert(offsetof(PluginDescriptor, scaleFactor) == 60, "layout");
static_assert(offsetof(PluginDescriptor, effect) == 64, "layout");
static_assert(offsetof(PluginDescriptor, opaqueWord) == 68, "layout");
static_assert(offsetof(PluginDescriptor, uniqueId) == 72, "layout");
static_assert(offsetof(PluginDescriptor, processReplaceEntry) == 80, "layout");
static_assert(offsetof(PluginDescriptor, reservedTail) == 84, "layout");
#endif

// The editor's size as the host reads it through request 13: 8 bytes, no padding.
struct EditorRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(EditorRect) == 8, "EditorRect is four int16 fields");

// What requests 59 and 60 hand to the editor; lives only for the call.
struct KeyRecord {
  int32_t code;       // the request's index
  uint8_t key;        // low 8 bits of the request's value
  uint8_t modifiers;  // the request's opt, truncated toward zero, low 8 bits
};

// Request codes with a fixed meaning in the framework: each value is the code a host passes
// as dispatch's `request`. The rest are numbered hooks whose meaning belongs to the host
// (onRequestNN in EffectBase and ExtendedEffect, NN being the request's code).
namespace HostRequest {
enum : int32_t {
  open = 0,
  close = 1,
  setProgram = 2,
  getProgram = 3,
  setProgramName = 4,
  getProgramName = 5,
  getParameterLabel = 6,
  getParameterDisplay = 7,
  getParameterName = 8,
  getMeterLevel = 9,
  setSampleRate = 10,
  setBlockSize = 11,
  setActive = 12,
  editorGetRect = 13,
  editorOpen = 14,
  editorClose = 15,
  editorIdle = 19,
  getProgramNameAt = 29,
  getCategory = 35,
  setBlockSizeAndSampleRate = 43,
  getVendorText = 47,
  getProductText = 48,
  getProductVersion = 49,
  customRequest = 50,
  getInterfaceVersion = 58,
  editorKeyDown = 59,
  editorKeyUp = 60,
  editorSetKnobMode = 61,
};
}  // namespace HostRequest

// The custom request (HostRequest::customRequest) a host sends for mouse-wheel motion over
// the editor: index 'zqRD', value 'Whee', opt the notches (positive away from the user).
constexpr int32_t kWheelRequestIndex = fourCharCode('z', 'q', 'R', 'D');
constexpr int32_t kWheelRequestValue = fourCharCode('W', 'h', 'e', 'e');

// Host query codes with a fixed meaning: each value is the `code` the plug-in passes to
// HostCallback. The others are sent by queryHostNN, NN being the host query code.
namespace HostQuery {
enum : int32_t {
  parameterChanged = 0,
  hostVersion = 1,
  idle = 3,
  gestureBegin = 43,
  gestureEnd = 44,
};
}  // namespace HostQuery
