/*
 * Runs the real brakkel-host executable as a child process, sending its output and error streams
 * into capture files under app-test-scratch, then reads those files back and deletes them. Scratch
 * gives each test its own emptied folder. WAV files are built and parsed here with hand-written
 * little-endian code, independent of the host's own audio code. processDirect loads a plug-in
 * through hostlib and feeds it de-interleaved blocks, and noise16 produces repeatable sample
 * values. Failures go through ADD_FAILURE and answer empty results, so the calling test keeps
 * running.
 */
#include "tests/e2e/AppTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "app/hostlib/ChildProcess.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace apptest {

namespace {

// The result is ignored, so a folder that already exists is not an error.
void makeDirectory(const std::string& path) {
#if defined(_WIN32)
  CreateDirectoryA(path.c_str(), nullptr);
#else
  mkdir(path.c_str(), 0755);
#endif
}

// Assembles size bytes least significant first. For example, bytes 0x34 0x12 with size 2 give
// 0x1234. The caller must keep at + size within bytes.
uint32_t readLe(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return v;
}

// The inverse of readLe: it appends the low size bytes of v and drops the rest. So a negative
// sample written with size 2 keeps its 16-bit two's-complement form.
void appendLe(std::string* bytes, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Builds a 44-byte header (12 for RIFF, 8 + 16 for fmt, 8 for the data header) followed by the
// data. For 16-bit stereo at 44100 Hz, the byte rate is 176400 and the block align is 4.
std::string wavFile(int tag, int channels, int rate, int bits, const std::string& data) {
  std::string fmt;
  appendLe(&fmt, static_cast<uint32_t>(tag), 2);
  appendLe(&fmt, static_cast<uint32_t>(channels), 2);
  appendLe(&fmt, static_cast<uint32_t>(rate), 4);
  appendLe(&fmt, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  appendLe(&fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  appendLe(&fmt, static_cast<uint32_t>(bits), 2);
  std::string file = "RIFF";
  // The RIFF size counts everything after its own field. With 3 data bytes that is 4 + 8 + 16 + 8
  // + 3 + 1 = 40, where the 1 is the pad byte.
  appendLe(&file, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)),
           4);
  file += "WAVEfmt ";
  appendLe(&file, static_cast<uint32_t>(fmt.size()), 4);
  file += fmt;
  file += "data";
  appendLe(&file, static_cast<uint32_t>(data.size()), 4);
  file += data;
  // An odd data chunk gets one pad byte. The RIFF size counts it, but the data chunk's size does
  // not.
  if (data.size() & 1) file.push_back('\0');
  return file;
}

}  // namespace

RunResult runHost(const std::vector<std::string>& args, const std::vector<std::string>& wrapper) {
  // Suites run in parallel natively: the process id keeps their capture files apart.
  static int counter = 0;
#if defined(_WIN32)
  const long id = static_cast<long>(GetCurrentProcessId());
#else
  const long id = static_cast<long>(getpid());
#endif
  // The process id and a per-process counter name each run. The third run in process 4242 writes
  // run-4242-3.out and run-4242-3.err.
  const std::string stem =
      "app-test-scratch/run-" + std::to_string(id) + "-" + std::to_string(++counter);
  makeDirectory("app-test-scratch");
  const std::string outPath = stem + ".out", errPath = stem + ".err";
  RunResult result;
#if defined(_WIN32)
  // A wrapper only records a failure here, and the host still runs without it.
  if (!wrapper.empty()) ADD_FAILURE() << "no wrapper programs on Windows";
  std::string commandLine = "brakkel-host.exe";
  for (const std::string& a : args) commandLine += " " + app::quoteArgument(a);
  // Inheritable handles, together with the TRUE inherit argument to CreateProcessA, are what let
  // the child write into these files.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // CreateProcessA may modify its command-line argument, so it gets a writable, NUL-terminated
  // copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    // If the process cannot start, status keeps its default of -1 and the capture files stay
    // empty.
    ADD_FAILURE() << "cannot start " << commandLine;
  }
  CloseHandle(out);
  CloseHandle(err);
#else
  // The wrapper's words come first, then ./brakkel-host relative to the working folder, then args.
  // So pointers[0] is the program that is actually spawned.
  std::vector<std::string> argv = wrapper;
  argv.push_back("./brakkel-host");
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // argv is not changed after this point, so these pointers into its strings stay valid through
  // posix_spawn.
  for (std::string& a : argv) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end-of-file at once from /dev/null. Its output and error streams go to capture
  // files that are truncated if they already exist.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid;
  if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, so signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ADD_FAILURE() << "cannot start " << argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  // A capture file that was never created reads as an empty string.
  result.out = readFile(outPath);
  result.err = readFile(errPath);
#if defined(_WIN32)
  // Text-mode streams end lines with CR LF there.
  for (std::string* text : {&result.out, &result.err}) {
    // Every carriage return is removed, not only those before a line feed.
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
  }
#endif
  // Each run's capture files are deleted, so they do not pile up across runs.
  remove(outPath.c_str());
  remove(errPath.c_str());
  return result;
}

