/*
 * Sends MIDI messages to output ports of the ALSA sequencer, offered to the rest of the program as
 * a table of functions. The sequencer's functions are bound at run time by LoadAlsa, which the
 * listing, opening, sending and closing functions share. A port found by SeqOutputPorts is handed
 * to SeqOpen, whose result is the connection that SeqSend, SeqReset and finally SeqClose take.
 * Messages and resets both leave through Output. Routing libasound's error messages is separate
 * and needs no connection.
 */
#include "kernel/library.h"
#include "mm/mididriver.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace mm {
namespace {

// One open connection, passed around as a void pointer. SeqOpen allocates it and SeqClose deletes
// it, so it must not be used after closing.
struct SeqConnection {
    snd_seq_t* seq = nullptr;
    int ownPort = -1;
};

// The few libasound functions used, looked up once.
struct Alsa {
    // The pointers below may be called only when this is true; LoadAlsa hands out the table on
    // that condition.
    bool loaded = false;
    decltype(&snd_seq_open) open;
    decltype(&snd_seq_close) close;
    decltype(&snd_seq_set_client_name) setClientName;
    decltype(&snd_seq_client_id) clientId;
    decltype(&snd_seq_client_info_malloc) clientInfoMalloc;
    decltype(&snd_seq_client_info_free) clientInfoFree;
    decltype(&snd_seq_client_info_set_client) clientInfoSetClient;
    decltype(&snd_seq_client_info_get_client) clientInfoGetClient;
    decltype(&snd_seq_query_next_client) queryNextClient;
    decltype(&snd_seq_port_info_malloc) portInfoMalloc;
    decltype(&snd_seq_port_info_free) portInfoFree;
    decltype(&snd_seq_port_info_set_client) portInfoSetClient;
    decltype(&snd_seq_port_info_set_port) portInfoSetPort;
    decltype(&snd_seq_port_info_get_port) portInfoGetPort;
    decltype(&snd_seq_port_info_get_capability) portInfoGetCapability;
    decltype(&snd_seq_port_info_get_type) portInfoGetType;
    decltype(&snd_seq_port_info_get_name) portInfoGetName;
    decltype(&snd_seq_query_next_port) queryNextPort;
    decltype(&snd_seq_create_simple_port) createSimplePort;
    decltype(&snd_seq_connect_to) connectTo;
    decltype(&snd_seq_event_output_direct) outputDirect;
};

// Null when the sequencer cannot be used. The attempt is made once per process and its outcome
// kept, so a device that appears later is not noticed.
const Alsa* LoadAlsa() {
    static std::once_flag once;
    static Alsa alsa;
    std::call_once(once, [] {
        if (access("/dev/snd/seq", R_OK | W_OK) != 0) return;
        alsa.loaded = plat::BindLibrary("libasound.so.2", {
            {"snd_seq_open", &alsa.open},
            {"snd_seq_close", &alsa.close},
            {"snd_seq_set_client_name", &alsa.setClientName},
            {"snd_seq_client_id", &alsa.clientId},
            {"snd_seq_client_info_malloc", &alsa.clientInfoMalloc},
            {"snd_seq_client_info_free", &alsa.clientInfoFree},
            {"snd_seq_client_info_set_client", &alsa.clientInfoSetClient},
            {"snd_seq_client_info_get_client", &alsa.clientInfoGetClient},
            {"snd_seq_query_next_client", &alsa.queryNextClient},
            {"snd_seq_port_info_malloc", &alsa.portInfoMalloc},
            {"snd_seq_port_info_free", &alsa.portInfoFree},
            {"snd_seq_port_info_set_client", &alsa.portInfoSetClient},
            {"snd_seq_port_info_set_port", &alsa.portInfoSetPort},
            {"snd_seq_port_info_get_port", &alsa.portInfoGetPort},
            {"snd_seq_port_info_get_capability", &alsa.portInfoGetCapability},
            {"snd_seq_port_info_get_type", &alsa.portInfoGetType},
            {"snd_seq_port_info_get_name", &alsa.portInfoGetName},
            {"snd_seq_query_next_port", &alsa.queryNextPort},
            {"snd_seq_create_simple_port", &alsa.createSimplePort},
            {"snd_seq_connect_to", &alsa.connectTo},
            {"snd_seq_event_output_direct", &alsa.outputDirect},
        });
    });
    return alsa.loaded ? &alsa : nullptr;
}

// Addresses the event to the subscribers of our own port, which is how it reaches the port SeqOpen
// connected. Direct delivery bypasses the queues and the output buffer, so no drain call is
// needed.
void Output(SeqConnection* c, snd_seq_event_t& ev) {
    snd_seq_ev_set_source(&ev, c->ownPort);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    LoadAlsa()->outputDirect(c->seq, &ev);
}

// Also cleans up after a half-finished SeqOpen. A non-null seq implies that the library was
// loaded, so LoadAlsa cannot give null here.
void SeqClose(void* connection) {
    auto* c = static_cast<SeqConnection*>(connection);
    if (!c) return;
    if (c->seq) LoadAlsa()->close(c->seq);
    delete c;
}

// Opens a sequencer client just for the search and closes it again. Without the sequencer the list
// is empty.
std::vector<MidiPortInfo> SeqOutputPorts() {
    std::vector<MidiPortInfo> ports;
    const Alsa* a = LoadAlsa();
    snd_seq_t* seq = nullptr;
    if (!a || a->open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    if (a->clientInfoMalloc(&client) == 0 && a->portInfoMalloc(&port) == 0) {
        const int self = a->clientId(seq);
        // The query gives the next client above the one set, so -1 starts before client 0. The
        // port search below restarts from -1 for each client in the same way.
        a->clientInfoSetClient(client, -1);
        while (a->queryNextClient(seq, client) >= 0) {
            int id = a->clientInfoGetClient(client);
            if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
            a->portInfoSetClient(port, id);
            a->portInfoSetPort(port, -1);
            while (a->queryNextPort(seq, port) >= 0) {
                // Both bits are required: the port must accept events and also let others
                // subscribe to it, since SeqOpen reaches it by a subscription.
                const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
                if ((a->portInfoGetCapability(port) & wanted) != wanted) continue;
                if (!(a->portInfoGetType(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
                MidiPortInfo info;
                info.name = a->portInfoGetName(port);
                info.client = id;
                info.port = a->portInfoGetPort(port);
                ports.push_back(info);
            }
        }
    }
    // Reached after a failed allocation too, when one or both of these are still null.
    if (port) a->portInfoFree(port);
    if (client) a->clientInfoFree(client);
    a->close(seq);
    return ports;
}

void* SeqOpen(const MidiPortInfo& port) {
    const Alsa* a = LoadAlsa();
    if (!a) return nullptr;
    auto* c = new SeqConnection;
    if (a->open(&c->seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
        delete c;
        return nullptr;
    }
    a->setClientName(c->seq, "Quillon");
    // The port must exist before it can be connected. It is readable and subscribable because
    // events flow out of it to the target.
    c->ownPort = a->createSimplePort(c->seq, "Quillon music", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                     SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (c->ownPort < 0 || a->connectTo(c->seq, c->ownPort, port.client, port.port) < 0) {
        SeqClose(c);
        return nullptr;
    }
    return c;
}

// Unpacks a short message: status in the low byte, then two data bytes. For example 0x00643C90 is
// a note-on for channel 0, note 60, velocity 100.
void SeqSend(void* connection, DWORD msg) {
    auto* c = static_cast<SeqConnection*>(connection);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    int channel = msg & 0x0F, data1 = (msg >> 8) & 0x7F, data2 = (msg >> 16) & 0x7F;
    switch (msg & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&ev, channel, data1, data2); break;
    case 0x90: snd_seq_ev_set_noteon(&ev, channel, data1, data2); break;
    case 0xA0: snd_seq_ev_set_keypress(&ev, channel, data1, data2); break;
    case 0xB0: snd_seq_ev_set_controller(&ev, channel, data1, data2); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&ev, channel, data1); break;
    case 0xD0: snd_seq_ev_set_chanpress(&ev, channel, data1); break;
    // ALSA wants a signed bend, so the 14-bit value is shifted to -8192..8191. Data bytes 0 and 64
    // make 8192, which becomes 0, the centre.
    case 0xE0: snd_seq_ev_set_pitchbend(&ev, channel, (data1 | (data2 << 7)) - 8192); break;
    // System messages (0xF0 and up) and values without a status byte are dropped.
    default: return;
    }
    Output(c, ev);
}

// Silences the receiver with three controller messages on each of the 16 channels; the connection
// stays open for further messages.
void SeqReset(void* connection) {
    auto* c = static_cast<SeqConnection*>(connection);
    for (int channel = 0; channel < 16; channel++) {
        for (int controller : {120, 123, 121}) {  // all sound off, all notes off, reset controllers
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            snd_seq_ev_set_controller(&ev, channel, controller, 0);
            Output(c, ev);
        }
    }
}

// Has the signature libasound requires of an error handler. Without QUILLON_DEBUG the message is
// discarded; with it, text beyond 511 characters is cut off.
void LogAlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!getenv("QUILLON_DEBUG")) return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "quillon: ALSA %s:%d (%s): %s (error %d)\n", file, line, function, text, err);
}

}  // namespace

// Does not go through LoadAlsa, which gives up when there is no sequencer device; the messages
// matter on such machines too. The handler is set once, however often this is called.
void RouteAlsaErrorsToLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        decltype(&snd_lib_error_set_handler) setHandler;  // in the library the audio library loads too
        if (plat::BindLibrary("libasound.so.2", {{"snd_lib_error_set_handler", &setHandler}})) setHandler(LogAlsaError);
    });
}

// The functions are given by position, so their order must match the fields of MidiDriver.
const MidiDriver kAlsaSeqDriver{"alsaseq", SeqOutputPorts, SeqOpen, SeqSend, SeqReset, SeqClose};

}  // namespace mm
