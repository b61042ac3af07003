// Every kind of channel message through the FluidSynth engine, heard in what
// it renders: the key and velocity of a note, its end, a
// controller's number and value, a program, channel and key pressure, and
// a pitch bend's two 7-bit bytes, least significant first.
#include "mm/synth_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 1024;
constexpr int kOcarina = 79;  // nearly a sine: its pitch is read off its zero crossings
constexpr int kPiano = 0, kOrgan = 16;
constexpr int kKey = 69, kVelocity = 100;

DWORD Msg(int status, int data1, int data2 = 0) {
    return DWORD(status) | DWORD(data1) << 8 | DWORD(data2) << 16;
}
DWORD NoteOn(int key = kKey, int velocity = kVelocity) { return Msg(0x90, key, velocity); }
DWORD Cc(int controller, int value) { return Msg(0xB0, controller, value); }

// What a stretch of sound is: its loudness on each side and its pitch, with
// how far the pitch strays from cycle to cycle.
struct Heard {
    double left = -200, right = -200;  // dBFS
    double hz = 0;
    double wobbleCents = 0;  // the standard deviation of the cycles' pitch
    double Level() const { return std::max(left, right); }
};

double Db(double sumSquares, size_t n) { return 10 * std::log10(sumSquares / double(n) + 1e-20); }

Heard Listen(const std::vector<int16_t>& out, double fromSeconds, double toSeconds) {
    Heard h;
    size_t from = size_t(fromSeconds * kRate), to = std::min(out.size() / 2, size_t(toSeconds * kRate));
    double l = 0, r = 0;
    std::vector<double> mono;
    for (size_t f = from; f < to; f++) {
        l += double(out[2 * f]) * out[2 * f];
        r += double(out[2 * f + 1]) * out[2 * f + 1];
        mono.push_back(out[2 * f] + out[2 * f + 1]);
    }
    h.left = Db(l / (32768.0 * 32768.0), to - from);
    h.right = Db(r / (32768.0 * 32768.0), to - from);
    // Rising zero crossings, placed between samples.
    std::vector<double> crossings;
    for (size_t i = 1; i < mono.size(); i++)
        if (mono[i - 1] < 0 && mono[i] >= 0) crossings.push_back(double(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]));
    if (crossings.size() < 10) return h;
    h.hz = double(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
    double sum = 0, squares = 0;
    for (size_t i = 1; i < crossings.size(); i++) {
        double cents = 1200 * std::log2(kRate / (crossings[i] - crossings[i - 1]) / h.hz);
        sum += cents;
        squares += cents * cents;
    }
    double n = double(crossings.size() - 1);
    h.wobbleCents = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    return h;
}

class Channel : public ::testing::Test {
protected:
    // One engine for every case (a SoundFont takes a while to load); each
    // case begins with Fresh().
    static void SetUpTestSuite() { engine_ = mm::MakeFluidSynth(kRate).release(); }
    void SetUp() override { ASSERT_NE(engine_, nullptr); }

    void Send(DWORD msg) { engine_->Send(msg); }

    // Renders `seconds`, in the pieces a stream asks for.
    std::vector<int16_t> Render(double seconds) {
        std::vector<int16_t> out(2 * size_t(seconds * kRate / kPeriod) * kPeriod);
        for (size_t at = 0; at < out.size(); at += 2 * kPeriod) engine_->Render(out.data() + at, kPeriod);
        return out;
    }

    // Channel 0 as every case begins: silent, the ocarina, volume 100, pan
    // in the middle, no bend, a bend range of 2 semitones.
    void Fresh() {
        engine_->Reset();
        for (DWORD m : {Msg(0xC0, kOcarina), Cc(7, 100), Cc(10, 64), Cc(11, 127), Cc(101, 0), Cc(100, 0), Cc(6, 2),
                        Cc(38, 0), Msg(0xE0, 0, 0x40)})
            Send(m);
        Render(1.0);
    }

    // Sends `messages`, then listens to the second that follows.
    Heard Play(const std::vector<DWORD>& messages) {
        Fresh();
        for (DWORD m : messages) Send(m);
        return Listen(Render(1.5), 0.7, 1.5);
    }

    static mm::SynthEngine* engine_;  // lives as long as the process, like FluidSynth's own
};

mm::SynthEngine* Channel::engine_ = nullptr;

TEST_F(Channel, ANoteOnsKeyIsItsFirstDataByteAndItsVelocityTheSecond) {
    Heard a4 = Play({NoteOn()});
    ASSERT_GT(a4.Level(), -40) << "the note is heard";
    ASSERT_GT(a4.hz, 400);
    ASSERT_LT(a4.hz, 480);
    EXPECT_NEAR(Play({NoteOn(kKey + 12)}).hz / a4.hz, 2.0, 0.02) << "an octave higher";
    Heard soft = Play({NoteOn(kKey, 30)});
    EXPECT_NEAR(soft.hz / a4.hz, 1.0, 0.01) << "velocity 30 changes nothing but the loudness";
    EXPECT_LT(soft.Level(), a4.Level() - 6);
}