// Must run inside a test. Typed and parameterized gtest names contain '/', which is replaced so
// the name stays one folder, for example Foo/Bar.Run/0 becomes Foo_Bar.Run_0.
Scratch::Scratch() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  // The parent is created first, since mkdir makes only the last folder of a path.
  makeDirectory("app-test-scratch");
  dir_ = "app-test-scratch/" + name;
  makeDirectory(dir_);
  // Entries left by an earlier run are removed with remove, which deletes files and empty folders
  // only.
  for (const std::string& entry : entries()) remove(path(entry).c_str());
}

// readdir gives no fixed order, so the names are sorted to make comparisons repeatable. A missing
// folder gives an empty list.
std::vector<std::string> Scratch::entries() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(dir_.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Any path that stat can reach counts, folders included.
bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A missing or unreadable file answers an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // On failure the assertion returns from this function only, and the caller continues.
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

Wav readWav(const std::string& path) {
  Wav wav;
  const std::string bytes = readFile(path);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    ADD_FAILURE() << path << " is no WAV file";
    return Wav();
  }
  std::string data;
  bool haveFormat = false, haveData = false;
  // Walks the chunks that follow the 12-byte header while a full 8-byte chunk header remains.
  // Unknown chunks are skipped, and a later fmt or data chunk overwrites an earlier one.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = readLe(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16) {
      wav.formatTag = static_cast<int>(readLe(bytes, body, 2));
      wav.channels = static_cast<int>(readLe(bytes, body + 2, 2));
      wav.sampleRate = static_cast<int>(readLe(bytes, body + 4, 4));
      wav.bits = static_cast<int>(readLe(bytes, body + 14, 2));
      // An extensible header (tag 0xFFFE, at least 40 bytes) keeps the real format tag in the
      // first two bytes of its sub-format, 24 bytes into the body.
      if (wav.formatTag == 0xFFFE && size >= 40) {
        wav.formatTag = static_cast<int>(readLe(bytes, body + 24, 2));
      }
      haveFormat = true;
    } else if (id == "data") {
      // A truncated file gives only the data bytes actually present.
      data = bytes.substr(body, std::min(size, bytes.size() - body));
      haveData = true;
    }
    // Odd chunks are followed by a pad byte, so a chunk of size 3 advances 8 + 3 + 1 = 12 bytes.
    at = body + size + (size & 1);
  }
  // Requires whole-byte sample widths, which also keeps the width below from being zero.
  if (!haveFormat || !haveData || wav.bits % 8 != 0 || wav.bits == 0) {
    ADD_FAILURE() << path << " lacks a usable format or data chunk";
    return Wav();
  }
  const size_t width = static_cast<size_t>(wav.bits / 8);
  for (size_t at = 0; at + width <= data.size(); at += width) {
    const uint32_t raw = readLe(data, at, static_cast<int>(width));
    // Only 32-bit float data is read as floats. Every other format is read as signed integers.
    if (wav.formatTag == 3 && wav.bits == 32) {
      float f;
      memcpy(&f, &raw, 4);
      wav.samples.push_back(f);
    } else {
      // Sign-extend from the sample's width.
      const int32_t v = static_cast<int32_t>(raw << (32 - wav.bits)) >> (32 - wav.bits);
      // At 16 bits, raw 0xFFFF becomes 0xFFFF0000 after the left shift, and the arithmetic right
      // shift by 16 turns that into -1.
      wav.integers.push_back(v);
      // Divides by 2^(bits-1), so at 16 bits -32768 maps to -1.0 and 32767 to just under 1.0.
      wav.samples.push_back(static_cast<float>(v / static_cast<double>(1u << (wav.bits - 1))));
    }
  }
  return wav;
}

