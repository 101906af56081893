// What both audio file back-ends share.
#include "app/hostlib/AudioFile.h"

namespace app {

// Matching is exact and case-sensitive, so "PCM16" or "float32" answers false; on false
// `*encoding` is left as it was.
bool parseSampleEncoding(const std::string& text, SampleEncoding* encoding) {
  struct Name {
    const char* text;
    SampleEncoding encoding;
  };
  // `other` has no spelling here, so it can never be parsed from text.
  static const Name names[] = {{"pcm16", SampleEncoding::pcm16},
                               {"pcm24", SampleEncoding::pcm24},
                               {"pcm32", SampleEncoding::pcm32},
                               {"float", SampleEncoding::float32}};
  for (const Name& n : names) {
    if (text == n.text) {
      *encoding = n.encoding;
      return true;
    }
  }
  return false;
}

const char* encodingText(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::pcm16: return "16-bit PCM";
    case SampleEncoding::pcm24: return "24-bit PCM";
    case SampleEncoding::pcm32: return "32-bit PCM";
    case SampleEncoding::float32: return "32-bit float";
    case SampleEncoding::other: break;
  }
  // Reached for `other` and for any value outside the enum, since the switch has no default.
  return "other";
}

}  // namespace app
