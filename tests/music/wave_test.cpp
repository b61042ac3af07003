// Wave effects: decoding RIFF WAVE images, and PlaySoundA's one voice in
// the audio stream (converted to the stream's rate, looping seamlessly).
#include "capture_host.h"
#include "testing/record.h"
#include "mm/wave.h"
#include "support.h"

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace musictest;

namespace {

constexpr int kRate = 44100;

// The lambda runs on the first call alone, so one host is created and installed once, then shared
// by the tests that follow. It is never deleted.
CaptureHost& Host() {
    static CaptureHost* h = [] {
        auto* created = new CaptureHost(kRate);
        host::InstallAudio(created);
        return created;
    }();
    return *h;
}

TEST(ParseWave, DecodesWhatItCanAndRefusesTheRest) {
    struct Case {
        const char* name;
        Bytes image;
        bool ok;
        std::vector<int16_t> samples;
    } cases[] = {
        {"8-bit unsigned", Riff(Fmt(1, 1, 22050, 8) + DataChunk(B({128, 255, 0}))), true, {0, 127 * 256, -128 * 256}},
        {"16-bit signed", Wave16({1000, -1000, 32767}), true, {1000, -1000, 32767}},
        {"stereo mixed down", Riff(Fmt(1, 2, 22050, 16) + DataChunk(Samples16({100, 300, -50, -150}))), true, {200, -100}},
        {"odd chunk before the format is passed with its pad byte",
         Riff("LIST" + Le32(3) + B({1, 2, 3, 0}) + Fmt(1, 1, 22050, 16) + DataChunk(Samples16({7}))), true, {7}},
        {"data cut short by the RIFF size",
         "RIFF" + Le32(4 + 24 + 8 + 4) + "WAVE" + Fmt(1, 1, 22050, 16) + "data" + Le32(1000) + Samples16({1, 2, 3, 4}),
         true, {1, 2}},
        {"not RIFF", "RIFX" + Wave16({1}).substr(4), false, {}},
        {"not WAVE", "RIFF" + Le32(4) + "AVI ", false, {}},
        {"no format chunk", Riff(DataChunk(Samples16({1}))), false, {}},
        {"no data chunk", Riff(Fmt(1, 1, 22050, 16)), false, {}},
        {"not PCM", Riff(Fmt(3, 1, 22050, 16) + DataChunk(Samples16({1}))), false, {}},
        {"24-bit", Riff(Fmt(1, 1, 22050, 24) + DataChunk(B({1, 2, 3}))), false, {}},
        {"three channels", Riff(Fmt(1, 3, 22050, 16) + DataChunk(Samples16({1, 2, 3}))), false, {}},
    };
    for (const Case& c : cases) {
        mm::WaveSound sound;
        // ParseWave receives a pointer without a length, so the sizes inside the image have to
        // bound its reading. In the cut-short case the RIFF size is 4 + 24 + 8 + 4 = 40, which
        // leaves 4 data bytes, two samples, although the chunk announces 1000.
        EXPECT_EQ(mm::ParseWave(c.image.data(), sound), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(sound.samples, c.samples) << c.name;
        }
    }
}

class Voice : public ::testing::Test {
protected:
    // The host must be installed before the first PlaySoundA. The records are cleared last because
    // a stop is recorded too, and would otherwise add to the events a test counts.
    void SetUp() override {
        Host();
        PlaySoundA(nullptr, nullptr, 0);
        mm::ClearRecords();
    }
    void TearDown() override { PlaySoundA(nullptr, nullptr, 0); }
    bool Play(const Bytes& image, bool loop) {
        return PlaySoundA(image.data(), nullptr, SND_ASYNC | SND_MEMORY | (loop ? SND_LOOP : 0));
    }
};

TEST_F(Voice, PlaysAtTheStreamRateOnBothChannels) {
    Bytes image = Wave16(std::vector<int>(2205, 1000));  // 0.1 s
    ASSERT_TRUE(Play(image, false));
    ASSERT_TRUE(Host().opened());
    std::vector<int16_t> out = Host().Pull(4410 + 100);
    // Frames are interleaved, left at 2 * f and right at 2 * f + 1. 2205 samples at half the
    // stream rate fill 4410 frames; the frames around the end, 4400 to 4410, are left unchecked,
    // so its exact shape is not fixed here.
    for (int f = 0; f < 4400; f++) {
        ASSERT_EQ(out[2 * f], 1000) << f;
        ASSERT_EQ(out[2 * f + 1], 1000) << f;
    }
    for (int f = 4411; f < 4510; f++) ASSERT_EQ(out[2 * f], 0) << "after its end, at " << f;
}

TEST_F(Voice, InterpolatesBetweenSourceSamples) {
    Bytes image = Wave16({0, 1000, 2000, 3000});
    ASSERT_TRUE(Play(image, false));
    std::vector<int16_t> out = Host().Pull(6);
    std::vector<int16_t> left;
    for (int f = 0; f < 6; f++) left.push_back(out[2 * f]);
    // The stream runs at twice the source rate, so odd frames fall halfway between two samples:
    // frame 1 is (0 + 1000) / 2 = 500. Six frames reach source position 2.5, short of the last
    // sample.
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500}));
}