void writePcmWav(const std::string& path, int channels, int sampleRate, int bits,
                 const std::vector<int32_t>& samples) {
  std::string data;
  // Each sample keeps its low bits/8 bytes, and the samples are expected already interleaved.
  for (int32_t s : samples) appendLe(&data, static_cast<uint32_t>(s), bits / 8);
  writeFile(path, wavFile(1, channels, sampleRate, bits, data));
}

void writeFloatWav(const std::string& path, int channels, int sampleRate,
                   const std::vector<float>& samples) {
  std::string data;
  for (float s : samples) {
    uint32_t raw;
    // The float's bit pattern is stored unchanged, little-endian, as format tag 3 with 32 bits.
    memcpy(&raw, &s, 4);
    appendLe(&data, raw, 4);
  }
  writeFile(path, wavFile(3, channels, sampleRate, 32, data));
}

std::vector<float> processDirect(const std::string& plugin, const std::vector<float>& samples,
                                 int channels, int block, bool adding,
                                 const std::function<void(hostlib::PluginInstance&)>& setup) {
  // Each call loads its own library and Host. Any failure answers an empty vector.
  hostlib::PluginLibrary library;
  hostlib::Host host;
  std::string error;
  if (!library.load(plugin, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  std::unique_ptr<hostlib::PluginInstance> instance =
      hostlib::PluginInstance::create(library, host);
  if (!instance) {
    ADD_FAILURE() << plugin << " gave no instance";
    return {};
  }
  if (setup) setup(*instance);
  // Starting comes after setup, always at 44100 Hz whatever rate the samples have.
  instance->start(44100.0f, block);
  // A trailing partial frame is dropped. Seven stereo samples give 3 frames, and the output's
  // seventh entry stays 0.
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  std::vector<float> out(samples.size());
  std::vector<float> inL(block), inR(block), outL(block), outR(block);
  float* inputs[2] = {inL.data(), inR.data()};
  float* outputs[2] = {outL.data(), outR.data()};
  for (size_t start = 0; start < frames; start += static_cast<size_t>(block)) {
    // The last block may be shorter: 100 frames in blocks of 64 go as 64, then 36.
    const size_t n = std::min(frames - start, static_cast<size_t>(block));
    for (size_t i = 0; i < n; ++i) {
      inL[i] = samples[(start + i) * channels];
      // With one channel, channels - 1 is 0, so both inputs get the same sample.
      inR[i] = samples[(start + i) * channels + channels - 1];
    }
    // Outputs are cleared before every block, so the adding entry adds onto zero rather than onto
    // the previous block.
    std::fill(outL.begin(), outL.end(), 0.0f);
    std::fill(outR.begin(), outR.end(), 0.0f);
    if (adding) {
      instance->processAdd(inputs, outputs, static_cast<int32_t>(n));
    } else {
      instance->processReplace(inputs, outputs, static_cast<int32_t>(n));
    }
    for (size_t i = 0; i < n; ++i) {
      out[(start + i) * channels] = outL[i];
      // Mono output keeps only the left channel.
      if (channels == 2) out[(start + i) * channels + 1] = outR[i];
    }
  }
  return out;
}

std::vector<int32_t> noise16(size_t count, uint32_t seed, double amplitude) {
  std::vector<int32_t> values(count);
  uint32_t state = seed;
  for (int32_t& v : values) {
    // A linear congruential step that wraps modulo 2^32 through unsigned overflow, so the same
    // seed always gives the same values.
    state = state * 1664525u + 1013904223u;
    // state / 2^32 lies in [0, 1) and is mapped to [-1, 1), then scaled by amplitude × 32768. The
    // cast truncates toward zero, so with amplitude 0.9 no magnitude exceeds 29491.
    v = static_cast<int32_t>((state / 4294967296.0 * 2.0 - 1.0) * amplitude * 32768.0);
  }
  return values;
}

}  // namespace apptest
