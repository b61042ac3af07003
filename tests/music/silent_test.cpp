// Without an audio device everything is accepted and recorded, and nothing sounds.
#include "capture_host.h"
#include "testing/record.h"

#include <mmsystem.h>

#include <gtest/gtest.h>

using namespace musictest;

TEST(NoAudioDevice, SoundsAndMessagesAreRecordedAndDropped) {
    auto* silent = new CaptureHost(44100, false);
    host::InstallAudio(silent);
    // A 48-byte mono wave at 22050 Hz with two 16-bit samples, 1 and 2. The RIFF size 0x28 is 40:
    // 4 for WAVE, 24 for the fmt chunk and 12 for data.
    const char image[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x22\x56\0\0\x44\xAC\0\0\2\0\x10\0data\4\0\0\0\1\0\2\0";
    EXPECT_TRUE(PlaySoundA(image, nullptr, SND_ASYNC | SND_MEMORY));
    HMIDIOUT hMidiOut = nullptr;
    ASSERT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(hMidiOut, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(hMidiOut), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(hMidiOut), MMSYSERR_NOERROR);
    // Every call above succeeded, yet the host's audio was never opened.
    EXPECT_FALSE(silent->opened());
    EXPECT_EQ(mm::SoundEvents().size(), 1u);
    // Open, message, reset and close make four events, so the short message is at index 1.
    ASSERT_EQ(mm::MidiEvents().size(), 4u);
    EXPECT_EQ(mm::MidiEvents()[1].msg, 0x403C90u);
    // The handle is closed by now, so the same message that was accepted before is refused.
    EXPECT_EQ(midiOutShortMsg(hMidiOut, 0x403C90), MMSYSERR_INVALHANDLE);
}

TEST(NoAudioDevice, DeviceZeroIsTheSoftwareSynthesizer) {
    ASSERT_GE(midiOutGetNumDevs(), 1u);  // no system ports on a machine without sound hardware
    MIDIOUTCAPSA caps{};
    ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Quillon Software Synth");
    EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
    ASSERT_EQ(midiOutGetDevCapsA(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, MOD_MAPPER);
    // Device numbers run from 0 to the count less one, so the count itself is the first bad one.
    EXPECT_EQ(midiOutGetDevCapsA(midiOutGetNumDevs(), &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    HMIDIOUT hMidiOut = nullptr;
    // A refused open must also leave the handle null.
    EXPECT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, 0x00030000 /* CALLBACK_FUNCTION */), MMSYSERR_INVALFLAG);
    EXPECT_EQ(hMidiOut, nullptr);
}