TEST_F(Voice, ANewSoundStopsTheOnePlayingAndNullStops) {
    Bytes first = Wave16(std::vector<int>(22050, 1000));
    Bytes second = Wave16(std::vector<int>(22050, -2000));
    ASSERT_TRUE(Play(first, true));
    Host().Pull(100);
    ASSERT_TRUE(Play(second, false));
    std::vector<int16_t> out = Host().Pull(100);
    // Mixing both sounds would give -1000, and a late switch would leave some 1000s at the front.
    for (int16_t s : out) ASSERT_EQ(s, -2000);
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    out = Host().Pull(100);
    for (int16_t s : out) ASSERT_EQ(s, 0);

    std::vector<mm::SoundEvent> events = mm::SoundEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].sound, first.data());
    EXPECT_TRUE(events[0].loop);
    EXPECT_EQ(events[1].sound, second.data());
    EXPECT_FALSE(events[1].loop);
    EXPECT_EQ(events[2].sound, nullptr);
    EXPECT_LE(events[0].ns, events[2].ns);
}

TEST_F(Voice, AMissingSoundActsAsAStop) {
    Bytes image = Wave16(std::vector<int>(22050, 1000));
    ASSERT_TRUE(Play(image, true));
    // Null stops the voice even with the flags of a normal play, not just with flags of 0.
    PlaySoundA(nullptr, nullptr, SND_ASYNC | SND_MEMORY);
    for (int16_t s : Host().Pull(50)) ASSERT_EQ(s, 0);
    EXPECT_FALSE(Play(Riff(Fmt(1, 1, 22050, 24) + DataChunk(B({1, 2, 3}))), false));
}

TEST_F(Voice, ALoopRepeatsWithoutASeam) {
    // Exactly one period of a sine in 100 samples: the loop is one continuous tone.
    std::vector<int> period;
    // The period ends at i = 99. Adding i = 100 would repeat the zero that starts the next round
    // and hold the tone for one sample at each seam.
    for (int i = 0; i < 100; i++) period.push_back(int(std::lround(10000 * std::sin(2 * M_PI * i / 100))));
    Bytes image = Wave16(period);
    ASSERT_TRUE(Play(image, true));
    // 44100 frames are 22050 source samples, or 220.5 rounds, so the seam is crossed 220 times.
    std::vector<int16_t> out = Host().Pull(44100);
    // At the stream rate the sine moves at most 10000 * 2 pi / 200 per frame.
    int worst = 0;
    for (int f = 1; f < 44100; f++) worst = std::max(worst, std::abs(out[2 * f] - out[2 * f - 2]));
    // The steepest step is about 314; the rest of the allowance covers rounding.
    EXPECT_LE(worst, 330);
    // Frame 44099 lies at position 49.5 of its round, just before the sine crosses zero, where the
    // value is still about 314.
    EXPECT_NE(out[2 * 44099], 0);  // still playing after a second
}

}  // namespace
