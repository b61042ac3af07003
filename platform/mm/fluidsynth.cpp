// The FluidSynth engine: the library opened at run time, a General MIDI
// SoundFont loaded, each message handed to FluidSynth's own call.
#include "mm/synth_engine.h"

#include "kernel/library.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace mm {
namespace {

const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

void Debug(const char* text) {
    if (getenv("QUILLON_DEBUG")) fprintf(stderr, "quillon: %s\n", text);
}

// The FluidSynth functions used. The library is opened when the synthesizer
// is first made, on the loading thread: loading it and the sixty libraries
// it needs takes about 12 ms, which the program's start then does not wait for.
struct Fluid {
    decltype(&fluid_set_log_function) setLogFunction;
    decltype(&new_fluid_settings) newSettings;
    decltype(&delete_fluid_settings) deleteSettings;
    decltype(&fluid_settings_setnum) settingsSetnum;
    decltype(&new_fluid_synth) newSynth;
    decltype(&fluid_synth_sfload) sfload;
    decltype(&fluid_synth_all_sounds_off) allSoundsOff;
    decltype(&fluid_synth_cc) cc;
    decltype(&fluid_synth_noteoff) noteoff;
    decltype(&fluid_synth_noteon) noteon;
    decltype(&fluid_synth_key_pressure) keyPressure;
    decltype(&fluid_synth_program_change) programChange;
    decltype(&fluid_synth_channel_pressure) channelPressure;
    decltype(&fluid_synth_pitch_bend) pitchBend;
    decltype(&fluid_synth_write_s16) writeS16;
    decltype(&fluid_synth_get_active_voice_count) activeVoiceCount;
};
Fluid fluid;  // filled before the synthesizer's state becomes kReady

bool LoadFluid() {
    return plat::BindLibrary("libfluidsynth.so.3", {
               {"fluid_set_log_function", &fluid.setLogFunction},
               {"new_fluid_settings", &fluid.newSettings},
               {"delete_fluid_settings", &fluid.deleteSettings},
               {"fluid_settings_setnum", &fluid.settingsSetnum},
               {"new_fluid_synth", &fluid.newSynth},
               {"fluid_synth_sfload", &fluid.sfload},
               {"fluid_synth_all_sounds_off", &fluid.allSoundsOff},
               {"fluid_synth_cc", &fluid.cc},
               {"fluid_synth_noteoff", &fluid.noteoff},
               {"fluid_synth_noteon", &fluid.noteon},
               {"fluid_synth_key_pressure", &fluid.keyPressure},
               {"fluid_synth_program_change", &fluid.programChange},
               {"fluid_synth_channel_pressure", &fluid.channelPressure},
               {"fluid_synth_pitch_bend", &fluid.pitchBend},
               {"fluid_synth_write_s16", &fluid.writeS16},
               {"fluid_synth_get_active_voice_count", &fluid.activeVoiceCount},
           });
}

class FluidEngine : public SynthEngine {
public:
    explicit FluidEngine(fluid_synth_t* fs) : fs_(fs) {}
    // The settings and the synthesizer live as long as the process: the
    // audio thread may outlive static destruction.

    int BlockFrames() const override { return 64; }

    void Send(DWORD msg) override {
        int status = msg & 0xF0;
        int channel = msg & 0x0F;
        int data1 = (msg >> 8) & 0x7F;
        int data2 = (msg >> 16) & 0x7F;
        switch (status) {
        case 0x80: fluid.noteoff(fs_, channel, data1); break;
        case 0x90:
            if (data2) fluid.noteon(fs_, channel, data1, data2);
            else fluid.noteoff(fs_, channel, data1);
            break;
        case 0xA0: fluid.keyPressure(fs_, channel, data1, data2); break;
        case 0xB0: fluid.cc(fs_, channel, data1, data2); break;
        case 0xC0: fluid.programChange(fs_, channel, data1); break;
        case 0xD0: fluid.channelPressure(fs_, channel, data1); break;
        case 0xE0: fluid.pitchBend(fs_, channel, data1 | (data2 << 7)); break;
        default: break;  // system messages have no meaning here
        }
    }

    void Reset() override {
        for (int channel = 0; channel < 16; channel++) {
            fluid.allSoundsOff(fs_, channel);
            fluid.cc(fs_, channel, 121, 0);  // reset all controllers
        }
    }

    void Render(int16_t* out, int frames) override { fluid.writeS16(fs_, frames, out, 0, 2, out, 1, 2); }

    int Voices() override { return fluid.activeVoiceCount(fs_); }

private:
    fluid_synth_t* fs_;
};

}  // namespace

std::unique_ptr<SynthEngine> MakeFluidSynth(int rate) {
    if (!LoadFluid()) {
        Debug("the FluidSynth library cannot be loaded; music is silent");
        return nullptr;
    }
    if (!getenv("QUILLON_DEBUG")) {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; level++) fluid.setLogFunction(level, nullptr, nullptr);
    }
    fluid_settings_t* settings = fluid.newSettings();
    fluid_synth_t* fs = nullptr;
    if (settings) {
        fluid.settingsSetnum(settings, "synth.sample-rate", rate);
        fluid.settingsSetnum(settings, "synth.gain", 0.6);
        fs = fluid.newSynth(settings);
    }
    if (!fs) {
        Debug("the software synthesizer cannot be created; music is silent");
        if (settings) fluid.deleteSettings(settings);
        return nullptr;
    }
    // QUILLON_SOUNDFONT names another General MIDI SoundFont to use first.
    const char* font = getenv("QUILLON_SOUNDFONT");
    if (font && access(font, R_OK) != 0) font = nullptr;
    for (const char* path : kSoundFonts) {
        if (font) break;
        if (access(path, R_OK) == 0) {
            font = path;
            break;
        }
    }
    // Without a SoundFont the synthesizer still takes every message; it is silent.
    if (!font || fluid.sfload(fs, font, 1) == FLUID_FAILED) Debug("no General MIDI SoundFont loaded; music is silent");
    return std::make_unique<FluidEngine>(fs);
}

}  // namespace mm
