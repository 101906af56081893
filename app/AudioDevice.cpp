// What both sound device back-ends share.
#include "app/AudioDevice.h"

#include <string.h>

#include "app/hostlib/SampleConversion.h"

namespace app {

// Text for messages; "?" is reached only when type holds a value outside the four enumerators.
const char* sampleTypeText(DeviceSampleType type) {
  switch (type) {
    case DeviceSampleType::s16: return "16-bit";
    case DeviceSampleType::s24: return "24-bit";
    case DeviceSampleType::s32: return "32-bit";
    case DeviceSampleType::float32: return "32-bit float";
  }
  return "?";
}

// count counts samples, not frames, and out must hold count * sampleBytes(type) bytes.
void convertSamples(const float* in, size_t count, DeviceSampleType type, void* out) {
  unsigned char* bytes = static_cast<unsigned char*>(out);
  switch (type) {
    // float32 is copied bit for bit, with no clamping or conversion.
    case DeviceSampleType::float32: memcpy(out, in, count * sizeof(float)); return;
    case DeviceSampleType::s16:
    case DeviceSampleType::s24:
    case DeviceSampleType::s32: {
      const int size = sampleBytes(type);
      const int bits = size * 8;
      for (size_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(floatToPcm(in[i], bits));
        // floatToPcm's value is stored low byte first and cut to the type's width, so for s24 a -1
        // becomes the bytes FF FF FF.
        for (int b = 0; b < size; ++b) bytes[i * size + b] = static_cast<unsigned char>(v >> (8 * b));
      }
      return;
    }
  }
}

}  // namespace app