TEST_F(Channel, ANoteEndsByNoteOffAndByANoteOnWithVelocityZero) {
    for (DWORD off : {Msg(0x80, kKey, 64), NoteOn(kKey, 0)}) {
        SCOPED_TRACE(off);
        Fresh();
        Send(NoteOn());
        Heard on = Listen(Render(1.2), 0.7, 1.2);
        Send(Msg(0x80, kKey + 1, 64));  // another key's end leaves this one sounding
        Heard still = Listen(Render(0.6), 0.3, 0.6);
        Send(off);
        Heard after = Listen(Render(1.0), 0.6, 1.0);
        EXPECT_GT(on.Level(), -40);
        EXPECT_NEAR(still.Level(), on.Level(), 2);
        EXPECT_LT(after.Level(), on.Level() - 40);
    }
}

// A message of data bytes only takes the last status sent: here a note-on,
// after one that started nothing.
TEST_F(Channel, AMessageInRunningStatusTakesTheLastStatus) {
    Heard a4 = Play({NoteOn(kKey + 12, 0), DWORD(kKey) | DWORD(kVelocity) << 8});
    ASSERT_GT(a4.Level(), -40) << "the note is heard";
    EXPECT_GT(a4.hz, 400);
    EXPECT_LT(a4.hz, 480);
}

TEST_F(Channel, AControllersNumberIsTheFirstDataByteAndItsValueTheSecond) {
    Heard plain = Play({NoteOn()});
    Heard quiet = Play({Cc(7, 20), NoteOn()});
    EXPECT_LT(quiet.Level(), plain.Level() - 15) << "volume 20";
    Heard left = Play({Cc(10, 0), NoteOn()});
    EXPECT_GT(left.left, left.right + 20) << "pan to the left";
    Heard right = Play({Cc(10, 127), NoteOn()});
    EXPECT_GT(right.right, right.left + 20) << "pan to the right";
    // Registered parameter 0, the bend range, set to 12 semitones: a bend
    // of a quarter of the wheel is then half an octave.
    Heard wide = Play({Cc(101, 0), Cc(100, 0), Cc(6, 12), Cc(38, 0), Msg(0xE0, 0x00, 0x60), NoteOn()});
    EXPECT_NEAR(wide.hz / plain.hz, std::pow(2.0, 6 / 12.0), 0.01);
}

TEST_F(Channel, AProgramChangeChoosesTheInstrumentOfItsDataByte) {
    auto decay = [&](int program) {
        Fresh();
        Send(Msg(0xC0, program));
        Send(NoteOn());
        std::vector<int16_t> out = Render(3.0);
        return Listen(out, 0.5, 0.8).Level() - Listen(out, 2.5, 2.8).Level();
    };
    EXPECT_GT(decay(kPiano), 15) << "a piano's note dies away";
    EXPECT_LT(decay(kOrgan), 3) << "an organ's holds";
    EXPECT_LT(decay(kOcarina), 3);
    // On another channel it leaves this one alone.
    Fresh();
    Send(Msg(0xC1, kPiano));
    Send(NoteOn());
    std::vector<int16_t> out = Render(3.0);
    EXPECT_LT(Listen(out, 0.5, 0.8).Level() - Listen(out, 2.5, 2.8).Level(), 3);
}

TEST_F(Channel, ChannelPressureIsItsOneDataByteAndKeyPressureLeavesTheNote) {
    Heard plain = Play({NoteOn()});
    EXPECT_LT(plain.wobbleCents, 5);
    // The synthesizer's default: channel pressure deepens the vibrato.
    Heard pressed = Play({NoteOn(), Msg(0xD0, 127)});
    EXPECT_GT(pressed.wobbleCents, 15);
    EXPECT_NEAR(pressed.hz / plain.hz, 1.0, 0.01);
    // Key pressure has no default effect: the note goes on as it was.
    Heard key = Play({NoteOn(), Msg(0xA0, kKey, 127)});
    EXPECT_LT(key.wobbleCents, 5);
    EXPECT_NEAR(key.hz / plain.hz, 1.0, 0.002);
    EXPECT_NEAR(key.Level(), plain.Level(), 1);
}

// A bend is 14 bits, the first data byte the low 7 of them; 0x2000 is none.
struct Bend {
    int lsb, msb;
    double semitones;
};

class PitchBend : public Channel, public ::testing::WithParamInterface<Bend> {};

TEST_P(PitchBend, BendsTheNoteByItsFourteenBits) {
    const Bend& b = GetParam();
    Heard plain = Play({NoteOn()});
    Heard bent = Play({Msg(0xE0, b.lsb, b.msb), NoteOn()});
    EXPECT_NEAR(1200 * std::log2(bent.hz / plain.hz), 100 * b.semitones, 3);
    // A bend that comes while the note sounds moves it too.
    Heard moved = Play({NoteOn(), Msg(0xE0, b.lsb, b.msb)});
    EXPECT_NEAR(1200 * std::log2(moved.hz / plain.hz), 100 * b.semitones, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, PitchBend,
                         ::testing::Values(Bend{0x00, 0x60, 1.0},     // 0x3000
                                           Bend{0x00, 0x20, -1.0},    // 0x1000
                                           Bend{0x7F, 0x3F, 0.0},     // 0x1FFF, a hair under none
                                           Bend{0x7F, 0x7F, 1.9998},  // 0x3FFF, all the way up
                                           Bend{0x00, 0x00, -2.0}),   // all the way down
                         [](const ::testing::TestParamInfo<Bend>& info) {
                             char name[16];
                             snprintf(name, sizeof name, "Lsb%02XMsb%02X", info.param.lsb, info.param.msb);
                             return std::string(name);
                         });

}  // namespace
