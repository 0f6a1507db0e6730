#pragma once

// What the runtime the tests install (installed_ndi_runtime.cpp) delivers:
// written once here for that runtime and for the tests that check what came
// through it. Plain C++, as the runtime links no Qt.
#include <cmath>
#include <cstdint>

namespace InstalledRuntimeFacts {

// Its one source.
constexpr char SourceName[] = "STUDIO-PC (PTZ CAM)";
constexpr char SourceUrl[] = "127.0.0.7:5961";
// What its version call says.
constexpr char Version[] = "NDI SDK LINUX test runtime 5.6.1";

// Video: BGRX at 30000/1001 frames a second, each row followed by padding.
constexpr int Width = 64;
constexpr int Height = 48;
constexpr int RowPadding = 40;
constexpr uint8_t PaddingByte = 0xAB;
constexpr int Stride = Width * 4 + RowPadding;
constexpr int RateN = 30000;
constexpr int RateD = 1001;

// Byte `channel` (blue, green, red, fourth) of pixel (x, y): blue x × 4,
// green y × 5, red 0x5A, the fourth 0xFF.
constexpr uint8_t pixelByte(int x, int y, int channel)
{
    return channel == 0   ? uint8_t(x * 4)
           : channel == 1 ? uint8_t(y * 5)
           : channel == 2 ? uint8_t(0x5A)
                          : uint8_t(0xFF);
}

// Audio: blocks of Samples, planar float with planes PlaneFloats apart.
constexpr int SampleRate = 48000;
constexpr int Channels = 2;
constexpr int Samples = 480;
constexpr int PlaneFloats = Samples + 16;

// Channel 0 at the stream's sample n; channel 1 is its negative.
inline float leftSample(long long n)
{
    return float(n % 200) / 256.0f;
}

// The same as 16 bits, as the runtime's conversion gives it.
inline int16_t leftSample16(long long n)
{
    return int16_t(std::lrint(double(leftSample(n)) * 32767.0));
}

// Block k's timecode (in 100 ns), and back the stream's sample that starts
// the block with a timecode.
constexpr long long audioTimecode(long long k)
{
    return k * 10000000LL * Samples / SampleRate;
}
constexpr long long firstSampleAt(long long timecode)
{
    return timecode * SampleRate / 10000000LL;
}

} // namespace InstalledRuntimeFacts
